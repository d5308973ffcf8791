#include "package/ChunkWorkers.h"

#include <sched.h>
#include <system_error>

namespace PackageIO {

unsigned ChunkWorkers::processorCount()
{
    // The affinity mask, not the machine: a container or taskset may give us fewer processors.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0)
            return unsigned(n);
    }
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? n : 1;
}

ChunkWorkers::ChunkWorkers(unsigned threads)
{
    const unsigned wanted = threads == 0 ? processorCount() : threads;
    try {
        for (unsigned i = 0; i < wanted; ++i)
            mThreads.emplace_back([this, i] { run(i); });
    } catch (const std::system_error&) {
        // Fewer threads than asked (or none: post() then runs jobs itself) still do the work.
    }
}

ChunkWorkers::~ChunkWorkers()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStopping = true;
    }
    mWake.notify_all();
    for (std::thread& thread : mThreads)
        thread.join();
}

unsigned ChunkWorkers::count() const
{
    return mThreads.empty() ? 1 : unsigned(mThreads.size());
}

void ChunkWorkers::post(Job job)
{
    if (mThreads.empty()) {
        job(0);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mJobs.push_back(std::move(job));
    }
    mWake.notify_one();
}

void ChunkWorkers::run(unsigned worker)
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mMutex);
            mWake.wait(lock, [this] { return mStopping || !mJobs.empty(); });
            if (mJobs.empty())
                return; // stopping, and nothing left to do
            job = std::move(mJobs.front());
            mJobs.pop_front();
        }
        job(worker);
    }
}

} // namespace PackageIO
