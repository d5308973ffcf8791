/*
 * Covers one operation from start to end: the constructor takes a sleep inhibitor and records the
 * start in the history, `end` records the end under the same id and lets the inhibitor go. A
 * failure of either at the start only adds to `notes`.
 */
#include "updater/core/OperationRecord.h"

#include <QCoreApplication>

#include "updater/core/SleepInhibitor.h"

OperationRecord::OperationRecord(const OperationHistory::Start& start, const QString& description, QStringList& notes)
    : mInhibitor(std::make_unique<SleepInhibitor>(description))
{
    if (!mInhibitor->held())
        notes << QCoreApplication::translate("cPellixThread", "The computer is not kept awake during the write: %1")
                     .arg(mInhibitor->problem());
    QString problem;
    mHistoryId = OperationHistory::recordStart(start, &problem);
    if (mHistoryId.isEmpty() && !problem.isEmpty())
        notes << QCoreApplication::translate("cPellixThread", "The operation is not recorded in the history: %1")
                     .arg(problem);
}

OperationRecord::~OperationRecord() = default;

void OperationRecord::end(const OperationHistory::End& end)
{
    // A second call would record another end for the same id.
    if (mEnded)
        return;
    mEnded = true;
    OperationHistory::recordEnd(mHistoryId, end);
    mInhibitor.reset();
}
