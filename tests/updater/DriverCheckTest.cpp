/*
 * Checks the startup test for the udev rules that the drive needs: which rules file counts, how
 * its version compares with the installer's copy, which boxes the user sees, and how the elevated
 * installer is run and its end reported. Most tests build a DriverTree, whose settings point at a
 * temporary folder and whose launcher only records calls, so the check runs without touching the
 * system or asking for a password. Where boxes may appear, a ScriptedUser is made before
 * CheckForScsiDriver, answers with button positions and keeps what was shown in seen. The tests of
 * runInstaller and of the install helper start real processes instead.
 */
#include <gtest/gtest.h>

#include <optional>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "updater/window/DriverCheck.h"
#include "support/window_fixture.h"

namespace {

// Replaces the file's whole content. The file is closed, and so flushed, when the function
// returns, so the code under test can read it at once.
void writeFile(const QString& path, const QByteArray& content)
{
    // QFile does not create folders, and in a fresh temporary folder none of etc/udev/rules.d
    // exists yet; without this the open below would fail.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed ASSERT leaves only this function: the test is marked as failed, but its caller goes
    // on. It also requires the function to return void.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Text of a rules file. With nullptr the version line is left out altogether, which is a different
// case from "# version:", a line that is there but has no value.
QByteArray rules(const char* versionLine)
{
    QByteArray text = "# Pellix rules\n";
    if (versionLine)
        text += QByteArray(versionLine) + "\n";
    text += "SUBSYSTEM==\"scsi_generic\", ATTRS{vendor}==\"Varno*\", MODE=\"0660\"\n";
    return text;
}

// A system tree and an installer tree in one temporary folder, with the launcher recorded.
struct DriverTree {
    // Deleted with everything in it when the tree goes out of scope, so each tree starts as a
    // system with no rules and no installer.
    QTemporaryDir root;
    DriverCheckSettings settings;
    // Program and arguments of each launcher call, in order; empty means that no installer was
    // started.
    std::vector<std::pair<QString, QStringList>> launched;
    // What the recording launcher returns, success with exit status 0 unless a test changes it. It
    // is read at the time of the call, so it can be set after construction but must be set before
    // the check.
    InstallerRun launcherRun{InstallerRun::End::Finished, 0, QString()};

    // Only sets paths and creates no file. The component name becomes part of the helper's path,
    // which lets a test put spaces, quotes or shell characters there.
    explicit DriverTree(const QString& componentName = QStringLiteral("varno-component"))
    {
        settings.installedRules = root.filePath(QStringLiteral("etc/udev/rules.d/60-varno-scsi.rules"));
        settings.packagedRules = root.filePath(QStringLiteral("usr/lib/udev/rules.d/60-varno-scsi.rules"));
        settings.componentDirectory = root.filePath(QStringLiteral("share/") + componentName);
        // The lambda holds a pointer to this object, so a tree has to stay where it was built
        // while its settings are in use.
        settings.launcher = [this](const QString& program, const QStringList& arguments) {
            launched.emplace_back(program, arguments);
            return launcherRun;
        };
    }
    void install(const char* versionLine) { writeFile(settings.installedRules, rules(versionLine)); }
    void installPackaged(const char* versionLine) { writeFile(settings.packagedRules, rules(versionLine)); }
    // Writes the installer's copy of the rules, whose version the installed one is measured
    // against. This also creates the component folder, but not the helper, so an installer can
    // have rules and still lack its program.
    void package(const char* versionLine)
    {
        writeFile(QDir(settings.componentDirectory).filePath(settings.componentRulesName), rules(versionLine));
    }
    QString helper() const { return QDir(settings.componentDirectory).filePath(settings.helperName); }
    // Only the file's presence matters: the recording launcher never runs it, so it gets no
    // execute permission.
    void addHelper() { writeFile(helper(), "#!helper\n"); }
};

// The value is trimmed at both ends but keeps inner blanks, as in "2.1 beta". The space after # is
// optional, the line may be indented, and the first version line wins. A line without a value
// counts as no version.
TEST(DriverCheck, BundleVersionLine)
{
    QTemporaryDir dir;
    struct Case { const char* content; std::optional<QString> version; };
    const Case cases[] = {
        {"# version: 1.2.0\n", QStringLiteral("1.2.0")},
        {"#version:1.0b   \n", QStringLiteral("1.0b")},
        {"# comment\n  # Version:  2.1 beta\n", QStringLiteral("2.1 beta")},
        {"# version: 1\n# version: 2\n", QStringLiteral("1")},
        {"# no version here\n", std::nullopt},
        {"# version:\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        // The cases share one path, so a shorter content must fully replace the longer one before
        // it; writeFile truncates for that.
        const QString path = dir.filePath(QStringLiteral("rules"));
        writeFile(path, c.content);
        EXPECT_EQ(getBundleVersion(path), c.version) << c.content;
    }
    // A file that does not exist gives the same answer as one without a version line.
    EXPECT_EQ(getBundleVersion(dir.filePath(QStringLiteral("missing"))), std::nullopt);
}

struct VersionCase {
    const char* name;
    const char* installed;   // version line of the installed rules, nullptr: no such line
    const char* packaged;    // version line of the installer's rules, nullptr: no such line
    // Expected from both isKernelExtensionInstalled and CheckForScsiDriver.
    bool current;
};

class DriverVersions : public ::testing::TestWithParam<VersionCase> {};

// Rules are out of date only if both sides have a version and the installer's sorts after the
// installed one as text. With 1.9 installed and 1.10 packaged, the third characters decide: 9
// sorts after 1, so the installed rules count as current. The other way round they do not.
TEST_P(DriverVersions, ComparedAsCaseInsensitiveText)
{
    testApp();
    const VersionCase& c = GetParam();
    DriverTree tree;
    tree.install(c.installed);
    tree.package(c.packaged);
    tree.addHelper();
    EXPECT_EQ(isKernelExtensionInstalled(tree.settings), c.current);

    // Position 2 is the Cancel button of the question. When the rules are current no box appears
    // and the answer stays unused.
    ScriptedUser user({2});
    EXPECT_EQ(CheckForScsiDriver(tree.settings), c.current);
    // Asked, and told what was not installed when declined.
    EXPECT_EQ(user.seen.size(), c.current ? 0u : 2u);
    // Holds in both outcomes: current rules need no installer, and a declined question must not
    // start one.
    EXPECT_TRUE(tree.launched.empty());
}

// The case's name becomes the end of the test's name, so it must be unique and consist of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, DriverVersions,
    ::testing::Values(
        VersionCase{"Equal", "# version: 1.2.0", "# version: 1.2.0", true},
        VersionCase{"PackageNewer", "# version: 1.2.0", "# version: 1.2.1", false},
        VersionCase{"PackageOlder", "# version: 1.2.1", "# version: 1.2.0", true},
        VersionCase{"TenAgainstNineIsText", "# version: 1.9", "# version: 1.10", true},
        VersionCase{"NineAgainstTen", "# version: 1.10", "# version: 1.9", false},
        VersionCase{"CaseIgnored", "# version: 1.0B", "# version: 1.0b", true},
        VersionCase{"PackageWithoutVersion", "# version: 1.0", nullptr, true},
        VersionCase{"InstalledWithoutVersion", nullptr, "# version: 9.9", true},
        VersionCase{"EmptyPackageVersion", "# version: 1.0", "# version:", true}),
    [](const ::testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

// With no installer folder there is no version to compare with, so the presence of installed rules
// is enough, whatever their version.
TEST(DriverCheck, InstalledRulesWithoutInstallerOpenTheWindow)
{
    testApp();
    DriverTree tree;
    tree.install("# version: 1.0");
    ScriptedUser user;
    EXPECT_TRUE(CheckForScsiDriver(tree.settings));
    EXPECT_TRUE(user.seen.empty());

    // An installer folder without its rules file has no version: current as well.
    QDir().mkpath(tree.settings.componentDirectory);
    EXPECT_TRUE(CheckForScsiDriver(tree.settings));
    EXPECT_TRUE(user.seen.empty());
}

// The Debian package installs the rules in /usr/lib/udev/rules.d; a file of the same name in
// /etc/udev/rules.d is the one udev reads, and the one whose version counts.
TEST(DriverCheck, RulesOfTheSystemPackageCountUnlessEtcOverridesThem)
{
    testApp();
    struct Case {
        const char* name;
        const char* etc;      // version line of the rules in /etc, nullptr: none there
        const char* packaged; // the same in /usr/lib
        bool installed;
    };
    // The installer's version is 1.0 in each case. In the fourth, /usr/lib has 1.0 too, but the
    // 0.9 in /etc hides it, so the rules count as not installed.
    const Case cases[] = {
        {"none", nullptr, nullptr, false},
        {"packaged only, current", nullptr, "# version: 1.0", true},
        {"packaged only, older", nullptr, "# version: 0.9", false},
        {"etc older overrides packaged", "# version: 0.9", "# version: 1.0", false},
        {"etc current, packaged older", "# version: 1.0", "# version: 0.9", true},
    };
    for (const Case& c : cases) {
        // A new tree for each case, since files left by the case before would change which rules
        // take effect.
        DriverTree tree;
        tree.package("# version: 1.0");
        if (c.etc)
            tree.install(c.etc);
        if (c.packaged)
            tree.installPackaged(c.packaged);
        EXPECT_EQ(isKernelExtensionInstalled(tree.settings), c.installed) << c.name;
        // The path of the file that decides, or an empty string when neither folder has one.
        EXPECT_EQ(effectiveRules(tree.settings),
                  c.etc ? tree.settings.installedRules : c.packaged ? tree.settings.packagedRules : QString())
            << c.name;
    }
}

TEST(DriverCheck, MissingRulesAskEvenWithoutInstaller)
{
    testApp();
    ContextMarkingTranslator translator;
    // The marker puts the translation context in front of each translated text, so the "[QObject]"
    // expected below shows that the text went through translation and in which context.
    QCoreApplication::installTranslator(&translator);
    DriverTree tree;
    ScriptedUser user({2});
    EXPECT_FALSE(CheckForScsiDriver(tree.settings));
    // Translators belong to the whole application, and other tests expect unmarked texts. The
    // boxes recorded so far keep their prefix.
    QCoreApplication::removeTranslator(&translator);

    // The question, then what was not installed (the installer is missing here: reinstall).
    ASSERT_EQ(user.seen.size(), 2u);
    const SeenBox& box = user.seen[0];
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_EQ(box.text, QStringLiteral("[QObject]This is the first time you use Pellix drive with this computer."));
    EXPECT_EQ(user.seen[1].text, QStringLiteral("[QObject]The system components were not installed."));
    EXPECT_TRUE(user.seen[1].informative.contains(QStringLiteral("Please reinstall the updater.")));
    EXPECT_EQ(box.informative,
              QStringLiteral("[QObject]The use of the Pellix drive requires the installation of new system "
                             "components.\nPlease click on the 'Install' button to authorize "
                             "installation of these components."));
    EXPECT_EQ(box.captions, (std::vector<QString>{QStringLiteral("[QObject]Install"),
                                                  QStringLiteral("[QObject]Cancel"), QString()}));
    // Positions count from 1 in the order of the captions: Install is the default button, and
    // Cancel is what closing the box amounts to. The scripted answers use the same numbers.
    EXPECT_EQ(box.defaultPosition, 1);
    EXPECT_EQ(box.cancelPosition, 2);
    EXPECT_TRUE(tree.launched.empty());
}

// Cancel ends the program with a word: the rule that was not installed, and the command that
// installs it later, the installer's path quoted as a shell reads it back.
TEST(DriverCheck, CancelSaysWhatWasNotInstalledAndTheCommandForLater)
{
    testApp();
    struct Case {
        const char* name;
        QString component;
        QString command; // after the helper's folder; empty: the installer is missing
    };
    // The second command ends in a quote because the whole path is quoted, so the closing quote
    // follows the helper's name.
    const Case cases[] = {
        {"plain path", QStringLiteral("varno-component"), QStringLiteral("/install-varno-component")},
        {"path with quotes and spaces", QStringLiteral("my 'odd' dir"), QStringLiteral("/install-varno-component'")},
        {"installer missing", QStringLiteral("varno-component"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DriverTree tree(c.component);
        tree.package("# version: 1.0");
        // The rules copy alone does not make an installer: without the helper the notice must ask
        // for a reinstall instead of giving a command.
        if (!c.command.isEmpty())
            tree.addHelper();
        // Cancel on the question, then OK on the notice.
        ScriptedUser user({2, 1});
        EXPECT_FALSE(CheckForScsiDriver(tree.settings));
        EXPECT_TRUE(tree.launched.empty());
        ASSERT_EQ(user.seen.size(), 2u);
        const SeenBox& notice = user.seen[1];
        EXPECT_EQ(notice.icon, QMessageBox::Information);
        EXPECT_EQ(notice.text, QStringLiteral("The system components were not installed."));
        EXPECT_EQ(notice.captions, (std::vector<QString>{QStringLiteral("OK"), QString(), QString()}));
        // The notice contains a path, which must appear as written and not be read as rich text.
        EXPECT_TRUE(notice.plainText);
        EXPECT_TRUE(notice.informative.startsWith(QStringLiteral("Without the udev rule ") + tree.settings.installedRules))
            << notice.informative.toStdString();
        const QStringList lines = notice.informative.split(QLatin1Char('\n'));
        if (c.command.isEmpty()) {
            EXPECT_TRUE(notice.informative.endsWith(QStringLiteral("Please reinstall the updater.")));
        } else {
            const QString helper = tree.helper();
            // A single quote cannot stand inside single quotes in a shell, so each one closes the
            // quoting, adds an escaped quote and opens it again: my 'odd' dir becomes 'my
            // '\''odd'\'' dir'. A plain path is expected without quotes.
            const QString quoted = helper.contains(QLatin1Char('\''))
                                       ? QStringLiteral("'") + QString(helper).replace(QStringLiteral("'"), QStringLiteral("'\\''")) + QStringLiteral("'")
                                       : helper;
            EXPECT_EQ(lines.constLast(), QStringLiteral("pkexec ") + quoted);
            EXPECT_TRUE(lines.constLast().endsWith(c.command));
        }
    }
}

TEST(DriverCheck, InstallStartsPkexecWithTheHelperPathUnchanged)
{
    testApp();
    // Spaces, quotes and shell characters in the installer's path reach pkexec as one argument.
    DriverTree tree(QStringLiteral("my \"odd\" 'component' $(true); dir"));
    tree.package("# version: 1.0");
    tree.addHelper();
    ScriptedUser user({1});
    // False even though the launcher reports exit status 0: a finished installer does not make
    // this call answer that the rules are in place. The recorder has written none.
    EXPECT_FALSE(CheckForScsiDriver(tree.settings));
    ASSERT_EQ(tree.launched.size(), 1u);
    EXPECT_EQ(tree.launched[0].first, QStringLiteral("pkexec"));
    // A list of exactly one element: no shell splits or expands the path, so it must be passed
    // without the quoting used in the texts for the user.
    EXPECT_EQ(tree.launched[0].second, QStringList{QFileInfo(tree.helper()).absoluteFilePath()});
    EXPECT_TRUE(tree.launched[0].second[0].contains(QStringLiteral("my \"odd\" 'component' $(true); dir/")));
    EXPECT_EQ(user.seen.size(), 1u) << "no error box after a started installer";
}

TEST(DriverCheck, InstallFailureShowsTheErrorBoxWithWhyAndTheCommandByHand)
{
    testApp();
    using End = InstallerRun::End;
    struct Case {
        const char* name;
        bool withHelper;
        InstallerRun run;
        // Expected launcher calls: without the helper there is nothing to start, so the launcher
        // must not be called at all.
        size_t launches;
        QString why;
    };
    // pkexec itself exits with 126 when its dialog is dismissed and with 127 when authorisation
    // fails, so both give the same reason. Another status, such as the 1 here, is reported as the
    // installer's own. An exit code of -1 goes with runs that have no exit status.
    const Case cases[] = {
        {"no installer", false, {End::Finished, 0, {}}, 0, {}},
        {"no pkexec", true, {End::Missing, -1, {}}, 1,
         QStringLiteral("pkexec, which asks for the administrator's permission, is not installed.")},
        {"pkexec cannot start", true, {End::NotStarted, -1, {}}, 1,
         QStringLiteral("pkexec, which asks for the administrator's permission, could not be started.")},
        {"dialog dismissed", true, {End::Finished, 126, {}}, 1, QStringLiteral("The authorisation was refused.")},
        {"not authorised", true, {End::Finished, 127, QStringLiteral("Error executing command")}, 1,
         QStringLiteral("The authorisation was refused.")},
        {"installer failed", true, {End::Finished, 1, QStringLiteral("cannot write /etc/udev")}, 1,
         QStringLiteral("The installer failed (exit status 1); its output is in the log.")},
        {"no answer in time", true, {End::TimedOut, -1, {}}, 1,
         QStringLiteral("The authorisation was not given in time.")},
    };
    for (const Case& c : cases) {
        // The quotes in the folder's name make each printed command go through the quoting checked
        // at the end of the loop.
        DriverTree tree(QStringLiteral("odd 'component'"));
        if (c.withHelper) {
            tree.package("# version: 1.0");
            tree.addHelper();
        }
        tree.launcherRun = c.run;
        // Install on the question, then OK on the error box.
        ScriptedUser user({1, 1});
        EXPECT_FALSE(CheckForScsiDriver(tree.settings)) << c.name;
        EXPECT_EQ(tree.launched.size(), c.launches) << c.name;
        ASSERT_EQ(user.seen.size(), 2u) << c.name;
        const SeenBox& error = user.seen[1];
        EXPECT_EQ(error.icon, QMessageBox::Critical);
        EXPECT_EQ(error.text, QStringLiteral("System component installation error."));
        // Blank lines separate the parts: a fixed summary, the reason, and the command to run by
        // hand. Without a helper only the summary and the advice to reinstall remain.
        const QStringList parts = error.informative.split(QStringLiteral("\n\n"));
        ASSERT_GE(parts.size(), 2) << c.name << error.informative.toStdString();
        EXPECT_EQ(parts[0], QStringLiteral("The installation of the required system components cannot be done."));
        EXPECT_EQ(error.captions, (std::vector<QString>{QStringLiteral("OK"), QString(), QString()}));
        EXPECT_EQ(error.defaultPosition, 1);
        if (!c.withHelper) {
            // Nothing to run by hand: the updater's own files are incomplete.
            ASSERT_EQ(parts.size(), 2);
            EXPECT_TRUE(parts[1].contains(QStringLiteral("Please reinstall the updater."))) << parts[1].toStdString();
            continue;
        }
        ASSERT_EQ(parts.size(), 3) << error.informative.toStdString();
        EXPECT_EQ(parts[1], c.why) << c.name;
        // The helper's path, quoted so that a shell reads it back unchanged.
        const QString helper = QFileInfo(tree.helper()).absoluteFilePath();
        QString quoted = helper;
        quoted.replace(QStringLiteral("'"), QStringLiteral("'\\''"));
        // The outer quotes are added here, after the inner ones were escaped; escaping the
        // finished string would break the outer pair as well.
        EXPECT_EQ(parts[2], QStringLiteral("To install them by hand, run this command as root:\n'") + quoted
                                + QStringLiteral("'"))
            << c.name;
    }
}

// The default launcher runs the elevator to its end and reports how it ended.
TEST(DriverCheck, InstallerRunTellsHowTheProgramEnded)
{
    testApp();
    using End = InstallerRun::End;
    struct Case {
        QString program;
        QStringList arguments;
        int timeoutMs;
        End end;
        int exitCode;
        QString output;
    };
    // A program that cannot be found is told apart from one that ran and failed: false is Finished
    // with exit status 1. The 30000 ms are just an upper limit for quick commands, while sleep
    // would need 30 s and is cut off after 300 ms.
    const Case cases[] = {
        {QStringLiteral("pellix-no-such-elevator"), {}, 30000, End::Missing, -1, {}},
        {QStringLiteral("/bin/echo"), {QStringLiteral("installed")}, 30000, End::Finished, 0,
         QStringLiteral("installed\n")},
        {QStringLiteral("false"), {}, 30000, End::Finished, 1, {}},
        {QStringLiteral("/bin/sleep"), {QStringLiteral("30")}, 300, End::TimedOut, -1, {}},
    };
    for (const Case& c : cases) {
        // Calls the real launcher function, so these programs are in fact started.
        const InstallerRun run = runInstaller(c.program, c.arguments, c.timeoutMs);
        EXPECT_EQ(run.end, c.end) << c.program.toStdString();
        EXPECT_EQ(run.exitCode, c.exitCode) << c.program.toStdString();
        EXPECT_EQ(run.output, c.output) << c.program.toStdString();
    }
}

TEST(DriverCheck, DefaultComponentDirectoryIsBesideTheExecutable)
{
    testApp();
    // The paths are compared as text, so the ".." has to be resolved first: an executable in
    // /opt/x/bin gives /opt/x/libexec/pellix-updater/varno-component.
    const QString expected = QDir::cleanPath(QCoreApplication::applicationDirPath()
                                             + QStringLiteral("/../libexec/pellix-updater/varno-component"));
    EXPECT_EQ(DriverCheckSettings::defaults().componentDirectory, expected);
    EXPECT_EQ(DriverCheckSettings::defaults().installedRules,
              QStringLiteral("/etc/udev/rules.d/60-varno-scsi.rules"));
}

// The helper installs the component's own files and nothing a caller names.
TEST(DriverCheck, HelperInstallsTheRulesUnderADestination)
{
    QTemporaryDir dest;
    QProcess helper;
    // INSTALL_HELPER must be a string literal, as QStringLiteral takes nothing else. The
    // destination option puts the etc tree under the temporary folder, so the test writes nothing
    // to the real /etc.
    helper.start(QStringLiteral(INSTALL_HELPER), {QStringLiteral("--destdir"), dest.path()});
    ASSERT_TRUE(helper.waitForFinished(int(kWaitLimit.count())));
    EXPECT_EQ(helper.exitCode(), 0) << helper.readAllStandardError().toStdString();

    // The sources are looked up beside the helper, and the installed copies must match them byte
    // for byte.
    const QString componentDir = QFileInfo(QStringLiteral(INSTALL_HELPER)).absolutePath();
    for (const auto& [source, target] :
         {std::pair{"60-varno-scsi.rules", "etc/udev/rules.d/60-varno-scsi.rules"},
          std::pair{"varno-sg.conf", "etc/modules-load.d/varno-sg.conf"}}) {
        QFile expected(componentDir + "/" + source), installed(dest.filePath(target));
        ASSERT_TRUE(expected.open(QIODevice::ReadOnly)) << source;
        ASSERT_TRUE(installed.open(QIODevice::ReadOnly)) << target;
        EXPECT_EQ(installed.readAll(), expected.readAll()) << target;
    }
    // Tied to the version line of the component's rules file: raising the version there means
    // changing it here too.
    EXPECT_EQ(getBundleVersion(dest.filePath(QStringLiteral("etc/udev/rules.d/60-varno-scsi.rules"))),
              QStringLiteral("1.1"));

    QProcess wrong;
    // A bare path is not an accepted argument: the helper has to end with exit status 2.
    wrong.start(QStringLiteral(INSTALL_HELPER), {QStringLiteral("/etc/passwd")});
    ASSERT_TRUE(wrong.waitForFinished(int(kWaitLimit.count())));
    EXPECT_EQ(wrong.exitCode(), 2);
}

} // namespace
