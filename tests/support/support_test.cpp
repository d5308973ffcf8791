// The support library's own promises: temporary folders and files go with the test, and every
// wait ends by its deadline, failing the test rather than hanging it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "support/processes.h"
#include "support/temp_dir.h"
#include "support/waits.h"

namespace {

TEST(TestSupport, TemporaryFoldersAndFilesGoWithTheTest)
{
    // Copies of the paths, since the objects that own them are destroyed at the inner closing
    // brace.
    std::string folder, file;
    {
        TempDir dir;
        folder = dir.path();
        ASSERT_FALSE(folder.empty());
        std::ofstream(dir.file("inside")) << "x";
        TempFile temp({1, 2, 3});
        file = temp.path();
        EXPECT_EQ(temp.contents(), (std::vector<uint8_t>{1, 2, 3}));
        EXPECT_TRUE(std::filesystem::exists(dir.file("inside")));
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_FALSE(std::filesystem::exists(file));
}

// A machine whose administrator requires signed packages keeps its rule to itself: the tests,
// and the programs they start, see an empty administrator's folder (the test main's namespace).
TEST(TestSupport, TheMachinesPolicyNeverReachesATest)
{
    const std::filesystem::path folder("/etc/pellix-updater");
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        GTEST_SKIP() << "this machine has no " << folder << ": nothing to keep from the tests";
    EXPECT_TRUE(std::filesystem::is_empty(folder, error)) << folder << " shows the machine's own files";
    // The programs a test starts see the same.
    const RunResult listed = runProgram(std::filesystem::temp_directory_path().string(), {"/bin/ls", "-A", folder.string()});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, "");
}

TEST(TestSupport, AProgramIsWaitedForUntilItsDeadline)
{
    TempDir dir;
    struct Case {
        const char* name;
        std::vector<std::string> argv;
        int status;
    };
    // Only a normal exit yields its code: exit 3 gives 3, while the signal death and the failed
    // spawn both come back from waitExitStatus as -1.
    for (const Case& c : {Case{"exits 3", {"/bin/sh", "-c", "exit 3"}, 3},
                          Case{"killed by a signal", {"/bin/sh", "-c", "kill -9 $$"}, -1},
                          Case{"not found", {dir.file("no-such-program")}, -1}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runProgram(dir.path(), c.argv).status, c.status);
    }

    // A program that outlives its deadline is killed, and the test fails.
    const pid_t pid = spawnToFiles({"/bin/sleep", "60"}, {}, dir.file("out"), dir.file("err"));
    ASSERT_GT(pid, 0);
    int status = 0;
    // The 60-second sleep far outlasts the 100 ms limit, so waitExitStatus reports a failure of
    // its own; the macro absorbs it and requires its text to contain "killed".
    EXPECT_NONFATAL_FAILURE(status = waitExitStatus(pid, std::chrono::milliseconds(100)), "killed");
    EXPECT_EQ(status, -1);
    // Signal 0 only probes for existence. It would still succeed on an unreaped zombie, so ESRCH
    // shows that the waitpid after the kill took place.
    EXPECT_EQ(::kill(pid, 0), -1); // gone, and reaped
    EXPECT_EQ(errno, ESRCH);
}

TEST(TestSupport, AThreadIsJoinedOrTheHangEndsTheProcess)
{
    std::atomic<bool> ran{false};
    TestThread quick([&ran] { ran = true; });
    quick.join(std::chrono::seconds(30));
    EXPECT_TRUE(ran);

    // The threadsafe style runs the test binary afresh for the death statement instead of only
    // forking a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            std::atomic<bool> release{false};
            TestThread stuck([&release] {
                // Nothing sets release, so join's 100 ms limit has to expire and abort the
                // process.
                while (!release)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            });
            stuck.join(std::chrono::milliseconds(100));
        },
        "did not end within 100 ms");
}

} // namespace
