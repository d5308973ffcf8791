// The built window program, offscreen: while only a start-up dialog or message box is shown (no
// operation can run), SIGTERM, SIGINT and SIGHUP end it at once and cleanly.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <thread>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/processes.h"
#include "support/test_packages.h"

namespace {

// Whether `pid` catches `signal` (its handler is installed).
bool catches(pid_t pid, int signal)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    }
    return false;
}

// Waits at most `seconds` for the process; its wait status, or -1 when it had to be killed.
int waitBounded(pid_t pid, int seconds)
{
    int status = 0;
    if (waitForProcess(pid, status, std::chrono::seconds(seconds)))
        return status;
    ::kill(pid, SIGKILL);
    waitForProcess(pid, status, kWaitLimit);
    return -1;
}

TEST(StartupSignals, EndTheProgramWhileOnlyAStartUpMessageIsShown)
{
    struct Case {
        const char* name;
        int signal;
        bool demoWithBrokenPackage; // else: no package at all, so the file dialog is open
    };
    const Case cases[] = {
        {"SIGTERM at the file dialog", SIGTERM, false},
        {"SIGINT at the file dialog", SIGINT, false},
        {"SIGHUP at the file dialog", SIGHUP, false},
        {"SIGTERM at the package error box", SIGTERM, true},
        {"SIGINT at the package error box", SIGINT, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const std::string root = dir.path().toStdString();
        QDir(dir.path()).mkpath(QStringLiteral("home"));
        QDir(dir.path()).mkpath(QStringLiteral("tmp"));
        QDir(dir.path()).mkpath(QStringLiteral("work"));
        QDir(dir.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const std::string disk = root + "/disk.img";
        ASSERT_TRUE(makeDiskImage(disk, 0x12));
        {
            std::ofstream junk(root + "/broken.cab");
            junk << "not a package";
        }

        std::vector<std::string> argv{UPDATER_PATH};
        if (c.demoWithBrokenPackage)
            argv.insert(argv.end(), {"--demo", "--package", root + "/broken.cab"});
        else
            argv.insert(argv.end(), {"--emulate", disk});
        RunOptions options;
        options.env = {"QT_QPA_PLATFORM=offscreen", "HOME=" + root + "/home",
                       "XDG_CONFIG_HOME=" + root + "/home/.config", "TMPDIR=" + root + "/tmp", "XDG_RUNTIME_DIR=" + root + "/runtime",
                       "PELLIX_EMULATE="};
        options.cwd = root + "/work";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const pid_t pid = spawnProgram(argv, options, &actions);
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_GT(pid, 0);

        // Its handler is installed before any dialog: the signal is then taken by the program,
        // whether the dialog is already on screen or about to be.
        bool ready = false;
        for (int i = 0; i < 1500 && !ready; ++i) {
            ready = catches(pid, c.signal);
            if (!ready)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(ready) << "the program never installed its handler";
        ::kill(pid, c.signal);
        const int status = waitBounded(pid, 30);
        ASSERT_NE(status, -1) << "still running 30 s after the signal";
        EXPECT_TRUE(WIFEXITED(status)) << "ended by the signal itself, not by the program";
        EXPECT_EQ(WEXITSTATUS(status), 0);
        // The demo's temporary files went with it.
        EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("tmp"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }
}

} // namespace
