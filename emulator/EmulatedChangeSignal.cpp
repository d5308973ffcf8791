/*
 * Passes one notification on to any number of subscribed eventfds. The mutex covers the writes
 * too, so once unsubscribe has returned, notify no longer touches that descriptor and its owner
 * may close it.
 */
#include "emulator/EmulatedChangeSignal.h"

#include <algorithm>
#include <cstdint>
#include <unistd.h>

namespace VarnoEmulator {

void EmulatedChangeSignal::subscribe(int eventFd)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mEventFds.push_back(eventFd);
}

void EmulatedChangeSignal::unsubscribe(int eventFd)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mEventFds.erase(std::remove(mEventFds.begin(), mEventFds.end(), eventFd), mEventFds.end());
}

void EmulatedChangeSignal::notify()
{
    std::lock_guard<std::mutex> lock(mMutex);
    const uint64_t one = 1;
    for (int fd : mEventFds)
        [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one); // a full counter is news enough
}

} // namespace VarnoEmulator
