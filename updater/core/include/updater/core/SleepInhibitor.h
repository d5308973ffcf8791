#pragma once

#include <QString>

// Keeps the computer from sleeping, shutting down or going idle while a disk is written: a
// systemd-logind inhibitor lock (mode "block") taken over the system bus, held as the descriptor
// logind hands back and let go by closing it.
//
// A sleep lock alone does not hold a laptop whose lid is closed: logind's
// LidSwitchIgnoreInhibited= (yes by default) and its key settings suspend or power off through
// every sleep and shutdown lock when logind handles the lid or the key itself. Only the
// low-level locks on the lid switch and the power, suspend and hibernate keys are always
// honoured, so they are taken as well: while the lock is held, logind does nothing when the lid
// closes or one of those keys is pressed.
class SleepInhibitor {
public:
    // Asks logind for the lock; `why` names the disk and the operation. Waits at most a few
    // seconds for an answer. Without logind (a container, a minimal system) nothing is held and
    // problem() says why. Where logind refuses the lid and key locks (a session that may not
    // take them) the sleep lock alone is taken and keysProblem() says so.
    explicit SleepInhibitor(const QString& why);
    // Closes the descriptor, which ends the lock.
    ~SleepInhibitor();
    SleepInhibitor(const SleepInhibitor&) = delete;
    SleepInhibitor& operator=(const SleepInhibitor&) = delete;

    bool held() const { return mFd >= 0; }
    // Why no lock is held, in words; empty while one is.
    const QString& problem() const { return mProblem; }
    // Why the lid and the keys are not held although sleep is; empty otherwise.
    const QString& keysProblem() const { return mKeysProblem; }

    static constexpr const char* kWho = "Pellix updater";
    static constexpr const char* kWhat =
        "sleep:shutdown:idle:handle-lid-switch:handle-power-key:handle-suspend-key:handle-hibernate-key";
    // What is asked for when logind refuses kWhat.
    static constexpr const char* kSleepOnly = "sleep:shutdown:idle";

private:
    // One Inhibit call: the descriptor kept, or -1 with the reason in `problem` and, in
    // `refused`, whether logind itself answered no (rather than not being there to ask).
    static int inhibit(const char* what, const QString& why, QString& problem, bool* refused = nullptr);

    int mFd = -1;
    QString mProblem;
    QString mKeysProblem;
};
