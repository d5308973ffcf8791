#include "updater/core/PackageTrust.h"

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <climits>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <acl/libacl.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using PackageSignature::signatureStatus_t;

namespace {

QString userTrustDirectory()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG specification asks, so that the folder
    // does not depend on where the program was started.
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/pellix-updater/trusted");
}

QStringList defaultTrustDirectories(const QString& systemDirectory)
{
    // The variable replaces both default folders instead of adding to them: `/a::/b` gives just
    // `/a` and `/b`.
    const QString fromEnvironment = qEnvironmentVariable("PELLIX_TRUST_DIR");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return {systemDirectory, userTrustDirectory()};
}

// `NoFile` and `No` leave the choice to the settings; `Yes` and `Unreadable` both lead to the
// administrator's folder alone. `Unreadable` stays separate so that the message can give the true
// reason.
enum class requirement_t { NoFile, No, Yes, Unreadable };

// Larger than any settings file an administrator writes by hand.
constexpr size_t kMaxSettingsFileSize = 64 * 1024;

// What the administrator's file says, and when it says nothing clear, why.
struct Requirement {
    requirement_t what = requirement_t::NoFile;
    configProblem_t problem = configProblem_t::None;
    int systemError = 0;
};

// Every value of RequireSignature in the file, in the file's own words: under any section
// and in any case of the key, so that a slip in the file (a section of its own, a key in
// lower case) never switches the rule off. QSettings itself would make "true, yes" a list and
// "@Invalid()" nothing, both of which read as false.
QStringList rawRequirements(const QByteArray& bytes)
{
    QStringList values;
    QByteArray text = bytes;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#') || line.startsWith('['))
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0 || line.left(equals).trimmed().toLower() != "requiresignature")
            continue;
        values << QString::fromUtf8(line.mid(equals + 1).trimmed());
    }
    return values;
}

Requirement readRequirement(const QString& path)
{
    Requirement requirement;
    if (path.isEmpty())
        return requirement;
    // Only a file that is not there means no rule. A file that cannot be looked at (a folder on
    // the way this user may not search, a link, a FIFO, a read that fails) may hold
    // RequireSignature=true: it binds this user as if it did.
    std::vector<uint8_t> bytes;
    const PackageSignature::plainFileResult_t read =
        PackageSignature::readPlainFile(AT_FDCWD, QFile::encodeName(path).toStdString(), kMaxSettingsFileSize, bytes,
                                        &requirement.systemError);
    switch (read.error) {
    case PackageSignature::plainFileError_t::None:
        break;
    case PackageSignature::plainFileError_t::Missing:
        requirement.systemError = 0;
        return requirement;
    case PackageSignature::plainFileError_t::NotAPlainFile:
        requirement.what = requirement_t::Unreadable;
        requirement.problem = configProblem_t::NotAPlainFile;
        return requirement;
    case PackageSignature::plainFileError_t::TooLarge:
        requirement.what = requirement_t::Unreadable;
        requirement.problem = configProblem_t::TooLarge;
        return requirement;
    case PackageSignature::plainFileError_t::Unreadable:
        requirement.what = requirement_t::Unreadable;
        requirement.problem = configProblem_t::Unreadable;
        return requirement;
    }
    const QStringList values =
        rawRequirements(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    static const QStringList yes{QStringLiteral("true"), QStringLiteral("yes"), QStringLiteral("on"), QStringLiteral("1")};
    static const QStringList no{QStringLiteral("false"), QStringLiteral("no"), QStringLiteral("off"), QStringLiteral("0")};
    // The strictest of them counts.
    requirement.what = requirement_t::No;
    for (const QString& value : values) {
        if (yes.contains(value.toLower())) {
            if (requirement.what == requirement_t::No)
                requirement.what = requirement_t::Yes;
        } else if (!no.contains(value.toLower())) {
            // A value that means neither (empty, a list, quoted, a typing slip): the
            // administrator meant something; the safe reading.
            requirement.what = requirement_t::Unreadable;
            requirement.problem = configProblem_t::UnclearValue;
        }
    }
    return requirement;
}

bool ownedBy(const struct stat& st, const std::vector<uid_t>& owners)
{
    return std::find(owners.begin(), owners.end(), st.st_uid) != owners.end();
}

// Writable by someone other than the owner: by all, or by a group other than root's. `shared`
// allows a folder everybody may write to when it has the sticky bit.
bool writableByOthers(const struct stat& st, bool shared)
{
    // In a sticky folder, such as /tmp with mode 1777, others can create entries but cannot rename
    // or delete those of another owner, so a name already checked stays what it was.
    if (shared && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX))
        return false;
    // Mode 0775 passes with group 0 and is refused with group 100; mode 0777 is refused with
    // either.
    return (st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && st.st_gid != 0);
}

// Whether an entry of the access ACL of `path` lets a user other than `owners`, or a group other
// than root's, write it. The mode's group bits are the ACL's mask once it has named entries, so
// the mode alone does not say. Named entries count as the kernel applies them, through the
// mask. A file system without ACLs has none to grant anything.
bool aclLetsOthersWrite(const std::string& path, const std::vector<uid_t>& owners, int& error)
{
    error = 0;
    acl_t acl = ::acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
    if (!acl) {
        if (errno == ENOTSUP || errno == ENOSYS)
            return false;
        error = errno;
        return true;
    }
    const struct Freer {
        acl_t acl;
        ~Freer() { ::acl_free(acl); }
    } freer{acl};
    const auto writes = [](acl_entry_t entry) {
        acl_permset_t permissions = nullptr;
        return ::acl_get_permset(entry, &permissions) == 0 && ::acl_get_perm(permissions, ACL_WRITE) == 1;
    };
    bool maskWrites = true;
    acl_entry_t entry = nullptr;
    for (int which = ACL_FIRST_ENTRY; ::acl_get_entry(acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        if (::acl_get_tag_type(entry, &tag) == 0 && tag == ACL_MASK)
            maskWrites = writes(entry);
    }
    for (int which = ACL_FIRST_ENTRY; ::acl_get_entry(acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        if (::acl_get_tag_type(entry, &tag) != 0) {
            error = errno;
            return true;
        }
        if ((tag != ACL_USER && tag != ACL_GROUP) || !maskWrites || !writes(entry))
            continue;
        void* qualifier = ::acl_get_qualifier(entry);
        if (!qualifier) {
            error = errno;
            return true;
        }
        const bool other = tag == ACL_USER ? std::find(owners.begin(), owners.end(), *static_cast<uid_t*>(qualifier)) == owners.end()
                                           : *static_cast<gid_t*>(qualifier) != 0;
        ::acl_free(qualifier);
        if (other)
            return true;
    }
    return false;
}

// Empty names are dropped, so leading, doubled and trailing slashes do not matter: `/etc//certs/`
// gives `etc` and `certs`.
std::deque<std::string> splitPath(const std::string& path)
{
    std::deque<std::string> names;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > start)
            names.emplace_back(path, start, end - start);
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return names;
}

// Resolves `path` one name at a time, as the kernel does, and checks each folder looked in, each
// link followed and what the path names: owned by `owners`, writable by nobody else. `wantFolder`:
// the path must name a folder (else a file that is not a regular one is `skipped`: the trust store
// reads regular files only). A missing path is `missing`, not a problem.
TrustStoreCheck checkOwnedPath(const std::string& path, bool wantFolder, const std::vector<uid_t>& owners,
                               bool& missing, bool& skipped)
{
    missing = false;
    skipped = false;
    const auto problem = [](trustStoreProblem_t what, const std::string& where, int error = 0) {
        TrustStoreCheck check;
        check.problem = what;
        check.where = QFile::decodeName(where.c_str());
        check.systemError = error;
        return check;
    };
    struct stat st {};
    if (::lstat("/", &st) != 0)
        return problem(trustStoreProblem_t::Unreadable, "/", errno);
    if (!ownedBy(st, owners))
        return problem(trustStoreProblem_t::NotOwned, "/");
    if (writableByOthers(st, true))
        return problem(trustStoreProblem_t::WritableByOthers, "/");
    // Whoever may write a folder on the way, or the store, or a certificate, through an ACL
    // entry can change what is trusted as surely as through the mode.
    int aclError = 0;
    const auto aclProblem = [&](const std::string& where, const struct stat& at, bool shared) {
        if (shared && S_ISDIR(at.st_mode) && (at.st_mode & S_ISVTX))
            return false;
        return aclLetsOthersWrite(where, owners, aclError);
    };
    if (aclProblem("/", st, true))
        return aclError ? problem(trustStoreProblem_t::Unreadable, "/", aclError)
                        : problem(trustStoreProblem_t::WritableByOthers, "/");

    std::deque<std::string> pending = splitPath(path);
    std::string current; // the folder reached so far, checked; empty for /
    int links = 0;
    while (!pending.empty()) {
        const std::string name = pending.front();
        pending.pop_front();
        if (name == ".")
            continue;
        if (name == "..") {
            // The parent of a checked folder was itself checked on the way in.
            current.erase(std::min(current.size(), current.rfind('/')));
            continue;
        }
        const std::string next = current + "/" + name;
        if (::lstat(next.c_str(), &st) != 0) {
            if (errno == ENOENT) {
                missing = true;
                return TrustStoreCheck();
            }
            return problem(trustStoreProblem_t::Unreadable, next, errno);
        }
        // A link is changed by whoever may write its folder (checked) or, in a sticky folder,
        // by its owner.
        if (!ownedBy(st, owners))
            return problem(trustStoreProblem_t::NotOwned, next);
        if (S_ISLNK(st.st_mode)) {
            if (++links > 40)
                return problem(trustStoreProblem_t::TooManyLinks, next);
            std::string target(PATH_MAX, '\0');
            const ssize_t n = ::readlink(next.c_str(), target.data(), target.size());
            if (n < 0)
                return problem(trustStoreProblem_t::Unreadable, next, errno);
            target.resize(size_t(n));
            if (!target.empty() && target[0] == '/')
                current.clear();
            std::deque<std::string> inside = splitPath(target);
            pending.insert(pending.begin(), inside.begin(), inside.end());
            continue;
        }
        const bool last = pending.empty();
        if (last && !wantFolder) {
            if (!S_ISREG(st.st_mode)) {
                skipped = true;
                return TrustStoreCheck();
            }
        } else if (!S_ISDIR(st.st_mode)) {
            return problem(trustStoreProblem_t::NotAFolder, next);
        }
        if (writableByOthers(st, !last))
            return problem(trustStoreProblem_t::WritableByOthers, next);
        if (aclProblem(next, st, !last))
            return aclError ? problem(trustStoreProblem_t::Unreadable, next, aclError)
                            : problem(trustStoreProblem_t::WritableByOthers, next);
        current = next;
    }
    return TrustStoreCheck();
}

} // namespace

TrustStoreCheck checkTrustStore(const QString& directory, const std::vector<uid_t>& owners)
{
    // The walk starts at the root, so the path must be absolute. `absoluteFilePath` leaves links
    // unresolved, and `checkOwnedPath` gets to see each of them.
    const std::string store = QFile::encodeName(QFileInfo(directory).absoluteFilePath()).toStdString();
    bool missing = false;
    bool skipped = false;
    TrustStoreCheck check = checkOwnedPath(store, true, owners, missing, skipped);
    // A missing folder is returned with problem `None`: it holds no certificates to object to.
    if (check.problem != trustStoreProblem_t::None || missing)
        return check;
    // The files the trust store reads: what is checked here is what it reads, since nobody else
    // can change the folder in between.
    DIR* listing = ::opendir(store.c_str());
    if (!listing)
        return TrustStoreCheck(); // the trust store reads nothing from it either
    // The names are gathered first, so that the listing is closed before the loop below can return
    // early.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        const auto endsWith = [&name](const std::string& suffix) {
            return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
        };
        if (endsWith(".pem") || endsWith(".crt"))
            names.push_back(name);
    }
    ::closedir(listing);
    // One file with a problem has the whole store refused. A file that has vanished since the
    // listing, or is not a regular one, comes back with `None` and is passed over.
    for (const std::string& name : names) {
        check = checkOwnedPath(store + "/" + name, false, owners, missing, skipped);
        if (check.problem != trustStoreProblem_t::None)
            return check;
    }
    return TrustStoreCheck();
}

SignaturePolicy resolveSignaturePolicy(const SignatureSettings& settings)
{
    SignaturePolicy policy;
    policy.requireSignature = settings.requireSignature;
    policy.administratorConfig = settings.configFile;
    policy.administratorStore = settings.systemTrustDirectory;
    std::vector<uid_t> owners = settings.administratorOwners;

    Requirement read = readRequirement(settings.configFile);
    const QString standIn = qEnvironmentVariable("PELLIX_POLICY_DIR");
    if (!standIn.isEmpty()) {
        if (read.what == requirement_t::NoFile || read.what == requirement_t::No) {
            const QString base = QFileInfo(standIn).absoluteFilePath();
            policy.administratorConfig = base + QStringLiteral("/updater.conf");
            policy.administratorStore = base + QStringLiteral("/trusted");
            owners.push_back(::geteuid());
            read = readRequirement(policy.administratorConfig);
        } else {
            policy.policyDirectorySetAside = true;
        }
    }
    const requirement_t requirement = read.what;
    policy.configProblem = read.problem;
    policy.configError = read.systemError;

    if (requirement != requirement_t::Yes && requirement != requirement_t::Unreadable) {
        policy.trustDirectories = settings.trustDirectories.isEmpty()
                                      ? defaultTrustDirectories(policy.administratorStore)
                                      : settings.trustDirectories;
        return policy;
    }

    policy.requireSignature = true;
    policy.configUnreadable = requirement == requirement_t::Unreadable;
    policy.administratorOnly = true;
    for (const QString& directory : settings.trustDirectories)
        policy.setAside << QStringLiteral("--trust-dir ") + directory;
    if (!qEnvironmentVariableIsEmpty("PELLIX_TRUST_DIR"))
        policy.setAside << QStringLiteral("PELLIX_TRUST_DIR");
    if (const QString own = userTrustDirectory(); QFileInfo::exists(own))
        policy.setAside << own;
    policy.storeCheck = checkTrustStore(policy.administratorStore, owners);
    if (policy.storeCheck.problem == trustStoreProblem_t::None)
        policy.trustDirectories = {policy.administratorStore};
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

    // The check reads the descriptor the package already has open, so a file put under
    // `packagePath` since then does not matter. The path only serves to find the signature file.
    const int fd = package.GetFileHandle();
    const std::string signaturePath =
        PackageSignature::signaturePathFor(QFile::encodeName(packagePath).toStdString());
    if (fd < 0) {
        trust.check.status = signatureStatus_t::Unreadable;
        trust.accepted = false;
        return trust;
    }
    (void)PackageSignature::checkSignatureFile(fd, signaturePath, store, trust.check); // the verdict is in trust.check
    // `requireSignature` matters only to a package that is `isUnsigned`; one that is neither
    // `isSigned` nor `isUnsigned` is refused under either policy.
    trust.accepted = trust.isSigned() || (trust.isUnsigned() && !policy.requireSignature);
    return trust;
}

QString signatureReasonText(signatureStatus_t status)
{
    const char* text = "";
    switch (status) {
    case signatureStatus_t::Valid:
        // The context in these macros must equal the one given to `translate` below, or the
        // translation is not found.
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
    // One `arg` call with both values fills both markers at once, so a `%2` inside the name is
    // left alone.
    return QStringLiteral("%1 (%2)").arg(name, organisation);
}

QString administratorPolicyText(const SignaturePolicy& policy)
{
    if (!policy.administratorOnly)
        return QString();
    if (policy.configUnreadable) {
        switch (policy.configProblem) {
        case configProblem_t::Unreadable:
            return QCoreApplication::translate("cPellixUpdater",
                                               "%1 cannot be looked at (%2), so signed packages are required and only "
                                               "the certificates in %3 are trusted")
                .arg(policy.administratorConfig, QString::fromLocal8Bit(std::strerror(policy.configError)),
                     policy.administratorStore);
        case configProblem_t::NotAPlainFile:
            return QCoreApplication::translate("cPellixUpdater",
                                               "%1 is not a plain file, so signed packages are required and only the "
                                               "certificates in %2 are trusted")
                .arg(policy.administratorConfig, policy.administratorStore);
        case configProblem_t::TooLarge:
            return QCoreApplication::translate("cPellixUpdater",
                                               "%1 is larger than a settings file can be, so signed packages are "
                                               "required and only the certificates in %2 are trusted")
                .arg(policy.administratorConfig, policy.administratorStore);
        case configProblem_t::None:
        case configProblem_t::UnclearValue:
            break;
        }
        return QCoreApplication::translate("cPellixUpdater",
                                           "%1 cannot be read or its RequireSignature is not true or false, so "
                                           "signed packages are required and only the certificates in %2 are trusted")
            .arg(policy.administratorConfig, policy.administratorStore);
    }
    return QCoreApplication::translate("cPellixUpdater",
                                       "the administrator requires signed packages (RequireSignature=true in %1) "
                                       "and trusts only the certificates in %2")
        .arg(policy.administratorConfig, policy.administratorStore);
}

QString trustStoreProblemText(const SignaturePolicy& policy)
{
    const TrustStoreCheck& check = policy.storeCheck;
    QString why;
    switch (check.problem) {
    case trustStoreProblem_t::None:
        return QString();
    case trustStoreProblem_t::NotOwned:
        why = QCoreApplication::translate("cPellixUpdater", "%1 does not belong to root").arg(check.where);
        break;
    case trustStoreProblem_t::WritableByOthers:
        why = QCoreApplication::translate("cPellixUpdater", "%1 can be changed by other users").arg(check.where);
        break;
    case trustStoreProblem_t::NotAFolder:
        why = QCoreApplication::translate("cPellixUpdater", "%1 is not a folder").arg(check.where);
        break;
    case trustStoreProblem_t::TooManyLinks:
        why = QCoreApplication::translate("cPellixUpdater", "the links at %1 lead nowhere").arg(check.where);
        break;
    case trustStoreProblem_t::Unreadable:
        // Only this problem carries a `systemError`, the errno saved where the call failed.
        why = QCoreApplication::translate("cPellixUpdater", "%1 cannot be looked at (%2)")
                  .arg(check.where, QString::fromLocal8Bit(std::strerror(check.systemError)));
        break;
    }
    return QCoreApplication::translate("cPellixUpdater",
                                       "the administrator's trusted certificates in %1 are not used, since %2")
        .arg(policy.administratorStore, why);
}
