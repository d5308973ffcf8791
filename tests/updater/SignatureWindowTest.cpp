// The window and signed packages: a valid signature names its signer beside the package
// version, an unsigned package is marked, and a refused one (invalid, or unsigned where
// signatures are required by option or by the administrator's settings) gets an error box
// naming the reason and no window to update from. Certificates come from a throwaway CA made
// with the openssl command line.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWindow>

#include <fstream>
#include <functional>
#include <unistd.h>
#include <sys/stat.h>
#include <memory>

#include "emulator/EmulatedPlatform.h"
#include "updater/core/PackageTrust.h"
#include "support/environment_value.h"
#include "support/test_packages.h"
#include "support/window_fixture.h"
#include "updater/core/cPellixThread.h"
#include "updater/core/cPellixUpdateThread.h"
#include "updater/window/cPellixUpdater.h"
#include "support/signing_fixture.h"
#include "support/temp_dir.h"
#include "RunWorker.h"
#include "updater/core/UpdatePackage.h"
#include "updater/window/UpdaterOptions.h"

namespace {

TestPackage threeImages(int seed = 1)
{
    return {0x13, 0, {},
            {makeImage("LinuxKernel", 0x13, 40000, 65536, seed), makeImage("RootFS", 0x13, 20000, 65536, seed + 1),
             makeImage("LogOn", 0x13, 3000, 65536, seed + 2)}};
}

class SignedWindow : public SigningSuite {
protected:
    void SetUp() override
    {
        testApp();
        ASSERT_TRUE(dir.isValid());
        packagePath = dir.filePath(QStringLiteral("package.cab"));
        registry = VarnoEmulator::spEmulatorRegistry(new VarnoEmulator::EmulatorRegistry);
        disk = dir.filePath(QStringLiteral("disk.img")).toStdString();
        ASSERT_TRUE(makeDiskImage(disk, 0x12, "Office NAS"));
        int error = 0;
        ASSERT_TRUE(registry->attachImage(disk, error)) << error;
        ASSERT_TRUE(writePackage(packagePath, threeImages()));
        settings.trustDirectories = {QString::fromStdString(fixture->trustDir())};
        settings.configFile = dir.filePath(QStringLiteral("updater.conf"));
    }

    void sign(const std::string& signer)
    {
        ASSERT_TRUE(fixture->sign(packagePath.toStdString(), signer, signaturePath().toStdString())) << fixture->lastError;
    }
    QString signaturePath() const { return packagePath + QStringLiteral(".p7s"); }

    // Builds the window and waits (bounded) until its list is filled.
    std::unique_ptr<cPellixUpdater> openWindow()
    {
        auto window = std::make_unique<cPellixUpdater>(nullptr, packagePath, VarnoScsiLib::spScsiRegistry(registry), settings);
        if (window->isPackageLoaded()) {
            EXPECT_TRUE(waitForDeviceList(*window)) << "the disk inventory did not end";
        }
        return window;
    }

    QTemporaryDir dir;
    QString packagePath;
    std::string disk;
    VarnoEmulator::spEmulatorRegistry registry;
    SignatureSettings settings;
};

TEST_F(SignedWindow, AValidSignatureNamesItsSignerBesideTheVersion)
{
    sign("maker");
    ScriptedUser user;
    auto window = openWindow();
    ASSERT_TRUE(window->isPackageLoaded());
    EXPECT_TRUE(user.seen.empty());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Pellix updater - package 1.3 - signed by Pellix Firmware (Varno Test Ltd)"));
    EXPECT_EQ(window->packageTrust().check.signer.fingerprint, fixture->fingerprint("maker"));
    EXPECT_FALSE(window->findChild<QLabel*>("label")->text().contains(QStringLiteral("Unsigned")));
    EXPECT_TRUE(window->findChild<QPushButton*>("updateBtn")->isEnabled());
}

// A certificate's names are anybody's words: the title shows them as written, markup and the
// toolkit's "[*]" placeholder included.
TEST_F(SignedWindow, ASignersNamesAreShownAsWritten)
{
    ASSERT_TRUE(fixture->issue("marked", "ca", "<b>Signed<\\/b> [*] safe", "<i>Varno<\\/i>", "code_ext", {"-days", "30"}))
        << fixture->lastError;
    sign("marked");
    ScriptedUser user;
    auto window = openWindow();
    ASSERT_TRUE(window->isPackageLoaded());
    window->show();
    ASSERT_NE(window->windowHandle(), nullptr);
    EXPECT_EQ(window->windowHandle()->title(),
              QStringLiteral("Pellix updater - package 1.3 - signed by <b>Signed</b> [*] safe (<i>Varno</i>)"));
    window->hide();
}

TEST_F(SignedWindow, AnUnsignedPackageIsMarkedAndOffered)
{
    ScriptedUser user;
    auto window = openWindow();
    ASSERT_TRUE(window->isPackageLoaded());
    EXPECT_TRUE(user.seen.empty());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Pellix updater - package 1.3"));
    EXPECT_TRUE(window->findChild<QLabel*>("label")->text().contains(QStringLiteral("Unsigned package")));
    EXPECT_TRUE(window->packageTrust().isUnsigned());
    EXPECT_TRUE(window->findChild<QPushButton*>("updateBtn")->isEnabled());
}

// A refused signature's box says, beside its fixed words, who signed (the certificate's names and
// fingerprint), why it is refused, and how an administrator comes to trust that signer.
// The signer's names, as long as a certificate allows, do not widen the window: the title bar
// cuts them, and the whole title is the window's description for a screen reader.
TEST_F(SignedWindow, TheSignerDoesNotWidenTheWindow)
{
    int unsignedWidth = 0;
    {
        ScriptedUser user;
        auto window = openWindow();
        ASSERT_TRUE(window->isPackageLoaded());
        unsignedWidth = window->width();
    }
    sign("maker");
    ScriptedUser user;
    auto window = openWindow();
    ASSERT_TRUE(window->isPackageLoaded());
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" - signed by Pellix Firmware (Varno Test Ltd)")));
    EXPECT_EQ(window->width(), unsignedWidth);
    EXPECT_EQ(window->accessibleDescription(), window->windowTitle());
}

TEST_F(SignedWindow, ARefusedSignatureSaysWhoSignedAndHowToTrustThem)
{
    sign("stranger");
    ScriptedUser user;
    auto window = openWindow();
    EXPECT_FALSE(window->isPackageLoaded());
    ASSERT_EQ(user.seen.size(), 1u);
    const QString details = user.seen[0].detailed;
    const std::string shown = details.toStdString();
    EXPECT_EQ(user.seen[0].informative.left(41), QStringLiteral("The signer's certificate is not trusted. "));
    EXPECT_TRUE(details.contains(QStringLiteral("Signed by: "))) << shown;
    EXPECT_TRUE(details.contains(QStringLiteral("Certificate fingerprint (SHA-256): ")
                                 + QString::fromStdString(fixture->fingerprint("stranger"))))
        << shown;
    EXPECT_TRUE(details.contains(QStringLiteral("Refused: the signer's certificate is not trusted."))) << shown;
    EXPECT_TRUE(details.contains(QStringLiteral("sudo install -D -m 644 signer.pem %1/signer.pem")
                                     .arg(settings.systemTrustDirectory)))
        << shown;
    EXPECT_TRUE(details.contains(QStringLiteral("/pellix-updater/trusted instead."))) << shown;
}

TEST_F(SignedWindow, ARefusedSignatureIsNamedAndNoUpdateOffered)
{
    enum class Damage { None, OneByteChanged, SignatureDamaged, Unsigned };
    struct Case {
        const char* name;
        const char* signer;
        Damage damage;
        bool require;        // --require-signature
        const char* config;  // the administrator's settings file, or null for none
        QString text;
        QString informative;
    };
    const QString invalid = QStringLiteral("The package's signature is not valid.");
    const QString unsignedText = QStringLiteral("The package is not signed.");
    const QString nothing = QStringLiteral(" No update is offered: nothing will be written to the disk.");
    const Case cases[] = {
        {"one byte changed after signing", "maker", Damage::OneByteChanged, false, nullptr, invalid,
         QStringLiteral("The package was changed after it was signed.") + nothing},
        {"untrusted signer", "stranger", Damage::None, false, nullptr, invalid,
         QStringLiteral("The signer's certificate is not trusted.") + nothing},
        {"expired certificate", "expired", Damage::None, false, nullptr, invalid,
         QStringLiteral("The signer's certificate has expired.") + nothing},
        {"not yet valid", "future", Damage::None, false, nullptr, invalid,
         QStringLiteral("The signer's certificate is not valid yet.") + nothing},
        {"no code-signing purpose", "mailonly", Damage::None, false, nullptr, invalid,
         QStringLiteral("The signer's certificate is not meant for code signing.") + nothing},
        {"damaged signature", "maker", Damage::SignatureDamaged, false, nullptr, invalid,
         QStringLiteral("The signature is damaged.") + nothing},
        {"unsigned with --require-signature", "", Damage::Unsigned, true, nullptr, unsignedText,
         QStringLiteral("Only signed packages are accepted on this computer.") + nothing},
        {"unsigned with RequireSignature=true", "", Damage::Unsigned, false, "[General]\nRequireSignature=true\n",
         unsignedText,
         QStringLiteral("The administrator requires signed packages (RequireSignature=true in %1) and trusts only the "
                        "certificates in /etc/pellix-updater/trusted.")
                 .arg(settings.configFile)
             + nothing},
        {"unsigned with a RequireSignature that means nothing", "", Damage::Unsigned, false,
         "RequireSignature=perhaps\n", unsignedText,
         QStringLiteral("%1 cannot be read or its RequireSignature is not true or false, so signed packages are "
                        "required and only the certificates in /etc/pellix-updater/trusted are trusted.")
                 .arg(settings.configFile)
             + nothing},
        // Under the administrator's rule the user's own trust folder (--trust-dir) does not count.
        {"signed by the user's trust with RequireSignature=true", "maker", Damage::None, false,
         "RequireSignature=true\n", invalid,
         QStringLiteral("The signer's certificate is not trusted. The administrator requires signed packages "
                        "(RequireSignature=true in %1) and trusts only the certificates in "
                        "/etc/pellix-updater/trusted.")
                 .arg(settings.configFile)
             + nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writePackage(packagePath, threeImages()));
        QFile::remove(signaturePath());
        QFile::remove(settings.configFile);
        if (c.damage != Damage::Unsigned)
            sign(c.signer);
        if (c.damage == Damage::OneByteChanged) {
            std::string bytes = readWholeFile(packagePath.toStdString());
            bytes[100] = char(bytes[100] ^ 0x01);
            writeWholeFile(packagePath.toStdString(), bytes);
        } else if (c.damage == Damage::SignatureDamaged) {
            std::string bytes = readWholeFile(signaturePath().toStdString());
            bytes.back() = char(bytes.back() ^ 0x5A);
            writeWholeFile(signaturePath().toStdString(), bytes);
        }
        if (c.config)
            writeWholeFile(settings.configFile.toStdString(), c.config);
        settings.requireSignature = c.require;
        const QByteArray before = diskDigest(disk);

        ScriptedUser user;
        auto window = openWindow();
        EXPECT_FALSE(window->isPackageLoaded());
        ASSERT_EQ(user.seen.size(), 1u);
        EXPECT_EQ(user.seen[0].icon, QMessageBox::Critical);
        EXPECT_EQ(user.seen[0].text, c.text);
        EXPECT_EQ(user.seen[0].informative, c.informative);
        EXPECT_EQ(user.seen[0].captions, (std::vector<QString>{QStringLiteral("OK"), QString(), QString()}));
        EXPECT_EQ(window->findChild<QPushButton*>("updateBtn"), nullptr) << "an update was offered";
        EXPECT_EQ(diskDigest(disk), before);
    }
}

TEST_F(SignedWindow, TheAdministratorsSettingsAndTheOptionDecideForUnsignedPackages)
{
    struct Case {
        const char* name;
        const char* config; // null: no file
        bool require;
        bool loads;
    };
    const Case cases[] = {
        {"no settings file", nullptr, false, true},
        {"RequireSignature=false", "[General]\nRequireSignature=false\n", false, true},
        {"no such key", "[General]\nOther=1\n", false, true},
        {"RequireSignature=true", "RequireSignature=true\n", false, false},
        {"RequireSignature=yes", "RequireSignature=yes\n", false, false},
        {"false in the file, required by option", "RequireSignature=false\n", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(settings.configFile);
        if (c.config)
            writeWholeFile(settings.configFile.toStdString(), c.config);
        settings.requireSignature = c.require;
        ScriptedUser user;
        auto window = openWindow();
        EXPECT_EQ(window->isPackageLoaded(), c.loads);
        EXPECT_EQ(user.seen.size(), c.loads ? 0u : 1u);
    }
    // With a signature the administrator's store trusts, whatever the settings say, the package
    // loads; trusted by the user's folder alone, it does not once the administrator requires
    // signatures.
    sign("maker");
    writeWholeFile(settings.configFile.toStdString(), "RequireSignature=true\n");
    {
        ScriptedUser user;
        EXPECT_FALSE(openWindow()->isPackageLoaded());
    }
    settings.systemTrustDirectory = QString::fromStdString(fixture->trustDir());
    settings.administratorOwners = {0, ::geteuid()};
    ScriptedUser user;
    EXPECT_TRUE(openWindow()->isPackageLoaded());
}

TEST_F(SignedWindow, ASignedPackageUpdatesTheDiskFromTheWindow)
{
    sign("maker");
    auto window = openWindow();
    ASSERT_TRUE(window->isPackageLoaded());
    auto* update = window->findChild<QPushButton*>("updateBtn");
    ASSERT_TRUE(update->isEnabled());
    ScriptedUser user({1, 1, 1});
    update->click();
    waitForDestroyed(window->findChild<cPellixThread*>(), "the window's worker");
    ASSERT_EQ(user.seen.size(), 3u);
    EXPECT_EQ(user.seen[2].text, QStringLiteral("Operation complete"));
    uint64_t offset = 0, length = 0;
    ASSERT_TRUE(roleRange(disk, VarnoPellix::partKernel, offset, length));
    EXPECT_EQ(readRange(disk, offset, 40000), threeImages().images[0].bytes());
}

// The check and the write read the same bytes: a package put in the checked one's place
// afterwards, by a rename or written over in place as cp does, is not what reaches the disk.
TEST_F(SignedWindow, AFileReplacedAfterTheCheckIsNotWhatIsWritten)
{
    enum class How { RenamedOver, WrittenOverInPlace };
    for (const How how : {How::RenamedOver, How::WrittenOverInPlace}) {
        SCOPED_TRACE(how == How::RenamedOver ? "renamed over" : "written over in place");
        ASSERT_TRUE(makeDiskImage(disk, 0x12, "Office NAS"));
        ASSERT_TRUE(writePackage(packagePath, threeImages()));
        sign("maker");
        cPellixPkg package;
        QString opened;
        ASSERT_TRUE(openUpdatePackage(package, packagePath, &opened));
        const PackageTrust trust = checkPackageTrust(package, opened, resolveSignaturePolicy(settings));
        ASSERT_TRUE(trust.accepted);
        ASSERT_TRUE(trust.isSigned());

        // Another package under the same name, now.
        const QString evil = dir.filePath(QStringLiteral("evil.cab"));
        ASSERT_TRUE(writePackage(evil, threeImages(40)));
        if (how == How::RenamedOver) {
            ASSERT_EQ(::rename(QFile::encodeName(evil).constData(), QFile::encodeName(packagePath).constData()), 0);
        } else {
            const std::string bytes = readWholeFile(evil.toStdString());
            std::fstream inPlace(packagePath.toStdString(), std::ios::binary | std::ios::in | std::ios::out);
            ASSERT_TRUE(inPlace.is_open());
            inPlace.write(bytes.data(), std::streamsize(bytes.size()));
            inPlace.close();
            ASSERT_EQ(readWholeFile(packagePath.toStdString()).substr(0, bytes.size()), bytes);
        }

        cPellixUpdateThread worker(nullptr, VarnoIODevice::spBaseIODevice(new VarnoIODevice::FileIODevice(disk, 512)),
                                   package);
        ASSERT_TRUE(worker.IsDiskOpen());
        runWorker(worker);
        EXPECT_EQ(worker.mError, 0);
        uint64_t offset = 0, length = 0;
        ASSERT_TRUE(roleRange(disk, VarnoPellix::partKernel, offset, length));
        EXPECT_EQ(readRange(disk, offset, 40000), threeImages().images[0].bytes());
        EXPECT_NE(readRange(disk, offset, 40000), threeImages(40).images[0].bytes());
    }
}

// Without a private copy the window offers nothing, and its box says why rather than calling
// the package damaged.
TEST_F(SignedWindow, WithoutAPrivateCopyTheWindowSaysWhyAndOffersNothing)
{
    sign("maker");
    const QString missing = dir.filePath(QStringLiteral("no-such-folder"));
    const QByteArray old = qgetenv("PELLIX_PACKAGE_COPY_DIR");
    qputenv("PELLIX_PACKAGE_COPY_DIR", QFile::encodeName(missing));
    ScriptedUser user;
    auto window = openWindow();
    if (old.isNull())
        qunsetenv("PELLIX_PACKAGE_COPY_DIR");
    else
        qputenv("PELLIX_PACKAGE_COPY_DIR", old);
    EXPECT_FALSE(window->isPackageLoaded());
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].text, QStringLiteral("The package cannot be loaded."));
    EXPECT_TRUE(user.seen[0].informative.startsWith(
        QStringLiteral("No folder can hold a private copy of the package (%1: ").arg(missing)))
        << user.seen[0].informative.toStdString();
    EXPECT_TRUE(user.seen[0].informative.endsWith(QStringLiteral(". Nothing will be written to the disk.")))
        << user.seen[0].informative.toStdString();
    EXPECT_EQ(window->findChild<QPushButton*>("updateBtn"), nullptr);
}

TEST(SignatureOptions, TheWindowTakesTrustFoldersAndTheRequirement)
{
    struct Case {
        const char* name;
        QStringList arguments;
        bool ok;
        QStringList trust;
        bool require;
    };
    const Case cases[] = {
        {"neither", {"pellix-updater"}, true, {}, false},
        {"two folders", {"pellix-updater", "--trust-dir", "/a", "--trust-dir=/b c"}, true, {"/a", "/b c"}, false},
        {"required", {"pellix-updater", "--require-signature", "--package", "p.cab"}, true, {}, true},
        {"folder missing", {"pellix-updater", "--trust-dir"}, false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdaterOptions options;
        QString problem;
        EXPECT_EQ(parseUpdaterOptions(c.arguments, options, problem), c.ok);
        if (c.ok) {
            EXPECT_EQ(options.trustDirectories, c.trust);
            EXPECT_EQ(options.requireSignature, c.require);
        }
    }
    EXPECT_TRUE(updaterUsage().contains(QStringLiteral("--trust-dir <DIR>")));
    EXPECT_TRUE(updaterUsage().contains(QStringLiteral("--require-signature")));
}

TEST(SignaturePolicy, TrustFoldersFromTheOptionTheEnvironmentOrTheDefaults)
{
    struct Case {
        const char* name;
        QStringList option;
        QByteArray environment; // PELLIX_TRUST_DIR; null: unset
        QByteArray config;      // XDG_CONFIG_HOME; null: unset
        QStringList expected;
    };
    const QString home = QDir::homePath();
    const Case cases[] = {
        {"defaults", {}, QByteArray(), "/cfg", {"/etc/pellix-updater/trusted", "/cfg/pellix-updater/trusted"}},
        {"no XDG_CONFIG_HOME", {}, QByteArray(), QByteArray(),
         {"/etc/pellix-updater/trusted", home + "/.config/pellix-updater/trusted"}},
        {"a relative XDG_CONFIG_HOME is ignored", {}, QByteArray(), "cfg",
         {"/etc/pellix-updater/trusted", home + "/.config/pellix-updater/trusted"}},
        {"environment", {}, "/x:/y", "/cfg", {"/x", "/y"}},
        {"the option wins", {"/o"}, "/x", "/cfg", {"/o"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EnvironmentValue trust("PELLIX_TRUST_DIR", c.environment);
        const EnvironmentValue config("XDG_CONFIG_HOME", c.config);
        SignatureSettings settings;
        settings.configFile.clear();
        settings.trustDirectories = c.option;
        EXPECT_EQ(resolveSignaturePolicy(settings).trustDirectories, c.expected);
    }
}

TEST(SignaturePolicy, ASettingsFileThatCannotBeReadRequiresSignatures)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        QString path;
        const char* content; // null: not written
        bool require;
        bool unreadable;
    };
    const Case cases[] = {
        {"missing", dir.filePath("none.conf"), nullptr, false, false},
        {"a folder", dir.path(), nullptr, true, true},
        {"off", dir.filePath("off.conf"), "RequireSignature=off\n", false, false},
        {"on", dir.filePath("on.conf"), "[General]\nRequireSignature=On\n", true, false},
        {"1", dir.filePath("one.conf"), "RequireSignature=1\n", true, false},
        {"a word that means neither", dir.filePath("maybe.conf"), "RequireSignature=maybe\n", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.content)
            writeWholeFile(c.path.toStdString(), c.content);
        SignatureSettings settings;
        settings.configFile = c.path;
        const SignaturePolicy policy = resolveSignaturePolicy(settings);
        EXPECT_EQ(policy.requireSignature, c.require);
        EXPECT_EQ(policy.configUnreadable, c.unreadable);
    }
}

// Who can change the administrator's store: every folder on the way, every link, the store and
// its certificates belong to the owners and nobody else may write them.
TEST(SignaturePolicy, TheAdministratorsStoreIsOneNobodyElseCanChange)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string base = dir.path().toStdString();
    const std::vector<uid_t> owners{0, ::geteuid()};
    const bool root = ::geteuid() == 0;
    const auto folder = [](const std::string& path, mode_t mode) {
        ::mkdir(path.c_str(), mode);
        ::chmod(path.c_str(), mode);
    };
    const auto certificate = [](const std::string& path, mode_t mode) {
        writeWholeFile(path, "-----BEGIN CERTIFICATE-----\n");
        ::chmod(path.c_str(), mode);
    };
    struct Case {
        const char* name;
        std::function<std::string(const std::string&)> build; // makes a tree in the folder, gives the store
        trustStoreProblem_t problem;
        const char* where; // the name at fault, under the case's folder
        bool needsRoot;
    };
    const Case cases[] = {
        {"a sound store", [&](const std::string& at) { folder(at + "/s", 0755); certificate(at + "/s/a.pem", 0644);
                                                      return at + "/s"; },
         trustStoreProblem_t::None, "", false},
        {"a store that is not there", [&](const std::string& at) { return at + "/none"; }, trustStoreProblem_t::None, "",
         false},
        {"the store writable by all", [&](const std::string& at) { folder(at + "/s", 0777); return at + "/s"; },
         trustStoreProblem_t::WritableByOthers, "/s", false},
        {"the store writable by all, with the sticky bit", [&](const std::string& at) { folder(at + "/s", 01777);
                                                                                       return at + "/s"; },
         trustStoreProblem_t::WritableByOthers, "/s", false},
        {"a folder on the way writable by all", [&](const std::string& at) { folder(at + "/p", 0777);
                                                                            folder(at + "/p/s", 0755);
                                                                            return at + "/p/s"; },
         trustStoreProblem_t::WritableByOthers, "/p", false},
        {"a sticky folder on the way, as /tmp", [&](const std::string& at) { folder(at + "/p", 01777);
                                                                            folder(at + "/p/s", 0755);
                                                                            return at + "/p/s"; },
         trustStoreProblem_t::None, "", false},
        {"a certificate writable by all", [&](const std::string& at) { folder(at + "/s", 0755);
                                                                      certificate(at + "/s/a.crt", 0666);
                                                                      return at + "/s"; },
         trustStoreProblem_t::WritableByOthers, "/s/a.crt", false},
        {"a file the store does not read may be anybody's", [&](const std::string& at) { folder(at + "/s", 0755);
                                                                                        certificate(at + "/s/notes.txt", 0666);
                                                                                        return at + "/s"; },
         trustStoreProblem_t::None, "", false},
        {"the store is a file", [&](const std::string& at) { certificate(at + "/s", 0644); return at + "/s"; },
         trustStoreProblem_t::NotAFolder, "/s", false},
        {"a link to a sound store", [&](const std::string& at) { folder(at + "/s", 0755);
                                                                ::symlink("s", (at + "/l").c_str());
                                                                return at + "/l"; },
         trustStoreProblem_t::None, "", false},
        {"links in a circle", [&](const std::string& at) { ::symlink("b", (at + "/a").c_str());
                                                          ::symlink("a", (at + "/b").c_str());
                                                          return at + "/a"; },
         trustStoreProblem_t::TooManyLinks, nullptr, false},
        {"the store owned by another user", [&](const std::string& at) { folder(at + "/s", 0755);
                                                                        (void)::chown((at + "/s").c_str(), 65534, 65534);
                                                                        return at + "/s"; },
         trustStoreProblem_t::NotOwned, "/s", true},
        {"group-writable for a group that is not root's", [&](const std::string& at) {
             folder(at + "/s", 0775);
             (void)::chown((at + "/s").c_str(), 0, 65534);
             return at + "/s"; },
         trustStoreProblem_t::WritableByOthers, "/s", true},
        {"group-writable for root's group", [&](const std::string& at) { folder(at + "/s", 0775);
                                                                        (void)::chown((at + "/s").c_str(), 0, 0);
                                                                        return at + "/s"; },
         trustStoreProblem_t::None, "", true},
        {"a link another user owns, in a sticky folder", [&](const std::string& at) {
             folder(at + "/s", 0755);
             folder(at + "/t", 01777);
             ::symlink((at + "/s").c_str(), (at + "/t/l").c_str());
             (void)::lchown((at + "/t/l").c_str(), 65534, 65534);
             return at + "/t/l"; },
         trustStoreProblem_t::NotOwned, "/t/l", true},
        {"reached through a folder another user owns", [&](const std::string& at) {
             folder(at + "/u", 0755);
             folder(at + "/u/s", 0755);
             (void)::chown((at + "/u").c_str(), 65534, 65534);
             ::symlink((at + "/u/s").c_str(), (at + "/l").c_str());
             return at + "/l"; },
         trustStoreProblem_t::NotOwned, "/u", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !root)
            continue;
        const std::string at = base + "/" + std::to_string(n++);
        folder(at, 0755);
        const std::string store = c.build(at);
        const TrustStoreCheck check = checkTrustStore(QString::fromStdString(store), owners);
        EXPECT_EQ(check.problem, c.problem) << check.where.toStdString();
        if (c.where) {
            EXPECT_EQ(check.where.toStdString(), c.problem == trustStoreProblem_t::None ? std::string() : at + c.where);
        }
    }
}

// Under the administrator's rule only the administrator's store counts; the user's sources are
// listed as set aside. Without it, they count as before.
TEST(SignaturePolicy, TheAdministratorsRuleSetsTheUsersTrustAside)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString config = dir.filePath(QStringLiteral("updater.conf"));
    const QString store = dir.filePath(QStringLiteral("trusted"));
    ASSERT_TRUE(QDir().mkpath(store));
    const QString userConfig = dir.filePath(QStringLiteral("cfg"));
    ASSERT_TRUE(QDir().mkpath(userConfig + QStringLiteral("/pellix-updater/trusted")));
    const EnvironmentValue trust("PELLIX_TRUST_DIR", "/from/environment");
    const EnvironmentValue xdg("XDG_CONFIG_HOME", QFile::encodeName(userConfig));
    const EnvironmentValue standIn("PELLIX_POLICY_DIR", QByteArray());

    SignatureSettings settings;
    settings.configFile = config;
    settings.systemTrustDirectory = store;
    settings.administratorOwners = {0, ::geteuid()};
    settings.trustDirectories = {QStringLiteral("/mine")};

    writeWholeFile(config.toStdString(), "RequireSignature=true\n");
    SignaturePolicy policy = resolveSignaturePolicy(settings);
    EXPECT_TRUE(policy.administratorOnly);
    EXPECT_TRUE(policy.requireSignature);
    EXPECT_EQ(policy.trustDirectories, QStringList{store});
    EXPECT_EQ(policy.setAside, (QStringList{QStringLiteral("--trust-dir /mine"), QStringLiteral("PELLIX_TRUST_DIR"),
                                            userConfig + QStringLiteral("/pellix-updater/trusted")}));
    EXPECT_EQ(administratorPolicyText(policy),
              QStringLiteral("the administrator requires signed packages (RequireSignature=true in %1) and trusts only "
                             "the certificates in %2")
                  .arg(config, store));

    // A store others can write: nothing at all is trusted.
    ::chmod(QFile::encodeName(store).constData(), 0777);
    policy = resolveSignaturePolicy(settings);
    EXPECT_TRUE(policy.trustDirectories.isEmpty());
    EXPECT_EQ(policy.storeCheck.problem, trustStoreProblem_t::WritableByOthers);
    EXPECT_EQ(trustStoreProblemText(policy),
              QStringLiteral("the administrator's trusted certificates in %1 are not used, since %1 can be changed by "
                             "other users")
                  .arg(store));
    ::chmod(QFile::encodeName(store).constData(), 0755);

    // Without the rule: as before.
    writeWholeFile(config.toStdString(), "RequireSignature=false\n");
    policy = resolveSignaturePolicy(settings);
    EXPECT_FALSE(policy.administratorOnly);
    EXPECT_FALSE(policy.requireSignature);
    EXPECT_EQ(policy.trustDirectories, QStringList{QStringLiteral("/mine")});
    EXPECT_TRUE(policy.setAside.isEmpty());
}

// PELLIX_POLICY_DIR moves the administrator's file and store for a test, but never where the
// administrator's own file requires signatures: there it is set aside and the real ones count.
TEST(SignaturePolicy, APolicyFolderFromTheEnvironmentCannotWeakenTheAdministrator)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString real = dir.filePath(QStringLiteral("real.conf"));
    const QString realStore = dir.filePath(QStringLiteral("real-trusted"));
    const QString standIn = dir.filePath(QStringLiteral("standin"));
    ASSERT_TRUE(QDir().mkpath(standIn + QStringLiteral("/trusted")));
    const EnvironmentValue trust("PELLIX_TRUST_DIR", QByteArray());
    const EnvironmentValue policyDir("PELLIX_POLICY_DIR", QFile::encodeName(standIn));

    struct Case {
        const char* name;
        const char* realConfig;    // null: no file
        const char* standInConfig; // null: no file
        bool administratorOnly;
        bool standInUsed;
    };
    const Case cases[] = {
        {"the real file requires, the stand-in does not", "RequireSignature=true\n", "RequireSignature=false\n", true,
         false},
        {"the real file requires, no stand-in file", "RequireSignature=yes\n", nullptr, true, false},
        {"the real file cannot be understood", "RequireSignature=perhaps\n", "RequireSignature=false\n", true, false},
        {"no real file, the stand-in requires", nullptr, "RequireSignature=true\n", true, true},
        {"the real file says false, the stand-in requires", "RequireSignature=false\n", "RequireSignature=true\n",
         true, true},
        {"neither requires", nullptr, "RequireSignature=false\n", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(real);
        QFile::remove(standIn + QStringLiteral("/updater.conf"));
        if (c.realConfig)
            writeWholeFile(real.toStdString(), c.realConfig);
        if (c.standInConfig)
            writeWholeFile((standIn + QStringLiteral("/updater.conf")).toStdString(), c.standInConfig);
        SignatureSettings settings;
        settings.configFile = real;
        settings.systemTrustDirectory = realStore;
        settings.trustDirectories = {standIn + QStringLiteral("/trusted")};
        const SignaturePolicy policy = resolveSignaturePolicy(settings);
        EXPECT_EQ(policy.administratorOnly, c.administratorOnly);
        EXPECT_EQ(policy.policyDirectorySetAside, !c.standInUsed);
        EXPECT_EQ(policy.administratorStore, c.standInUsed ? standIn + QStringLiteral("/trusted") : realStore);
        if (c.administratorOnly && !c.standInUsed) {
            EXPECT_FALSE(policy.trustDirectories.contains(standIn + QStringLiteral("/trusted")));
        }
    }
}

} // namespace
