// pellixctl emulate serve: the command around the iSCSI target and the USB front, started as a
// user starts it, and reached as its owner and as anyone else on the machine would.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>

#include "emulator/factory.h"
#include "support/iscsi_initiator.h"
#include "support/temp_dir.h"
#include "support/test_packages.h"
#include "support/processes.h"

using namespace VarnoEmulator;

namespace {

const std::string kIqn = "iqn.2024-01.com.varno:pellix";

struct EmulateServe : ::testing::Test {
    TempDir dir;
    std::string image = dir.file("disk.img");
    std::string secretFile = image + ".chap-secret";
    std::string out = dir.file("serve.out");
    std::string err = dir.file("serve.err");
    pid_t pid = -1;

    void SetUp() override { ASSERT_EQ(makeFactoryImage(image, FactorySettings()), frOk); }

    void TearDown() override
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            waitExitStatus(pid);
        }
    }

    // Starts the server with `args` after the image and waits for the line that says where it
    // listens; the first group of `listening`, empty when it did not say.
    std::string start(const std::vector<std::string>& args, const std::regex& listening,
                      const RunOptions& options = {})
    {
        std::vector<std::string> argv = {PELLIXCTL_PATH, "emulate", "serve", image};
        argv.insert(argv.end(), args.begin(), args.end());
        pid = spawnToFiles(argv, options, out, err);
        // The line comes as soon as the socket is bound; the bound only guards a broken build.
        for (int i = 0; i < 1000 && pid > 0; ++i) {
            std::smatch match;
            const std::string text = readWholeFile(out);
            if (std::regex_search(text, match, listening))
                return match[1];
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "";
    }

    // An iSCSI server on a free loopback port; its port, 0 when it did not start.
    uint16_t startIscsi(const RunOptions& options = {})
    {
        const std::string port =
            start({"--listen", "127.0.0.1:0"}, std::regex("Listening on 127\\.0\\.0\\.1:([0-9]+) "), options);
        return port.empty() ? 0 : uint16_t(std::stoul(port));
    }

    int stop(int signal)
    {
        ::kill(pid, signal);
        const int status = waitExitStatus(pid);
        pid = -1;
        return status;
    }
};

TEST_F(EmulateServe, ServesTheImageToItsOwnerUntilASignalEndsItCleanly)
{
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const uint16_t port = startIscsi();
        ASSERT_NE(port, 0) << readWholeFile(out) << readWholeFile(err);
        // The secret: new for the run, in a file of the owner's alone, and nowhere in the output.
        struct stat info;
        ASSERT_EQ(::lstat(secretFile.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        EXPECT_EQ(info.st_uid, ::geteuid());
        const std::string secret = readWholeFile(secretFile);
        EXPECT_TRUE(std::regex_match(secret, std::regex("[0-9a-f]{32}"))) << secret;
        EXPECT_EQ(readWholeFile(out).find(secret), std::string::npos);
        EXPECT_NE(readWholeFile(out).find("CHAP user pellix, secret in " + secretFile), std::string::npos)
            << readWholeFile(out);
        {
            iscsitest::Initiator initiator;
            ASSERT_TRUE(initiator.connect(port));
            initiator.chapSecret = secret;
            ASSERT_TRUE(initiator.login(kIqn));
            const iscsitest::CommandResult inquiry = initiator.command({0x12, 0, 0, 0, 96, 0}, 96);
            ASSERT_EQ(inquiry.status, 0);
            EXPECT_EQ(std::string(inquiry.data.begin() + 8, inquiry.data.begin() + 16), "Varno   ");
            // Still connected when the signal comes.
            EXPECT_EQ(stop(signal), 0);
            EXPECT_TRUE(initiator.closedByTarget());
        }
        EXPECT_NE(readWholeFile(out).find("Stopped after 1 connection"), std::string::npos) << readWholeFile(out);
        EXPECT_FALSE(std::filesystem::exists(secretFile)); // gone with the run
        EXPECT_EQ(readWholeFile(err), "");
    }
}

// What another local user can try with the port alone: every login without this run's secret
// is refused and reads nothing, a discovery included.
TEST_F(EmulateServe, NobodyWithoutTheSecretGetsIn)
{
    const uint16_t port = startIscsi();
    ASSERT_NE(port, 0) << readWholeFile(err);
    const std::string secret = readWholeFile(secretFile);
    const std::vector<std::pair<const char*, std::string>> attempts = {
        {"no CHAP", ""},
        {"a wrong secret", std::string(32, '0')},
        {"the secret of an earlier run", "0123456789abcdef0123456789abcdef"},
        {"the secret with a character less", secret.substr(1)},
    };
    for (const auto& [name, tried] : attempts) {
        SCOPED_TRACE(name);
        iscsitest::Initiator initiator;
        ASSERT_TRUE(initiator.connect(port));
        initiator.chapSecret = tried;
        iscsitest::Pdu refusal;
        EXPECT_FALSE(initiator.login(kIqn, {}, &refusal));
        EXPECT_EQ(refusal.u16(36), 0x0201);
        EXPECT_FALSE(initiator.command({0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0}, 512).completed);
    }
    iscsitest::Initiator discovery;
    ASSERT_TRUE(discovery.connect(port));
    iscsitest::Pdu response;
    ASSERT_TRUE(discovery.loginStep(1, 3, true, {{"InitiatorName", "iqn.x:i"}, {"SessionType", "Discovery"}},
                                    response));
    EXPECT_EQ(response.u16(36), 0x0201);
    EXPECT_TRUE(discovery.closedByTarget());
    EXPECT_EQ(stop(SIGINT), 0);
}

// The image is a disk like any other: while it is served, every other program that would write
// or copy it, a second serve included, is refused as busy.
TEST_F(EmulateServe, TheServedImageIsLockedForTheWholeRun)
{
    const std::string package = dir.file("update.cab");
    TestPackage content;
    content.version = 0x13;
    content.images = {makeImage(QStringLiteral("LogOn"), 0x13, 3000, 65536, 3)};
    ASSERT_TRUE(writePackage(QString::fromStdString(package), content));
    const QByteArray before = diskDigest(image);

    ASSERT_NE(startIscsi(), 0) << readWholeFile(err);
    const std::vector<std::vector<std::string>> refused = {
        {"--image", image, "update", "--yes", "--package", package},
        {"--emulate", image, "reset", "--yes", "--package", package},
        {"--emulate", image, "backup", "--output", dir.file("copy.img")},
        {"emulate", "serve", image, "--listen", "127.0.0.1:0"},
        {"emulate", "serve", image, "--usb"},
    };
    for (const auto& args : refused) {
        SCOPED_TRACE(args[2]);
        const RunResult r = runPellixctl(dir.path(), args);
        EXPECT_EQ(r.status, 7) << r.out << r.err;
        EXPECT_NE(r.err.find("the disk is busy"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("complete"), std::string::npos) << r.out;
    }
    EXPECT_EQ(diskDigest(image), before);
    // The refused serve left the running one's secret alone.
    EXPECT_TRUE(std::filesystem::exists(secretFile));
    EXPECT_EQ(stop(SIGINT), 0);
    EXPECT_EQ(runPellixctl(dir.path(), {"--emulate", image, "backup", "--output", dir.file("copy.img")}).status, 0);
}

TEST_F(EmulateServe, ALoginThatNeverEndsIsDroppedAtTheDeadline)
{
    RunOptions options;
    options.env = {"PELLIX_SERVE_LOGIN_TIMEOUT_MS=300"};
    const uint16_t port = startIscsi(options);
    ASSERT_NE(port, 0) << readWholeFile(err);
    // Nine silent peers, one more than there are slots: none of them keeps the owner out.
    std::vector<std::unique_ptr<iscsitest::Initiator>> silent;
    for (int i = 0; i < 9; ++i) {
        silent.push_back(std::make_unique<iscsitest::Initiator>());
        ASSERT_TRUE(silent.back()->connect(port));
    }
    for (auto& peer : silent)
        EXPECT_TRUE(peer->closedByTarget());
    iscsitest::Initiator owner;
    ASSERT_TRUE(owner.connect(port));
    owner.chapSecret = readWholeFile(secretFile);
    EXPECT_TRUE(owner.login(kIqn));
    EXPECT_EQ(stop(SIGINT), 0);
}

// The secret file is made new, never through what lies at its name: a link or another user's
// file there stops the serve; an own file left by a killed run is replaced.
TEST_F(EmulateServe, TheSecretFileIsNeverWrittenThroughALink)
{
    const std::string elsewhere = dir.file("elsewhere");
    {
        std::FILE* f = std::fopen(elsewhere.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("keep", f);
        std::fclose(f);
    }
    ASSERT_EQ(::symlink(elsewhere.c_str(), secretFile.c_str()), 0);
    const RunResult linked = runPellixctl(dir.path(), {"emulate", "serve", image, "--listen", "127.0.0.1:0"});
    EXPECT_EQ(linked.status, 1);
    EXPECT_NE(linked.err.find("cannot write the secret to"), std::string::npos) << linked.err;
    EXPECT_EQ(readWholeFile(elsewhere), "keep");
    ASSERT_EQ(::unlink(secretFile.c_str()), 0);

    // Left behind by a run that was killed: replaced by a new secret.
    {
        std::FILE* f = std::fopen(secretFile.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("stale", f);
        std::fclose(f);
    }
    ASSERT_NE(startIscsi(), 0) << readWholeFile(err);
    EXPECT_NE(readWholeFile(secretFile), "stale");
    EXPECT_EQ(stop(SIGTERM), 0);

    // Wherever --secret-file says.
    const std::string chosen = dir.file("chosen-secret");
    const std::string port =
        start({"--listen", "127.0.0.1:0", "--secret-file", chosen}, std::regex("Listening on 127\\.0\\.0\\.1:([0-9]+) "));
    ASSERT_FALSE(port.empty()) << readWholeFile(err);
    iscsitest::Initiator owner;
    ASSERT_TRUE(owner.connect(uint16_t(std::stoul(port))));
    owner.chapSecret = readWholeFile(chosen);
    EXPECT_TRUE(owner.login(kIqn));
    EXPECT_FALSE(std::filesystem::exists(secretFile));
    EXPECT_EQ(stop(SIGINT), 0);
    EXPECT_FALSE(std::filesystem::exists(chosen));
}

TEST_F(EmulateServe, TheUsbFrontListensOnASocketOfTheOwnersAlone)
{
    const std::string runtime = dir.file("runtime");
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    RunOptions options;
    options.env = {"XDG_RUNTIME_DIR=" + runtime};
    const std::string socket = start({"--usb"}, std::regex("Listening on (/[^ ]+) \\(Ctrl-C stops\\)"), options);
    ASSERT_FALSE(socket.empty()) << readWholeFile(out) << readWholeFile(err);
    EXPECT_EQ(socket.rfind(runtime + "/pellix-usb.", 0), 0u) << socket;
    struct stat info;
    ASSERT_EQ(::lstat(socket.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    const std::string folder = socket.substr(0, socket.rfind('/'));
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(info.st_uid, ::geteuid());

    // The owner connects and is greeted by the device (usbredir's hello comes first).
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socket.c_str(), socket.size() + 1);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    timeval guard{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
    uint8_t hello[8];
    EXPECT_EQ(::recv(fd, hello, sizeof hello, MSG_WAITALL), ssize_t(sizeof hello));
    EXPECT_EQ(hello[0], 0); // usb_redir_hello
    ::close(fd);

    EXPECT_EQ(stop(SIGINT), 0);
    EXPECT_NE(::lstat(socket.c_str(), &info), 0);
    EXPECT_NE(::lstat(folder.c_str(), &info), 0);
}

// Root run with a user's environment (sudo -E): nothing it makes lies in a folder of that user,
// where the user could swap it for a link to a file of root's. The USB front's folder goes to the
// next place that is safe; the secret file is refused until --secret-file names a safe place.
TEST_F(EmulateServe, RootMakesNothingInAnotherUsersFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's folder needs root to make";
    const std::string theirs = dir.file("theirs"), tmp = dir.file("tmp");
    ASSERT_EQ(::mkdir(theirs.c_str(), 0755), 0);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::mkdir(tmp.c_str(), 0700), 0);
    const auto entries = [](const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    };

    RunOptions options;
    options.env = {"XDG_RUNTIME_DIR=" + theirs, "TMPDIR=" + tmp};
    const std::string socket = start({"--usb"}, std::regex("Listening on (/[^ ]+) \\(Ctrl-C stops\\)"), options);
    ASSERT_FALSE(socket.empty()) << readWholeFile(out) << readWholeFile(err);
    EXPECT_EQ(socket.rfind(tmp + "/pellix-usb.", 0), 0u) << socket;
    EXPECT_EQ(entries(theirs), std::vector<std::string>());
    EXPECT_EQ(stop(SIGINT), 0);
    EXPECT_EQ(entries(tmp), std::vector<std::string>());

    image = theirs + "/disk.img";
    ASSERT_EQ(makeFactoryImage(image, FactorySettings()), frOk);
    const std::vector<std::string> entriesBefore = entries(theirs);
    const RunResult refused = runPellixctl(dir.path(), {"emulate", "serve", image, "--listen", "127.0.0.1:0"});
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_NE(refused.err.find("its folder belongs to another user"), std::string::npos) << refused.err;
    EXPECT_EQ(entries(theirs), entriesBefore);

    const std::string chosen = dir.file("secret");
    ASSERT_FALSE(start({"--listen", "127.0.0.1:0", "--secret-file", chosen},
                       std::regex("Listening on 127\\.0\\.0\\.1:([0-9]+) "))
                     .empty())
        << readWholeFile(err);
    EXPECT_EQ(entries(theirs), entriesBefore);
    EXPECT_EQ(stop(SIGINT), 0);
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
        {"a TCP port for the USB front", {"emulate", "serve", image, "--usb", "--listen", "127.0.0.1:4000"}, 2,
         "--listen is for the iSCSI front"},
        {"a secret file for the USB front", {"emulate", "serve", image, "--usb", "--secret-file", dir.file("s")}, 2,
         "--secret-file is for the iSCSI front"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult run = runPellixctl(dir.path(), c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    RunOptions options;
    for (const char* bad : {"0", "600001", "ten", "-5"}) {
        SCOPED_TRACE(bad);
        options.env = {std::string("PELLIX_SERVE_LOGIN_TIMEOUT_MS=") + bad};
        const RunResult run = runPellixctl(dir.path(), {"emulate", "serve", image, "--listen", "127.0.0.1:0"}, options);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find("PELLIX_SERVE_LOGIN_TIMEOUT_MS"), std::string::npos) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(secretFile));
}

} // namespace
