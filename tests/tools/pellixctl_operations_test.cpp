// pellixctl update, reset and backup end to end: the built binary on emulated drives (the whole
// SCSI stack), its exit statuses, its words, and the bytes it leaves in the disk image, read
// back from the image file itself.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>

#include "support/test_packages.h"
#include "emulator/EmulatedPlatform.h"
#include "scsilib/ScsiConstants.h"
#include "terminal_run.h"
#include "support/temp_dir.h"

using VarnoPellix::_partType;
using VarnoPellix::partConfLog;
using VarnoPellix::partKernel;
using VarnoPellix::partLogOn;
using VarnoPellix::partNetConf;
using VarnoPellix::partRootFS;
using VarnoPellix::partUserDB;

namespace {

// The opcode as the text of a fault plan spells it: joined with ":2" it gives
// "fail-opcode=0xda:2", which picks the second command with this opcode. The tests count vendor
// writes this way to choose the step that fails.
const std::string kWriteV = "0xda";
// The read counterpart, used to break a backup partway through its copying.
const std::string kReadV = "0xd8";

std::string bytesOf(const QByteArray& data)
{
    // The length is passed explicitly, so zero bytes inside an image are kept. Building from the
    // pointer alone would stop at the first one.
    return std::string(data.constData(), size_t(data.size()));
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Half-open: the bytes from offset up to, but not including, offset + length.
struct Range {
    uint64_t offset = 0;
    uint64_t length = 0;
};

// Where a role lies in the image file, read from the image's own layout.
Range roleOf(const std::string& disk, _partType role)
{
    Range range;
    // EXPECT rather than ASSERT, because ASSERT only compiles in functions that return void. A
    // role that is not found marks the test as failed, and the caller goes on with whatever range
    // it gets.
    EXPECT_TRUE(roleRange(disk, role, range.offset, range.length)) << int(role);
    return range;
}

// The bytes of a sparse image file: its data extents (holes read as zeros), so that a 64 MiB
// factory image is compared without reading 64 MiB.
struct Snapshot {
    uint64_t size = 0;
    // Keyed by position in the file. The extents are collected front to back and never overlap, so
    // every stored byte has one place.
    std::map<uint64_t, std::string> extents;

    // Walks the file from data to hole to data. A file with data at 0 to 8191 and at 65536 to
    // 69631 gives two extents, 8192 bytes at key 0 and 4096 bytes at key 65536. A file system that
    // does not track holes reports the whole file as data, which gives one large extent and the
    // same comparison results.
    static Snapshot of(const std::string& path)
    {
        Snapshot snapshot;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return snapshot;
        struct stat st {};
        ::fstat(fd, &st);
        snapshot.size = uint64_t(st.st_size);
        off_t at = 0;
        while (at < st.st_size) {
            // Fails when only a hole is left up to the end of the file. That is the normal way out
            // of the loop for an image with a sparse tail, not an error.
            const off_t data = ::lseek(fd, at, SEEK_DATA);
            if (data < 0)
                break;
            // The end of a file counts as a hole, so data that reaches the end yields an extent
            // that stops at the file's size.
            off_t hole = ::lseek(fd, data, SEEK_HOLE);
            if (hole < 0)
                hole = st.st_size;
            std::string bytes(size_t(hole - data), '\0');
            if (::pread(fd, bytes.data(), bytes.size(), data) != ssize_t(bytes.size()))
                break;
            snapshot.extents[uint64_t(data)] = std::move(bytes);
            // The next search starts in the hole just found, so each turn moves forward and the
            // loop ends.
            at = hole;
        }
        ::close(fd);
        return snapshot;
    }

    // The bytes of [offset, offset + length), zeros in holes.
    std::string bytes(uint64_t offset, uint64_t length) const
    {
        // Starts as all zeros, so whatever no extent covers already reads as a hole does.
        std::string out(size_t(length), '\0');
        for (const auto& [start, data] : extents) {
            const uint64_t end = start + data.size();
            // Both intervals are half-open, so an extent that merely touches the wanted range has
            // nothing to give and is skipped.
            if (end <= offset || start >= offset + length)
                continue;
            // The overlap of extent and request. With 4096 bytes of data at 4096 and a request for
            // 4000 bytes at 6000, from is 6000 and to is 8192: 2192 bytes are copied from position
            // 1904 of the extent to position 0 of the result, and the last 1808 bytes stay zero.
            const uint64_t from = std::max(start, offset);
            const uint64_t to = std::min(end, offset + length);
            out.replace(size_t(from - offset), size_t(to - from), data, size_t(from - start), size_t(to - from));
        }
        return out;
    }
};

// Every byte outside `changed` is the same in both snapshots of an image.
::testing::AssertionResult sameOutside(const Snapshot& before, const Snapshot& after, std::vector<Range> changed)
{
    // Checked first, because the walk below covers data extents only and would not notice a file
    // that grew or shrank by a hole.
    if (before.size != after.size)
        return ::testing::AssertionFailure() << "the image changed size";
    // Only where either image holds data can they differ.
    std::vector<Range> compared;
    // Extents of both snapshots are needed: data written into a former hole shows up only in the
    // later one, and data that was dropped only in the earlier one. Where the two overlap, the
    // same bytes are compared twice, which does not alter the result.
    for (const Snapshot* snapshot : {&before, &after})
        for (const auto& [start, data] : snapshot->extents)
            compared.push_back({start, data.size()});
    for (const Range& range : compared) {
        uint64_t at = range.offset;
        const uint64_t end = range.offset + range.length;
        // Alternates between jumping over changed ranges and comparing the stretch before the next
        // one. For an extent of 0 to 8191 with 1000 to 1999 changed, it compares 0 to 999, jumps
        // to 2000, then compares 2000 to 8191.
        while (at < end) {
            uint64_t stop = end;
            bool skip = false;
            // The ranges may come in any order and may overlap, since the whole list is scanned at
            // each position and stop ends up at the nearest start ahead.
            for (const Range& c : changed) {
                if (at >= c.offset && at < c.offset + c.length) {
                    // This can land beyond the end of the extent, when a changed range runs past
                    // it. The loop condition then ends the walk.
                    at = c.offset + c.length;
                    skip = true;
                    break;
                }
                if (c.offset > at && c.offset < stop)
                    stop = c.offset;
            }
            // The new position may lie inside another changed range, so it has to be tested again
            // before any bytes are compared.
            if (skip)
                continue;
            if (before.bytes(at, stop - at) != after.bytes(at, stop - at))
                return ::testing::AssertionFailure() << "bytes between " << at << " and " << stop << " changed";
            at = stop;
        }
    }
    return ::testing::AssertionSuccess();
}

// The disk as the disk model reads it from the image file, without the SCSI stack.
struct DiskState {
    // True only when the drive opened and both its name and its version could be read, so a test
    // that asserts it may rely on those two fields.
    bool opened = false;
    std::string name;
    uint8_t version = 0;
    size_t users = 0;
};

// A second way to the disk, independent of the run under test: what pellixctl wrote through the
// emulated drive is read back from the file, so an error in the SCSI path cannot hide itself.
DiskState readDisk(const std::string& path)
{
    DiskState state;
    VarnoPellix::PellixDrive drive(
        VarnoIODevice::spBaseIODevice(new VarnoIODevice::FileIODevice(path, 512)));
    // The defaults are returned here. Version 0 matches none of the versions the tests expect, so
    // a disk that no longer opens also fails a plain version check.
    if (!drive.openDevice())
        return state;
    state.opened = drive.getName(state.name) && drive.getVersion(&state.version);
    state.users = drive.getUserDB()->getEntries().size();
    drive.closeDevice();
    return state;
}

// Each test builds a disk image and a package at fixed paths in its own directory, runs the binary
// on them and then looks at the file. Tests that loop over cases call makeDisk and makePackage
// again, so that no case sees what the one before it left.
class PellixctlOperations : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so nothing is written under
        // an empty path.
        ASSERT_FALSE(dir.path().empty());
        disk = dir.file("disk.img");
        package = dir.file("update.cab");
    }

    // Versions are one byte with a hex digit on each side of the point: 0x12 is 1.2. The one
    // default user matters, because tests that expect an untouched users list look for a count of
    // 1.
    void makeDisk(uint8_t version, const std::string& name = "Office NAS",
                  std::vector<VarnoEmulator::FactoryUser> users = {{"alice", "wonderland", false}})
    {
        ASSERT_TRUE(makeDiskImage(disk, version, name, std::move(users)));
    }

    void makePackage(const TestPackage& content)
    {
        ASSERT_TRUE(writePackage(QString::fromStdString(package), content));
    }

    // The images come in the order LinuxKernel, RootFS, LogOn, ConfLog, and the tests index them
    // as 0 to 3. Their sizes of 70000, 20480, 3000 and 1536 bytes are written out in several
    // expectations, so a change of size has to be made there too.
    static TestPackage standardPackage(int version = 0x13) { return smallFourImagePackage(version); }

    // One block-sized image per role, so that each image is exactly one vendor write: a fault
    // plan can then fail each step by counting writes.
    static TestPackage oneWritePerImage()
    {
        TestPackage content;
        // Size and chunk length are both 1024, which makes one chunk per image. An update then
        // writes LinuxKernel as write 1, RootFS as 2, LogOn as 3 and the version as 4.
        content.images = {makeImage(QStringLiteral("LinuxKernel"), 0x13, 1024, 1024, 5),
                          makeImage(QStringLiteral("RootFS"), 0x13, 1024, 1024, 6),
                          makeImage(QStringLiteral("LogOn"), 0x13, 1024, 1024, 7),
                          makeImage(QStringLiteral("ConfLog"), 0x13, 1024, 1024, 8)};
        return content;
    }

    RunResult run(std::vector<std::string> args, const RunOptions& options = {})
    {
        return runPellixctl(dir.path(), args, options);
    }

    // pellixctl --emulate DISK COMMAND --package PACKAGE ARGS...
    std::vector<std::string> onDisk(const std::string& command, std::vector<std::string> more = {}) const
    {
        // --emulate stands before the command and --package after it. The extra arguments go last,
        // so they can be options of the command or the name or index of a disk.
        std::vector<std::string> args{"--emulate", disk, command, "--package", package};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    static RunOptions faults(const std::string& plan)
    {
        // The plan reaches the child process through its environment, not its command line. A test
        // that needs further variables appends them to env of the returned options.
        return RunOptions{{"PELLIX_EMULATE_FAULTS=" + plan}, ""};
    }

    TempDir dir;
    std::string disk;
    std::string package;
};

// ---- update ----

TEST_F(PellixctlOperations, UpdateWritesTheThreeImagesThenTheVersion)
{
    makeDisk(0x12);
    const TestPackage content = standardPackage();
    makePackage(content);
    // Taken before the run, as the update changes the image in place.
    const Snapshot before = Snapshot::of(disk);

    const RunResult r = run(onDisk("update", {"--yes"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "Operation complete\nPellix's version is now 1.3.\n")) << r.out;
    EXPECT_FALSE(contains(r.out, "N.B.")) << r.out;
    // Not a terminal: plain progress lines in the worker's words, no bar redrawn in place.
    EXPECT_TRUE(contains(r.out, "] Updating LinuxKernel (93%)\n")) << r.out;
    // The whole operation's value weighs each image by its bytes (70000, 20480, 3000 of 93480).
    EXPECT_TRUE(contains(r.out, "[ 74%] Updating LinuxKernel (100%)\n")) << r.out;
    // The three overall values fit 99 * done / total, rounded down: 70000 of 93480 bytes gives 74,
    // 90480 gives 95 and all of them give 99. The images alone therefore do not bring the value to
    // 100.
    EXPECT_TRUE(contains(r.out, "[ 95%] Updating RootFS (100%)\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "[ 99%] Updating LogOn (100%)\n")) << r.out;
    // A carriage return is how the bar on a terminal redraws itself, and in a log file or a pipe
    // it would garble the lines.
    EXPECT_FALSE(contains(r.out, "\r"));
    // The package does hold a ConfLog image, but only a reset writes it. An update must not even
    // mention it.
    EXPECT_FALSE(contains(r.out, "ConfLog"));

    const Snapshot after = Snapshot::of(disk);
    // Each role is paired with the index of its image in the package.
    const std::pair<_partType, int> written[] = {{partKernel, 0}, {partRootFS, 1}, {partLogOn, 2}};
    std::vector<Range> changed;
    for (const auto& [role, index] : written) {
        const Range range = roleOf(disk, role);
        const std::string image = bytesOf(content.images[size_t(index)].bytes());
        EXPECT_EQ(after.bytes(range.offset, image.size()), image) << int(role);
        // Only the image's own length is listed as changed, not the partition's. A write that ran
        // on into the rest of the partition would be caught by the comparison at the end.
        changed.push_back({range.offset, image.size()});
    }
    // The network record differs in its first byte only: the version, 0x13 now.
    const Range record = roleOf(disk, partNetConf);
    EXPECT_EQ(before.bytes(record.offset, 1), "\x12");
    EXPECT_EQ(after.bytes(record.offset, 1), "\x13");
    changed.push_back({record.offset, 1});
    // Everything else, the rest of each partition included, is as it was.
    EXPECT_TRUE(sameOutside(before, after, changed));

    // The same result through the disk model: the disk still opens, and its name and its one user
    // have survived the update.
    const DiskState state = readDisk(disk);
    ASSERT_TRUE(state.opened);
    EXPECT_EQ(state.version, 0x13);
    EXPECT_EQ(state.name, "Office NAS");
    EXPECT_EQ(state.users, 1u);
}

TEST_F(PellixctlOperations, UpdateOutcomeCarriesTheSettingsResetNoteByTheWindowsRule)
{
    struct Case {
        uint8_t diskVersion;
        // The package's flags: with 1 the note may be due, with 0 it is not shown whatever the
        // attribute says.
        int flags;
        const char* resetUntil; // nullptr: no attribute
        bool note;
        const char* verb;
    };
    // The attribute is decimal text, so "18" means 0x12. A disk at 0x12 is not above that limit
    // and gets the note; a disk at 0x13, which is 19, is above it and gets none.
    const Case cases[] = {
        {0x12, 1, "18", true, "Update"},     // ResetUntilVersion 0x12, disk at 1.2
        {0x13, 1, "18", false, "Restore"},   // disk above the limit
        {0x12, 0, "18", false, "Update"},    // flag clear: never
        {0x14, 1, nullptr, true, "Downgrade"}, // flag without attribute: always
    };
    for (const Case& c : cases) {
        makeDisk(c.diskVersion);
        TestPackage content = standardPackage();
        content.flags = c.flags;
        // For a null pointer the attribute is left out altogether, which differs from an attribute
        // with a low value: without a limit the note is shown even for a disk at 1.4.
        if (c.resetUntil)
            content.attributes = {{QStringLiteral("ResetUntilVersion"), QString::fromLatin1(c.resetUntil)}};
        makePackage(content);
        const RunResult r = run(onDisk("update", {"--yes"}));
        ASSERT_EQ(r.status, 0) << r.err;
        // Compares presence with expectation, so a note that appears where none is due fails just
        // as a missing one does.
        EXPECT_EQ(contains(r.out, "Pellix's version is now 1.3.\n\nN.B.: In order to finalize update, you need to reset settings.\n"),
                  c.note) << int(c.diskVersion) << r.out;
        // The package's version is what the disk ends up with in all the cases, including the
        // downgrade from 1.4.
        EXPECT_EQ(readDisk(disk).version, 0x13);
    }
}

TEST_F(PellixctlOperations, OlderImagesAreSkippedUnlessForcedOrDowngrading)
{
    struct Case {
        uint8_t diskVersion;
        bool force;
        bool kernelWritten;
    };
    // The kernel image is at 1.2 in a 1.3 package.
    const Case cases[] = {
        {0x13, false, false}, // disk newer than the image: skipped
        {0x13, true, true},   // --force writes it
        {0x12, false, true},  // equal version: written
        {0x14, false, true},  // a downgrade writes every image
    };
    for (const Case& c : cases) {
        makeDisk(c.diskVersion);
        TestPackage content = standardPackage();
        // Only this image is lowered to 1.2; the package itself stays at 1.3. The rule compares
        // the image with the disk, while a downgrade is decided by the package's version: 1.3
        // against a disk at 1.4.
        content.images[0].version = 0x12;
        makePackage(content);
        const Range kernel = roleOf(disk, partKernel);
        // The whole partition and not just the image's length, so that a skipped image can be
        // shown to have left every byte alone.
        const QByteArray before = readRange(disk, kernel.offset, kernel.length);
        std::vector<std::string> more{"--yes"};
        if (c.force)
            more.push_back("--force");
        const RunResult r = run(onDisk("update", more));
        ASSERT_EQ(r.status, 0) << r.err;
        const QByteArray image = content.images[0].bytes();
        const QByteArray after = readRange(disk, kernel.offset, kernel.length);
        // The image is shorter than its partition, so only the front part is compared.
        EXPECT_EQ(after.left(image.size()) == image, c.kernelWritten) << int(c.diskVersion);
        if (!c.kernelWritten) {
            EXPECT_TRUE(after == before);
        }
        EXPECT_EQ(contains(r.out, "Updating LinuxKernel"), c.kernelWritten);
        // Skipping an image does not hold back the version: it is set to 1.3 in the first case as
        // well, where the kernel was not written.
        EXPECT_EQ(readDisk(disk).version, 0x13);
    }
}

TEST_F(PellixctlOperations, UpdateOnAnImageFileWithoutScsi)
{
    makeDisk(0x12);
    const TestPackage content = standardPackage();
    makePackage(content);
    const RunResult r = run({"--image", disk, "update", "--package", package, "--yes"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "Pellix's version is now 1.3.")) << r.out;
    const Range rootfs = roleOf(disk, partRootFS);
    // 20480 bytes is the size of the RootFS image in the standard package.
    EXPECT_TRUE(readRange(disk, rootfs.offset, 20480) == content.images[1].bytes());
    EXPECT_EQ(readDisk(disk).version, 0x13);
}

// ---- reset ----

TEST_F(PellixctlOperations, ResetWritesFactorySettingsAndConfLog)
{
    // A disk whose owner changed everything a reset restores.
    VarnoEmulator::FactorySettings settings;
    // The values are chosen to differ from what a reset restores: another name, two users, DHCP
    // off, other addresses and two DNS servers. A setting that already had its default could not
    // show whether the reset wrote it. The version is the exception, as a reset must keep it.
    settings.version = 0x13;
    settings.deviceName = "Office NAS";
    settings.users = {{"alice", "wonderland", false}, {"bob", "builder", true}};
    settings.dhcp = false;
    settings.address = 0x0A000005;
    settings.netmask = 0xFFFF0000;
    settings.gateway = 0x0A000001;
    settings.wins = 0x0A000002;
    settings.dns = {0x08080808, 0x01010101};
    ASSERT_EQ(VarnoEmulator::makeFactoryImage(disk, settings, true), VarnoEmulator::frOk);
    const TestPackage content = standardPackage();
    makePackage(content);
    const Snapshot before = Snapshot::of(disk);

    const RunResult r = run(onDisk("reset", {"--yes"}));
    ASSERT_EQ(r.status, 0) << r.err;
    // The first three steps report at 0, 30 and 60 percent, directly after each other and in this
    // order. The ConfLog image is written only after them.
    EXPECT_TRUE(contains(r.out, "[  0%] Clearing users list\n[ 30%] Reset network settings\n[ 60%] Reset device name\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "] Updating ConfLog (100%)\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "Operation complete\nSettings have been restored to factory default.\n")) << r.out;

    const Snapshot after = Snapshot::of(disk);
    const Range conflog = roleOf(disk, partConfLog);
    // 1536 bytes is the size of ConfLog in the standard package.
    EXPECT_EQ(after.bytes(conflog.offset, 1536), bytesOf(content.images[3].bytes()));

    // The network record as bytes: DHCP on, 192.168.1.100/255.255.255.0, gateway 192.168.1.1,
    // no DNS server, WINS 0.0.0.0, server name "Pellix"; version and MAC untouched.
    const Range record = roleOf(disk, partNetConf);
    // The fields are checked by position: the version in byte 0, DHCP in 4 to 7, address, netmask
    // and gateway in 8 to 19, DNS servers in 20 to 59, the name from 64, the MAC in 129 to 136 and
    // WINS in 137 to 140.
    const std::string net = after.bytes(record.offset, 512);
    const std::string old = before.bytes(record.offset, 512);
    EXPECT_EQ(net[0], old[0]);
    // A four-byte number with its high byte first, here 1 for on. The length argument is needed
    // because the literal begins with zero bytes, and without it the string would be empty.
    EXPECT_EQ(net.substr(4, 4), std::string("\0\0\0\x01", 4));
    EXPECT_EQ(net.substr(8, 12), std::string("\xC0\xA8\x01\x64\xFF\xFF\xFF\x00\xC0\xA8\x01\x01", 12));
    EXPECT_EQ(net.substr(20, 40), std::string(40, '\0'));
    // Includes the terminating zero. The old name "Office NAS" is longer than "Pellix", so without
    // the terminator the end of the old name would still be read as part of the new one.
    EXPECT_EQ(net.substr(64, 7), std::string("Pellix\0", 7));
    EXPECT_EQ(net.substr(129, 8), old.substr(129, 8));
    EXPECT_EQ(net.substr(137, 4), std::string(4, '\0'));

    const DiskState state = readDisk(disk);
    ASSERT_TRUE(state.opened);
    EXPECT_EQ(state.name, "Pellix");
    EXPECT_EQ(state.users, 0u);
    EXPECT_EQ(state.version, 0x13);
    // Nothing else: the firmware partitions are left alone.
    EXPECT_TRUE(sameOutside(before, after, {{conflog.offset, 1536}, record, roleOf(disk, partUserDB)}));
}

// ---- refusals ----

TEST_F(PellixctlOperations, RefusalsChangeNothingAndExitWithTheirStatus)
{
    makeDisk(0x12);
    makePackage(standardPackage());
    const std::string missing = dir.file("missing.cab");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    // The exit status tells the kinds of refusal apart: 2 for a command line that cannot be used,
    // 4 for a disk that cannot be determined, 5 for a package that is missing.
    const std::vector<Case> cases = {
        {"update without --yes, input not a terminal", onDisk("update"), 2, "add --yes"},
        {"reset without --yes, input not a terminal", onDisk("reset"), 2, "add --yes"},
        {"disk not found", onDisk("update", {"Attic", "--yes"}), 4, "no attached disk is called Attic"},
        {"disk index out of range", onDisk("reset", {"3", "--yes"}), 4, "there is no disk 3"},
        {"two disks, none named", {"--emulate", disk, "--emulate", disk, "update", "--package", package, "--yes"}, 4,
         "2 disks are attached"},
        {"package missing", {"--emulate", disk, "update", "--package", missing, "--yes"}, 5, "missing.cab"},
        {"reset package missing", {"--emulate", disk, "reset", "--package", missing, "--yes"}, 5, "missing.cab"},
        {"unknown option", onDisk("update", {"--yes", "--frobnicate"}), 2, "frobnicate"},
        {"DISK with --image", {"--image", disk, "update", "0", "--package", package, "--yes"}, 2, "--image"},
    };
    // One digest serves all the cases: none of them may write, so the disk is made once and
    // compared once after the last run.
    const QByteArray before = diskDigest(disk);
    for (const Case& c : cases) {
        const RunResult r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
        EXPECT_TRUE(contains(r.err, c.says)) << c.what << "\n" << r.err;
        // Neither "Operation complete" nor "Operation failed" may be printed, since a refusal
        // comes before there is any operation to report on.
        EXPECT_FALSE(contains(r.out, "Operation")) << c.what;
    }
    EXPECT_EQ(diskDigest(disk), before);
}

TEST_F(PellixctlOperations, WithoutPackageOptionThePackageIsLookedForInTheWorkingDirectory)
{
    makeDisk(0x12);
    makePackage(standardPackage());
    const std::string work = dir.file("work");
    ASSERT_TRUE(std::filesystem::create_directory(work));

    // The second member of RunOptions is the working directory, which is still empty of packages
    // here. The run has to stop with status 5 and leave the version at 1.2.
    RunResult none = run({"--emulate", disk, "update", "--yes"}, RunOptions{{}, work});
    EXPECT_EQ(none.status, 5) << none.err;
    EXPECT_TRUE(contains(none.err, "no update package")) << none.err;
    EXPECT_EQ(readDisk(disk).version, 0x12);

    // The package is found under this exact name, with its leading dot, in the working directory.
    // The same command that was refused before now succeeds.
    std::filesystem::copy_file(package, work + "/.pellixupdate.cab");
    RunResult found = run({"--emulate", disk, "update", "--yes"}, RunOptions{{}, work});
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(readDisk(disk).version, 0x13);
}

// ---- failures ----

TEST_F(PellixctlOperations, AFailureInEachStepExitsWithItsStatusAndWords)
{
    struct Case {
        const char* command;
        std::string plan;
        int status;
        const char* words;
        uint8_t versionAfter;
    };
    // Discovery reads only; each one-block image, the users list, the network record and the
    // name are one vendor write each, in the order the worker makes them.
    const Case cases[] = {
        {"update", "refuse-raw", 11, "The error -1 occured during the Update operation", 0x12},
        {"update", "fail-opcode=" + kWriteV + ":1", 13, "The error -3 occured during the Update operation", 0x12},
        {"update", "fail-opcode=" + kWriteV + ":2", 14, "The error -4 occured during the Update operation", 0x12},
        {"update", "fail-opcode=" + kWriteV + ":3", 15, "The error -5 occured during the Update operation", 0x12},
        {"update", "fail-opcode=" + kWriteV + ":4", 12, "The error -2 occured during the Update operation", 0x12},
        {"reset", "refuse-raw", 11, "An error -1 occured during the reset operation", 0x12},
        {"reset", "fail-opcode=" + kWriteV + ":1", 12, "An error -2 occured during the reset operation", 0x12},
        {"reset", "fail-opcode=" + kWriteV + ":2", 13, "An error -3 occured during the reset operation", 0x12},
        {"reset", "fail-opcode=" + kWriteV + ":3", 14, "An error -4 occured during the reset operation", 0x12},
        {"reset", "fail-opcode=" + kWriteV + ":4", 15, "An error -5 occured during the reset operation", 0x12},
    };
    // Status and error number belong together as 10 plus the number without its sign: error -4
    // exits with 14. For an update, write 2 is RootFS, hence -4 and 14; for a reset, write 2 is
    // the network record, hence -3 and 13.
    for (const Case& c : cases) {
        // A new disk for each case, because a run that fails at write 3 has already written what
        // came before.
        makeDisk(0x12);
        makePackage(oneWritePerImage());
        const RunResult r = run(onDisk(c.command, {"--yes"}), faults(c.plan));
        EXPECT_EQ(r.status, c.status) << c.command << " " << c.plan << "\n" << r.err;
        EXPECT_TRUE(contains(r.err, std::string("Operation failed\n") + c.words + "\n")) << c.plan << "\n" << r.err;
        EXPECT_FALSE(contains(r.out, "Operation complete"));
        // The version is the last write of an update. Even when all three images have been written
        // and only write 4 fails, the disk still says 1.2, so a partly updated disk does not pass
        // for an updated one.
        EXPECT_EQ(readDisk(disk).version, c.versionAfter) << c.plan;
    }

    // A disk that goes away or falls silent in the middle of an image is said to have done so,
    // in the step it was in, on the last line, with the step's status; never "Operation
    // complete", never a hang.
    const Case lost[] = {
        {"update", "unplug-at=" + kWriteV + ":2", 14, "The update stopped while writing RootFS: the disk was unplugged.", 0x12},
        {"update", "stop-answering-at=" + kWriteV + ":2", 14,
         "The update stopped while writing RootFS: the disk stopped answering.", 0x12},
        {"reset", "unplug-at=" + kWriteV + ":3", 14,
         "The reset stopped while writing the device name: the disk was unplugged.", 0x12},
    };
    for (const Case& c : lost) {
        makeDisk(0x12);
        makePackage(oneWritePerImage());
        const RunResult r = run(onDisk(c.command, {"--yes"}), faults(c.plan));
        EXPECT_EQ(r.status, c.status) << c.plan << "\n" << r.err;
        // Searched from the end, so that the last occurrence counts if the sentence was printed
        // more than once.
        const size_t sentence = r.err.rfind(c.words);
        ASSERT_NE(sentence, std::string::npos) << c.plan << "\n" << r.err;
        // The first line break after the sentence has to be the very last character of the output.
        // More text may follow on the same line, such as the advice to plug the disk in again, but
        // no further line.
        EXPECT_EQ(r.err.find('\n', sentence), r.err.size() - 1) << "not the last line:\n" << r.err;
        EXPECT_FALSE(contains(r.out, "Operation complete"));
        // The image file can still be read after an unplugging, because it is only the emulated
        // drive that has gone.
        EXPECT_EQ(readDisk(disk).version, c.versionAfter) << c.plan;
    }

    // A step's failure stops the later steps: the users list failing leaves the name.
    makeDisk(0x12, "Keep Me");
    // Write 1 of a reset is the users list. Network record, name and ConfLog come later and must
    // not be attempted once it has failed.
    ASSERT_EQ(run(onDisk("reset", {"--yes"}), faults("fail-opcode=" + kWriteV + ":1")).status, 12);
    EXPECT_EQ(readDisk(disk).name, "Keep Me");
    EXPECT_EQ(readDisk(disk).users, 1u);
}

TEST_F(PellixctlOperations, DamagedOrOversizedImagesFailWithTheDiskByteIdentical)
{
    struct Case {
        const char* what;
        const char* command;
        int damaged; // index of the image in the standard package
        enum { Corrupt, AnnouncesZero, AnnouncesLess, Oversized } damage;
        int status;
    };
    const Case cases[] = {
        {"corrupt RootFS", "update", 1, Case::Corrupt, 14},
        {"LinuxKernel announcing 0 bytes", "update", 0, Case::AnnouncesZero, 13},
        {"LogOn announcing less than it holds", "update", 2, Case::AnnouncesLess, 15},
        {"LogOn larger than its partition", "update", 2, Case::Oversized, 15},
        {"corrupt ConfLog", "reset", 3, Case::Corrupt, 15},
        {"ConfLog larger than its partition", "reset", 3, Case::Oversized, 15},
    };
    for (const Case& c : cases) {
        makeDisk(0x12);
        TestPackage content = standardPackage();
        // A reference into content, so the damage done below is part of the package that
        // makePackage writes.
        TestImage& image = content.images[size_t(c.damaged)];
        switch (c.damage) {
        case Case::Corrupt: image.corruptData = true; break;
        case Case::AnnouncesZero: image.announcedTotal = 0; break;
        // One byte short is the smallest mismatch between the announced and the real size.
        case Case::AnnouncesLess: image.announcedTotal = image.bytes().size() - 1; break;
        case Case::Oversized: {
            // Only LogOn and ConfLog occur as oversized in the cases, so the choice is between
            // these two partitions.
            const Range role = roleOf(disk, content.images[size_t(c.damaged)].tag == QStringLiteral("LogOn") ? partLogOn : partConfLog);
            // One byte more than fits. The test with an image exactly as large as its partition
            // holds the other side of this limit.
            image = makeImage(image.tag, 0x13, int(role.length) + 1, 1 << 20, 9);
            break;
        }
        }
        makePackage(content);
        const QByteArray before = diskDigest(disk);
        const RunResult r = run(onDisk(c.command, {"--yes"}));
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
        EXPECT_TRUE(contains(r.err, "Operation failed")) << c.what;
        // This asks for more than a stop at the bad image. LogOn is the third image of an update,
        // and still neither LinuxKernel nor RootFS may have been written; a corrupt ConfLog must
        // likewise leave users, network and name alone. All images therefore have to be checked
        // before the first write, while the exit status still names the bad image's own step.
        EXPECT_EQ(diskDigest(disk), before) << c.what;
    }
}

TEST_F(PellixctlOperations, AnImageExactlyAsLargeAsItsPartitionIsWritten)
{
    makeDisk(0x12);
    TestPackage content = standardPackage();
    // Exactly the partition's length, the largest image that has to be accepted. A limit check
    // that used >= in place of > would refuse it.
    content.images[2] = makeImage(QStringLiteral("LogOn"), 0x13, int(roleOf(disk, partLogOn).length), 1 << 20, 10);
    makePackage(content);
    const RunResult r = run(onDisk("update", {"--yes"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const Range logon = roleOf(disk, partLogOn);
    EXPECT_TRUE(readRange(disk, logon.offset, logon.length) == content.images[2].bytes());
}

TEST_F(PellixctlOperations, AnInterruptDoesNotStopAWorkerWritingTheDisk)
{
    makeDisk(0x12);
    TestPackage content;
    // 1 MiB in chunks of 65536 bytes makes 16 chunks, enough for the signals to arrive in the
    // middle of the image.
    content.images = {makeImage(QStringLiteral("LinuxKernel"), 0x13, 1 << 20, 65536, 11)};
    makePackage(content);
    // A slow bus keeps the worker writing long after its first chunk.
    LiveRun live(onDisk("update", {"--yes"}), dir.file("err.txt"), faults("bandwidth=2000000"));
    ASSERT_GT(live.pid(), 0);
    // The signals must not be sent before the worker is writing. Earlier, an interrupt could end
    // the program with nothing written, and the test would not reach the case it is about.
    ASSERT_TRUE(live.waitForLine("Updating LinuxKernel")) << live.output();
    ASSERT_EQ(::kill(live.pid(), SIGINT), 0);
    ASSERT_EQ(::kill(live.pid(), SIGTERM), 0);
    // Both signals are survived: the update runs to its normal end with status 0, and the kernel
    // is checked in full below.
    EXPECT_EQ(live.finish(), 0) << live.output();
    EXPECT_TRUE(contains(live.output(), "Pellix's version is now 1.3.")) << live.output();
    EXPECT_TRUE(contains(readWholeFile(dir.file("err.txt")), "cannot be interrupted now"));
    const Range kernel = roleOf(disk, partKernel);
    EXPECT_TRUE(readRange(disk, kernel.offset, 1 << 20) == content.images[0].bytes());
}

// ---- on a terminal ----

TEST_F(PellixctlOperations, OnATerminalTheWindowsTwoQuestionsDecide)
{
    struct Case {
        const char* command;
        // The keys for both questions in order. The first asks for yes or no, the second for OK or
        // cancel, and status 3 means that either of them was declined.
        std::string typed;
        int status;
    };
    const Case cases[] = {
        {"update", "y\nok\n", 0},
        {"update", "YES\nOK\n", 0},
        {"update", "n\n", 3},
        {"update", "\n", 3},        // Return alone declines
        {"update", "y\ncancel\n", 3},
        {"update", "\x04", 3},      // end of input
        {"reset", "y\nok\n", 0},
        {"reset", "y\n\n", 3},
    };
    for (const Case& c : cases) {
        makeDisk(0x12);
        makePackage(standardPackage());
        // Taken anew for each case, right after the disk was made, so that the digest belongs to
        // this case's image.
        const QByteArray before = diskDigest(disk);
        // Run without --yes, the only way to get the questions asked. The same command with its
        // input not on a terminal is refused with status 2.
        const RunResult r = runOnTerminal(onDisk(c.command), c.typed);
        EXPECT_EQ(r.status, c.status) << c.command << " " << c.typed << "\n" << r.out;
        const bool update = std::string(c.command) == "update";
        EXPECT_TRUE(contains(r.out, update ? "Do you really want to Update the selected Pellix? [y/N]"
                                           : "Do you really want to reset settings to factory default? [y/N]"))
            << r.out;
        // The second question is looked for only when the first was accepted, as a plain "n" ends
        // the run before it appears.
        if (c.status == 0) {
            // A terminal turns each line feed into carriage return and line feed, hence \r\n here
            // where the tests without a terminal expect \n.
            EXPECT_TRUE(contains(r.out, update ? "You are about to Update device 'Office NAS'\r\n"
                                               : "You are about to reset settings of 'Office NAS'.\r\n"))
                << r.out;
            EXPECT_TRUE(contains(r.out, "Press OK if you are sure you want to proceed. [ok/Cancel]"));
            // A bar redrawn in place, ending full.
            EXPECT_TRUE(contains(r.out, "\r[#")) << r.out;
            EXPECT_TRUE(contains(r.out, "] 100%")) << r.out;
            EXPECT_TRUE(contains(r.out, "Operation complete")) << r.out;
            // Output alone could claim success. The digest shows that an accepted run wrote to the
            // disk, and in the other branch that a declined one did not.
            EXPECT_NE(diskDigest(disk), before);
        } else {
            EXPECT_TRUE(contains(r.out, "Nothing was changed.")) << r.out;
            EXPECT_EQ(diskDigest(disk), before);
        }
    }
}

// The questions in the user's language are answered in it: the hint shows the language's letters,
// its words go on, English ones always do, and another language's do not. The lines around them
// (the disk, the unsigned package, the sleep inhibitor with its reason, the refusal) are in the
// language too, never half English.
TEST_F(PellixctlOperations, QuestionsAreAnsweredInTheUsersLanguage)
{
    struct Case {
        const char* language;
        std::string typed;
        int status;
    };
    const Case cases[] = {
        {"de", "j\nok\n", 0},   {"de", "JA\nja\n", 0},  {"de", "y\nyes\n", 0}, {"de", "nein\n", 3},
        {"de", "o\n", 3},       {"fr", "o\nok\n", 0},   {"fr", "Oui\noui\n", 0}, {"fr", "yes\nok\n", 0},
        {"fr", "non\n", 3},     {"fr", "j\n", 3},       {"en", "ja\n", 3},
    };
    // Fragments of the expected output, cut so that they include the punctuation around a value.
    // That is where the languages differ too, such as the space before a colon in French.
    struct Words {
        const char* yes;
        const char* ok;
        const char* diskLine;
        const char* unsigned_;
        // Ends at the opening parenthesis, because the reason that follows it depends on the
        // machine the test runs on.
        const char* awake;
        const char* declined;
    };
    // Some literals are split after a hex escape. An escape takes in every hex digit that follows,
    // so in "\xa9" "criture" the letter c would otherwise be read as part of the number.
    const std::map<std::string, Words> words = {
        {"de", {"? [j/N]", ". [OK/Abbrechen]", ": \xe2\x80\x9e" "Office NAS\xe2\x80\x9c, Firmware 1.2; Paket ",
                "pellixctl: Warnung: ", "nicht wach gehalten: der Systembus ist nicht erreichbar (",
                "Es wurde nichts ge\xc3\xa4ndert."}},
        {"fr", {"? [o/N]", ". [OK/Annuler]", " : \xc2\xab Office NAS \xc2\xbb, micrologiciel 1.2 ; paquet ",
                "pellixctl: avertissement : ", "pas maintenu \xc3\xa9veill\xc3\xa9 pendant l'\xc3\xa9" "criture : le bus syst\xc3\xa8me est injoignable (",
                "Rien n'a \xc3\xa9t\xc3\xa9 modifi\xc3\xa9."}},
        {"en", {"? [y/N]", ". [ok/Cancel]", ": 'Office NAS', firmware 1.2; package ",
                "pellixctl: warning: ", "not kept awake during the write: the system bus cannot be reached (",
                "Nothing was changed."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.typed);
        makeDisk(0x12);
        makePackage(standardPackage());
        const QByteArray before = diskDigest(disk);
        const Words& w = words.at(c.language);
        const RunResult r = runOnTerminal(onDisk("update"), c.typed, RunOptions{{std::string("LANGUAGE=") + c.language}, ""});
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_TRUE(contains(r.out, w.yes)) << r.out;
        EXPECT_TRUE(contains(r.out, w.diskLine)) << r.out;
        EXPECT_TRUE(contains(r.out, w.unsigned_)) << r.out;
        // The OK question and the note about keeping the computer awake appear only on the way to
        // a write, so a declined run is not searched for them.
        if (c.status == 0) {
            EXPECT_TRUE(contains(r.out, w.ok)) << r.out;
            EXPECT_TRUE(contains(r.out, w.awake)) << r.out;
            EXPECT_NE(diskDigest(disk), before);
        } else {
            EXPECT_TRUE(contains(r.out, w.declined)) << r.out;
            EXPECT_EQ(diskDigest(disk), before);
        }
        // Finding the translated words does not rule out English ones beside them, so the English
        // fragments are searched for separately.
        if (std::string(c.language) != "en") {
            for (const char* english : {"Nothing was changed", "warning:", "firmware 1.2; package", "[y/N]",
                                        "the system bus cannot be reached"})
                EXPECT_FALSE(contains(r.out, english)) << english << "\n" << r.out;
        }
    }
}

// A note during the write (here: the computer cannot be kept awake) never lands on the bar's
// line: the bar is ended first and drawn again below it.
// The release notes come before the question, in the user's language first, and with --yes
// too; with --json in the first line.
TEST_F(PellixctlOperations, UpdatePrintsTheReleaseNotesBeforeItsQuestion)
{
    makeDisk(0x12);
    std::vector<std::string> create{"package", "create", package, "--version", "1.3"};
    // The package is built with pellixctl package create, because it needs release notes. That
    // command takes each image as TAG=FILE, so every image is first written to a file of its own.
    for (const TestImage& image : standardPackage().images) {
        const std::string file = dir.file(image.tag.toStdString() + ".bin");
        writeWholeFile(file, bytesOf(image.bytes()));
        create.push_back(image.tag.toStdString() + "=" + file);
    }
    const std::string fallback = dir.file("notes.txt");
    const std::string french = dir.file("fr.txt");
    writeWholeFile(fallback, "Faster clock.\nQuieter fan.\n");
    // The second line begins with the bytes of U+202E, a Unicode control character that reverses
    // the direction of the text after it. On the terminal it has to appear escaped, while the JSON
    // output must carry it unchanged.
    writeWholeFile(french, "Horloge plus rapide.\n\xE2\x80\xAEVentilateur.\n");
    // Notes without a language become the default text, and the prefix fr= marks the French ones.
    create.insert(create.end(), {"--notes", fallback, "--notes", "fr=" + french});
    const RunResult made = run(create);
    ASSERT_EQ(made.status, 0) << made.err;
    const QByteArray before = diskDigest(disk);

    // On a terminal, declined: the notes were there to read before the question.
    const RunResult declined = runOnTerminal(onDisk("update"), "n\n", RunOptions{{"LANGUAGE=en"}, ""});
    EXPECT_EQ(declined.status, 3) << declined.out;
    const size_t notes = declined.out.find("Release notes:\r\n");
    const size_t question = declined.out.find("Do you really want to Update");
    ASSERT_NE(notes, std::string::npos) << declined.out;
    ASSERT_NE(question, std::string::npos) << declined.out;
    EXPECT_LT(notes, question);
    const size_t english = declined.out.find("    Faster clock.\r\n    Quieter fan.\r\n");
    const size_t other = declined.out.find("    Horloge plus rapide.\r\n    \\xe2\\x80\\xaeVentilateur.\r\n");
    // These two comparisons also catch missing text. A search that finds nothing returns the
    // largest possible position, so a missing English text is not below the French one, and a
    // missing French text is not below the question.
    EXPECT_LT(english, other) << declined.out;
    EXPECT_LT(other, question) << declined.out;
    EXPECT_EQ(diskDigest(disk), before);

    // A French reader reads French first; --yes says them as well, before the first byte.
    const RunResult yes = run(onDisk("update", {"--yes"}), RunOptions{{"LANGUAGE=fr", "LC_ALL=C.UTF-8"}, ""});
    ASSERT_EQ(yes.status, 0) << yes.err;
    const size_t frenchAt = yes.out.find("    Horloge plus rapide.\n");
    const size_t defaultAt = yes.out.find("    Faster clock.\n");
    // The bracket and space that end the percentage of a progress line, so this is the place where
    // progress output begins.
    const size_t progress = yes.out.find("] ");
    ASSERT_NE(frenchAt, std::string::npos) << yes.out;
    EXPECT_LT(frenchAt, defaultAt) << yes.out;
    EXPECT_LT(defaultAt, progress) << yes.out;

    // --json: every language in the first line, by language.
    const RunResult json = run(onDisk("update", {"--yes", "--json"}));
    ASSERT_EQ(json.status, 0) << json.err;
    // Only the first line is parsed, as the output is one JSON object per line and not a single
    // document.
    const nlohmann::json first = nlohmann::json::parse(json.out.substr(0, json.out.find('\n')));
    EXPECT_EQ(first["operation"], "update");
    EXPECT_EQ(first["notes"], (nlohmann::json{{"default", "Faster clock.\nQuieter fan.\n"},
                                              {"fr", "Horloge plus rapide.\n\xE2\x80\xAEVentilateur.\n"}}));
}

TEST_F(PellixctlOperations, ANoteDuringTheWriteHasALineOfItsOwn)
{
    makeDisk(0x12);
    makePackage(standardPackage());
    const RunResult r = runOnTerminal(onDisk("update", {"--yes"}), "");
    ASSERT_EQ(r.status, 0) << r.out;
    // The test counts on this note being printed, which it is when the system cannot be asked to
    // stay awake during the write.
    const size_t note = r.out.find("pellixctl: The computer is not kept awake during the write");
    ASSERT_NE(note, std::string::npos) << r.out;
    // The note starts a line: what comes before it on the screen is a line's end.
    EXPECT_TRUE(note >= 1 && r.out[note - 1] == '\n') << r.out;
    // And the bar goes on below it, to its end.
    EXPECT_NE(r.out.find("\r[", note), std::string::npos) << r.out;
    // Searched from the note onwards, since a bar drawn before it proves nothing about the bar
    // being taken up again.
    EXPECT_NE(r.out.find("] 100%", note), std::string::npos) << r.out;
}

TEST_F(PellixctlOperations, ADiskNameCannotDriveTheTerminal)
{
    // The name holds a terminal control sequence that sets the window title, ended by the bell
    // character. Printed raw, the name of a disk could change the user's terminal.
    makeDisk(0x12, "Evil\x1b]0;owned\x07");
    makePackage(standardPackage());
    const RunResult r = runOnTerminal(onDisk("update"), "y\nok\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(contains(r.out, "\x1b]0;")) << r.out;
    // Escaped, not dropped: the control bytes are shown as \x1b and \x07 in plain text, so the
    // user can see that the name is odd.
    EXPECT_TRUE(contains(r.out, "device 'Evil\\x1b]0;owned\\x07'")) << r.out;
}

// ---- backup ----

TEST_F(PellixctlOperations, BackupCopiesEveryByteAndOpensAsADisk)
{
    makeDisk(0x12, "Office NAS");
    // Something past the factory content, so that the copy is more than zeros.
    makePackage(standardPackage());
    // The update also moves the disk from 1.2 to 1.3. The version listed from the copy at the end
    // therefore shows that the updated state was copied.
    ASSERT_EQ(run(onDisk("update", {"--yes"})).status, 0);
    const std::string copy = dir.file("backup.img");

    const RunResult r = run({"--emulate", disk, "backup", "--output", copy});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "[100%] Backing up disk 0 (emu0)\n")) << r.out;
    // Both files are read in full, so their lengths and the zeros in their holes are compared as
    // well.
    EXPECT_TRUE(readWholeFile(copy) == readWholeFile(disk));
    struct stat st {};
    ASSERT_EQ(::stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u); // it holds the users' passwords

    const RunResult info = run({"--image", copy, "info"});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_TRUE(contains(info.out, "Office NAS"));
    // The copy is opened in both ways, as a plain image file above and here as an emulated drive
    // behind the SCSI layer.
    const RunResult list = run({"--emulate", copy, "list"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_TRUE(contains(list.out, "Office NAS"));
    EXPECT_TRUE(contains(list.out, "1.3"));
}

TEST_F(PellixctlOperations, BackupNeverOverwritesUnlessForcedAndLeavesNothingHalfWritten)
{
    makeDisk(0x12);
    const std::string copy = dir.file("backup.img");
    const std::string precious = "an older backup";
    {
        std::ofstream out(copy, std::ios::binary);
        out << precious;
    }
    auto entries = [this] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        // A directory is listed in no particular order, so the names are sorted before two
        // listings are compared.
        std::sort(names.begin(), names.end());
        return names;
    };
    // The listing from before the runs holds the disk and the old backup. Any temporary file that
    // a run left behind would be an extra name.
    const std::vector<std::string> files = entries();

    const RunResult refused = run({"--emulate", disk, "backup", "-o", copy});
    EXPECT_EQ(refused.status, 6) << refused.err;
    EXPECT_TRUE(contains(refused.err, "--force"));
    // Without --force the run ends with status 6 and the old contents stay as they were.
    EXPECT_EQ(readWholeFile(copy), precious);

    // A read failing halfway: the old file stays, no temporary file is left.
    const RunResult failed = run({"--emulate", disk, "backup", "-o", copy, "--force"},
                                 faults("fail-opcode=" + kReadV + ":40"));
    EXPECT_EQ(failed.status, 1) << failed.err;
    // With --force the old backup may be replaced, but only by a complete one. It has to survive
    // until the copy has succeeded, so the new bytes cannot go straight into it.
    EXPECT_EQ(readWholeFile(copy), precious);
    EXPECT_EQ(entries(), files);

    const std::string fresh = dir.file("fresh.img");
    const RunResult failedFresh = run({"--emulate", disk, "backup", "-o", fresh},
                                      faults("fail-opcode=" + kReadV + ":40"));
    // The same failure with no older file in place: nothing may exist under the requested name, or
    // half a backup could be taken for a whole one.
    EXPECT_EQ(failedFresh.status, 1);
    EXPECT_FALSE(std::filesystem::exists(fresh));
    EXPECT_EQ(entries(), files);

    const RunResult forced = run({"--emulate", disk, "backup", "-o", copy, "--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_TRUE(readWholeFile(copy) == readWholeFile(disk));

    const RunResult usage = run({"--emulate", disk, "backup"});
    EXPECT_EQ(usage.status, 2);
    // An unknown disk is refused with status 4, and the output file is not created.
    const RunResult noDisk = run({"--emulate", disk, "backup", "Attic", "-o", fresh});
    EXPECT_EQ(noDisk.status, 4);
    EXPECT_FALSE(std::filesystem::exists(fresh));
}

// ---- help and fault plans ----

TEST_F(PellixctlOperations, HelpListsTheExitStatuses)
{
    for (const char* command : {"update", "reset", "backup"}) {
        const RunResult r = run({command, "--help"});
        EXPECT_EQ(r.status, 0) << command;
        EXPECT_TRUE(contains(r.out, "Exit status:")) << command << r.out;
    }
    // The numbers in the help have to agree with the statuses the failure tests expect: 14 for
    // RootFS in an update, 15 for ConfLog in a reset.
    EXPECT_TRUE(contains(run({"update", "--help"}).out, "14 \"RootFS\""));
    EXPECT_TRUE(contains(run({"reset", "--help"}).out, "15 \"ConfLog\" failed"));
}

TEST_F(PellixctlOperations, AMistypedCommandIsNamedWithTheCommandsOfItsLevel)
{
    struct Case {
        std::vector<std::string> args;
        std::string named;
        std::string commands;
    };
    // The message names the level at which the word was not understood: "verfy" is reported for
    // pellixctl package, together with the commands of that group and not those of the top level.
    const std::vector<Case> cases = {
        {{"lst"}, "\"lst\" is not a command of pellixctl;", "list, history, update"},
        {{"--json", "lst"}, "\"lst\" is not a command of pellixctl;", "list"},
        {{"package", "verfy", "x.cab"}, "\"verfy\" is not a command of pellixctl package;", "verify"},
        {{"image", "make"}, "\"make\" is not a command of pellixctl image;", "create"},
        // An option that takes one image never takes the command after it.
        {{"--emulate", "disk.img", "lst"}, "\"lst\" is not a command of pellixctl;", "list"},
        {{"--emulate", "a.img", "--emulate", "b.img", "lst"}, "\"lst\" is not a command of pellixctl;", "list"},
        {{"--image", "disk.img", "lst"}, "\"lst\" is not a command of pellixctl;", "list"},
        // A word from outside is escaped before it reaches the terminal.
        {{"l\x1b]0;owned\x07st"}, "\"l\\x1b]0;owned\\x07st\" is not a command", "list"},
    };
    for (const Case& c : cases) {
        const RunResult r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.args.front();
        EXPECT_TRUE(contains(r.err, c.named)) << r.err;
        EXPECT_TRUE(contains(r.err, c.commands)) << r.err;
        // The escaped form was looked for above; this makes sure that the raw byte does not appear
        // anywhere else in the message.
        EXPECT_FALSE(contains(r.err, "\x1b")) << "raw escape on the terminal";
    }
    // Nothing at all is still the parser's own answer.
    EXPECT_EQ(run({}).status, 2);
}

// Works on the parser alone, without a disk or a child process, so it needs no fixture.
TEST(EmulatedFaultPlanText, ReadsEveryItemAndRefusesMalformedOnes)
{
    VarnoEmulator::FaultPlan plan;
    std::string bad;
    ASSERT_TRUE(VarnoEmulator::parseFaultPlan(
        "fail-command=7,fail-opcode=0xDA:3,unplug-after=0,short-answers,corrupt-reads,refuse-raw,bandwidth=1000,"
        "delay=250",
        plan,
        bad));
    EXPECT_EQ(plan.failCommand, 7u);
    EXPECT_EQ(plan.failOpcode, 0xDA);
    EXPECT_EQ(plan.failOpcodeOccurrence, 3u);
    // The value is optional because 0 is a real setting here and has to differ from the item being
    // absent.
    ASSERT_TRUE(plan.unplugAfter.has_value());
    EXPECT_EQ(*plan.unplugAfter, 0u);
    EXPECT_TRUE(plan.shortAnswers);
    EXPECT_TRUE(plan.corruptReadData);
    EXPECT_TRUE(plan.refuseRawMode);
    EXPECT_EQ(plan.bandwidth, 1000u);
    EXPECT_EQ(plan.delayMs, 250u);
    // An item that the text does not name keeps its default.
    EXPECT_EQ(plan.maxTransferLength, VarnoEmulator::kDefaultMaxTransferLength);

    ASSERT_TRUE(VarnoEmulator::parseFaultPlan(
        "max-transfer=65536,stop-answering-after=9,unplug-at=0xDA:4,stop-answering-at=0x28:2,unplug-after=3,replug-after-ms=1500,"
        "drop-write=12",
        plan, bad));
    EXPECT_EQ(plan.maxTransferLength, 65536u);
    ASSERT_TRUE(plan.stopAnsweringAfter.has_value());
    EXPECT_EQ(*plan.stopAnsweringAfter, 9u);
    EXPECT_EQ(plan.unplugOpcode, 0xDA);
    EXPECT_EQ(plan.unplugOpcodeOccurrence, 4u);
    EXPECT_EQ(plan.silentOpcode, 0x28);
    EXPECT_EQ(plan.silentOpcodeOccurrence, 2u);
    EXPECT_EQ(plan.replugAfterMs, 1500u);
    EXPECT_EQ(plan.dropWrite, 12u);
    // Zero is accepted for this item, unlike for fail-command, bandwidth, delay and others in the
    // list of refused texts below.
    ASSERT_TRUE(VarnoEmulator::parseFaultPlan("max-transfer=0", plan, bad));
    EXPECT_EQ(plan.maxTransferLength, 0u);

    ASSERT_TRUE(VarnoEmulator::parseFaultPlan("", plan, bad));
    EXPECT_EQ(plan.failCommand, 0u);
    // The second text had set this to 3. A parse therefore starts from a fresh plan and does not
    // add to what the last one left.
    EXPECT_FALSE(plan.unplugAfter.has_value());

    // Among the refused texts are missing values, values where none belongs, zero counts, trailing
    // letters, a number too large for its type and 0x100, which does not fit in the single byte of
    // an opcode.
    for (const char* text : {"fail-command", "fail-command=0", "fail-command=x", "fail-opcode=0x100:1",
                             "fail-opcode=0xda", "fail-opcode=0xda:0", "refuse-raw=1", "bandwidth=0",
                             "unplug", "fail-command=99999999999999999999999", "max-transfer", "unplug-at=0xDA",
                             "stop-answering-at=0xda:0", "replug-after-ms=0", "stop-answering-after",
                             "delay", "delay=0", "delay=600001", "delay=1s", "drop-write", "drop-write=0", "drop-write=x"}) {
        plan = VarnoEmulator::FaultPlan();
        // A marker value. It is still 5 after the refusal only if the parser left the caller's
        // plan alone.
        plan.failCommand = 5;
        // A valid item comes first, to show that the good part of a bad text is not applied
        // either. The error has to name the offending item alone, without "short-answers," in
        // front.
        EXPECT_FALSE(VarnoEmulator::parseFaultPlan(std::string("short-answers,") + text, plan, bad)) << text;
        EXPECT_EQ(bad, text);
        EXPECT_EQ(plan.failCommand, 5u) << "a refused text leaves the plan as it was";
        EXPECT_FALSE(plan.shortAnswers);
    }
}

TEST_F(PellixctlOperations, PlainProgressPrintsAtMostOneLinePerTenthOfAnImage)
{
    // 300 chunks: every percentage of the status text is reported for two or three chunks, and
    // a log gets the first of each tenth only.
    makeDisk(0x12);
    TestPackage content;
    content.images = {makeImage(QStringLiteral("LinuxKernel"), 0x13, 300 * 512, 512, 9)};
    makePackage(content);
    const RunResult r = run(onDisk("update", {"--yes"}));
    ASSERT_EQ(r.status, 0) << r.err;

    std::vector<std::string> lines;
    std::istringstream out(r.out);
    for (std::string line; std::getline(out, line);)
        if (contains(line, "Updating LinuxKernel"))
            lines.push_back(line.substr(line.find(']')));
    // Eleven lines, for 0, 10, 20 and so on up to 100 percent. The overall percentage in front of
    // the bracket was cut off above, as it is not what this test is about.
    ASSERT_EQ(lines.size(), 11u) << r.out;
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], "] Updating LinuxKernel (" + std::to_string(i * 10) + "%)");
}

TEST_F(PellixctlOperations, PlainOutputOfAWholeUpdateAndResetStaysShort)
{
    // Three images of 200 chunks each, and a reset: one line per status text, at most eleven
    // per image, besides the first line and the two of the outcome.
    struct Case {
        const char* command;
        size_t most;
    };
    // The sums come to 36 lines for an update and 17 for a reset. The 3 in the reset stands for
    // users list, network settings and device name, which print one line each.
    const Case cases[] = {{"update", 1 + 3 * 11 + 2}, {"reset", 1 + 3 + 11 + 2}};
    for (const Case& c : cases) {
        makeDisk(0x12);
        TestPackage content;
        for (const char* tag : {"LinuxKernel", "RootFS", "LogOn", "ConfLog"})
            content.images.push_back(makeImage(QString::fromLatin1(tag), 0x13, 200 * 512, 512, 3));
        makePackage(content);
        const RunResult r = run(onDisk(c.command, {"--yes"}));
        ASSERT_EQ(r.status, 0) << c.command << r.err;
        const size_t lines = size_t(std::count(r.out.begin(), r.out.end(), '\n'));
        EXPECT_LE(lines, c.most) << c.command << "\n" << r.out;
        // A lower bound as well, 33 and 14 lines, so that progress output which vanished
        // altogether would not pass as short.
        EXPECT_GE(lines, c.most - 3) << c.command << "\n" << r.out;
        EXPECT_TRUE(contains(r.out, "Operation complete\n")) << r.out;
    }
}

// The window's words in the user's language; English exactly as written.
TEST_F(PellixctlOperations, TheWordsFollowTheUsersLanguage)
{
    struct Case {
        const char* language;
        const char* status;
        const char* outcome;
    };
    const Case cases[] = {
        {"en", "Updating LinuxKernel (100%)", "Operation complete\nPellix's version is now 1.3.\n"},
        {"de", "LinuxKernel wird aktualisiert (100 %)", "Vorgang abgeschlossen\nDie Version des Pellix ist jetzt 1.3.\n"},
        {"fr", "Mise \xc3\xa0 jour de LinuxKernel (100 %)", "Op\xc3\xa9ration termin\xc3\xa9""e\n"},
    };
    for (const Case& c : cases) {
        makeDisk(0x12);
        makePackage(oneWritePerImage());
        // The output is not a terminal here, so this covers the translated progress lines and
        // outcome; the questions have their own test.
        const RunResult r = run(onDisk("update", {"--yes"}), RunOptions{{std::string("LANGUAGE=") + c.language}, ""});
        ASSERT_EQ(r.status, 0) << c.language << r.err;
        EXPECT_TRUE(contains(r.out, c.status)) << c.language << "\n" << r.out;
        EXPECT_TRUE(contains(r.out, c.outcome)) << c.language << "\n" << r.out;
    }
}

TEST_F(PellixctlOperations, JsonProgressIsOneObjectPerLineEndingWithTheResult)
{
    struct Case {
        const char* command;
        std::string plan;
        bool withPackage;
        int status;
        // The worker's codes in these cases are 0 or negative, which leaves 1 free to mark the
        // case without a worker run.
        int code;             // the worker's result code; 1: none (the worker never ran)
        const char* outcome;  // the window's words, when the worker ran
        std::vector<std::string> images; // images reported, in order
    };
    const Case cases[] = {
        {"update", "", true, 0, 0, "Operation complete", {"LinuxKernel", "RootFS", "LogOn"}},
        // One write per image: the second is RootFS's, which fails before it is reported.
        {"update", "fail-opcode=" + kWriteV + ":2", true, 14, -4, "Operation failed", {"LinuxKernel"}},
        {"update", "refuse-raw", true, 11, -1, "Operation failed", {}},
        {"update", "", false, 5, 1, "", {}},
        {"reset", "", true, 0, 0, "Operation complete", {"ConfLog"}},
        {"reset", "fail-opcode=" + kWriteV + ":2", true, 13, -3, "Operation failed", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.plan);
        makeDisk(0x12);
        makePackage(oneWritePerImage());
        std::vector<std::string> args{"--json", "--emulate", disk, c.command, "--yes"};
        // Without the option no package is found, and the run ends with status 5 before the worker
        // starts.
        if (c.withPackage)
            args.insert(args.end(), {"--package", package});
        const RunResult r = run(args, faults(c.plan));
        EXPECT_EQ(r.status, c.status) << r.err;

        std::vector<nlohmann::json> objects;
        std::istringstream out(r.out);
        for (std::string line; std::getline(out, line);) {
            // The last argument turns exceptions off. A line that is not JSON then gives a
            // discarded value, which is not an object, and the assertion after it can show the
            // line.
            const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
            ASSERT_TRUE(object.is_object()) << line;
            objects.push_back(object);
        }
        ASSERT_FALSE(objects.empty()) << r.out;
        const nlohmann::json& last = objects.back();
        EXPECT_EQ(last["exit_status"], c.status) << last.dump();
        EXPECT_EQ(last["result"], c.status == 0 ? "success" : "failure");
        // When the worker never ran, the result is the only object: there is no opening line, no
        // progress and no code.
        if (c.code == 1) {
            EXPECT_FALSE(last.contains("code")) << last.dump();
            EXPECT_EQ(objects.size(), 1u) << r.out;
            continue;
        }
        EXPECT_EQ(last["code"], c.code);
        EXPECT_EQ(last["outcome"], c.outcome);
        if (c.status == 0) {
            EXPECT_FALSE(last["message"].get<std::string>().empty());
        }
        // With raw mode refused the disk is not opened, so its name and firmware cannot be
        // expected in the first object.
        if (c.code == -1)
            continue;

        const nlohmann::json& first = objects.front();
        EXPECT_EQ(first["operation"], c.command);
        EXPECT_EQ(first["name"], "Office NAS");
        EXPECT_EQ(first["firmware"], "1.2");
        EXPECT_EQ(first["package_version"], "1.3");

        // Each status object carries the whole operation's progress; an image's objects its
        // percentage, rising, the image done at 100.
        std::vector<std::string> images;
        int progress = 0;
        // Leaves out the first object, which describes the operation, and the last, which is the
        // result. The bound is written as i + 1 < size so that it cannot wrap around below zero
        // for short lists.
        for (size_t i = 1; i + 1 < objects.size(); ++i) {
            const nlohmann::json& o = objects[i];
            ASSERT_TRUE(o["status"].is_string()) << o.dump();
            ASSERT_TRUE(o["progress"].is_number_integer()) << o.dump();
            // Equal values are allowed, since several status objects can fall within the same
            // percent, but the overall progress must not go back.
            EXPECT_GE(o["progress"].get<int>(), progress) << o.dump();
            progress = o["progress"].get<int>();
            // Steps without an image, such as clearing the users list in a reset, carry a status
            // and the progress only.
            if (!o.contains("image"))
                continue;
            const std::string tag = o["image"];
            const int percent = o["percent"];
            EXPECT_EQ(o["status"], "Updating " + tag + " (" + std::to_string(percent) + "%)");
            // Consecutive objects of one image count once. An image that was taken up again after
            // another would appear twice and fail the comparison below.
            if (images.empty() || images.back() != tag)
                images.push_back(tag);
        }
        EXPECT_EQ(images, c.images) << r.out;
        if (c.status == 0) {
            // The object just before the result. In a successful run that is the last image at 100
            // percent, so writing the version after it adds no status object of its own.
            const nlohmann::json& done = objects[objects.size() - 2];
            EXPECT_EQ(done["percent"], 100) << done.dump();
        }
    }
}

TEST_F(PellixctlOperations, ADriveRefusingRawModeIsNamedAsSuch)
{
    makeDisk(0x12);
    makePackage(oneWritePerImage());
    const RunResult list = run({"--emulate", disk, "--json", "list"}, faults("refuse-raw"));
    // Listing still succeeds: a drive that cannot be opened is shown in the list with its reason,
    // while the update below has to fail on it.
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_TRUE(contains(list.out, "\"opened\": false")) << list.out;
    EXPECT_TRUE(contains(list.out, "the drive refused raw mode")) << list.out;

    const RunResult update = run(onDisk("update", {"--yes"}), faults("refuse-raw"));
    EXPECT_NE(update.status, 0);
    EXPECT_TRUE(contains(update.err, "does not open: the drive refused raw mode")) << update.err;
}

TEST_F(PellixctlOperations, AMalformedFaultPlanIsRefusedByName)
{
    makeDisk(0x12);
    const RunResult r = run({"--emulate", disk, "list"}, faults("fail-sometimes"));
    // Status 1 and not 2, because the mistake is in the environment and not on the command line.
    // The message names both the variable and the item.
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "PELLIX_EMULATE_FAULTS")) << r.err;
    EXPECT_TRUE(contains(r.err, "fail-sometimes")) << r.err;
}

} // namespace

// The last line of a failure is in the user's language too.
TEST_F(PellixctlOperations, TheFailureSentenceFollowsTheUsersLanguage)
{
    struct Case {
        const char* language;
        const char* sentence;
    };
    const Case cases[] = {
        {"en", "The update stopped while writing RootFS: the disk was unplugged. Plug the disk in and run the update again.\n"},
        {"de", "Die Aktualisierung wurde beim Schreiben von RootFS abgebrochen: die Platte wurde getrennt. Schlie\xc3\x9f"
               "en Sie die Platte an und starten Sie die Aktualisierung erneut.\n"},
        {"fr", "La mise \xc3\xa0 jour s'est arr\xc3\xaat\xc3\xa9""e pendant l'\xc3\xa9""criture de RootFS : le disque a "
               "\xc3\xa9t\xc3\xa9 d\xc3\xa9""branch\xc3\xa9. Branchez le disque et relancez la mise \xc3\xa0 jour.\n"},
    };
    for (const Case& c : cases) {
        makeDisk(0x12);
        makePackage(oneWritePerImage());
        RunOptions options = faults("unplug-at=" + kWriteV + ":2");
        // Added to the environment that already holds the fault plan, so both reach the child.
        options.env.push_back(std::string("LANGUAGE=") + c.language);
        const RunResult r = run(onDisk("update", {"--yes"}), options);
        EXPECT_EQ(r.status, 14) << c.language << r.err;
        // Has to come first: for a shorter output the subtraction below would wrap around, and
        // substr would throw instead of reporting a failure.
        ASSERT_GE(r.err.size(), std::string(c.sentence).size());
        // Compares the end of the output with the whole sentence, line break included, so nothing
        // may be printed after it.
        EXPECT_EQ(r.err.substr(r.err.size() - std::string(c.sentence).size()), c.sentence) << c.language << "\n" << r.err;
    }
}
