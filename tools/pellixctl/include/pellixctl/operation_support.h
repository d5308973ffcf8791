#pragma once

// What the commands that run a worker or copy a whole disk share (update, reset, backup,
// restore, list --watch): the application object, the window's questions asked on the terminal,
// and picking, locking and opening the disk.

#include <functional>
#include <memory>
#include <string>

#include <QCoreApplication>

#include "updater/core/DiskLock.h"
#include "updater/core/DiskOperation.h"
#include "pellix/PellixDrive.h"
#include "updater/core/OperationFailure.h"
#include "updater/core/OperationRecord.h"
#include "updater/core/UpdaterRules.h"
#include "pellixctl/commands.h"
#include "pellixctl/drives.h"
#include "pellixctl/words.h"

namespace pellixctl {

// Attaches the drives and lists their Pellix disks: kExitSuccess, or the status to end with,
// the reason reported.
int attachedDisks(const GlobalOptions& options, std::vector<AttachedDisk>& disks);
// Attaches the drives and picks the disk DISK names (see selectDisk). Returns kExitSuccess with
// the disk in `chosen`, or the exit status to end with, the reason reported.
int pickDisk(const GlobalOptions& options, const std::string& disk, AttachedDisk& chosen);
// With --image the image is the disk: refuses a DISK beside it and a path that is no image file.
// Returns kExitSuccess with the image's label in `label` ("image FILE"), or the exit status to
// end with, the reason reported.
int pickImage(const GlobalOptions& options, const std::string& disk, std::string& label);

// The words of a refusal because another program holds the disk.
std::string busyWords();

// Takes the disk's lock for a command that reads or changes the whole disk: kExitSuccess with
// the lock held; kExitBusy with the refusal reported when another program holds it or when it
// cannot be taken at all (the reason said), and the failure in `failure` when one is given.
int lockDisk(DiskLock& lock, const std::string& path, operationFailure_t* failure = nullptr);
// Reports why a disk's lock was not taken: another program holds it, or the lock cannot be taken
// at all (the system's reason, and the access rule when the drive's node is denied).
void reportLockRefusal(DiskLock::Result result, const std::string& path, int systemError, const std::string& problem);
void reportLockRefusal(const DiskOperation& operation);

// The failure record in pellixctl's words, the command's last line on standard error: the
// step and the cause in one sentence with what to do, escaped. Nothing when nothing failed.
void printFailure(operationKind_e kind, const operationFailure_t& failure);

// Asks one of the window's confirmation boxes on the terminal with the hint of `answers`; true
// only for an answer it accepts. An empty answer or the end of input declines, so that a stray
// Return never starts an operation.
bool ask(const AlertTexts& box, const Answers& answers);

// Hands a worker's status texts, on the worker's own thread, to `imageStatus` when the text is
// that of an image being written (with its tag and percentage, which the worker sends just
// before it) and to `status` otherwise. The workers repeat a text for every chunk until its
// percentage moves on: each is handed on once.
void forwardWorkerStatus(cPellixThread& worker, QObject* context, std::function<void(const std::string&)> status,
                         std::function<void(const std::string& tag, int percent, const std::string& text)> imageStatus);

// The history's start line and the sleep inhibitor of an operation pellixctl runs itself (a
// backup, a restore), around its steps; what could not be done is reported, and stops nothing.
std::unique_ptr<OperationRecord> beginRecord(const OperationHistory::Start& start, const QString& description);

// "disk N (NODE)", as the commands name an attached disk in their messages.
std::string diskLabel(const AttachedDisk& disk);

// A drive's disk model and its raw device (raw mode, the whole disk), for the commands that
// copy whole areas: the model is opened for its layout and records, which a damaged disk may
// not have; the raw device opens whether or not they read. Both are closed on every way out.
class RawDisk {
public:
    explicit RawDisk(const VarnoScsiLib::spDriveInfo& drive);
    ~RawDisk();
    RawDisk(const RawDisk&) = delete;
    RawDisk& operator=(const RawDisk&) = delete;

    // The model's open: true when the layout and the records read, otherwise why not.
    const VarnoPellix::pellixResult_t& layoutRead() const { return mLayoutRead; }
    // False when the raw device did not open; describeAccessProblem(drive) may say why.
    bool rawOpen() const { return mRawOpen; }
    VarnoPellix::PellixDrive& model() { return mModel; }
    VarnoIODevice::BaseIODevice& raw() { return *mRaw; }

private:
    VarnoPellix::PellixDrive mModel;
    VarnoPellix::pellixResult_t mLayoutRead;
    VarnoIODevice::spBaseIODevice mRaw;
    bool mRawOpen;
};

// The disk a command copies or writes as a whole (backup, restore): picked by its DISK argument,
// locked against every other program for the command's length, and opened raw. A copy taken or
// written while another program writes would be neither the old disk nor the new one.
class WholeDisk {
public:
    // kExitSuccess with the disk open; otherwise the status to end with, the reason reported:
    // pickDisk's, kExitBusy, or `unopened` when the raw device does not open (`refusal`, a
    // translated sentence, with the disk's label for %1 and the reason for %2).
    int open(const GlobalOptions& options, const std::string& name, const QString& refusal, int unopened);

    // Why open() did not succeed, once the disk was picked: its lock, or its raw device.
    const operationFailure_t& failure() const { return mFailure; }
    // The drive's failed commands before it was opened (see commandFailureMark).
    uint64_t failureMark() const { return mFailureMark; }

    const AttachedDisk& disk() const { return mDisk; }
    const std::string& label() const { return mLabel; }
    RawDisk& opened() { return *mOpened; }

private:
    operationFailure_t mFailure;
    uint64_t mFailureMark = 0;
    AttachedDisk mDisk;
    std::string mLabel;
    DiskLock mLock;
    std::unique_ptr<RawDisk> mOpened; // declared after the lock: the disk closes before the lock goes
};

} // namespace pellixctl
