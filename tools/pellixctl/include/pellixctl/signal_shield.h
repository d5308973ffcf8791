#pragma once

#include <csignal>
#include <cstddef>
#include <unistd.h>

namespace pellixctl {

// While a worker writes, an interrupt, hang-up or termination request would leave the disk
// with half an image: those signals only print a note until the worker has ended, as the window
// waits for its worker before it quits.
class SignalShield {
public:
    SignalShield()
    {
        struct sigaction action {};
        action.sa_handler = &SignalShield::note;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (size_t i = 0; i < kCount; ++i)
            ::sigaction(kSignals[i], &action, &mSaved[i]);
    }
    ~SignalShield()
    {
        for (size_t i = 0; i < kCount; ++i)
            ::sigaction(kSignals[i], &mSaved[i], nullptr);
    }
    SignalShield(const SignalShield&) = delete;
    SignalShield& operator=(const SignalShield&) = delete;

private:
    static void note(int)
    {
        static const char text[] =
            "\npellixctl: the disk is being written and cannot be interrupted now; "
            "the operation ends on its own\n";
        const ssize_t ignored = ::write(STDERR_FILENO, text, sizeof text - 1);
        (void)ignored;
    }

    static constexpr size_t kCount = 4;
    static constexpr int kSignals[kCount] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    struct sigaction mSaved[kCount];
};

} // namespace pellixctl
