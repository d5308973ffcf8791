// pellixctl backup and restore end to end: the default backup holds the system areas of the disk
// in a sparse image of its full size with its description beside it, and restore writes exactly
// those areas back, never the data partition, and only from a whole backup of the same disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <QCryptographicHash>

#include "support/signing_fixture.h"
#include "support/temp_dir.h"
#include "support/test_packages.h"
#include "emulator/EmulatedDrive.h"
#include "pellix/PellixDrive.h"
#include "pellix/PellixFactory.h"
#include "sdk/byteorder.h"
#include "support/processes.h"
#include "terminal_run.h"

namespace {

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::string bytes(const std::string& path, uint64_t offset, uint64_t length)
{
    const QByteArray data = readRange(path, offset, length);
    return std::string(data.constData(), size_t(data.size()));
}

void writeBytes(const std::string& path, uint64_t offset, const std::string& data)
{
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(std::streamoff(offset));
    file.write(data.data(), std::streamsize(data.size()));
}

// The data partition (the last by first block) of a disk image, in bytes.
void dataPartition(const std::string& image, uint64_t& offset, uint64_t& length)
{
    EXPECT_TRUE(roleRange(image, VarnoPellix::partDos6, offset, length));
}

// Every byte outside [skip, skip + skipLength) is the same in both files.
::testing::AssertionResult sameOutside(const std::string& a, const std::string& b, uint64_t skip, uint64_t skipLength)
{
    const uint64_t size = std::filesystem::file_size(a);
    if (size != std::filesystem::file_size(b))
        return ::testing::AssertionFailure() << "sizes differ";
    for (uint64_t at = 0; at < size;) {
        if (at == skip) {
            at += skipLength;
            continue;
        }
        const uint64_t end = at < skip ? std::min(skip, size) : size;
        const uint64_t step = std::min<uint64_t>(end - at, 4 << 20);
        if (bytes(a, at, step) != bytes(b, at, step))
            return ::testing::AssertionFailure() << "bytes from " << at << " differ";
        at += step;
    }
    return ::testing::AssertionSuccess();
}

class PellixctlBackup : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.path().empty());
        disk = dir.file("disk.img");
        backup = dir.file("backup.img");
        package = dir.file("update.cab");
        TestPackage content;
        content.version = 0x13;
        content.images = {makeImage(QStringLiteral("LinuxKernel"), 0x13, 70000, 65536, 1),
                          makeImage(QStringLiteral("RootFS"), 0x13, 300000, 65536, 2),
                          makeImage(QStringLiteral("LogOn"), 0x13, 3000, 65536, 3),
                          makeImage(QStringLiteral("ConfLog"), 0x13, 1536, 65536, 4)};
        ASSERT_TRUE(writePackage(QString::fromStdString(package), content));
    }

    void makeDisk(uint64_t size, uint64_t mac = VarnoEmulator::kDefaultFactoryMAC, const std::string& path = "")
    {
        VarnoEmulator::FactorySettings settings;
        settings.size = size;
        settings.version = 0x12;
        settings.deviceName = "Office NAS";
        settings.macAddress = mac;
        settings.users = {{"alice", "wonderland", false}, {"bob", "builder", true}};
        ASSERT_EQ(VarnoEmulator::makeFactoryImage(path.empty() ? disk : path, settings, true), VarnoEmulator::frOk);
    }

    // `faults`: the emulated drive's fault plan (PELLIX_EMULATE_FAULTS), none when empty.
    RunResult run(const std::vector<std::string>& args, const std::string& faults = std::string()) const
    {
        return runPellixctl(dir.path(), args, options(faults));
    }

    // The environment of every run: the history, the bus and the private copies in the test's
    // own folder.
    RunOptions options(const std::string& faults = std::string()) const
    {
        RunOptions o;
        o.env = {"XDG_STATE_HOME=" + dir.file("state"), "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + dir.file("no-bus"),
                 "XDG_CACHE_HOME=" + dir.path()};
        if (!faults.empty())
            o.env.push_back("PELLIX_EMULATE_FAULTS=" + faults);
        return o;
    }

    TempDir dir;
    std::string disk;
    std::string backup;
    std::string package;
};

TEST_F(PellixctlBackup, TheDefaultBackupHoldsTheSystemAreasInASparseImage)
{
    makeDisk(256 << 20);
    uint64_t dataOffset = 0, dataLength = 0;
    dataPartition(disk, dataOffset, dataLength);
    // The owner's files: never copied by default.
    writeBytes(disk, dataOffset + 4096, "the owner's own file");

    const RunResult r = run({"--emulate", disk, "backup", "--output", backup});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "at USB 2.0 speed")) << r.out;
    EXPECT_TRUE(contains(r.out, "apparent size is 268435456 bytes")) << r.out;
    struct stat st {};
    ASSERT_EQ(::stat(backup.c_str(), &st), 0);
    EXPECT_EQ(uint64_t(st.st_size), 256ull << 20);
    EXPECT_LT(uint64_t(st.st_blocks) * 512, 16ull << 20) << "the copy must be sparse";
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(sameOutside(disk, backup, dataOffset, dataLength));
    EXPECT_EQ(bytes(backup, dataOffset + 4096, 20), std::string(20, '\0'));

    std::ifstream in(backup + ".json");
    const nlohmann::json description = nlohmann::json::parse(in);
    EXPECT_EQ(description["name"], "Office NAS");
    EXPECT_EQ(description["mac"], "02:50:4c:58:00:01");
    EXPECT_EQ(description["firmware"], 0x12);
    EXPECT_EQ(description["capacity"], 256ull << 20);
    EXPECT_EQ(description["wholeDisk"], false);
    EXPECT_EQ(description["dataPartition"]["firstBlock"], dataOffset / 512);
    EXPECT_EQ(description["areas"].size(), 1u); // everything before the data partition, which ends the disk

    const RunResult info = run({"--image", backup, "info"});
    EXPECT_TRUE(contains(info.out, "Backup of:    'Office NAS', MAC 02:50:4c:58:00:01, firmware 1.2")) << info.out;
    const RunResult json = run({"--image", backup, "--json", "info"});
    EXPECT_EQ(nlohmann::json::parse(json.out)["backup"]["uniqueID"], VarnoEmulator::EmulatedDrive::serialFor(disk));

    const RunResult whole = run({"--emulate", disk, "backup", "--output", dir.file("whole.img"), "--whole-disk"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(bytes(dir.file("whole.img"), dataOffset + 4096, 20), "the owner's own file");
}

TEST_F(PellixctlBackup, RestoreBringsBackTheSystemAreasAndLeavesTheDataPartition)
{
    makeDisk(64 << 20);
    ASSERT_EQ(run({"--emulate", disk, "backup", "--output", backup}).status, 0);
    const std::string before = dir.file("before.img");
    std::filesystem::copy_file(disk, before);

    ASSERT_EQ(run({"--emulate", disk, "update", "--yes", "--package", package}).status, 0);
    ASSERT_EQ(run({"--emulate", disk, "reset", "--yes", "--package", package}).status, 0);
    uint64_t dataOffset = 0, dataLength = 0;
    dataPartition(disk, dataOffset, dataLength);
    writeBytes(disk, dataOffset + 512, "written after the backup");
    ASSERT_FALSE(sameOutside(disk, before, dataOffset, dataLength));

    const RunResult noYes = run({"--emulate", disk, "restore", "--from", backup});
    EXPECT_EQ(noYes.status, 2);
    const RunResult r = run({"--emulate", disk, "restore", "--from", backup, "--yes"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "Restore complete")) << r.out;
    EXPECT_TRUE(sameOutside(disk, before, dataOffset, dataLength));
    EXPECT_EQ(bytes(disk, dataOffset + 512, 24), "written after the backup");

    const RunResult history = run({"--json", "history"});
    const nlohmann::json entries = nlohmann::json::parse(history.out);
    // The backup is in the history as the operations that changed the disk are.
    ASSERT_EQ(entries.size(), 4u) << history.out;
    EXPECT_EQ(entries[0]["start"]["operation"], "backup");
    EXPECT_EQ(entries[0]["end"]["result"], 0);
    EXPECT_EQ(entries[3]["start"]["operation"], "restore");
    EXPECT_EQ(entries[3]["end"]["result"], 0);

    // A whole-disk backup is restored without its data partition.
    ASSERT_EQ(run({"--emulate", disk, "backup", "--output", dir.file("whole.img"), "--whole-disk"}).status, 0);
    writeBytes(disk, dataOffset + 512, "newer than the whole copy");
    ASSERT_EQ(run({"--emulate", disk, "restore", "--from", dir.file("whole.img"), "--yes"}).status, 0);
    EXPECT_EQ(bytes(disk, dataOffset + 512, 25), "newer than the whole copy");
}

// Nothing is written from a backup that is incomplete, damaged, of another disk, or badly laid
// out; another disk's backup goes ahead only with --force.
TEST_F(PellixctlBackup, RestoreRefusesWhatIsNotAWholeBackupOfThisDisk)
{
    makeDisk(64 << 20);
    ASSERT_EQ(run({"--emulate", disk, "backup", "--output", backup}).status, 0);
    ASSERT_EQ(run({"--emulate", disk, "update", "--yes", "--package", package}).status, 0);
    const QByteArray updated = diskDigest(disk);

    struct Case {
        const char* name;
        std::function<void(const std::string& copy)> spoil;
        const char* words;
    };
    const std::vector<Case> cases = {
        {"description missing", [](const std::string& copy) { std::filesystem::remove(copy + ".json"); },
         "is missing"},
        {"description not JSON", [](const std::string& copy) { std::ofstream(copy + ".json") << "{oops"; },
         "cannot be used"},
        {"a byte changed", [](const std::string& copy) { writeBytes(copy, 2 * 512 + 100, "X"); }, "is damaged"},
        {"truncated",
         [](const std::string& copy) { std::filesystem::resize_file(copy, std::filesystem::file_size(copy) / 2); },
         "truncated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string copy = dir.file("spoilt.img");
        std::filesystem::remove(copy);
        std::filesystem::copy_file(backup, copy);
        std::filesystem::copy_file(backup + ".json", copy + ".json", std::filesystem::copy_options::overwrite_existing);
        c.spoil(copy);
        const RunResult r = run({"--emulate", disk, "restore", "--from", copy, "--yes", "--force"});
        EXPECT_EQ(r.status, 9) << r.err;
        EXPECT_TRUE(contains(r.err, c.words)) << r.err;
        // The last line says where the restore stopped and why, as every operation's does.
        EXPECT_TRUE(contains(r.err, "The restore stopped before it began, at the backup: the backup was refused"))
            << r.err;
        EXPECT_TRUE(contains(r.err, "Nothing was written to the disk.")) << r.err;
        EXPECT_EQ(diskDigest(disk), updated);
    }

    // Another disk of the same size: refused, then written with --force and a warning.
    const std::string other = dir.file("other.img");
    makeDisk(64 << 20, 0x02504C580099ull, other);
    const QByteArray otherBefore = diskDigest(other);
    const RunResult refused = run({"--emulate", other, "restore", "--from", backup, "--yes"});
    EXPECT_EQ(refused.status, 9) << refused.err;
    EXPECT_TRUE(contains(refused.err, "MAC address 02:50:4c:58:00:99 on the disk")) << refused.err;
    EXPECT_EQ(diskDigest(other), otherBefore);
    EXPECT_EQ(diskDigest(disk), updated);
    const RunResult forced = run({"--emulate", other, "restore", "--from", backup, "--yes", "--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_TRUE(contains(forced.err, "warning: MAC address")) << forced.err;

    // Another size is never the same disk.
    const std::string bigger = dir.file("bigger.img");
    makeDisk(128 << 20, VarnoEmulator::kDefaultFactoryMAC, bigger);
    const QByteArray biggerBefore = diskDigest(bigger);
    EXPECT_EQ(run({"--emulate", bigger, "restore", "--from", backup, "--yes", "--force"}).status, 9);
    EXPECT_EQ(diskDigest(bigger), biggerBefore);

    // A backup of a disk whose layout is damaged is whole, but never written back.
    const std::string damaged = dir.file("damaged.img");
    makeDisk(64 << 20, VarnoEmulator::kDefaultFactoryMAC, damaged);
    VarnoPellix::FactoryLayout layout;
    ASSERT_TRUE(VarnoPellix::factoryLayout(64 << 20, layout));
    {
        uint8_t count[4];
        const uint32_t blocks = layout.partitions[1].nbBlocks + 8;
        for (int i = 0; i < 4; ++i)
            count[i] = uint8_t(blocks >> (8 * i));
        writeBytes(damaged, 446 + 16 + 12, std::string(reinterpret_cast<char*>(count), 4));
    }
    ASSERT_EQ(run({"--emulate", damaged, "backup", "--output", dir.file("damaged-backup.img")}).status, 0);
    const RunResult badLayout = run({"--emulate", disk, "restore", "--from", dir.file("damaged-backup.img"), "--yes",
                                     "--force"});
    EXPECT_EQ(badLayout.status, 9) << badLayout.err;
    EXPECT_TRUE(contains(badLayout.err, "layout is damaged")) << badLayout.err;
    EXPECT_TRUE(contains(badLayout.err, "The restore stopped before it began, at the backup: the backup was refused (its layout is damaged"))
        << badLayout.err;
    EXPECT_EQ(diskDigest(disk), updated);
}

// A backup or a restore that fails says on its last line where and why, as an update does, and
// the history's end line carries the same record; a backup leaves no file behind.
TEST_F(PellixctlBackup, FailuresNameTheirStepAndCause)
{
    makeDisk(64 << 20);
    ASSERT_EQ(run({"--emulate", disk, "backup", "--output", backup}).status, 0);

    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string faults;
        int status;
        const char* sentence;
        const char* cause; // in the history's end line; empty: no operation was recorded
    };
    const std::string copy = dir.file("copy.img");
    const std::vector<Case> cases = {
        {"backup unplugged while reading", {"--emulate", disk, "backup", "--output", copy}, "unplug-at=0xd8:60", 1,
         "The backup stopped while reading the disk: the disk was unplugged.", "unplugged"},
        {"backup into a folder that is not there",
         {"--emulate", disk, "backup", "--output", dir.file("missing/copy.img")}, "", 1,
         "The backup stopped while reading the disk: the file could not be read or written", ""},
        {"restore unplugged while writing", {"--emulate", disk, "restore", "--from", backup, "--yes"},
         "unplug-at=0xda:2", 1, "The restore stopped while writing the backup to the disk: the disk was unplugged.",
         "unplugged"},
        {"restore onto a disk that stops answering", {"--emulate", disk, "restore", "--from", backup, "--yes"},
         "stop-answering-at=0xda:2", 1,
         "The restore stopped while writing the backup to the disk: the disk stopped answering.", "not-answering"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir.file("state"));
        const RunResult r = run(c.args, c.faults);
        EXPECT_EQ(r.status, c.status) << r.err;
        const size_t sentence = r.err.rfind(c.sentence);
        ASSERT_NE(sentence, std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n', sentence), r.err.size() - 1) << "not the last line:\n" << r.err;
        EXPECT_FALSE(std::filesystem::exists(copy));
        const nlohmann::json entries = nlohmann::json::parse(run({"--json", "history"}).out);
        if (*c.cause == 0) {
            EXPECT_TRUE(entries.empty()) << entries.dump();
            continue;
        }
        ASSERT_EQ(entries.size(), 1u) << entries.dump();
        EXPECT_EQ(entries[0]["end"]["cause"], c.cause) << entries.dump();
        EXPECT_NE(entries[0]["end"]["result"], 0);
    }
}

// A refused command or a silence while the restore reads the disk for its checks is the disk's
// fault, said as an update says it (the disk did not open, exit 11, its cause), never taken for
// the backup's and never met with advice to force. Each of the restore's own reads of the disk
// fails once in turn, until the fault falls among the writes; then a silence at the first and
// at the last of them, and a command refused by its count.
TEST_F(PellixctlBackup, ADiskFaultDuringTheChecksIsTheDisksNeverTheBackups)
{
    makeDisk(64 << 20);
    ASSERT_EQ(run({"--emulate", disk, "backup", "--output", backup}).status, 0);
    // Nothing written shows on the image file itself: it keeps its time of last change.
    const auto changed = [&] {
        struct stat st {};
        EXPECT_EQ(::stat(disk.c_str(), &st), 0);
        return std::pair<long, long>(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    };
    struct Outcome {
        int status;
        std::string err;
    };
    std::pair<long, long> before;
    const auto restoreWith = [&](const std::string& faults) {
        before = changed();
        const RunResult r = run({"--emulate", disk, "restore", "--from", backup, "--yes"}, faults);
        return Outcome{r.status, r.err};
    };
    // The disk's words, as the last line; nothing written.
    const auto isTheDisks = [&](const Outcome& o, const char* cause) {
        EXPECT_EQ(o.status, 11) << o.err;
        EXPECT_TRUE(contains(o.err, std::string("The restore stopped while opening the disk: ") + cause)) << o.err;
        EXPECT_FALSE(contains(o.err, "backup was refused")) << o.err;
        EXPECT_FALSE(contains(o.err, "--force")) << o.err;
        EXPECT_FALSE(contains(o.err, "partition table")) << o.err;
        EXPECT_EQ(changed(), before);
    };
    int duringChecks = 0;
    int read = 1;
    for (; read < 60; ++read) {
        const std::string faults = "fail-opcode=0xd8:" + std::to_string(read);
        SCOPED_TRACE(faults);
        const Outcome o = restoreWith(faults);
        if (contains(o.err, "while writing the backup to the disk"))
            break; // past the checks
        if (o.status == 0)
            continue; // a read before the restore's own (the disk's discovery), tried again
        isTheDisks(o, "the disk refused a command");
        ++duringChecks;
    }
    EXPECT_GE(duringChecks, 8); // the map, the table and its records, both settings records, the table again
    const int firstCheck = read - duringChecks;
    for (const int at : {firstCheck, read - 1}) {
        const std::string faults = "stop-answering-at=0xd8:" + std::to_string(at);
        SCOPED_TRACE(faults);
        isTheDisks(restoreWith(faults), "the disk stopped answering");
    }
    const std::string faults = "fail-command=20";
    SCOPED_TRACE(faults);
    isTheDisks(restoreWith(faults), "the disk refused a command");
}

// One DOS table entry (type 0x83) written into slot `entry` of the table sector `sector`.
void writeEntry(const std::string& image, uint64_t sector, int entry, uint32_t first, uint32_t count)
{
    uint8_t bytes[16] = {};
    bytes[4] = 0x83;
    VarnoSDK::storeLE32(bytes + 8, first);
    VarnoSDK::storeLE32(bytes + 12, count);
    writeBytes(image, sector * 512 + 446 + 16 * uint64_t(entry), std::string(reinterpret_cast<char*>(bytes), 16));
}

// One DOS table entry of type `type` written into slot `entry` of the table sector `sector`.
void writeTypedEntry(const std::string& image, uint64_t sector, int entry, uint8_t type, uint32_t first, uint32_t count)
{
    uint8_t bytes[16] = {};
    bytes[4] = type;
    VarnoSDK::storeLE32(bytes + 8, first);
    VarnoSDK::storeLE32(bytes + 12, count);
    writeBytes(image, sector * 512 + 446 + 16 * uint64_t(entry), std::string(reinterpret_cast<char*>(bytes), 16));
}

// Puts into the backup's description the digest of the areas it lists, as anyone who changed
// the image can: the digest proves a copy whole, not honest.
void recomputeDigest(const std::string& image)
{
    nlohmann::json description;
    {
        std::ifstream in(image + ".json");
        description = nlohmann::json::parse(in);
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const nlohmann::json& area : description["areas"]) {
        const uint64_t first = area["firstBlock"].get<uint64_t>() * 512;
        const uint64_t length = area["blockCount"].get<uint64_t>() * 512;
        for (uint64_t at = 0; at < length; at += 4 << 20)
            hash.addData(readRange(image, first + at, std::min<uint64_t>(4 << 20, length - at)));
    }
    description["sha256"] = hash.result().toHex().toStdString();
    std::ofstream(image + ".json") << description.dump(2);
}

// A backup never decides where the owner's files are: the disk does, as its table reads now.
// Backups laid out to reach into the data partition, their digests recomputed, are refused with
// and without --force, and the disk keeps every byte.
TEST_F(PellixctlBackup, ACraftedBackupNeverReachesTheDataPartition)
{
    makeDisk(64 << 20);
    VarnoPellix::FactoryLayout layout;
    ASSERT_TRUE(VarnoPellix::factoryLayout(64 << 20, layout));
    const std::string whole = dir.file("whole.img");
    ASSERT_EQ(run({"--emulate", disk, "backup", "--output", whole, "--whole-disk"}).status, 0);
    const std::string system = dir.file("system.img");
    ASSERT_EQ(run({"--emulate", disk, "backup", "--output", system}).status, 0);
    uint64_t dataOffset = 0, dataLength = 0;
    dataPartition(disk, dataOffset, dataLength);
    writeBytes(disk, dataOffset + 512, "the owner's file, written after the backups");
    const QByteArray before = diskDigest(disk);

    const uint64_t lastRecord = layout.extendedRecords.back();
    const VarnoPellix::FactoryPartition& data = layout.partitions[5];
    const VarnoPellix::FactoryPartition& logOn = layout.partitions[4];
    struct Case {
        const char* name;
        const std::string* from;
        std::function<void(const std::string& copy)> craft;
        const char* words;
    };
    const std::vector<Case> cases = {
        // The data partition's own record gains a one-block partition just inside it.
        {"a seventh partition inside the data partition", &whole,
         [&](const std::string& copy) {
             writeEntry(copy, lastRecord, 1, uint32_t(data.firstBlock - lastRecord + 1), 1);
         },
         "partitions where a Pellix disk has six"},
        {"a seventh partition, system backup", &system,
         [&](const std::string& copy) {
             writeEntry(copy, lastRecord, 1, uint32_t(data.firstBlock - lastRecord + 8), 16);
         },
         "partitions where a Pellix disk has six"},
        {"the data partition moved on", &whole,
         [&](const std::string& copy) {
             writeEntry(copy, lastRecord, 0, uint32_t(data.firstBlock - lastRecord + 64), data.nbBlocks - 64);
         },
         "is not where the disk's is"},
        {"LogOn reaching into the data partition", &whole,
         [&](const std::string& copy) {
             const uint64_t logOnRecord = layout.extendedRecords[layout.extendedRecords.size() - 2];
             writeEntry(copy, logOnRecord, 0, uint32_t(logOn.firstBlock - logOnRecord),
                        uint32_t(data.firstBlock + 100 - logOn.firstBlock));
         },
         "layout is damaged"},
        // LogOn's record links on with type 0x0F, its numbers those of the data partition read
        // as a plain entry; Linux follows it as a link into the root file system, which the
        // backup writes, and finds there a partition inside the owner's data.
        {"a link of type 0x0F shaped like the data partition", &system,
         [&](const std::string& copy) {
             const uint64_t logOnRecord = layout.extendedRecords[layout.extendedRecords.size() - 2];
             const VarnoPellix::FactoryPartition& rootFS = layout.partitions[2];
             writeBytes(copy, uint64_t(lastRecord) * 512 + 446, std::string(64, '\0'));
             const uint32_t stored = uint32_t(data.firstBlock - logOnRecord);
             writeTypedEntry(copy, logOnRecord, 1, 0x0F, stored, data.nbBlocks);
             const uint64_t followed = layout.extendedFirst + uint64_t(stored);
             if (followed >= rootFS.firstBlock && followed < rootFS.firstBlock + rootFS.nbBlocks) {
                 writeBytes(copy, followed * 512 + 510, "\x55\xAA");
                 writeEntry(copy, followed, 0, uint32_t(data.firstBlock + 8 - followed), 16);
             }
         },
         "does not read the same to every reader"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string copy = dir.file("crafted.img");
        std::filesystem::remove(copy);
        std::filesystem::copy_file(*c.from, copy);
        std::filesystem::copy_file(*c.from + ".json", copy + ".json", std::filesystem::copy_options::overwrite_existing);
        c.craft(copy);
        recomputeDigest(copy);
        for (bool force : {false, true}) {
            SCOPED_TRACE(force ? "--force" : "without --force");
            std::vector<std::string> args{"--emulate", disk, "restore", "--from", copy, "--yes"};
            if (force)
                args.push_back("--force");
            const RunResult r = run(args);
            EXPECT_EQ(r.status, 9) << r.err;
            EXPECT_TRUE(contains(r.err, c.words)) << r.err;
            EXPECT_TRUE(contains(r.err, "othing was written")) << r.err;
            EXPECT_FALSE(contains(r.out, "Restore complete")) << r.out;
            EXPECT_EQ(diskDigest(disk), before);
        }
    }

    // The backups as they were made are restored, and the owner's file stays.
    const RunResult restored = run({"--emulate", disk, "restore", "--from", whole, "--yes"});
    ASSERT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(bytes(disk, dataOffset + 512, 43), "the owner's file, written after the backups");
}

// What reaches the disk is what was checked: a backup written over in place, its digest made to
// fit, while the restore waits at its question, changes nothing the restore writes.
TEST_F(PellixctlBackup, ABackupRewrittenWhileTheQuestionWaitsChangesNothingWritten)
{
    makeDisk(64 << 20);
    ASSERT_EQ(run({"--emulate", disk, "backup", "--output", backup}).status, 0);
    const std::string checked = dir.file("checked.img");
    std::filesystem::copy_file(backup, checked);
    // The disk moves on after the backup: the restore has something to bring back.
    ASSERT_EQ(run({"--emulate", disk, "update", "--package", package, "--yes"}).status, 0);
    uint64_t kernelOffset = 0, kernelLength = 0, dataOffset = 0, dataLength = 0;
    ASSERT_TRUE(roleRange(disk, VarnoPellix::partKernel, kernelOffset, kernelLength));
    dataPartition(disk, dataOffset, dataLength);
    VarnoPellix::FactoryLayout layout;
    ASSERT_TRUE(VarnoPellix::factoryLayout(64 << 20, layout));

    TerminalSession session({"--emulate", disk, "restore", "--from", backup}, options());
    ASSERT_TRUE(session.waitFor("Do you really want to restore")) << session.output();
    // Another kernel, and a seventh partition inside the owner's data.
    writeBytes(backup, kernelOffset, std::string(4096, 'X'));
    writeEntry(backup, layout.extendedRecords.back(), 1,
               uint32_t(layout.partitions[5].firstBlock - layout.extendedRecords.back() + 8), 16);
    recomputeDigest(backup);
    session.type("y\n");
    ASSERT_TRUE(session.waitFor("[ok/Cancel]")) << session.output();
    session.type("ok\n");
    EXPECT_EQ(session.finish(), 0) << session.output();
    EXPECT_TRUE(contains(session.output(), "Restore complete")) << session.output();
    EXPECT_TRUE(sameOutside(disk, checked, dataOffset, dataLength));
}

// A disk whose table reads one way here and another to Linux is not written: nothing says which
// of its partitions the drive uses.
TEST_F(PellixctlBackup, ADiskWhoseTableReadsTwoWaysIsNotWritten)
{
    makeDisk(64 << 20);
    VarnoPellix::FactoryLayout layout;
    ASSERT_TRUE(VarnoPellix::factoryLayout(64 << 20, layout));
    const uint64_t logOnRecord = layout.extendedRecords[layout.extendedRecords.size() - 2];
    const std::string entry = bytes(disk, logOnRecord * 512 + 446 + 16, 16);
    writeBytes(disk, logOnRecord * 512 + 446 + 16 + 4, "\x0F");
    const QByteArray before = diskDigest(disk);
    const RunResult update = run({"--emulate", disk, "update", "--package", package, "--yes"});
    EXPECT_EQ(update.status, 11) << update.err;
    EXPECT_TRUE(contains(update.err, "does not read the same to every reader")) << update.err;
    EXPECT_EQ(diskDigest(disk), before);
    writeBytes(disk, logOnRecord * 512 + 446 + 16, entry);
    EXPECT_EQ(run({"--emulate", disk, "update", "--package", package, "--yes"}).status, 0);
}

// A disk whose own layout does not read (its map is gone) still says by its partition table
// where its data partition is: the restore needs --force, and leaves that partition as it is.
TEST_F(PellixctlBackup, ADiskWithoutItsMapIsRestoredOnlyWithForce)
{
    makeDisk(64 << 20);
    ASSERT_EQ(run({"--emulate", disk, "backup", "--output", backup}).status, 0);
    const std::string pristine = dir.file("pristine.img");
    std::filesystem::copy_file(disk, pristine);
    uint64_t dataOffset = 0, dataLength = 0;
    dataPartition(disk, dataOffset, dataLength);
    writeBytes(disk, dataOffset + 512, "the owner's file");
    writeBytes(disk, 512 + 508, std::string(4, '\0')); // the map's signature gone
    const QByteArray damaged = diskDigest(disk);

    const RunResult refused = run({"--emulate", disk, "restore", "--from", backup, "--yes"});
    EXPECT_EQ(refused.status, 9) << refused.err;
    EXPECT_TRUE(contains(refused.err, "layout cannot be read")) << refused.err;
    EXPECT_EQ(diskDigest(disk), damaged);

    const RunResult forced = run({"--emulate", disk, "restore", "--from", backup, "--yes", "--force"});
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_TRUE(sameOutside(disk, pristine, dataOffset, dataLength));
    EXPECT_EQ(bytes(disk, dataOffset + 512, 16), "the owner's file");
}

// While the administrator requires signatures no byte reaches a firmware partition unless a
// trusted signer vouched for it: a restore writes each firmware partition only where the backup
// holds the image of a package that verifies under the policy, and otherwise leaves it as it is
// and says so. The policy is a stand-in in the test's own folder.
class PellixctlRestorePolicy : public SigningSuite {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.path().empty());
        disk = dir.file("disk.img");
        package = dir.file("update.cab");
        VarnoEmulator::FactorySettings settings;
        settings.size = 64 << 20;
        settings.version = 0x12;
        settings.deviceName = "Office NAS";
        ASSERT_EQ(VarnoEmulator::makeFactoryImage(disk, settings, true), VarnoEmulator::frOk);
        TestPackage content;
        content.version = 0x13;
        content.images = {makeImage(QStringLiteral("LinuxKernel"), 0x13, 70000, 65536, 1),
                          makeImage(QStringLiteral("RootFS"), 0x13, 300000, 65536, 2),
                          makeImage(QStringLiteral("LogOn"), 0x13, 3000, 65536, 3),
                          makeImage(QStringLiteral("ConfLog"), 0x13, 1536, 65536, 4)};
        ASSERT_TRUE(writePackage(QString::fromStdString(package), content));
        ASSERT_TRUE(fixture->sign(package, "maker", package + ".p7s")) << fixture->lastError;
        policy = dir.file("policy");
        std::filesystem::create_directories(policy + "/trusted");
        writeWholeFile(policy + "/trusted/ca.pem", readWholeFile(fixture->path("ca.pem")));
        ::chmod((policy + "/trusted/ca.pem").c_str(), 0644);
        writeWholeFile(policy + "/updater.conf", "[General]\nRequireSignature=true\n");
        std::filesystem::create_directories(dir.file("home"));
    }

    // `required`: under the stand-in policy that requires signatures.
    RunResult run(const std::vector<std::string>& args, bool required) const
    {
        RunOptions o;
        o.env = {"XDG_STATE_HOME=" + dir.file("state"), "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + dir.file("no-bus"),
                 "XDG_CACHE_HOME=" + dir.path(), "HOME=" + dir.file("home"), "XDG_CONFIG_HOME=",
                 "PELLIX_TRUST_DIR="};
        if (required)
            o.env.push_back("PELLIX_POLICY_DIR=" + policy);
        return runPellixctl(dir.path(), args, o);
    }

    std::string area(const std::string& image, VarnoPellix::_partType role) const
    {
        uint64_t offset = 0, length = 0;
        EXPECT_TRUE(roleRange(disk, role, offset, length));
        return bytes(image, offset, length);
    }

    TempDir dir;
    std::string disk;
    std::string package;
    std::string policy;
};

TEST_F(PellixctlRestorePolicy, FirmwareIsWrittenOnlyWhereATrustedSignerVouchedForIt)
{
    using VarnoPellix::partKernel;
    const std::string old = dir.file("old.img"), recent = dir.file("recent.img"), edited = dir.file("edited.img");
    ASSERT_EQ(run({"--emulate", disk, "backup", "--output", old}, false).status, 0);
    const RunResult updated = run({"--emulate", disk, "update", "--package", package, "--yes"}, true);
    ASSERT_EQ(updated.status, 0) << updated.err;
    ASSERT_EQ(run({"--emulate", disk, "backup", "--output", recent}, false).status, 0);
    // A user's own kernel in a copy of the recent backup, its digest made to fit.
    std::filesystem::copy_file(recent, edited);
    std::filesystem::copy_file(recent + ".json", edited + ".json");
    uint64_t kernelOffset = 0, kernelLength = 0;
    ASSERT_TRUE(roleRange(disk, partKernel, kernelOffset, kernelLength));
    writeBytes(edited, kernelOffset + 100, "a kernel nobody signed");
    recomputeDigest(edited);
    const std::string firmware[] = {"LinuxKernel", "RootFS", "ConfLog", "LogOn"};
    const VarnoPellix::_partType roles[] = {partKernel, VarnoPellix::partRootFS, VarnoPellix::partConfLog,
                                            VarnoPellix::partLogOn};

    // No package: every firmware partition stays as it is, and the settings come back.
    std::string before[4];
    for (int i = 0; i < 4; ++i)
        before[i] = area(disk, roles[i]);
    RunResult r = run({"--emulate", disk, "restore", "--from", old, "--yes"}, true);
    ASSERT_EQ(r.status, 0) << r.err;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(area(disk, roles[i]), before[i]) << firmware[i];
        EXPECT_TRUE(contains(r.err, "firmware partition " + firmware[i])) << r.err;
    }
    EXPECT_TRUE(contains(r.err, "left as it is, since signatures are required")) << r.err;
    EXPECT_EQ(area(disk, VarnoPellix::partNetConf), area(old, VarnoPellix::partNetConf));

    // Back to the old firmware without the policy, then the edited backup with the package: its
    // kernel is not the package's and stays the old one; the other three are the package's.
    ASSERT_EQ(run({"--emulate", disk, "restore", "--from", old, "--yes"}, false).status, 0);
    ASSERT_EQ(area(disk, partKernel), area(old, partKernel));
    r = run({"--emulate", disk, "restore", "--from", edited, "--package", package, "--yes"}, true);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(area(disk, partKernel), area(old, partKernel));
    EXPECT_TRUE(contains(r.err, "firmware partition LinuxKernel")) << r.err;
    EXPECT_TRUE(contains(r.err, "left as it is, since the backup's bytes are not the image of")) << r.err;
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(area(disk, roles[i]), area(recent, roles[i])) << firmware[i];

    // The recent backup as it was made: its kernel is the package's, and is written.
    r = run({"--emulate", disk, "restore", "--from", recent, "--package", package, "--yes"}, true);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(area(disk, partKernel), area(recent, partKernel));
    EXPECT_TRUE(contains(r.out, "firmware partition LinuxKernel")) << r.out;

    // A package without a signature does not vouch for anything: refused, nothing written.
    std::filesystem::remove(package + ".p7s");
    const QByteArray unchanged = diskDigest(disk);
    r = run({"--emulate", disk, "restore", "--from", old, "--package", package, "--yes"}, true);
    EXPECT_EQ(r.status, 8) << r.err;
    EXPECT_EQ(diskDigest(disk), unchanged);
}

} // namespace
