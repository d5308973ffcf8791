// pellixctl verify end to end: the built binary on emulated drives and image files, a disk
// updated by the package and then changed in one place per case, its lines, its exit status, its
// --json object, and the disk left as it was.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <functional>

#include "support/processes.h"
#include "terminal_run.h"
#include "support/temp_dir.h"
#include "support/test_packages.h"

using VarnoPellix::partKernel;
using VarnoPellix::partLogOn;
using VarnoPellix::partRootFS;

namespace {

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Writes `bytes` into the image file at `offset`.
bool patch(const std::string& path, uint64_t offset, const QByteArray& bytes)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadWrite) && file.seek(qint64(offset)) && file.write(bytes) == bytes.size();
}

// The version record of the disk in the image file set to `version`, as the disk model writes it.
bool setVersion(const std::string& path, uint8_t version)
{
    VarnoPellix::PellixDrive drive(VarnoIODevice::spBaseIODevice(new VarnoIODevice::FileIODevice(path, 512)));
    if (!drive.openDevice())
        return false;
    const bool written = bool(drive.setVersion(version));
    drive.closeDevice();
    return written;
}

class PellixctlVerify : public ::testing::Test {
public: // the cases of a table reach them through the fixture
    void SetUp() override
    {
        ASSERT_FALSE(dir.path().empty());
        disk = dir.file("disk.img");
        package = dir.file("update.cab");
    }

    // The three images of an update, of a few sectors each: LinuxKernel spans two chunks and
    // ends inside a block, as LogOn does (3000 bytes: 5 blocks and 440 bytes of a sixth).
    static TestPackage threeImages(int version = 0x13)
    {
        TestPackage content = smallFourImagePackage(version);
        content.images.pop_back(); // ConfLog: a reset's, never compared
        return content;
    }

    // A factory disk at 1.2 and the package, the disk then updated by it through pellixctl.
    void updatedDisk(const TestPackage& content)
    {
        ASSERT_TRUE(makeDiskImage(disk, 0x12, "Office NAS"));
        ASSERT_TRUE(writePackage(QString::fromStdString(package), content));
        const RunResult r = run({"--emulate", disk, "update", "--yes", "--package", package});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }

    uint64_t roleStart(VarnoPellix::_partType role) const
    {
        uint64_t offset = 0;
        uint64_t length = 0;
        EXPECT_TRUE(roleRange(disk, role, offset, length));
        return offset;
    }

    RunResult run(const std::vector<std::string>& args, const RunOptions& options = {})
    {
        return runPellixctl(dir.path(), args, options);
    }

    std::vector<std::string> verify(std::vector<std::string> global = {}) const
    {
        std::vector<std::string> args = global;
        if (args.empty())
            args = {"--emulate", disk};
        args.insert(args.end(), {"verify", "--package", package});
        return args;
    }

    TempDir dir;
    std::string disk;
    std::string package;
};

// Each case: a disk updated by the package, then one change to the disk or to the package
// verified against, the status and the lines it must and must not show.
TEST_F(PellixctlVerify, EachImageAndTheVersionAgainstThePackage)
{
    struct Case {
        const char* name;
        std::function<void(PellixctlVerify&)> change; // after the update
        int status;
        std::vector<std::string> lines;
        std::vector<std::string> absent;
    };
    const std::vector<Case> cases = {
        {"updated by the package", [](PellixctlVerify&) {}, 0,
         {": 'Office NAS', firmware 1.3; package ", "\nLinuxKernel: matches\nRootFS: matches\nLogOn: matches\n"
          "Version: 1.3, as in the package\nThe disk holds package 1.3.\n"},
         {"differs"}},
        {"a byte changed inside RootFS, in its fourth block",
         [](PellixctlVerify& t) {
             ASSERT_TRUE(patch(t.disk, t.roleStart(partRootFS) + 3 * 512 + 100,
                               QByteArray(1, char(~patternBytes(20480, 2)[3 * 512 + 100]))));
         },
         10,
         {"LinuxKernel: matches\n", "LogOn: matches\n", "Version: 1.3, as in the package\n",
          "The disk does not hold package 1.3: RootFS differs.\n"},
         {"RootFS: matches"}},
        {"the version record at another version", [](PellixctlVerify& t) { ASSERT_TRUE(setVersion(t.disk, 0x12)); }, 10,
         {"RootFS: matches\n", "Version: 1.2; the package's is 1.3\n",
          "The disk does not hold package 1.3: its version record says 1.2.\n"},
         {"differs from"}},
        {"the bytes after LogOn's end in its last block changed (not the image's)",
         [](PellixctlVerify& t) { ASSERT_TRUE(patch(t.disk, t.roleStart(partLogOn) + 3000, QByteArray(40, 'x'))); }, 0,
         {"LogOn: matches\n", "The disk holds package 1.3.\n"},
         {"differs"}},
        {"the last byte of LogOn changed",
         [](PellixctlVerify& t) { ASSERT_TRUE(patch(t.disk, t.roleStart(partLogOn) + 2999, QByteArray(1, '\0'))); }, 10,
         {"LogOn: differs from block ", "The disk does not hold package 1.3: LogOn differs.\n"},
         {}},
        {"a package without LogOn",
         [](PellixctlVerify& t) {
             TestPackage content = threeImages();
             content.images.pop_back();
             ASSERT_TRUE(writePackage(QString::fromStdString(t.package), content));
         },
         0, {"RootFS: matches\n", "LogOn: not in the package\n", "The disk holds package 1.3.\n"}, {"LogOn: matches"}},
        {"a package whose LogOn is larger than its partition",
         [](PellixctlVerify& t) {
             uint64_t offset = 0;
             uint64_t length = 0;
             ASSERT_TRUE(roleRange(t.disk, partLogOn, offset, length));
             TestPackage content = threeImages();
             content.images.back() = makeImage(QStringLiteral("LogOn"), 0x13, int(length) + 1, 1 << 20, 3);
             ASSERT_TRUE(writePackage(QString::fromStdString(t.package), content));
         },
         10,
         {"RootFS: matches\n", "LogOn: the package's image (", "The disk does not hold package 1.3: LogOn is larger than its partition.\n"},
         {"LogOn: matches"}},
        {"another package: each image and the version differ",
         [](PellixctlVerify& t) {
             TestPackage content = threeImages(0x14);
             for (TestImage& image : content.images)
                 image = makeImage(image.tag, 0x14, int(image.bytes().size()), 65536, 40);
             ASSERT_TRUE(writePackage(QString::fromStdString(t.package), content));
         },
         10,
         {"LinuxKernel: differs from block ", "RootFS: differs from block ", "LogOn: differs from block ",
          "Version: 1.3; the package's is 1.4\n",
          "The disk does not hold package 1.4: LinuxKernel differs, RootFS differs, LogOn differs, its version record "
          "says 1.3.\n"},
         {"matches"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        updatedDisk(threeImages());
        c.change(*this);
        const QByteArray before = diskDigest(disk);
        for (const std::vector<std::string>& args : {verify(), verify({"--image", disk})}) {
            const RunResult r = run(args);
            EXPECT_EQ(r.status, c.status) << args[0] << "\n" << r.out << r.err;
            for (const std::string& line : c.lines)
                EXPECT_TRUE(contains(r.out, line)) << args[0] << ": " << line << "\n" << r.out;
            for (const std::string& line : c.absent)
                EXPECT_FALSE(contains(r.out, line)) << args[0] << ": " << line << "\n" << r.out;
        }
        // Nothing was written.
        EXPECT_EQ(diskDigest(disk), before);
    }
}

// The first block that differs is the disk's, counted from its start, as the failure details
// count; --json says both counts.
TEST_F(PellixctlVerify, TheFirstDifferingBlockIsTheDisks)
{
    updatedDisk(threeImages());
    const uint64_t start = roleStart(partRootFS);
    // Two bytes changed: the first one counts.
    ASSERT_TRUE(patch(disk, start + 7 * 512 + 1, QByteArray(1, char(~patternBytes(20480, 2)[7 * 512 + 1]))));
    ASSERT_TRUE(patch(disk, start + 30 * 512, QByteArray(1, char(~patternBytes(20480, 2)[30 * 512]))));
    const uint64_t block = start / 512 + 7;

    const RunResult r = run(verify());
    EXPECT_EQ(r.status, 10) << r.err;
    EXPECT_TRUE(contains(r.out, "RootFS: differs from block " + std::to_string(block) +
                                    " of the disk (block 7 of its partition)\n"))
        << r.out;

    const RunResult j = run({"--json", "--emulate", disk, "verify", "--package", package});
    EXPECT_EQ(j.status, 10) << j.err;
    const nlohmann::json out = nlohmann::json::parse(j.out, nullptr, false);
    ASSERT_TRUE(out.is_object()) << j.out;
    EXPECT_EQ(std::count(j.out.begin(), j.out.end(), '\n'), 1) << "one object, one line: " << j.out;
    EXPECT_EQ(out["operation"], "verify");
    EXPECT_EQ(out["name"], "Office NAS");
    EXPECT_TRUE(out["disk"].is_string() && !out["disk"].get<std::string>().empty()) << out["disk"];
    EXPECT_EQ(out["version"]["disk"], "1.3");
    EXPECT_EQ(out["version"]["diskByte"], 0x13);
    EXPECT_EQ(out["version"]["package"], "1.3");
    EXPECT_EQ(out["version"]["packageByte"], 0x13);
    EXPECT_EQ(out["version"]["matches"], true);
    ASSERT_EQ(out["images"].size(), 3u) << j.out;
    EXPECT_EQ(out["images"][0]["tag"], "LinuxKernel");
    EXPECT_EQ(out["images"][0]["result"], "matches");
    EXPECT_FALSE(out["images"][0].contains("firstDifferingBlock"));
    EXPECT_EQ(out["images"][1]["tag"], "RootFS");
    EXPECT_EQ(out["images"][1]["result"], "differs");
    EXPECT_EQ(out["images"][1]["version"], "1.3");
    EXPECT_EQ(out["images"][1]["versionByte"], 0x13);
    EXPECT_EQ(out["images"][1]["bytes"], 20480);
    EXPECT_EQ(out["images"][1]["partitionStartBlock"], start / 512);
    EXPECT_EQ(out["images"][1]["firstDifferingBlock"], block);
    EXPECT_EQ(out["images"][1]["firstDifferingPartitionBlock"], 7);
    EXPECT_EQ(out["images"][2]["result"], "matches");
    EXPECT_EQ(out["holdsPackage"], false);
    EXPECT_EQ(out["result"], "differs");
    EXPECT_EQ(out["exit_status"], 10);
    EXPECT_FALSE(out.contains("cause"));
}

// A disk that refuses a read while it is compared has said nothing about its bytes: the
// failure is the disk's, never a difference. Every read of the run is failed in turn, those
// of the opening included.
TEST_F(PellixctlVerify, AReadTheDiskRefusesIsTheDisksFailure)
{
    updatedDisk(threeImages());
    bool metRootFS = false;
    for (int read = 1; read <= 24; ++read) {
        SCOPED_TRACE("READ V " + std::to_string(read));
        const RunOptions faults{{"PELLIX_EMULATE_FAULTS=fail-opcode=0xd8:" + std::to_string(read)}, ""};
        const RunResult r = run(verify(), faults);
        EXPECT_FALSE(contains(r.out, "differs")) << r.out;
        EXPECT_FALSE(contains(r.out, "does not hold")) << r.out;
        if (r.status == 0)
            continue; // a read that was not needed: every later one neither
        EXPECT_TRUE(r.status == 1 || r.status == 11) << r.status << r.err;
        EXPECT_TRUE(contains(r.err, "the disk refused a command (sense key ")) << r.err;
        if (contains(r.err, "The verification stopped while reading RootFS back: the disk refused a command")) {
            metRootFS = true;
            EXPECT_EQ(r.status, 1);
            EXPECT_TRUE(contains(r.out, "LinuxKernel: matches\n")) << r.out;
            EXPECT_FALSE(contains(r.out, "RootFS:")) << r.out;

            const RunResult j = run({"--json", "--emulate", disk, "verify", "--package", package}, faults);
            const nlohmann::json out = nlohmann::json::parse(j.out, nullptr, false);
            ASSERT_TRUE(out.is_object()) << j.out;
            EXPECT_EQ(out["result"], "failure");
            EXPECT_EQ(out["holdsPackage"], false);
            EXPECT_EQ(out["step"], "verify:RootFS");
            EXPECT_EQ(out["cause"], "command-failed");
            EXPECT_EQ(out["exit_status"], 1);
        }
    }
    EXPECT_TRUE(metRootFS) << "no read of RootFS was failed";
}

// The lock is a reader's: another reader does not keep verify away, an update does; and an
// update cannot start while verify could be reading.
TEST_F(PellixctlVerify, TakesTheLockAsAReader)
{
    updatedDisk(threeImages());
    const int holder = ::open(disk.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);

    ASSERT_EQ(::flock(holder, LOCK_SH | LOCK_NB), 0);
    const RunResult shared = run(verify());
    EXPECT_EQ(shared.status, 0) << shared.err;
    const RunResult update = run({"--emulate", disk, "update", "--yes", "--package", package});
    EXPECT_EQ(update.status, 7) << update.err;

    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    const RunResult busy = run(verify());
    EXPECT_EQ(busy.status, 7) << busy.err;
    EXPECT_TRUE(contains(busy.err, "the disk is busy: another program is updating it")) << busy.err;
    EXPECT_FALSE(contains(busy.out, "matches")) << busy.out;
    ::close(holder);
}

// What keeps verify from comparing, in the words and statuses the other commands use.
TEST_F(PellixctlVerify, RefusalsKeepTheirStatuses)
{
    updatedDisk(threeImages());
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"no package", {"--emulate", disk, "verify", "--package", dir.file("missing.cab")}, 5, "missing.cab"},
        {"no disk named so", {"--emulate", disk, "verify", "7", "--package", package}, 4, ""},
        {"a folder as the image", {"--image", dir.path(), "verify", "--package", package}, 4, "is not an image file"},
        {"a signature required", {"--emulate", disk, "verify", "--package", package, "--require-signature"}, 8, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = run(c.args);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_TRUE(contains(r.err, c.err)) << r.err;
        EXPECT_FALSE(contains(r.out, "matches")) << r.out;
    }

    // A damaged layout: the existing words and status of a disk that did not open as it should.
    ASSERT_TRUE(overlapKernelIntoRootFS(disk));
    const RunResult damaged = run(verify());
    EXPECT_EQ(damaged.status, 11) << damaged.out << damaged.err;
    EXPECT_FALSE(contains(damaged.out, "matches")) << damaged.out;
}

// On a terminal a bar follows the reading, then the lines as in a script.
TEST_F(PellixctlVerify, ShowsItsProgressOnATerminal)
{
    updatedDisk(threeImages());
    const RunResult r = runOnTerminal({"--emulate", disk, "verify", "--package", package}, "");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "Reading RootFS back (")) << r.out;
    EXPECT_TRUE(contains(r.out, "\r")) << r.out;
    EXPECT_TRUE(contains(r.out, "RootFS: matches")) << r.out;
    EXPECT_TRUE(contains(r.out, "The disk holds package 1.3.")) << r.out;
}

// In German, once: every line in the user's language; --json stays English.
TEST_F(PellixctlVerify, SpeaksTheUsersLanguage)
{
    updatedDisk(threeImages());
    ASSERT_TRUE(patch(disk, roleStart(partRootFS), QByteArray(1, char(~patternBytes(20480, 2)[0]))));
    const RunOptions german{{"LANGUAGE=de", "LC_ALL=C.UTF-8", "LANG=C.UTF-8"}, ""};
    const RunResult r = run(verify(), german);
    EXPECT_EQ(r.status, 10) << r.err;
    EXPECT_TRUE(contains(r.out, "LinuxKernel: stimmt überein\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "RootFS: unterscheidet sich ab Block ")) << r.out;
    EXPECT_TRUE(contains(r.out, "Das Laufwerk enthält das Paket 1.3 nicht: RootFS weicht ab.\n")) << r.out;
    EXPECT_FALSE(contains(r.out, "matches")) << r.out;

    const RunResult j = run({"--json", "--emulate", disk, "verify", "--package", package}, german);
    EXPECT_TRUE(contains(j.out, "\"result\":\"differs\"")) << j.out;
}

} // namespace
