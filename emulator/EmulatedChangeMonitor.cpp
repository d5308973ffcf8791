/*
 * Wakes a waiter when the set of emulated drives may have changed, and tells it on request whether
 * that happened. One epoll descriptor gathers two sources: an eventfd subscribed to the shared
 * change signal and, when a folder is given, an inotify watch on it. TakeChanges drains both
 * without blocking, after which the epoll descriptor stays quiet until the next change.
 */
#include "emulator/EmulatedChangeMonitor.h"

#include <cerrno>
#include <cstdint>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace VarnoEmulator {

namespace {

bool watchForReading(int epoll, int fd)
{
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    return ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) == 0;
}

} // namespace

EmulatedChangeMonitor::EmulatedChangeMonitor(const std::shared_ptr<EmulatedChangeSignal>& signal,
                                             const std::string& folder)
    : mSignal(signal)
{
    mEpoll = ::epoll_create1(EPOLL_CLOEXEC);
    mEvent = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (mEpoll < 0 || mEvent < 0 || !watchForReading(mEpoll, mEvent)) {
        if (mEpoll >= 0)
            ::close(mEpoll);
        mEpoll = -1;
        return;
    }
    mSignal->subscribe(mEvent);
    if (folder.empty())
        return;
    mFolder = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // Whatever makes an image appear whole (a link, a move, the end of a write) or go.
    const uint32_t mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB;
    if (mFolder < 0 || ::inotify_add_watch(mFolder, folder.c_str(), mask) < 0 || !watchForReading(mEpoll, mFolder)) {
        if (mFolder >= 0)
            ::close(mFolder);
        // Without a working watch the monitor still reports signalled changes; it just does not
        // see the folder.
        mFolder = -1;
    }
}

EmulatedChangeMonitor::~EmulatedChangeMonitor()
{
    if (mEvent >= 0) {
        // Unsubscribed before the close, so that notify does not write to a descriptor number that
        // is closed or already reused.
        mSignal->unsubscribe(mEvent);
        ::close(mEvent);
    }
    if (mFolder >= 0)
        ::close(mFolder);
    if (mEpoll >= 0)
        ::close(mEpoll);
}

bool EmulatedChangeMonitor::TakeChanges()
{
    if (mEpoll < 0)
        return false;
    bool changed = false;
    uint64_t count = 0;
    // The read resets the counter to zero, so several notifications since the last call count as
    // one change.
    if (::read(mEvent, &count, sizeof count) == sizeof count && count > 0)
        changed = true;
    if (mFolder >= 0) {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(mFolder, buffer, sizeof buffer);
            if (n <= 0)
                break; // EAGAIN: nothing more
            changed = true;
        }
    }
    return changed;
}

} // namespace VarnoEmulator
