// The pieces that keep a disk from harm, below both programs: the operation history (which
// disk a line belongs to, when a disk counts as interrupted, a damaged file) and the disk lock.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>

#include "support/processes.h"
#include "support/temp_dir.h"
#include "updater/core/DiskLock.h"
#include "updater/core/OperationHistory.h"

using namespace OperationHistory;

namespace {

// Runs the operation history and the disk lock against real files in temporary folders. Most
// history cases write with recordStart and recordEnd, read the file back with readAll, and ask
// interruptedOperation and describeInterruption what the user would be told about one disk. The
// HistoryFile fixture points XDG_STATE_HOME at a fresh folder before each of its tests, so records
// add up within a test but not between tests. A start without an end stands for a program that was
// cut off; an end with a nonzero error stands for one that failed. The lock case brings in a
// second process, since a lock has to hold between programs as well as between objects.
DiskIdentity disk(const char* kind, const char* mac, const char* uniqueID = "", const char* file = "")
{
    DiskIdentity d;
    d.kind = kind;
    d.mac = mac;
    d.uniqueID = uniqueID;
    d.file = file;
    return d;
}

// Two records name one disk when both have the same MAC, no known serial contradicts it, and,
// where images are involved, the file is the same too. A MAC is compared without regard to case or
// separators, so 02:50:4c:58:00:01 equals 02-50-4C-58-00-01. An empty MAC matches nothing, not
// even another empty one with the same serial.
TEST(History, WhichRecordsNameTheSameDisk)
{
    // The /dev name of a real drive does not count, since it can change between runs: SER1 at
    // /dev/sg1 and at /dev/sg3 are one drive. For images the path does count, because a copy
    // carries the MAC of the disk it was taken from.
    struct Case {
        const char* name;
        DiskIdentity a, b;
        bool same;
    } cases[] = {
        {"same drive", disk("drive", "02:50:4c:58:00:01", "SER1", "/dev/sg1"),
         disk("drive", "02-50-4C-58-00-01", "SER1", "/dev/sg3"), true},
        {"same MAC, other serial", disk("drive", "02:50:4c:58:00:01", "SER1"), disk("drive", "02:50:4c:58:00:01", "SER2"),
         false},
        {"serial unknown on one side", disk("drive", "02:50:4c:58:00:01", ""), disk("drive", "02:50:4c:58:00:01", "SER2"),
         true},
        {"other MAC", disk("drive", "02:50:4c:58:00:01", "SER1"), disk("drive", "02:50:4c:58:00:02", "SER1"), false},
        {"no MAC", disk("drive", "", "SER1"), disk("drive", "", "SER1"), false},
        {"image and its emulated drive", disk("image", "02:50:4c:58:00:01", "", "/tmp/a.img"),
         disk("emulated", "02:50:4c:58:00:01", "PLXEMU0000", "/tmp/a.img"), true},
        {"two images of one disk", disk("emulated", "02:50:4c:58:00:01", "PLXEMU0000", "/tmp/a.img"),
         disk("emulated", "02:50:4c:58:00:01", "PLXEMU0000", "/tmp/b.img"), false},
        {"a drive and its backup image", disk("drive", "02:50:4c:58:00:01", "SER1", "/dev/sg1"),
         disk("image", "02:50:4c:58:00:01", "", "/tmp/backup.img"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sameDisk(c.a, c.b), c.same) << c.name;
        // Asked both ways round, because the answer must not depend on which record is the older
        // one. The case with a serial on one side only would show a lopsided comparison.
        EXPECT_EQ(sameDisk(c.b, c.a), c.same) << c.name;
    }
}

// Gives each test an empty state folder and two disks that differ in MAC, serial and device, so a
// record for one can be checked not to leak to the other.
class HistoryFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so without a temporary folder
        // nothing is written to a history elsewhere.
        ASSERT_FALSE(dir.path().empty());
        ::setenv("XDG_STATE_HOME", dir.path().c_str(), 1);
    }

    // Builds the record of an operation about to begin on a disk at 0x12 with a package at 0x13.
    // The descriptions print the package version as one digit per half byte, so 0x13 reads "1.3".
    Start start(const DiskIdentity& d, const char* operation = "update")
    {
        Start s;
        s.program = "test";
        s.disk = d;
        s.operation = operation;
        s.diskVersion = 0x12;
        s.packageVersion = 0x13;
        return s;
    }

    TempDir dir;
    const DiskIdentity mine = disk("drive", "02:50:4c:58:00:01", "SER1", "/dev/sg1");
    const DiskIdentity other = disk("drive", "02:50:4c:58:00:02", "SER2", "/dev/sg2");
};

TEST_F(HistoryFile, InterruptedUntilAnOperationEndsWell)
{
    EXPECT_EQ(filePath(), QString::fromStdString(dir.path()) + "/pellix-updater/history.jsonl");
    // No history file exists yet at this point; reading it must give an empty history and not an
    // error.
    EXPECT_FALSE(interruptedOperation(readAll(), mine));

    // No recordEnd follows for this id, which is what a program killed in the middle of an update
    // leaves behind.
    const QString cut = recordStart(start(mine));
    ASSERT_FALSE(cut.isEmpty());
    // An operation on the other disk that ends well comes later in the same file. It must neither
    // clear the open start of the first disk nor be mistaken for its end.
    recordEnd(recordStart(start(other)), End{0, "Operation complete", {"RootFS"}, 0x13, {}});
    auto interrupted = interruptedOperation(readAll(), mine);
    ASSERT_TRUE(interrupted);
    EXPECT_EQ(interrupted->id, cut);
    EXPECT_TRUE(describeInterruption(*interrupted).startsWith("last update to 1.3 was interrupted on "));
    EXPECT_TRUE(describeInterruption(*interrupted).endsWith(": run it again"));
    EXPECT_FALSE(interruptedOperation(readAll(), other));

    // A failed operation ended, but the firmware may still be half written.
    recordEnd(recordStart(start(mine, "reset")), End{-3, "Operation failed", {}, 0x12, {}});
    // A failed reset does not clear the update cut short before it: only an end with error 0 on
    // the same disk does that, as the next step shows.
    EXPECT_TRUE(interruptedOperation(readAll(), mine));
    recordEnd(recordStart(start(mine)), End{0, "Operation complete", {"LinuxKernel", "RootFS", "LogOn"}, 0x13, {}});
    EXPECT_FALSE(interruptedOperation(readAll(), mine));

    // A reset cut short reads as one.
    EXPECT_FALSE(recordStart(start(mine, "reset")).isEmpty());
    // The reset is now the newest unfinished operation on the disk, so the words speak of it, and
    // without a version, since a reset installs none.
    interrupted = interruptedOperation(readAll(), mine);
    ASSERT_TRUE(interrupted);
    EXPECT_TRUE(describeInterruption(*interrupted).startsWith("last reset was interrupted on "));

    const std::vector<Entry> entries = readAll();
    // Five starts and three ends were written, eight lines in all; readAll joins each end to its
    // start by id and keeps the order of the starts. Index 3 is therefore the update that
    // completed with three images.
    ASSERT_EQ(entries.size(), 5u);
    ASSERT_TRUE(entries[3].end);
    EXPECT_EQ(entries[3].end->images, (QStringList{"LinuxKernel", "RootFS", "LogOn"}));
    EXPECT_EQ(entries[3].start.disk.uniqueID, "SER1");
}

TEST_F(HistoryFile, DamagedLinesArePassedOver)
{
    const std::string path = filePath().toStdString();
    // The start has to come before the raw write below, because an ofstream creates a file but not
    // the folder it lies in.
    ASSERT_FALSE(recordStart(start(mine)).isEmpty()); // makes the folder
    {
        std::ofstream out(path, std::ios::app);
        // Five kinds of damage: text that is not JSON, an end whose id has no start, an array in
        // place of an object, a start without an id, and a start broken off in the middle. The
        // last has no newline, as after a crash during a write.
        out << "not json\n{\"event\":\"end\",\"id\":\"nobody\"}\n[1,2]\n{\"event\":\"start\"}\n{\"event\":\"start\",\"id\":\"cut";
    }
    // The file ends in a broken line here, so the new record must not be glued to it. If it were,
    // this start would be lost with the fragment and only one entry would come back.
    const QString id = recordStart(start(other));
    recordEnd(id, End{0, "ok", {}, 0x13, {}});
    const std::vector<Entry> entries = readAll();
    // The two entries are the first start, for which no end was written, and the start and end
    // recorded after the damage.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].id, id);
    EXPECT_TRUE(entries[1].end);
}

// An operation that failed after its first write leaves a disk as half-written as one cut
// short: it is flagged, with where it stopped, until an operation on the disk ends well. One
// that stopped before writing, and a backup, which only reads, change nothing either way.
TEST_F(HistoryFile, AFailureAfterTheFirstWriteIsFlaggedUntilAnOperationEndsWell)
{
    // Builds an end with error -3, the step it stopped at and the cause. The version stays 0x12,
    // the one the disk had before. Steps that concern an image carry its name after a colon, as in
    // "write:RootFS".
    const auto failed = [](const QString& step, failureCause_e cause, QStringList images) {
        End end{-3, "Operation failed", std::move(images), 0x12, {}};
        end.failure = {step, cause, QString()};
        return end;
    };
    struct Case {
        const char* name;
        const char* operation;
        End end;
        const char* flagged; // the start of the words; nullptr: not flagged
    };
    // The step decides: stopping at a write, at the version record, at the users list or in a
    // restore flags the disk, even when no image is listed as done. Stopping at a check, at the
    // lock or at the layout does not, nor does a failed backup. An end without a step is flagged
    // by the images it names, and its words then give no place.
    const Case cases[] = {
        {"unplugged in RootFS", "update", failed("write:RootFS", failureCause_e::Unplugged, {"LinuxKernel"}),
         "last update to 1.3 stopped while writing RootFS on "},
        {"refused first write", "update", failed("write:LinuxKernel", failureCause_e::CommandFailed, {}),
         "last update to 1.3 stopped while writing LinuxKernel on "},
        {"version record not kept", "update",
         failed("version", failureCause_e::ReadBackDiffers, {"LinuxKernel", "RootFS", "LogOn"}),
         "last update to 1.3 stopped while recording the new version on "},
        {"users list in a reset", "reset", failed("users", failureCause_e::Unplugged, {}),
         "last reset stopped while clearing the users list on "},
        {"restore's copy", "restore", failed("restore", failureCause_e::NotAnswering, {}),
         "last restore stopped while writing the backup to the disk on "},
        {"a line of an older version, an image named", "update", End{-2, "Operation failed", {"LinuxKernel"}, 0x12, {}},
         "last update to 1.3 stopped on "},
        {"damaged image, checked first", "update", failed("check:RootFS", failureCause_e::ImageDamaged, {}), nullptr},
        {"busy", "update", failed("lock", failureCause_e::Busy, {}), nullptr},
        {"damaged layout", "reset", failed("layout", failureCause_e::LayoutDamaged, {}), nullptr},
        {"backup that failed", "backup", failed("backup", failureCause_e::Unplugged, {}), nullptr},
    };
    const End good{0, "Operation complete", {"LinuxKernel", "RootFS", "LogOn"}, 0x13, {}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one history file. A good end first clears whatever the case before left,
        // so the flag tested below can come only from this case's own record.
        recordEnd(recordStart(start(mine)), good);
        recordEnd(recordStart(start(mine, c.operation)), c.end);
        const auto found = interruptedOperation(readAll(), mine);
        // Fatal on purpose: the lines below dereference the result, or skip the rest when there is
        // none.
        ASSERT_EQ(bool(found), c.flagged != nullptr);
        EXPECT_FALSE(interruptedOperation(readAll(), other));
        if (!found)
            continue;
        // The time of the operation stands between the two fixed parts of the sentence, so the
        // start and the end are compared and the middle is left alone.
        const QString words = describeInterruption(*found);
        EXPECT_TRUE(words.startsWith(QString::fromLatin1(c.flagged))) << words.toStdString();
        EXPECT_TRUE(words.endsWith(": run it again")) << words.toStdString();
        // Neither a refusal nor a backup mends it; an operation that ends well does.
        recordEnd(recordStart(start(mine)), failed("lock", failureCause_e::Busy, {}));
        // A backup with error 0 is still no cure, because it writes nothing to the disk. The flag
        // has to outlast both this and the refusal recorded just before.
        recordEnd(recordStart(start(mine, "backup")), End{0, "Backup complete", {}, 0x12, {}});
        EXPECT_TRUE(interruptedOperation(readAll(), mine));
        // The operation that mends need not be of the kind that failed: a reset that ends well
        // also clears a failed update or restore.
        recordEnd(recordStart(start(mine, "reset")), End{0, "Settings restored", {"ConfLog"}, 0x12, {}});
        EXPECT_FALSE(interruptedOperation(readAll(), mine));
    }
    // A backup cut short left the disk as it was.
    EXPECT_FALSE(recordStart(start(mine, "backup")).isEmpty());
    EXPECT_FALSE(interruptedOperation(readAll(), mine));
}

// A history grown past the read limit is read from its end: the last operations count, the
// oldest are left unread, and a line no program writes (far too long) is passed over.
TEST_F(HistoryFile, ALongHistoryIsReadFromItsEnd)
{
    // Had this start been read, it would make the other disk count as interrupted, so a clear
    // answer for that disk later proves it was out of reach.
    const QString oldest = recordStart(start(other)); // never ended, and soon out of reach
    ASSERT_FALSE(oldest.isEmpty());
    {
        std::ofstream out(filePath().toStdString(), std::ios::app | std::ios::binary);
        // A valid JSON line with an event the history does not use, 1026 bytes with its newline,
        // so it takes up room without becoming an entry.
        const std::string filler = "{\"event\":\"note\",\"pad\":\"" + std::string(1000, 'x') + "\"}\n";
        // Stops at the first total that reaches the limit, so the filler alone is at least
        // kReadLimit bytes and the start above lies farther from the end of the file than that.
        for (qint64 written = 0; written < kReadLimit; written += qint64(filler.size()))
            out << filler;
        // A start line as the programs write it, inside a line too long to be one of theirs.
        out << "{\"event\":\"start\",\"id\":\"planted\",\"operation\":\"update\",\"mac\":\"02:50:4c:58:00:01\","
               "\"kind\":\"drive\",\"uniqueID\":\"SER1\",\"pad\":\""
            << std::string(size_t(kLineLimit), ' ') << "\"}\n";
    }
    EXPECT_FALSE(interruptedOperation(readAll(), other)) << "the oldest lines were read";
    // The padded line names this very disk and has no end. Parsed like any other, it would flag
    // the disk under the id "planted".
    EXPECT_FALSE(interruptedOperation(readAll(), mine)) << "the long line was read";
    End cut{-3, "Operation failed", {"LinuxKernel"}, 0x12, {}};
    cut.failure = {"write:RootFS", failureCause_e::Unplugged, QString()};
    const QString last = recordStart(start(mine));
    recordEnd(last, cut);
    const std::vector<Entry> entries = readAll();
    // One entry remains from the whole file: the oldest start is too far back, the filler makes no
    // entries, and the overlong line is dropped.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].id, last);
    const auto found = interruptedOperation(entries, mine);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->end->images, QStringList{"LinuxKernel"});
}

TEST_F(HistoryFile, NothingStopsWhenTheHistoryCannotBeWritten)
{
    // A plain file takes the place of the state folder. Nothing can be created below it, not even
    // by root, so the failure does not depend on who runs the test.
    const std::string blocker = dir.file("file");
    std::ofstream(blocker) << "x";
    ::setenv("XDG_STATE_HOME", blocker.c_str(), 1);
    // An empty id tells the caller that nothing was recorded. Passing it on to recordEnd is
    // allowed, so a caller need not check it before it goes on with its work on the disk.
    EXPECT_TRUE(recordStart(start(mine)).isEmpty());
    recordEnd(QString(), End{}); // harmless
    EXPECT_TRUE(readAll().empty());
    // A relative XDG_STATE_HOME is ignored for the default under HOME.
    ::setenv("XDG_STATE_HOME", "relative", 1);
    ::setenv("HOME", dir.path().c_str(), 1);
    EXPECT_EQ(filePath(), QString::fromStdString(dir.path()) + "/.local/state/pellix-updater/history.jsonl");
}

// The history uses a folder it did not make only when it is this user's own and nobody else may
// enter it, and never changes its mode: XDG_STATE_HOME=/etc (as sudo -E hands over) names the
// administrator's /etc/pellix-updater, whose mode decides who is bound by the signature rule.
// What the history makes, it makes 0700 whatever the umask, through the folder above it.
TEST_F(HistoryFile, AFolderItDidNotMakeIsUsedOnlyWhenPrivateAndNeverChanged)
{
    const bool root = ::geteuid() == 0;
    // Uses lstat, so a link yields its own mode and not its target's. A missing path yields 0.
    const auto modeOf = [](const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : mode_t(0);
    };
    const auto exists = [](const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0;
    };
    struct Case {
        const char* name;
        std::function<void(const std::string&)> build; // makes what is there in the state folder
        const char* problem;                           // the start of the warning; null: used
        // Giving a folder to another user takes root; without it such a case is skipped.
        bool needsRoot;
    };
    // The umask trims the mode given to mkdir, so chmod sets the exact one the case is about.
    const auto folder = [](const std::string& path, mode_t mode) {
        ::mkdir(path.c_str(), 0700);
        ::chmod(path.c_str(), mode);
    };
    const Case cases[] = {
        {"nothing there yet", [](const std::string&) {}, nullptr, false},
        {"this user's own, private", [&](const std::string& at) { folder(at + "/pellix-updater", 0700); }, nullptr,
         false},
        {"0755, as /etc/pellix-updater is", [&](const std::string& at) {
             folder(at + "/pellix-updater", 0755);
             writeWholeFile(at + "/pellix-updater/updater.conf", "RequireSignature=true\n");
         },
         "is open to other users (mode 0755)", false},
        {"0750", [&](const std::string& at) { folder(at + "/pellix-updater", 0750); },
         "is open to other users (mode 0750)", false},
        {"0711", [&](const std::string& at) { folder(at + "/pellix-updater", 0711); },
         "is open to other users (mode 0711)", false},
        {"0701", [&](const std::string& at) { folder(at + "/pellix-updater", 0701); },
         "is open to other users (mode 0701)", false},
        {"a link to a private folder", [&](const std::string& at) {
             // The target would pass on its own, being private and owned by this user. What is
             // refused is the link that stands where the folder should be.
             folder(at + "/elsewhere", 0700);
             ::symlink("elsewhere", (at + "/pellix-updater").c_str());
         },
         "is a symbolic link", false},
        {"another user's, private", [&](const std::string& at) {
             folder(at + "/pellix-updater", 0700);
             (void)::chown((at + "/pellix-updater").c_str(), 65534, 65534);
         },
         "belongs to another user", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !root)
            continue;
        const std::string at = dir.file("state" + std::to_string(n++));
        // The state folder itself is open to reading by others at 0755, and that is accepted. The
        // ownership and mode rules under test concern the pellix-updater folder inside it.
        ASSERT_EQ(::mkdir(at.c_str(), 0755), 0);
        ::setenv("XDG_STATE_HOME", at.c_str(), 1);
        c.build(at);
        const std::string folderPath = at + "/pellix-updater";
        const mode_t before = modeOf(folderPath);
        QString problem;
        const QString id = recordStart(start(mine), &problem);
        QString readProblem;
        const std::vector<Entry> entries = readAll(&readProblem);
        if (!c.problem) {
            EXPECT_FALSE(id.isEmpty()) << problem.toStdString();
            // Covers both accepted cases: a folder the history has just made, and one it found at
            // 0700 and left as it was.
            EXPECT_EQ(modeOf(folderPath), mode_t(0700));
            ASSERT_EQ(entries.size(), 1u) << readProblem.toStdString();
            EXPECT_EQ(entries[0].id, id);
            continue;
        }
        EXPECT_TRUE(id.isEmpty());
        EXPECT_EQ(problem, QString::fromStdString(folderPath + " " + c.problem));
        // Reading applies the same rule as writing and gives the same reason, so a refused folder
        // yields no entries either.
        EXPECT_EQ(readProblem, problem);
        EXPECT_TRUE(entries.empty());
        EXPECT_EQ(modeOf(folderPath), before) << "the history changed the mode of a folder it did not make";
        // The path runs through the link in the link case, so this also shows that nothing was
        // written into the folder it points to.
        EXPECT_FALSE(exists(folderPath + "/history.jsonl"));
    }
}

TEST_F(HistoryFile, WhatItMakesIsPrivateWhateverTheUmask)
{
    // The three levels a, a/b and a/b/state are all missing, and pellix-updater comes on top, so
    // four folders have to be made.
    const std::string base = dir.file("a/b/state");
    ::setenv("XDG_STATE_HOME", base.c_str(), 1);
    // Under this mask a plain mkdir with 0700 gives 0500, in which an ordinary user cannot create
    // the next level, and a file asked for with 0600 comes out as 0400. The exact modes checked
    // below therefore have to be set apart from creation.
    const mode_t umask = ::umask(0277); // the owner's own write bit taken as well
    const QString id = recordStart(start(mine));
    ::umask(umask);
    // Checked after the umask is back, so a failure here does not hand the odd mask on to the
    // tests that follow.
    ASSERT_FALSE(id.isEmpty());
    for (const std::string& made : {dir.file("a"), dir.file("a/b"), base, base + "/pellix-updater"}) {
        struct stat st {};
        ASSERT_EQ(::lstat(made.c_str(), &st), 0) << made;
        EXPECT_EQ(st.st_mode & 07777, 0700u) << made;
    }
    struct stat file {};
    ASSERT_EQ(::lstat((base + "/pellix-updater/history.jsonl").c_str(), &file), 0);
    EXPECT_EQ(file.st_mode & 07777, 0600u);
    recordEnd(id, End{0, "ok", {}, 0x13, {}});
    ASSERT_EQ(readAll().size(), 1u);
    EXPECT_TRUE(readAll()[0].end);
}

// Root with a user's environment makes nothing in that user's folder: the user could no longer
// change what root made there.
TEST_F(HistoryFile, RootMakesNothingInAnotherUsersFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: the state folder belongs to the user nobody";
    const std::string home = dir.file("home");
    ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
    ASSERT_EQ(::chown(home.c_str(), 65534, 65534), 0);
    // The first path is the user's existing folder itself; the second lies below it and is
    // missing, so making it would begin with .local in that folder. Neither may leave anything
    // behind.
    for (const std::string& state : {home, home + "/.local/state"}) {
        SCOPED_TRACE(state);
        ::setenv("XDG_STATE_HOME", state.c_str(), 1);
        QString problem;
        EXPECT_TRUE(recordStart(start(mine), &problem).isEmpty());
        EXPECT_FALSE(problem.isEmpty());
        struct stat st {};
        EXPECT_NE(::lstat((home + "/pellix-updater").c_str(), &st), 0);
        EXPECT_NE(::lstat((home + "/.local").c_str(), &st), 0);
    }
}

TEST(DiskLockTest, OneHolderAtATime)
{
    TempDir dir;
    const std::string file = dir.file("disk.img");
    std::ofstream(file) << "disk";

    DiskLock first;
    // Looking must not take the lock, or the acquire that follows would fail.
    EXPECT_FALSE(DiskLock::isBusy(file));
    ASSERT_EQ(first.acquire(file), DiskLock::Result::Locked);
    EXPECT_TRUE(first.holds());
    EXPECT_TRUE(DiskLock::isBusy(file));
    DiskLock second;
    // Two objects in one process shut each other out just as two programs do, and the refused one
    // holds nothing afterwards.
    EXPECT_EQ(second.acquire(file), DiskLock::Result::Busy);
    EXPECT_FALSE(second.holds());

    // Another process's lock counts the same.
    first.release();
    EXPECT_FALSE(DiskLock::isBusy(file));
    const pid_t child = ::fork();
    // The child takes a plain flock without DiskLock, so the two are shown to exclude each other.
    // It leaves through _exit so that it does not run the rest of the test program, and the sleep
    // bounds its life if the parent fails first.
    if (child == 0) {
        const int fd = ::open(file.c_str(), O_RDONLY);
        ::flock(fd, LOCK_EX);
        ::sleep(30);
        ::_exit(0);
    }
    bool seen = false;
    // The child may not have its lock yet when the parent gets here. Polling every 10 ms, up to
    // 500 times, allows about five seconds.
    for (int i = 0; i < 500 && !seen; ++i) {
        seen = DiskLock::isBusy(file);
        ::usleep(10000);
    }
    EXPECT_TRUE(seen);
    EXPECT_EQ(second.acquire(file), DiskLock::Result::Busy);
    ::kill(child, SIGKILL);
    // The child must be gone before the next acquire: the kernel drops its lock when the process
    // ends, not when the signal is sent.
    waitExitStatus(child);
    // A holder that dies lets go.
    EXPECT_EQ(second.acquire(file), DiskLock::Result::Locked);

    DiskLock nothing;
    // A path that cannot be opened gets a result of its own, apart from Busy, so a caller can tell
    // a disk in use from one that cannot be locked. isBusy likewise answers false for a missing
    // file.
    EXPECT_EQ(nothing.acquire(dir.file("missing")), DiskLock::Result::Unlockable);
    EXPECT_EQ(nothing.acquire(""), DiskLock::Result::Unlockable);
    EXPECT_FALSE(DiskLock::isBusy(dir.file("missing")));
}

} // namespace
