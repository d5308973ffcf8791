#include "updater/core/cPellixUpdateThread.h"

#include <QCoreApplication>

#include "updater/core/UpdaterRules.h"

using VarnoPellix::partKernel;
using VarnoPellix::partLogOn;
using VarnoPellix::partRootFS;

const cPellixUpdateThread::Step cPellixUpdateThread::kSteps[kStepCount] = {
    {partKernel, "LinuxKernel"},
    {partRootFS, "RootFS"},
    {partLogOn, "LogOn"},
};

cPellixUpdateThread::~cPellixUpdateThread()
{
    wait();
}

std::vector<const char*> cPellixUpdateThread::CheckedTags() const
{
    std::vector<const char*> tags;
    for (const Step& step : kSteps)
        tags.push_back(step.tag);
    return tags;
}

void cPellixUpdateThread::run()
{
    if (!mDrive.isOpen())
        return;

    mError = 0;
    mProgress = 0;
    emit signal_SetProgress(0);
    const QString verb = verbText(updateVerb(mInitialVersion, mPackageVersion));
    BeginOperation("update", QCoreApplication::translate("cPellixThread", "Writing firmware %1 to the Pellix disk '%2' (%3)")
                                 .arg(versionText(mPackageVersion), QString::fromStdString(mDeviceName), mDisk.device));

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
            Fail(kVersionFailed, DiskFailure(failureStep::kVersion));
    }

    mDrive.closeDevice();
    const AlertTexts outcome = mError == 0 ? updateSuccess(verb, mCurrentVersion, mInitialVersion, 0)
                                           : updateFailure(verb, mError);
    EndOperation(outcome.text + QStringLiteral(": ") + outcome.informative);
}
