/*
 * Decides which certificate folders count and whether a package is accepted.
 * `resolveSignaturePolicy` turns the settings, the environment and the administrator's
 * configuration into a policy; `checkPackageTrust` then loads the policy's folders into a trust
 * store and checks the open package against it. When the configuration requires signatures or
 * cannot be understood, only the administrator's folder may count, and `checkTrustStore` first
 * walks its path and its certificate files to see who could change them. The text functions at the
 * end put the results into words.
 */
#include "updater/core/PackageTrust.h"

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <climits>
#include <deque>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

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

requirement_t readRequirement(const QString& path)
{
    const QFileInfo config(path);
    if (path.isEmpty() || !config.exists())
        return requirement_t::NoFile;
    // A configuration that exists but is no regular file or cannot be opened must not pass for a
    // missing one, since that would loosen the policy.
    QFile probe(path);
    if (!config.isFile() || !probe.open(QIODevice::ReadOnly))
        return requirement_t::Unreadable;
    probe.close();
    QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError)
        return requirement_t::Unreadable;
    // A file without the key gives an empty string here, which `no` contains, so it asks for
    // nothing. Blanks and case do not matter: ` Yes ` counts as yes.
    const QString value = file.value(QStringLiteral("RequireSignature")).toString().trimmed().toLower();
    static const QStringList yes{QStringLiteral("true"), QStringLiteral("yes"), QStringLiteral("on"), QStringLiteral("1")};
    static const QStringList no{QStringLiteral("false"), QStringLiteral("no"), QStringLiteral("off"), QStringLiteral("0"),
                                QString()};
    if (yes.contains(value))
        return requirement_t::Yes;
    // A value that means neither: the administrator meant something; the safe reading.
    return no.contains(value) ? requirement_t::No : requirement_t::Unreadable;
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
    // Reset on each call, since `checkTrustStore` passes the same two variables again for every
    // file.
    missing = false;
    skipped = false;
    const auto problem = [](trustStoreProblem_t what, const std::string& where, int error = 0) {
        TrustStoreCheck check;
        check.problem = what;
        check.where = QFile::decodeName(where.c_str());
        check.systemError = error;
        return check;
    };
    // The root is not among the names `splitPath` returns, so it is checked here, before the walk.
    struct stat st {};
    if (::lstat("/", &st) != 0)
        return problem(trustStoreProblem_t::Unreadable, "/", errno);
    if (!ownedBy(st, owners))
        return problem(trustStoreProblem_t::NotOwned, "/");
    if (writableByOthers(st, true))
        return problem(trustStoreProblem_t::WritableByOthers, "/");

    // The names still to be resolved; the target of a link is put in at the front.
    std::deque<std::string> pending = splitPath(path);
    std::string current; // the folder reached so far, checked; empty for /
    int links = 0;
    while (!pending.empty()) {
        const std::string name = pending.front();
        pending.pop_front();
        if (name == ".")
            continue;
        // `current` holds no links, so cutting off its last name does lead to the parent: `/a/b`
        // becomes `/a`. At the root `current` is empty and `rfind` finds nothing; `min` then gives
        // 0, and the walk stays at the root.
        if (name == "..") {
            // The parent of a checked folder was itself checked on the way in.
            current.erase(std::min(current.size(), current.rfind('/')));
            continue;
        }
        const std::string next = current + "/" + name;
        // `lstat` shows a link itself and not its target, so the link's own owner can be checked.
        if (::lstat(next.c_str(), &st) != 0) {
            // A link whose target does not exist ends up here too and counts as missing.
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
        // Links must be handled before the write check below: Linux reports mode 0777 for them, so
        // each one would be refused.
        if (S_ISLNK(st.st_mode)) {
            // Forty links are followed and the 41st is refused, which ends the walk when links
            // point at each other.
            if (++links > 40)
                return problem(trustStoreProblem_t::TooManyLinks, next);
            std::string target(PATH_MAX, '\0');
            const ssize_t n = ::readlink(next.c_str(), target.data(), target.size());
            if (n < 0)
                return problem(trustStoreProblem_t::Unreadable, next, errno);
            // `readlink` writes no terminating zero; its result is the length.
            target.resize(size_t(n));
            if (!target.empty() && target[0] == '/')
                current.clear();
            // A relative target goes on from `current`, still the folder that holds the link. For
            // `/etc/certs/x` with `certs` linked to `../srv/c`, `pending` becomes `..`, `srv`,
            // `c`, `x`, and the walk reaches `/srv/c/x`.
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
        // With no names left the sticky bit is no excuse any more, since others could still add
        // files to such a folder.
        if (writableByOthers(st, !last))
            return problem(trustStoreProblem_t::WritableByOthers, next);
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
    // The configuration can add a requirement but not lift one: with `RequireSignature=false` this
    // value stands.
    policy.requireSignature = settings.requireSignature;
    policy.administratorConfig = settings.configFile;
    policy.administratorStore = settings.systemTrustDirectory;
    std::vector<uid_t> owners = settings.administratorOwners;

    requirement_t requirement = readRequirement(settings.configFile);
    const QString standIn = qEnvironmentVariable("PELLIX_POLICY_DIR");
    if (!standIn.isEmpty()) {
        if (requirement == requirement_t::NoFile || requirement == requirement_t::No) {
            const QString base = QFileInfo(standIn).absoluteFilePath();
            policy.administratorConfig = base + QStringLiteral("/updater.conf");
            policy.administratorStore = base + QStringLiteral("/trusted");
            owners.push_back(::geteuid());
            requirement = readRequirement(policy.administratorConfig);
        } else {
            policy.policyDirectorySetAside = true;
        }
    }

    if (requirement != requirement_t::Yes && requirement != requirement_t::Unreadable) {
        // Folders given in the settings win over PELLIX_TRUST_DIR, which wins over the default
        // pair.
        policy.trustDirectories = settings.trustDirectories.isEmpty()
                                      ? defaultTrustDirectories(policy.administratorStore)
                                      : settings.trustDirectories;
        return policy;
    }

    policy.requireSignature = true;
    policy.configUnreadable = requirement == requirement_t::Unreadable;
    policy.administratorOnly = true;
    // From here on the other sources of trust are ignored; `setAside` lists them so that this can
    // be told.
    for (const QString& directory : settings.trustDirectories)
        policy.setAside << QStringLiteral("--trust-dir ") + directory;
    if (!qEnvironmentVariableIsEmpty("PELLIX_TRUST_DIR"))
        policy.setAside << QStringLiteral("PELLIX_TRUST_DIR");
    if (const QString own = userTrustDirectory(); QFileInfo::exists(own))
        policy.setAside << own;
    policy.storeCheck = checkTrustStore(policy.administratorStore, owners);
    // After a problem the list stays empty, so no certificate is loaded, while `requireSignature`
    // remains true.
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
    // `administratorOnly` is set in both cases, so this flag alone tells a broken configuration
    // from a plain requirement.
    if (policy.configUnreadable)
        return QCoreApplication::translate("cPellixUpdater",
                                           "%1 cannot be read or its RequireSignature is not true or false, so "
                                           "signed packages are required and only the certificates in %2 are trusted")
            .arg(policy.administratorConfig, policy.administratorStore);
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
