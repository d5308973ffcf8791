#include "updater/core/DiskOperation.h"

#include <cstring>

#include "updater/core/cPellixResetThread.h"
#include "updater/core/cPellixUpdateThread.h"

DiskOperation::DiskOperation(operationKind_e kind, Target target, cPellixPkg& package, const QString& packagePath)
    : mKind(kind), mTarget(std::move(target)), mPackage(package), mPackagePath(packagePath)
{
    Q_ASSERT(kind == operationKind_e::Update || kind == operationKind_e::Reset);
}

DiskOperation::~DiskOperation()
{
    // The worker waits for its run() and closes the disk; only then may another program have it.
    mWorker.reset();
    mLock.release();
}

bool DiskOperation::lock()
{
    const std::string path = mTarget.drive ? DiskLock::pathFor(mTarget.drive) : mTarget.imagePath;
    mLockResult = mLock.acquire(path);
    // Without the lock another program could write at the same time: no lock, no operation.
    mLockFailure = lockFailure(mLockResult, path, mLock.problem());
    return mLockResult == DiskLock::Result::Locked;
}

void DiskOperation::buildWorker(QObject* parent)
{
    Q_ASSERT(mLock.holds() && !mWorker);
    const bool update = mKind == operationKind_e::Update;
    if (mTarget.drive) {
        if (update)
            mWorker.reset(new cPellixUpdateThread(parent, mTarget.drive, mPackage, cPellixThread::OpenLater()));
        else
            mWorker.reset(new cPellixResetThread(parent, mTarget.drive, mPackage, cPellixThread::OpenLater()));
    } else {
        mImageFile = new VarnoIODevice::FileIODevice(mTarget.imagePath, 512);
        const VarnoIODevice::spBaseIODevice device(mImageFile);
        if (update)
            mWorker.reset(new cPellixUpdateThread(parent, device, mPackage, mTarget.imagePath, cPellixThread::OpenLater()));
        else
            mWorker.reset(new cPellixResetThread(parent, device, mPackage, mTarget.imagePath, cPellixThread::OpenLater()));
    }
    mWorker->mPackagePath = mPackagePath;
}

bool DiskOperation::open()
{
    Q_ASSERT(mLock.holds());
    if (!mWorker)
        buildWorker();
    if (mSharedCheck)
        mWorker->ShareImageCheck(mSharedCheck);
    // The package's images are checked on the other cores while the disk opens (or were, once
    // for every disk).
    mWorker->OpenDisk();
    if (!mWorker->IsDiskOpen() && mImageFile && mImageFile->lastError() != 0
        && mWorker->OpenResult().error == VarnoPellix::openFailure_e::DeviceOpen) {
        // The image file itself did not open (its permissions, say): the system's reason is the
        // cause, not a disk that does not read as a Pellix disk.
        mOpenFailure = {failureStep::kOpen, failureCause_e::DiskError,
                        QString::fromLocal8Bit(std::strerror(mImageFile->lastError()))};
    }
    return mWorker->LayoutDamage().problem == VarnoPellix::layoutDamage_t::ldNone && mWorker->IsDiskOpen();
}

operationFailure_t DiskOperation::failure() const
{
    if (mLockFailure.failed() || !mWorker)
        return mLockFailure;
    if (mOpenFailure.failed())
        return mOpenFailure;
    return mWorker->Failure();
}
