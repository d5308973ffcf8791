// The command line, the Finder start-up rule, the demo files and the demo session.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include "updater/demo/DemoFiles.h"
#include "emulator/EmulatedPlatform.h"
#include "scsilib/ScsiPlatform.h"
#include "support/window_fixture.h"
#include "updater/window/UpdaterOptions.h"
#include "package/cPellixPkg.h"
#include "updater/window/cPellixUpdater.h"
#include "emulator/factory.h"

namespace {

// Each row is a whole command line, program name first. A refused line must leave a message in
// problem and an accepted one must leave it empty, so the single ok flag settles both checks.
TEST(UpdaterOptions, Parsing)
{
    // package, emulate and demo are compared only when ok is true; rows that expect a refusal
    // leave them at their defaults.
    struct Case {
        const char* name;
        QStringList arguments;
        bool ok;
        QString package;
        QStringList emulate;
        bool demo;
    };
    // Two rules are easy to miss here. A repeated --emulate adds to the list in order, whether
    // written with a space or with "=", so a.img and b.img both arrive. And --package as the last
    // word is accepted with an empty package, while --emulate as the last word is refused.
    const Case cases[] = {
        {"nothing", {"pellix-updater"}, true, {}, {}, false},
        {"package and images", {"pellix-updater", "--package", "my file.cab", "--emulate", "a.img", "--emulate=b.img"},
         true, "my file.cab", {"a.img", "b.img"}, false},
        {"demo", {"pellix-updater", "--demo", "--package=p.cab"}, true, "p.cab", {}, true},
        {"Finder argument ignored", {"pellix-updater", "-psn_0_12345"}, true, {}, {}, false},
        {"missing value", {"pellix-updater", "--emulate"}, false, {}, {}, false},
        {"launcher without a file", {"pellix-updater", "--package"}, true, {}, {}, false},
        {"unknown option", {"pellix-updater", "--format-disk"}, false, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh for each row, so that images collected by one command line cannot show up in the
        // next.
        UpdaterOptions options;
        QString problem;
        EXPECT_EQ(parseUpdaterOptions(c.arguments, options, problem), c.ok);
        EXPECT_EQ(problem.isEmpty(), c.ok);
        if (c.ok) {
            EXPECT_EQ(options.package, c.package);
            EXPECT_EQ(options.emulate, c.emulate);
            EXPECT_EQ(options.demo, c.demo);
        }
    }
}

// A directory comes back only when three things hold together: a -psn_ argument, "/" as working
// directory and a bundle path ending in ".app". It is the folder that holds the bundle:
// "/Applications/Pellix Updater.app" gives "/Applications". Each later row breaks just one of the
// three.
TEST(UpdaterOptions, FinderStartDirectory)
{
    struct Case {
        const char* name;
        QStringList arguments;
        QString cwd;
        QString bundle;
        // std::nullopt means that no start directory is given, which compares unequal to an empty
        // string.
        std::optional<QString> result;
    };
    const Case cases[] = {
        {"from the Finder", {"app", "-psn_0_42"}, "/", "/Applications/Pellix Updater.app", QStringLiteral("/Applications")},
        {"not from the Finder", {"app"}, "/", "/Applications/Pellix Updater.app", std::nullopt},
        {"other working directory", {"app", "-psn_0_42"}, "/home/me", "/Applications/Pellix Updater.app", std::nullopt},
        {"no bundle", {"app", "-psn_0_42"}, "/", "/usr/bin", std::nullopt},
        {"suffix is case-sensitive", {"app", "-psn_0_42"}, "/", "/Applications/Pellix.APP", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(finderStartDirectory(c.arguments, c.cwd, c.bundle), c.result);
    }
}

TEST(Demo, FilesHoldADiskAtOneTwoAndAPackageAtOneThree)
{
    QTemporaryDir dir;
    DemoFiles files;
    QString problem;
    ASSERT_TRUE(makeDemoFiles(dir.path(), files, problem)) << problem.toStdString();
    EXPECT_TRUE(QFileInfo(files.disk).isFile());

    cPellixPkg package;
    ASSERT_TRUE(package.Open(QFile::encodeName(files.package).constData()));
    EXPECT_EQ(package.GetVersion(), 0x13);
    // ConfLog must be present and filled like the other three, though the timing test further down
    // leaves it out of its sum.
    for (const char* tag : {"LinuxKernel", "RootFS", "LogOn", "ConfLog"}) {
        EXPECT_EQ(package.GetFileVersion(tag), 0x13) << tag;
        cQCompressedStream stream;
        ASSERT_TRUE(package.OpenFileStream(tag, stream)) << tag;
        EXPECT_GT(stream.GetSize(), 0u) << tag;
    }
    // Only the two files stay behind: the image sources are removed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

// The session of --demo: the window on the demo disk and package, and nothing left behind.
TEST(Demo, SessionShowsTheDemoDiskAndCleansUp)
{
    testApp();
    // Declared outside the inner block because the path is still needed once the session is gone.
    QString folder;
    {
        // The window is declared after the session and so is destroyed before it; the demo's files
        // stay in place for as long as the window may use them.
        UpdaterSession session;
        UpdaterOptions options;
        options.demo = true;
        QString problem;
        ASSERT_TRUE(session.start(options, problem)) << problem.toStdString();
        EXPECT_TRUE(session.emulated());
        folder = QFileInfo(session.packagePath()).absolutePath();
        EXPECT_TRUE(QFileInfo(folder).isDir());

        // The registry argument is default-constructed, so the demo disk is not handed over here:
        // session.start() has to come first for the window to list it.
        cPellixUpdater window(nullptr, session.packagePath(), VarnoScsiLib::spScsiRegistry(), windowTestSignatures());
        ASSERT_TRUE(window.isPackageLoaded());
        ASSERT_TRUE(waitForDeviceList(window));
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Pellix updater - package 1.3"));
        // findChild matches both the object name and the widget type, so renaming a widget in the
        // window means changing these lookups too.
        auto* list = window.findChild<QComboBox*>("pellixListCB");
        ASSERT_EQ(list->count(), 1);
        EXPECT_TRUE(list->itemText(0).startsWith(QStringLiteral("Pellix demo - ")));
        EXPECT_TRUE(window.findChild<QLabel*>("versionLBL")->text().startsWith(QStringLiteral("Version: 1.2")));
        EXPECT_EQ(window.findChild<QPushButton*>("updateBtn")->text(), QStringLiteral("Update"));
    }
    EXPECT_FALSE(QFileInfo::exists(folder)) << "the demo's temporary folder is left behind";
}

// The demo's update takes seconds, not a blink: its disk writes at a USB 2.0 pace (unless
// PELLIX_EMULATE_RATE says otherwise) and its package holds enough firmware.
TEST(Demo, AnUpdateTakesSecondsAtAUsbTwoPace)
{
    testApp();
    struct Case {
        const char* rate; // PELLIX_EMULATE_RATE, or none
        uint64_t expected;
    } cases[] = {{nullptr, kDemoWriteRate}, {"1000000", 1000000}};
    for (const Case& c : cases) {
        if (c.rate)
            qputenv("PELLIX_EMULATE_RATE", c.rate);
        UpdaterSession session;
        UpdaterOptions options;
        options.demo = true;
        QString problem;
        // The result is kept rather than asserted at once: a failing ASSERT leaves the test
        // function, and the variable would then stay set for the tests that follow.
        const bool started = session.start(options, problem);
        qunsetenv("PELLIX_EMULATE_RATE");
        ASSERT_TRUE(started) << problem.toStdString();

        const VarnoScsiLib::spScsiRegistry platform = VarnoScsiLib::GetPlatformRegistry();
        // The cast gives null unless the session has made the emulator the platform's registry, so
        // the next check also proves that no real drives are listed.
        auto* registry = dynamic_cast<VarnoEmulator::EmulatorRegistry*>(GetImpl(platform));
        ASSERT_NE(registry, nullptr);
        ASSERT_EQ(registry->drives().size(), 1u);
        EXPECT_EQ(registry->drives()[0]->faultPlan().writeRate, c.expected);

        cPellixPkg package;
        ASSERT_TRUE(package.Open(QFile::encodeName(session.packagePath()).constData()));
        // Bytes divided by bytes per second give the length of the update: a sum of 5 *
        // kDemoWriteRate would be five seconds of writing. The limits stay on kDemoWriteRate in
        // the second row as well, since they judge the size of the package and not the rate set
        // for the disk.
        uint64_t written = 0;
        for (const char* tag : {"LinuxKernel", "RootFS", "LogOn"}) {
            cQCompressedStream stream;
            ASSERT_TRUE(package.OpenFileStream(tag, stream)) << tag;
            written += stream.GetSize();
        }
        EXPECT_GE(written, 3 * kDemoWriteRate) << "at least three seconds of writing";
        EXPECT_LE(written, 8 * kDemoWriteRate) << "and not so long that the demo bores";
    }
}

// A setting of the emulated drives that cannot be read is named, not reported as a file error.
TEST(Demo, AnUnreadableEmulatorSettingIsNamed)
{
    testApp();
    struct Case {
        const char* variable;
        const char* value;
    } cases[] = {{"PELLIX_EMULATE_FAULTS", "fail-sometimes"}, {"PELLIX_EMULATE_RATE", "fast"}};
    for (const Case& c : cases) {
        qputenv(c.variable, c.value);
        UpdaterSession session;
        UpdaterOptions options;
        options.demo = true;
        QString problem;
        // EXPECT rather than ASSERT, so that a failure here still reaches the line that clears the
        // variable.
        EXPECT_FALSE(session.start(options, problem)) << c.variable;
        qunsetenv(c.variable);
        // The message has to open with the variable's name, a colon and a space, and hold the
        // rejected value somewhere: for the second row it starts with "PELLIX_EMULATE_RATE: " and
        // contains "fast".
        EXPECT_TRUE(problem.startsWith(QString::fromLatin1(c.variable) + QStringLiteral(": ")))
            << problem.toStdString();
        EXPECT_TRUE(problem.contains(QString::fromLatin1(c.value))) << problem.toStdString();
    }
}

} // namespace
