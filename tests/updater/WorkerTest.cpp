// The update and reset workers on disk image files, through the device constructor: progress
// and status sequences, the bytes they write, what they skip, and the checks that keep a
// damaged package or a lying disk from being reported as a success.
#include <gtest/gtest.h>

#include <algorithm>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "DiskPackageFixture.h"
#include "RunWorker.h"
#include "support/test_packages.h"
#include "updater/core/cPellixResetThread.h"
#include "updater/core/cPellixUpdateThread.h"

using VarnoPellix::_partType;
using VarnoPellix::partConfLog;
using VarnoPellix::partKernel;
using VarnoPellix::partLogOn;
using VarnoPellix::partRootFS;
using VarnoPellix::partUserDB;
using VarnoPellix::partNetConf;

namespace {

// Runs the update and reset workers against a disk image and a package file made afresh for each
// case, and judges them by what they emit and by what the disk then holds. A test calls makeDisk,
// then makePackage, builds a worker on device() or on a faulty wrapper, and passes it to
// runWorker, which returns the progress values and messages. The disk is then checked by raw
// partition bytes, by a digest of the whole image, or by reopening it through readDisk. Both
// helpers set up state the worker's constructor reads, so they must come first.
class Workers : public DiskPackageFixture {
protected:

    void makeDisk(uint8_t version, std::vector<VarnoEmulator::FactoryUser> users = {})
    {
        ASSERT_TRUE(makeDiskImage(disk, version, "Office NAS", std::move(users)));
    }

    // Returns void because gtest's ASSERT_ macros need it; the helpers below that return a value
    // use EXPECT_ instead.
    void makePackage(const TestPackage& content)
    {
        ASSERT_TRUE(writePackage(packagePath, content));
        ASSERT_TRUE(openPackage());
    }

    // Limits the fault to one partition by turning its byte range into 512-byte sectors: an offset
    // of 1048576 becomes sector 2048. Writes to the other partitions go through, which lets a test
    // fail one chosen step of a worker.
    VarnoIODevice::spBaseIODevice faulty(_partType role, FaultyDevice::Fault fault) const
    {
        uint64_t offset = 0, length = 0;
        EXPECT_TRUE(roleRange(disk, role, offset, length));
        return VarnoIODevice::spBaseIODevice(
            new FaultyDevice(device(), offset / 512, (offset + length) / 512, fault));
    }

    // A length of 0 stands for the whole partition, so an empty read cannot be asked for.
    QByteArray roleBytes(_partType role, uint64_t length = 0) const
    {
        uint64_t offset = 0, size = 0;
        EXPECT_TRUE(roleRange(disk, role, offset, size));
        return readRange(disk, offset, length ? length : size);
    }

    uint64_t roleSize(_partType role) const
    {
        uint64_t offset = 0, size = 0;
        EXPECT_TRUE(roleRange(disk, role, offset, size));
        return size;
    }

    // The disk as an independent reader sees it.
    struct DiskState {
        std::string name;
        uint8_t version = 0;
        std::string address, netmask, gateway, wins;
        bool dhcp = false;
        size_t dnsCount = 0;
        size_t users = 0;
    };
    // Opens its own drive on device(), not on the worker's target, so an injected fault does not
    // affect what is read here. The values are copied into the state before the drive is closed.
    DiskState readDisk() const
    {
        DiskState state;
        VarnoPellix::PellixDrive drive(device());
        EXPECT_TRUE(drive.openDevice());
        EXPECT_TRUE(drive.getName(state.name));
        EXPECT_TRUE(drive.getVersion(&state.version));
        auto record = drive.getNetworkConfiguration();
        state.address = record->getAddress().getIPAddressAsString();
        state.netmask = record->getNetmask().getIPAddressAsString();
        state.gateway = record->getGateway().getIPAddressAsString();
        state.wins = record->getWINS().getIPAddressAsString();
        state.dhcp = record->isDHCP();
        state.dnsCount = record->getDNSList().size();
        state.users = drive.getUserDB()->getUsersList().size();
        drive.closeDevice();
        return state;
    }

};

// The percentage is that of the image itself, not of the whole run: updating("RootFS", 50) gives
// "Updating RootFS (50%)" whatever the overall progress is.
QString updating(const char* tag, int percent)
{
    return QStringLiteral("Updating %1 (%2%)").arg(QString::fromLatin1(tag)).arg(percent);
}

// Progress follows the bytes written, not the images counted: a small kernel, a root file system
// eight times its size and a small LogOn. A skipped image (older than the disk) weighs nothing.
TEST_F(Workers, ProgressIsWeightedByTheBytesOfEachImage)
{
    struct Case {
        const char* what;
        int logonVersion;
        std::vector<int> progress;
    };
    const int chunk = 100000;
    // Each list is a leading 0, one value per chunk and one more as each image is finished or
    // skipped. With three images the kernel gives 9 for its chunk and 10 at its end. With LogOn
    // skipped, 100 appears twice: once for the end of RootFS and once for the image passed over.
    const Case cases[] = {
        // 1 + 8 + 1 chunks: the kernel's chunk is a tenth, each of RootFS's a tenth more.
        {"three images", 0x13, {0, 9, 10, 19, 29, 39, 49, 59, 69, 79, 89, 90, 99, 100}},
        // LogOn older than the disk is skipped: kernel and RootFS share the scale, 1 + 8.
        {"one skipped", 0x11, {0, 11, 11, 22, 33, 44, 55, 66, 77, 88, 99, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeDisk(0x12);
        const TestImage kernel = makeImage("LinuxKernel", 0x13, chunk, chunk, 1);
        const TestImage rootfs = makeImage("RootFS", 0x13, 8 * chunk, chunk, 2);
        const TestImage logon = makeImage("LogOn", c.logonVersion, chunk, chunk, 3);
        makePackage({0x13, 0, {}, {kernel, rootfs, logon}});
        cPellixUpdateThread worker(nullptr, device(), package);
        // The constructor already opens the disk and looks at the package, so an error here means
        // the run would do nothing.
        ASSERT_EQ(worker.mError, 0);
        const Emitted emitted = runWorker(worker);
        EXPECT_EQ(worker.mError, 0);
        EXPECT_EQ(emitted.progress, c.progress);
        // Whatever the sizes, the scale only grows.
        EXPECT_TRUE(std::is_sorted(emitted.progress.begin(), emitted.progress.end()));
    }
}

TEST_F(Workers, UpdateWritesThreeImagesWithProgressAndVersion)
{
    makeDisk(0x12);
    // Each image is two chunks of this size, hence the two messages per image, at 50 and 100
    // percent.
    const int half = 500000;
    const TestImage kernel = makeImage("LinuxKernel", 0x13, 2 * half, half, 1);
    const TestImage rootfs = makeImage("RootFS", 0x13, 2 * half, half, 2);
    const TestImage logon = makeImage("LogOn", 0x13, 2 * half, half, 3);
    makePackage({0x13, 0, {}, {kernel, rootfs, logon}});
    // Taken before the run: the part of the kernel partition that lies beyond the 1,000,000 bytes
    // of the image and must survive the update.
    const QByteArray kernelTail = roleBytes(partKernel).mid(2 * half);
    const QByteArray conflogBefore = roleBytes(partConfLog);

    cPellixUpdateThread worker(nullptr, device(), package);
    ASSERT_EQ(worker.mError, 0);
    EXPECT_EQ(worker.mDeviceName, "Office NAS");
    EXPECT_EQ(worker.mInitialVersion, 0x12);
    const Emitted emitted = runWorker(worker);

    // Three equal images, a third each: 16 and 33 for the kernel's chunks, then 33 again at its
    // end. The middle of RootFS is exactly half of all bytes but is expected as 49, so a change in
    // the worker's rounding shows up here.
    EXPECT_EQ(emitted.progress, (std::vector<int>{0, 16, 33, 33, 49, 66, 66, 82, 99, 100}));
    EXPECT_EQ(emitted.messages,
              (std::vector<QString>{updating("LinuxKernel", 50), updating("LinuxKernel", 100),
                                    updating("RootFS", 50), updating("RootFS", 100),
                                    updating("LogOn", 50), updating("LogOn", 100)}));
    EXPECT_EQ(worker.mError, 0);
    // After a success the current version moves to the package's, while the initial one keeps what
    // the disk had at the start.
    EXPECT_EQ(worker.mCurrentVersion, 0x13);
    EXPECT_EQ(worker.mInitialVersion, 0x12);
    EXPECT_FALSE(worker.IsDiskOpen());

    // Each image at offset 0 of its partition, the rest of the partition as it was.
    EXPECT_EQ(roleBytes(partKernel, 2 * half), kernel.bytes());
    EXPECT_EQ(roleBytes(partRootFS, 2 * half), rootfs.bytes());
    EXPECT_EQ(roleBytes(partLogOn, 2 * half), logon.bytes());
    EXPECT_EQ(roleBytes(partKernel).mid(2 * half), kernelTail);
    EXPECT_TRUE(roleBytes(partConfLog) == conflogBefore);
    // Read back from the disk, since the worker's own field would not show that the version was
    // recorded.
    EXPECT_EQ(readDisk().version, 0x13);
    EXPECT_EQ(readDisk().name, "Office NAS");
}

TEST_F(Workers, UpdateSkipsMissingAndOlderImages)
{
    struct Case {
        const char* name;
        uint8_t disk;
        int imageVersion;   // of "RootFS"; -1: not in the package
        bool force;
        bool written;
        std::vector<int> progress;
    };
    // By bytes: a skipped RootFS weighs nothing (1000 + 1000 share the scale), a written one
    // 3000 of 5000.
    const Case cases[] = {
        {"missing image", 0x12, -1, false, false, {0, 49, 50, 50, 99, 100}},
        {"older image skipped", 0x13, 0x12, false, false, {0, 49, 50, 50, 99, 100}},
        {"older image forced", 0x13, 0x12, true, true, {0, 19, 20, 79, 80, 99, 100}},
        {"same version written", 0x13, 0x13, false, true, {0, 19, 20, 79, 80, 99, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeDisk(c.disk);
        TestPackage content{0x13, 0, {}, {makeImage("LinuxKernel", 0x13, 1000, 1000, 1)}};
        // With -1 the package holds only the kernel and LogOn, yet the expected progress still has
        // a value for the absent image: the second 50.
        if (c.imageVersion >= 0)
            content.images.push_back(makeImage("RootFS", c.imageVersion, 3000, 3000, 2));
        content.images.push_back(makeImage("LogOn", 0x13, 1000, 1000, 3));
        // Lets go of the previous case's package before the same path is written again. On the
        // first pass this test has opened none, and Close must still return true.
        EXPECT_TRUE(package.Close(true));
        makePackage(content);
        const QByteArray rootBefore = roleBytes(partRootFS, 3000);

        cPellixUpdateThread worker(nullptr, device(), package);
        // Set between construction and run; it makes the worker write an image older than the
        // disk, here 0x12 over 0x13.
        worker.mForce = c.force;
        const Emitted emitted = runWorker(worker);
        EXPECT_EQ(worker.mError, 0);
        EXPECT_EQ(emitted.progress, c.progress);
        // The image is a single chunk, so when it is written its only message is the one at 100
        // percent.
        const bool rootfsMessage = std::find(emitted.messages.begin(), emitted.messages.end(),
                                             updating("RootFS", 100)) != emitted.messages.end();
        EXPECT_EQ(rootfsMessage, c.written);
        // Compares two truths: the bytes must be unchanged when the image was skipped and must
        // differ when it was written.
        EXPECT_EQ(roleBytes(partRootFS, 3000) == rootBefore, !c.written);
        EXPECT_EQ(worker.mCurrentVersion, 0x13);
    }
}

// Each damaged or oversized image fails the update with its code before anything is written,
// and a disk that acknowledges writes it does not keep never passes as updated.
TEST_F(Workers, UpdateFailuresLeaveTheDiskUnchangedOrUnversioned)
{
    struct Case {
        const char* name;
        int failingStep;            // 1..3: which image is damaged
        enum { Corrupt, Oversized, ZeroTotal, LyingTotal, DroppedWrite, FailedWrite } damage;
        bool diskUntouched;         // true when the pre-check catches it
    };
    const Case cases[] = {
        {"corrupt RootFS data", 2, Case::Corrupt, true},
        {"oversized LinuxKernel", 1, Case::Oversized, true},
        {"zero total with data in LogOn", 3, Case::ZeroTotal, true},
        {"more data than announced in RootFS", 2, Case::LyingTotal, true},
        {"write dropped by the disk in RootFS", 2, Case::DroppedWrite, false},
        {"write failing in RootFS", 2, Case::FailedWrite, false},
    };
    // Tags and roles run in parallel, in the order the worker writes them; failingStep minus 1
    // indexes both.
    const char* tags[3] = {"LinuxKernel", "RootFS", "LogOn"};
    const _partType roles[3] = {partKernel, partRootFS, partLogOn};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeDisk(0x12);
        TestPackage content{0x13, 0, {}, {}};
        for (int k = 0; k < 3; ++k)
            content.images.push_back(makeImage(tags[k], 0x13, 5000, 2000, k));
        // A reference into the package content, so the damage has to be done before makePackage
        // writes the file.
        TestImage& bad = content.images[c.failingStep - 1];
        if (c.damage == Case::Corrupt)
            bad.corruptData = true;
        // One byte over the partition is enough to be refused; the test after this one covers the
        // exact fit.
        if (c.damage == Case::Oversized)
            bad = makeImage(tags[c.failingStep - 1], 0x13, int(roleSize(roles[c.failingStep - 1])) + 1, 65536, 9);
        if (c.damage == Case::ZeroTotal)
            bad.announcedTotal = 0;
        // The image carries 5000 bytes but announces 4000.
        if (c.damage == Case::LyingTotal)
            bad.announcedTotal = 4000;
        EXPECT_TRUE(package.Close(true));
        makePackage(content);
        // Taken once disk and package are ready, so any later difference comes from the worker.
        const QByteArray before = diskDigest(disk);

        VarnoIODevice::spBaseIODevice target = device();
        // Dropped writes are acknowledged, so the worker must not take a successful write call as
        // proof that the data is there.
        if (c.damage == Case::DroppedWrite)
            target = faulty(partRootFS, FaultyDevice::DropWrites);
        if (c.damage == Case::FailedWrite)
            target = faulty(partRootFS, FaultyDevice::FailWrites);
        cPellixUpdateThread worker(nullptr, target, package);
        const Emitted emitted = runWorker(worker);

        // The code names the image: -3 for the kernel, -4 for RootFS, -5 for LogOn.
        EXPECT_EQ(worker.mError, -2 - c.failingStep);
        EXPECT_EQ(worker.mCurrentVersion, 0x12);
        if (c.diskUntouched) {
            // Only the initial 0: the damage is found before the first chunk of any image, even
            // when the bad image is the last one.
            EXPECT_EQ(emitted.progress, std::vector<int>{0});
            EXPECT_TRUE(emitted.messages.empty());
            EXPECT_TRUE(diskDigest(disk) == before) << "the disk changed";
        } else {
            // The kernel went in; LogOn was not tried and the version not recorded.
            EXPECT_EQ(roleBytes(partKernel, 5000), content.images[0].bytes());
            EXPECT_NE(roleBytes(partLogOn, 5000), content.images[2].bytes());
            EXPECT_EQ(readDisk().version, 0x12);
        }
    }
}

TEST_F(Workers, ImageExactlyAsLargeAsItsPartitionIsWritten)
{
    makeDisk(0x12);
    const int size = int(roleSize(partLogOn));
    const TestImage logon = makeImage("LogOn", 0x13, size, 65536, 4);
    makePackage({0x13, 0, {}, {logon}});
    cPellixUpdateThread worker(nullptr, device(), package);
    const Emitted emitted = runWorker(worker);
    EXPECT_EQ(worker.mError, 0);
    // No length is given, so the whole partition is compared, up to its last byte.
    EXPECT_EQ(roleBytes(partLogOn), logon.bytes());
    EXPECT_EQ(emitted.progress.back(), 100);
    EXPECT_EQ(emitted.messages.back(), updating("LogOn", 100));
}

TEST_F(Workers, WorkerWithoutDiskOrPackageVersionDoesNothing)
{
    struct Case { const char* name; bool goodDisk; int packageVersion; };
    const Case cases[] = {{"package version 255", true, -1}, {"disk that does not open", false, 0x13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeDisk(0x12);
        if (!c.goodDisk) {
            QFile::resize(QString::fromStdString(disk), 512); // no map sector: not a Pellix disk
        }
        EXPECT_TRUE(package.Close(true));
        makePackage({c.packageVersion, 0, {}, {makeImage("RootFS", 0x13, 100, 100, 1)}});
        // Taken after the truncation, so that cutting the file does not count as a change made by
        // a worker.
        const QByteArray before = diskDigest(disk);
        cPellixUpdateThread update(nullptr, device(), package);
        cPellixResetThread reset(nullptr, device(), package);
        EXPECT_EQ(update.mError, -1);
        EXPECT_EQ(reset.mError, -1);
        EXPECT_FALSE(update.IsDiskOpen());
        const Emitted fromUpdate = runWorker(update);
        const Emitted fromReset = runWorker(reset);
        // Not even the leading 0 is emitted when the constructor has failed.
        EXPECT_TRUE(fromUpdate.progress.empty() && fromUpdate.messages.empty());
        EXPECT_TRUE(fromReset.progress.empty() && fromReset.messages.empty());
        EXPECT_EQ(update.mError, -1);
        EXPECT_EQ(reset.mError, -1);
        EXPECT_TRUE(diskDigest(disk) == before);
    }
}

TEST_F(Workers, ResetRestoresFactorySettings)
{
    makeDisk(0x13, {{"alice", "secret", false}, {"bob", "pw", true}});
    // A ConfLog older than the disk's firmware is still written.
    const TestImage conflog = makeImage("ConfLog", 0x11, 20000, 10000, 5);
    makePackage({0x13, 0, {}, {conflog}});
    {
        // The inner scope ends this drive before the worker opens the same disk. Each value set
        // differs from the factory value checked later, so a reset that skipped one would be
        // noticed.
        VarnoPellix::PellixDrive drive(device());
        ASSERT_TRUE(drive.openDevice());
        ASSERT_TRUE(drive.setNetworkConf(false, "10.0.0.5", "255.0.0.0", "10.0.0.1", "10.0.0.2",
                                         {"10.0.0.3", "10.0.0.4"}));
        drive.closeDevice();
    }
    // Without this, finding no users at the end would not prove that the reset removed them.
    ASSERT_EQ(readDisk().users, 2u);

    cPellixResetThread worker(nullptr, device(), package);
    ASSERT_EQ(worker.mDeviceName, "Office NAS");
    const Emitted emitted = runWorker(worker);

    EXPECT_EQ(worker.mError, 0);
    // Users bring it to 30, network to 60 and name to 70; the last 30 are shared by ConfLog's
    // bytes, so its two chunks of 10000 add 15 each.
    EXPECT_EQ(emitted.progress, (std::vector<int>{0, 30, 60, 70, 85, 100}));
    EXPECT_EQ(emitted.messages,
              (std::vector<QString>{QStringLiteral("Clearing users list"), QStringLiteral("Reset network settings"),
                                    QStringLiteral("Reset device name"), updating("ConfLog", 50),
                                    updating("ConfLog", 100)}));
    const DiskState state = readDisk();
    EXPECT_EQ(state.users, 0u);
    EXPECT_TRUE(state.dhcp);
    EXPECT_EQ(state.address, "192.168.1.100");
    EXPECT_EQ(state.netmask, "255.255.255.0");
    EXPECT_EQ(state.gateway, "192.168.1.1");
    EXPECT_EQ(state.wins, "0.0.0.0");
    EXPECT_EQ(state.dnsCount, 0u);
    EXPECT_EQ(state.name, "Pellix");
    // The reset leaves the firmware version alone, although the ConfLog it wrote is of 0x11.
    EXPECT_EQ(state.version, 0x13);
    EXPECT_EQ(roleBytes(partConfLog, 20000), conflog.bytes());
}

TEST_F(Workers, ResetWithoutConfLogStopsAtSeventy)
{
    makeDisk(0x13, {{"alice", "secret", false}});
    makePackage({0x13, 0, {}, {makeImage("RootFS", 0x13, 100, 100, 1)}});
    cPellixResetThread worker(nullptr, device(), package);
    const Emitted emitted = runWorker(worker);
    EXPECT_EQ(worker.mError, 0);
    // Without a ConfLog the run ends at 70 and still counts as a success, so 100 is no sign to
    // wait for after a reset.
    EXPECT_EQ(emitted.progress, (std::vector<int>{0, 30, 60, 70}));
    EXPECT_EQ(readDisk().users, 0u);
}

TEST_F(Workers, ResetFailures)
{
    struct Case {
        const char* name;
        int code;
        std::vector<int> progress;
        size_t messages;
        bool usersCleared;
        bool nameReset;
    };
    // A step's message comes before its work and its progress after it. A failing user database
    // thus leaves one message and only the 0, while a failing network record leaves two messages
    // and 30. ConfLog is checked ahead of all steps, so its failures give no message.
    const Case cases[] = {
        {"user database not clearable", -2, {0}, 1, false, false},
        {"network record not writable", -3, {0, 30}, 2, true, false},
        {"oversized ConfLog changes nothing", -5, {0}, 0, false, false},
        {"corrupt ConfLog changes nothing", -5, {0}, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeDisk(0x13, {{"alice", "secret", false}});
        TestImage conflog = makeImage("ConfLog", 0x13, 3000, 1000, 6);
        // The words "oversized" and "corrupt" in the case name choose the damage, because both
        // cases share code -5; renaming a case changes what it tests.
        if (c.code == -5 && std::string(c.name).find("oversized") != std::string::npos)
            conflog = makeImage("ConfLog", 0x13, int(roleSize(partConfLog)) + 512, 65536, 6);
        if (std::string(c.name).find("corrupt") != std::string::npos)
            conflog.corruptData = true;
        EXPECT_TRUE(package.Close(true));
        makePackage({0x13, 0, {}, {conflog}});
        const QByteArray before = diskDigest(disk);

        VarnoIODevice::spBaseIODevice target = device();
        // The expected code also picks the partition whose writes fail: the user database for -2,
        // the network record for -3.
        if (c.code == -2)
            target = faulty(partUserDB, FaultyDevice::FailWrites);
        if (c.code == -3)
            target = faulty(partNetConf, FaultyDevice::FailWrites);
        cPellixResetThread worker(nullptr, target, package);
        const Emitted emitted = runWorker(worker);

        EXPECT_EQ(worker.mError, c.code);
        EXPECT_EQ(emitted.progress, c.progress);
        EXPECT_EQ(emitted.messages.size(), c.messages);
        const DiskState state = readDisk();
        EXPECT_EQ(state.users, c.usersCleared ? 0u : 1u);
        EXPECT_EQ(state.name, c.nameReset ? "Pellix" : "Office NAS");
        // The -3 case is left out because its users were already cleared when the network step
        // failed.
        if (c.code == -5 || c.code == -2) {
            EXPECT_TRUE(diskDigest(disk) == before) << "the disk changed";
        }
    }
}

} // namespace
