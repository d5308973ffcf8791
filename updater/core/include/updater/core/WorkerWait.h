#pragma once

#include <chrono>

#include <QDeadlineTimer>

// The bound on an owner's wait for its worker's thread, and what happens when it runs out.
//
// A worker whose disk falls silent ends within two command timeouts of its last progress (the
// SCSI layer gives up on a drive after two timeouts in a row, and every later command fails at
// once), so a worker still running past kWorkerEndDeadline is either making progress through a
// long write or stuck outside the disk. Either way its owner keeps waiting: the worker reads the
// package and writes the disk, both of which the owner would free on giving up, and a write
// stopped halfway leaves a half-written firmware image. The deadline states the bound and makes
// an overrun visible in the log; it never lets anything go under a running worker.
std::chrono::milliseconds workerEndDeadline();

// Says in the log that `owner` still waits for its worker past `deadline`, and why it goes on.
void reportWorkerOverrun(const char* owner, std::chrono::milliseconds deadline);

// Waits for `worker` (a QThread, or a cPellixThread, whose wait() also orders its result fields
// before the caller's reads) to end: up to `deadline`, then, said in the log, for as long as it
// takes. True when the deadline ran out.
template <class Thread>
bool waitForWorkerEnd(Thread& worker, const char* owner, std::chrono::milliseconds deadline = workerEndDeadline())
{
    if (worker.wait(QDeadlineTimer(deadline.count())))
        return false;
    reportWorkerOverrun(owner, deadline);
    worker.wait(QDeadlineTimer(QDeadlineTimer::Forever));
    return true;
}
