#pragma once

#include <memory>

#include <QString>

#include "updater/core/OperationHistory.h"

class SleepInhibitor;

// The part of every operation's sequence around its writes, the same for an update, a reset and
// a restore: once the inputs are checked and before the first write, the computer is kept awake
// and the history's start line written; after the last write the end line (with the failure
// record) follows and the computer may sleep again. The start and the end also go to the
// systemd journal (OperationJournal). None of these can stop the operation: what went wrong is
// handed back as notes for the user.
class OperationRecord {
public:
    // Takes the sleep inhibitor for `description` and writes the start line. `notes` receives,
    // in the user's language, whether the computer is kept awake (and, when not, why) and
    // what else could not be done (the operation not recorded).
    OperationRecord(const OperationHistory::Start& start, const QString& description, QStringList& notes);
    // Lets the inhibitor go. An operation that never reached end() stays in the history (and in
    // the journal) as started and never ended, which is what it was.
    ~OperationRecord();
    OperationRecord(const OperationRecord&) = delete;
    OperationRecord& operator=(const OperationRecord&) = delete;

    // Writes the end line and the journal's end entry, once; later calls do nothing.
    void end(const OperationHistory::End& end);

private:
    std::unique_ptr<SleepInhibitor> mInhibitor;
    OperationHistory::Start mStart;
    QString mHistoryId;
    QString mJournalId;   // pairs the journal's start and end entries
    bool mEnded = false;
};
