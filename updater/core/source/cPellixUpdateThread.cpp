#include "cPellixUpdateThread.h"

using VarnoPellix::partKernel;
using VarnoPellix::partLogOn;
using VarnoPellix::partRootFS;

const cPellixUpdateThread::Step cPellixUpdateThread::kSteps[kStepCount] = {
    {partKernel, "LinuxKernel"},
    {partRootFS, "RootFS"},
    {partLogOn, "LogOn"},
};

cPellixUpdateThread::cPellixUpdateThread(QObject* parent, const VarnoScsiLib::spDriveInfo& drive,
                                         cPellixPkg& package)
    : cPellixThread(parent, drive, package)
{
}

cPellixUpdateThread::cPellixUpdateThread(QObject* parent, const VarnoIODevice::spBaseIODevice& device,
                                         cPellixPkg& package)
    : cPellixThread(parent, device, package)
{
}

cPellixUpdateThread::~cPellixUpdateThread()
{
    wait();
}

void cPellixUpdateThread::run()
{
    if (!mDrive.isOpen())
        return;

    mError = 0;
    mProgress = 0;
    emit signal_SetProgress(0);

    // A damaged image must fail the update before the kernel partition is touched.
    for (int k = 1; k <= kStepCount && mError == 0; ++k) {
        if (!CheckImage(kSteps[k - 1].role, kSteps[k - 1].tag, mForce))
            mError = stepError(k);
    }

    for (int k = 1; k <= kStepCount && mError == 0; ++k) {
        if (UpdatePellix(kSteps[k - 1].role, kSteps[k - 1].tag, mForce, 33)) {
            mProgress = (100 * k) / 3;
            emit signal_SetProgress(mProgress);
        } else {
            mError = stepError(k);
        }
    }

    if (mError == 0) {
        if (!mDrive.setVersion(mPackageVersion) || !mDrive.getVersion(&mCurrentVersion))
            mError = kVersionFailed;
    }

    mDrive.closeDevice();
}
