#pragma once

// One tiny factory disk on an emulated drive and one tiny package, and the update or reset
// run on them through the whole SCSI stack with a fault planted at a chosen command: the
// bench counts the commands of each step of a clean run, runs the operation again with a
// fault at command k, and tells what the code should have been and which bytes the operation
// was allowed to change.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "emulator/EmulatedPlatform.h"
#include "ImageDiff.h"
#include "scsilib/ScsiConstants.h"
#include "scsilib/ScsiDrivesManager.h"
#include "support/core_application.h"
#include "support/qstring_printer.h"
#include "support/test_packages.h"
#include "updater/core/cPellixResetThread.h"
#include "updater/core/cPellixUpdateThread.h"

enum class Operation { Update, Reset };
// A failed command, the drive pulled out before a command, or a data write acknowledged and
// never stored.
enum class FaultKind { FailCommand, Unplug, DropWrite };

inline const char* operationName(Operation op) { return op == Operation::Update ? "update" : "reset"; }
inline const char* faultName(FaultKind kind)
{
    return kind == FaultKind::FailCommand ? "fail" : kind == FaultKind::Unplug ? "unplug" : "drop";
}

// Commands that reached the drive, counted from the moment the fault plan was set.
struct CommandMarks {
    uint64_t opened = 0;                            // after the worker was built (disk opened)
    std::vector<std::pair<int, uint64_t>> progress; // each progress value sent, with the count then
    uint64_t total = 0;                             // after the worker was destroyed
    uint64_t closing = 0;                           // what closing an open disk costs

    // The progress an update sends at the end of each of its three images: each image weighs
    // its bytes on the scale.
    int updateStepProgress[3] = {33, 66, 100};
    // The count at the end of an update's image `k` (0, 1, 2).
    uint64_t updateStepEnd(int k) const { return at(updateStepProgress[k]); }

    // The count at the last time `value` was sent; 0 when it never was.
    uint64_t at(int value) const
    {
        uint64_t count = 0;
        for (const auto& [v, c] : progress)
            if (v == value)
                count = c;
        return count;
    }
};

struct Outcome {
    int code = 1;
    operationFailure_t failure; // the worker's record of why it stopped
    bool started = false;
    CommandMarks marks;
    CommandMarks writeMarks; // the same, counting the data writes (WRITE(10), WRITE V) alone
    std::vector<ByteRange> changed; // against the disk as it left the factory
    bool compared = false;
    uint8_t version = 0;
    bool diskOpens = false;
    VarnoScsiLib::ScsiCommandFailure commandFailure; // the drive's last failed command, as recorded
    VarnoEmulator::DriveCounters counters;    // what the drive saw
};

class FaultBench {
public:
    static constexpr uint8_t kDiskVersion = 0x12;
    static constexpr uint8_t kPackageVersion = 0x13;

    // Images of one and two chunks, whole and partial blocks, so that writes take both paths.
    static std::vector<TestImage> defaultImages()
    {
        return {makeImage("LinuxKernel", kPackageVersion, 1724, 1024, 1), makeImage("RootFS", kPackageVersion, 1024, 512, 2),
                makeImage("LogOn", kPackageVersion, 600, 600, 3), makeImage("ConfLog", kPackageVersion, 812, 512, 4)};
    }

    // The four images in the order LinuxKernel, RootFS, LogOn, ConfLog.
    explicit FaultBench(std::vector<TestImage> images = defaultImages()) : mImages(std::move(images))
    {
        mSettings.version = kDiskVersion;
        mSettings.deviceName = "Office NAS";
        mSettings.dhcp = false;
        mSettings.address = 0x0A000005; // 10.0.0.5
        mSettings.dns = {0x0A000001};
        mSettings.users = {{"alice", "wonderland", false}, {"bob", "builder", true}};
        mOriginal = mDir.filePath(QStringLiteral("factory.img")).toStdString();
        mDisk = mDir.filePath(QStringLiteral("disk.img")).toStdString();
        mReady = mDir.isValid() && VarnoEmulator::makeFactoryImage(mOriginal, mSettings, true) == VarnoEmulator::frOk;

        mPackagePath = mDir.filePath(QStringLiteral("pellixupdate.cab"));
        const QString& packagePath = mPackagePath;
        mReady = mReady && writePackage(packagePath, TestPackage{kPackageVersion, 0, {}, mImages})
                 && mPackage.Open(packagePath.toUtf8().constData());

        const VarnoPellix::_partType roles[] = {VarnoPellix::partKernel, VarnoPellix::partRootFS,
                                                VarnoPellix::partLogOn, VarnoPellix::partConfLog};
        for (size_t i = 0; i < 4 && mReady; ++i) {
            uint64_t offset = 0, length = 0;
            mReady = roleRange(mOriginal, roles[i], offset, length);
            mImageRanges[i] = {offset, offset + uint64_t(mImages[i].bytes().size())};
        }
        uint64_t offset = 0, length = 0;
        mReady = mReady && roleRange(mOriginal, VarnoPellix::partNetConf, offset, length);
        mRecord = {offset, offset + 512};
        mReady = mReady && roleRange(mOriginal, VarnoPellix::partUserDB, offset, length);
        mUsersCleared = {offset, offset + length}; // a reset wipes the whole area
    }

    bool ready() const { return mReady; }
    const std::string& diskPath() const { return mDisk; }
    const std::string& originalPath() const { return mOriginal; }
    const TestImage& image(size_t i) const { return mImages[i]; }

    // Where an update of this bench's package stands on the progress scale after each image.
    void markUpdateSteps(CommandMarks& marks) const
    {
        uint64_t total = 0, done = 0;
        for (size_t i = 0; i < 3 && i < mImages.size(); ++i)
            total += uint64_t(mImages[i].bytes().size());
        for (size_t i = 0; i < 3 && i < mImages.size() && total > 0; ++i) {
            done += uint64_t(mImages[i].bytes().size());
            marks.updateStepProgress[i] = int((100 * done) / total);
        }
    }
    const ByteRange& imageRange(size_t i) const { return mImageRanges[i]; }

    // A fresh factory disk (or, without `fresh`, the disk as the last run left it) attached as
    // the one emulated drive of a new registry, found by discovery like the window finds it.
    // The commands of discovery are not counted.
    bool attachFreshDisk(bool fresh = true)
    {
        mRegistry = VarnoEmulator::spEmulatorRegistry(new VarnoEmulator::EmulatorRegistry);
        int error = 0;
        if ((fresh && !copyImage(mOriginal, mDisk)) || !mRegistry->attachImage(mDisk, error))
            return false;
        VarnoScsiLib::ScsiDrivesManager manager{VarnoScsiLib::spScsiRegistry(mRegistry)};
        // False when a drive does not answer its inquiry, which some fault plans make it do; the
        // drive is listed all the same, and its absence is what fails here.
        (void)manager.Enumerate();
        mDrive = manager[0];
        return bool(mDrive);
    }
    VarnoEmulator::spEmulatorRegistry registry() const { return mRegistry; }
    VarnoEmulator::EmulatedDrive& drive() const { return *mRegistry->drives().front(); }
    cPellixPkg& package() { return mPackage; }
    const QString& packagePath() const { return mPackagePath; }

    // Replaces the package with the file holding `stored` (its bytes as stored, scrambled).
    // False when the package does not open: the updater refuses it before any disk is touched.
    bool usePackage(const QByteArray& stored)
    {
        const QString path = mPackagePath + QStringLiteral(".other");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(stored) != stored.size())
            return false;
        file.close();
        return bool(mPackage.Open(path.toUtf8().constData()));
    }

    // Commands the drive has seen since the plan was set.
    uint64_t commands() const { return drive().counters().commands; }
    // Data writes among them.
    uint64_t dataWrites() const
    {
        const VarnoEmulator::DriveCounters counters = drive().counters();
        uint64_t writes = 0;
        for (const uint8_t opcode : {VarnoScsiLib::Opcode::Write10, VarnoScsiLib::Opcode::WriteV})
            if (const auto found = counters.commandsByOpcode.find(opcode); found != counters.commandsByOpcode.end())
                writes += found->second;
        return writes;
    }

    // Whether run() builds its worker as the programs do, the images checked ahead while the
    // disk opens (OpenDisk), rather than with the constructor that opens the disk itself.
    bool checkAhead = false;

    // Runs the operation on a fresh disk (or, without `fresh`, on the disk as the last run left
    // it) with `plan` in force from the worker's construction.
    Outcome run(Operation op, const VarnoEmulator::FaultPlan& plan, bool fresh = true)
    {
        Outcome outcome;
        if (!attachFreshDisk(fresh))
            return outcome;
        outcome.marks.closing = closingCost();
        drive().setFaultPlan(plan);
        drive().resetCounters();
        {
            std::unique_ptr<cPellixThread> worker;
            if (checkAhead) {
                // As the window and pellixctl build it: the images checked while the disk opens.
                if (op == Operation::Update)
                    worker = std::make_unique<cPellixUpdateThread>(nullptr, mDrive, mPackage, cPellixThread::OpenLater());
                else
                    worker = std::make_unique<cPellixResetThread>(nullptr, mDrive, mPackage, cPellixThread::OpenLater());
                worker->OpenDisk();
            } else if (op == Operation::Update) {
                worker = std::make_unique<cPellixUpdateThread>(nullptr, mDrive, mPackage);
            } else {
                worker = std::make_unique<cPellixResetThread>(nullptr, mDrive, mPackage);
            }
            outcome.marks.opened = commands();
            outcome.writeMarks.opened = dataWrites();
            markUpdateSteps(outcome.marks);
            markUpdateSteps(outcome.writeMarks);
            CommandMarks* marks = &outcome.marks;
            CommandMarks* writeMarks = &outcome.writeMarks;
            QObject::connect(worker.get(), &cPellixThread::signal_SetProgress, worker.get(),
                             [this, marks, writeMarks](int value) {
                                 marks->progress.emplace_back(value, commands());
                                 writeMarks->progress.emplace_back(value, dataWrites());
                             },
                             Qt::DirectConnection);
            // The window starts only a worker whose disk opened.
            if (worker->mError == 0) {
                outcome.started = true;
                worker->start();
                waitForThread(*worker, op == Operation::Update ? "the update worker" : "the reset worker",
                              std::chrono::seconds(60));
            }
            outcome.code = worker->mError;
            outcome.failure = worker->Failure();
        }
        outcome.marks.total = commands();
        outcome.writeMarks.total = dataWrites();
        outcome.commandFailure = VarnoScsiLib::GetLastCommandFailure(mDrive);
        outcome.counters = drive().counters();
        mRegistry = VarnoEmulator::spEmulatorRegistry();
        mDrive = VarnoScsiLib::spDriveInfo();

        outcome.changed = imageDifferences(mDisk, mOriginal, outcome.compared);
        VarnoPellix::PellixDrive check(VarnoIODevice::spBaseIODevice(new VarnoIODevice::FileIODevice(mDisk, 512)));
        outcome.diskOpens = bool(check.openDevice());
        if (!check.getVersion(&outcome.version))
            outcome.version = 0; // a disk that does not open tells no version
        check.closeDevice();
        return outcome;
    }

    // The code an operation must end with when command k fails, from the marks of a clean run:
    // each step owns the commands from the end of the one before to its own end; the commands
    // that close the disk after the last step belong to no step.
    static int expectedCode(Operation op, const CommandMarks& clean, uint64_t k)
    {
        if (k <= clean.opened)
            return -1; // the disk did not open
        const uint64_t lastStepEnd = clean.total - clean.closing;
        const std::vector<std::pair<uint64_t, int>> ends =
            op == Operation::Update
                ? std::vector<std::pair<uint64_t, int>>{{clean.updateStepEnd(0), -3}, {clean.updateStepEnd(1), -4},
                                                        {clean.updateStepEnd(2), -5}, {lastStepEnd, -2}}
                : std::vector<std::pair<uint64_t, int>>{{clean.at(30), -2}, {clean.at(60), -3},
                                                        {clean.at(70), -4}, {lastStepEnd, -5}};
        for (const auto& [end, code] : ends)
            if (k <= end)
                return code;
        return 0;
    }

    // The step an operation that ended with `code` names in its failure record.
    static QString expectedStep(Operation op, int code)
    {
        if (code == -1)
            return QStringLiteral("open");
        if (op == Operation::Update) {
            if (code == -2)
                return QStringLiteral("version");
            return QStringLiteral("write:") + QString::fromLatin1(cPellixUpdateThread::kSteps[-3 - code].tag);
        }
        switch (code) {
        case -2: return QStringLiteral("users");
        case -3: return QStringLiteral("network");
        case -4: return QStringLiteral("name");
        default: return QStringLiteral("write:ConfLog");
        }
    }

    // The bytes an operation that ended with `code` may have changed: what its steps up to
    // the failing one own, the record's version only after a whole update.
    std::vector<ByteRange> allowedChanges(Operation op, int code) const
    {
        std::vector<ByteRange> allowed;
        if (op == Operation::Update) {
            const int stepsReached = code == 0 || code == -2 ? 3 : code == -1 ? 0 : -2 - code;
            for (int i = 0; i < stepsReached; ++i)
                allowed.push_back(mImageRanges[i]);
            // The version step writes the record before it reads it back: a failure there may
            // come after the write.
            if (code == 0 || code == -2)
                allowed.push_back(mRecord);
        } else {
            // Users (-2), network settings (-3), name (-4), ConfLog (-5).
            const int stepsReached = code == 0 ? 4 : code == -1 ? 0 : -1 - code;
            if (stepsReached >= 1)
                allowed.push_back(mUsersCleared);
            if (stepsReached >= 2)
                allowed.push_back(mRecord);
            if (stepsReached >= 4)
                allowed.push_back(mImageRanges[3]);
        }
        return allowed;
    }

private:
    // Commands the disk model sends to close an open disk on this drive.
    uint64_t closingCost()
    {
        VarnoPellix::PellixDrive probe(mDrive);
        if (!probe.openDevice())
            return 0;
        const uint64_t before = commands();
        probe.closeDevice();
        return commands() - before;
    }

    QTemporaryDir mDir;
    VarnoEmulator::FactorySettings mSettings;
    std::string mOriginal;
    std::string mDisk;
    bool mReady = false;
    std::vector<TestImage> mImages;
    QString mPackagePath;
    cPellixPkg mPackage;
    ByteRange mImageRanges[4];
    ByteRange mRecord;
    ByteRange mUsersCleared;
    VarnoEmulator::spEmulatorRegistry mRegistry;
    VarnoScsiLib::spDriveInfo mDrive;
};

// The plan that makes command k fail, pulls the drive out just before it, or drops data write k.
inline VarnoEmulator::FaultPlan faultAt(FaultKind kind, uint64_t k)
{
    VarnoEmulator::FaultPlan plan;
    if (kind == FaultKind::FailCommand)
        plan.failCommand = k;
    else if (kind == FaultKind::Unplug)
        plan.unplugAfter = k - 1;
    else
        plan.dropWrite = k;
    return plan;
}
