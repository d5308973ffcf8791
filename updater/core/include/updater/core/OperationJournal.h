#pragma once

#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>

#include "updater/core/OperationHistory.h"

// Every operation's start and end as entries of the systemd journal, so that a service desk can
// collect the outcomes of many machines with the journal's own forwarding and select them by
// message ID and fields. Written where the journal runs (its socket,
// /run/systemd/journal/socket), and nowhere else, without a word: the journal is a copy for
// others, never a reason for an operation to stop or wait. A non-empty PELLIX_NO_JOURNAL in the
// environment sends nothing (the test suite sets it, so that its runs stay out of a developer's
// journal).
//
// The fields, each left out when there is nothing to say:
//   MESSAGE_ID               one of the three IDs below
//   MESSAGE, PRIORITY        a readable line in English (outside text escaped) and its level:
//                            6 (info) for a start, 5 (notice) for a success, 3 (err) for a failure
//   SYSLOG_IDENTIFIER        the program ("pellixctl", "pellix-updater")
//   PELLIX_OPERATION         "update", "reset", "backup" or "restore"
//   PELLIX_OPERATION_ID      the same in an operation's start and end (its history id when it has one)
//   PELLIX_DISK_UNIQUE_ID, PELLIX_DISK_NAME, PELLIX_DISK_MAC, PELLIX_DISK_DEVICE, PELLIX_DISK_KIND
//   PELLIX_DISK_VERSION      "1.2": the disk's version when it began, in an end the version now
//   PELLIX_PACKAGE_VERSION   "1.3": the package's (a restore: the backup's firmware)
//   PELLIX_PACKAGE_FILE      the package, the backup read or the backup written
// and in an end:
//   PELLIX_RESULT            "success" or "failure"
//   PELLIX_RESULT_CODE       the worker's code (0, or negative)
//   PELLIX_STEP, PELLIX_CAUSE, PELLIX_DETAIL   the failure record, as the history keeps it
//   PELLIX_IMAGES            the images written whole, "LinuxKernel,RootFS"
// Values from outside (names, details, paths) go in as they are: the journal keeps any bytes.
namespace OperationJournal {

// Fixed for good: a service desk's queries name them.
inline constexpr char kOperationStarted[] = "1820de22217f4c24b7b5306e4b19193a";
inline constexpr char kOperationSucceeded[] = "8852c1861eaa4d05855fc05f5a7eda46";
inline constexpr char kOperationFailed[] = "e2cc6102fc954f71bf88dbc55b22f595";

// One entry: its fields in order, each a name and its value's bytes.
using Entry = std::vector<std::pair<QByteArray, QByteArray>>;

// The entry of an operation that begins to write (or, for a backup, to read) the disk.
Entry startEntry(const OperationHistory::Start& start, const QString& operationId);
// The entry of its end; the start's fields come again, so that one entry tells the whole outcome.
Entry endEntry(const OperationHistory::Start& start, const OperationHistory::End& end, const QString& operationId);

// Hands the entry to the journal when it runs; otherwise, or when refused, nothing happens.
void send(const Entry& entry);

} // namespace OperationJournal
