#include "updater/window/TerminationSignals.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace {

constexpr int kSignals[3] = {SIGTERM, SIGINT, SIGHUP};

// The write end of the pipe of the object that holds the handlers; -1 when none does. An
// atomic of this size is lock-free, so the handler may read it.
std::atomic<int> gWriteEnd{-1};

void forwardSignal(int signal)
{
    const int saved = errno;
    const int fd = gWriteEnd.load();
    if (fd >= 0) {
        const char byte = static_cast<char>(signal);
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    if (gWriteEnd.load() >= 0)
        return;
    // Non-blocking both ways: a burst of signals never blocks the handler on a full pipe, and
    // the reader drains what is there and stops.
    if (::pipe2(mPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        mPipe[0] = mPipe[1] = -1;
        return;
    }
    mNotifier = new QSocketNotifier(mPipe[0], QSocketNotifier::Read, this);
    connect(mNotifier, &QSocketNotifier::activated, this, &TerminationSignals::readPending);
    gWriteEnd.store(mPipe[1]);

    struct sigaction action {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i)
        sigaction(kSignals[i], &action, &mPrevious[i]);
    mInstalled = true;
}

TerminationSignals::~TerminationSignals()
{
    if (mInstalled) {
        for (int i = 0; i < 3; ++i)
            sigaction(kSignals[i], &mPrevious[i], nullptr);
        gWriteEnd.store(-1);
    }
    delete mNotifier;
    for (int fd : mPipe) {
        if (fd >= 0)
            ::close(fd);
    }
}

void TerminationSignals::readPending()
{
    char bytes[16];
    for (;;) {
        const ssize_t n = ::read(mPipe[0], bytes, sizeof bytes);
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n; ++i)
            emit received(static_cast<unsigned char>(bytes[i]));
    }
}
