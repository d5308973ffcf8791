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

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <unistd.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <memory>

#include "emulator/EmulatedPlatform.h"
#include "updater/core/PackageTrust.h"
#include "support/environment_value.h"
#include "support/other_user.h"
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

// Checks how the trust in a package is decided, and what the window then shows and allows. The
// SignedWindow tests prepare a disk image, a package, perhaps a signature and a settings file, and
// then open a real window whose message boxes a ScriptedUser answers and records. The
// SignaturePolicy tests leave the window out and hand small trees of files, links, modes and
// owners to resolveSignaturePolicy and checkTrustStore. Everything a case needs has to be in place
// before the window is built or the policy resolved, since those calls read it. Cases that change
// owners need root and are skipped without it.
TestPackage threeImages(int seed = 1)
{
    // The seeds run on from image to image: the default gives 1, 2 and 3, and threeImages(40)
    // gives 40, 41 and 42. Two packages can thus have the same version and sizes and still differ
    // in their bytes.
    return {0x13, 0, {},
            {makeImage("LinuxKernel", 0x13, 40000, 65536, seed), makeImage("RootFS", 0x13, 20000, 65536, seed + 1),
             makeImage("LogOn", 0x13, 3000, 65536, seed + 2)}};
}

// Gives each test a disk at version 1.2, an unsigned package at 1.3 and settings that trust the
// fixture's certificates as a user's choice. A test changes any of these and then calls
// openWindow.
class SignedWindow : public SigningSuite {
protected:
    void SetUp() override
    {
        // Comes first because Qt widgets need an application object before they are built.
        testApp();
        ASSERT_TRUE(dir.isValid());
        packagePath = dir.filePath(QStringLiteral("package.cab"));
        registry = VarnoEmulator::spEmulatorRegistry(new VarnoEmulator::EmulatorRegistry);
        disk = dir.filePath(QStringLiteral("disk.img")).toStdString();
        // 0x12 is below the package's 0x13, so the disk is one the package can update.
        ASSERT_TRUE(makeDiskImage(disk, 0x12, "Office NAS"));
        int error = 0;
        ASSERT_TRUE(registry->attachImage(disk, error)) << error;
        ASSERT_TRUE(writePackage(packagePath, threeImages()));
        // The fixture's certificates are trusted through the user's list, not through the
        // administrator's store. That difference decides the cases with RequireSignature=true,
        // where this list no longer counts.
        settings.trustDirectories = {QString::fromStdString(fixture->trustDir())};
        // Only the path is set; the file does not exist until a test writes it. Until then there
        // is no administrator's rule, and the settings of the machine running the tests stay out
        // of play.
        settings.configFile = dir.filePath(QStringLiteral("updater.conf"));
    }

    // Signs the package as it stands at this moment. Rewriting or changing the package afterwards
    // makes the signature stale, so tests write first and sign second.
    void sign(const std::string& signer)
    {
        ASSERT_TRUE(fixture->sign(packagePath.toStdString(), signer, signaturePath().toStdString())) << fixture->lastError;
    }
    // The signature lies beside the package with the suffix added to the full name: package.cab
    // gives package.cab.p7s.
    QString signaturePath() const { return packagePath + QStringLiteral(".p7s"); }

    // Builds the window and waits (bounded) until its list is filled.
    std::unique_ptr<cPellixUpdater> openWindow()
    {
        // The window takes the settings as they are now; changing them later in a test needs a new
        // window.
        auto window = std::make_unique<cPellixUpdater>(nullptr, packagePath, VarnoScsiLib::spScsiRegistry(registry), settings);
        // A refused package leaves a window without a device list, so waiting for one would only
        // run into the time limit.
        if (window->isPackageLoaded()) {
            EXPECT_TRUE(waitForDeviceList(*window)) << "the disk inventory did not end";
        }
        return window;
    }

    QTemporaryDir dir;
    QString packagePath;
    std::string disk;
    // Shared with the window, which sees the emulated disk attached in SetUp through it.
    VarnoEmulator::spEmulatorRegistry registry;
    SignatureSettings settings;
};

TEST_F(SignedWindow, AValidSignatureNamesItsSignerBesideTheVersion)
{
    sign("maker");
    // Created before the window, because a refusal shows its box while the window is being built.
    // An empty list afterwards therefore means that no box appeared.
    ScriptedUser user;
    auto window = openWindow();
    ASSERT_TRUE(window->isPackageLoaded());
    EXPECT_TRUE(user.seen.empty());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Pellix updater - package 1.3 - signed by Pellix Firmware (Varno Test Ltd)"));
    // Names can be repeated in another certificate; the fingerprint ties the result to the very
    // one that signed.
    EXPECT_EQ(window->packageTrust().check.signer.fingerprint, fixture->fingerprint("maker"));
    EXPECT_FALSE(window->findChild<QLabel*>("label")->text().contains(QStringLiteral("Unsigned")));
    EXPECT_TRUE(window->findChild<QPushButton*>("updateBtn")->isEnabled());
}

// A certificate's names are anybody's words: the title shows them as written, markup and the
// toolkit's "[*]" placeholder included.
TEST_F(SignedWindow, ASignersNamesAreShownAsWritten)
{
    // The backslashes keep the slash of the closing tags from being read as the separator between
    // the parts of a subject name. They are not part of the name, and the title below shows </b>
    // and </i>.
    ASSERT_TRUE(fixture->issue("marked", "ca", "<b>Signed<\\/b> [*] safe", "<i>Varno<\\/i>", "code_ext", {"-days", "30"}))
        << fixture->lastError;
    sign("marked");
    ScriptedUser user;
    auto window = openWindow();
    ASSERT_TRUE(window->isPackageLoaded());
    // The native window exists once the widget has been shown; before that windowHandle gives
    // null.
    window->show();
    ASSERT_NE(window->windowHandle(), nullptr);
    // Qt replaces "[*]" on the way to the native title, while windowTitle returns the text as it
    // was set. Only the native title shows whether the placeholder was escaped.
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
    // Unsigned is a state of its own, apart from refused: without a rule that requires signatures,
    // the package loads and the update stays on offer.
    EXPECT_TRUE(window->packageTrust().isUnsigned());
    EXPECT_TRUE(window->findChild<QPushButton*>("updateBtn")->isEnabled());
}

// A refused signature's box says, beside its fixed words, who signed (the certificate's names and
// fingerprint), why it is refused, and how an administrator comes to trust that signer.
// The signer's names, as long as a certificate allows, do not widen the window: the title bar
// cuts them, and the whole title is the window's description for a screen reader.
TEST_F(SignedWindow, TheSignerDoesNotWidenTheWindow)
{
    // Taken from the unsigned window, whose title names no signer, as the width to compare with.
    // The block closes that window before the package is signed and opened again.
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
    // The title bar may cut the text, so the full title has to be available in a second place.
    EXPECT_EQ(window->accessibleDescription(), window->windowTitle());
}

TEST_F(SignedWindow, ARefusedSignatureSaysWhoSignedAndHowToTrustThem)
{
    // This signer's signature matches the package, but its certificate does not lead to the
    // trusted folder. What is refused is the signer and not the data.
    sign("stranger");
    ScriptedUser user;
    auto window = openWindow();
    EXPECT_FALSE(window->isPackageLoaded());
    ASSERT_EQ(user.seen.size(), 1u);
    const QString details = user.seen[0].detailed;
    const std::string shown = details.toStdString();
    // The first 41 characters are that sentence with its full stop and the space after it, so the
    // check also covers the gap before the text that follows.
    EXPECT_EQ(user.seen[0].informative.left(41), QStringLiteral("The signer's certificate is not trusted. "));
    EXPECT_TRUE(details.contains(QStringLiteral("Signed by: "))) << shown;
    EXPECT_TRUE(details.contains(QStringLiteral("Certificate fingerprint (SHA-256): ")
                                 + QString::fromStdString(fixture->fingerprint("stranger"))))
        << shown;
    EXPECT_TRUE(details.contains(QStringLiteral("Refused: the signer's certificate is not trusted."))) << shown;
    // The command names the store the settings point to, so what the box tells the administrator
    // to do matches the folder that will be read.
    EXPECT_TRUE(details.contains(QStringLiteral("sudo install -D -m 644 signer.pem %1/signer.pem")
                                     .arg(settings.systemTrustDirectory)))
        << shown;
    // The second way shown is the user's own folder, which needs no administrator.
    EXPECT_TRUE(details.contains(QStringLiteral("/pellix-updater/trusted instead."))) << shown;
}

TEST_F(SignedWindow, ARefusedSignatureIsNamedAndNoUpdateOffered)
{
    // None means that the files stay as signed, so the refusal must come from the certificate or
    // from the rule. Unsigned means that no signature file is made at all.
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
    // Closes each informative text in this table: whatever the reason, the user is told that the
    // disk stays as it is.
    const QString nothing = QStringLiteral(" No update is offered: nothing will be written to the disk.");
    // Each reason has its own sentence, and the bold text tells a signature that does not hold
    // from a missing one. A requirement set by option names no file, while one from the
    // administrator names the file and the store that counts.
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
        // The case before may have changed a byte of the package, so it is written anew, and its
        // signature and settings file are removed. Otherwise a leftover could cause the refusal
        // that this case is meant to cause itself.
        ASSERT_TRUE(writePackage(packagePath, threeImages()));
        QFile::remove(signaturePath());
        QFile::remove(settings.configFile);
        if (c.damage != Damage::Unsigned)
            sign(c.signer);
        // Damage is done after signing. Done before it, the signature would cover the changed
        // bytes and be valid.
        if (c.damage == Damage::OneByteChanged) {
            std::string bytes = readWholeFile(packagePath.toStdString());
            // One flipped bit at offset 100 is enough; the size and all other bytes stay the same.
            bytes[100] = char(bytes[100] ^ 0x01);
            writeWholeFile(packagePath.toStdString(), bytes);
        } else if (c.damage == Damage::SignatureDamaged) {
            std::string bytes = readWholeFile(signaturePath().toStdString());
            // Changes the last byte of the signature file, which leaves the package intact, so the
            // message must speak of the signature and not of the package.
            bytes.back() = char(bytes.back() ^ 0x5A);
            writeWholeFile(signaturePath().toStdString(), bytes);
        }
        if (c.config)
            writeWholeFile(settings.configFile.toStdString(), c.config);
        settings.requireSignature = c.require;
        // Taken before the window opens, so that a write during loading would show as well as a
        // later one.
        const QByteArray before = diskDigest(disk);

        ScriptedUser user;
        auto window = openWindow();
        EXPECT_FALSE(window->isPackageLoaded());
        ASSERT_EQ(user.seen.size(), 1u);
        EXPECT_EQ(user.seen[0].icon, QMessageBox::Critical);
        EXPECT_EQ(user.seen[0].text, c.text);
        EXPECT_EQ(user.seen[0].informative, c.informative);
        // A single OK button: the box leaves the user no choice to go on anyway.
        EXPECT_EQ(user.seen[0].captions, (std::vector<QString>{QStringLiteral("OK"), QString(), QString()}));
        // The button is missing altogether, not just disabled, so there is nothing that later code
        // could enable.
        EXPECT_EQ(window->findChild<QPushButton*>("updateBtn"), nullptr) << "an update was offered";
        EXPECT_EQ(diskDigest(disk), before);
    }
}

// Walks through what decides for an unsigned package, then shows which store counts for a signed
// one. The option can add the requirement but not lift it, and a file saying false does not cancel
// the option.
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
    // The package stays the same unsigned one throughout; the settings file and the option are all
    // that change between the cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(settings.configFile);
        if (c.config)
            writeWholeFile(settings.configFile.toStdString(), c.config);
        settings.requireSignature = c.require;
        ScriptedUser user;
        auto window = openWindow();
        EXPECT_EQ(window->isPackageLoaded(), c.loads);
        // One box for a refusal and none for a package that loads, so an unsigned package accepted
        // without a rule does not interrupt the user.
        EXPECT_EQ(user.seen.size(), c.loads ? 0u : 1u);
    }
    // With a signature the administrator's store trusts, whatever the settings say, the package
    // loads; trusted by the user's folder alone, it does not once the administrator requires
    // signatures.
    sign("maker");
    // The signature is good and the user's list trusts its signer, yet the window refuses it,
    // because under this rule only the administrator's store is asked.
    writeWholeFile(settings.configFile.toStdString(), "RequireSignature=true\n");
    {
        ScriptedUser user;
        EXPECT_FALSE(openWindow()->isPackageLoaded());
    }
    // The same certificates now serve as the administrator's store. Nothing about the package or
    // its signature has changed, so the different outcome comes from the store alone.
    settings.systemTrustDirectory = QString::fromStdString(fixture->trustDir());
    // The folder was made by the user running the tests. Without that user among the accepted
    // owners the store would be turned down as not owned by the administrator.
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
    // Set up after the window has opened, so the three boxes counted below all belong to the
    // update. Each is answered with button 1.
    ScriptedUser user({1, 1, 1});
    update->click();
    // The update runs in its own thread and the click returns at once. The disk may be read only
    // after the worker is gone.
    waitForDestroyed(window->findChild<cPellixThread*>(), "the window's worker");
    ASSERT_EQ(user.seen.size(), 3u);
    EXPECT_EQ(user.seen[2].text, QStringLiteral("Operation complete"));
    uint64_t offset = 0, length = 0;
    ASSERT_TRUE(roleRange(disk, VarnoPellix::partKernel, offset, length));
    // 40000 is the size of the LinuxKernel image in threeImages, so the comparison covers the
    // whole image from the start of its partition.
    EXPECT_EQ(readRange(disk, offset, 40000), threeImages().images[0].bytes());
}

// The check and the write read the same bytes: a package put in the checked one's place
// afterwards, by a rename or written over in place as cp does, is not what reaches the disk.
TEST_F(SignedWindow, AFileReplacedAfterTheCheckIsNotWhatIsWritten)
{
    // The two ways fool a reader differently: a rename puts a new file under the name and leaves
    // the old one to whoever has it open, while writing in place changes the very file that may
    // still be open.
    enum class How { RenamedOver, WrittenOverInPlace };
    for (const How how : {How::RenamedOver, How::WrittenOverInPlace}) {
        SCOPED_TRACE(how == How::RenamedOver ? "renamed over" : "written over in place");
        // The first round has already written the expected image to the disk. A new disk image
        // keeps that from making the second round pass by itself.
        ASSERT_TRUE(makeDiskImage(disk, 0x12, "Office NAS"));
        ASSERT_TRUE(writePackage(packagePath, threeImages()));
        sign("maker");
        cPellixPkg package;
        QString opened;
        // Gives back in `opened` the path the trust check is to use. Checking packagePath again
        // would look at whatever has that name by then.
        ASSERT_TRUE(openUpdatePackage(package, packagePath, &opened));
        const PackageTrust trust = checkPackageTrust(package, opened, resolveSignaturePolicy(settings));
        ASSERT_TRUE(trust.accepted);
        ASSERT_TRUE(trust.isSigned());

        // Another package under the same name, now.
        const QString evil = dir.filePath(QStringLiteral("evil.cab"));
        // Same version, names and sizes as the signed package, so only the bytes can tell which
        // one reached the disk.
        ASSERT_TRUE(writePackage(evil, threeImages(40)));
        if (how == How::RenamedOver) {
            ASSERT_EQ(::rename(QFile::encodeName(evil).constData(), QFile::encodeName(packagePath).constData()), 0);
        } else {
            const std::string bytes = readWholeFile(evil.toStdString());
            // Opened for reading and writing without truncation, so the file keeps its identity
            // and its content changes underneath anyone who has it open.
            std::fstream inPlace(packagePath.toStdString(), std::ios::binary | std::ios::in | std::ios::out);
            ASSERT_TRUE(inPlace.is_open());
            inPlace.write(bytes.data(), std::streamsize(bytes.size()));
            inPlace.close();
            // Makes sure that the replacement really is in place before the update starts. Only
            // the new length is compared, since a longer old file would keep its tail.
            ASSERT_EQ(readWholeFile(packagePath.toStdString()).substr(0, bytes.size()), bytes);
        }

        // The worker gets the package object opened before the swap, not a path to open again.
        cPellixUpdateThread worker(nullptr, VarnoIODevice::spBaseIODevice(new VarnoIODevice::FileIODevice(disk, 512)),
                                   package);
        ASSERT_TRUE(worker.IsDiskOpen());
        runWorker(worker);
        // The update succeeds with the checked bytes; noticing the swap and stopping would be
        // another behaviour.
        EXPECT_EQ(worker.mError, 0);
        uint64_t offset = 0, length = 0;
        ASSERT_TRUE(roleRange(disk, VarnoPellix::partKernel, offset, length));
        EXPECT_EQ(readRange(disk, offset, 40000), threeImages().images[0].bytes());
        // Shows that the two packages differ in this image, without which the comparison above
        // would prove nothing.
        EXPECT_NE(readRange(disk, offset, 40000), threeImages(40).images[0].bytes());
    }
}

// Without a private copy the window offers nothing, and its box says why rather than calling
// the package damaged.
TEST_F(SignedWindow, WithoutAPrivateCopyTheWindowSaysWhyAndOffersNothing)
{
    // With a valid signature the package would load, so the refusal below can come only from the
    // missing folder for the copy.
    sign("maker");
    const QString missing = dir.filePath(QStringLiteral("no-such-folder"));
    // qgetenv gives a null array for a variable that is not set and an empty one for a variable
    // set to nothing. The distinction matters when the value is put back.
    const QByteArray old = qgetenv("PELLIX_PACKAGE_COPY_DIR");
    qputenv("PELLIX_PACKAGE_COPY_DIR", QFile::encodeName(missing));
    ScriptedUser user;
    auto window = openWindow();
    // Put back before the first check, so that a failure below does not leave the setting in place
    // for later tests.
    if (old.isNull())
        qunsetenv("PELLIX_PACKAGE_COPY_DIR");
    else
        qputenv("PELLIX_PACKAGE_COPY_DIR", old);
    EXPECT_FALSE(window->isPackageLoaded());
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].text, QStringLiteral("The package cannot be loaded."));
    // After the folder comes the system's own reason, whose wording is not fixed here; the
    // sentence is compared up to there and again at its end.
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
    // The folder may follow as its own argument or after an equals sign, with spaces kept, and
    // repeated options add up in the order given. An option without its value makes the whole
    // command line invalid.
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
        // After a failed parse the options are not looked at, so nothing is promised about what
        // they hold then.
        if (c.ok) {
            EXPECT_EQ(options.trustDirectories, c.trust);
            EXPECT_EQ(options.requireSignature, c.require);
        }
    }
    EXPECT_TRUE(updaterUsage().contains(QStringLiteral("--trust-dir <DIR>")));
    EXPECT_TRUE(updaterUsage().contains(QStringLiteral("--require-signature")));
}

// The sources replace one another and are not merged: the option comes before PELLIX_TRUST_DIR,
// and that before the two default folders. With /o as option and /x in the environment the result
// is /o alone.
TEST(SignaturePolicy, TrustFoldersFromTheOptionTheEnvironmentOrTheDefaults)
{
    struct Case {
        const char* name;
        QStringList option;
        QByteArray environment; // PELLIX_TRUST_DIR; null: unset
        QByteArray config;      // XDG_CONFIG_HOME; null: unset
        QStringList expected;
    };
    // Asked from Qt just as the defaults are expected to be, so the case does not depend on who
    // runs the tests.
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
        // A null array stands for an unset variable. Both are fixed in each case, so values from
        // the environment of the test run cannot slip in. A colon in PELLIX_TRUST_DIR separates
        // folders: /x:/y gives two.
        const EnvironmentValue trust("PELLIX_TRUST_DIR", c.environment);
        const EnvironmentValue config("XDG_CONFIG_HOME", c.config);
        SignatureSettings settings;
        settings.configFile.clear();
        settings.trustDirectories = c.option;
        // No administrator's rule applies here, so the list is the one a user gets, with the
        // administrator's folder first among the defaults.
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
    // A missing file means no rule, but a path that exists and cannot be read as settings means
    // the strict one. A word that is neither true nor false is treated like an unreadable file: it
    // requires signatures and is reported as such.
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
        // With null nothing is written, because the path is either missing on purpose or a folder
        // that already exists.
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
    // Root owns the folders above the temporary one, and the user running the tests owns what is
    // made below it. Both must be accepted, or a sound store would fail on the way to it.
    const std::vector<uid_t> owners{0, ::geteuid()};
    const bool root = ::geteuid() == 0;
    // chmod follows because mkdir's mode is cut down by the umask: with a umask of 022, a folder
    // asked for with 0777 would come out as 0755 and the case would test nothing.
    const auto folder = [](const std::string& path, mode_t mode) {
        ::mkdir(path.c_str(), mode);
        ::chmod(path.c_str(), mode);
    };
    // Just the first line of a certificate. This check asks who can change the file and does not
    // parse what is in it.
    const auto certificate = [](const std::string& path, mode_t mode) {
        writeWholeFile(path, "-----BEGIN CERTIFICATE-----\n");
        ::chmod(path.c_str(), mode);
    };
    struct Case {
        const char* name;
        std::function<std::string(const std::string&)> build; // makes a tree in the folder, gives the store
        trustStoreProblem_t problem;
        // The check has to name the exact place at fault, which may be a folder above the store or
        // a file in it. Null leaves the place open, as for a circle of links, where more than one
        // name could be given.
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
                                                                                       // The sticky bit does not help the store itself:
                                                                                       // others could not remove its files but could still
                                                                                       // add a certificate of their own.
                                                                                       return at + "/s"; },
         trustStoreProblem_t::WritableByOthers, "/s", false},
        {"a folder on the way writable by all", [&](const std::string& at) { folder(at + "/p", 0777);
                                                                            folder(at + "/p/s", 0755);
                                                                            // The store has sound modes here, but whoever can
                                                                            // write its parent can move it away and put another
                                                                            // in its place.
                                                                            return at + "/p/s"; },
         trustStoreProblem_t::WritableByOthers, "/p", false},
        {"a sticky folder on the way, as /tmp", [&](const std::string& at) { folder(at + "/p", 01777);
                                                                            folder(at + "/p/s", 0755);
                                                                            // In a sticky folder others cannot rename or remove
                                                                            // what they do not own, so a store below it stays
                                                                            // where it is. This is why a store under /tmp can
                                                                            // pass.
                                                                            return at + "/p/s"; },
         trustStoreProblem_t::None, "", false},
        {"a certificate writable by all", [&](const std::string& at) { folder(at + "/s", 0755);
                                                                      certificate(at + "/s/a.crt", 0666);
                                                                      return at + "/s"; },
         trustStoreProblem_t::WritableByOthers, "/s/a.crt", false},
        {"a file the store does not read may be anybody's", [&](const std::string& at) { folder(at + "/s", 0755);
                                                                                        certificate(at + "/s/notes.txt", 0666);
                                                                                        // Only files that the store reads as certificates
                                                                                        // are judged. The .crt file above is one of them;
                                                                                        // this .txt file is not, so its open mode does no
                                                                                        // harm.
                                                                                        return at + "/s"; },
         trustStoreProblem_t::None, "", false},
        {"the store is a file", [&](const std::string& at) { certificate(at + "/s", 0644); return at + "/s"; },
         trustStoreProblem_t::NotAFolder, "/s", false},
        {"a link to a sound store", [&](const std::string& at) { folder(at + "/s", 0755);
                                                                ::symlink("s", (at + "/l").c_str());
                                                                // Links are allowed as such; the link and what it
                                                                // leads to are judged by the same rules as
                                                                // everything else on the way.
                                                                return at + "/l"; },
         trustStoreProblem_t::None, "", false},
        {"links in a circle", [&](const std::string& at) { ::symlink("b", (at + "/a").c_str());
                                                          ::symlink("a", (at + "/b").c_str());
                                                          // a leads to b and b back to a, so following them
                                                          // has to end at a limit and be reported, not go on
                                                          // for ever.
                                                          return at + "/a"; },
         trustStoreProblem_t::TooManyLinks, nullptr, false},
        {"the store owned by another user", [&](const std::string& at) { folder(at + "/s", 0755);
                                                                        (void)::chown((at + "/s").c_str(), 65534, 65534);
                                                                        return at + "/s"; },
         trustStoreProblem_t::NotOwned, "/s", true},
        {"group-writable for a group that is not root's", [&](const std::string& at) {
             // Group write is accepted for root's group alone. This folder is owned by root and
             // closed to others, but its group is 65534, so members of that group could change it;
             // the next case has the same mode with group 0 and passes.
             folder(at + "/s", 0775);
             (void)::chown((at + "/s").c_str(), 0, 65534);
             return at + "/s"; },
         trustStoreProblem_t::WritableByOthers, "/s", true},
        {"group-writable for root's group", [&](const std::string& at) { folder(at + "/s", 0775);
                                                                        (void)::chown((at + "/s").c_str(), 0, 0);
                                                                        return at + "/s"; },
         trustStoreProblem_t::None, "", true},
        {"a link another user owns, in a sticky folder", [&](const std::string& at) {
             // The store is sound and the folder of the link is sticky, but the link's owner may
             // still replace the link and point it elsewhere. The link itself is therefore named
             // as the fault.
             folder(at + "/s", 0755);
             folder(at + "/t", 01777);
             ::symlink((at + "/s").c_str(), (at + "/t/l").c_str());
             (void)::lchown((at + "/t/l").c_str(), 65534, 65534);
             return at + "/t/l"; },
         trustStoreProblem_t::NotOwned, "/t/l", true},
        {"reached through a folder another user owns", [&](const std::string& at) {
             // The link and the store at its end have accepted owners; the folder between them has
             // not. The check must walk the path of the link's target and not stop at the link.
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
        // Skipped before anything is built, since the owner changes would not take effect and the
        // expected problem would not arise.
        if (c.needsRoot && !root)
            continue;
        const std::string at = base + "/" + std::to_string(n++);
        // The case's own folder is set to exactly 0755, so that a problem can come only from what
        // the case builds below it.
        folder(at, 0755);
        const std::string store = c.build(at);
        const TrustStoreCheck check = checkTrustStore(QString::fromStdString(store), owners);
        EXPECT_EQ(check.problem, c.problem) << check.where.toStdString();
        if (c.where) {
            // A sound store names no place. Otherwise the full path is expected, that is the
            // case's folder with the short name from the table.
            EXPECT_EQ(check.where.toStdString(), c.problem == trustStoreProblem_t::None ? std::string() : at + c.where);
        }
    }
}

// Only a settings file that is not there means that the administrator has no rule; whatever
// else stops it being read (a link, a FIFO, a folder, a file too large to be settings, a
// folder on the way that is a file or a circle of links) binds the user as the rule would,
// and the words say why. A FIFO never holds the check.
TEST(SignaturePolicy, OnlyASettingsFileThatIsNotThereMeansNoRule)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string base = dir.path().toStdString();
    // Unset, so that a value in the environment of the test run does not move the file and the
    // store to another folder.
    const EnvironmentValue standIn("PELLIX_POLICY_DIR", QByteArray());
    struct Case {
        const char* name;
        std::function<std::string(const std::string&)> build; // makes a tree in the folder, gives the file
        bool require;
        configProblem_t problem;
        const char* says; // in administratorPolicyText
    };
    // Apart from the first two, each case puts something in the way that is not a readable file of
    // ordinary size. Where there is content it says false, so a program that simply read it would
    // wrongly find no rule.
    const Case cases[] = {
        {"no folder", [](const std::string& at) { return at + "/none/updater.conf"; }, false, configProblem_t::None, ""},
        {"a folder without the file", [](const std::string& at) { return at + "/updater.conf"; }, false,
         configProblem_t::None, ""},
        {"a link to a file that says false",
         [](const std::string& at) {
             writeWholeFile(at + "/real.conf", "RequireSignature=false\n");
             ::symlink("real.conf", (at + "/updater.conf").c_str());
             return at + "/updater.conf";
         },
         true, configProblem_t::NotAPlainFile, "is not a plain file"},
        {"a link to nowhere",
         [](const std::string& at) {
             ::symlink("gone.conf", (at + "/updater.conf").c_str());
             return at + "/updater.conf";
         },
         true, configProblem_t::NotAPlainFile, "is not a plain file"},
        {"a FIFO",
         [](const std::string& at) {
             ::mkfifo((at + "/updater.conf").c_str(), 0644);
             // Opening a FIFO for reading normally blocks until someone opens it for writing, and
             // nobody does here.
             return at + "/updater.conf";
         },
         true, configProblem_t::NotAPlainFile, "is not a plain file"},
        {"a folder",
         [](const std::string& at) {
             ::mkdir((at + "/updater.conf").c_str(), 0755);
             return at + "/updater.conf";
         },
         true, configProblem_t::NotAPlainFile, "is not a plain file"},
        {"larger than any settings file",
         [](const std::string& at) {
             // The setting comes first and the rest is padding in a comment, 70 KiB of it. Reading
             // only the beginning would find a clear false, so the size has to be judged before
             // the content counts.
             writeWholeFile(at + "/updater.conf", "RequireSignature=false\n" + std::string(70 * 1024, '#') + "\n");
             return at + "/updater.conf";
         },
         true, configProblem_t::TooLarge, "is larger than a settings file can be"},
        {"a file where its folder would be",
         [](const std::string& at) {
             // A plain file named etc stands where a folder is needed. The system then reports
             // "Not a directory" and not a missing file, and only the latter means that there is
             // no rule.
             writeWholeFile(at + "/etc", "");
             return at + "/etc/updater.conf";
         },
         true, configProblem_t::Unreadable, "cannot be looked at (Not a directory)"},
        {"links in a circle on the way",
         [](const std::string& at) {
             ::symlink("b", (at + "/a").c_str());
             ::symlink("a", (at + "/b").c_str());
             // The circle lies in the folder part of the path, so the file itself cannot even be
             // looked for. That is not the same as knowing that it is not there.
             return at + "/a/updater.conf";
         },
         true, configProblem_t::Unreadable, "cannot be looked at (Too many levels of symbolic links)"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string at = base + "/" + std::to_string(n++);
        ASSERT_EQ(::mkdir(at.c_str(), 0755), 0);
        const std::string config = c.build(at);
        SignatureSettings settings;
        settings.configFile = QString::fromStdString(config);
        settings.systemTrustDirectory = QString::fromStdString(at + "/trusted");
        SignaturePolicy policy;
        // The policy is resolved inside the guard, which reports when the call had to be freed by
        // a writer. A check that blocks on the FIFO thus fails the test and does not hang it.
        EXPECT_TRUE(endsWithoutAWriter(config, [&] { policy = resolveSignaturePolicy(settings); }))
            << "the check waited for a writer";
        EXPECT_EQ(policy.requireSignature, c.require);
        EXPECT_EQ(policy.administratorOnly, c.require);
        // In this table each requirement comes from a file that could not be read, so the three
        // flags go together. In general they differ: a readable RequireSignature=true requires
        // signatures without being unreadable.
        EXPECT_EQ(policy.configUnreadable, c.require);
        EXPECT_EQ(policy.configProblem, c.problem);
        const QString text = administratorPolicyText(policy);
        if (c.require) {
            // The sentence puts the reason from the table after the path, then says what follows
            // from it and which store counts.
            EXPECT_EQ(text, QStringLiteral("%1 %2, so signed packages are required and only the certificates in %3 "
                                           "are trusted")
                                .arg(settings.configFile, QString::fromUtf8(c.says), settings.systemTrustDirectory));
        } else {
            EXPECT_TRUE(text.isEmpty()) << text.toStdString();
        }
    }
}

// The administrator's folder at 0750 or 0700 (as an administrator may well make it) hides the
// settings file from other users. What they cannot look at may require signatures: it binds
// them, with the reason. Only where they may look does the file say what holds.
TEST(SignaturePolicy, APolicyFolderOtherUsersCannotSearchStillBindsThem)
{
    // Only root can make a folder that belongs to root and then look at it as somebody else.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: a root-owned folder is looked at as the user nobody";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // QTemporaryDir makes its folder with mode 0700. Unless it is opened, the user nobody would be
    // stopped here already, and each case would end in the same refusal.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const std::string base = dir.path().toStdString();
    const EnvironmentValue standIn("PELLIX_POLICY_DIR", QByteArray());
    struct Case {
        const char* name;
        mode_t folder;
        const char* config; // null: no file
        mode_t file;
        bool require;
        bool unreadable;
    };
    // At 0750 or 0700 the user cannot tell a file saying false from one saying true or from none,
    // so all of them bind. At 0711 the file can be reached but not opened, with the same result.
    // At 0755 the content decides, and no file means no rule.
    const Case cases[] = {
        {"0750, requiring", 0750, "RequireSignature=true\n", 0644, true, true},
        {"0700, requiring", 0700, "[General]\nRequireSignature=true\n", 0644, true, true},
        {"0700, saying false", 0700, "RequireSignature=false\n", 0644, true, true},
        {"0700, no file to be seen", 0700, nullptr, 0644, true, true},
        {"0711, the file not readable", 0711, "RequireSignature=true\n", 0600, true, true},
        {"0755, requiring", 0755, "RequireSignature=true\n", 0644, true, false},
        {"0755, saying false", 0755, "RequireSignature=false\n", 0644, false, false},
        {"0755, no file", 0755, nullptr, 0644, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = base + "/" + std::to_string(n++) + "-pellix-updater";
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        // The group is set to root's as well, so that nobody gains nothing from the group bits of
        // 0750.
        ASSERT_EQ(::chown(folder.c_str(), 0, 0), 0);
        if (c.config) {
            writeWholeFile(folder + "/updater.conf", c.config);
            ASSERT_EQ(::chmod((folder + "/updater.conf").c_str(), c.file), 0);
        }
        // The folder gets its final mode last, after the file has been put in place with the mode
        // its case asks for.
        ASSERT_EQ(::chmod(folder.c_str(), c.folder), 0);
        SignatureSettings settings;
        settings.configFile = QString::fromStdString(folder + "/updater.conf");
        settings.systemTrustDirectory = QString::fromStdString(folder + "/trusted");
        SignaturePolicy policy;
        {
            // Its block covers just the policy check, so building the tree before and checking the
            // results after are done as root.
            const FilesAsAnotherUser nobody;
            // Fatal, because as root every file could be read and the refusals under test would
            // not come about.
            ASSERT_TRUE(nobody.active());
            policy = resolveSignaturePolicy(settings);
        }
        EXPECT_EQ(policy.requireSignature, c.require);
        EXPECT_EQ(policy.administratorOnly, c.require);
        EXPECT_EQ(policy.configUnreadable, c.unreadable);
        if (c.unreadable) {
            EXPECT_EQ(policy.configProblem, configProblem_t::Unreadable);
            // A folder that may not be searched and a file that may not be opened both give
            // EACCES. The error is kept so that the text can name the system's reason.
            EXPECT_EQ(policy.configError, EACCES);
            EXPECT_EQ(administratorPolicyText(policy),
                      QStringLiteral("%1 cannot be looked at (%2), so signed packages are required and only the "
                                     "certificates in %3 are trusted")
                          .arg(settings.configFile, QString::fromLocal8Bit(std::strerror(EACCES)),
                               settings.systemTrustDirectory));
        }
    }
}

// Any value of RequireSignature other than the false words requires signatures, as the words
// say: QSettings would read a value with a comma as a list, and a list (or nothing) as false.
// The key counts wherever the file has it.
TEST(SignaturePolicy, AnyValueButTheFalseWordsRequiresSignatures)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const EnvironmentValue standIn("PELLIX_POLICY_DIR", QByteArray());
    // The expected results differ in kind: a clear true word is the administrator's rule, while an
    // unclear value has the same effect but is also reported as unreadable.
    struct Case {
        const char* content;
        bool require;
        bool unclear; // required because the value means neither
    };
    // The value is compared as plain text after trimming: quotes, a trailing remark or a list are
    // not false. Key and words ignore case, the section does not matter, and lines starting with ;
    // or # are skipped, as are a byte order mark and CRLF. When the key appears twice, one true is
    // enough, in either order.
    const Case cases[] = {
        {"RequireSignature=true,\n", true, true},
        {"RequireSignature=true, yes\n", true, true},
        {"RequireSignature=yes,on\n", true, true},
        {"RequireSignature=false,false\n", true, true},
        {"RequireSignature=\n", true, true},
        {"RequireSignature=  \n", true, true},
        {"RequireSignature=\"false\"\n", true, true},
        {"RequireSignature=@Invalid()\n", true, true},
        {"RequireSignature=false ; not yet\n", true, true},
        {"[Other]\nRequireSignature=true\n", true, false},
        {"requiresignature=TRUE\n", true, false},
        {"RequireSignature=false\nRequireSignature=true\n", true, false},
        {"RequireSignature=true\nRequireSignature=false\n", true, false},
        {"RequireSignature = On\r\n", true, false},
        {"RequireSignature=false\n", false, false},
        {"[General]\r\nRequireSignature = Off \r\n", false, false},
        {"\xEF\xBB\xBFRequireSignature=NO\n", false, false},
        {"; RequireSignature=true\n# RequireSignature=true\nRequireSignature=0\n", false, false},
        {"[General]\nOther=true, yes\n", false, false},
        {"", false, false},
    };
    const QString path = dir.filePath(QStringLiteral("updater.conf"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        // Each case writes the same path anew, so no line of the case before remains.
        writeWholeFile(path.toStdString(), c.content);
        SignatureSettings settings;
        settings.configFile = path;
        const SignaturePolicy policy = resolveSignaturePolicy(settings);
        EXPECT_EQ(policy.requireSignature, c.require);
        // Even an unclear value puts the administrator's store in charge, not just the
        // requirement: both follow from the file.
        EXPECT_EQ(policy.administratorOnly, c.require);
        EXPECT_EQ(policy.configUnreadable, c.unclear);
        EXPECT_EQ(policy.configProblem, c.unclear ? configProblem_t::UnclearValue : configProblem_t::None);
    }
}

// The mode's group bits are an ACL's mask: an entry that lets one other user (or a group not
// root's) write the store, a folder on the way or a certificate makes the store one that
// others can change. Entries the mask takes write from, and read-only ones, do not.
TEST(SignaturePolicy, AnAclEntryThatLetsAnotherUserWriteIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string base = dir.path().toStdString();
    const std::vector<uid_t> owners{0, ::geteuid()};
    // The entry has to name somebody other than the owner. When the tests themselves run as 65534,
    // the neighbouring number is used.
    const uid_t other = ::geteuid() == 65534 ? 65533 : 65534;
    const std::string who = std::to_string(other);
    const bool root = ::geteuid() == 0;
    {
        const std::string probe = base + "/probe";
        writeWholeFile(probe, "");
        // An ACL that names a user must also have a mask entry, here m::r--. This one grants
        // nothing new and only shows whether the file system accepts ACLs at all.
        acl_t acl = ::acl_from_text(("u::rw-,u:" + who + ":r--,g::r--,m::r--,o::r--").c_str());
        ASSERT_NE(acl, nullptr);
        const int set = ::acl_set_file(probe.c_str(), ACL_TYPE_ACCESS, acl);
        // Saved at once, because acl_free may change errno before it is looked at.
        const int error = errno;
        ::acl_free(acl);
        // Only a file system without ACLs skips the test; any other error is a failure below, so a
        // broken setup does not pass for a skipped one.
        if (set != 0 && (error == ENOTSUP || error == EOPNOTSUPP))
            GTEST_SKIP() << "the temporary folder's file system has no ACLs";
        ASSERT_EQ(set, 0) << std::strerror(error);
    }
    // The ACL `text` on `path`, whose mode otherwise lets nobody but its owner write.
    const auto withAcl = [](const std::string& path, const std::string& text) {
        // Replaces the whole access ACL of the path. It has to follow the chmod in the helpers
        // below, since chmod on a file with an ACL changes the mask and with it what the named
        // entries may do.
        acl_t acl = ::acl_from_text(text.c_str());
        EXPECT_NE(acl, nullptr) << text;
        if (acl) {
            EXPECT_EQ(::acl_set_file(path.c_str(), ACL_TYPE_ACCESS, acl), 0) << text << ": " << std::strerror(errno);
            ::acl_free(acl);
        }
    };
    const auto folder = [](const std::string& path, mode_t mode) {
        ::mkdir(path.c_str(), mode);
        ::chmod(path.c_str(), mode);
    };
    const auto certificate = [](const std::string& path) {
        writeWholeFile(path, "-----BEGIN CERTIFICATE-----\n");
        ::chmod(path.c_str(), 0644);
    };
    struct Case {
        const char* name;
        std::function<std::string(const std::string&)> build; // gives the store
        trustStoreProblem_t problem;
        const char* where;
        // With the mask at rwx the mode shows group write, which is refused for any group but
        // root's. Run by root, the files belong to root's group, so the named entry is the only
        // thing left to refuse.
        bool needsRoot; // the group's bits are open: only root's group may have them
    };
    // The owner and the named user may write, the group and the others may not. The mask rwx lets
    // the named entry take full effect; ls would show the mode as 775.
    const std::string writes = "u::rwx,u:" + who + ":rwx,g::r-x,m::rwx,o::r-x";
    const Case cases[] = {
        {"a certificate another user may write",
         [&](const std::string& at) {
             folder(at + "/s", 0755);
             certificate(at + "/s/a.pem");
             // The folder is closed to others and only this certificate is open, so the fault is
             // the file's own path and not the store's.
             withAcl(at + "/s/a.pem", "u::rw-,u:" + who + ":rw-,g::r--,m::rw-,o::r--");
             return at + "/s";
         },
         trustStoreProblem_t::WritableByOthers, "/s/a.pem", true},
        {"the store another user may write",
         [&](const std::string& at) {
             folder(at + "/s", 0755);
             withAcl(at + "/s", writes);
             return at + "/s";
         },
         trustStoreProblem_t::WritableByOthers, "/s", true},
        {"a folder on the way another user may write",
         [&](const std::string& at) {
             folder(at + "/p", 0755);
             folder(at + "/p/s", 0755);
             // The store below has no ACL of its own; being able to write its parent is enough to
             // exchange it.
             withAcl(at + "/p", writes);
             return at + "/p/s";
         },
         trustStoreProblem_t::WritableByOthers, "/p", true},
        {"the store a group not root's may write",
         [&](const std::string& at) {
             folder(at + "/s", 0755);
             // The same number is used here as a group id. The owning group has only r-x, so it is
             // the named group's entry that lets others write.
             withAcl(at + "/s", "u::rwx,g::r-x,g:" + who + ":rwx,m::rwx,o::r-x");
             return at + "/s";
         },
         trustStoreProblem_t::WritableByOthers, "/s", true},
        {"root named in the store's ACL",
         [&](const std::string& at) {
             folder(at + "/s", 0755);
             // Naming root adds nobody who could not write anyway, so an entry for user 0 is no
             // fault even with write in the mask.
             withAcl(at + "/s", "u::rwx,u:0:rwx,g::r-x,m::rwx,o::r-x");
             return at + "/s";
         },
         trustStoreProblem_t::None, "", true},
        {"another user's write taken away by the mask",
         [&](const std::string& at) {
             folder(at + "/s", 0755);
             certificate(at + "/s/a.pem");
             // The entry says rw- but the mask is r--, and what counts is what both allow, here
             // reading. The group bits are closed as well, so this case needs no root.
             withAcl(at + "/s/a.pem", "u::rw-,u:" + who + ":rw-,g::r--,m::r--,o::r--");
             return at + "/s";
         },
         trustStoreProblem_t::None, "", false},
        {"another user may only read",
         [&](const std::string& at) {
             folder(at + "/s", 0755);
             // Entry and mask both lack write, so the mere presence of an ACL must not be taken
             // for a fault.
             withAcl(at + "/s", "u::rwx,u:" + who + ":r-x,g::r-x,m::r-x,o::r-x");
             return at + "/s";
         },
         trustStoreProblem_t::None, "", false},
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
        // The place is compared in each case here, since the table has no null entries.
        EXPECT_EQ(check.where.toStdString(), c.problem == trustStoreProblem_t::None ? std::string() : at + c.where);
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
    // The user's default folder really exists, so it belongs among the sources that are reported
    // as set aside.
    ASSERT_TRUE(QDir().mkpath(userConfig + QStringLiteral("/pellix-updater/trusted")));
    // All three of the user's sources are filled at once: the option, the environment and the
    // configuration folder. That way the list of those set aside can be checked in full.
    const EnvironmentValue trust("PELLIX_TRUST_DIR", "/from/environment");
    const EnvironmentValue xdg("XDG_CONFIG_HOME", QFile::encodeName(userConfig));
    const EnvironmentValue standIn("PELLIX_POLICY_DIR", QByteArray());

    SignatureSettings settings;
    settings.configFile = config;
    settings.systemTrustDirectory = store;
    // The store was made by the user running the tests, so that user has to be accepted as an
    // owner for the store to count as sound.
    settings.administratorOwners = {0, ::geteuid()};
    settings.trustDirectories = {QStringLiteral("/mine")};

    writeWholeFile(config.toStdString(), "RequireSignature=true\n");
    SignaturePolicy policy = resolveSignaturePolicy(settings);
    EXPECT_TRUE(policy.administratorOnly);
    EXPECT_TRUE(policy.requireSignature);
    // The administrator's store stands alone, though the option names a folder and would win
    // without the rule.
    EXPECT_EQ(policy.trustDirectories, QStringList{store});
    // Listed in order of precedence: the option with its folder, the variable by its name and
    // without its value, then the path of the user's own folder.
    EXPECT_EQ(policy.setAside, (QStringList{QStringLiteral("--trust-dir /mine"), QStringLiteral("PELLIX_TRUST_DIR"),
                                            userConfig + QStringLiteral("/pellix-updater/trusted")}));
    EXPECT_EQ(administratorPolicyText(policy),
              QStringLiteral("the administrator requires signed packages (RequireSignature=true in %1) and trusts only "
                             "the certificates in %2")
                  .arg(config, store));

    // A store others can write: nothing at all is trusted.
    ::chmod(QFile::encodeName(store).constData(), 0777);
    policy = resolveSignaturePolicy(settings);
    // When the store cannot be relied on, the list is empty and does not fall back to the user's
    // folders. No signer is trusted then, while signatures are still required.
    EXPECT_TRUE(policy.trustDirectories.isEmpty());
    EXPECT_EQ(policy.storeCheck.problem, trustStoreProblem_t::WritableByOthers);
    EXPECT_EQ(trustStoreProblemText(policy),
              QStringLiteral("the administrator's trusted certificates in %1 are not used, since %1 can be changed by "
                             "other users")
                  .arg(store));
    ::chmod(QFile::encodeName(store).constData(), 0755);

    // Without the rule: as before.
    writeWholeFile(config.toStdString(), "RequireSignature=false\n");
    // The store is back at 0755 and the file now says false, so the rule is gone and the option
    // counts again, ahead of the variable and the defaults.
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
    // This file and store take the place of those in /etc, so that the real ones of the machine do
    // not matter.
    const QString real = dir.filePath(QStringLiteral("real.conf"));
    const QString realStore = dir.filePath(QStringLiteral("real-trusted"));
    const QString standIn = dir.filePath(QStringLiteral("standin"));
    ASSERT_TRUE(QDir().mkpath(standIn + QStringLiteral("/trusted")));
    const EnvironmentValue trust("PELLIX_TRUST_DIR", QByteArray());
    // Set for the whole test; each case then decides with the two files whether the folder it
    // names is used.
    const EnvironmentValue policyDir("PELLIX_POLICY_DIR", QFile::encodeName(standIn));

    struct Case {
        const char* name;
        const char* realConfig;    // null: no file
        const char* standInConfig; // null: no file
        bool administratorOnly;
        // False whenever the real file requires signatures, whatever the other one says, and also
        // when the real file cannot be understood. A real file that is missing or says false lets
        // the folder from the environment take over.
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
        // Both files are removed first, so that a case with null really starts without that file.
        QFile::remove(real);
        QFile::remove(standIn + QStringLiteral("/updater.conf"));
        if (c.realConfig)
            writeWholeFile(real.toStdString(), c.realConfig);
        if (c.standInConfig)
            writeWholeFile((standIn + QStringLiteral("/updater.conf")).toStdString(), c.standInConfig);
        SignatureSettings settings;
        settings.configFile = real;
        settings.systemTrustDirectory = realStore;
        // The option names the same store as the variable's folder. If the variable is set aside,
        // that store must not come back by way of the user's list either.
        settings.trustDirectories = {standIn + QStringLiteral("/trusted")};
        const SignaturePolicy policy = resolveSignaturePolicy(settings);
        EXPECT_EQ(policy.administratorOnly, c.administratorOnly);
        EXPECT_EQ(policy.policyDirectorySetAside, !c.standInUsed);
        // The store moves together with the settings file: either both come from the variable's
        // folder or neither does.
        EXPECT_EQ(policy.administratorStore, c.standInUsed ? standIn + QStringLiteral("/trusted") : realStore);
        if (c.administratorOnly && !c.standInUsed) {
            // Checked where the real rule holds. In the other cases this folder is either the
            // administrator's store in use or allowed as the user's own choice.
            EXPECT_FALSE(policy.trustDirectories.contains(standIn + QStringLiteral("/trusted")));
        }
    }
}

} // namespace
