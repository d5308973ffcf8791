#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace PackageIO {

// A few threads for the work on chunks that needs no device: compressing and decompressing.
// Jobs run in any order on any worker; each is told which worker runs it, so that it can use
// that worker's own encoder or decoder. Whoever posts a job waits for it in its own way.
class ChunkWorkers {
public:
    using Job = std::function<void(unsigned worker)>;

    // `threads` 0: one per processor. When no thread can be started, post() runs the job itself.
    explicit ChunkWorkers(unsigned threads = 0);
    // Runs every job still queued, then ends the threads.
    ~ChunkWorkers();

    ChunkWorkers(const ChunkWorkers&) = delete;
    ChunkWorkers& operator=(const ChunkWorkers&) = delete;

    // Worker indices run from 0 to count() - 1; count() is at least 1.
    unsigned count() const;
    void post(Job job);

    // Processors this process may use, at least 1.
    static unsigned processorCount();

private:
    void run(unsigned worker);

    std::mutex mMutex;
    std::condition_variable mWake;
    std::deque<Job> mJobs;
    bool mStopping = false;
    std::vector<std::thread> mThreads;
};

} // namespace PackageIO
