#pragma once

#include <vector>

#include <QString>

#include "updater/core/cPellixThread.h"
#include "support/core_application.h"

// What a worker emitted, in order.
struct Emitted {
    std::vector<int> progress;
    std::vector<QString> messages;
};

// Runs a worker to its end and returns what it emitted, in order.
inline Emitted runWorker(cPellixThread& worker)
{
    Emitted emitted;
    QObject::connect(&worker, &cPellixThread::signal_SetProgress, &worker,
                     [&emitted](int value) { emitted.progress.push_back(value); }, Qt::DirectConnection);
    QObject::connect(&worker, &cPellixThread::signal_SetMessage, &worker,
                     [&emitted](const QString& text) { emitted.messages.push_back(text); },
                     Qt::DirectConnection);
    worker.start();
    waitForThread(worker, "the worker");
    return emitted;
}
