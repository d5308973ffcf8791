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
#include <memory>

#include "emulator/EmulatedPlatform.h"
#include "updater/core/PackageTrust.h"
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
         unsignedText, QStringLiteral("Only signed packages are accepted on this computer.") + nothing},
        {"unsigned with a RequireSignature that means nothing", "", Damage::Unsigned, false,
         "RequireSignature=perhaps\n", unsignedText,
         QStringLiteral("The updater's settings cannot be read, so only signed packages are accepted.") + nothing},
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
    // With a signature, whatever the settings say, the package loads.
    sign("maker");
    writeWholeFile(settings.configFile.toStdString(), "RequireSignature=true\n");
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
    EXPECT_TRUE(updaterUsage().contains(QStringLiteral("--trust-dir DIR")));
    EXPECT_TRUE(updaterUsage().contains(QStringLiteral("--require-signature")));
}

// Restores an environment variable when the test ends.
class EnvironmentValue {
public:
    EnvironmentValue(const char* name, const QByteArray& value)
        : mName(name), mHad(qEnvironmentVariableIsSet(name)), mOld(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvironmentValue()
    {
        if (mHad)
            qputenv(mName, mOld);
        else
            qunsetenv(mName);
    }

private:
    const char* mName;
    bool mHad;
    QByteArray mOld;
};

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

} // namespace
