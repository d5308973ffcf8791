/*
 * Bounds the waits of tests: waitUntil polls a condition and returns false at its deadline,
 * whereas a TestThread that overruns aborts the process, because a running std::thread cannot be
 * stopped from outside. The thread's body fulfils a promise when it finishes, and join waits on
 * the matching future before joining.
 */
#include "support/waits.h"

#include <cstdio>
#include <cstdlib>

void abortHungTest(const char* what, std::chrono::milliseconds limit)
{
    std::fprintf(stderr, "%s did not end within %lld ms: the test hangs\n", what,
                 static_cast<long long>(limit.count()));
    std::fflush(stderr);
    std::abort();
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TestThread::TestThread(std::function<void()> body)
{
    std::promise<void> ended;
    mEnded = ended.get_future();
    mThread = std::thread([body = std::move(body), ended = std::move(ended)]() mutable {
        body();
        ended.set_value();
    });
}

TestThread::~TestThread()
{
    if (joinable())
        join();
}

TestThread& TestThread::operator=(TestThread&& other)
{
    // Assigning over a joinable std::thread would call std::terminate, so the old thread is joined
    // first.
    if (joinable())
        join();
    mThread = std::move(other.mThread);
    mEnded = std::move(other.mEnded);
    return *this;
}

void TestThread::join(std::chrono::milliseconds limit)
{
    if (mEnded.valid() && mEnded.wait_for(limit) != std::future_status::ready)
        abortHungTest("a thread of the test", limit);
    mThread.join();
}
