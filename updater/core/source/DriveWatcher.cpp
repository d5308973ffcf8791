/*
 * Turns bursts of drive changes into single drivesChanged() signals. The notifier calls
 * readMonitor() when the monitor's descriptor is readable; changes found there are noted in
 * mDebounce, and a single-shot timer runs until the moment it gives. timerEnded() then emits, or
 * waits again when that moment has moved on.
 */
#include "updater/core/DriveWatcher.h"

#include <algorithm>

#include <QSocketNotifier>

DriveWatcher::DriveWatcher(const VarnoScsiLib::spScsiRegistry& registry, QObject* parent) : QObject(parent)
{
    const VarnoScsiLib::spScsiRegistry watched = registry ? registry : VarnoScsiLib::GetPlatformRegistry();
    if (watched)
        mMonitor = watched->WatchDrives();
    mTimer.setSingleShot(true);
    mTimer.setTimerType(Qt::PreciseTimer);
    connect(&mTimer, &QTimer::timeout, this, &DriveWatcher::timerEnded);
    if (!mMonitor || mMonitor->Descriptor() < 0)
        return;
    mNotifier = new QSocketNotifier(mMonitor->Descriptor(), QSocketNotifier::Read, this);
    connect(mNotifier, &QSocketNotifier::activated, this, &DriveWatcher::readMonitor);
}

DriveWatcher::~DriveWatcher()
{
    // The notifier goes before the descriptor it watches.
    delete mNotifier;
    mNotifier = nullptr;
}

void DriveWatcher::readMonitor()
{
    if (!mMonitor->TakeChanges())
        return;
    mDebounce.note(Debounce::Clock::now());
    schedule();
}

void DriveWatcher::schedule()
{
    // Rounded up: rounded down, the timer could end before the moment is due and would have to
    // start again.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(mDebounce.dueAt() - Debounce::Clock::now());
    mTimer.start(std::max(wait, std::chrono::milliseconds(0)));
}

void DriveWatcher::timerEnded()
{
    if (mDebounce.takeDue(Debounce::Clock::now())) {
        emit drivesChanged();
        return;
    }
    if (mDebounce.pending())
        schedule(); // a later event moved the moment on
}
