/*
 * Resets a disk to factory settings on a worker thread: users, network settings, device name, then
 * the ConfLog image. Each step runs only while mError is 0, so the first failure skips the rest,
 * and steps already done are not undone.
 */
#include "updater/core/cPellixResetThread.h"

#include <QCoreApplication>

#include "updater/core/UpdaterRules.h"

using VarnoPellix::partConfLog;

cPellixResetThread::~cPellixResetThread()
{
    // run() uses this object's members, and the base destructor closes the disk, so the thread
    // must have ended before either goes.
    wait();
}

void cPellixResetThread::run()
{
    // Returning before BeginOperation leaves no history entry and keeps the error from the
    // opening.
    if (!mDrive.isOpen())
        return;

    mProgress = 0;
    emit signal_SetProgress(0);
    mError = 0;
    BeginOperation("reset", QCoreApplication::translate("cPellixThread", "Resetting the settings of the Pellix disk '%1' (%2)")
                                .arg(QString::fromStdString(mDeviceName), mDisk.device));

    // The image is the one part of a reset that can be damaged; check it before the users go.
    if (!CheckImage(partConfLog, "ConfLog", true))
        mError = kConfLogFailed;

    if (mError == 0) {
        SetMessage(QCoreApplication::translate("cPellixThread", "Clearing users list"));
        if (const VarnoIODevice::writeCheck_t written = mDrive.removeAllUsers(); written) {
            mProgress = 30;
            emit signal_SetProgress(30);
        } else {
            Fail(kUsersFailed, WriteFailure(failureStep::kUsers, written, 0, kUserDatabaseName));
        }
    }

    if (mError == 0) {
        SetMessage(QCoreApplication::translate("cPellixThread", "Reset network settings"));
        if (const VarnoIODevice::writeCheck_t written = mDrive.setNetworkConf(
                VarnoPellix::kFactoryDHCP, kDefaultAddress, kDefaultNetmask, kDefaultGateway, kDefaultWins, {});
            written) {
            mProgress = 60;
            emit signal_SetProgress(60);
        } else {
            Fail(kNetworkFailed, WriteFailure(failureStep::kNetwork, written, 0, kNetworkRecordName));
        }
    }

    if (mError == 0) {
        SetMessage(QCoreApplication::translate("cPellixThread", "Reset device name"));
        if (const VarnoIODevice::writeCheck_t written = mDrive.setName(kDefaultName); written) {
            mProgress = 70;
            emit signal_SetProgress(70);
        } else {
            Fail(kNameFailed, WriteFailure(failureStep::kName, written, 0, kNetworkRecordName));
        }
    }

    // The image gets the progress left over: 100 - 70 = 30. It is forced, so versions are not
    // compared, but a package without ConfLog skips it and still succeeds.
    if (mError == 0) {
        if (!UpdatePellix(partConfLog, "ConfLog", true, 100 - mProgress))
            mError = kConfLogFailed;
    }

    // Reached after success and failure alike, so the disk is closed either way.
    mDrive.closeDevice();
    const AlertTexts outcome = mError == 0 ? resetSuccess() : resetFailure(mError);
    EndOperation(outcome.text + QStringLiteral(": ") + outcome.informative);
}
