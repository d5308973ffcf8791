/*
 * Runs pellixctl as a child process against emulated disk images and checks its exit status, its
 * messages and its JSON. The fixture makes three images and an update package in a temporary
 * directory before each test, and the tests attach them with --emulate options or through
 * environment variables; the order of attaching decides which image is emu0, emu1 or emu2. Tests
 * that depend on recorded operations point XDG_STATE_HOME into the same temporary directory, so
 * that one run's history is read by the next and not mixed with the user's own. The watch test is
 * the one that leaves the program running: it changes a folder of links meanwhile and polls the
 * file that catches the output.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "emulator/factory.h"
#include "support/temp_dir.h"
#include "support/processes.h"

using namespace VarnoEmulator;
using nlohmann::json;

namespace {

// Three emulated drives: two Pellix disks at versions 1.2 and 1.3, and one whose map sector
// was wiped, plus an update package at version 1.3.
struct PellixctlDisks : ::testing::Test {
    // Must stay the first member: members are initialised in the order they are declared, and the
    // paths below are made from it.
    TempDir dir;
    // Only paths at this point; SetUp writes the files behind them.
    std::string attic = dir.file("attic.img"), cellar = dir.file("cellar.img"),
                wiped = dir.file("wiped.img"), package = dir.file("update.cab");

    // A fatal failure in here keeps the test body from running, so the tests can count on all
    // three images and the package being there.
    void SetUp() override
    {
        // One settings object serves all three images, so whatever is not assigned again carries
        // over: the wiped image gets Cellar's name, address and version.
        FactorySettings settings;
        settings.deviceName = "Attic";
        // Written with the most significant byte first: 0x0250AB000102 is the address that list
        // shows as 02:50:ab:00:01:02.
        settings.macAddress = 0x0250AB000102ull;
        // The high four bits are the major version and the low four the minor one, so 0x12 is
        // shown as 1.2 and 0x13 as 1.3.
        settings.version = 0x12;
        ASSERT_EQ(makeFactoryImage(attic, settings), frOk);
        settings.deviceName = "Cellar";
        settings.macAddress = 0x0250AB000103ull;
        settings.version = 0x13;
        ASSERT_EQ(makeFactoryImage(cellar, settings), frOk);
        ASSERT_EQ(makeFactoryImage(wiped, settings), frOk);
        // Opening with both in and out keeps the contents; out alone would truncate the image, and
        // it would fail to open for another reason than the one wanted.
        std::fstream image(wiped, std::ios::in | std::ios::out | std::ios::binary);
        // Zeros go over bytes 512 to 1023, the second 512-byte sector, and the rest of the image
        // stays as the factory made it.
        image.seekp(512);
        image.write(std::string(512, '\0').data(), 512);
        image.close();

        const std::string kernel = dir.file("kernel.bin");
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the child process reads it.
        std::ofstream(kernel) << std::string(3000, 'k');
        // Version 1.3 is chosen against the disks: it is newer than Attic's 1.2, which makes the
        // verb Update, and equal to Cellar's 1.3, which makes it Restore.
        const RunResult made =
            runPellixctl(dir.path(), {"package", "create", package, "--version", "1.3", "LinuxKernel=" + kernel});
        ASSERT_EQ(made.status, 0) << made.err;
    }

    // Puts the three drives in front of the given arguments. The fixed order gives Attic index 0
    // and emu0, Cellar 1 and emu1, and the wiped disk 2 and emu2, which the expectations rely on.
    std::vector<std::string> emulate(std::vector<std::string> args) const
    {
        std::vector<std::string> all{"--emulate", attic, "--emulate", cellar, "--emulate", wiped};
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }
};

TEST_F(PellixctlDisks, JsonListShowsNameMacVersionAndVerb)
{
    const RunResult run = runPellixctl(dir.path(), emulate({"--json", "list", "--package", package}));
    ASSERT_EQ(run.status, 0) << run.err;
    const json out = json::parse(run.out);
    EXPECT_EQ(out["package"]["version"], "1.3");
    const json& disks = out["disks"];
    // Fatal, because the elements are read by index below and a const JSON array does not check
    // its bounds.
    ASSERT_EQ(disks.size(), 3u);

    struct Expected {
        const char* drive;
        const char* name;
        const char* mac;
        const char* version;
        const char* verb;
    } expected[] = {{"emu0", "Attic", "02:50:ab:00:01:02", "1.2", "Update"},
                    {"emu1", "Cellar", "02:50:ab:00:01:03", "1.3", "Restore"}};
    // Covers just the two disks that open; the third has no name or version to compare and is
    // checked after the loop.
    for (size_t i = 0; i < 2; ++i) {
        const json& d = disks[i];
        EXPECT_EQ(d["index"], i);
        EXPECT_EQ(d["drive"], expected[i].drive);
        EXPECT_EQ(d["opened"], true);
        EXPECT_EQ(d["name"], expected[i].name);
        EXPECT_EQ(d["mac"], expected[i].mac);
        EXPECT_EQ(d["version"], expected[i].version);
        EXPECT_EQ(d["verb"], expected[i].verb);
        EXPECT_EQ(d["uniqueID"].get<std::string>().empty(), false);
    }
    // The disk that does not open is reported, not hidden.
    EXPECT_EQ(disks[2]["drive"], "emu2");
    EXPECT_EQ(disks[2]["opened"], false);
    // The error has to point at the sector that SetUp wiped, not merely say that something failed.
    EXPECT_NE(disks[2]["error"].get<std::string>().find("map"), std::string::npos);
}

TEST_F(PellixctlDisks, EnvironmentAttachesDrivesAndThePackageIsFoundInTheWorkingDirectory)
{
    std::filesystem::copy_file(package, dir.file(".pellixupdate.cab"));
    // The working directory and the environment belong to the whole test process. Both are put
    // back before the first ASSERT, which would return from the test at once and leave them
    // changed for the tests that follow.
    const std::string previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    ::setenv("PELLIX_EMULATE", (attic + ":" + cellar).c_str(), 1);
    // Neither a drive nor a package is named here: the drives come from the colon-separated
    // variable, in its order, and the package from the working directory.
    const RunResult run = runPellixctl(dir.path(), {"--json", "list"});
    ::unsetenv("PELLIX_EMULATE");
    std::filesystem::current_path(previous);
    ASSERT_EQ(run.status, 0) << run.err;
    const json out = json::parse(run.out);
    EXPECT_EQ(out["package"]["file"], ".pellixupdate.cab");
    ASSERT_EQ(out["disks"].size(), 2u);
    EXPECT_EQ(out["disks"][0]["verb"], "Update");
    EXPECT_EQ(out["disks"][1]["verb"], "Restore");
}

TEST_F(PellixctlDisks, InfoPicksADiskByIndexNameOrMac)
{
    // Four ways to name the same disk. The index counts from 0, so 1 is the second drive, and the
    // MAC address is accepted with dashes and capitals although list prints colons and small
    // letters.
    for (const std::string disk : {"1", "emu1", "Cellar", "02-50-AB-00-01-03"}) {
        const RunResult run = runPellixctl(dir.path(), emulate({"--json", "info", disk, "--package", package}));
        ASSERT_EQ(run.status, 0) << disk << ": " << run.err;
        const json out = json::parse(run.out);
        EXPECT_EQ(out["drive"], "emu1") << disk;
        EXPECT_EQ(out["verb"], "Restore") << disk;
        EXPECT_EQ(out["layout"].size(), 10u) << disk;
    }
}

TEST_F(PellixctlDisks, InfoRefusesWhatItCannotShow)
{
    // The message is a part of what must appear on standard error, and it also selects the
    // expected exit status in the loop.
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {emulate({"info"}), "3 disks are attached"},
        {emulate({"info", "7"}), "there is no disk 7"},
        {emulate({"info", "2"}), "does not open"},
        {emulate({"info", "Basement"}), "no attached disk is called Basement"},
        {{"--emulate", dir.file("missing.img"), "list"}, "cannot attach"},
        {emulate({"list", "--package", dir.file("missing.cab")}), "missing.cab"},
    };
    // Index 2 does name one attached disk, the wiped one, so its failure to open gives status 1,
    // as do an image that cannot be attached and a package that cannot be found. Index 7 and
    // Basement pick no disk, and a bare info with three attached picks none either: status 4. A
    // new row gets 4 unless its message is added to the comparison below.
    for (const Case& c : cases) {
        const RunResult run = runPellixctl(dir.path(), c.args);
        // No disk, or a DISK that names none or several, is the status of its own.
        const int status = std::string(c.message) == "does not open" || std::string(c.message) == "cannot attach" ||
                                   std::string(c.message) == "missing.cab"
                               ? 1
                               : 4;
        EXPECT_EQ(run.status, status) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

// Every command that takes DISK ends the same way, in the same words, when no disk is attached
// or DISK names none or several: exit status 4.
TEST_F(PellixctlDisks, EveryCommandThatTakesADiskRefusesNoneOrSeveralAlike)
{
    // The twin is a byte-for-byte copy of Attic, so the name Attic matches two disks once both are
    // attached.
    const std::string twin = dir.file("twin.img"), empty = dir.file("no-drives"), backup = dir.file("attic-backup.img");
    std::filesystem::copy_file(attic, twin);
    std::filesystem::create_directory(empty);
    RunOptions own;
    own.env = {"XDG_STATE_HOME=" + dir.file("state")};
    // The backup's own operation is not in the history the commands read.
    RunOptions elsewhere;
    // With a recorded operation of Attic in the history under test, history Attic would find it
    // even with no disk attached, and would succeed where this test expects a refusal.
    elsewhere.env = {"XDG_STATE_HOME=" + dir.file("other-state")};
    // The restore command below needs a real backup, so that its refusal comes from the choice of
    // disk and not from a missing file.
    const RunResult made = runPellixctl(dir.path(), {"--emulate", attic, "backup", "--output", backup}, elsewhere);
    ASSERT_EQ(made.status, 0) << made.err;

    // DISK goes where the command takes it; an empty DISK is left out.
    const auto commands = [&](const std::string& disk) {
        // Builds the command word, then the disk if there is one, then the remaining options.
        const auto with = [&](const std::string& command, const std::vector<std::string>& rest) {
            std::vector<std::string> args{command};
            if (!disk.empty())
                args.push_back(disk);
            args.insert(args.end(), rest.begin(), rest.end());
            return args;
        };
        std::vector<std::vector<std::string>> all{
            with("info", {}),
            with("update", {"--yes", "--package", package}),
            with("reset", {"--yes", "--package", package}),
            with("backup", {"--output", dir.file("new-backup.img")}),
            with("restore", {"--from", backup, "--yes"}),
        };
        // These two need a value for DISK: history without one is a valid request for all entries,
        // and --disks takes the disk as its argument. So a case with a disk runs seven commands
        // and a case without runs five; four cases of the first kind and two of the second make 38
        // runs.
        if (!disk.empty()) {
            all.push_back({"history", disk});
            all.push_back({"update", "--disks", disk, "--yes", "--package", package});
        }
        return all;
    };
    struct Case {
        const char* what;
        std::vector<std::string> drives;
        std::string disk;
        std::string words;
    } cases[] = {
        {"no disk attached", {}, "", "no Pellix disk is attached"},
        {"no disk attached, DISK given", {}, "Attic", "no Pellix disk is attached"},
        {"unknown DISK", {"--emulate", attic, "--emulate", cellar}, "Basement", "no attached disk is called Basement"},
        {"unknown index", {"--emulate", attic, "--emulate", cellar}, "5", "there is no disk 5"},
        {"DISK names two", {"--emulate", attic, "--emulate", twin}, "Attic", "more than one disk matches Attic"},
        {"no DISK, two attached", {"--emulate", attic, "--emulate", cellar}, "", "2 disks are attached: name one"},
    };
    for (const Case& c : cases) {
        // A copy for each case, so that the variable added below does not leak into the cases that
        // attach their own drives.
        RunOptions options = own;
        // With no --emulate option the program looks for drives elsewhere; an empty folder makes
        // sure that it finds none, whatever the machine has.
        if (c.drives.empty())
            options.env.push_back("PELLIX_EMULATE_DIR=" + empty);
        for (std::vector<std::string> args : commands(c.disk)) {
            // Taken before the drives are inserted, because after that args[0] is --emulate for
            // the cases that attach any.
            const std::string command = args[0] + (args.size() > 2 && args[1] == "--disks" ? " --disks" : "");
            args.insert(args.begin(), c.drives.begin(), c.drives.end());
            const RunResult run = runPellixctl(dir.path(), args, options);
            EXPECT_EQ(run.status, 4) << c.what << ": " << command << "\n" << run.err;
            // The program's prefix is matched along with the words, so they must be the start of
            // the message and not a fragment of another one.
            EXPECT_NE(run.err.find("pellixctl: " + c.words), std::string::npos) << c.what << ": " << command << "\n" << run.err;
        }
    }
}

// history DISK follows the disk attached now, not a drive's name it once had: two disks that
// swapped their drive names between operations each show only their own operations. A DISK
// that names no attached disk is looked for in what the history recorded.
TEST_F(PellixctlDisks, HistoryOfADiskFollowsTheDiskNotItsDriveName)
{
    // No drive of the machine's own takes part.
    const std::string empty = dir.file("no-drives");
    std::filesystem::create_directory(empty);
    RunOptions options;
    options.env = {"XDG_STATE_HOME=" + dir.file("state"), "PELLIX_EMULATE_DIR=" + empty};
    // Every call shares these options, so each run reads the history that the earlier ones left in
    // the same state directory.
    const auto run = [&](std::vector<std::string> args) { return runPellixctl(dir.path(), args, options); };
    // Attic is emu0 for its backup, then Cellar is emu0 for its own.
    ASSERT_EQ(run({"--emulate", attic, "--emulate", cellar, "backup", "emu0", "--output", dir.file("a.img")}).status, 0);
    // The drives are attached the other way round, so the history now holds two entries for emu0
    // that belong to different disks: Attic's first, then Cellar's.
    ASSERT_EQ(run({"--emulate", cellar, "--emulate", attic, "backup", "emu0", "--output", dir.file("c.img")}).status, 0);

    // Collects the disk name recorded at the start of each operation, in the order the program
    // prints them. The comparison below covers that order too: Attic's backup came first.
    const auto names = [](const RunResult& shown) {
        std::vector<std::string> out;
        for (const json& entry : json::parse(shown.out))
            out.push_back(entry["start"]["name"]);
        return out;
    };
    // With Cellar attached first, emu0 means the attached Cellar and gives its entry alone,
    // although Attic was recorded on emu0 as well. With nothing attached, emu0 can only be a
    // recorded drive name, and both entries match.
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> names;
    } cases[] = {
        {{"--emulate", attic, "--emulate", cellar, "--json", "history", "emu0"}, {"Attic"}},
        {{"--emulate", attic, "--emulate", cellar, "--json", "history", "emu1"}, {"Cellar"}},
        {{"--emulate", cellar, "--emulate", attic, "--json", "history", "emu0"}, {"Cellar"}},
        {{"--emulate", cellar, "--emulate", attic, "--json", "history", "1"}, {"Attic"}},
        {{"--emulate", attic, "--json", "history", "Attic"}, {"Attic"}},
        // Cellar is not plugged in: its recorded name, MAC address or the drive it was on.
        {{"--emulate", attic, "--json", "history", "Cellar"}, {"Cellar"}},
        {{"--emulate", attic, "--json", "history", "02:50:AB:00:01:03"}, {"Cellar"}},
        {{"--json", "history", "emu0"}, {"Attic", "Cellar"}},
        {{"--json", "history"}, {"Attic", "Cellar"}},
    };
    for (const Case& c : cases) {
        const RunResult shown = run(c.args);
        ASSERT_EQ(shown.status, 0) << shown.err;
        EXPECT_EQ(names(shown), c.names) << shown.out;
    }
    // An attached disk without operations has none, not those of its drive's former disk.
    const RunResult none = run({"--emulate", wiped, "--emulate", cellar, "history", "emu0"});
    // The wiped disk sits on emu0, where both backups were recorded. It counts as attached
    // although it does not open, so the answer is an empty history with status 0 and not the
    // entries of the disks that were there before.
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_NE(none.out.find("No update or reset recorded for this disk."), std::string::npos) << none.out;
}

TEST_F(PellixctlDisks, TextListNamesEveryDisk)
{
    const RunResult run = runPellixctl(dir.path(), emulate({"list", "--package", package}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Package"), std::string::npos);
    EXPECT_NE(run.out.find("Attic"), std::string::npos);
    EXPECT_NE(run.out.find("Update"), std::string::npos);
    EXPECT_NE(run.out.find("Restore"), std::string::npos);
    // The spaces are matched exactly, so a change to the width of the drive column shows up here.
    EXPECT_NE(run.out.find("emu2     does not open"), std::string::npos);
}

TEST_F(PellixctlDisks, ListShowsThePackagesReleaseNotesTheUsersLanguageFirst)
{
    // SetUp has already written this file for the fixture's own package.
    const std::string kernel = dir.file("kernel.bin");
    const std::string fallback = dir.file("notes.txt"), german = dir.file("de.txt");
    std::ofstream(fallback) << "Faster clock.\n";
    std::ofstream(german) << "Schnellere Uhr.\n\x1b";
    const std::string withNotes = dir.file("notes.cab");
    // An escape cannot be carried: refused, and the notes without it go in.
    EXPECT_EQ(runPellixctl(dir.path(), {"package", "create", withNotes, "--version", "1.3", "--notes", fallback,
                                        "--notes", "de=" + german, "LinuxKernel=" + kernel})
                  .status,
              1);
    // Replaces the refused text by the same one without the escape byte; the path and the options
    // of the second attempt stay the same, so the escape alone makes the difference.
    std::ofstream(german, std::ios::trunc) << "Schnellere Uhr.\n";
    const RunResult made = runPellixctl(dir.path(), {"package", "create", withNotes, "--version", "1.3", "--notes",
                                                     fallback, "--notes", "de=" + german, "LinuxKernel=" + kernel});
    ASSERT_EQ(made.status, 0) << made.err;

    const RunResult text = runPellixctl(dir.path(), emulate({"list", "--package", withNotes}),
                                        RunOptions{{"LANGUAGE=de", "LC_ALL=C.UTF-8"}, ""});
    ASSERT_EQ(text.status, 0) << text.err;
    // The newline and four spaces are part of the search: each note must stand on an indented line
    // of its own.
    const size_t germanAt = text.out.find("\n    Schnellere Uhr.\n");
    const size_t defaultAt = text.out.find("\n    Faster clock.\n");
    const size_t table = text.out.find("Attic");
    ASSERT_NE(germanAt, std::string::npos) << text.out;
    EXPECT_LT(germanAt, defaultAt) << text.out;
    // This also catches a missing default note: find then gives npos, the largest size_t, and
    // nothing is greater than that.
    EXPECT_LT(defaultAt, table) << text.out;

    const RunResult js = runPellixctl(dir.path(), emulate({"--json", "list", "--package", withNotes}));
    ASSERT_EQ(js.status, 0) << js.err;
    // A braced list of pairs that begin with strings becomes a JSON object, so the order of the
    // two languages does not matter here, unlike in the text output.
    EXPECT_EQ(json::parse(js.out)["package"]["notes"],
              (json{{"default", "Faster clock.\n"}, {"de", "Schnellere Uhr.\n"}}));
    // A package without notes: none shown, an empty object.
    const RunResult plain = runPellixctl(dir.path(), emulate({"--json", "list", "--package", package}));
    EXPECT_EQ(json::parse(plain.out)["package"]["notes"], json::object());
}

} // namespace

namespace {

// The lines a program has written to `path` so far.
std::vector<std::string> linesOf(const std::string& path)
{
    // A file that does not exist yet gives an empty list and no error, so a caller can start
    // polling before the program has written anything.
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// Waits, at most `seconds`, until `path` holds more than `count` complete lines.
bool waitForLines(const std::string& path, size_t count, int seconds = 30)
{
    // The comparison is strict: callers pass the number of lines they already know of, and 0 waits
    // for the first.
    return waitUntil([&] { return linesOf(path).size() > count; }, std::chrono::seconds(seconds));
}

// Turns one printed list into entries such as emu0:Attic, which check the drive and the disk on it
// together. A disk without a name gives the drive and a bare colon.
std::vector<std::string> drivesIn(const std::string& line)
{
    const json out = json::parse(line);
    std::vector<std::string> drives;
    for (const json& disk : out["disks"])
        drives.push_back(disk["drive"].get<std::string>() + ":" + disk.value("name", std::string()));
    return drives;
}

} // namespace

// list --watch on a folder of emulated drives: a compact JSON document per line, one more each
// time an image is linked in or taken out, and the end with status 0 on SIGTERM or SIGINT.
TEST_F(PellixctlDisks, ListWatchFollowsDrivesPutInAndTakenOut)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        // Each signal gets a folder of its own: the first round leaves its link b.img behind, and
        // creating a folder or a link that already exists would fail the second.
        const std::string bay = dir.file(signal == SIGTERM ? "bay-term" : "bay-int");
        ASSERT_TRUE(std::filesystem::create_directory(bay));
        ASSERT_EQ(::symlink(attic.c_str(), (bay + "/a.img").c_str()), 0);
        const std::string outPath = dir.file("watch.out");
        const std::string errPath = dir.file("watch.err");

        RunOptions options;
        options.env = {"PELLIX_EMULATE_DIR=" + bay};
        // Returns while the program is still running, which lets the test change the folder under
        // it; the output goes to files because the test reads it before the program ends.
        const pid_t pid = spawnToFiles({PELLIXCTL_PATH, "--json", "list", "--watch", "--package", package},
                                       options, outPath, errPath);
        ASSERT_GT(pid, 0);

        ASSERT_TRUE(waitForLines(outPath, 0)) << "no first list";
        EXPECT_EQ(drivesIn(linesOf(outPath).back()), (std::vector<std::string>{"emu0:Attic"}));

        ASSERT_EQ(::symlink(cellar.c_str(), (bay + "/b.img").c_str()), 0);
        ASSERT_TRUE(waitForLines(outPath, 1)) << "nothing printed after a drive was put in";
        EXPECT_EQ(drivesIn(linesOf(outPath).back()), (std::vector<std::string>{"emu0:Attic", "emu1:Cellar"}));

        // Counted again and not taken as 2, so that further lines printed for the drive put in
        // cannot pass for the answer to its removal.
        const size_t before = linesOf(outPath).size();
        // Removes the link alone; the image it points to stays for the second round.
        ASSERT_EQ(::unlink((bay + "/a.img").c_str()), 0);
        ASSERT_TRUE(waitForLines(outPath, before)) << "nothing printed after a drive was taken out";
        // The drive that stays keeps its name, as a kernel's node does.
        EXPECT_EQ(drivesIn(linesOf(outPath).back()), (std::vector<std::string>{"emu1:Cellar"}));
        // Each line is checked by itself, so a document spread over several lines would fail even
        // if the output as a whole were readable.
        for (const std::string& line : linesOf(outPath))
            EXPECT_TRUE(json::accept(line)) << line;

        ASSERT_EQ(::kill(pid, signal), 0);
        // By default both signals kill a process, which leaves no exit status; a 0 therefore shows
        // that the program caught the signal and ended in its own way.
        EXPECT_EQ(waitExitStatus(pid, std::chrono::seconds(30)), 0);
        std::ifstream err(errPath);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(err), {}), "");
    }
}

// In every command's --json, "disk" is the disk's unique ID (as list gives it under uniqueID),
// its words under "label"; a version given as the byte the disk or package holds has its text
// beside it.
TEST_F(PellixctlDisks, JsonSaysDiskAndVersionAlikeInEveryCommand)
{
    const std::string empty = dir.file("no-drives");
    std::filesystem::create_directory(empty);
    RunOptions options;
    options.env = {"XDG_STATE_HOME=" + dir.file("state"), "PELLIX_EMULATE_DIR=" + empty};
    // Checks the status for every call below. It has to use EXPECT, because ASSERT returns without
    // a value and does not compile in a function that returns one.
    const auto run = [&](std::vector<std::string> args) {
        const RunResult r = runPellixctl(dir.path(), args, options);
        EXPECT_EQ(r.status, 0) << r.err;
        return r;
    };
    const json listed = json::parse(run({"--emulate", attic, "--json", "list"}).out);
    const std::string id = listed["disks"][0]["uniqueID"];
    // An empty ID would let empty disk fields pass the comparisons below.
    ASSERT_FALSE(id.empty());
    // Made before any update, which matters twice: the image keeps version 1.2, and the backup
    // takes the first place in the history.
    const std::string backup = dir.file("attic-backup.img");
    run({"--emulate", attic, "backup", "--output", backup});
    // Update may print several documents, one to a line, and parsing them together would throw. If
    // there is no newline, find gives npos and the whole output is parsed.
    const auto firstLine = [](const std::string& out) { return json::parse(out.substr(0, out.find('\n'))); };

    // The rows run real commands while they are initialised, in the order written. Each update row
    // runs its command twice, once for the disk and once for the label, so four updates take
    // place. The first takes Attic from 1.2 to 1.3; the others write 1.3 over 1.3. The history row
    // comes last, so that there is something recorded to read.
    struct Case {
        const char* what;
        json disk;
        json label;
    } cases[] = {
        {"list", listed["disks"][0]["disk"], listed["disks"][0]["label"]},
        {"info", json::parse(run({"--emulate", attic, "--json", "info"}).out)["disk"],
         json::parse(run({"--emulate", attic, "--json", "info"}).out)["label"]},
        {"update", firstLine(run({"--emulate", attic, "--json", "update", "--yes", "--force", "--package", package}).out)["disk"],
         firstLine(run({"--emulate", attic, "--json", "update", "--yes", "--force", "--package", package}).out)["label"]},
        {"update --all",
         firstLine(run({"--emulate", attic, "--json", "update", "--all", "--yes", "--force", "--package", package}).out)["disk"],
         firstLine(run({"--emulate", attic, "--json", "update", "--all", "--yes", "--force", "--package", package}).out)["label"]},
        {"history", json::parse(run({"--json", "history"}).out)[0]["disk"], "disk 0 (emu0)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.disk, id) << c.what;
        EXPECT_EQ(c.label, "disk 0 (emu0)") << c.what;
    }

    // The history's bytes and the backup's, with their text beside them.
    const json history = json::parse(run({"--json", "history"}).out);
    // Entry 0 is the backup, so entry 1 is the first of the four updates, the only one that starts
    // at 0x12. Another operation run before it would shift this index.
    const json& update = history[1];
    ASSERT_EQ(update["start"]["operation"], "update") << history;
    EXPECT_EQ(update["start"]["diskVersion"], 0x12);
    EXPECT_EQ(update["start"]["diskVersionText"], "1.2");
    EXPECT_EQ(update["start"]["packageVersion"], 0x13);
    EXPECT_EQ(update["start"]["packageVersionText"], "1.3");
    // After the update the disk holds the package's version, 0x13, where the start of the same
    // entry still says 0x12.
    EXPECT_EQ(update["end"]["diskVersion"], 0x13);
    EXPECT_EQ(update["end"]["diskVersionText"], "1.3");
    // Reads the backup image and not the disk, which is at 1.3 by now; the backup still says 1.2.
    const json image = json::parse(run({"--json", "--image", backup, "info"}).out);
    EXPECT_EQ(image["backup"]["firmware"], 0x12);
    EXPECT_EQ(image["backup"]["firmwareText"], "1.2");
    EXPECT_EQ(image["version"], "1.2");
    const json inspected = json::parse(run({"--json", "package", "inspect", package}).out);
    EXPECT_EQ(inspected["version"], "1.3");
    EXPECT_EQ(inspected["versionByte"], 0x13);
}
