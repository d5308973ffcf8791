#include "DriverCheck.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include "QVarnoMessageBox.h"

DriverCheckSettings DriverCheckSettings::defaults()
{
    DriverCheckSettings settings;
    settings.componentDirectory = defaultComponentDirectory();
    return settings;
}

QString DriverCheckSettings::defaultComponentDirectory()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath()
                           + QStringLiteral("/../share/pellix-updater/varno-component"));
}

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
        const QByteArray line = file.readLine(4096);
        budget -= line.size();
        const QRegularExpressionMatch match = versionLine.match(QString::fromUtf8(line));
        if (match.hasMatch()) {
            const QString value = match.captured(1);
            if (value.isEmpty())
                return std::nullopt;
            return value;
        }
    }
    return std::nullopt;
}

bool isKernelExtensionInstalled(const DriverCheckSettings& settings)
{
    if (!QFileInfo::exists(settings.installedRules))
        return false;

    const QFileInfo component(settings.componentDirectory);
    if (settings.componentDirectory.isEmpty() || !component.exists())
        return true;

    const std::optional<QString> packaged =
        getBundleVersion(QDir(component.absoluteFilePath()).filePath(settings.componentRulesName));
    const std::optional<QString> installed = getBundleVersion(settings.installedRules);
    if (!packaged || !installed)
        return true;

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
    if (!helper.isFile())
        return QString();
    return helper.absoluteFilePath();
}

bool launch(const DriverCheckSettings& settings, const QString& program,
            const QStringList& arguments)
{
    if (settings.launcher)
        return settings.launcher(program, arguments);
    return QProcess::startDetached(program, arguments);
}

} // namespace

bool CheckForScsiDriver(const DriverCheckSettings& settings)
{
    if (isKernelExtensionInstalled(settings))
        return true;

    const int answer = QVarnoMessageBox::messagebox(
        QStringLiteral("Pellix updater"),
        QCoreApplication::translate(
            "QObject", "This is the first time you use Pellix drive with this computer."),
        QCoreApplication::translate(
            "QObject",
            "The use of the Pellix drive requires the installation of new system components.\n"
            "Please click on the 'Install' button to authorize installation of these components."),
        QMessageBox::Warning, 0x101, 0x202, 0, QCoreApplication::translate("QObject", "Install"));
    if (answer != 1)
        return false;

    const QString helper = locateHelper(settings);
    // The helper's path is one argument of its own: spaces, quotes or shell characters in it
    // reach pkexec as they are.
    if (!helper.isEmpty() && launch(settings, settings.elevator, QStringList{helper}))
        return false;

    qDebug("Varno SCSI Driver installation failed");
    QVarnoMessageBox::messagebox(
        QStringLiteral("Pellix updater"),
        QCoreApplication::translate("QObject", "System component installation error."),
        QCoreApplication::translate("QObject",
                                    "The installation of the required system components cannot be done."),
        QMessageBox::Critical, 0x101);
    return false;
}
