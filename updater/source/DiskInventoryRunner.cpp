#include "updater/window/DiskInventoryRunner.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "scsilib/ScsiDrivesManager.h"

// What the inventory's thread and the runner share. The thread owns a reference, so a job
// left behind by a runner that went away ends on its own.
struct DiskInventoryRunner::Job {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    DiskInventory result;
    DiskInventoryRunner* receiver = nullptr; // cleared when the runner goes
    std::thread thread;
};

DiskInventoryRunner::DiskInventoryRunner(const VarnoScsiLib::spScsiRegistry& registry, QObject* parent)
    : QObject(parent), mRegistry(registry)
{
}

DiskInventoryRunner::~DiskInventoryRunner()
{
    if (!mJob)
        return;
    std::unique_lock<std::mutex> lock(mJob->mutex);
    mJob->receiver = nullptr;
    const bool done = mJob->ended.wait_for(lock, kEndWait, [this] { return mJob->done; });
    lock.unlock();
    // A drive that does not answer must not keep the program from ending: the thread holds
    // what it uses and finishes (or is ended with the process) without the runner.
    if (done)
        mJob->thread.join();
    else
        mJob->thread.detach();
}

void DiskInventoryRunner::start()
{
    if (mJob) {
        mAgain = true;
        return;
    }
    mAgain = false;
    auto job = std::make_shared<Job>();
    job->receiver = this;
    mJob = job;
    // The manager is made here, so that the thread touches no object of the window.
    VarnoScsiLib::ScsiDrivesManager manager =
        mRegistry ? VarnoScsiLib::ScsiDrivesManager(mRegistry) : VarnoScsiLib::ScsiDrivesManager();
    job->thread = std::thread([job, manager = std::move(manager)]() mutable {
        DiskInventory inventory = takeDiskInventory(manager);
        manager.Clean();
        std::lock_guard<std::mutex> lock(job->mutex);
        job->result = std::move(inventory);
        job->done = true;
        job->ended.notify_all();
        if (job->receiver)
            QMetaObject::invokeMethod(job->receiver, &DiskInventoryRunner::collect, Qt::QueuedConnection);
    });
}

void DiskInventoryRunner::collect()
{
    if (!mJob)
        return;
    mJob->thread.join();
    const DiskInventory inventory = std::move(mJob->result);
    mJob.reset();
    if (mAgain) {
        // What was found is already old: the fresh one replaces it.
        start();
        return;
    }
    emit finished(inventory);
}
