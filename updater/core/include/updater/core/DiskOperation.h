#pragma once

#include <memory>
#include <string>

#include <QString>

#include "iodevice/FileIODevice.h"
#include "scsilib/DriveInfo.h"
#include "updater/core/DiskLock.h"
#include "updater/core/OperationFailure.h"
#include "updater/core/cPellixThread.h"

class cPellixPkg;

// One worker's operation (an update or a reset) on one disk, from the disk's lock to its
// release, in the order every front needs:
//   lock()     the disk's lock, before any command reaches the disk;
//   open()     the worker built and its disk opened, the package's images checked meanwhile on
//              the other cores; then the layout: a disk that did not open, or whose layout would
//              let a write land outside its area, is never written;
//   ...        the front shows the disk, asks its questions and sets the worker's options;
//   worker().start()  the steps, between the history's start and end lines (OperationRecord);
//   ~DiskOperation()  the worker waited for and gone, which closes the disk; then the lock.
// Whatever way it ends, failure() is the record each front words. The window runs one, pellixctl
// one per disk it updates.
class DiskOperation {
public:
    // The disk: an attached drive, or a disk image file (pellixctl --image).
    struct Target {
        VarnoScsiLib::spDriveInfo drive;
        std::string imagePath;
    };

    // `kind` is Update or Reset. The package must stay open, and unread by anyone else, until the
    // operation is gone: the worker reads it.
    DiskOperation(operationKind_e kind, Target target, cPellixPkg& package, const QString& packagePath);
    ~DiskOperation();
    DiskOperation(const DiskOperation&) = delete;
    DiskOperation& operator=(const DiskOperation&) = delete;

    operationKind_e kind() const { return mKind; }
    const Target& target() const { return mTarget; }

    // Takes the disk's lock. False when another program holds it or it cannot be taken at all:
    // failure() says which, lockProblem() the system's words for the second.
    [[nodiscard]] bool lock();
    DiskLock::Result lockResult() const { return mLockResult; }
    std::string lockProblem() const { return mLock.problem(); }
    int lockError() const { return mLock.lastError(); }

    // Before open(): the package's images are not checked by this operation's worker but taken
    // from `check`, read through once for every disk (cPellixThread::CheckImagesOnce).
    void shareImageCheck(std::shared_ptr<cPellixThread::AheadCheck> check) { mSharedCheck = std::move(check); }

    // After lock(): builds the worker, a child of `parent`, on the calling thread, which owns it
    // from then on (a worker is built and destroyed on the thread that owns it). Called before
    // open() by a front that opens the disk on another thread; open() builds it otherwise.
    void buildWorker(QObject* parent = nullptr);
    // After lock(): builds the worker when buildWorker() has not, and opens its disk. May run on
    // any one thread, once; the caller reads nothing of the operation until it returns. False
    // when the disk did not open or its layout is damaged: failure() says which, and worker() is
    // still there to ask (OpenResult, LayoutDamage).
    [[nodiscard]] bool open();

    // After open(). The operation owns it; start() it once the front has agreed.
    bool hasWorker() const { return mWorker != nullptr; }
    cPellixThread& worker() { return *mWorker; }
    const cPellixThread& worker() const { return *mWorker; }
    // For an image file: its device, whose lastError() says why it did not open; null for a drive.
    const VarnoIODevice::FileIODevice* imageFile() const { return mImageFile; }

    // Why the operation stopped, at whichever step: its lock, its disk, or the worker's steps
    // (read that only before start() and after the worker finished). Nothing failed when
    // failure().failed() is false.
    operationFailure_t failure() const;
    // The worker's result code; -1 before there is a worker.
    int error() const { return mWorker ? mWorker->mError : -1; }

private:
    operationKind_e mKind;
    Target mTarget;
    cPellixPkg& mPackage;
    QString mPackagePath;
    DiskLock mLock;
    DiskLock::Result mLockResult = DiskLock::Result::Unlockable;
    operationFailure_t mLockFailure;
    operationFailure_t mOpenFailure; // an image file that did not open, with the system's reason
    std::shared_ptr<cPellixThread::AheadCheck> mSharedCheck;
    VarnoIODevice::FileIODevice* mImageFile = nullptr; // owned by the worker's disk model
    std::unique_ptr<cPellixThread> mWorker; // declared after the lock: the disk closes before the lock goes
};
