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
// How a run of the installer through the elevator ended.
struct InstallerRun {
    enum class End {
        Missing,    // the elevator program is not installed
        NotStarted, // it is there but could not be started
        TimedOut,   // it did not end within the time allowed, and was stopped
        Finished,   // it ended: exitCode and output tell how
    };
    End end = End::NotStarted;
    int exitCode = -1;
    QString output; // what it wrote on its standard output and error
};

struct DriverCheckSettings {
    // Runs `program` with `arguments` directly (never through a shell) to its end; how it ended.
    using Launcher = std::function<InstallerRun(const QString& program, const QStringList& arguments)>;

    QString installedRules = QStringLiteral("/etc/udev/rules.d/60-varno-scsi.rules");
    // The same rules as the Debian package installs them; the file in /etc wins when both exist.
    QString packagedRules = QStringLiteral("/usr/lib/udev/rules.d/60-varno-scsi.rules");
    QString componentDirectory;      // the installer; see defaultComponentDirectory()
    QString componentRulesName = QStringLiteral("60-varno-scsi.rules");
    QString helperName = QStringLiteral("install-varno-component");
    QString elevator = QStringLiteral("pkexec");
    Launcher launcher;               // empty: runInstaller()
    int installerTimeoutMs = 10 * 60 * 1000; // time a user has to answer the authorisation dialog

    // Settings with every location at its default.
    static DriverCheckSettings defaults();
    // ../libexec/pellix-updater/varno-component from the running executable's folder (the
    // folder the build was configured with, PELLIX_COMPONENT_DIR), in the build tree as in an
    // installed one.
    static QString defaultComponentDirectory();
};

// The value of the first "# version: X" line of the file, trimmed; nothing when the file cannot
// be read or has no such line with a value.
std::optional<QString> getBundleVersion(const QString& rulesFile);

// The rules file udev uses: installedRules when it exists, else packagedRules when it exists,
// else empty.
QString effectiveRules(const DriverCheckSettings& settings);

// True when the rules are installed and not older than the installer's: a missing installer, or
// a version missing on either side, counts as current. Versions compare as text, character by
// character and ignoring case (so 1.10 is older than 1.9).
bool isKernelExtensionInstalled(const DriverCheckSettings& settings);

// Runs `program` with `arguments` through QProcess, the event loop turning while it runs (so that
// the application still answers the session's requests), for at most `timeoutMs`.
InstallerRun runInstaller(const QString& program, const QStringList& arguments, int timeoutMs);

// Why the component could not be installed and the one command that installs it by hand, for
// the installation error box: `helper` is the installer's absolute path (empty when it is
// missing), `run` how the elevator ended.
QString installFailureText(const DriverCheckSettings& settings, const QString& helper,
                           const InstallerRun& run);

// What the user is told after declining the installation: the rule that was not installed, and
// the command that installs it later (the elevator and the installer's absolute path `helper`,
// quoted for a shell), or, when the installer is missing, to reinstall the updater.
QString declinedInstallText(const DriverCheckSettings& settings, const QString& helper);

// True when the window may be shown. Otherwise asks the user, runs the installer through the
// elevator when asked to, says why when it could not install the component or what is missing
// when the user declined, and returns false: the application then ends.
bool CheckForScsiDriver(const DriverCheckSettings& settings);
