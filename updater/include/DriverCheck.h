#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

// What the updater needs from the system: permission to send SCSI commands to the disk
// without running as root. The "installed driver" is a udev rules file that grants the seated
// user the SCSI generic node of Pellix drives; its version is a "# version: X" line in it. The
// "installer" is the varno-component directory beside the executable, holding the rules file of
// the current version and a helper that installs it, started through pkexec.
struct DriverCheckSettings {
    // Starts `program` with `arguments` directly (never through a shell); true when it started.
    using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;

    QString installedRules = QStringLiteral("/etc/udev/rules.d/60-varno-scsi.rules");
    QString componentDirectory;      // the installer; see defaultComponentDirectory()
    QString componentRulesName = QStringLiteral("60-varno-scsi.rules");
    QString helperName = QStringLiteral("install-varno-component");
    QString elevator = QStringLiteral("pkexec");
    Launcher launcher;               // empty: QProcess::startDetached

    // Settings with every location at its default.
    static DriverCheckSettings defaults();
    // ../share/pellix-updater/varno-component beside the running executable.
    static QString defaultComponentDirectory();
};

// The value of the first "# version: X" line of the file, trimmed; nothing when the file cannot
// be read or has no such line with a value.
std::optional<QString> getBundleVersion(const QString& rulesFile);

// True when the rules are installed and not older than the installer's: a missing installer, or
// a version missing on either side, counts as current. Versions compare as text, character by
// character and ignoring case (so 1.10 is older than 1.9).
bool isKernelExtensionInstalled(const DriverCheckSettings& settings);

// True when the window may be shown. Otherwise asks the user, starts the installer when asked
// to, and returns false: the application then ends.
bool CheckForScsiDriver(const DriverCheckSettings& settings);
