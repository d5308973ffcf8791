#pragma once

#include <optional>
#include <vector>

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "scsilib/DriveInfo.h"
#include "updater/core/OperationFailure.h"

// The history of every update and reset: $XDG_STATE_HOME/pellix-updater/history.jsonl (by
// default ~/.local/state/...), one JSON object per line, a "start" line when an operation
// begins to write and an "end" line when it is over. A start without its end is an operation
// that was cut short (a crash, a kill, a pulled plug): the disk may hold part of the new
// firmware although it shows its old version.
//
// Nothing here ever stops an operation: a history that cannot be written or read is skipped,
// and lines that do not parse (a line cut short by a crash) are passed over.
namespace OperationHistory {

// Who the disk is, as the history remembers it. The MAC address travels with the disk; the
// unique ID (a USB serial number) tells apart two disks that claim the same MAC.
struct DiskIdentity {
    QString uniqueID;
    QString device;   // "sdb", "emu0", or the image file for --image
    QString kind;     // "drive", "emulated" or "image"
    QString file;     // what stands for the disk: its sg node, or the image file (canonical)
    QString name;
    QString mac;
};

// The identity of an attached drive (name and MAC are added once the disk is read), and of a
// disk image opened as a disk.
DiskIdentity driveIdentity(const VarnoScsiLib::spDriveInfo& drive);
DiskIdentity imageIdentity(const std::string& path);

struct Start {
    QString program;
    DiskIdentity disk;
    QString operation; // "update" or "reset"
    int diskVersion = 255;
    QString packageFile;
    int packageVersion = 255;
};

struct End {
    int result = 0;
    // The outcome in the words of the program that ran it, in its user's language. Kept in the
    // line for readers of old; the programs show describeEnd instead, made from the codes.
    QString words;
    QStringList images;   // the images written whole; one cut short is named by the failure's step
    int diskVersion = 255; // the version on the disk now
    // Why it stopped: "step", "cause" and "detail" in the line, left out when nothing failed.
    // A line written before they were kept reads with none.
    operationFailure_t failure;
};

// One operation read back: its start, and its end when there was one.
struct Entry {
    QString id;
    QDateTime started;
    Start start;
    std::optional<QDateTime> ended;
    std::optional<End> end;
    QJsonObject startLine; // as written, for --json
    QJsonObject endLine;
};

// The file; empty when neither XDG_STATE_HOME nor HOME says where it would be.
QString filePath();

// Appends the start line and returns the operation's id; empty when nothing was written, with
// the reason in `problem` when one is given. The history is kept only in a folder of its own
// (not a symbolic link) that belongs to the user the program runs as, in a plain file reached
// without following a link: root with a user's environment (sudo -E) keeps none there.
[[nodiscard]] QString recordStart(const Start& start, QString* problem = nullptr);
// Appends the end line of the operation `id` (nothing when `id` is empty).
void recordEnd(const QString& id, const End& end);

// Every operation in the file, oldest first. A history refused by the rules of recordStart is
// not read: `problem`, when given, then says why (it stays empty when there is no history).
std::vector<Entry> readAll(QString* problem = nullptr);

// Whether the two records name the same disk.
bool sameDisk(const DiskIdentity& a, const DiskIdentity& b);

// The history is read from its last kReadLimit bytes at most: a history grown without bound
// (or a file planted in its place) costs every list no more than that. The operations that
// began before them are not seen.
inline constexpr qint64 kReadLimit = 8 << 20;
// A line longer than this is no line the programs wrote: it is passed over unread.
inline constexpr qsizetype kLineLimit = 64 << 10;

// Whether the operation writes the disk (an update, a reset, a restore): a backup only reads it,
// so it neither leaves a disk half-written nor mends one.
bool writesDisk(const Entry& entry);

// Whether the operation stopped with a failure after it had begun to write the disk: the disk
// may then hold part of what it was writing. A line written before the failure's step was kept
// counts when it names an image written.
bool failedWhileWriting(const Entry& entry);

// The last operation on `disk` that may have left it half-written: one that started and never
// ended (a crash, a kill), or one that failed after its first write, unless a later operation on
// the same disk ended well. An operation refused or stopped before its first write changes
// nothing either way.
std::optional<Entry> interruptedOperation(const std::vector<Entry>& entries, const DiskIdentity& disk);

// "last update to 1.3 was interrupted on 2026-12-15 14:02: run it again" for one that never
// ended, "last update to 1.3 stopped while writing RootFS on 2026-12-15 14:02: run it again" for
// one that failed (the time it stopped).
QString describeInterruption(const Entry& entry);

// How the operation ended, in the reader's language, made from the codes the end line keeps
// (the result, the versions): "Operation complete: Pellix's version is now 1.3.". An end line
// without a result (none the programs wrote) or of an operation this version does not know gives
// the words stored in it; an operation without an end, nothing.
QString describeEnd(const Entry& entry);

} // namespace OperationHistory
