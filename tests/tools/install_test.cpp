// cmake --install into a temporary prefix: both programs, the window's desktop entry and icon,
// the manual pages, and the system component where the installed window's driver check looks.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "support/processes.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// A missing path gives false here. The regular-file test is needed as well as access(), because
// X_OK also succeeds on a folder that may be searched. The answer is for the user running the
// test.
bool isExecutable(const fs::path& path)
{
    return fs::is_regular_file(path) && ::access(path.c_str(), X_OK) == 0;
}

// The value of `key` in a desktop entry's text; empty when absent.
std::string desktopValue(const std::string& entry, const std::string& key)
{
    // The line break in front pins the key to the start of a line and the "=" ends it, so "Name"
    // matches neither "GenericName=" nor "Name[de]=".
    const std::string start = "\n" + key + "=";
    // The text gets a line break in front too, so that a key on its very first line can be found.
    const size_t at = ("\n" + entry).find(start);
    if (at == std::string::npos)
        return "";
    // `at` counts from the added line break, one more than in `entry`, hence the minus one. For
    // "Type=Application" and the key "Type", `start` has 6 characters and `at` is 0, so `from` is
    // 5, the "A" of the value.
    const size_t from = at + start.size() - 1;
    // On a last line without a line break find gives npos; the count is then far too large and
    // substr cuts it at the end of the text.
    return entry.substr(from, entry.find('\n', from) - from);
}

// One installation serves the whole suite: it is made before the first test and shared through
// static members, so a test must leave the installed tree as it found it. Tests that write, such
// as the purge one, use a folder of their own.
class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        prefix = new TempDir;
        // The result is only kept here; SetUp judges it before a test body runs.
        install = runProgram(prefix->path(), {CMAKE_COMMAND, "--install", BUILD_DIR, "--prefix",
                                              prefix->path() + "/usr"});
    }
    static void TearDownTestSuite()
    {
        delete prefix;
        prefix = nullptr;
    }
    // A fatal failure in SetUp keeps the test body from running, so a failed installation is
    // reported with cmake's own output and not as a string of absent files.
    void SetUp() override { ASSERT_EQ(install.status, 0) << install.out << install.err; }

    // Dereferences `prefix`, so it may be called only between SetUpTestSuite and
    // TearDownTestSuite.
    static fs::path root() { return fs::path(prefix->path()) / "usr"; }

    static TempDir* prefix;
    static RunResult install;
};

TempDir* Installed::prefix = nullptr;
RunResult Installed::install;

TEST_F(Installed, EveryFileLandsInItsPlace)
{
    for (const char* program : {"bin/pellixctl", "bin/pellix-updater",
                                "libexec/pellix-updater/varno-component/install-varno-component"})
        EXPECT_TRUE(isExecutable(root() / program)) << program;
    for (const char* file : {"share/applications/com.varno.pellixupdater.desktop",
                             "share/icons/hicolor/scalable/apps/pellix-updater.svg",
                             "share/man/man1/pellixctl.1", "share/man/man1/pellix-updater.1",
                             "share/bash-completion/completions/pellixctl",
                             "share/zsh/vendor-completions/_pellixctl",
                             "share/fish/vendor_completions.d/pellixctl.fish",
                             "share/mime/packages/pellix-updater.xml",
                             "libexec/pellix-updater/varno-component/60-varno-scsi.rules",
                             "libexec/pellix-updater/varno-component/varno-sg.conf"})
        EXPECT_TRUE(fs::is_regular_file(root() / file)) << file;
}

TEST_F(Installed, TheWindowFindsItsSystemComponentBesideItself)
{
    // The driver check's default: ../libexec/pellix-updater/varno-component from the executable.
    const fs::path component = root() / "bin" / ".." / "libexec" / "pellix-updater" / "varno-component";
    EXPECT_TRUE(isExecutable(component / "install-varno-component"));
    EXPECT_NE(readWholeFile(component / "60-varno-scsi.rules").find("# version:"), std::string::npos);
}

TEST_F(Installed, TheDesktopEntryStartsTheWindowWithItsIcon)
{
    const std::string entry = readWholeFile(root() / "share/applications/com.varno.pellixupdater.desktop");
    // rfind with position 0 can match only at the very start, so nothing may stand before the
    // group header.
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_EQ(desktopValue(entry, "Type"), "Application");
    EXPECT_FALSE(desktopValue(entry, "Name").empty());
    // The program, given the file a file manager opens with it.
    const std::string exec = desktopValue(entry, "Exec");
    EXPECT_EQ(exec, "pellix-updater --package %f");
    // The program is the text before the first blank, "pellix-updater" here. An empty value would
    // leave the bin folder itself, which isExecutable refuses.
    EXPECT_TRUE(isExecutable(root() / "bin" / exec.substr(0, exec.find(' '))));
    EXPECT_EQ(desktopValue(entry, "MimeType"), "application/x-pellix-update-package;");
    // The entry names its icon without folder or extension, so both are added to reach the file.
    EXPECT_TRUE(fs::is_regular_file(root() / "share/icons/hicolor/scalable/apps" /
                                    (desktopValue(entry, "Icon") + ".svg")));
    EXPECT_EQ(desktopValue(entry, "Terminal"), "false");
}

TEST_F(Installed, ThePackagesMimeTypeMatchesTheDesktopEntry)
{
    const std::string mime = readWholeFile(root() / "share/mime/packages/pellix-updater.xml");
    EXPECT_NE(mime.find("<mime-type type=\"application/x-pellix-update-package\">"), std::string::npos);
    EXPECT_NE(mime.find("<glob pattern=\"pellixupdate.cab\""), std::string::npos);
    // The quote before the dot keeps the two patterns apart: neither search can be met by the
    // other's glob.
    EXPECT_NE(mime.find("<glob pattern=\".pellixupdate.cab\""), std::string::npos);
}

TEST_F(Installed, TheInstalledToolRunsAndTheManualPagesRender)
{
    // Run before the groff check, so that the tool is tested even where the pages can't be.
    const RunResult version = runProgram(prefix->path(), {(root() / "bin/pellixctl").string(), "--version"});
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_NE(version.out.find("pellixctl"), std::string::npos);

    if (!isExecutable("/usr/bin/groff"))
        GTEST_SKIP() << "groff is not installed";
    for (const char* page : {"pellixctl.1", "pellix-updater.1"}) {
        // -ww turns on all warnings and -z drops the formatted output. A warning need not change
        // the exit status, which is why standard error must be empty too.
        const RunResult r = runProgram(prefix->path(), {"/usr/bin/groff", "-man", "-ww", "-z",
                                                        (root() / "share/man/man1" / page).string()});
        EXPECT_EQ(r.status, 0) << page;
        EXPECT_EQ(r.err, "") << page; // every warning is a mistake in the page
    }
}

// The synopsis as a terminal shows it: an option is never hyphenated nor parted from its argument
// at the end of a line, however narrow the terminal.
TEST_F(Installed, TheSynopsisKeepsEveryOptionWhole)
{
    if (!isExecutable("/usr/bin/groff"))
        GTEST_SKIP() << "groff is not installed";
    for (const char* page : {"pellixctl.1", "pellix-updater.1"}) {
        for (const char* width : {"-rLL=50n", "-rLL=60n", "-rLL=80n"}) {
            // -rLL sets the line length. -P hands -cbou to the terminal driver, which then writes
            // no colour, bold or underline sequences that would get into the text compared below.
            const RunResult r = runProgram(prefix->path(), {"/usr/bin/groff", "-man", "-Tutf8", width, "-P-cbou",
                                                            (root() / "share/man/man1" / page).string()});
            ASSERT_EQ(r.status, 0) << page;
            const size_t from = r.out.find("SYNOPSIS");
            const size_t to = r.out.find("DESCRIPTION");
            ASSERT_TRUE(from != std::string::npos && to != std::string::npos && from < to) << page;
            std::istringstream synopsis(r.out.substr(from, to - from));
            for (std::string line; std::getline(synopsis, line);) {
                // An option parted from its argument leaves "[--package" on one line and "FILE]"
                // on the next: one opening bracket against no closing one on the first.
                EXPECT_EQ(std::count(line.begin(), line.end(), '['), std::count(line.begin(), line.end(), ']'))
                    << page << " " << width << ": " << line;
                // U+2010, the hyphen groff puts in when it breaks a word, takes three bytes in
                // UTF-8, hence the 3. The size test keeps the subtraction from wrapping on shorter
                // lines.
                EXPECT_FALSE(line.size() >= 3 && line.compare(line.size() - 3, 3, "\u2010") == 0)
                    << page << " " << width << ": " << line;
            }
        }
    }
}

// The Debian package's maintainer scripts, run as dpkg runs them for an installation into another
// root (DPKG_ROOT): the component's copies in /etc that the helper installed go on purge, and only
// those; the running system is never touched from there.
TEST_F(Installed, PurgeRemovesTheHelpersCopiesAndNothingElse)
{
    const std::string scripts = SOURCE_DIR "/data/debian/";
    const std::string helper = (root() / "libexec/pellix-updater/varno-component/install-varno-component").string();
    // Both paths are relative on purpose: joined to the target with "/", an absolute one would
    // replace it and point into the running system.
    const char* rules = "etc/udev/rules.d/60-varno-scsi.rules";
    const char* modules = "etc/modules-load.d/varno-sg.conf";
    struct Case {
        const char* what;
        const char* action;
        bool byHelper;  // the files come from the helper, else they are the administrator's own
        bool removed;
    };
    const Case cases[] = {
        {"purge after the helper", "purge", true, true},
        {"remove keeps them for a reinstallation", "remove", true, false},
        {"purge keeps the administrator's own", "purge", false, false},
    };
    for (const Case& c : cases) {
        // A fresh root for each case, so that no files are left over from the one before.
        TempDir target;
        const fs::path at(target.path());
        if (c.byHelper) {
            const RunResult installed = runProgram(target.path(), {helper, "--destdir", target.path()});
            ASSERT_EQ(installed.status, 0) << c.what << installed.err;
        } else {
            for (const char* file : {rules, modules}) {
                fs::create_directories((at / file).parent_path());
                std::ofstream(at / file) << "# written by the administrator\nsg\n";
            }
        }
        // Without this a file that was never there would pass for one that purge removed.
        ASSERT_TRUE(fs::exists(at / rules) && fs::exists(at / modules)) << c.what;
        const RunOptions inRoot{{"DPKG_ROOT=" + target.path()}, ""};
        // The package is configured before postrm runs, and postrm gets the same DPKG_ROOT.
        const RunResult configured = runProgram(target.path(), {"/bin/sh", scripts + "postinst", "configure"}, inRoot);
        EXPECT_EQ(configured.status, 0) << c.what << configured.err;
        const RunResult r = runProgram(target.path(), {"/bin/sh", scripts + "postrm", c.action}, inRoot);
        EXPECT_EQ(r.status, 0) << c.what << r.err;
        // Both files must share the same fate: for "remove", `removed` is false, so both must
        // still exist.
        for (const char* file : {rules, modules})
            EXPECT_EQ(fs::exists(at / file), !c.removed) << c.what << ": " << file;
    }
}

} // namespace
