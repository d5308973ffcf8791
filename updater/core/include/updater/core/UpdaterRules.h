#pragma once

#include <cstdint>

#include <QString>

#include "pellix/PellixLayout.h"

// The rules and words of an update or reset that the window and pellixctl share, so that a
// terminal user reads exactly what the window would show. Every text is translated in the
// context "cPellixUpdater".

// A version byte as major.minor (high and low four bits, both decimal).
QString versionText(uint8_t version);

// What an update of a disk at `diskVersion` with a package at `packageVersion` does.
enum class UpdateVerb { Update, Restore, Downgrade };
UpdateVerb updateVerb(uint8_t diskVersion, uint8_t packageVersion);
QString verbText(UpdateVerb verb); // "Update", "Restore", "Downgrade"

// A disk whose firmware is newer than the package is downgraded, which writes every image
// whatever its version.
inline bool forceImages(uint8_t diskVersion, uint8_t packageVersion)
{
    return diskVersion > packageVersion;
}

// Whether a successful update from `initialVersion` must be followed by a settings reset:
// `resetUntilVersion` is the highest disk version that needs one, 0 never, 255 always.
inline bool needsSettingsReset(uint8_t resetUntilVersion, uint8_t initialVersion)
{
    return resetUntilVersion != 0 && resetUntilVersion >= initialVersion;
}

// The texts of one box: caption (not shown by the window's alerts), main text, explanation.
struct AlertTexts {
    QString caption;
    QString text;
    QString informative;
};

AlertTexts updateQuestion(const QString& verb);
AlertTexts updateConfirmation(const QString& verb, const QString& deviceName);
AlertTexts updateSuccess(const QString& verb, uint8_t currentVersion, uint8_t initialVersion,
                         uint8_t resetUntilVersion);
AlertTexts updateFailure(const QString& verb, int code);
AlertTexts resetQuestion();
AlertTexts resetConfirmation(const QString& deviceName);
AlertTexts resetSuccess();
AlertTexts resetFailure(int code);
// How a backup or a restore ended, in the reader's words: "Backup complete", "Restore failed".
QString backupOutcome(bool ok);
QString restoreOutcome(bool ok);

// What is wrong with a disk's layout, in one sentence naming the two areas that collide.
QString describeLayoutDamage(const VarnoPellix::layoutDamage_t& damage);
// The same collision as a clause without the sentence around it: "the kernel partition (blocks
// 40 to 80) overlaps the root file system partition (blocks 70 to 300)".
QString describeLayoutCollision(const VarnoPellix::layoutDamage_t& damage);
// The refusal of an update or a reset on such a disk: nothing was written.
AlertTexts layoutRefusal(const VarnoPellix::layoutDamage_t& damage);
// The refusal of an operation on a disk that another program holds.
AlertTexts busyRefusal();
// The refusal of an operation on a disk whose lock cannot be taken (`reason`, the system's
// words): without it another program could write at the same time.
AlertTexts unlockableRefusal(const QString& reason);
