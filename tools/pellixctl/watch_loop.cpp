#include "pellixctl/watch_loop.h"
#include "pellixctl/words.h"
#include "pellixctl/exit_status.h"
#include "pellixctl/output.h"

#include <csignal>
#include <cstdio>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include "updater/core/DriveWatcher.h"
#include "pellixctl/operation_support.h"

namespace pellixctl {

namespace {

// SIGINT and SIGTERM, blocked for the process and read through a descriptor, for as long as it
// lives: the event loop takes them like any other event, and no handler shares state with it.
class TerminationSignals {
public:
    TerminationSignals()
    {
        sigemptyset(&mSet);
        sigaddset(&mSet, SIGINT);
        sigaddset(&mSet, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &mSet, &mPrevious);
        mFd = ::signalfd(-1, &mSet, SFD_NONBLOCK | SFD_CLOEXEC);
    }
    ~TerminationSignals()
    {
        if (mFd >= 0)
            ::close(mFd);
        pthread_sigmask(SIG_SETMASK, &mPrevious, nullptr);
    }
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    int descriptor() const { return mFd; }
    void take()
    {
        signalfd_siginfo info;
        while (::read(mFd, &info, sizeof info) == sizeof info) {
        }
    }

private:
    sigset_t mSet;
    sigset_t mPrevious;
    int mFd = -1;
};

} // namespace

int watchDrives(const std::function<bool()>& ready, const std::function<void()>& changed)
{
    // Blocked before the application object starts any thread, so that every thread leaves
    // the signals to the descriptor.
    TerminationSignals termination;
    if (termination.descriptor() < 0) {
        report(say(Words::tr("cannot watch for SIGINT and SIGTERM")));
        return kExitFailure;
    }
    const std::unique_ptr<QCoreApplication> application = makeApplication();
    DriveWatcher watcher{VarnoScsiLib::spScsiRegistry()};
    if (!watcher.isWatching()) {
        report(say(Words::tr("cannot watch: this system does not announce disks coming and going (no udev)")));
        return kExitFailure;
    }
    QSocketNotifier notifier(termination.descriptor(), QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&termination] {
        termination.take();
        QCoreApplication::quit();
    });
    QObject::connect(&watcher, &DriveWatcher::drivesChanged, changed);
    if (!ready())
        return kExitFailure;
    QCoreApplication::exec();
    return 0;
}

} // namespace pellixctl
