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
    return Tags();
}

std::vector<const char*> cPellixUpdateThread::Tags()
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

    // Each image weighs its size on the progress scale, as it weighs in the time taken: a kernel
    // of a few megabytes must not take a third of the bar while the root file system takes the
    // rest of the minutes. Images of one size keep a third each (33, 66, 100).
    uint64_t total = 0;
    uint64_t done = 0;
    for (const Step& step : kSteps) {
        if (mError == 0 && WillWrite(step.tag, mForce))
            total += CheckedBytes(step.tag);
    }
    for (int k = 1; k <= kStepCount && mError == 0; ++k) {
        const char* tag = kSteps[k - 1].tag;
        const uint64_t bytes = WillWrite(tag, mForce) ? CheckedBytes(tag) : 0;
        const int share = total > 0 ? int((99 * bytes) / total) : 33;
        if (UpdatePellix(kSteps[k - 1].role, tag, mForce, share)) {
            done += bytes;
            mProgress = total > 0 ? int((100 * done) / total) : (100 * k) / 3;
            emit signal_SetProgress(mProgress);
        } else {
            mError = stepError(k);
        }
    }

    if (mError == 0) {
        // The version counts as recorded only once the record reads back with it.
        if (const VarnoIODevice::writeCheck_t written = mDrive.setVersion(mPackageVersion); !written)
            Fail(kVersionFailed, WriteFailure(failureStep::kVersion, written, 0, kNetworkRecordName));
        else if (!mDrive.getVersion(&mCurrentVersion))
            Fail(kVersionFailed, DiskFailure(failureStep::kVersion));
    }

    mDrive.closeDevice();
    const AlertTexts outcome = mError == 0 ? updateSuccess(verb, mCurrentVersion, mInitialVersion, 0)
                                           : updateFailure(verb, mError);
    EndOperation(outcome.text + QStringLiteral(": ") + outcome.informative);
}
