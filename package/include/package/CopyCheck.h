#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "package/PackageError.h"

namespace PackageIO {

// Checks the image streams of a package file while the file is still being written (the private
// copy an update reads from), so that the check's decoding overlaps the copy and whatever comes
// after it instead of following it: each stream, from the one after the package header on to the
// table of contents, is read through the file as its bytes arrive and decompressed whole, exactly
// as a reader of the finished package would read the stream that starts there.
//
// A verdict is only ever given for a file that reached the size announced at the start, so that
// the bytes checked and their scrambling key are those of the package opened afterwards.
// A stream whose header cannot be taken, or that is damaged, ends the walk: the streams after it
// are left to the reader, as is a stream that would take what the streams checked announce past
// PackageFormat::kMaxImageCheckedAhead (it is not decoded before its partition is known).
// The file is read through a descriptor of its own, with pread only.
class CopyCheck {
public:
    // Starts on a thread of its own; `fd` is duplicated (the caller's may be closed at any time)
    // and `size` is the file's size once complete. A descriptor that cannot be duplicated gives
    // a check that never answers.
    CopyCheck(int fd, uint64_t size);
    // Stops reading, however far it got, and waits for its thread.
    ~CopyCheck();

    CopyCheck(const CopyCheck&) = delete;
    CopyCheck& operator=(const CopyCheck&) = delete;

    // The first `bytes` of the file are written (only ever more of it).
    void arrived(uint64_t bytes);
    // No more is written; `whole`: the file holds exactly the size given at the start.
    void ended(bool whole);

    // Waits for the walk to end (and for ended()), then: true with the verdict on the stream
    // that starts at `offset` and the size it announced, when that stream was read and the file
    // was whole; false otherwise (the caller reads the stream itself).
    bool verdictAt(uint64_t offset, packageResult_t& verdict, unsigned long long& total);

private:
    class ArrivingFile;
    struct Verdict {
        uint64_t offset;
        packageResult_t result;
        unsigned long long total;
    };

    void walk();
    // Blocks until [0, end) has arrived, the copy ended or the check is stopped; the bytes
    // available below `end` then.
    uint64_t waitFor(uint64_t end);

    const uint64_t mSize;
    int mFd;
    std::mutex mMutex;
    std::condition_variable mChanged;
    uint64_t mArrived = 0;             // guarded by mMutex
    bool mEnded = false;               // guarded by mMutex
    bool mWhole = false;               // guarded by mMutex
    std::atomic<bool> mStopping{false}; // set under mMutex, read anywhere
    bool mWalked = false;              // guarded by mMutex
    std::vector<Verdict> mVerdicts;    // guarded by mMutex
    std::thread mThread;
};

} // namespace PackageIO
