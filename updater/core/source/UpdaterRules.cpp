#include "UpdaterRules.h"

#include <QCoreApplication>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("cPellixUpdater", text);
}

} // namespace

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
    case UpdateVerb::Restore: return tr("Restore");
    case UpdateVerb::Downgrade: return tr("Downgrade");
    case UpdateVerb::Update: break;
    }
    return tr("Update");
}

AlertTexts updateQuestion(const QString& verb)
{
    return {tr("%1 Pellix ...").arg(verb), QString(),
            tr("Do you really want to %1 the selected Pellix?").arg(verb)};
}

AlertTexts updateConfirmation(const QString& verb, const QString& deviceName)
{
    return {tr("%1 Pellix...").arg(verb), tr("You are about to %1 device '%2'").arg(verb, deviceName),
            tr("Press OK if you are sure you want to proceed.")};
}

AlertTexts updateSuccess(const QString& verb, uint8_t currentVersion, uint8_t initialVersion,
                         uint8_t resetUntilVersion)
{
    QString message = tr("Pellix's version is now %1.%2.")
                          .arg(currentVersion >> 4)
                          .arg(currentVersion & 0xF);
    if (needsSettingsReset(resetUntilVersion, initialVersion))
        message += QStringLiteral("\n\n") + tr("N.B.: In order to finalize update, you need to reset settings.");
    return {tr("%1 Pellix...").arg(verb), tr("Operation complete"), message};
}

AlertTexts updateFailure(const QString& verb, int code)
{
    return {tr("%1 Pellix...").arg(verb), tr("Operation failed"),
            tr("The error %1 occured during the %2 operation").arg(QString::number(code), verb)};
}

AlertTexts resetQuestion()
{
    return {tr("Reset settings..."), QString(),
            tr("Do you really want to reset settings to factory default?")};
}

AlertTexts resetConfirmation(const QString& deviceName)
{
    return {tr("Reset settings..."), tr("You are about to reset settings of '%1'.").arg(deviceName),
            tr("Press OK if you are sure you want to proceed.")};
}

AlertTexts resetSuccess()
{
    return {tr("Reset settings..."), tr("Operation complete"),
            tr("Settings have been restored to factory default.")};
}

AlertTexts resetFailure(int code)
{
    return {tr("Reset settings..."), tr("Operation failed"),
            tr("An error %1 occured during the reset operation").arg(code)};
}
