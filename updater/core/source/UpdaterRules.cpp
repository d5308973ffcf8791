#include "UpdaterRules.h"

#include <QCoreApplication>

QString versionText(uint8_t version)
{
    return QStringLiteral("%1.%2").arg(version >> 4).arg(version & 0xF);
}

UpdateVerb updateVerb(uint8_t diskVersion, uint8_t packageVersion)
{
    if (diskVersion == packageVersion)
        return UpdateVerb::Restore;
    return diskVersion < packageVersion ? UpdateVerb::Update : UpdateVerb::Downgrade;
}

QString verbText(UpdateVerb verb)
{
    switch (verb) {
    case UpdateVerb::Restore: return QCoreApplication::translate("cPellixUpdater", "Restore");
    case UpdateVerb::Downgrade: return QCoreApplication::translate("cPellixUpdater", "Downgrade");
    case UpdateVerb::Update: break;
    }
    return QCoreApplication::translate("cPellixUpdater", "Update");
}

AlertTexts updateQuestion(const QString& verb)
{
    return {QCoreApplication::translate("cPellixUpdater", "%1 Pellix ...").arg(verb), QString(),
            QCoreApplication::translate("cPellixUpdater", "Do you really want to %1 the selected Pellix?").arg(verb)};
}

AlertTexts updateConfirmation(const QString& verb, const QString& deviceName)
{
    return {QCoreApplication::translate("cPellixUpdater", "%1 Pellix...").arg(verb), QCoreApplication::translate("cPellixUpdater", "You are about to %1 device '%2'").arg(verb, deviceName),
            QCoreApplication::translate("cPellixUpdater", "Press OK if you are sure you want to proceed.")};
}

AlertTexts updateSuccess(const QString& verb, uint8_t currentVersion, uint8_t initialVersion,
                         uint8_t resetUntilVersion)
{
    QString message = QCoreApplication::translate("cPellixUpdater", "Pellix's version is now %1.%2.")
                          .arg(currentVersion >> 4)
                          .arg(currentVersion & 0xF);
    if (needsSettingsReset(resetUntilVersion, initialVersion))
        message += QStringLiteral("\n\n") + QCoreApplication::translate("cPellixUpdater", "N.B.: In order to finalize update, you need to reset settings.");
    return {QCoreApplication::translate("cPellixUpdater", "%1 Pellix...").arg(verb), QCoreApplication::translate("cPellixUpdater", "Operation complete"), message};
}

AlertTexts updateFailure(const QString& verb, int code)
{
    return {QCoreApplication::translate("cPellixUpdater", "%1 Pellix...").arg(verb), QCoreApplication::translate("cPellixUpdater", "Operation failed"),
            QCoreApplication::translate("cPellixUpdater", "The error %1 occured during the %2 operation").arg(QString::number(code), verb)};
}

AlertTexts resetQuestion()
{
    return {QCoreApplication::translate("cPellixUpdater", "Reset settings..."), QString(),
            QCoreApplication::translate("cPellixUpdater", "Do you really want to reset settings to factory default?")};
}

AlertTexts resetConfirmation(const QString& deviceName)
{
    return {QCoreApplication::translate("cPellixUpdater", "Reset settings..."), QCoreApplication::translate("cPellixUpdater", "You are about to reset settings of '%1'.").arg(deviceName),
            QCoreApplication::translate("cPellixUpdater", "Press OK if you are sure you want to proceed.")};
}

AlertTexts resetSuccess()
{
    return {QCoreApplication::translate("cPellixUpdater", "Reset settings..."), QCoreApplication::translate("cPellixUpdater", "Operation complete"),
            QCoreApplication::translate("cPellixUpdater", "Settings have been restored to factory default.")};
}

AlertTexts resetFailure(int code)
{
    return {QCoreApplication::translate("cPellixUpdater", "Reset settings..."), QCoreApplication::translate("cPellixUpdater", "Operation failed"),
            QCoreApplication::translate("cPellixUpdater", "An error %1 occured during the reset operation").arg(code)};
}
