#pragma once

// The application object of a test that drives the workers without a window, and the waits of
// such a test on Qt's threads and events, each ended by a deadline (see waits.h).

#include <chrono>
#include <functional>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include "support/waits.h"

// The one application object of a test process that drives the workers without a window: a
// QCoreApplication, unless the process already has an application (a window test's).
inline void testCoreApp()
{
    static int argc = 1;
    static char name[] = "pellix-tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// Lets the events of this thread run until `done` or the deadline; whether `done`.
inline bool runEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const QDeadlineTimer deadline(limit);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return done();
}

// Waits for a started thread (a worker) to finish.
// A template, so that a worker is waited for through its own wait(), which orders what its run()
// wrote before the caller's reads in a way ThreadSanitizer sees (QThread's own does not).
template <class Thread>
void waitForThread(Thread& thread, const char* what, std::chrono::milliseconds limit = kWaitLimit)
{
    if (!thread.wait(QDeadlineTimer(limit)))
        abortHungTest(what, limit);
}

// Lets the events of this thread run until `object` is destroyed (the window deletes its worker
// once the worker has finished and its result has been shown).
inline void waitForDestroyed(QObject* object, const char* what, std::chrono::milliseconds limit = kWaitLimit)
{
    const QPointer<QObject> watched(object);
    if (!watched)
        return;
    QEventLoop loop;
    QObject::connect(object, &QObject::destroyed, &loop, &QEventLoop::quit);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &loop, &QEventLoop::quit);
    watchdog.start(limit);
    loop.exec();
    if (watched)
        abortHungTest(what, limit);
}
