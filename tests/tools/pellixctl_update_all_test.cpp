// pellixctl update --all end to end: several emulated drives updated at once by the built
// binary, each checked against the image a clean single update leaves, their failures kept to
// their own disk, and the exit status, the words and the JSON a script reads.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <fstream>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pellix/PellixFactory.h"
#include "sdk/byteorder.h"
#include "support/temp_dir.h"
#include "support/test_packages.h"
#include "terminal_run.h"

namespace {

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::vector<nlohmann::json> jsonLines(const std::string& out)
{
    std::vector<nlohmann::json> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// Copies an image file with its holes, so that its digest (which takes in where the data lies)
// stays the original's.
bool sparseCopy(const std::string& from, const std::string& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = in >= 0 && out >= 0;
    struct stat st {};
    ok = ok && ::fstat(in, &st) == 0 && ::ftruncate(out, st.st_size) == 0;
    std::vector<char> buffer(1 << 20);
    for (off_t at = 0; ok && at < st.st_size;) {
        const off_t data = ::lseek(in, at, SEEK_DATA);
        if (data < 0)
            break;
        off_t hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0)
            hole = st.st_size;
        for (off_t pos = data; ok && pos < hole;) {
            const ssize_t n = ::pread(in, buffer.data(), size_t(std::min<off_t>(hole - pos, off_t(buffer.size()))), pos);
            ok = n > 0 && ::pwrite(out, buffer.data(), size_t(n), pos) == n;
            pos += n;
        }
        at = hole;
    }
    if (in >= 0)
        ::close(in);
    if (out >= 0)
        ::close(out);
    return ok;
}

class PellixctlUpdateAll : public ::testing::Test {
protected:
    static constexpr int kDisks = 3;

    void SetUp() override
    {
        ASSERT_FALSE(dir.path().empty());
        package = dir.file("update.cab");
        ASSERT_TRUE(writePackage(QString::fromStdString(package), standardPackage()));
        for (int i = 0; i < kDisks; ++i) {
            disks.push_back(dir.file("disk" + std::to_string(i) + ".img"));
            ASSERT_TRUE(makeDiskImage(disks.back(), 0x12, "Unit " + std::to_string(i)));
        }
    }

    static TestPackage standardPackage(int version = 0x13) { return smallFourImagePackage(version); }

    // What a clean single update makes of a copy of each disk as it is now.
    std::vector<QByteArray> singleUpdates()
    {
        std::vector<QByteArray> digests;
        for (int i = 0; i < kDisks; ++i) {
            const std::string copy = dir.file("single" + std::to_string(i) + ".img");
            EXPECT_TRUE(sparseCopy(disks[size_t(i)], copy));
            const RunResult r = run({"--emulate", copy, "update", "--yes", "--package", package});
            EXPECT_EQ(r.status, 0) << r.err;
            digests.push_back(diskDigest(copy));
        }
        return digests;
    }

    std::vector<QByteArray> digests() const
    {
        std::vector<QByteArray> all;
        for (const std::string& disk : disks)
            all.push_back(diskDigest(disk));
        return all;
    }

    // pellixctl --emulate DISK0 --emulate DISK1 ... ARGS
    std::vector<std::string> onDisks(std::vector<std::string> args) const
    {
        std::vector<std::string> all;
        for (const std::string& disk : disks) {
            all.push_back("--emulate");
            all.push_back(disk);
        }
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }

    RunResult run(const std::vector<std::string>& args, const RunOptions& options = {})
    {
        return runPellixctl(dir.path(), args, options);
    }

    // The unique IDs as list gives them, in its order.
    std::vector<std::string> uniqueIDs()
    {
        const RunResult r = run(onDisks({"--json", "list"}));
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<std::string> ids;
        const nlohmann::json listed = nlohmann::json::parse(r.out);
        for (const nlohmann::json& disk : listed["disks"])
            ids.push_back(disk["uniqueID"].get<std::string>());
        return ids;
    }

    TempDir dir;
    std::string package;
    std::vector<std::string> disks;
};

TEST_F(PellixctlUpdateAll, ThreeDisksEndAsThreeSingleUpdatesWouldLeaveThem)
{
    const std::vector<QByteArray> expected = singleUpdates();
    const RunResult r = run(onDisks({"update", "--all", "--yes", "--package", package}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(digests(), expected);
    for (int i = 0; i < kDisks; ++i) {
        const std::string label = "disk " + std::to_string(i) + " (emu" + std::to_string(i) + ")";
        EXPECT_TRUE(contains(r.out, label + ": 'Unit " + std::to_string(i) + "', firmware 1.2: update to 1.3\n")) << r.out;
        // Piped: plain lines per disk, at most one per tenth of an image.
        EXPECT_TRUE(contains(r.out, label + ": [ 74%] Updating LinuxKernel (100%)\n")) << r.out;
        EXPECT_TRUE(contains(r.out, label + ": Operation complete\n")) << r.out;
    }
    EXPECT_TRUE(contains(r.out, "3 updated, 0 failed or refused, 0 left as they were\n")) << r.out;
    EXPECT_FALSE(contains(r.out, "\x1b"));

    // Nothing left to do: named, left alone, and a success.
    const RunResult again = run(onDisks({"update", "--all", "--yes", "--package", package}));
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(contains(again.err, "disk 1 (emu1): firmware 1.3 already; left as it is")) << again.err;
    EXPECT_EQ(digests(), expected);
}

// One disk pulled out while its RootFS is written: it alone fails, with its cause; the others
// complete; the exit status is the failed disk's, and the summary names it. A rerun finishes it.
TEST_F(PellixctlUpdateAll, AnUnpluggedDiskEndsAloneAndARerunFinishesIt)
{
    const std::vector<QByteArray> expected = singleUpdates();
    const std::vector<std::string> ids = uniqueIDs();
    ASSERT_EQ(ids.size(), size_t(kDisks));
    const std::string state = "XDG_STATE_HOME=" + dir.file("state");
    // LinuxKernel goes out in one vendor write, RootFS in the second.
    const RunResult r = run(onDisks({"--json", "update", "--all", "--yes", "--package", package}),
                            RunOptions{{"PELLIX_EMULATE_FAULTS_EMU1=unplug-at=0xda:2", state}, ""});
    EXPECT_EQ(r.status, 14) << r.err;
    const std::vector<nlohmann::json> lines = jsonLines(r.out);
    ASSERT_FALSE(lines.empty()) << r.out;
    // Every object about one disk names it by its unique ID; only the summary names none.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        ASSERT_TRUE(lines[i].contains("disk")) << lines[i];
        EXPECT_NE(std::find(ids.begin(), ids.end(), lines[i]["disk"].get<std::string>()), ids.end()) << lines[i];
    }
    EXPECT_FALSE(lines.back().contains("disk"));
    // Progress objects of every disk, as a single update prints them, with "disk" first.
    for (const std::string& id : ids) {
        const bool progress = std::any_of(lines.begin(), lines.end(), [&id](const nlohmann::json& line) {
            return line.value("disk", "") == id && line.contains("image") && line.contains("progress");
        });
        EXPECT_TRUE(progress) << id;
    }
    const nlohmann::json& summary = lines.back();
    EXPECT_EQ(summary["result"], "failure");
    EXPECT_EQ(summary["exit_status"], 14);
    EXPECT_EQ(summary["failed_disk"], ids[1]);
    ASSERT_EQ(summary["disks"].size(), size_t(kDisks));
    EXPECT_EQ(summary["disks"][0]["result"], "success");
    EXPECT_EQ(summary["disks"][2]["result"], "success");
    EXPECT_EQ(summary["disks"][1]["result"], "failure");
    EXPECT_EQ(summary["disks"][1]["step"], "write:RootFS");
    EXPECT_EQ(summary["disks"][1]["cause"], "unplugged");
    const std::vector<QByteArray> after = digests();
    EXPECT_EQ(after[0], expected[0]);
    EXPECT_EQ(after[2], expected[2]);
    EXPECT_NE(after[1], expected[1]);

    // Each disk's operation has its own start and end lines in the history; the unplugged one's
    // end carries its failure.
    const RunResult history = run({"--json", "history"}, RunOptions{{state}, ""});
    ASSERT_EQ(history.status, 0) << history.err;
    const nlohmann::json entries = nlohmann::json::parse(history.out);
    ASSERT_EQ(entries.size(), size_t(kDisks)) << history.out;
    std::map<std::string, int> results;
    for (const nlohmann::json& entry : entries) {
        EXPECT_TRUE(entry["ended"].get<bool>()) << entry;
        results[entry["start"]["device"].get<std::string>()] = entry["end"]["result"].get<int>();
    }
    EXPECT_EQ(results, (std::map<std::string, int>{{"emu0", 0}, {"emu1", -4}, {"emu2", 0}}));

    const RunResult rerun = run(onDisks({"--json", "update", "--all", "--yes", "--package", package}));
    EXPECT_EQ(rerun.status, 0) << rerun.err;
    const nlohmann::json rerunSummary = jsonLines(rerun.out).back();
    EXPECT_EQ(rerunSummary["disks"][0]["result"], "unchanged");
    EXPECT_EQ(rerunSummary["disks"][1]["result"], "success");
    EXPECT_EQ(rerunSummary["disks"][2]["result"], "unchanged");
    EXPECT_FALSE(rerunSummary.contains("failed_disk"));
    EXPECT_EQ(digests(), expected);
}

// A second update --all while the first writes finds every disk held: each is refused as busy,
// and the first ends as if alone.
TEST_F(PellixctlUpdateAll, ASecondRunWhileTheFirstWritesIsRefusedPerDisk)
{
    const std::vector<QByteArray> expected = singleUpdates();
    // Paced so that each disk takes a couple of seconds; the disks are locked and open once their
    // first objects are out, before any worker starts.
    LiveRun first(onDisks({"--json", "update", "--all", "--yes", "--package", package}), dir.file("first.err"),
                  RunOptions{{"PELLIX_EMULATE_RATE=80000"}, ""});
    ASSERT_TRUE(first.waitForLine("\"label\":\"disk 2 (emu2)\""));
    const RunResult second = run(onDisks({"update", "--all", "--yes", "--package", package}));
    EXPECT_EQ(second.status, 7) << second.err;
    for (int i = 0; i < kDisks; ++i)
        EXPECT_TRUE(contains(second.err, "disk " + std::to_string(i) + " (emu" + std::to_string(i) +
                                             "): the disk is busy: another program is updating it"))
            << second.err;
    EXPECT_TRUE(contains(second.err, "0 updated, 3 failed or refused")) << second.err;
    EXPECT_EQ(first.finish(), 0);
    EXPECT_EQ(digests(), expected);
}

TEST_F(PellixctlUpdateAll, DisksPicksAndMistakesChangeNothing)
{
    const std::vector<QByteArray> expected = singleUpdates();
    const std::vector<QByteArray> before = digests();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string words;
    };
    const Case refused[] = {
        {{"--disks", "0,nowhere"}, 4, "no attached disk is called nowhere"},
        {{"--disks", " , "}, 2, "--disks names no disk"},
        {{"--all", "emu0"}, 2, "DISK cannot be given with --all or --disks"},
        {{"--all", "--disks", "0"}, 2, "--all and --disks cannot be given together"},
        {{"--all", "--jobs", "0"}, 2, "--jobs"},
    };
    for (const Case& c : refused) {
        std::vector<std::string> args{"update", "--yes", "--package", package};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = run(onDisks(args));
        EXPECT_EQ(r.status, c.status) << c.args[1] << r.err;
        EXPECT_TRUE(contains(r.err, c.words)) << r.err;
    }
    // Without --yes and without a terminal to ask on, nothing starts.
    EXPECT_EQ(run(onDisks({"update", "--all", "--package", package})).status, 2);
    EXPECT_EQ(digests(), before);

    // By index and by device name, one disk named twice; --jobs 1 writes them one after another.
    const RunResult r = run(onDisks({"update", "--disks", "0,emu2,/dev/emu0", "--jobs", "1", "--yes", "--package", package}));
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<QByteArray> after = digests();
    EXPECT_EQ(after[0], expected[0]);
    EXPECT_EQ(after[1], before[1]);
    EXPECT_EQ(after[2], expected[2]);
    EXPECT_FALSE(contains(r.out, "emu1")) << r.out;
    // One at a time: the second disk's progress starts after the first one's has ended.
    const size_t lastOfFirst = r.out.rfind("disk 0 (emu0): [");
    const size_t firstOfSecond = r.out.find("disk 2 (emu2): [");
    ASSERT_NE(lastOfFirst, std::string::npos) << r.out;
    ASSERT_NE(firstOfSecond, std::string::npos) << r.out;
    EXPECT_LT(lastOfFirst, firstOfSecond) << r.out;
}

// One drive's own fault plan or rate that cannot be read is refused by its own name, and nothing
// starts.
TEST_F(PellixctlUpdateAll, AMalformedSettingOfOneDriveIsRefusedByItsName)
{
    const std::vector<QByteArray> before = digests();
    const std::pair<std::string, std::string> cases[] = {
        {"PELLIX_EMULATE_RATE_EMU1=fast", "PELLIX_EMULATE_RATE_EMU1: \"fast\" is not a positive number"},
        {"PELLIX_EMULATE_FAULTS_EMU2=bogus", "PELLIX_EMULATE_FAULTS_EMU2: cannot read \"bogus\""},
    };
    for (const auto& [setting, words] : cases) {
        const RunResult r = run(onDisks({"update", "--all", "--yes", "--package", package}), RunOptions{{setting}, ""});
        EXPECT_EQ(r.status, 1) << setting;
        EXPECT_TRUE(contains(r.err, words)) << r.err;
    }
    EXPECT_EQ(digests(), before);
}

// The exit status is the first failed disk's in the list's order; disks the package would not
// change are left alone and count as ended well; a damaged image fails every disk before any of
// them is written.
TEST_F(PellixctlUpdateAll, ExitStatusFollowsTheFirstFailedDisk)
{
    const std::vector<QByteArray> before = digests();
    // emu0 newer than the package: a downgrade, only with --force.
    ASSERT_TRUE(makeDiskImage(disks[0], 0x14, "Unit 0"));
    const QByteArray newer = diskDigest(disks[0]);
    {
        const int holder = ::open(disks[2].c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
        const RunResult r = run(onDisks({"--json", "update", "--all", "--yes", "--package", package}));
        ::close(holder);
        EXPECT_EQ(r.status, 7) << r.err;
        const nlohmann::json summary = jsonLines(r.out).back();
        EXPECT_EQ(summary["disks"][0]["result"], "unchanged");
        EXPECT_EQ(summary["disks"][1]["result"], "success");
        EXPECT_EQ(summary["disks"][2]["result"], "skipped");
        EXPECT_EQ(summary["disks"][2]["cause"], "busy");
        EXPECT_EQ(summary["failed_disk"], summary["disks"][2]["disk"]);
    }
    EXPECT_EQ(diskDigest(disks[0]), newer);
    EXPECT_EQ(diskDigest(disks[2]), before[2]);

    // A damaged RootFS: every disk fails at its check, none is written.
    ASSERT_TRUE(makeDiskImage(disks[1], 0x12, "Unit 1"));
    TestPackage damaged = standardPackage();
    damaged.images[1].corruptData = true;
    ASSERT_TRUE(writePackage(QString::fromStdString(package), damaged));
    const std::vector<QByteArray> untouched = digests();
    const RunResult r = run(onDisks({"--json", "update", "--all", "--force", "--yes", "--package", package}));
    EXPECT_EQ(r.status, 14) << r.err;
    const nlohmann::json summary = jsonLines(r.out).back();
    for (const nlohmann::json& disk : summary["disks"]) {
        EXPECT_EQ(disk["result"], "failure") << disk;
        EXPECT_EQ(disk["step"], "check:RootFS") << disk;
    }
    EXPECT_EQ(digests(), untouched);
}

// A disk whose layout would let a write land outside its area is named, refused and never
// written; the others are updated, and the exit status is the refused disk's.
TEST_F(PellixctlUpdateAll, ADiskWithADamagedLayoutIsLeftAloneWhileTheOthersAreUpdated)
{
    VarnoPellix::FactoryLayout layout;
    ASSERT_TRUE(VarnoPellix::factoryLayout(64 * VarnoPellix::kFactoryMiB, layout));
    // The root file system's entry runs past the end of the disk.
    {
        const int fd = ::open(disks[1].c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        uint8_t bytes[4];
        VarnoSDK::storeLE32(bytes, uint32_t(layout.totalBlocks));
        ASSERT_EQ(::pwrite(fd, bytes, 4, off_t(446 + 16 * 2 + 12)), 4);
        ::close(fd);
    }
    const QByteArray damaged = diskDigest(disks[1]);
    const RunResult r = run(onDisks({"--json", "update", "--all", "--yes", "--package", package}));
    EXPECT_EQ(r.status, 11) << r.err;
    const std::vector<nlohmann::json> lines = jsonLines(r.out);
    ASSERT_FALSE(lines.empty());
    const nlohmann::json& summary = lines.back();
    EXPECT_EQ(summary["disks"][0]["result"], "success");
    EXPECT_EQ(summary["disks"][1]["result"], "skipped");
    EXPECT_EQ(summary["disks"][1]["step"], "layout");
    EXPECT_EQ(summary["disks"][1]["cause"], "layout-damaged");
    EXPECT_EQ(summary["disks"][2]["result"], "success");
    EXPECT_EQ(summary["failed_disk"], summary["disks"][1]["disk"]);
    // The refusal says why, in words, on the disk's own object.
    const bool named = std::any_of(lines.begin(), lines.end(), [](const nlohmann::json& line) {
        return line.value("result", "") == "skipped" && line.value("label", "") == "disk 1 (emu1)" &&
               line.value("reason", "").find("past the end of the disk") != std::string::npos;
    });
    EXPECT_TRUE(named) << r.out;
    EXPECT_EQ(diskDigest(disks[1]), damaged);
}

// On a terminal: one question that lists the disks, then one row per disk redrawn in place.
TEST_F(PellixctlUpdateAll, OnATerminalOneQuestionThenOneRowPerDisk)
{
    const std::vector<QByteArray> before = digests();
    const RunResult no = runOnTerminal(onDisks({"update", "--all", "--package", package}), "n\n");
    EXPECT_EQ(no.status, 3) << no.out;
    EXPECT_TRUE(contains(no.out, "is about to be written to 3 disks at once")) << no.out;
    EXPECT_TRUE(contains(no.out, "disk 2 (emu2): 'Unit 2', firmware 1.2: update to 1.3")) << no.out;
    EXPECT_EQ(digests(), before);

    const RunResult yes = runOnTerminal(onDisks({"update", "--all", "--package", package}), "y\n");
    EXPECT_EQ(yes.status, 0) << yes.out;
    // The rows are drawn again from the first one: up three lines.
    EXPECT_TRUE(contains(yes.out, "\x1b[3A")) << yes.out;
    EXPECT_TRUE(contains(yes.out, "disk 1 (emu1) [")) << yes.out;
}

// The release notes once for all the disks, before the one question; in every disk's line with
// --json.
TEST_F(PellixctlUpdateAll, TheReleaseNotesComeOnceBeforeTheQuestion)
{
    std::vector<std::string> create{"package", "create", package, "--version", "1.3"};
    for (const TestImage& image : standardPackage().images) {
        const std::string file = dir.file(image.tag.toStdString() + ".bin");
        const QByteArray bytes = image.bytes();
        writeWholeFile(file, std::string(bytes.constData(), size_t(bytes.size())));
        create.push_back(image.tag.toStdString() + "=" + file);
    }
    const std::string notes = dir.file("notes.txt");
    writeWholeFile(notes, "Faster clock.\n");
    create.insert(create.end(), {"--notes", notes});
    ASSERT_EQ(run(create).status, 0);
    const std::vector<QByteArray> before = digests();

    const RunResult no = runOnTerminal(onDisks({"update", "--all", "--package", package}), "n\n");
    EXPECT_EQ(no.status, 3) << no.out;
    const std::string expected = "Release notes:\r\n  default:\r\n    Faster clock.\r\n";
    const size_t shown = no.out.find(expected);
    ASSERT_NE(shown, std::string::npos) << no.out;
    EXPECT_EQ(no.out.find("Faster clock.", shown + expected.size()), std::string::npos) << "once, not per disk\n" << no.out;
    EXPECT_LT(shown, no.out.find("is about to be written to 3 disks at once")) << no.out;
    EXPECT_EQ(digests(), before);

    const RunResult json = run(onDisks({"--json", "update", "--all", "--yes", "--package", package}));
    ASSERT_EQ(json.status, 0) << json.err;
    size_t lines = 0;
    for (size_t at = 0; (at = json.out.find("\"package_version\"", at)) != std::string::npos; ++at) {
        const size_t start = json.out.rfind('\n', at) == std::string::npos ? 0 : json.out.rfind('\n', at) + 1;
        const nlohmann::json line = nlohmann::json::parse(json.out.substr(start, json.out.find('\n', at) - start));
        EXPECT_EQ(line["notes"], (nlohmann::json{{"default", "Faster clock.\n"}}));
        ++lines;
    }
    EXPECT_EQ(lines, size_t(kDisks)) << json.out;
}

} // namespace
