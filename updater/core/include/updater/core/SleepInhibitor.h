#pragma once

#include <QString>

// Keeps the computer from sleeping, shutting down or going idle while a disk is written: a
// systemd-logind inhibitor lock ("sleep:shutdown:idle", mode "block") taken over the system bus,
// held as the descriptor logind hands back and let go by closing it.
class SleepInhibitor {
public:
    // Asks logind for the lock; `why` names the disk and the operation. Waits at most a few
    // seconds for an answer. Without logind (a container, a minimal system) nothing is held and
    // problem() says why.
    explicit SleepInhibitor(const QString& why);
    // Closes the descriptor, which ends the lock.
    ~SleepInhibitor();
    SleepInhibitor(const SleepInhibitor&) = delete;
    SleepInhibitor& operator=(const SleepInhibitor&) = delete;

    bool held() const { return mFd >= 0; }
    // Why no lock is held, in words; empty while one is.
    const QString& problem() const { return mProblem; }

    static constexpr const char* kWho = "Pellix updater";
    static constexpr const char* kWhat = "sleep:shutdown:idle";

private:
    int mFd = -1;
    QString mProblem;
};
