// DiskOperation, the order every front runs an update or a reset in: what a refused lock, a disk
// that does not open and a damaged layout leave behind (the failure record, and nothing on the
// disk), and when the disk's lock is let go, on disk image files (as pellixctl --image runs)
// and on an emulated drive (as the window runs).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include "DiskPackageFixture.h"
#include "emulator/EmulatedPlatform.h"
#include "pellix/PellixLayout.h"
#include "scsilib/ScsiDrivesManager.h"
#include "support/private_bus.h"
#include "support/test_packages.h"
#include "updater/core/DiskLock.h"
#include "updater/core/DiskOperation.h"
#include "updater/core/WorkerWait.h"

namespace {

TestPackage smallPackage()
{
    const int half = 200000;
    return {0x13, 0, {},
            {makeImage("LinuxKernel", 0x13, 2 * half, half, 1), makeImage("RootFS", 0x13, 2 * half, half, 2),
             makeImage("LogOn", 0x13, 2 * half, half, 3)}};
}

class Operations : public DiskPackageFixture {
protected:
    void SetUp() override
    {
        DiskPackageFixture::SetUp();
        ASSERT_TRUE(writePackage(packagePath, package13));
        ASSERT_TRUE(openPackage());
    }

    DiskOperation::Target image() const { return {VarnoScsiLib::spDriveInfo(), disk}; }

    const TestPackage package13 = smallPackage();
};

// What each way of stopping before the worker starts leaves: the failure record names the
// step and cause, the disk is byte for byte what it was, and the lock is let go with the
// operation (but never one that another program holds).
TEST_F(Operations, AStopBeforeTheStepsLeavesTheDiskAsItWas)
{
    enum class Disk { Factory, HeldByAnother, Missing, DamagedLayout, NotAPellix, ReadOnly };
    struct Case {
        const char* name;
        Disk disk;
        bool locks;
        bool opens;
        const QString& step;
        failureCause_e cause;
    };
    const QString none;
    const Case cases[] = {
        {"sound disk", Disk::Factory, true, true, none, failureCause_e::None},
        {"busy", Disk::HeldByAnother, false, false, failureStep::kLock, failureCause_e::Busy},
        {"no image", Disk::Missing, false, false, failureStep::kLock, failureCause_e::Unlockable},
        {"damaged layout", Disk::DamagedLayout, true, false, failureStep::kLayout, failureCause_e::LayoutDamaged},
        {"not a Pellix disk", Disk::NotAPellix, true, false, failureStep::kOpen, failureCause_e::DiskUnreadable},
        {"read-only image", Disk::ReadOnly, true, false, failureStep::kOpen, failureCause_e::DiskError},
    };
    for (const operationKind_e kind : {operationKind_e::Update, operationKind_e::Reset}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (kind == operationKind_e::Update ? ", update" : ", reset"));
            // The permission bits keep nobody out when the tests run as root.
            if (c.disk == Disk::ReadOnly && ::geteuid() == 0)
                continue;
            QFile::remove(QString::fromStdString(disk));
            DiskLock another;
            switch (c.disk) {
            case Disk::Missing:
                break;
            case Disk::NotAPellix: {
                QFile file(QString::fromStdString(disk));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                ASSERT_TRUE(file.resize(1 << 20));
                break;
            }
            default:
                ASSERT_TRUE(makeDiskImage(disk, 0x12, "Office NAS"));
            }
            if (c.disk == Disk::HeldByAnother) {
                ASSERT_EQ(another.acquire(disk), DiskLock::Result::Locked);
            }
            if (c.disk == Disk::DamagedLayout) {
                // The second partition reaches eight sectors into the third.
                ASSERT_TRUE(overlapKernelIntoRootFS(disk)); // the kernel into the root fs
            }
            if (c.disk == Disk::ReadOnly) {
                ASSERT_TRUE(QFile::setPermissions(QString::fromStdString(disk), QFile::ReadOwner));
            }
            const QByteArray before = diskDigest(disk);
            {
                DiskOperation operation(kind, image(), package, packagePath);
                ASSERT_EQ(operation.lock(), c.locks);
                if (c.locks) {
                    EXPECT_TRUE(DiskLock::isBusy(disk)) << "the lock is not held";
                    EXPECT_EQ(operation.open(), c.opens);
                    ASSERT_TRUE(operation.hasWorker());
                    EXPECT_EQ(operation.worker().IsDiskOpen(), c.opens);
                } else {
                    EXPECT_FALSE(operation.hasWorker());
                    EXPECT_EQ(operation.error(), -1);
                }
                const operationFailure_t failure = operation.failure();
                EXPECT_EQ(failure.step, c.step);
                EXPECT_EQ(failure.cause, c.cause) << causeName(failure.cause).toStdString();
                if (c.cause == failureCause_e::LayoutDamaged || c.cause == failureCause_e::Unlockable
                    || c.cause == failureCause_e::DiskError) {
                    EXPECT_FALSE(failure.detail.isEmpty()) << "the detail is lost";
                }
            }
            EXPECT_EQ(diskDigest(disk), before) << "the disk changed";
            if (c.disk == Disk::HeldByAnother) {
                EXPECT_TRUE(DiskLock::isBusy(disk)) << "another program's lock was let go";
                another.release();
            }
            if (c.disk != Disk::Missing) {
                EXPECT_FALSE(DiskLock::isBusy(disk)) << "the lock outlived the operation";
            }
            QFile::setPermissions(QString::fromStdString(disk), QFile::ReadOwner | QFile::WriteOwner);
        }
    }
}

// The lock goes only once the worker is gone: destroyed while its steps run, the operation
// waits for them to end and the disk to close, and only then may another program have it.
TEST_F(Operations, TheLockOutlivesTheWorker)
{
    for (const bool started : {false, true}) {
        SCOPED_TRACE(started ? "destroyed while the worker runs" : "destroyed before the worker ran");
        ASSERT_TRUE(makeDiskImage(disk, 0x12, "Office NAS"));
        auto operation = std::make_unique<DiskOperation>(operationKind_e::Update, image(), package, packagePath);
        ASSERT_TRUE(operation->lock());
        ASSERT_TRUE(operation->open());
        bool heldWhenWorkerWent = false;
        bool runEndedFirst = false;
        std::atomic<bool> runEnded{false};
        cPellixThread& worker = operation->worker();
        QObject::connect(&worker, &QThread::finished, &worker, [&runEnded] { runEnded = true; }, Qt::DirectConnection);
        QObject::connect(&worker, &QObject::destroyed, [&] {
            heldWhenWorkerWent = DiskLock::isBusy(disk);
            runEndedFirst = runEnded || !started;
        });
        if (started)
            worker.start();
        operation.reset();
        EXPECT_TRUE(heldWhenWorkerWent) << "the lock went before the worker";
        EXPECT_TRUE(runEndedFirst);
        EXPECT_FALSE(DiskLock::isBusy(disk)) << "the lock outlived the operation";
        if (started) {
            // The steps ran to their end: the last image is on the disk whole.
            uint64_t offset = 0, length = 0;
            ASSERT_TRUE(roleRange(disk, VarnoPellix::partLogOn, offset, length));
            EXPECT_EQ(readRange(disk, offset, uint64_t(package13.images[2].bytes().size())), package13.images[2].bytes());
        }
        QFile::remove(QString::fromStdString(disk));
    }
}

// On a drive, a lock held by another program stops the operation before any command reaches
// the disk; with the lock free the same operation opens it with commands.
TEST_F(Operations, ABusyDriveIsNeverSentACommand)
{
    ASSERT_TRUE(makeDiskImage(disk, 0x12, "Office NAS"));
    VarnoEmulator::spEmulatorRegistry registry(new VarnoEmulator::EmulatorRegistry);
    int error = 0;
    ASSERT_TRUE(registry->attachImage(disk, error)) << error;
    VarnoScsiLib::ScsiDrivesManager manager{VarnoScsiLib::spScsiRegistry(registry)};
    ASSERT_TRUE(manager.Enumerate());
    ASSERT_EQ(manager.GetNbDrives(), 1);
    const DiskOperation::Target drive{manager[0], std::string()};
    VarnoEmulator::EmulatedDrive& emulated = *registry->drives().front();

    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "held by another program" : "free");
        emulated.resetCounters();
        DiskLock another;
        if (held) {
            ASSERT_EQ(another.acquire(DiskLock::pathFor(drive.drive)), DiskLock::Result::Locked);
        }
        const QByteArray before = diskDigest(disk);
        {
            DiskOperation operation(operationKind_e::Update, drive, package, packagePath);
            if (held) {
                EXPECT_FALSE(operation.lock());
                EXPECT_EQ(operation.lockResult(), DiskLock::Result::Busy);
                EXPECT_EQ(operation.failure(), (operationFailure_t{failureStep::kLock, failureCause_e::Busy, QString()}));
            } else {
                ASSERT_TRUE(operation.lock());
                EXPECT_TRUE(operation.open());
                EXPECT_FALSE(operation.failure().failed());
            }
        }
        const VarnoEmulator::DriveCounters seen = emulated.counters();
        if (held) {
            EXPECT_EQ(seen.commands, 0u);
            EXPECT_EQ(seen.connectionsOpened, 0u);
        } else {
            EXPECT_GT(seen.commands, 0u) << "the open sent nothing: the count above proves nothing";
        }
        EXPECT_EQ(diskDigest(disk), before);
    }
}

// While an update writes, logind holds sleep, shutdown and idle and the lid and the keys off;
// the lock is let go as the operation ends, whether it succeeded, failed or lost its disk, and
// not only when the program ends. The worker says once that the computer is kept awake.
TEST_F(Operations, TheInhibitorIsLetGoAsTheOperationEnds)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.start(QFileInfo(QString::fromStdString(disk)).absolutePath().toStdString()));
    // Read once, by the process's first use of the system bus.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", QByteArray::fromStdString(bus.address()));
    struct Case {
        const char* name;
        std::string plan;
        failureCause_e cause;
    };
    const Case cases[] = {
        {"success", "", failureCause_e::None},
        {"refused write", "fail-opcode=0xda:2", failureCause_e::CommandFailed},
        {"unplugged", "unplug-at=0xda:2", failureCause_e::Unplugged},
    };
    size_t calls = 0;
    const auto released = [&bus] {
        const std::string log = bus.log();
        size_t n = 0;
        for (size_t at = log.find("released"); at != std::string::npos; at = log.find("released", at + 1))
            ++n;
        return n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(makeDiskImage(disk, 0x12, "Office NAS"));
        VarnoEmulator::spEmulatorRegistry registry(new VarnoEmulator::EmulatorRegistry);
        int error = 0;
        ASSERT_TRUE(registry->attachImage(disk, error)) << error;
        VarnoScsiLib::ScsiDrivesManager manager{VarnoScsiLib::spScsiRegistry(registry)};
        ASSERT_TRUE(manager.Enumerate());
        ASSERT_EQ(manager.GetNbDrives(), 1);
        DiskOperation operation(operationKind_e::Update, {manager[0], std::string()}, package, packagePath);
        ASSERT_TRUE(operation.lock());
        ASSERT_TRUE(operation.open());
        VarnoEmulator::FaultPlan plan;
        std::string bad;
        ASSERT_TRUE(VarnoEmulator::parseFaultPlan(c.plan, plan, bad)) << bad;
        registry->drives().front()->setFaultPlan(plan);
        QStringList notes;
        cPellixThread& worker = operation.worker();
        QObject::connect(&worker, &cPellixThread::signal_Note, &worker, [&notes](const QString& note) { notes << note; },
                         Qt::DirectConnection);
        worker.start();
        waitForThread(worker, "the worker");
        EXPECT_EQ(worker.Failure().cause, c.cause) << causeName(worker.Failure().cause).toStdString();
        ++calls;
        // The operation, its worker and its disk are all still there: only its end let go.
        EXPECT_TRUE(waitUntil([&] { return released() == calls; }, std::chrono::seconds(20))) << bus.log();
        EXPECT_EQ(notes, QStringList{QStringLiteral("The computer is kept awake until the write is over: closing the lid "
                                                    "or pressing the power or sleep key does not stop it.")});
    }
    const std::string log = bus.log();
    const std::string what = "inhibit sleep:shutdown:idle:handle-lid-switch:handle-power-key:handle-suspend-key:"
                             "handle-hibernate-key|Pellix updater|Writing firmware 1.3";
    size_t asked = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
        ++asked;
    EXPECT_EQ(asked, calls) << log;
}

// An owner's wait for its worker: within the deadline it simply returns; past it, it says so in
// the log and still returns only once the thread has ended. The tests' override shortens the
// deadline; without it the bound is two command timeouts and a margin.
TEST(WorkerWait, PastItsDeadlineTheWaitIsSaidAndGoesOn)
{
    testCoreApp();
    EXPECT_EQ(workerEndDeadline(), std::chrono::milliseconds(65000));
    qputenv("PELLIX_WORKER_END_DEADLINE_MS", "7");
    EXPECT_EQ(workerEndDeadline(), std::chrono::milliseconds(7));
    qunsetenv("PELLIX_WORKER_END_DEADLINE_MS");

    static std::atomic<int> overruns{0};
    overruns = 0;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg && text.contains(QStringLiteral("still running")))
            ++overruns;
    });
    for (const int workMs : {0, 150}) {
        SCOPED_TRACE(workMs);
        std::atomic<bool> done{false};
        std::unique_ptr<QThread> thread(QThread::create([workMs, &done] {
            std::this_thread::sleep_for(std::chrono::milliseconds(workMs));
            done = true;
        }));
        thread->start();
        if (workMs == 0)
            thread->wait();
        const bool overran = waitForWorkerEnd(*thread, "test", std::chrono::milliseconds(workMs ? 10 : 1000));
        EXPECT_EQ(overran, workMs != 0);
        EXPECT_TRUE(done) << "the wait gave up on a running thread";
        EXPECT_TRUE(thread->isFinished());
        EXPECT_EQ(overruns, workMs != 0 ? 1 : 0);
    }
    qInstallMessageHandler(previous);
}

} // namespace
