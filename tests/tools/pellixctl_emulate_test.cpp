// pellixctl emulate serve: the command around the iSCSI target, started as a user starts it.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <regex>
#include <thread>

#include "emulator/factory.h"
#include "support/iscsi_initiator.h"
#include "support/temp_dir.h"
#include "support/processes.h"

using namespace VarnoEmulator;

namespace {

struct EmulateServe : ::testing::Test {
    TempDir dir;
    std::string image = dir.file("disk.img");
    std::string out = dir.file("serve.out");
    pid_t pid = -1;

    void SetUp() override { ASSERT_EQ(makeFactoryImage(image, FactorySettings()), frOk); }

    void TearDown() override
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            waitExitStatus(pid);
        }
    }

    // Starts the server on a free loopback port; the port it listens on, 0 when it did not say.
    uint16_t start()
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        pid = spawnPellixctl({"emulate", "serve", image, "--listen", "127.0.0.1:0"}, {}, &actions);
        posix_spawn_file_actions_destroy(&actions);
        const std::regex listening("Listening on 127\\.0\\.0\\.1:([0-9]+) ");
        // The line comes as soon as the socket is bound; the bound only guards a broken build.
        for (int i = 0; i < 1000 && pid > 0; ++i) {
            std::smatch match;
            const std::string text = readWholeFile(out);
            if (std::regex_search(text, match, listening))
                return uint16_t(std::stoul(match[1]));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 0;
    }

    int stop(int signal)
    {
        ::kill(pid, signal);
        const int status = waitExitStatus(pid);
        pid = -1;
        return status;
    }
};

TEST_F(EmulateServe, ServesTheImageUntilASignalEndsItCleanly)
{
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const uint16_t port = start();
        ASSERT_NE(port, 0) << readWholeFile(out);
        {
            iscsitest::Initiator initiator;
            ASSERT_TRUE(initiator.connect(port));
            ASSERT_TRUE(initiator.login("iqn.2024-01.com.varno:pellix"));
            const iscsitest::CommandResult inquiry = initiator.command({0x12, 0, 0, 0, 96, 0}, 96);
            ASSERT_EQ(inquiry.status, 0);
            EXPECT_EQ(std::string(inquiry.data.begin() + 8, inquiry.data.begin() + 16), "Varno   ");
            // Still connected when the signal comes.
            EXPECT_EQ(stop(signal), 0);
            EXPECT_TRUE(initiator.closedByTarget());
        }
        EXPECT_NE(readWholeFile(out).find("Stopped after 1 connection"), std::string::npos) << readWholeFile(out);
    }
}

TEST_F(EmulateServe, RefusesWhatItCannotServe)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"listen without a port", {"emulate", "serve", image, "--listen", "127.0.0.1"}, 2, "is not ADDRESS:PORT"},
        {"port out of range", {"emulate", "serve", image, "--listen", "127.0.0.1:65536"}, 2, "is not ADDRESS:PORT"},
        {"a host name", {"emulate", "serve", image, "--listen", "localhost:3260"}, 1, "not an IPv4 or IPv6 address"},
        {"no image", {"emulate", "serve", dir.file("missing.img"), "--listen", "127.0.0.1:0"}, 1, "No such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult run = runPellixctl(dir.path(), c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

} // namespace
