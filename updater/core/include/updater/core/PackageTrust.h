#pragma once

#include <QString>
#include <QStringList>

#include "package/PackageSignature.h"
#include "package/cQPackage.h"

// Where trusted certificates and the administrator's policy are found. The locations are
// settings so that tests can point them at a temporary tree.
struct SignatureSettings {
    // The administrator's settings (QSettings INI); key RequireSignature.
    QString configFile = QStringLiteral("/etc/pellix-updater/updater.conf");
    // The system's trusted certificates; the user's are in $XDG_CONFIG_HOME/pellix-updater/trusted.
    QString systemTrustDirectory = QStringLiteral("/etc/pellix-updater/trusted");
    // --trust-dir: when any is given, the only folders trusted.
    QStringList trustDirectories;
    // --require-signature: an unsigned package is refused whatever the settings file says.
    bool requireSignature = false;
};

// What applies to this run.
struct SignaturePolicy {
    QStringList trustDirectories;
    bool requireSignature = false;
    // The settings file exists but could not be read or understood: signatures are required,
    // since the administrator may have asked for them.
    bool configUnreadable = false;
};

// The trust folders: --trust-dir when given; otherwise PELLIX_TRUST_DIR (folders separated by
// ':') when set; otherwise the system's folder and $XDG_CONFIG_HOME/pellix-updater/trusted
// ($HOME/.config when XDG_CONFIG_HOME is unset or not absolute). Signatures are required with
// --require-signature, or when the settings file says RequireSignature=true (true, yes, on or 1;
// false, no, off, 0 or no key leave it to the command line; any other value requires them).
SignaturePolicy resolveSignaturePolicy(const SignatureSettings& settings);

// The verdict on one package.
struct PackageTrust {
    PackageSignature::signatureCheck_t check;
    // False: the package must not be written (an invalid signature, or none where required).
    bool accepted = false;
    bool isSigned() const { return check.status == PackageSignature::signatureStatus_t::Valid; }
    bool isUnsigned() const { return check.status == PackageSignature::signatureStatus_t::Absent; }
    // Trusted files that held no certificate (worth a warning; never an error).
    QStringList unreadableTrustFiles;
};

// Checks the signature file beside the package (`packagePath` + ".p7s") over the bytes of the
// package's own open file, which the workers then read: a file put in the package's place after
// the check is never what they write. The package must be open for reading.
[[nodiscard]] PackageTrust checkPackageTrust(const cQPackage& package, const QString& packagePath, const SignaturePolicy& policy);

// Words for both programs.
// Why a signature was not accepted, as a clause: "the package was changed after it was signed".
QString signatureReasonText(PackageSignature::signatureStatus_t status);
// The signer as "Common Name (Organisation)", or whichever of the two the certificate has.
QString signerText(const PackageSignature::signerIdentity_t& signer);
