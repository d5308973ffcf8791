// pellixctl and the things that keep a disk from harm: a damaged layout refused, one program per
// disk, the sleep inhibitor, and the history that remembers an interrupted update. The built
// binary is run on disk images (directly and as emulated drives) and the images are read back.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sstream>
#include <thread>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "support/temp_dir.h"
#include "support/test_packages.h"
#include "pellix/PellixFactory.h"
#include "sdk/byteorder.h"
#include "support/private_bus.h"
#include "support/processes.h"

namespace {

using users_t = std::vector<VarnoEmulator::FactoryUser>;

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

size_t count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Waits, at most `seconds`, for `done` to hold.
bool waitFor(const std::function<bool()>& done, int seconds = 20)
{
    return waitUntil(done, std::chrono::seconds(seconds));
}

// Changes one field of a DOS table entry in the image: the first sector (field 8) or the
// sector count (field 12) of entry `entry` of the table sector at `sector`.
void patchEntry(const std::string& image, uint64_t sector, int entry, int field, uint32_t value)
{
    const int fd = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    uint8_t bytes[4];
    VarnoSDK::storeLE32(bytes, value);
    ASSERT_EQ(::pwrite(fd, bytes, 4, off_t(sector * 512 + 446 + 16 * entry + field)), 4);
    ::close(fd);
}

// Writes a whole entry (type 0x83) into a free slot of a table sector.
void addEntry(const std::string& image, uint64_t sector, int entry, uint32_t first, uint32_t count)
{
    const int fd = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    uint8_t bytes[16] = {};
    bytes[4] = 0x83;
    VarnoSDK::storeLE32(bytes + 8, first);
    VarnoSDK::storeLE32(bytes + 12, count);
    ASSERT_EQ(::pwrite(fd, bytes, 16, off_t(sector * 512 + 446 + 16 * entry)), 16);
    ::close(fd);
}

void patchMapSlot(const std::string& image, int slotOffset, uint32_t first, uint32_t last)
{
    const int fd = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    uint8_t bytes[8];
    VarnoSDK::storeLE32(bytes, first);
    VarnoSDK::storeLE32(bytes + 4, last);
    ASSERT_EQ(::pwrite(fd, bytes, 8, off_t(512 + slotOffset)), 8);
    ::close(fd);
}

class PellixctlSafety : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.path().empty());
        disk = dir.file("disk.img");
        package = dir.file("update.cab");
        state = dir.file("state");
        ASSERT_TRUE(makeDiskImage(disk, 0x12, "Office NAS", {{"alice", "wonderland", false}}));
        TestPackage content;
        content.version = 0x13;
        content.images = {makeImage(QStringLiteral("LinuxKernel"), 0x13, 70000, 65536, 1),
                          makeImage(QStringLiteral("RootFS"), 0x13, 3 << 20, 65536, 2),
                          makeImage(QStringLiteral("LogOn"), 0x13, 3000, 65536, 3),
                          makeImage(QStringLiteral("ConfLog"), 0x13, 1536, 65536, 4)};
        ASSERT_TRUE(writePackage(QString::fromStdString(package), content));
    }

    // Every run keeps its history in the test's folder and reaches no real logind.
    RunOptions options(std::vector<std::string> extra = {}) const
    {
        RunOptions o;
        o.env = {"XDG_STATE_HOME=" + state, "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + dir.file("no-bus")};
        for (const std::string& entry : extra) {
            const std::string name = entry.substr(0, entry.find('=') + 1);
            std::erase_if(o.env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
            o.env.push_back(entry);
        }
        return o;
    }

    RunResult run(const std::vector<std::string>& args, std::vector<std::string> env = {}) const
    {
        return runPellixctl(dir.path(), args, options(std::move(env)));
    }

    // Starts pellixctl without waiting; its output goes to files of the test folder.
    pid_t start(const std::vector<std::string>& args, std::vector<std::string> env, const std::string& name) const
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, dir.file(name + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, dir.file(name + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const pid_t pid = spawnPellixctl(args, options(std::move(env)), &actions);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    // Whether some process holds the image's lock now.
    bool imageLocked() const
    {
        const int fd = ::open(disk.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool locked = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
        ::close(fd);
        return locked;
    }

    std::string historyText() const { return readWholeFile(state + "/pellix-updater/history.jsonl"); }

    // The disk as one clean update leaves it, made on a copy.
    QByteArray cleanUpdateDigest()
    {
        // Made afresh rather than copied, so that its holes are where the disk's are.
        const std::string copy = dir.file("clean.img");
        EXPECT_TRUE(makeDiskImage(copy, 0x12, "Office NAS", {{"alice", "wonderland", false}}));
        const RunResult r = run({"--image", copy, "update", "--yes", "--package", package});
        EXPECT_EQ(r.status, 0) << r.err;
        return diskDigest(copy);
    }

    TempDir dir;
    std::string disk;
    std::string package;
    std::string state;
};

// A factory image damaged in several ways: every update and reset is refused with the image
// unchanged and the two colliding areas named; info reports the damage, as text and as JSON.
TEST_F(PellixctlSafety, DamagedLayoutsAreRefusedAndReported)
{
    VarnoPellix::FactoryLayout layout;
    ASSERT_TRUE(VarnoPellix::factoryLayout(64 * VarnoPellix::kFactoryMiB, layout));
    const uint32_t confLogRecord = layout.extendedRecords[0];
    const uint32_t logOnRecord = layout.extendedRecords[1];
    const uint32_t dataRecord = layout.extendedRecords[2];
    struct Case {
        const char* name;
        std::function<void(const std::string&)> damage;
        std::string area;  // role name of the written area in the JSON report
        std::string other; // what it collides with
        std::string words; // in the refusal
    };
    const std::vector<Case> cases = {
        {"LogOn claims blocks of the data partition",
         [&](const std::string& image) {
             patchEntry(image, logOnRecord, 0, 12, layout.partitions[4].nbBlocks + (dataRecord - logOnRecord));
         },
         "logon", "ebr", "the LogOn partition"},
        {"kernel runs into the root file system",
         [&](const std::string& image) { patchEntry(image, 0, 1, 12, layout.partitions[1].nbBlocks + 8); },
         "kernel", "rootfs", "the root file system partition"},
        {"root file system past the end of the disk",
         [&](const std::string& image) { patchEntry(image, 0, 2, 12, uint32_t(layout.totalBlocks)); },
         "rootfs", "end", "past the end of the disk"},
        {"user database over the first partition",
         [&](const std::string& image) { patchMapSlot(image, 24, 3, layout.partitions[0].firstBlock + 10); },
         "userdb", "dos1", "the user database area"},
        {"a seventh partition inside ConfLog",
         [&](const std::string& image) {
             addEntry(image, confLogRecord, 2, layout.partitions[3].firstBlock - confLogRecord + 16, 64);
         },
         "conflog", "logon", "the ConfLog partition"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(makeDiskImage(disk, 0x12, "Office NAS", {{"alice", "wonderland", false}}));
        c.damage(disk);
        const QByteArray before = diskDigest(disk);

        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"--image", disk, "update", "--yes", "--package", package},
              std::vector<std::string>{"--image", disk, "reset", "--yes", "--package", package},
              std::vector<std::string>{"--emulate", disk, "update", "--yes", "--package", package, "--force"},
              std::vector<std::string>{"--emulate", disk, "reset", "--yes", "--package", package}}) {
            const RunResult r = run(args);
            EXPECT_EQ(r.status, 11) << r.out << r.err;
            EXPECT_TRUE(contains(r.err, "layout is damaged")) << r.err;
            EXPECT_TRUE(contains(r.err, c.words)) << r.err;
            EXPECT_TRUE(contains(r.err, "Nothing was written")) << r.err;
            EXPECT_FALSE(contains(r.out, "Operation complete"));
            EXPECT_EQ(diskDigest(disk), before) << args[2];
        }

        const RunResult text = run({"--image", disk, "info"});
        EXPECT_EQ(text.status, 0) << text.err;
        EXPECT_TRUE(contains(text.out, "layout is damaged")) << text.out;
        const RunResult json = run({"--image", disk, "--json", "info"});
        ASSERT_EQ(json.status, 0) << json.err;
        const nlohmann::json info = nlohmann::json::parse(json.out);
        ASSERT_TRUE(info["layoutDamage"].is_object()) << json.out;
        EXPECT_EQ(info["layoutDamage"]["area"]["area"], c.area);
        EXPECT_EQ(info["layoutDamage"]["other"]["area"], c.other);

        const RunResult list = run({"--emulate", disk, "list"});
        EXPECT_TRUE(contains(list.out, "layout is damaged")) << list.out;
        EXPECT_EQ(diskDigest(disk), before);
    }
}

TEST_F(PellixctlSafety, SoundImagesStillUpdate)
{
    for (uint64_t mib : {64, 200}) {
        SCOPED_TRACE(mib);
        VarnoEmulator::FactorySettings settings;
        settings.size = mib * VarnoPellix::kFactoryMiB;
        settings.version = 0x12;
        ASSERT_EQ(VarnoEmulator::makeFactoryImage(disk, settings, true), VarnoEmulator::frOk);
        const RunResult json = run({"--image", disk, "--json", "info"});
        ASSERT_EQ(json.status, 0) << json.err;
        EXPECT_TRUE(nlohmann::json::parse(json.out)["layoutDamage"].is_null());
        const RunResult r = run({"--emulate", disk, "update", "--yes", "--package", package});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(contains(r.out, "Operation complete"));
    }
}

// While another process holds the disk, every command that would change or copy it is refused
// at once, before any question, and list shows the disk as busy without opening it.
TEST_F(PellixctlSafety, ABusyDiskIsRefused)
{
    const QByteArray before = diskDigest(disk);
    const int holder = ::open(disk.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

    const std::vector<std::vector<std::string>> refused = {
        {"--emulate", disk, "update", "--yes", "--package", package},
        {"--emulate", disk, "reset", "--yes", "--package", package},
        {"--image", disk, "update", "--yes", "--package", package},
        {"--emulate", disk, "backup", "--output", dir.file("copy.img")},
    };
    for (const auto& args : refused) {
        const RunResult r = run(args);
        EXPECT_EQ(r.status, 7) << args[2] << r.err;
        EXPECT_TRUE(contains(r.err, "the disk is busy: another program is updating it")) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("copy.img")));

    const RunResult list = run({"--emulate", disk, "list"});
    EXPECT_EQ(list.status, 0);
    EXPECT_TRUE(contains(list.out, "busy: another program is updating it")) << list.out;
    const RunResult json = run({"--emulate", disk, "--json", "list"});
    ASSERT_EQ(json.status, 0);
    const nlohmann::json listed = nlohmann::json::parse(json.out);
    EXPECT_EQ(listed["disks"][0]["busy"], true);
    EXPECT_EQ(listed["disks"][0]["opened"], false);

    ::close(holder);
    EXPECT_EQ(diskDigest(disk), before);
    EXPECT_FALSE(contains(run({"--emulate", disk, "list"}).out, "busy"));
    EXPECT_EQ(run({"--emulate", disk, "update", "--yes", "--package", package}).status, 0);
}

// Two programs started on one disk: the second is refused while the first writes, and the disk
// ends exactly as one clean update leaves it.
TEST_F(PellixctlSafety, SecondProgramIsRefusedWhileTheFirstWrites)
{
    const QByteArray clean = cleanUpdateDigest();
    for (const char* second : {"update", "reset"}) {
        SCOPED_TRACE(second);
        ASSERT_TRUE(makeDiskImage(disk, 0x12, "Office NAS", {{"alice", "wonderland", false}}));
        // Seconds of writing at 1 MB/s, past the drive's 1 MiB write cache.
        const pid_t first = start({"--emulate", disk, "update", "--yes", "--package", package},
                                  {"PELLIX_EMULATE_RATE=1000000"}, "first");
        ASSERT_GT(first, 0);
        ASSERT_TRUE(waitFor([&] { return imageLocked(); }));
        const RunResult r = run({"--emulate", disk, second, "--yes", "--package", package});
        EXPECT_EQ(r.status, 7) << r.err;
        EXPECT_EQ(waitExitStatus(first), 0) << readWholeFile(dir.file("first.err"));
        EXPECT_EQ(diskDigest(disk), clean);
    }
}

// A drive of PELLIX_EMULATE_DIR is pulled out by taking its file out of the folder, in the
// middle of an update too: the update stops in the step it was in, as on an unplugged disk,
// with that step's status.
TEST_F(PellixctlSafety, TakingTheImageOutOfTheFolderUnplugsItsDriveMidWrite)
{
    enum class Way { LinkRemoved, ImageRemoved, ImageMovedOut };
    for (const Way way : {Way::LinkRemoved, Way::ImageRemoved, Way::ImageMovedOut}) {
        SCOPED_TRACE(int(way));
        ASSERT_TRUE(makeDiskImage(disk, 0x12, "Office NAS", {{"alice", "wonderland", false}}));
        const std::string bay = dir.file("bay" + std::to_string(int(way)));
        ASSERT_TRUE(std::filesystem::create_directory(bay));
        const std::string entry = bay + "/a.img";
        if (way == Way::LinkRemoved)
            ASSERT_EQ(::symlink(disk.c_str(), entry.c_str()), 0);
        else
            std::filesystem::copy_file(disk, entry);
        // Seconds of writing RootFS at 1 MB/s.
        const pid_t pid = start({"update", "--yes", "--package", package},
                                {"PELLIX_EMULATE_DIR=" + bay, "PELLIX_EMULATE_RATE=1000000"}, "pulled");
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(waitFor([&] { return contains(readWholeFile(dir.file("pulled.out")), "RootFS"); }))
            << readWholeFile(dir.file("pulled.err"));
        if (way == Way::ImageMovedOut)
            std::filesystem::rename(entry, dir.file("moved.img"));
        else
            ASSERT_EQ(::unlink(entry.c_str()), 0);
        EXPECT_EQ(waitExitStatus(pid), 14) << readWholeFile(dir.file("pulled.err"));
        const std::string err = readWholeFile(dir.file("pulled.err"));
        const std::string words = "The update stopped while writing RootFS: the disk was unplugged.";
        const size_t sentence = err.rfind(words);
        ASSERT_NE(sentence, std::string::npos) << err;
        EXPECT_EQ(err.find('\n', sentence), err.size() - 1) << "not the last line:\n" << err;
        EXPECT_FALSE(contains(readWholeFile(dir.file("pulled.out")), "Operation complete"));
    }
}

// An update killed half-way is remembered: list and info name it until an update ends well.
TEST_F(PellixctlSafety, AnInterruptedUpdateIsFlaggedUntilARerun)
{
    const pid_t victim = start({"--emulate", disk, "update", "--yes", "--package", package},
                               {"PELLIX_EMULATE_RATE=1000000"}, "victim");
    ASSERT_GT(victim, 0);
    ASSERT_TRUE(waitFor([&] { return contains(historyText(), "\"start\""); }));
    ASSERT_TRUE(waitFor([&] { return contains(readWholeFile(dir.file("victim.out")), "RootFS"); }));
    ::kill(victim, SIGKILL);
    EXPECT_EQ(waitExitStatus(victim), -1);

    const RunResult list = run({"--emulate", disk, "list"});
    EXPECT_TRUE(contains(list.out, "last update to 1.3 was interrupted on ")) << list.out;
    EXPECT_TRUE(contains(list.out, ": run it again")) << list.out;
    const RunResult json = run({"--emulate", disk, "--json", "list"});
    EXPECT_TRUE(nlohmann::json::parse(json.out)["disks"][0]["interrupted"].is_string()) << json.out;
    EXPECT_TRUE(contains(run({"--emulate", disk, "info"}).out, "was interrupted")) << "info";
    EXPECT_TRUE(contains(run({"--image", disk, "info"}).out, "was interrupted")) << "info on the image";
    const RunResult history = run({"history"});
    EXPECT_TRUE(contains(history.out, "never ended")) << history.out;

    // A failed operation does not clear the flag; a successful one does.
    const RunResult failed = run({"--emulate", disk, "update", "--yes", "--package", package},
                                 {"PELLIX_EMULATE_FAULTS=fail-opcode=0xda:1"});
    EXPECT_NE(failed.status, 0);
    // Its own mark now: it too stopped after it had begun to write.
    EXPECT_TRUE(contains(run({"--emulate", disk, "list"}).out, "last update to 1.3 stopped while writing LinuxKernel on "));
    const RunResult rerun = run({"--emulate", disk, "update", "--yes", "--package", package});
    EXPECT_EQ(rerun.status, 0) << rerun.err;
    EXPECT_FALSE(contains(run({"--emulate", disk, "list"}).out, "interrupted"));

    // Another disk never shared the flag.
    const std::string other = dir.file("other.img");
    ASSERT_TRUE(makeDiskImage(other, 0x12));
    EXPECT_FALSE(contains(run({"--emulate", other, "list"}).out, "interrupted"));

    const RunResult all = run({"--json", "history"});
    const nlohmann::json entries = nlohmann::json::parse(all.out);
    ASSERT_EQ(entries.size(), 3u) << all.out;
    EXPECT_EQ(entries[0]["ended"], false);
    EXPECT_EQ(entries[2]["end"]["result"], 0);
    EXPECT_EQ(entries[2]["start"]["operation"], "update");
    EXPECT_EQ(entries[2]["end"]["diskVersion"], 0x13);
    EXPECT_EQ(entries[2]["end"]["images"].size(), 3u);
}

// A history that cannot be written never stops an operation.
TEST_F(PellixctlSafety, AnUnwritableHistoryDoesNotStopAnUpdate)
{
    std::ofstream(dir.file("blocker")) << "a file where the state folder would be";
    RunOptions o = options();
    o.env[0] = "XDG_STATE_HOME=" + dir.file("blocker");
    const RunResult r = runPellixctl(dir.path(), {"--emulate", disk, "update", "--yes", "--package", package}, o);
    EXPECT_EQ(r.status, 0) << r.err;
    // A partly written last line is passed over and not glued to the next one.
    std::filesystem::create_directories(state + "/pellix-updater");
    ::chmod((state + "/pellix-updater").c_str(), 0700);
    std::ofstream(state + "/pellix-updater/history.jsonl") << "{\"event\":\"start\",\"id\":\"x";
    EXPECT_EQ(run({"--emulate", disk, "reset", "--yes", "--package", package}).status, 0);
    const nlohmann::json entries = nlohmann::json::parse(run({"--json", "history"}).out);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["start"]["operation"], "reset");
}

// A lock that cannot be taken (a file system without locks) is no lock: every command that
// changes or copies a whole disk refuses with the reason, as it refuses a busy disk, and nothing
// reaches the disk.
TEST_F(PellixctlSafety, ALockThatCannotBeTakenRefusesTheOperation)
{
    const std::string backup = dir.file("backup.img");
    ASSERT_EQ(run({"--emulate", disk, "backup", "--output", backup}).status, 0);
    const QByteArray before = diskDigest(disk);
    const std::vector<std::vector<std::string>> commands = {
        {"--emulate", disk, "update", "--yes", "--package", package},
        {"--image", disk, "update", "--yes", "--package", package},
        {"--emulate", disk, "reset", "--yes", "--package", package},
        {"--image", disk, "reset", "--yes", "--package", package},
        {"--emulate", disk, "restore", "--yes", "--from", backup},
        {"--emulate", disk, "backup", "--output", dir.file("again.img")},
    };
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(args[0] + " " + args[2]);
        std::vector<std::string> argv{WITHOUT_LOCKS_PATH, PELLIXCTL_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        const RunResult r = runProgram(dir.path(), argv, options());
        EXPECT_EQ(r.status, 7) << r.err;
        EXPECT_TRUE(contains(r.err, "cannot be locked against other programs")) << r.err;
        EXPECT_TRUE(contains(r.err, "No locks available")) << r.err;
        EXPECT_FALSE(contains(r.err, "busy")) << r.err;
        EXPECT_EQ(diskDigest(disk), before);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("again.img")));
}

// Root with a user's environment (sudo -E) keeps no history in what that user planted: a
// linked folder or file, a folder or file of another user, a file with a second name. The
// history is skipped with one warning, the operation goes on, and nothing outside the history's
// own folder changes (a linked folder keeps its mode, a linked file its bytes).
TEST_F(PellixctlSafety, APlantedHistoryIsSkippedWithOneWarning)
{
    const bool root = ::geteuid() == 0;
    constexpr uid_t other = 65534; // nobody
    struct Case {
        const char* name;
        bool needsRoot; // only root can give a folder to another user
        std::function<void(const std::string& folder, const std::string& outside)> plant;
    };
    const std::vector<Case> cases = {
        {"the folder is a link", false,
         [](const std::string& folder, const std::string& outside) {
             std::filesystem::create_directories(outside);
             ::chmod(outside.c_str(), 0755);
             std::filesystem::create_directory_symlink(outside, folder);
         }},
        {"the file is a link", false,
         [](const std::string& folder, const std::string& outside) {
             std::filesystem::create_directories(folder);
             std::ofstream(outside) << "root's own file\n";
             std::filesystem::create_symlink(outside, folder + "/history.jsonl");
         }},
        {"the file has a second name", false,
         [](const std::string& folder, const std::string& outside) {
             std::filesystem::create_directories(folder);
             std::ofstream(outside) << "root's own file\n";
             std::filesystem::create_hard_link(outside, folder + "/history.jsonl");
         }},
        {"the folder is another user's", true,
         [](const std::string& folder, const std::string&) {
             std::filesystem::create_directories(folder);
             ASSERT_EQ(::chown(folder.c_str(), other, other), 0);
         }},
        {"the file is another user's", true,
         [](const std::string& folder, const std::string&) {
             std::filesystem::create_directories(folder);
             std::ofstream(folder + "/history.jsonl") << "";
             ASSERT_EQ(::chown((folder + "/history.jsonl").c_str(), other, other), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !root)
            continue; // shown where the tests run as root (CI)
        const std::string home = dir.file(std::string("state-") + std::to_string(&c - cases.data()));
        const std::string folder = home + "/pellix-updater";
        const std::string outside = home + "-outside";
        std::filesystem::create_directories(home);
        c.plant(folder, outside);
        const std::string outsideBefore = std::filesystem::is_regular_file(outside) ? readWholeFile(outside) : "";
        const std::string history = folder + "/history.jsonl";
        const std::string historyBefore = std::filesystem::is_regular_file(history) ? readWholeFile(history) : "";

        const std::vector<std::string> env{"XDG_STATE_HOME=" + home};
        const RunResult r = run({"--image", disk, "reset", "--yes", "--package", package}, env);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(count(r.err, "not recorded in the history"), 1u) << r.err;
        if (std::filesystem::is_directory(outside)) {
            struct stat st {};
            ASSERT_EQ(::stat(outside.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0755u) << "the linked folder's mode changed";
            EXPECT_FALSE(std::filesystem::exists(outside + "/history.jsonl"));
        } else {
            EXPECT_EQ(readWholeFile(outside), outsideBefore);
        }
        if (std::filesystem::is_regular_file(history))
            EXPECT_EQ(readWholeFile(history), historyBefore);
        else
            EXPECT_FALSE(std::filesystem::exists(history) && !std::filesystem::is_symlink(history));

        // Nor is it read: it could be anyone's.
        const RunResult shown = run({"history"}, env);
        EXPECT_EQ(shown.status, 0) << shown.err;
        EXPECT_TRUE(contains(shown.out, "No update or reset recorded")) << shown.out;
    }
}

// Bytes a terminal would obey: C0 controls but the newline, DEL, and with `utf8` the C1
// controls and the bidirectional overrides and isolates as UTF-8 (without it, any byte above
// ASCII).
std::string obeyedBytes(const std::string& text, bool utf8)
{
    std::string found;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        const unsigned char third = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 2]) : 0;
        const bool control = (c < 0x20 && c != '\n') || c == 0x7F;
        const bool high = !utf8 && c >= 0x80;
        const bool c1 = utf8 && c == 0xC2 && next >= 0x80 && next <= 0x9F;
        const bool bidi = utf8 && c == 0xE2
                          && ((next == 0x80 && third >= 0xAA && third <= 0xAE) || (next == 0x81 && third >= 0xA6 && third <= 0xA9));
        if (control || high || c1 || bidi)
            found += "byte " + std::to_string(i) + "; ";
    }
    return found;
}

// Every text of the history is the file's writer's choice: printed escaped, field by field;
// with --json it stays valid JSON with the same strings and the controls as \u escapes.
TEST_F(PellixctlSafety, HistoryTextIsPrintedEscaped)
{
    // A title change (OSC), a screen clear (CSI), the one-byte CSI of C1 and a right-to-left
    // override.
    const std::string hostile = "\x1b]0;owned\x07\x1b[2J\xc2\x9b" "31m\xe2\x80\xae";
    nlohmann::json start{{"event", "start"}, {"id", "one"}, {"time", "2026-01-02T03:04:05.000Z"},
                         {"diskVersion", 18}, {"packageVersion", 19}};
    for (const char* field : {"program", "operation", "packageFile", "uniqueID", "device", "kind", "file", "name", "mac"})
        start[field] = hostile + field;
    nlohmann::json end{{"event", "end"}, {"id", "one"}, {"time", "2026-01-02T03:05:05.000Z"}, {"result", 0},
                       {"words", hostile + "words"}, {"images", {hostile + "image", "RootFS"}}, {"diskVersion", 19}};
    std::filesystem::create_directories(state + "/pellix-updater");
    ::chmod((state + "/pellix-updater").c_str(), 0700);
    {
        std::ofstream file(state + "/pellix-updater/history.jsonl", std::ios::binary);
        file << start.dump(-1, ' ', true) << "\n" << end.dump(-1, ' ', true) << "\n";
        // A line whose strings are not UTF-8 at all.
        file << "{\"event\":\"start\",\"id\":\"two\",\"time\":\"2026-01-02T03:04:05.000Z\",\"operation\":\"update\","
                "\"name\":\"\xff\x1b[2J\xfe\",\"mac\":\"\x9b" "31m\"}\n";
    }

    const RunResult text = run({"history"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(obeyedBytes(text.out, false), "") << text.out;
    EXPECT_EQ(obeyedBytes(text.err, false), "") << text.err;
    for (const char* field : {"program", "operation", "packageFile", "device", "name", "mac", "words", "image"})
        EXPECT_TRUE(contains(text.out, "\\x1b]0;owned\\x07\\x1b[2J\\xc2\\x9b31m\\xe2\\x80\\xae" + std::string(field)))
            << field << "\n" << text.out;

    const RunResult json = run({"--json", "history"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(obeyedBytes(json.out, true), "") << json.out;
    const nlohmann::json entries = nlohmann::json::parse(json.out, nullptr, false);
    ASSERT_FALSE(entries.is_discarded()) << json.out;
    ASSERT_GE(entries.size(), 1u);
    for (const char* field : {"program", "operation", "packageFile", "uniqueID", "device", "kind", "file", "name", "mac"})
        EXPECT_EQ(entries[0]["start"][field], hostile + field) << field;
    EXPECT_EQ(entries[0]["end"]["words"], hostile + "words");
    EXPECT_EQ(entries[0]["end"]["images"][0], hostile + "image");
}

// A package's tags, names and attributes, and the name of its file, are printed escaped by
// inspect and verify; with --json the output stays valid JSON with the controls escaped.
TEST_F(PellixctlSafety, PackageTextIsPrintedEscaped)
{
    TestPackage content;
    content.version = 0x13;
    content.images = {makeImage(QString::fromUtf8("Linux\xc2\x9b" "2JKernel"), 0x13, 3000, 65536, 1)};
    content.attributes = {{QStringLiteral("OEMPkgTitle"), QString::fromUtf8("\xe2\x80\xae" "eliF\xc2\x9b" "31m")}};
    const std::string plain = dir.file("hostile.cab");
    ASSERT_TRUE(writePackage(QString::fromStdString(plain), content));
    // A name with a title change in it.
    const std::string named = dir.file("pkg\x1b]0;t\x07.cab");
    std::filesystem::rename(plain, named);
    for (const char* verb : {"inspect", "verify"}) {
        SCOPED_TRACE(verb);
        // A terminal that does not take UTF-8 gets no byte outside ASCII; one that does gets no
        // control, override or malformed sequence.
        for (const bool utf8 : {false, true}) {
            const RunResult text = run({"package", verb, named}, {utf8 ? "LC_ALL=C.UTF-8" : "LC_ALL=C"});
            EXPECT_EQ(obeyedBytes(text.out, utf8), "") << text.out;
            EXPECT_EQ(obeyedBytes(text.err, utf8), "") << text.err;
        }
        const RunResult json = run({"--json", "package", verb, named});
        EXPECT_EQ(obeyedBytes(json.out, true), "") << json.out;
        EXPECT_FALSE(nlohmann::json::parse(json.out, nullptr, false).is_discarded()) << json.out << json.err;
    }
    // The reader takes the table of contents byte by byte: each UTF-8 byte is a character of its
    // own, so the tag holds an "\u00c2" and the C1 control U+009B. A terminal that shows UTF-8 gets
    // the letter as it is and the control escaped; any other gets both escaped.
    const struct {
        const char* locale;
        const char* shown;
    } locales[] = {
        {"LC_ALL=C", "Linux\\xc3\\x82\\xc2\\x9b2JKernel"},
        {"LC_ALL=C.UTF-8", "Linux\xc3\x82\\xc2\\x9b2JKernel"},
    };
    for (const auto& locale : locales) {
        const RunResult inspected = run({"package", "inspect", named}, {locale.locale});
        EXPECT_TRUE(contains(inspected.out, locale.shown)) << locale.locale << "\n" << inspected.out << inspected.err;
    }
}

// Every operation asks logind once for a "block" lock on sleep, shutdown and idle and on the lid
// switch and the power, suspend and hibernate keys (which logind otherwise acts on through any
// sleep lock), says once on standard error that the computer is kept awake, and closes the
// descriptor when it ends, whatever its result.
TEST_F(PellixctlSafety, OperationsHoldASleepInhibitor)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.start(dir.path())) << "dbus-daemon and the stand-in logind must start";
    const std::string onBus = "DBUS_SYSTEM_BUS_ADDRESS=" + bus.address();
    const std::string what =
        "inhibit sleep:shutdown:idle:handle-lid-switch:handle-power-key:handle-suspend-key:handle-hibernate-key"
        "|Pellix updater|";
    struct Step {
        std::vector<std::string> args;
        std::vector<std::string> env;
        bool succeeds;
        std::string why;
    };
    const std::vector<Step> steps = {
        {{"--emulate", disk, "update", "--yes", "--package", package}, {onBus}, true, "Writing firmware 1.3"},
        {{"--emulate", disk, "update", "--yes", "--package", package},
         {onBus, "PELLIX_EMULATE_FAULTS=fail-opcode=0xda:2"}, false, "Writing firmware 1.3"},
        {{"--emulate", disk, "--json", "update", "--yes", "--package", package, "--force"},
         {onBus, "PELLIX_EMULATE_FAULTS=unplug-at=0xda:3"}, false, "Writing firmware 1.3"},
        {{"--image", disk, "reset", "--yes", "--package", package}, {onBus}, true, "Resetting the settings"},
    };
    size_t calls = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.args[2] + " " + step.args[3]);
        const RunResult r = run(step.args, step.env);
        EXPECT_EQ(r.status == 0, step.succeeds) << r.err;
        EXPECT_FALSE(contains(r.err, "not kept awake")) << r.err;
        EXPECT_EQ(count(r.err, "The computer is kept awake until the write is over: closing the lid or pressing the "
                               "power or sleep key does not stop it."),
                  1u)
            << r.err;
        EXPECT_FALSE(contains(r.out, "kept awake")) << r.out;
        ++calls;
        ASSERT_TRUE(waitFor([&] { return count(bus.log(), "released") == calls; })) << bus.log();
        EXPECT_EQ(count(bus.log(), what), calls) << bus.log();
        EXPECT_TRUE(contains(bus.log(), step.why)) << bus.log();
        EXPECT_EQ(count(bus.log(), "|block\n"), calls) << bus.log();
    }
    // Refused operations write nothing and ask for nothing.
    const int holder = ::open(disk.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(run({"--emulate", disk, "update", "--yes", "--package", package}, {onBus}).status, 7);
    ::close(holder);
    EXPECT_EQ(count(bus.log(), "inhibit "), calls);
}

// A session that may not take the lid and key locks keeps at least the sleep lock, and says that
// the lid or a key may still stop the computer.
TEST_F(PellixctlSafety, WithoutTheLidLockSleepIsStillHeld)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.start(dir.path(), "handle-")) << "dbus-daemon and the stand-in logind must start";
    const RunResult r =
        run({"--emulate", disk, "update", "--yes", "--package", package}, {"DBUS_SYSTEM_BUS_ADDRESS=" + bus.address()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count(r.err, "The computer is kept awake until the write is over, but closing the lid or pressing the "
                           "power or sleep key may still stop it: logind did not grant an inhibitor lock (Permission denied)"),
              1u)
        << r.err;
    ASSERT_TRUE(waitFor([&] { return count(bus.log(), "released") == 1; })) << bus.log();
    EXPECT_EQ(count(bus.log(), "refused "), 1u) << bus.log();
    EXPECT_EQ(count(bus.log(), "inhibit sleep:shutdown:idle|Pellix updater|"), 1u) << bus.log();
}

TEST_F(PellixctlSafety, WithoutLogindTheOperationGoesOnAndSaysSo)
{
    const RunResult r = run({"--emulate", disk, "update", "--yes", "--package", package});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count(r.err, "The computer is not kept awake during the write"), 1u) << r.err;
}

} // namespace

namespace {

// The last line of a program's output that holds anything.
std::string lastLine(const std::string& text)
{
    size_t end = text.find_last_not_of('\n');
    if (end == std::string::npos)
        return std::string();
    const size_t start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// The history's lines of one event, in order.
std::vector<nlohmann::json> historyLines(const std::string& text, const std::string& event)
{
    std::vector<nlohmann::json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
        if (parsed.is_object() && parsed.value("event", "") == event)
            lines.push_back(parsed);
    }
    return lines;
}

} // namespace

// Whatever stops an update or a reset, the last line says in which step and why, --json
// carries the step and the cause beside the code, and the history's end line keeps them when
// the operation had begun to write; where nothing was to be written the disk is unchanged.
TEST_F(PellixctlSafety, EveryFailureNamesItsStepAndCause)
{
    VarnoPellix::FactoryLayout layout;
    ASSERT_TRUE(VarnoPellix::factoryLayout(64 * VarnoPellix::kFactoryMiB, layout));
    const auto withImage = [this](size_t index, const std::function<void(TestImage&)>& change) {
        TestPackage content;
        content.version = 0x13;
        content.images = {makeImage(QStringLiteral("LinuxKernel"), 0x13, 70000, 65536, 1),
                          makeImage(QStringLiteral("RootFS"), 0x13, 3 << 20, 65536, 2),
                          makeImage(QStringLiteral("LogOn"), 0x13, 3000, 65536, 3),
                          makeImage(QStringLiteral("ConfLog"), 0x13, 1536, 65536, 4)};
        change(content.images[index]);
        ASSERT_TRUE(writePackage(QString::fromStdString(package), content));
    };
    struct Case {
        const char* name;
        const char* command;
        std::string plan;                      // the drive's faults
        std::function<void()> prepare;         // damages the package or the disk
        std::vector<std::string> more;         // further arguments
        bool hold = false;                     // another program holds the disk
        int status;
        std::string step;
        std::string cause;
        std::string words;                     // in the last line of standard error
        bool untouched;                        // nothing was to be written
        bool recorded;                         // the history has the operation
    };
    // RootFS takes some 26 writes of 120 KiB after the one or two of LinuxKernel: the fifth
    // vendor write is one of its. The update's writes are LinuxKernel's one, RootFS's 26,
    // LogOn's one, then the version record; a reset's the user database, the network record
    // (network settings), the record again (the name), then ConfLog.
    const std::string versionWrite = "drop-write=" + std::to_string(1 + 26 + 1 + 1);
    const std::vector<Case> cases = {
        {"unplugged", "update", "unplug-at=0xda:5", {}, {}, false, 14, "write:RootFS", "unplugged",
         "The update stopped while writing RootFS: the disk was unplugged. Plug the disk in and run the update again.",
         false, true},
        {"not answering", "update", "stop-answering-at=0xda:5", {}, {}, false, 14, "write:RootFS", "not-answering",
         "while writing RootFS: the disk stopped answering. Unplug the disk, plug it in again", false, true},
        {"read-back differs", "update", "drop-write=5", {}, {}, false, 14, "write:RootFS", "read-back-differs",
         "while writing RootFS: the disk did not keep what was written (block ", false, true},
        {"version record not kept", "update", versionWrite, {}, {}, false, 12, "version", "read-back-differs",
         "The update stopped while recording the new version: the disk did not keep what was written "
         "(network record, block 2).",
         false, true},
        {"users list not kept", "reset", "drop-write=1", {}, {}, false, 12, "users", "read-back-differs",
         "The reset stopped while clearing the users list: the disk did not keep what was written "
         "(user database, block 3).",
         false, true},
        {"network record not kept", "reset", "drop-write=2", {}, {}, false, 13, "network", "read-back-differs",
         "while writing the network settings: the disk did not keep what was written (network record, block 2).",
         false, true},
        {"device name not kept", "reset", "drop-write=3", {}, {}, false, 14, "name", "read-back-differs",
         "while writing the device name: the disk did not keep what was written (network record, block 2).", false,
         true},
        // Every read comes back with its middle byte changed: the last block of LinuxKernel, which
        // the image covers in part, never reads the same twice, and nothing is written.
        {"reads disagree", "update", "corrupt-reads", {}, {}, false, 13, "write:LinuxKernel", "reads-disagree",
         "while writing LinuxKernel: the disk read the same bytes differently from one read to the next (block ",
         true, true},
        {"command failed", "update", "fail-opcode=0xda:5", {}, {}, false, 14, "write:RootFS", "command-failed",
         "the disk refused a command (sense key 0x04, ASC 0x44, ASCQ 0x00)", false, true},
        {"unplugged in a reset", "reset", "unplug-at=0xda:1", {}, {}, false, 12, "users", "unplugged",
         "The reset stopped while clearing the users list: the disk was unplugged.", false, true},
        {"damaged image", "update", "", [&] { withImage(1, [](TestImage& image) { image.corruptData = true; }); }, {},
         false, 14, "check:RootFS", "image-damaged",
         "while checking the image RootFS: the image is damaged (the chunk's data does not decompress", true, true},
        {"image too large", "update", "",
         [&] {
             withImage(2, [&](TestImage& image) {
                 image = makeImage(QStringLiteral("LogOn"), 0x13, int(layout.partitions[4].nbBlocks * 512) + 1, 1 << 20, 9);
             });
         },
         {}, false, 15, "check:LogOn", "image-too-large", "the image is larger than its partition", true, true},
        {"busy", "update", "", {}, {}, true, 7, "lock", "busy", "another program is updating the disk", true, false},
        {"damaged layout", "update", "", [&] { patchEntry(disk, 0, 1, 12, layout.partitions[1].nbBlocks + 8); }, {},
         false, 11, "layout", "layout-damaged", "the disk's layout is damaged (the kernel partition", true, false},
        {"refused signature", "update", "", {}, {"--require-signature"}, false, 8, "signature", "signature-refused",
         "the package's signature was refused", true, false},
    };
    const std::string originalPackage = readWholeFile(package);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(makeDiskImage(disk, 0x12, "Office NAS", {{"alice", "wonderland", false}}));
        {
            std::ofstream restore(package, std::ios::binary | std::ios::trunc);
            restore << originalPackage;
        }
        if (c.prepare)
            c.prepare();
        const QByteArray before = diskDigest(disk);
        const size_t endsBefore = historyLines(historyText(), "end").size();
        const size_t startsBefore = historyLines(historyText(), "start").size();
        int holder = -1;
        if (c.hold) {
            holder = ::open(disk.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(holder, 0);
            ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
        }
        std::vector<std::string> args{"--emulate", disk, "--json", c.command, "--yes", "--package", package};
        args.insert(args.end(), c.more.begin(), c.more.end());
        const RunResult r = run(args, c.plan.empty() ? std::vector<std::string>{}
                                                     : std::vector<std::string>{"PELLIX_EMULATE_FAULTS=" + c.plan});
        if (holder >= 0)
            ::close(holder);
        EXPECT_EQ(r.status, c.status) << r.err;

        // The words: the last line, in one sentence.
        EXPECT_TRUE(contains(lastLine(r.err), c.words)) << lastLine(r.err);
        // The result object, the last of --json.
        const nlohmann::json result = nlohmann::json::parse(lastLine(r.out), nullptr, false);
        ASSERT_TRUE(result.is_object()) << r.out;
        EXPECT_EQ(result.value("result", ""), "failure");
        EXPECT_EQ(result.value("step", ""), c.step) << result.dump();
        EXPECT_EQ(result.value("cause", ""), c.cause) << result.dump();
        EXPECT_TRUE(result.contains("detail")) << result.dump();
        EXPECT_EQ(result.value("exit_status", -1), c.status);

        // The history: the end line carries the same three, or nothing was begun.
        const std::vector<nlohmann::json> ends = historyLines(historyText(), "end");
        if (c.recorded) {
            ASSERT_EQ(ends.size(), endsBefore + 1);
            EXPECT_EQ(ends.back().value("step", ""), c.step);
            EXPECT_EQ(ends.back().value("cause", ""), c.cause);
            EXPECT_EQ(ends.back().value("detail", ""), result.value("detail", ""));
        } else {
            EXPECT_EQ(ends.size(), endsBefore);
            EXPECT_EQ(historyLines(historyText(), "start").size(), startsBefore);
        }
        if (c.untouched) {
            EXPECT_EQ(diskDigest(disk), before);
        }
    }

    // history shows what the end lines keep, in names and in words.
    const RunResult shown = run({"history"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_TRUE(contains(shown.out, "stopped at write:RootFS: unplugged\n")) << shown.out;
    EXPECT_TRUE(contains(shown.out, "The update stopped while writing RootFS: the disk was unplugged.")) << shown.out;
    EXPECT_TRUE(contains(shown.out, "stopped at check:LogOn: image-too-large (")) << shown.out;
}

// A bridge that changes a byte in every read (corrupt-reads: the middle byte of each transfer,
// byte 256 of a one-block read). The blocks a step covers in part, the last one of LinuxKernel
// (69700 bytes end 68 bytes into it, short of byte 256) and the users block, are never written
// back with that byte: whatever fails, no byte outside the operation's own areas changes, and a
// clean rerun leaves the disk byte for byte as a clean run does.
TEST_F(PellixctlSafety, AFlakyBridgeNeverChangesBytesBesideAWrite)
{
    TestPackage content;
    content.version = 0x13;
    content.images = {makeImage(QStringLiteral("LinuxKernel"), 0x13, 69700, 65536, 1),
                      makeImage(QStringLiteral("RootFS"), 0x13, 3 << 20, 65536, 2),
                      makeImage(QStringLiteral("LogOn"), 0x13, 3000, 65536, 3),
                      makeImage(QStringLiteral("ConfLog"), 0x13, 1536, 65536, 4)};
    ASSERT_TRUE(writePackage(QString::fromStdString(package), content));
    const auto imageBytes = [&](const char* tag) {
        for (const TestImage& image : content.images)
            if (image.tag == QLatin1String(tag))
                return uint64_t(image.bytes().size());
        return uint64_t(0);
    };
    struct Owned {
        VarnoPellix::_partType role;
        uint64_t bytes; // from the area's start; 0: the whole area
    };
    struct Case {
        const char* command;
        std::vector<Owned> own; // what the operation may write
        std::string step;
        std::string cause;
    };
    const std::vector<Case> cases = {
        {"update",
         {{VarnoPellix::partKernel, imageBytes("LinuxKernel")}, {VarnoPellix::partRootFS, imageBytes("RootFS")},
          {VarnoPellix::partLogOn, imageBytes("LogOn")}, {VarnoPellix::partNetConf, 512}},
         "write:LinuxKernel", "reads-disagree"},
        {"reset",
         {{VarnoPellix::partUserDB, 0}, {VarnoPellix::partNetConf, 512}, {VarnoPellix::partConfLog, imageBytes("ConfLog")}},
         "users", "read-back-differs"},
    };
    const users_t users = {{"alice", "wonderland", false}, {"bob", "builder", true}, {"carol", "x", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(makeDiskImage(disk, 0x12, "Office NAS", users));
        const QByteArray before = readRange(disk, 0, 64 * VarnoPellix::kFactoryMiB);
        const RunResult flaky = run({"--emulate", disk, "--json", c.command, "--yes", "--package", package},
                                    {"PELLIX_EMULATE_FAULTS=corrupt-reads"});
        EXPECT_NE(flaky.status, 0) << flaky.err;
        const nlohmann::json result = nlohmann::json::parse(lastLine(flaky.out), nullptr, false);
        ASSERT_TRUE(result.is_object()) << flaky.out;
        EXPECT_EQ(result.value("step", ""), c.step) << result.dump();
        EXPECT_EQ(result.value("cause", ""), c.cause) << result.dump();

        // Outside its own areas the disk is as it was, byte for byte.
        QByteArray after = readRange(disk, 0, 64 * VarnoPellix::kFactoryMiB);
        QByteArray expected = before;
        ASSERT_EQ(after.size(), expected.size());
        for (const Owned& own : c.own) {
            uint64_t offset = 0, length = 0;
            ASSERT_TRUE(roleRange(disk, own.role, offset, length));
            const qsizetype n = qsizetype(own.bytes == 0 ? length : own.bytes);
            after.replace(qsizetype(offset), n, QByteArray(n, '\0'));
            expected.replace(qsizetype(offset), n, QByteArray(n, '\0'));
        }
        for (qsizetype at = 0; at < after.size(); at += 512) {
            ASSERT_EQ(after.mid(at, 512), expected.mid(at, 512)) << "block " << at / 512 << " changed";
        }

        // Run again on a sound path: the disk ends as a clean run leaves a fresh one.
        const RunResult rerun = run({"--emulate", disk, c.command, "--yes", "--package", package});
        EXPECT_EQ(rerun.status, 0) << rerun.err;
        const std::string copy = dir.file("clean.img");
        ASSERT_TRUE(makeDiskImage(copy, 0x12, "Office NAS", users));
        const RunResult clean = run({"--emulate", copy, c.command, "--yes", "--package", package});
        ASSERT_EQ(clean.status, 0) << clean.err;
        EXPECT_EQ(readRange(disk, 0, 64 * VarnoPellix::kFactoryMiB), readRange(copy, 0, 64 * VarnoPellix::kFactoryMiB));
    }
}

// A reset leaves nothing of the old users in the user database area: no name, no password, in
// any block, and the area reads as the factory leaves it without users.
TEST_F(PellixctlSafety, AResetWipesEveryOldUserFromTheDisk)
{
    users_t users;
    for (int i = 0; i < 9; ++i)
        users.push_back({"owner" + std::to_string(i), "secret-pass-" + std::to_string(i), i % 2 == 0});
    ASSERT_TRUE(makeDiskImage(disk, 0x12, "Office NAS", users));
    uint64_t offset = 0, length = 0;
    ASSERT_TRUE(roleRange(disk, VarnoPellix::partUserDB, offset, length));
    ASSERT_TRUE(readRange(disk, offset, length).contains("secret-pass-8"));

    const RunResult r = run({"--emulate", disk, "reset", "--yes", "--package", package});
    ASSERT_EQ(r.status, 0) << r.err;
    const QByteArray area = readRange(disk, offset, length);
    ASSERT_EQ(uint64_t(area.size()), length);
    for (const auto& user : users) {
        EXPECT_FALSE(area.contains(QByteArray::fromStdString(user.name))) << user.name;
        EXPECT_FALSE(area.contains(QByteArray::fromStdString(user.password))) << user.password;
    }
    // As a factory disk without users holds it.
    const std::string factory = dir.file("factory.img");
    ASSERT_TRUE(makeDiskImage(factory, 0x12));
    EXPECT_EQ(area, readRange(factory, offset, length));
}

// A history written before the end lines kept the step and the cause still reads: the entry is
// shown, ended, with its words and nothing made up about why.
TEST_F(PellixctlSafety, AnOlderHistoryWithoutStepAndCauseStillReads)
{
    std::filesystem::create_directories(state + "/pellix-updater");
    ::chmod((state + "/pellix-updater").c_str(), 0700);
    {
        std::ofstream history(state + "/pellix-updater/history.jsonl");
        history << R"({"event":"start","id":"a1","time":"2026-12-01T10:00:00.000Z","program":"pellixctl","operation":"update","diskVersion":18,"packageVersion":19,"mac":"00:11:22:33:44:55","name":"Old NAS","device":"emu0","kind":"emulated"})" "\n"
                << R"({"event":"end","id":"a1","time":"2026-12-01T10:01:00.000Z","result":-4,"words":"Operation failed: The error -4 occured during the Update operation","images":["LinuxKernel"],"diskVersion":18})" "\n";
    }
    const RunResult text = run({"history"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_TRUE(contains(text.out, "The error -4 occured during the Update operation")) << text.out;
    EXPECT_FALSE(contains(text.out, "stopped at")) << text.out;
    EXPECT_FALSE(contains(text.out, "never ended")) << text.out;
    const RunResult json = run({"--json", "history"});
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json entries = nlohmann::json::parse(json.out);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0]["ended"].get<bool>());
    EXPECT_FALSE(entries[0]["end"].contains("cause"));
}

// An update that stopped while writing RootFS is no plain "1.2 Update": list, info and --json
// say where it stopped and when, until an operation on the disk ends well; the history's end
// line names only the images written whole. A refusal before the first write and a backup leave
// the mark as it is.
TEST_F(PellixctlSafety, AFailedUpdateIsFlaggedUntilARerun)
{
    const QByteArray clean = cleanUpdateDigest();
    const RunResult failed = run({"--emulate", disk, "--json", "update", "--yes", "--package", package},
                                 {"PELLIX_EMULATE_FAULTS=unplug-at=0xda:5"});
    ASSERT_EQ(failed.status, 14) << failed.err;
    const std::string words = "last update to 1.3 stopped while writing RootFS on ";
    const auto flagged = [&](const std::string& text) {
        return contains(text, words) && contains(text, ": run it again");
    };
    const RunResult list = run({"--emulate", disk, "list"});
    EXPECT_TRUE(flagged(list.out)) << list.out;
    EXPECT_TRUE(contains(list.out, "1.2")) << list.out;
    const RunResult info = run({"--emulate", disk, "info"});
    EXPECT_TRUE(flagged(info.out)) << info.out;
    EXPECT_TRUE(flagged(run({"--image", disk, "info"}).out)) << "info on the image";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--emulate", disk, "--json", "info"}, std::vector<std::string>{"--image", disk, "--json", "info"}}) {
        SCOPED_TRACE(args[0]);
        const RunResult json = run(args);
        ASSERT_EQ(json.status, 0) << json.err;
        const nlohmann::json shown = nlohmann::json::parse(json.out);
        EXPECT_TRUE(flagged(shown.value("interrupted", ""))) << json.out;
        const nlohmann::json& mark = shown["interruption"];
        ASSERT_TRUE(mark.is_object()) << json.out;
        EXPECT_EQ(mark["operation"], "update");
        EXPECT_EQ(mark["version"], "1.3");
        EXPECT_EQ(mark["ended"], true);
        EXPECT_EQ(mark["step"], "write:RootFS");
        EXPECT_EQ(mark["cause"], "unplugged");
        EXPECT_EQ(mark["imagesWritten"], nlohmann::json::array({"LinuxKernel"}));
        EXPECT_TRUE(mark["stopped"].is_string());
    }
    const nlohmann::json listed = nlohmann::json::parse(run({"--emulate", disk, "--json", "list"}).out);
    EXPECT_TRUE(flagged(listed["disks"][0].value("interrupted", ""))) << listed.dump();
    EXPECT_EQ(listed["disks"][0]["interruption"]["step"], "write:RootFS") << listed.dump();

    // The history: RootFS was cut, so only LinuxKernel was written.
    const std::vector<nlohmann::json> ends = historyLines(historyText(), "end");
    ASSERT_FALSE(ends.empty());
    EXPECT_EQ(ends.back()["images"], nlohmann::json::array({"LinuxKernel"})) << ends.back().dump();
    const RunResult history = run({"history"});
    EXPECT_TRUE(contains(history.out, "images written: LinuxKernel\n")) << history.out;

    // Neither a refused update nor a backup mends the disk.
    const int holder = ::open(disk.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(run({"--emulate", disk, "update", "--yes", "--package", package}).status, 7);
    ::close(holder);
    const RunResult backup = run({"--emulate", disk, "backup", "--output", dir.file("copy.img")});
    EXPECT_EQ(backup.status, 0) << backup.err;
    EXPECT_TRUE(flagged(run({"--emulate", disk, "list"}).out));

    const RunResult rerun = run({"--emulate", disk, "update", "--yes", "--package", package});
    EXPECT_EQ(rerun.status, 0) << rerun.err;
    EXPECT_EQ(diskDigest(disk), clean);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--emulate", disk, "list"}, std::vector<std::string>{"--emulate", disk, "info"},
          std::vector<std::string>{"--image", disk, "info"}}) {
        const RunResult after = run(args);
        EXPECT_FALSE(contains(after.out, "stopped")) << after.out;
    }
    const nlohmann::json after = nlohmann::json::parse(run({"--emulate", disk, "--json", "info"}).out);
    EXPECT_TRUE(after["interrupted"].is_null());
    EXPECT_TRUE(after["interruption"].is_null());
}
