// The journal entries of pellixctl's operations, read back as the journal would receive them:
// pellixctl runs where /run/systemd/journal is a folder of the test (in_journal_namespace), whose
// datagram socket the test reads and parses by the journal's native protocol. Without a socket
// there, or with a dead one, the operation runs as it always does.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "support/processes.h"
#include "support/temp_dir.h"
#include "support/test_packages.h"

namespace {

// Checks which records a pellixctl run leaves in the systemd journal and whether they agree with
// the program's own history file. A test prepares a disk image and a package in a temporary folder
// and binds a JournalSocket, then runWithJournal starts the program through the namespace helper
// and returns once it has ended. The datagrams wait in the socket's queue until entries() drains
// them, and parseEntry turns each into a map from field name to value. The socket therefore has to
// be bound before the run and read after it.
const char kStarted[] = "1820de22217f4c24b7b5306e4b19193a";
const char kSucceeded[] = "8852c1861eaa4d05855fc05f5a7eda46";
const char kFailed[] = "e2cc6102fc954f71bf88dbc55b22f595";

using Fields = std::map<std::string, std::string>;

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// One datagram of the native protocol: "NAME=value\n" lines, and for a value that holds a
// newline "NAME\n", its length as 64 bits little-endian, the bytes, "\n". Empty when it does not
// parse.
Fields parseEntry(const std::string& datagram)
{
    Fields fields;
    size_t at = 0;
    while (at < datagram.size()) {
        // Whichever of '=' and newline comes first decides the form of the field: '=' means a
        // one-line value, a newline means a length follows.
        const size_t end = datagram.find_first_of("=\n", at);
        if (end == std::string::npos)
            return {};
        const std::string name = datagram.substr(at, end - at);
        if (datagram[end] == '=') {
            // The value runs to the next newline, so further '=' signs belong to it: "A=b=c\n"
            // gives A the value "b=c" and moves `at` to 6.
            const size_t line = datagram.find('\n', end);
            if (line == std::string::npos)
                return {};
            // A name that occurs twice keeps its last value, since the map holds one per name.
            fields[name] = datagram.substr(end + 1, line - end - 1);
            at = line + 1;
            continue;
        }
        // Nine bytes are the newline after the name and the eight of the length. This check also
        // keeps `datagram.size() - value` below from wrapping around.
        if (end + 9 > datagram.size())
            return {};
        uint64_t length = 0;
        // Goes from the most significant byte, stored last, down to the first: bytes 0c 00 00 00
        // 00 00 00 00 give 12. The cast to uint8_t keeps a byte of 0x80 or more from being
        // sign-extended into the upper bits.
        for (int i = 7; i >= 0; --i)
            length = (length << 8) | uint8_t(datagram[end + 1 + size_t(i)]);
        // The length is compared with the remaining bytes first, because a huge one would overflow
        // `value + length`. The second test then makes sure that a byte is left for the closing
        // newline before it is read.
        const size_t value = end + 9;
        if (length > datagram.size() - value || value + length >= datagram.size() || datagram[value + length] != '\n')
            return {};
        fields[name] = datagram.substr(value, size_t(length));
        at = value + size_t(length) + 1;
    }
    // An empty datagram also ends here with no fields, so callers can't tell it from one that does
    // not parse.
    return fields;
}

// The journal's socket as the test holds it: a datagram socket bound in a folder of its own.
class JournalSocket {
public:
    explicit JournalSocket(const std::string& folder)
    {
        ::mkdir(folder.c_str(), 0755);
        mFd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = folder + "/socket";
        if (mFd < 0 || path.size() >= sizeof address.sun_path)
            return;
        // The extra byte copies the string's terminating zero.
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        // Binding creates the socket file and fails if something already lies at that path. The
        // descriptor is then closed and set to -1, so that bound() reports the failure and the
        // destructor does not close it again.
        if (::bind(mFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(mFd);
            mFd = -1;
        }
    }
    // Closes the descriptor but leaves the socket file in the folder. The dead-socket case relies
    // on this, and a test that binds twice in one folder has to unlink the file in between.
    ~JournalSocket()
    {
        if (mFd >= 0)
            ::close(mFd);
    }
    // The object owns its descriptor; a copy would close the same number a second time.
    JournalSocket(const JournalSocket&) = delete;
    JournalSocket& operator=(const JournalSocket&) = delete;

    bool bound() const { return mFd >= 0; }

    // Every entry sent so far, in order. The program has exited, so all of them are queued.
    std::vector<Fields> entries()
    {
        // Reading takes the datagrams off the queue, so a second call returns just what was sent
        // after the first.
        std::vector<Fields> all;
        std::string buffer(256 << 10, '\0');
        for (;;) {
            // Room for ancillary data, so that a passed descriptor would show as a nonzero
            // msg_controllen. The kernel overwrites the header's lengths and flags, which is why
            // the header is set up afresh in each round.
            char control[256];
            iovec part{buffer.data(), buffer.size()};
            msghdr message{};
            message.msg_iov = &part;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            // MSG_DONTWAIT turns an empty queue into an error instead of a wait, and that error is
            // the normal end of the loop.
            const ssize_t n = ::recvmsg(mFd, &message, MSG_DONTWAIT);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                break;
            // An entry too large for a datagram comes as a passed memory file: ours are small.
            EXPECT_EQ(message.msg_controllen, 0u) << "an entry passed as a file";
            // MSG_TRUNC would mean that the datagram was longer than the buffer's 256 KiB and lost
            // its tail.
            EXPECT_EQ(message.msg_flags & MSG_TRUNC, 0);
            const Fields fields = parseEntry(buffer.substr(0, size_t(n)));
            EXPECT_FALSE(fields.empty()) << "a datagram that does not parse";
            // An entry that failed a check is still added, so the count the tests compare stays
            // the number of datagrams received.
            all.push_back(fields);
        }
        return all;
    }

private:
    int mFd = -1;
};

// A missing field and an empty one both come back as "". Tests that need a field to be absent ask
// the map's count() instead.
std::string field(const Fields& fields, const std::string& name)
{
    const auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
}

// Shared ground of the journal tests: the paths, the runs through the namespace helper and the
// reading of the history. Each test gets its own object and so its own folder, while the result of
// the namespace probe is kept for the whole suite.
class PellixctlJournal : public ::testing::Test {
protected:
    // Runs once before the first test and tries the helper on /bin/true. If that fails, its error
    // text, or the status when there is none, becomes the reason with which SetUp skips each test.
    static void SetUpTestSuite()
    {
        TempDir probe;
        const RunResult r = runProgram(probe.path(), {IN_JOURNAL_NAMESPACE_PATH, probe.path(), "/bin/true"});
        if (r.status != 0)
            sNamespaceProblem = r.err.empty() ? std::string("status ") + std::to_string(r.status) : r.err;
    }

    void SetUp() override
    {
        if (!sNamespaceProblem.empty())
            GTEST_SKIP() << "no private mount namespace for a journal of the test's own: " << sNamespaceProblem;
        ASSERT_FALSE(dir.path().empty());
        disk = dir.file("disk.img");
        package = dir.file("update.cab");
        // Just the name: the folder is not created here, since JournalSocket makes it, or the test
        // itself, whose mkdir would fail on an existing one.
        journal = dir.file("journal");
        state = dir.file("state");
        ASSERT_EQ(::mkdir(state.c_str(), 0700), 0);
    }

    // pellixctl ARGS with `journalFolder` as /run/systemd/journal, the journal sent to, and the
    // history in the test's folder.
    RunResult runWithJournal(const std::string& journalFolder, std::vector<std::string> args,
                             std::vector<std::string> env = {})
    {
        // The helper takes the folder first, then the program to run and that program's arguments.
        std::vector<std::string> argv{IN_JOURNAL_NAMESPACE_PATH, journalFolder, PELLIXCTL_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        // This setting decides where history() finds its file: below `state`, in
        // pellix-updater/history.jsonl.
        env.push_back("XDG_STATE_HOME=" + state);
        // The test main keeps every other run out of the journal.
        if (std::none_of(env.begin(), env.end(), [](const std::string& e) { return e.rfind("PELLIX_NO_JOURNAL=", 0) == 0; }))
            env.push_back("PELLIX_NO_JOURNAL=");
        // A caller that passes its own PELLIX_NO_JOURNAL, such as "=1", keeps it; otherwise the
        // empty value has been added, with which the tests expect entries to be sent.
        return runProgram(dir.path(), argv, RunOptions{env, ""});
    }

    // Fits update and reset. Backup and restore take other options, so their test spells the
    // arguments out.
    std::vector<std::string> onDisk(const std::string& command) const
    {
        return {"--emulate", disk, command, "--package", package, "--yes"};
    }

    // The history's lines, as pellixctl wrote them.
    std::vector<nlohmann::json> history() const
    {
        // A missing file gives an empty list. A line that is not JSON throws, which fails the
        // test. The file grows with each run in the same test, so the newest record is the last
        // one.
        std::vector<nlohmann::json> lines;
        std::ifstream in(state + "/pellix-updater/history.jsonl");
        for (std::string line; std::getline(in, line);)
            lines.push_back(nlohmann::json::parse(line));
        return lines;
    }

    // Static because SetUpTestSuite runs without an object; empty means that the namespace works.
    static std::string sNamespaceProblem;
    TempDir dir;
    std::string disk;
    std::string package;
    std::string journal;
    std::string state;
};

std::string PellixctlJournal::sNamespaceProblem;

TEST_F(PellixctlJournal, AnUpdatesStartAndEndCarryItsFields)
{
    ASSERT_TRUE(makeDiskImage(disk, 0x12, "Office NAS"));
    ASSERT_TRUE(writePackage(QString::fromStdString(package), smallFourImagePackage(0x13)));
    JournalSocket socket(journal);
    ASSERT_TRUE(socket.bound());

    const RunResult r = runWithJournal(journal, onDisk("update"));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<Fields> entries = socket.entries();
    // Fatal on a wrong count, because the entries are indexed right after.
    ASSERT_EQ(entries.size(), 2u);
    const Fields& start = entries[0];
    const Fields& end = entries[1];

    // The history knows the disk's unique ID and the operation's id: the journal says the same.
    const std::vector<nlohmann::json> lines = history();
    ASSERT_EQ(lines.size(), 2u);
    const std::string uniqueID = lines[0]["uniqueID"];
    const std::string id = lines[0]["id"];
    ASSERT_FALSE(uniqueID.empty());

    EXPECT_EQ(field(start, "MESSAGE_ID"), kStarted);
    // Syslog levels: 6 is informational for a start, 5 is notice for a success, and the failure
    // test expects 3, error.
    EXPECT_EQ(field(start, "PRIORITY"), "6");
    EXPECT_EQ(field(start, "SYSLOG_IDENTIFIER"), "pellixctl");
    EXPECT_EQ(field(start, "PELLIX_OPERATION"), "update");
    EXPECT_EQ(field(start, "PELLIX_OPERATION_ID"), id);
    EXPECT_EQ(field(start, "PELLIX_DISK_UNIQUE_ID"), uniqueID);
    EXPECT_EQ(field(start, "PELLIX_DISK_NAME"), "Office NAS");
    // The disk was made with version 0x12, which reads as "1.2"; the package's 0x13 reads as
    // "1.3".
    EXPECT_EQ(field(start, "PELLIX_DISK_VERSION"), "1.2");
    EXPECT_EQ(field(start, "PELLIX_PACKAGE_VERSION"), "1.3");
    EXPECT_EQ(field(start, "PELLIX_PACKAGE_FILE"), package);
    EXPECT_FALSE(start.count("PELLIX_RESULT"));
    EXPECT_EQ(field(start, "MESSAGE"), "update of the Pellix disk 'Office NAS' (unique ID " + uniqueID + ", emu0) to 1.3 started");

    EXPECT_EQ(field(end, "MESSAGE_ID"), kSucceeded);
    EXPECT_EQ(field(end, "PRIORITY"), "5");
    EXPECT_EQ(field(end, "PELLIX_OPERATION"), "update");
    EXPECT_EQ(field(end, "PELLIX_OPERATION_ID"), id);
    EXPECT_EQ(field(end, "PELLIX_DISK_UNIQUE_ID"), uniqueID);
    EXPECT_EQ(field(end, "PELLIX_PACKAGE_VERSION"), "1.3");
    // The same field held 1.2 in the start entry: the end entry gives the version after the
    // update.
    EXPECT_EQ(field(end, "PELLIX_DISK_VERSION"), "1.3");
    EXPECT_EQ(field(end, "PELLIX_RESULT"), "success");
    EXPECT_EQ(field(end, "PELLIX_RESULT_CODE"), "0");
    EXPECT_EQ(field(end, "PELLIX_IMAGES"), "LinuxKernel,RootFS,LogOn");
    for (const char* absent : {"PELLIX_STEP", "PELLIX_CAUSE", "PELLIX_DETAIL"})
        EXPECT_FALSE(end.count(absent)) << absent;
    EXPECT_TRUE(contains(field(end, "MESSAGE"), "succeeded: the disk is at 1.3")) << field(end, "MESSAGE");
}

TEST_F(PellixctlJournal, AFailedUpdateEndsWithItsStepAndCause)
{
    // `plan` is a std::string because it is appended to a literal below, which two char pointers
    // would not allow. The number after the colon picks the occurrence: with 0xda:2 the first
    // write, LinuxKernel, is done and RootFS fails. With 0xda:4 three images are done and the
    // fourth command belongs to the version step, so ConfLog is not among the images written.
    struct Case {
        std::string plan;
        const char* step;
        const char* cause;
        const char* images;
    };
    // Each image is one vendor write (0xda): the second is RootFS's.
    const Case cases[] = {
        {"fail-opcode=0xda:2", "write:RootFS", "command-failed", "LinuxKernel"},
        {"unplug-at=0xda:2", "write:RootFS", "unplugged", "LinuxKernel"},
        {"fail-opcode=0xda:4", "version", "command-failed", "LinuxKernel,RootFS,LogOn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plan);
        // A fresh disk at 1.2 for each round, so that images written before the last fault do not
        // carry over.
        ASSERT_TRUE(makeDiskImage(disk, 0x12, "Office NAS"));
        TestPackage content;
        content.images = {makeImage(QStringLiteral("LinuxKernel"), 0x13, 1024, 1024, 5),
                          makeImage(QStringLiteral("RootFS"), 0x13, 1024, 1024, 6),
                          makeImage(QStringLiteral("LogOn"), 0x13, 1024, 1024, 7),
                          makeImage(QStringLiteral("ConfLog"), 0x13, 1024, 1024, 8)};
        ASSERT_TRUE(writePackage(QString::fromStdString(package), content));
        ::unlink((journal + "/socket").c_str());
        // The socket file of the round before had to be unlinked first, or this bind would fail.
        // In the first round there is none, and the unlink's error is ignored.
        JournalSocket socket(journal);
        ASSERT_TRUE(socket.bound());

        const RunResult r = runWithJournal(journal, onDisk("update"), {"PELLIX_EMULATE_FAULTS=" + c.plan});
        EXPECT_NE(r.status, 0) << r.err;
        const std::vector<Fields> entries = socket.entries();
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(field(entries[0], "MESSAGE_ID"), kStarted);
        const Fields& end = entries[1];
        EXPECT_EQ(field(end, "MESSAGE_ID"), kFailed);
        EXPECT_EQ(field(end, "PRIORITY"), "3");
        EXPECT_EQ(field(end, "PELLIX_OPERATION"), "update");
        EXPECT_EQ(field(end, "PELLIX_OPERATION_ID"), field(entries[0], "PELLIX_OPERATION_ID"));
        EXPECT_EQ(field(end, "PELLIX_PACKAGE_VERSION"), "1.3");
        // Still the old version, even in the case where three images were written: the version
        // step did not succeed.
        EXPECT_EQ(field(end, "PELLIX_DISK_VERSION"), "1.2");
        EXPECT_EQ(field(end, "PELLIX_RESULT"), "failure");
        EXPECT_NE(field(end, "PELLIX_RESULT_CODE"), "0");
        EXPECT_EQ(field(end, "PELLIX_STEP"), c.step);
        EXPECT_EQ(field(end, "PELLIX_CAUSE"), c.cause);
        EXPECT_EQ(field(end, "PELLIX_IMAGES"), c.images);
        // The same record as the history's end line.
        const std::vector<nlohmann::json> lines = history();
        // The history holds the earlier rounds too, so back() is this round's end line. When the
        // detail is missing on both sides, both defaults are "" and compare equal.
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(field(end, "PELLIX_DETAIL"), lines.back().value("detail", std::string()));
        EXPECT_TRUE(contains(field(end, "MESSAGE"), std::string("failed at ") + c.step + ": " + c.cause))
            << field(end, "MESSAGE");
    }
}

TEST_F(PellixctlJournal, AResetABackupAndARestoreAreRecordedToo)
{
    ASSERT_TRUE(makeDiskImage(disk, 0x13, "Office NAS", {{"alice", "wonderland", false}}));
    ASSERT_TRUE(writePackage(QString::fromStdString(package), smallFourImagePackage(0x13)));
    // One socket collects all three runs; their entries stay queued in the order of sending until
    // the single read below.
    JournalSocket socket(journal);
    ASSERT_TRUE(socket.bound());

    ASSERT_EQ(runWithJournal(journal, onDisk("reset")).status, 0);
    const std::string copy = dir.file("backup.img");
    ASSERT_EQ(runWithJournal(journal, {"--emulate", disk, "backup", "--output", copy}).status, 0);
    const RunResult restore = runWithJournal(journal, {"--emulate", disk, "restore", "--from", copy, "--yes"});
    ASSERT_EQ(restore.status, 0) << restore.err;
    const std::vector<Fields> entries = socket.entries();
    // Three operations with a start and an end each.
    ASSERT_EQ(entries.size(), 6u);
    const std::pair<const char*, const char*> expected[] = {
        {"reset", kStarted},  {"reset", kSucceeded},   {"backup", kStarted},
        {"backup", kSucceeded}, {"restore", kStarted}, {"restore", kSucceeded}};
    // Clearing the lowest bit of the index leads from an end to its start: 0 and 1 give 0, 2 and 3
    // give 2, 4 and 5 give 4. A start is thus compared with itself, an end with the entry before
    // it.
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(field(entries[i], "PELLIX_OPERATION"), expected[i].first) << i;
        EXPECT_EQ(field(entries[i], "MESSAGE_ID"), expected[i].second) << i;
        EXPECT_FALSE(field(entries[i], "PELLIX_DISK_UNIQUE_ID").empty()) << i;
        // Each start and its end name the same operation, and no other does.
        EXPECT_EQ(field(entries[i], "PELLIX_OPERATION_ID"), field(entries[i & ~size_t(1)], "PELLIX_OPERATION_ID")) << i;
    }
    EXPECT_NE(field(entries[1], "PELLIX_OPERATION_ID"), field(entries[3], "PELLIX_OPERATION_ID"));
    EXPECT_NE(field(entries[3], "PELLIX_OPERATION_ID"), field(entries[5], "PELLIX_OPERATION_ID"));
    EXPECT_EQ(field(entries[1], "PELLIX_RESULT"), "success");
    EXPECT_EQ(field(entries[1], "PELLIX_DISK_VERSION"), "1.3");
    // A backup's file is where it was written; it brings no package version. A restore's is the
    // backup it reads, with the backup's firmware.
    EXPECT_EQ(field(entries[2], "PELLIX_PACKAGE_FILE"), copy);
    EXPECT_FALSE(entries[2].count("PELLIX_PACKAGE_VERSION"));
    EXPECT_EQ(field(entries[4], "PELLIX_PACKAGE_FILE"), copy);
    EXPECT_EQ(field(entries[5], "PELLIX_RESULT"), "success");
}

TEST_F(PellixctlJournal, OutsideTextReachesTheFieldsAsItIsAndTheMessageEscaped)
{
    // A name with a newline and an escape sequence: the field keeps the bytes (the protocol's
    // length-prefixed form), the readable line shows them escaped.
    const std::string name = "Line\nTwo\x1b[2J";
    // The newline forces the length-prefixed form, here with a length of 12 bytes, so this run
    // also exercises that branch of parseEntry.
    ASSERT_TRUE(makeDiskImage(disk, 0x12, name));
    ASSERT_TRUE(writePackage(QString::fromStdString(package), smallFourImagePackage(0x13)));
    JournalSocket socket(journal);
    ASSERT_TRUE(socket.bound());

    ASSERT_EQ(runWithJournal(journal, onDisk("update")).status, 0);
    const std::vector<Fields> entries = socket.entries();
    ASSERT_EQ(entries.size(), 2u);
    for (const Fields& entry : entries) {
        EXPECT_EQ(field(entry, "PELLIX_DISK_NAME"), name);
        const std::string message = field(entry, "MESSAGE");
        // The doubled backslashes stand for single ones in the message: the text contains the four
        // characters \x0a, not a newline.
        EXPECT_TRUE(contains(message, "'Line\\x0aTwo\\x1b[2J'")) << message;
        EXPECT_FALSE(contains(message, "\n"));
        EXPECT_FALSE(contains(message, "\x1b"));
    }
}

TEST_F(PellixctlJournal, WithoutAJournalTheOperationRunsAsAlways)
{
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
    };
    // In the dead-socket case the object is destroyed as the lambda returns, which closes the
    // descriptor and leaves the file behind.
    const Case cases[] = {
        {"no socket", [](const std::string&) {}},
        // journald stopped: its socket file left with no one reading it.
        {"a dead socket", [](const std::string& folder) { JournalSocket gone(folder); }},
        {"a plain file", [](const std::string& folder) { std::ofstream(folder + "/socket") << "x"; }},
    };
    ASSERT_TRUE(writePackage(QString::fromStdString(package), smallFourImagePackage(0x13)));
    // What the same update says where nothing is sent to a journal at all.
    ASSERT_TRUE(makeDiskImage(disk, 0x12, "Office NAS"));
    // No JournalSocket is made for the comparison run, so the folder has to be created by hand.
    ASSERT_EQ(::mkdir(journal.c_str(), 0755), 0);
    const RunResult plain = runWithJournal(journal, onDisk("update"), {"PELLIX_NO_JOURNAL=1"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_TRUE(contains(plain.out, "Operation complete\nPellix's version is now 1.3.\n")) << plain.out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The index in the array, 0 to 2, names a new folder for each case, so nothing from the
        // case before lies in it.
        const std::string folder = dir.file(std::string("journal-") + std::to_string(&c - cases));
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        c.make(folder);
        // The run before took the disk to 1.3; it has to start at 1.2 again for the output to
        // match the comparison run.
        ASSERT_TRUE(makeDiskImage(disk, 0x12, "Office NAS"));
        // Taken before each run because the history already holds those of the comparison run and
        // the earlier cases; this one must add exactly a start and an end.
        const size_t before = history().size();

        const RunResult r = runWithJournal(folder, onDisk("update"));
        EXPECT_EQ(r.status, 0) << r.err;
        // Not a word about it.
        EXPECT_EQ(r.out, plain.out);
        EXPECT_EQ(r.err, plain.err);
        const std::vector<nlohmann::json> lines = history();
        ASSERT_EQ(lines.size(), before + 2);
        EXPECT_EQ(lines.back()["event"], "end");
        EXPECT_EQ(lines.back()["result"], 0);
    }
}

TEST_F(PellixctlJournal, PellixNoJournalSendsNothing)
{
    ASSERT_TRUE(makeDiskImage(disk, 0x12, "Office NAS"));
    ASSERT_TRUE(writePackage(QString::fromStdString(package), smallFourImagePackage(0x13)));
    JournalSocket socket(journal);
    ASSERT_TRUE(socket.bound());

    const RunResult r = runWithJournal(journal, onDisk("update"), {"PELLIX_NO_JOURNAL=1"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The socket is bound and could receive, so an empty list means that nothing was sent. Even a
    // datagram that does not parse would have added an element.
    EXPECT_TRUE(socket.entries().empty());
}

} // namespace
