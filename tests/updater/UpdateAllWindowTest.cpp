// The window's "Update all" on two or three emulated drives: when it is offered, its one
// confirmation, its rows of progress, its one result box, and the disks it leaves alone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "emulator/EmulatedPlatform.h"
#include "pellix/PellixFactory.h"
#include "scsilib/ScsiConstants.h"
#include "sdk/addresses.h"
#include "support/test_packages.h"
#include "support/window_fixture.h"
#include "EmulatedDisks.h"
#include "updater/core/cPellixThread.h"
#include "updater/window/cPellixUpdater.h"

using VarnoPellix::partKernel;
using VarnoPellix::partLogOn;
using VarnoPellix::partRootFS;

namespace {

// Two chunks of 65536 bytes make 131072 bytes an image. roleBytes() reads back the same length, so
// what it returns can be compared directly with a package image.
constexpr int kImageLength = 2 * 65536;

// Three images of two whole-block chunks each: every chunk is one vendor WRITE, so the third
// WRITE of a disk is the first of RootFS.
TestPackage twoChunkImages(int version = 0x13)
{
    TestPackage package{version, 0, {}, {}};
    // The order of the tags fixes the indexes holdsPackage() relies on: images[0] is the kernel,
    // images[1] RootFS, images[2] LogOn. The last argument is worked out before the push, so it
    // runs 1, 2, 3 and differs for each image.
    for (const char* tag : {"LinuxKernel", "RootFS", "LogOn"})
        package.images.push_back(makeImage(QString::fromLatin1(tag), version, kImageLength, 65536,
                                           int(package.images.size()) + 1));
    return package;
}

// An emulated drive's image file held by "another program".
class HeldLock {
public:
    // flock() locks belong to the open file description, not to the process. Opening the file
    // afresh here therefore conflicts with the window's own descriptor although both live in one
    // process, which is what lets the test play another program. LOCK_NB makes a lock already
    // taken fail the test instead of blocking it.
    explicit HeldLock(const std::string& path) : mFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        EXPECT_GE(mFd, 0);
        EXPECT_EQ(::flock(mFd, LOCK_EX | LOCK_NB), 0);
    }
    // Closing the only descriptor of this description drops the lock. Copying is deleted because
    // two objects would close the same descriptor.
    ~HeldLock() { ::close(mFd); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    int mFd;
};

// Whether nobody holds the disk's lock now.
bool lockIsFree(const std::string& path)
{
    // A file that cannot be opened counts as not free, so a wrong path cannot pass for a released
    // lock.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The probe really takes the lock for a moment and gives it back with close(). It needs its
    // own open() so that it conflicts with a holder inside this same process.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

// Fixture for a window on emulated drives. A test adds its disks first and then opens the window,
// so that the first inventory lists them. The tests use one index for `disks`, for
// registry->drives() and for the emuN names, so the three must stay in step.
class UpdateAll : public ::testing::Test, protected EmulatedDisks {
protected:
    void SetUp() override
    {
        testApp();
        setUpDisks();
        ASSERT_TRUE(writePackage(packagePath, package));
    }

    // Returns only after the first inventory has ended, so callers may look at the buttons and the
    // list at once. The checks are EXPECT, not ASSERT, because a function that returns a value
    // cannot use ASSERT; the window comes back even when one fails.
    std::unique_ptr<cPellixUpdater> openWindow()
    {
        auto window = std::make_unique<cPellixUpdater>(nullptr, packagePath, VarnoScsiLib::spScsiRegistry(registry),
                                                       windowTestSignatures());
        EXPECT_TRUE(window->isPackageLoaded());
        EXPECT_TRUE(waitForDeviceList(*window)) << "the disk inventory did not end";
        return window;
    }

    static QPushButton* allButton(cPellixUpdater& window) { return window.findChild<QPushButton*>("updateAllBtn"); }

    // Clicks "Update all" and lets the window run until the operation is over and the list is
    // taken afresh.
    static void updateAll(cPellixUpdater& window)
    {
        // The boxes open during the run and are answered by a ScriptedUser, which the caller must
        // have created before this call.
        allButton(window)->click();
        // Both conditions are needed: the disks are listed again after the operation, and a test
        // that went on at the end of isBusy() alone could read a list still being rebuilt.
        EXPECT_TRUE(runEventsUntil([&window] { return !window.isBusy() && !window.isLookingForDisks(); },
                                   std::chrono::minutes(2)))
            << "the operation did not end";
    }

    QByteArray roleBytes(size_t disk, VarnoPellix::_partType role) const
    {
        uint64_t offset = 0, size = 0;
        // Only the first kImageLength bytes of the role's range are read, as that is all a package
        // image covers.
        EXPECT_TRUE(roleRange(disks[disk], role, offset, size));
        return readRange(disks[disk], offset, kImageLength);
    }
    bool holdsPackage(size_t disk) const
    {
        return roleBytes(disk, partKernel) == package.images[0].bytes()
               && roleBytes(disk, partRootFS) == package.images[1].bytes()
               && roleBytes(disk, partLogOn) == package.images[2].bytes();
    }
    // Counts commands, not changed bytes, so it also notices a write that puts back the same
    // contents, which a digest would miss.
    uint64_t writes(size_t disk) { return registry->drives()[disk]->counters().commandsByOpcode[VarnoScsiLib::Opcode::WriteV]; }
    static QString mac(uint64_t value) { return QString::fromStdString(VarnoSDK::MACAddress::MACAddressToString(value)); }

    TestPackage package = twoChunkImages();
};

// Offered only while the list holds more than one disk and nothing runs; the window of one disk
// keeps its layout as drawn.
TEST_F(UpdateAll, OfferedOnlyWithMoreThanOneDisk)
{
    // `disks` is how many drives to attach; `firstBusy` has the test hold the lock of drive 0
    // before the window opens.
    struct Case {
        const char* name;
        int disks;
        bool firstBusy;
        bool offered;
    };
    // The busy disk still counts as an entry of the list, so three disks with one busy are offered
    // the button.
    const Case cases[] = {
        {"no disk", 0, false, false},
        {"one disk", 1, false, false},
        {"two disks", 2, false, true},
        {"three disks, one busy", 3, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases run in one fixture, so the drives of the previous case must go before the next
        // ones are added.
        detachAll();
        for (int i = 0; i < c.disks; ++i)
            addDisk(0x12, "NAS", 0x0250AB000100ull + uint64_t(i));
        // Declared before the window, so it is destroyed after it: the disk stays busy for the
        // window's whole life.
        std::unique_ptr<HeldLock> holder;
        if (c.firstBusy)
            holder = std::make_unique<HeldLock>(disks[0]);
        auto window = openWindow();
        QPushButton* all = allButton(*window);
        ASSERT_NE(all, nullptr);
        // isHidden() reads the button's own flag. The window is never shown in this test, so
        // isVisible() would be false in every case.
        EXPECT_EQ(!all->isHidden(), c.offered);
        EXPECT_EQ(all->isEnabled(), c.offered);
        EXPECT_EQ(all->text(), QStringLiteral("Update all"));
        EXPECT_EQ(all->focusPolicy(), Qt::StrongFocus);
        EXPECT_FALSE(all->accessibleDescription().isEmpty());
        EXPECT_FALSE(Qt::mightBeRichText(all->accessibleDescription()));
        // With one disk the geometry is pinned to the pixel. Update covers x 20 to 150 (20 + 131 -
        // 1) and Reset starts at 160, which leaves no room for a third button between them.
        if (c.disks == 1) {
            EXPECT_EQ(window->size(), QSize(329, 312));
            EXPECT_EQ(window->findChild<QWidget*>("updateBtn")->geometry(), QRect(20, 107, 131, 32));
            EXPECT_EQ(window->findChild<QWidget*>("resetBtn")->geometry(), QRect(160, 107, 131, 32));
        }
        if (c.offered) {
            // Beside Update, in the same row, between it and Reset.
            const QRect update = window->findChild<QWidget*>("updateBtn")->geometry();
            const QRect reset = window->findChild<QWidget*>("resetBtn")->geometry();
            EXPECT_EQ(all->geometry().top(), update.top());
            // QRect::right() is the last column inside the rectangle, so a strict comparison on
            // both sides proves that the three buttons do not overlap.
            EXPECT_GT(all->geometry().left(), update.right());
            EXPECT_LT(all->geometry().right(), reset.left());
        }
        if (c.offered && !c.firstBusy) {
            // Not while an operation on one disk is under way (declined at its first question).
            ScriptedUser user({2});
            // Starts as true, so the check below fails if the box never opened and the callback
            // never ran. Answers count buttons from 1, so the 2 given to the user is Cancel.
            bool offeredMeanwhile = true;
            user.onBox = [&](const SeenBox&) { offeredMeanwhile = all->isEnabled(); };
            window->findChild<QPushButton*>("updateBtn")->click();
            ASSERT_EQ(user.seen.size(), 1u);
            EXPECT_FALSE(offeredMeanwhile);
            EXPECT_TRUE(all->isEnabled());
        }
        // Taking the list afresh offers nothing meanwhile.
        window->UpdateDeviceList();
        // Checked before the event loop runs again, while the new inventory is still under way.
        EXPECT_FALSE(all->isEnabled());
        ASSERT_TRUE(waitForDeviceList(*window));
        EXPECT_EQ(all->isEnabled(), c.offered);
    }
}

// Declined at its one confirmation: nothing is written to any disk and every lock is free.
TEST_F(UpdateAll, DecliningWritesNothingAndFreesEveryLock)
{
    for (int i = 0; i < 3; ++i)
        addDisk(0x12, "NAS " + std::to_string(i), 0x0250AB000200ull + uint64_t(i));
    // The digests are taken before the window opens, so they would also reveal a write made by the
    // inventory itself.
    std::vector<QByteArray> before;
    for (const std::string& disk : disks)
        before.push_back(diskDigest(disk));
    auto window = openWindow();

    ScriptedUser user({2});
    bool locksHeldWhileAsking = false;
    // Runs while the confirmation is open. All three locks must be held by then, so that no other
    // program can take a disk between the question and the first write.
    user.onBox = [&](const SeenBox&) {
        locksHeldWhileAsking = !lockIsFree(disks[0]) && !lockIsFree(disks[1]) && !lockIsFree(disks[2]);
        EXPECT_FALSE(allButton(*window)->isEnabled());
        EXPECT_FALSE(window->findChild<QPushButton*>("updateBtn")->isEnabled());
    };
    updateAll(*window);
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_TRUE(locksHeldWhileAsking);
    EXPECT_EQ(user.seen[0].icon, QMessageBox::Warning);
    // The third button has no caption, and cancelPosition counts from 1, so 2 is "Cancel".
    EXPECT_EQ(user.seen[0].captions, (std::vector<QString>{"OK", "Cancel", ""}));
    EXPECT_EQ(user.seen[0].cancelPosition, 2);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // %1 stands twice and both are replaced by the first arg(); the second fills %2. For i = 1
        // the line reads "NAS 1 - MAC (emu1): from 1.2 to 1.3", where 1.2 is version 0x12 and 1.3
        // the package's 0x13.
        EXPECT_TRUE(user.seen[0].informative.contains(
            QStringLiteral("NAS %1 - %2 (emu%1): from 1.2 to 1.3").arg(i).arg(mac(0x0250AB000200ull + i))))
            << user.seen[0].informative.toStdString();
        EXPECT_EQ(writes(i), 0u);
        EXPECT_EQ(diskDigest(disks[i]), before[i]);
        EXPECT_TRUE(lockIsFree(disks[i]));
    }
    EXPECT_EQ(window->phase(), cPellixUpdater::Phase::Idle);
    EXPECT_FALSE(window->isUpdatingAll());
    EXPECT_TRUE(allButton(*window)->isEnabled());
    EXPECT_TRUE(window->findChild<QWidget*>("allProgress")->isHidden());
}

// Every disk is written as an update of it alone would write it; one row per disk follows its
// worker, and one box lists each disk's outcome, names from the disks shown as written.
TEST_F(UpdateAll, EveryDiskIsUpdatedAsAloneAndEachOutcomeListed)
{
    // The disk an update of its own writes, for comparison.
    const std::string alone = addDisk(0x12, "<b>Office</b> & Co", 0x0250AB000301ull);
    {
        auto window = openWindow();
        ScriptedUser user({1, 1, 1});
        window->findChild<QPushButton*>("updateBtn")->click();
        ASSERT_TRUE(runEventsUntil([&] { return !window->isBusy() && !window->isLookingForDisks(); },
                                   std::chrono::minutes(2)));
        ASSERT_EQ(user.seen.size(), 3u);
        ASSERT_EQ(user.seen[2].text, QStringLiteral("Operation complete"));
    }
    detachAll();
    addDisk(0x12, "<b>Office</b> & Co", 0x0250AB000301ull);
    // One disk starts at 1.1, so the confirmation must show each disk's own version and not one
    // shared by all.
    addDisk(0x11, "Cellar", 0x0250AB000302ull);
    addDisk(0x12, "Attic", 0x0250AB000303ull);
    auto window = openWindow();

    ScriptedUser user({1, 1});
    std::vector<QString> rowsAtResult;
    std::vector<int> barsAtResult;
    bool disabledWhileRunning = false;
    // Each row follows its own worker's statuses: sampled as every later status arrives.
    std::vector<QString> rowTexts;
    // Called for both boxes. At the confirmation it hooks onto the workers; at the result it takes
    // down what the rows show, because they are gone once the run is over.
    user.onBox = [&](const SeenBox& box) {
        if (box.icon == QMessageBox::Warning) {
            // The workers already exist as children of the window when the question is asked, so
            // connecting here comes before their writing starts. With the window as context, the
            // lambda runs in the window's thread, where reading labels is allowed.
            for (cPellixThread* worker : window->findChildren<cPellixThread*>()) {
                QObject::connect(worker, &cPellixThread::signal_SetMessage, window.get(), [&] {
                    for (QLabel* row : window->findChild<QWidget*>("allProgress")->findChildren<QLabel*>())
                        rowTexts.push_back(row->text());
                });
            }
        }
        if (box.icon != QMessageBox::Information)
            return;
        for (QLabel* row : window->findChild<QWidget*>("allProgress")->findChildren<QLabel*>())
            rowsAtResult.push_back(row->text());
        for (QProgressBar* bar : window->findChild<QWidget*>("allProgress")->findChildren<QProgressBar*>())
            barsAtResult.push_back(bar->value());
        // Both buttons must still be disabled while the result box is open, not only during the
        // writes.
        disabledWhileRunning = !allButton(*window)->isEnabled() && !window->findChild<QPushButton*>("updateBtn")->isEnabled();
    };
    updateAll(*window);

    ASSERT_EQ(user.seen.size(), 2u);
    for (const SeenBox& box : user.seen) {
        // A disk's name may look like markup, as "<b>Office</b> & Co" does, so the boxes must show
        // their text as plain text for the name to appear as written.
        EXPECT_TRUE(box.plainText);
        EXPECT_EQ(box.owner, window.get());
    }
    EXPECT_TRUE(user.seen[0].informative.contains(QStringLiteral("<b>Office</b> & Co - %1 (emu0): from 1.2 to 1.3")
                                                      .arg(mac(0x0250AB000301ull))))
        << user.seen[0].informative.toStdString();
    EXPECT_TRUE(user.seen[0].informative.contains(QStringLiteral("Cellar - %1 (emu1): from 1.1 to 1.3").arg(mac(0x0250AB000302ull))));
    const SeenBox& result = user.seen[1];
    EXPECT_EQ(result.icon, QMessageBox::Information);
    EXPECT_EQ(result.text, QStringLiteral("Operation complete: 3 of 3 disks updated."));
    EXPECT_EQ(result.captions, (std::vector<QString>{"OK", "", ""}));
    // Each entry is the disk's label with its MAC address, then its outcome on the next line.
    // Matching both lines as one string ties the outcome to the right disk.
    for (const QString& name : {QStringLiteral("<b>Office</b> & Co - %1 (emu0)\nPellix's version is now 1.3.").arg(mac(0x0250AB000301ull)),
                                QStringLiteral("Cellar - %1 (emu1)\nPellix's version is now 1.3.").arg(mac(0x0250AB000302ull)),
                                QStringLiteral("Attic - %1 (emu2)\nPellix's version is now 1.3.").arg(mac(0x0250AB000303ull))})
        EXPECT_TRUE(result.informative.contains(name)) << result.informative.toStdString();
    EXPECT_TRUE(disabledWhileRunning);

    // An ASSERT, because the next line indexes the vector. The rows are read in child order, so
    // the first must belong to the first disk.
    ASSERT_EQ(rowsAtResult.size(), 3u);
    EXPECT_EQ(rowsAtResult[0], QStringLiteral("<b>Office</b> & Co (emu0): Operation complete"));
    EXPECT_EQ(barsAtResult, (std::vector<int>{100, 100, 100}));
    // The final texts would not show whether a row moved during the run. One sample with a
    // percentage for the second disk proves that its row followed its worker.
    EXPECT_TRUE(std::any_of(rowTexts.begin(), rowTexts.end(), [](const QString& text) {
        return text.startsWith(QStringLiteral("Cellar (emu1): Updating RootFS (")) && text.endsWith(QStringLiteral("%)"));
    }));
    // The container stays and only its rows are removed, so a single pass through this loop is
    // already a failure.
    for (QLabel* row : window->findChild<QWidget*>("allProgress")->findChildren<QLabel*>())
        ADD_FAILURE() << "a row is left after the run: " << row->text().toStdString();

    // Byte for byte what an update of the disk alone wrote; the others hold the package too.
    EXPECT_EQ(diskDigest(disks[0]), diskDigest(alone));
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(holdsPackage(i)) << i;
        EXPECT_TRUE(lockIsFree(disks[i])) << i;
    }
    EXPECT_FALSE(window->isBusy());
    EXPECT_EQ(window->findChild<QComboBox*>("pellixListCB")->count(), 3);
    // The disk selected now holds the package's own version, so the single-disk button offers a
    // restore instead of an update.
    EXPECT_EQ(window->findChild<QPushButton*>("updateBtn")->text(), QStringLiteral("Restore"));
}

// A disk that fails ends its own part only: the others are updated, and the box names the
// failed disk's step and cause in the words of an update of it alone.
TEST_F(UpdateAll, OneFailingDiskEndsOnlyItsOwnPart)
{
    struct Case {
        const char* name;
        VarnoEmulator::FaultPlan plan;
        QString cause;
    };
    // Writes 1 and 2 are the kernel's two chunks, so failing at 3 leaves a whole kernel, RootFS
    // not begun and LogOn untouched.
    VarnoEmulator::FaultPlan refused;
    refused.failOpcode = VarnoScsiLib::Opcode::WriteV;
    refused.failOpcodeOccurrence = 3;
    VarnoEmulator::FaultPlan pulled;
    pulled.unplugOpcode = VarnoScsiLib::Opcode::WriteV;
    pulled.unplugOpcodeOccurrence = 3;
    // Both faults end in error -4; only the cause after the step's name tells them apart, so the
    // whole text is compared.
    const Case cases[] = {
        {"RootFS write refused", refused,
         QStringLiteral("The error -4 occured during the Update operation\nThe update stopped while writing RootFS: "
                        "the disk refused a command")},
        {"unplugged while writing RootFS", pulled,
         QStringLiteral("The error -4 occured during the Update operation\nThe update stopped while writing RootFS: "
                        "the disk was unplugged")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        detachAll();
        addDisk(0x12, "One", 0x0250AB000401ull);
        addDisk(0x12, "Two", 0x0250AB000402ull);
        addDisk(0x12, "Three", 0x0250AB000403ull);
        auto window = openWindow();
        // Taken before the run: the image must show the same LogOn bytes afterwards, which proves
        // that the update stopped at RootFS and did not go on to the next role.
        const QByteArray logonBefore = roleBytes(1, partLogOn);
        // Set only after the inventory, so the disk is listed as healthy and the fault strikes
        // during the update.
        registry->drives()[1]->setFaultPlan(c.plan);

        ScriptedUser user({1, 1});
        updateAll(*window);
        ASSERT_EQ(user.seen.size(), 2u);
        const SeenBox& result = user.seen[1];
        EXPECT_EQ(result.icon, QMessageBox::Critical);
        // The failed disk stays in the total, giving 2 of 3, unlike a disk left alone, which is
        // not counted.
        EXPECT_EQ(result.text, QStringLiteral("Operation failed: 2 of 3 disks updated."));
        EXPECT_TRUE(result.informative.contains(QStringLiteral("Two - %1 (emu1)\n").arg(mac(0x0250AB000402ull)) + c.cause))
            << result.informative.toStdString();
        EXPECT_EQ(result.informative.count(QStringLiteral("Pellix's version is now 1.3.")), 2);
        EXPECT_TRUE(holdsPackage(0));
        EXPECT_TRUE(holdsPackage(2));
        // roleBytes() reads the image file and not the drive, so this also works in the case where
        // the disk was unplugged.
        EXPECT_EQ(roleBytes(1, partLogOn), logonBefore) << "LogOn written after the failure";
        EXPECT_FALSE(window->isBusy());
    }
}

// A disk that cannot or need not be updated is named in the confirmation and the result with
// the reason, and never written; the others are updated.
TEST_F(UpdateAll, DisksLeftAloneAreNamedAndNeverWritten)
{
    // At most one of the three flags is set in a case; where none is, the version alone is the
    // reason to leave the disk out.
    struct Case {
        const char* name;
        uint8_t version;
        bool busyBeforeTheList;
        bool busyAfterTheList;
        bool damagedLayout;
        QString reason; // after "LABEL: " in the confirmation
    };
    // A disk busy before the list is known only as "emu1 - busy", without name or MAC address. One
    // taken later has its full label, so its reason follows "(emu1): ".
    const Case cases[] = {
        {"busy before the list", 0x12, true, false, false,
         QStringLiteral("emu1 - busy: Busy: another program is updating this disk")},
        {"taken by another program after the list", 0x12, false, true, false,
         QStringLiteral("(emu1): another program is updating the disk")},
        {"at the package's version", 0x13, false, false, false,
         QStringLiteral("(emu1): its firmware is 1.3 already; choose it alone in the list to restore it")},
        {"newer than the package", 0x14, false, false, false,
         QStringLiteral("(emu1): its firmware 1.4 is newer than the package's 1.3; choose it alone in the list to "
                        "downgrade it")},
        {"damaged layout", 0x12, false, false, true, QStringLiteral("(emu1): the disk's layout is damaged")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        detachAll();
        addDisk(0x12, "Kept", 0x0250AB000501ull);
        // This disk is built step by step, as its layout has to be damaged after the image is made
        // and before the drive is attached.
        const std::string other = dir.filePath(QStringLiteral("other.img")).toStdString();
        VarnoEmulator::FactorySettings settings;
        settings.version = c.version;
        settings.deviceName = "Other";
        ASSERT_EQ(VarnoEmulator::makeFactoryImage(other, settings, true), VarnoEmulator::frOk);
        if (c.damagedLayout) {
            ASSERT_TRUE(overlapKernelIntoRootFS(other));
        }
        int error = 0;
        ASSERT_TRUE(registry->attachImage(other, error));
        // Keeps the indexes in step: disks[1] and drives()[1] are now the same disk, as writes(1)
        // below needs.
        disks.push_back(other);
        // Taken after any damage is done, so the damaged layout itself must survive unchanged.
        const QByteArray before = diskDigest(other);
        std::unique_ptr<HeldLock> holder;
        if (c.busyBeforeTheList)
            holder = std::make_unique<HeldLock>(other);
        auto window = openWindow();
        if (c.busyAfterTheList)
            holder = std::make_unique<HeldLock>(other);

        ScriptedUser user({1, 1});
        updateAll(*window);
        ASSERT_EQ(user.seen.size(), 2u);
        const QString& question = user.seen[0].informative;
        // indexOf() gives -1 when the heading is missing. Greater than 0 also demands text before
        // it, where the disks to be updated are named. Cutting the text there proves that each
        // disk stands on its own side.
        const int left = question.indexOf(QStringLiteral("Left as they are:"));
        ASSERT_GT(left, 0) << question.toStdString();
        EXPECT_TRUE(question.left(left).contains(QStringLiteral("Kept - %1 (emu0): from 1.2 to 1.3").arg(mac(0x0250AB000501ull))))
            << question.toStdString();
        EXPECT_TRUE(question.mid(left).contains(c.reason)) << question.toStdString();
        const SeenBox& result = user.seen[1];
        // The disk left alone is not part of the total, so the count is 1 of 1 and the operation
        // still counts as complete.
        EXPECT_EQ(result.text, QStringLiteral("Operation complete: 1 of 1 disks updated."));
        EXPECT_TRUE(result.informative.contains(QStringLiteral("Not updated: "))) << result.informative.toStdString();
        // The test's own lock must go first, or the lockIsFree() check on this disk would fail
        // because of it.
        holder.reset();
        EXPECT_TRUE(holdsPackage(0));
        EXPECT_EQ(writes(1), 0u);
        EXPECT_EQ(diskDigest(other), before);
        EXPECT_TRUE(lockIsFree(other));
    }
}

// Nothing to update: the box says so, names each disk's reason and asks nothing.
TEST_F(UpdateAll, NothingToUpdateAsksNothing)
{
    addDisk(0x13, "Current", 0x0250AB000601ull);
    addDisk(0x14, "Newer", 0x0250AB000602ull);
    auto window = openWindow();
    // No answers are scripted, as the only box expected is the information that there is nothing
    // to update.
    ScriptedUser user;
    updateAll(*window);
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].icon, QMessageBox::Information);
    EXPECT_EQ(user.seen[0].text, QStringLiteral("No disk of the list is to be updated."));
    EXPECT_TRUE(user.seen[0].informative.contains(QStringLiteral("Current - %1 (emu0): its firmware is 1.3 already")
                                                      .arg(mac(0x0250AB000601ull))));
    EXPECT_EQ(user.seen[0].captions, (std::vector<QString>{"OK", "", ""}));
    EXPECT_EQ(writes(0) + writes(1), 0u);
    EXPECT_EQ(window->phase(), cPellixUpdater::Phase::Idle);
    EXPECT_TRUE(lockIsFree(disks[0]) && lockIsFree(disks[1]));
}

// Quit, the close box or the session's end during the run waits for every disk's write; Quit and
// the close box show the result first, the session's end does not.
TEST_F(UpdateAll, QuittingDuringTheRunWaitsForEveryDisk)
{
    enum class How { QuitButton, CloseBox, SessionEnd };
    struct Case {
        const char* name;
        How how;
        // Counts the confirmation too: 2 means that the result was shown, 1 that the session's end
        // left it out.
        size_t boxes;
    };
    const Case cases[] = {
        {"Quit", How::QuitButton, 2},
        {"close box", How::CloseBox, 2},
        {"session's end", How::SessionEnd, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        detachAll();
        addDisk(0x12, "One", 0x0250AB000701ull);
        addDisk(0x12, "Two", 0x0250AB000702ull);
        auto window = openWindow();
        window->show();
        ScriptedUser user({1, 1});
        bool asked = false;
        user.onBox = [&](const SeenBox& box) {
            if (box.icon != QMessageBox::Warning)
                return;
            // As soon as the first worker reports.
            for (cPellixThread* worker : window->findChildren<cPellixThread*>()) {
                // Both workers are connected, but `asked` lets only the first report act. The
                // lambda runs in the window's thread for either worker, so the flag needs no lock.
                QObject::connect(worker, &cPellixThread::signal_SetProgress, window.get(), [&] {
                    if (asked)
                        return;
                    asked = true;
                    switch (c.how) {
                    case How::QuitButton: window->findChild<QPushButton*>("quitBtn")->click(); break;
                    // close() returns false when the window refuses to close, which it must do
                    // while disks are being written.
                    case How::CloseBox: EXPECT_FALSE(window->close()); break;
                    case How::SessionEnd: window->endSession(); break;
                    }
                    // The request returns at once: the run goes on and the wish to quit is only
                    // remembered.
                    EXPECT_TRUE(window->isBusy());
                    EXPECT_TRUE(window->isQuitPending());
                });
            }
        };
        // The click waits for the event loop, because quitting must end the exec() below, and an
        // exit requested before exec() starts would have no effect.
        QTimer::singleShot(0, allButton(*window), &QPushButton::click);
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // A run that never quits ends with code 99 after two minutes, so it fails the check for 0
        // instead of hanging the test.
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        watchdog.start(std::chrono::minutes(2));
        const int code = QCoreApplication::exec();
        watchdog.stop();
        // Events may still be queued when the loop ends. This call and a second short loop, ended
        // by its own timer, let them be delivered before the window is checked and the next case
        // starts.
        QCoreApplication::processEvents();
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();

        EXPECT_EQ(code, 0);
        EXPECT_TRUE(asked);
        EXPECT_FALSE(window->isBusy());
        ASSERT_EQ(user.seen.size(), c.boxes);
        if (c.boxes == 2) {
            EXPECT_EQ(user.seen[1].text, QStringLiteral("Operation complete: 2 of 2 disks updated."));
        }
        // Whole images on both disks show that quitting waited for the last write of each worker,
        // not just for the one that reported first.
        EXPECT_TRUE(holdsPackage(0));
        EXPECT_TRUE(holdsPackage(1));
        EXPECT_TRUE(lockIsFree(disks[0]) && lockIsFree(disks[1]));
        window->hide();
    }
}

} // namespace
