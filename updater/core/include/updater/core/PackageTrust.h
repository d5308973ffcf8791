#pragma once

#include <sys/types.h>

#include <vector>

#include <QString>
#include <QStringList>

#include "package/PackageSignature.h"
#include "package/cQPackage.h"

// Where trusted certificates and the administrator's policy are found. The locations are
// settings so that tests can point them at a temporary tree. The programs use the defaults; the
// environment can move them only where that cannot weaken the administrator's policy (see
// resolveSignaturePolicy).
struct SignatureSettings {
    // The administrator's settings (QSettings INI); key RequireSignature.
    QString configFile = QStringLiteral("/etc/pellix-updater/updater.conf");
    // The administrator's trusted certificates; the user's are in
    // $XDG_CONFIG_HOME/pellix-updater/trusted.
    QString systemTrustDirectory = QStringLiteral("/etc/pellix-updater/trusted");
    // Who may own the administrator's trust store, the folders on the way to it and the
    // certificates in it: root.
    std::vector<uid_t> administratorOwners{0};
    // --trust-dir: when any is given, the only folders trusted (unless the administrator
    // requires signatures).
    QStringList trustDirectories;
    // --require-signature: an unsigned package is refused whatever the settings file says.
    bool requireSignature = false;
};

// Why the administrator's trust store cannot be relied on.
enum class trustStoreProblem_t {
    None = 0,
    NotOwned,         // `where` belongs to someone other than the store's owners
    WritableByOthers, // `where` can be written by users other than its owner (and root's group)
    NotAFolder,       // `where`, on the way to the store or the store itself, is not a folder
    TooManyLinks,     // the links on the way lead round in a circle, or too far
    Unreadable,       // `where` cannot be looked at (systemError)
};
struct TrustStoreCheck {
    trustStoreProblem_t problem = trustStoreProblem_t::None;
    QString where;
    int systemError = 0;
};

// Checks that nobody but `owners` can change what the trust store at `directory` holds: every
// folder on the way to it (from /), every link followed, the store and each certificate file
// in it (*.pem, *.crt) belong to one of `owners` and are writable by nobody else (by the group
// only when it is root's; no entry of an access ACL may let another user, or a group other
// than root's, write). A folder on the way that everybody may write to is accepted when it
// has the sticky bit (as /tmp): nobody can replace there what is not theirs. A store that does
// not exist trusts nobody and is no problem.
TrustStoreCheck checkTrustStore(const QString& directory, const std::vector<uid_t>& owners);

// Why the administrator's settings file counts as requiring signatures although it does not
// say RequireSignature=true.
enum class configProblem_t {
    None = 0,
    Unreadable,    // it cannot be looked at or read (configError): a folder on the way this user
                   // may not search, a read that fails
    NotAPlainFile, // a symbolic link, a FIFO, a folder...
    TooLarge,      // larger than any settings file
    UnclearValue,  // its RequireSignature is neither true nor false (empty, a list...)
};

// What applies to this run.
struct SignaturePolicy {
    QStringList trustDirectories;
    bool requireSignature = false;
    // The settings file exists but could not be read or understood: signatures are required,
    // since the administrator may have asked for them, and only the administrator's store counts.
    bool configUnreadable = false;
    // With configUnreadable: why, and the errno behind configProblem_t::Unreadable.
    configProblem_t configProblem = configProblem_t::None;
    int configError = 0;
    // The administrator's file requires signatures (or cannot be read): only the administrator's
    // trust store counts, and only when checkTrustStore finds nothing wrong with it.
    bool administratorOnly = false;
    // The administrator's file and store this run uses.
    QString administratorConfig;
    QString administratorStore;
    // With administratorOnly: what is wrong with the administrator's store (then nothing is
    // trusted), and the user's own sources that were given or found and are not used: "--trust-dir
    // DIR", "PELLIX_TRUST_DIR", the user's own trusted folder.
    TrustStoreCheck storeCheck;
    QStringList setAside;
    // PELLIX_POLICY_DIR was set and not used: the administrator's own file requires signatures.
    bool policyDirectorySetAside = false;
};

// Reads the administrator's file. Without RequireSignature=true there (true, yes, on or 1, in
// any case; false, no, off, 0 or no such key leave it to the command line; any other value,
// empty or shaped as a list included, counts as true; the key is found in any section and in
// any case, and where it is given more than once the strictest counts), the trust folders are: --trust-dir when given; otherwise
// PELLIX_TRUST_DIR (folders separated by ':') when set; otherwise the administrator's folder and
// $XDG_CONFIG_HOME/pellix-updater/trusted ($HOME/.config when XDG_CONFIG_HOME is unset or not
// absolute); signatures are required with --require-signature. With it, signatures are required
// and the administrator's folder is the only one, after checkTrustStore; the others are listed
// in setAside. Only a file that does not exist (open says ENOENT) means no rule: one that
// cannot be looked at (a folder on the way this user may not search, a symbolic link, a FIFO,
// anything but a regular file of at most 64 KiB, a failed read) counts as
// RequireSignature=true, with the reason in configProblem. The file is opened without blocking
// and without following a link in its last name.
// PELLIX_POLICY_DIR=DIR makes DIR/updater.conf and DIR/trusted stand in for the administrator's
// file and folder (DIR and its store may then also belong to the user running the program), so
// that the policy can be tried on a test tree. It is honoured only when the administrator's own
// file does not require signatures: there the user's trust already counts, so the stand-in can
// only make the run stricter; where the administrator requires signatures it is set aside.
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
// The administrator's rule, as a clause: "the administrator requires signed packages
// (RequireSignature=true in /etc/pellix-updater/updater.conf) and trusts only the certificates in
// /etc/pellix-updater/trusted". Empty without administratorOnly.
QString administratorPolicyText(const SignaturePolicy& policy);
// Why the administrator's store is not used, as a clause; empty when it is.
QString trustStoreProblemText(const SignaturePolicy& policy);
