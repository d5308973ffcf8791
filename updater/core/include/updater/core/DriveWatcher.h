#pragma once

#include <chrono>

#include <QObject>
#include <QTimer>

#include "updater/core/Debounce.h"
#include "scsilib/ScsiPlatform.h"

class QSocketNotifier;

// Tells when drives came or went, on the thread that owns it: the registry's change monitor
// read through the event loop, a burst of announcements (a disk plugged in brings several)
// made into one drivesChanged() once they have been quiet for a moment.
class DriveWatcher : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kQuiet{300};
    static constexpr std::chrono::milliseconds kLongestWait{2000};

    // Watches the drives of `registry` (the process's registry when empty).
    explicit DriveWatcher(const VarnoScsiLib::spScsiRegistry& registry, QObject* parent = nullptr);
    ~DriveWatcher() override;

    // False when the system gives no notifications (no udev, say): no change is ever told.
    bool isWatching() const { return mNotifier != nullptr; }
    // Whether a change has been seen that drivesChanged() has not told yet.
    bool isPending() const { return mDebounce.pending(); }

signals:
    void drivesChanged();

private:
    void readMonitor();
    void timerEnded();
    void schedule();

    VarnoScsiLib::spScsiChangeMonitor mMonitor;
    QSocketNotifier* mNotifier = nullptr;
    QTimer mTimer;
    Debounce mDebounce{kQuiet, kLongestWait};
};
