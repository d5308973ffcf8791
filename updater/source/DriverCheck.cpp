/*
 * Finds out whether the udev rules that open the disk to the user are in place and, when they are
 * not, offers to install them with a helper run through an elevating program. CheckForScsiDriver
 * leads the sequence: version check, prompt, search for the helper, launch, then a failure box if
 * needed. The outcome of a launch travels as an InstallerRun, which installFailureText turns into
 * words. Paths, program names, the timeout and an optional replacement launcher all come from
 * DriverCheckSettings, and nothing found is remembered between calls.
 */
#include "updater/window/DriverCheck.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#include "updater/window/QVarnoMessageBox.h"

// A QCoreApplication must exist before this is called, because the component directory is derived
// from the location of the running program.
DriverCheckSettings DriverCheckSettings::defaults()
{
    DriverCheckSettings settings;
    settings.componentDirectory = defaultComponentDirectory();
    return settings;
}

#ifndef PELLIX_COMPONENT_FROM_BIN
// A build can define another value; it is taken relative to the directory of the executable, not
// to the working directory.
#define PELLIX_COMPONENT_FROM_BIN "../libexec/pellix-updater/varno-component"
#endif

// cleanPath folds the ".." away as text: a program in /usr/bin gives
// /usr/libexec/pellix-updater/varno-component.
QString DriverCheckSettings::defaultComponentDirectory()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/')
                           + QStringLiteral(PELLIX_COMPONENT_FROM_BIN));
}

// Takes the version from the first comment line of the form "# version: value", in any letter
// case. The lazy capture and the trailing \s* drop blanks and the line end, so "# Version: 1.4 "
// gives "1.4". An unreadable file, no such line and an empty value all give nullopt.
std::optional<QString> getBundleVersion(const QString& rulesFile)
{
    QFile file(rulesFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    static const QRegularExpression versionLine(
        QStringLiteral("^\\s*#\\s*version\\s*:\\s*(.*?)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    // A rules file is a few lines; anything past 64 KiB is not ours to read.
    qint64 budget = 64 * 1024;
    while (budget > 0 && !file.atEnd()) {
        // A line longer than 4096 bytes arrives in pieces, and each piece is matched as if it were
        // a line. The budget is checked before each read, so the last read may overrun it
        // slightly.
        const QByteArray line = file.readLine(4096);
        budget -= line.size();
        const QRegularExpressionMatch match = versionLine.match(QString::fromUtf8(line));
        if (match.hasMatch()) {
            const QString value = match.captured(1);
            // An empty value ends the search; a later version line is not tried.
            if (value.isEmpty())
                return std::nullopt;
            return value;
        }
    }
    return std::nullopt;
}

// Only existence is tested, so the file returned may still be unreadable. An empty string means
// that neither place has the rules.
QString effectiveRules(const DriverCheckSettings& settings)
{
    // udev reads a rules file in /etc instead of the one of the same name the system package
    // installed.
    if (QFileInfo::exists(settings.installedRules))
        return settings.installedRules;
    if (!settings.packagedRules.isEmpty() && QFileInfo::exists(settings.packagedRules))
        return settings.packagedRules;
    return QString();
}

// Rules must be present for a true result. Beyond that, false needs proof: only two readable
// versions, with the packaged one ordering after the installed one, ask for a new installation.
bool isKernelExtensionInstalled(const DriverCheckSettings& settings)
{
    const QString rules = effectiveRules(settings);
    if (rules.isEmpty())
        return false;

    // Without the component directory there is nothing to compare with or install from, so the
    // rules already present are accepted.
    const QFileInfo component(settings.componentDirectory);
    if (settings.componentDirectory.isEmpty() || !component.exists())
        return true;

    const std::optional<QString> packaged =
        getBundleVersion(QDir(component.absoluteFilePath()).filePath(settings.componentRulesName));
    const std::optional<QString> installed = getBundleVersion(rules);
    if (!packaged || !installed)
        return true;

    // Equal versions compare as 0 and count as installed, so the prompt does not return after the
    // same version has been put in place.
    return QString::compare(*packaged, *installed, Qt::CaseInsensitive) <= 0;
}

namespace {

// The helper inside the installer directory, as an absolute path; empty when it is not there.
QString locateHelper(const DriverCheckSettings& settings)
{
    if (settings.componentDirectory.isEmpty())
        return QString();
    const QFileInfo component(settings.componentDirectory);
    if (!component.isDir())
        return QString();
    const QFileInfo helper(QDir(component.absoluteFilePath()), settings.helperName);
    // A directory under the helper's name counts as missing. Execute permission is not tested
    // here; the path is handed to the elevator as an argument.
    if (!helper.isFile())
        return QString();
    return helper.absoluteFilePath();
}

// A launcher in the settings takes the place of the real process, and then the timeout is not
// passed on.
InstallerRun launch(const DriverCheckSettings& settings, const QString& program,
                    const QStringList& arguments)
{
    if (settings.launcher)
        return settings.launcher(program, arguments);
    return runInstaller(program, arguments, settings.installerTimeoutMs);
}

// A path as a POSIX shell reads it back: as it is when it holds only harmless characters,
// otherwise in single quotes.
QString shellWord(const QString& path)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+:-]+$"));
    if (plain.match(path).hasMatch())
        return path;
    QString quoted = path;
    // A single quote cannot be escaped inside single quotes, so each one closes the quoting, adds
    // an escaped quote and opens it again: it's becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

// Blocks its caller but keeps handling events through a local loop, so windows still repaint while
// the user answers the authorisation dialog. It needs a running application object. The exit code
// has meaning only when end is Finished.
InstallerRun runInstaller(const QString& program, const QStringList& arguments, int timeoutMs)
{
    InstallerRun run;
    // findExecutable covers a bare name looked up in PATH; the second test accepts an absolute
    // path to an executable.
    if (QStandardPaths::findExecutable(program).isEmpty()
        && !(QFileInfo(program).isAbsolute() && QFileInfo(program).isExecutable())) {
        run.end = InstallerRun::End::Missing;
        return run;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // Only a failed start has to end the loop here, because finished is not emitted for it. A
    // crash is followed by finished, which quits the loop itself.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            loop.quit();
    });
    // The loop is the timer's context object, so a timeout still pending when this function
    // returns is dropped with it.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    process.start(program, arguments);
    // A start that has already failed must not enter the loop: a quit sent before exec has no
    // effect, and the wait would last for the whole timeout.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    if (process.error() == QProcess::FailedToStart) {
        run.end = InstallerRun::End::NotStarted;
        return run;
    }
    // Still running after the loop means that it was not the process that ended the wait. The wait
    // after kill is bounded to five seconds, and output gathered so far is kept for the log.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
        run.end = InstallerRun::End::TimedOut;
        run.output = QString::fromLocal8Bit(process.readAll());
        return run;
    }
    run.end = InstallerRun::End::Finished;
    // A crash has no exit code of its own, so -1 stands in for it; that can be mistaken neither
    // for success (0) nor for pkexec's 126 and 127.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromLocal8Bit(process.readAll());
    return run;
}

// An empty helper is handled first, because nothing was launched then and run holds no outcome to
// explain.
QString installFailureText(const DriverCheckSettings& settings, const QString& helper,
                           const InstallerRun& run)
{
    QString why;
    if (helper.isEmpty()) {
        why = QCoreApplication::translate("QObject", "The installer of the system components is missing from %1. Please reinstall the updater.")
                  .arg(QDir::toNativeSeparators(settings.componentDirectory));
        return QCoreApplication::translate("QObject", "The installation of the required system components cannot be done.")
               + QStringLiteral("\n\n") + why;
    }
    switch (run.end) {
    case InstallerRun::End::Missing:
        why = QCoreApplication::translate("QObject", "%1, which asks for the administrator's permission, is not installed.").arg(settings.elevator);
        break;
    case InstallerRun::End::NotStarted:
        why = QCoreApplication::translate("QObject", "%1, which asks for the administrator's permission, could not be started.").arg(settings.elevator);
        break;
    case InstallerRun::End::TimedOut:
        why = QCoreApplication::translate("QObject", "The authorisation was not given in time.");
        break;
    case InstallerRun::End::Finished:
        // pkexec ends with 126 when its dialog was dismissed and 127 when the authorisation was
        // refused or could not be obtained; any other status is the installer's own.
        if (run.exitCode == 126 || run.exitCode == 127)
            why = QCoreApplication::translate("QObject", "The authorisation was refused.");
        else
            why = QCoreApplication::translate("QObject", "The installer failed (exit status %1); its output is in the log.").arg(run.exitCode);
        break;
    }
    // The command shown leaves out the elevator, which may be the very thing that failed, and asks
    // for a root shell instead.
    return QCoreApplication::translate("QObject", "The installation of the required system components cannot be done.")
           + QStringLiteral("\n\n") + why + QStringLiteral("\n\n")
           + QCoreApplication::translate("QObject", "To install them by hand, run this command as root:") + QStringLiteral("\n")
           + shellWord(helper);
}

// With a helper at hand, the text shows the same elevator and helper that CheckForScsiDriver
// launches, quoted for a shell; without one, a command would have nothing to run.
QString declinedInstallText(const DriverCheckSettings& settings, const QString& helper)
{
    const QString what =
        QCoreApplication::translate("QObject",
                                    "Without the udev rule %1, which lets your account reach a Pellix disk, the updater "
                                    "cannot work and ends now.")
            .arg(QDir::toNativeSeparators(settings.installedRules));
    if (helper.isEmpty())
        return what + QStringLiteral("\n\n")
               + QCoreApplication::translate("QObject", "The installer of the system components is missing from %1. Please reinstall the updater.")
                     .arg(QDir::toNativeSeparators(settings.componentDirectory));
    return what + QStringLiteral("\n\n")
           + QCoreApplication::translate("QObject",
                                         "To install it later, start the updater again and choose Install, or run this command:")
           + QStringLiteral("\n") + settings.elevator + QLatin1Char(' ') + shellWord(helper);
}

// True comes only from the first check. Each path past the prompt returns false, whether the user
// declined, the helper failed or it ended with status 0.
bool CheckForScsiDriver(const DriverCheckSettings& settings)
{
    if (isKernelExtensionInstalled(settings))
        return true;

    // The low byte of a button code is what messagebox returns: 0x101 is the default button with
    // answer 1, here captioned Install, and 0x202 is the cancel button with answer 2. Closing the
    // box also gives 2, so only a deliberate Install goes on.
    const int answer = QVarnoMessageBox::messagebox(
        QStringLiteral("Pellix updater"),
        QCoreApplication::translate(
            "QObject", "This is the first time you use Pellix drive with this computer."),
        QCoreApplication::translate(
            "QObject",
            "The use of the Pellix drive requires the installation of new system components.\n"
            "Please click on the 'Install' button to authorize installation of these components."),
        QMessageBox::Warning, 0x101, 0x202, 0, QCoreApplication::translate("QObject", "Install"));
    if (answer != 1) {
        // Declined: the program cannot reach a disk and ends, saying what is missing and how to
        // install it when the user wants it.
        QVarnoMessageBox::messagebox(QStringLiteral("Pellix updater"),
                                     QCoreApplication::translate("QObject", "The system components were not installed."),
                                     declinedInstallText(settings, locateHelper(settings)), QMessageBox::Information, 1);
        return false;
    }

    const QString helper = locateHelper(settings);
    // Stays as constructed when the helper is missing; installFailureText then goes by the empty
    // path.
    InstallerRun run;
    if (!helper.isEmpty()) {
        // The helper's path is one argument of its own: spaces, quotes or shell characters in
        // it reach pkexec as they are.
        run = launch(settings, settings.elevator, QStringList{helper});
        if (run.end == InstallerRun::End::Finished && run.exitCode == 0)
            return false;
    }

    qDebug("Varno SCSI Driver installation failed");
    // Logged before the box opens, since the failure text can refer the user to the log for this
    // output.
    if (!run.output.isEmpty())
        qWarning().noquote() << settings.helperName << "output:" << run.output.trimmed();
    QVarnoMessageBox::messagebox(
        QStringLiteral("Pellix updater"),
        QCoreApplication::translate("QObject", "System component installation error."),
        installFailureText(settings, helper, run), QMessageBox::Critical, 0x101);
    return false;
}
