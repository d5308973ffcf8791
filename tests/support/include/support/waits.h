#pragma once

// Every wait of a test ends by a deadline. A program a test started is killed at its deadline
// and the test fails; a thread of the test's own process that has not ended by then is a hang
// the test cannot recover from (the thread still uses the test's objects), so the process ends
// there, saying which wait it was, instead of blocking ctest until its own timeout.

#include <chrono>
#include <functional>
#include <future>
#include <thread>

// How long a test waits for a program, a worker or a thread: far beyond what the slowest of the
// suite needs, even under the sanitizers, and short of ctest's own limit.
inline constexpr std::chrono::milliseconds kWaitLimit{std::chrono::minutes(5)};

// Checks `done` every few milliseconds until it holds or `limit` has passed; whether it holds.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

// Ends the process for a wait that did not end by its deadline; `what` says which.
[[noreturn]] void abortHungTest(const char* what, std::chrono::milliseconds limit);

// A thread a test starts (a server's loop) and joins with a deadline.
class TestThread {
public:
    TestThread() = default;
    explicit TestThread(std::function<void()> body);
    // Joins a thread still running, within the limit.
    ~TestThread();
    TestThread(TestThread&&) = default;
    TestThread& operator=(TestThread&& other);

    bool joinable() const { return mThread.joinable(); }
    // Waits at most `limit` for the thread to end, then joins it.
    void join(std::chrono::milliseconds limit = kWaitLimit);

private:
    std::thread mThread;
    std::future<void> mEnded;
};
