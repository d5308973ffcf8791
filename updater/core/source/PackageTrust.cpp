#include "updater/core/PackageTrust.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

using PackageSignature::signatureStatus_t;

namespace {

QStringList defaultTrustDirectories(const SignatureSettings& settings)
{
    const QString fromEnvironment = qEnvironmentVariable("PELLIX_TRUST_DIR");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return {settings.systemTrustDirectory, config + QStringLiteral("/pellix-updater/trusted")};
}

} // namespace

SignaturePolicy resolveSignaturePolicy(const SignatureSettings& settings)
{
    SignaturePolicy policy;
    policy.trustDirectories = settings.trustDirectories.isEmpty() ? defaultTrustDirectories(settings)
                                                                  : settings.trustDirectories;
    policy.requireSignature = settings.requireSignature;

    const QFileInfo config(settings.configFile);
    if (settings.configFile.isEmpty() || !config.exists())
        return policy;
    QFile probe(settings.configFile);
    if (!config.isFile() || !probe.open(QIODevice::ReadOnly)) {
        policy.configUnreadable = true;
        policy.requireSignature = true;
        return policy;
    }
    probe.close();
    QSettings file(settings.configFile, QSettings::IniFormat);
    if (file.status() != QSettings::NoError) {
        policy.configUnreadable = true;
        policy.requireSignature = true;
        return policy;
    }
    const QString value = file.value(QStringLiteral("RequireSignature")).toString().trimmed().toLower();
    static const QStringList yes{QStringLiteral("true"), QStringLiteral("yes"), QStringLiteral("on"), QStringLiteral("1")};
    static const QStringList no{QStringLiteral("false"), QStringLiteral("no"), QStringLiteral("off"), QStringLiteral("0"),
                                QString()};
    if (yes.contains(value)) {
        policy.requireSignature = true;
    } else if (!no.contains(value)) {
        // A value that means neither: the administrator meant something; the safe reading.
        policy.configUnreadable = true;
        policy.requireSignature = true;
    }
    return policy;
}

PackageTrust checkPackageTrust(const cQPackage& package, const QString& packagePath, const SignaturePolicy& policy)
{
    PackageTrust trust;
    PackageSignature::TrustStore store;
    std::vector<std::string> directories;
    for (const QString& directory : policy.trustDirectories)
        directories.push_back(QFile::encodeName(directory).toStdString());
    store.addDirectories(directories);
    for (const std::string& file : store.unreadableFiles())
        trust.unreadableTrustFiles << QFile::decodeName(file.c_str());

    const int fd = package.GetFileHandle();
    const std::string signaturePath =
        PackageSignature::signaturePathFor(QFile::encodeName(packagePath).toStdString());
    if (fd < 0) {
        trust.check.status = signatureStatus_t::Unreadable;
        trust.accepted = false;
        return trust;
    }
    (void)PackageSignature::checkSignatureFile(fd, signaturePath, store, trust.check); // the verdict is in trust.check
    trust.accepted = trust.isSigned() || (trust.isUnsigned() && !policy.requireSignature);
    return trust;
}

QString signatureReasonText(signatureStatus_t status)
{
    const char* text = "";
    switch (status) {
    case signatureStatus_t::Valid:
        text = QT_TRANSLATE_NOOP("cPellixUpdater", "the signature is valid");
        break;
    case signatureStatus_t::Absent:
        text = QT_TRANSLATE_NOOP("cPellixUpdater", "the package is not signed");
        break;
    case signatureStatus_t::PackageChanged:
        text = QT_TRANSLATE_NOOP("cPellixUpdater", "the package was changed after it was signed");
        break;
    case signatureStatus_t::SignatureDamaged:
        text = QT_TRANSLATE_NOOP("cPellixUpdater", "the signature is damaged");
        break;
    case signatureStatus_t::Unreadable:
        text = QT_TRANSLATE_NOOP("cPellixUpdater", "the signature or the package cannot be read");
        break;
    case signatureStatus_t::Untrusted:
        text = QT_TRANSLATE_NOOP("cPellixUpdater", "the signer's certificate is not trusted");
        break;
    case signatureStatus_t::Expired:
        text = QT_TRANSLATE_NOOP("cPellixUpdater", "the signer's certificate has expired");
        break;
    case signatureStatus_t::NotYetValid:
        text = QT_TRANSLATE_NOOP("cPellixUpdater", "the signer's certificate is not valid yet");
        break;
    case signatureStatus_t::NotForCodeSigning:
        text = QT_TRANSLATE_NOOP("cPellixUpdater", "the signer's certificate is not meant for code signing");
        break;
    }
    return QCoreApplication::translate("cPellixUpdater", text);
}

QString signerText(const PackageSignature::signerIdentity_t& signer)
{
    const QString name = QString::fromStdString(signer.commonName);
    const QString organisation = QString::fromStdString(signer.organisation);
    if (name.isEmpty())
        return organisation;
    if (organisation.isEmpty() || organisation == name)
        return name;
    return QStringLiteral("%1 (%2)").arg(name, organisation);
}
