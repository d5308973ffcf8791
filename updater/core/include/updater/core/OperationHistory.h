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
    QString words;
    QStringList images;   // the images written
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

// The operation on `disk` that started and never ended, unless a later one on the same disk
// ended well: such a disk may hold part of a firmware.
std::optional<Entry> interruptedOperation(const std::vector<Entry>& entries, const DiskIdentity& disk);

// "last update to 1.3 was interrupted on 2026-12-15 14:02: run it again"
QString describeInterruption(const Entry& entry);

} // namespace OperationHistory
