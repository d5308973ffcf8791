#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "package/ChunkWorkers.h"

namespace PackageIO {

// The ordered chunk pipeline of the package writer and the stream reader: the posting thread
// hands chunks to the workers in stream order and takes them back in that same order, whatever
// order the workers finish in, so that the device is only ever read or written by the posting
// thread, chunk after chunk, as one thread would. Slots are recycled: a stream of any length
// costs only as many slots as were ever in flight at once.
//
// Everything but the posted work runs on the posting thread.
template <typename Slot>
class OrderedChunks {
public:
    // `threads` 0: one per processor.
    explicit OrderedChunks(unsigned threads = 0) : mWorkers(threads) {}
    // The workers end first (their destructor runs what is still queued), then the slots go.
    ~OrderedChunks() = default;

    OrderedChunks(const OrderedChunks&) = delete;
    OrderedChunks& operator=(const OrderedChunks&) = delete;

    // Worker indices run from 0 to workerCount() - 1.
    unsigned workerCount() const { return mWorkers.count(); }

    // Chunks posted and not yet taken back.
    size_t inFlight() const { return mInFlight.size(); }
    bool empty() const { return mInFlight.empty(); }

    // A slot to fill before it is posted: a recycled one, or a new one.
    std::unique_ptr<Slot> spare()
    {
        if (mSpare.empty())
            return std::make_unique<Slot>();
        std::unique_ptr<Slot> slot = std::move(mSpare.back());
        mSpare.pop_back();
        return slot;
    }
    // Takes back a slot from spare() that is not posted after all.
    void recycle(std::unique_ptr<Slot> slot) { mSpare.push_back(std::move(slot)); }
    // Frees the recycled slots (and what they hold), each first shown to `each`.
    template <typename Each>
    void dropSpares(Each&& each)
    {
        for (const std::unique_ptr<Slot>& slot : mSpare)
            each(*slot);
        mSpare.clear();
    }

    // Queues `slot` behind the chunks in flight and runs `work(slot, worker)` on a worker.
    // `work` must touch nothing the posting thread uses until the slot is taken back.
    template <typename Work>
    void post(std::unique_ptr<Slot> slot, Work work)
    {
        mInFlight.push_back(Entry{std::move(slot), false});
        Entry* entry = &mInFlight.back(); // a deque keeps its elements where they are on push_back
        mWorkers.post([this, entry, work = std::move(work)](unsigned worker) mutable {
            work(*entry->slot, worker);
            {
                std::lock_guard<std::mutex> lock(mMutex);
                entry->done = true;
            }
            mDone.notify_all();
        });
    }

    // The oldest chunk in flight, once its work has run: everything the work wrote is then
    // visible here. Not on an empty pipeline.
    Slot& front()
    {
        Entry& entry = mInFlight.front();
        std::unique_lock<std::mutex> lock(mMutex);
        mDone.wait(lock, [&entry] { return entry.done; });
        return *entry.slot;
    }

    // Recycles the oldest chunk, taken with front().
    void popFront()
    {
        mSpare.push_back(std::move(mInFlight.front().slot));
        mInFlight.pop_front();
    }

    // Waits for every chunk in flight and recycles them all.
    void clear()
    {
        {
            std::unique_lock<std::mutex> lock(mMutex);
            for (const Entry& entry : mInFlight)
                mDone.wait(lock, [&entry] { return entry.done; });
        }
        while (!mInFlight.empty()) {
            mSpare.push_back(std::move(mInFlight.front().slot));
            mInFlight.pop_front();
        }
    }

private:
    struct Entry {
        std::unique_ptr<Slot> slot;
        bool done; // guarded by mMutex
    };

    std::mutex mMutex;
    std::condition_variable mDone;
    std::deque<Entry> mInFlight; // in stream order
    std::vector<std::unique_ptr<Slot>> mSpare;
    // Last, so that its threads are gone before anything their jobs use.
    ChunkWorkers mWorkers;
};

} // namespace PackageIO
