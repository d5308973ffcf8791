#pragma once

#include <string>

#include <QString>

#include "iodevice/VerifiedWrite.h"
#include "package/PackageError.h"
#include "pellix/PellixDrive.h"
#include "pellix/PellixLayout.h"
#include "scsilib/DriveInfo.h"
#include "scsilib/ScsiPlatform.h"
#include "updater/core/DiskLock.h"

// Why an operation stopped, as the code that saw it knows it: the step it was in, the cause,
// and what the cause has to tell (the sense the drive answered with, the block that read back
// differently, the package library's reason, the two areas that collide). Kept beside the
// worker's mError, whose code says only which step; the window, pellixctl and the history each
// word the same record (failureSentence) or carry its three fields as they are.

// The causes, with their names in --json and the history ("unplugged", ...). A new cause is
// appended at the end, with its name, its words and its advice.
enum class failureCause_e : int {
    None = 0,
    Unplugged,        // the drive went away
    NotAnswering,     // the drive stopped answering within the time allowed
    CommandFailed,    // the drive answered a command with an error (detail: its sense), or the
                      //   system refused the command (detail: the system's reason)
    ReadBackDiffers,  // a write was acknowledged but reads back otherwise (detail: the block)
    ImageDamaged,     // a package image does not read through (detail: the package's reason)
    ImageTooLarge,    // a package image is larger than its partition (detail: both sizes)
    Busy,             // another program holds the disk
    Unlockable,       // the disk's lock cannot be taken (detail: the system's reason)
    LayoutDamaged,    // the layout would let a write land outside its area (detail: the areas)
    SignatureRefused, // the package's signature was refused (detail: the verdict)
    PackageMissing,   // no usable update package (detail: what is wrong with it)
    Declined,         // the user declined a question
    DiskUnreadable,   // the disk does not read as a Pellix disk (detail: what does not read)
    AccessDenied,     // this user may not send commands to the drive
    DiskError,        // a transfer to a disk reached without commands (an image file) failed
    BackupRefused,    // a backup that may not be written back: incomplete, damaged, of another
                      //   disk, or reaching into the data partition (detail: which)
    FileError,        // a file of the operation other than the disk (a backup's copy) could not
                      //   be read or written (detail: the system's reason)
    ReadsDisagree,    // the disk read the same bytes otherwise from one read to the next, so the
                      //   bytes beside a write could not be kept: a block to merge never read
                      //   the same twice (nothing written), or bytes beside the write read back
                      //   changed (detail: the record, the block, which of the two)
};

// Step names: "open", "layout", "check:TAG", "write:TAG", "verify:TAG" (reading an image's
// partition to compare it with the package), "version", "users", "network",
// "name", "restore", "backup", and before the disk is touched "lock", "package",
// "signature", "check-backup" (a restore's backup), "confirm".
namespace failureStep {
inline const QString kLock = QStringLiteral("lock");
inline const QString kPackage = QStringLiteral("package");
inline const QString kSignature = QStringLiteral("signature");
inline const QString kOpen = QStringLiteral("open");
inline const QString kLayout = QStringLiteral("layout");
inline const QString kConfirm = QStringLiteral("confirm");
inline const QString kVersion = QStringLiteral("version");
inline const QString kUsers = QStringLiteral("users");
inline const QString kNetwork = QStringLiteral("network");
inline const QString kName = QStringLiteral("name");
inline const QString kRestore = QStringLiteral("restore");
inline const QString kBackup = QStringLiteral("backup");
inline const QString kCheckBackup = QStringLiteral("check-backup");
inline QString check(const QString& tag) { return QStringLiteral("check:") + tag; }
inline QString write(const QString& tag) { return QStringLiteral("write:") + tag; }
inline QString verify(const QString& tag) { return QStringLiteral("verify:") + tag; }
} // namespace failureStep

struct operationFailure_t {
    QString step;                             // empty while nothing failed
    failureCause_e cause = failureCause_e::None;
    QString detail;                           // what the cause has to tell; may be empty

    bool failed() const { return cause != failureCause_e::None; }
    bool operator==(const operationFailure_t&) const = default;
};

// "unplugged", "not-answering", ...; empty for None.
QString causeName(failureCause_e cause);
// The cause a name stands for; None for an empty or unknown name (a history written by a
// later version, say).
failureCause_e causeFromName(const QString& name);

// Where in an operation the step lies, as the sentences say it: "while writing RootFS",
// "while clearing the users list", "before it began, at the disk's lock".
QString failureStepText(const QString& step);

// Whether the step lies before the first write of an operation: a failure there changed
// nothing on the disk.
bool beforeFirstWrite(const QString& step);

// A command that failed, as the drive's path told it: unplugged, not answering, or a failed
// command with the drive's sense or the system's reason.
operationFailure_t commandFailure(const QString& step, const VarnoScsiLib::ScsiCommandFailure& failure);
// How many commands of `drive` have failed so far (0 without a drive): an operation marks it
// when it begins, so that a failure is taken only from its own commands.
uint64_t commandFailureMark(const VarnoScsiLib::spDriveInfo& drive);
// A disk transfer or record operation that failed in `step`: the latest command of `drive` that
// failed after `mark` when there is one (a drive), otherwise a failed transfer of a disk
// without commands.
operationFailure_t diskFailure(const QString& step, const VarnoScsiLib::spDriveInfo& drive, uint64_t mark);
// A verified write (VarnoIODevice::VerifiedWriter) that failed in `step`: a write or read the
// disk refused as diskFailure says it; bytes that read back otherwise as ReadBackDiffers, reads
// that did not agree as ReadsDisagree, their detail naming `record` (when not empty: "network
// record") and the disk's block (`areaStart` plus the answer's block).
operationFailure_t writeFailure(const QString& step, const VarnoIODevice::writeCheck_t& written, uint64_t areaStart,
                                const QString& record, const VarnoScsiLib::spDriveInfo& drive, uint64_t mark);
// Whether the disk itself has failed since `mark`: a command of `drive` failed, or its node has
// gone or is denied. A check that reads the disk then learnt nothing about what it reads.
bool diskFailedSince(const VarnoScsiLib::spDriveInfo& drive, uint64_t mark);
// A disk that did not open: its drive's own failure when a command failed after `mark`,
// otherwise what did not read.
operationFailure_t openFailure(const VarnoScsiLib::spDriveInfo& drive, VarnoPellix::openFailure_e why,
                               uint64_t mark);
operationFailure_t layoutFailure(const VarnoPellix::layoutDamage_t& damage);
// A disk's lock that was not taken: another program holds it (Busy), or it cannot be taken at
// all (`problem`, the system's words; `path` empty when nothing stands for the disk). Nothing
// failed when it was taken.
operationFailure_t lockFailure(DiskLock::Result result, const std::string& path, const std::string& problem);
operationFailure_t imageDamaged(const QString& step, packageError_t reason);

// The package library's reason in a short sentence without the file or image name.
std::string describePackageError(packageError_t error);
// What did not read when a disk did not open, in a short sentence.
std::string describeOpenFailure(VarnoPellix::openFailure_e why);

// The operations as the sentences name them.
enum class operationKind_e { Update, Reset, Restore, Backup, Verify };
// "update", "reset", "restore", "backup", "verify": the history's and --json's name.
QString operationName(operationKind_e kind);

// The failure in one sentence with advice, translated in the context "cPellixUpdater": "The
// update stopped while writing RootFS: the disk was unplugged. Plug the disk in and run the
// update again." The detail is outside text in part (a certificate's name, a package's
// reason): the window shows it as plain text, pellixctl escapes it.
QString failureSentence(operationKind_e kind, const operationFailure_t& failure);
// The cause alone with its detail: "the disk was unplugged", "the disk did not keep what was
// written (block 2051)".
QString causeText(const operationFailure_t& failure);
