#pragma once

#include <mutex>
#include <vector>

namespace VarnoEmulator {

// How the emulated drives tell their monitors that one came or went: each monitor subscribes an
// eventfd, and every attach and detach adds one to each of them. Safe from any thread.
class EmulatedChangeSignal {
public:
    void subscribe(int eventFd);
    void unsubscribe(int eventFd);
    void notify();

private:
    std::mutex mMutex;
    std::vector<int> mEventFds;
};

} // namespace VarnoEmulator
