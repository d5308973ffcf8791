/*
 * Brackets one write operation: building the object takes a sleep inhibitor and then reports the
 * start to the history and the journal, and end() reports the outcome to both and lets the
 * computer sleep again. The ids chosen at the start tie the two reports together. Problems met at
 * the start become notes for the caller and do not stop the operation.
 */
#include "updater/core/OperationRecord.h"

#include <QCoreApplication>
#include <QUuid>

#include "updater/core/OperationJournal.h"
#include "updater/core/SleepInhibitor.h"

OperationRecord::OperationRecord(const OperationHistory::Start& start, const QString& description, QStringList& notes)
    : mInhibitor(std::make_unique<SleepInhibitor>(description))
    , mStart(start)
{
    // Said once, before the first write: the owner who closes the lid must know it stays on.
    if (!mInhibitor->held())
        notes << QCoreApplication::translate("cPellixThread", "The computer is not kept awake during the write: %1")
                     .arg(mInhibitor->problem());
    else if (!mInhibitor->keysProblem().isEmpty())
        notes << QCoreApplication::translate("cPellixThread",
                                             "The computer is kept awake until the write is over, but closing the lid or "
                                             "pressing the power or sleep key may still stop it: %1")
                     .arg(mInhibitor->keysProblem());
    else
        notes << QCoreApplication::translate("cPellixThread",
                                             "The computer is kept awake until the write is over: closing the lid or "
                                             "pressing the power or sleep key does not stop it.");
    QString problem;
    mHistoryId = OperationHistory::recordStart(start, &problem);
    // An empty id that comes without a problem text adds no note.
    if (mHistoryId.isEmpty() && !problem.isEmpty())
        notes << QCoreApplication::translate("cPellixThread", "The operation is not recorded in the history: %1")
                     .arg(problem);
    // The history's id where there is one, so that the journal and the history name the same
    // operation alike.
    mJournalId = mHistoryId.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : mHistoryId;
    OperationJournal::send(OperationJournal::startEntry(mStart, mJournalId));
}

// Defaulted here, where SleepInhibitor is a complete type, as the unique_ptr's deleter needs.
// Without end(), destruction releases the inhibitor but reports no outcome.
OperationRecord::~OperationRecord() = default;

void OperationRecord::end(const OperationHistory::End& end)
{
    // The first outcome stands; later calls do nothing.
    if (mEnded)
        return;
    mEnded = true;
    // The id is empty here if the start gave none; mJournalId is then a fresh UUID.
    OperationHistory::recordEnd(mHistoryId, end);
    OperationJournal::send(OperationJournal::endEntry(mStart, end, mJournalId));
    // Released last, so the inhibitor outlives both reports.
    mInhibitor.reset();
}
