// What the commands that run a worker or copy a whole disk share: the application object, the
// window's questions asked on the terminal, and picking, locking and opening the disk.
#include "pellixctl/operation_support.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdio>
#include <iostream>
#include <sys/stat.h>

#include "pellixctl/exit_status.h"
#include "pellixctl/output.h"
#include "sdk/printable.h"

namespace pellixctl {

// Puts the question on standard error, so that it never mixes with what a command prints on
// standard output. The hint follows the question on the same line, and a box without a text gets
// only that line.
bool ask(const AlertTexts& box, const Answers& answers)
{
    if (!box.text.isEmpty())
        std::fprintf(stderr, "%s\n", box.text.toStdString().c_str());
    std::fprintf(stderr, "%s %s ", box.informative.toStdString().c_str(), answers.hint.c_str());
    std::fflush(stderr);
    std::string answer;
    // End of input (a closed pipe, Ctrl-D on an empty line) counts as a refusal, so nothing goes
    // ahead unanswered; the newline ends the prompt's line, which no typed Enter has ended.
    if (!std::getline(std::cin, answer)) {
        std::fputc('\n', stderr);
        return false;
    }
    return answers.accepts(answer);
}

std::string busyWords()
{
    return say(Words::tr("the disk is busy: another program is updating it"));
}

void printFailure(operationKind_e kind, const operationFailure_t& failure)
{
    if (!failure.failed())
        return;
    // The finished sentence is escaped as a whole, since it may carry text from outside.
    std::fprintf(stderr, "%s\n", VarnoSDK::printableUtf8Text(failureSentence(kind, failure).toStdString()).c_str());
    std::fflush(stderr);
}

void reportLockRefusal(DiskLock::Result result, const std::string& path, int systemError, const std::string& problem)
{
    if (result == DiskLock::Result::Busy) {
        report(busyWords());
        return;
    }
    // An empty path means there is nothing to name, so `problem` is left out of the sentence in
    // that case.
    const std::string why = path.empty() ? say(Words::tr("nothing stands for it"))
                                         : printable(path) + ": " + VarnoSDK::printableUtf8Text(problem);
    // Denied on a drive's node is the missing access rule, not a lock problem of its own.
    if (systemError == EACCES || systemError == EPERM)
        report(say(Words::tr("the disk cannot be locked against other programs (%1); nothing was changed; to "
                             "get access, install the Pellix access rule (the pellix-updater package installs "
                             "it, the updater offers it at start), join the group that owns the drive's node "
                             "(usually \"disk\"), or run pellixctl with sudo"),
                   why));
    else
        report(say(Words::tr("the disk cannot be locked against other programs (%1); nothing was changed"), why));
}

// A drive is named by its lock's path, a target without one by its image file.
void reportLockRefusal(const DiskOperation& operation)
{
    const DiskOperation::Target& target = operation.target();
    reportLockRefusal(operation.lockResult(), target.drive ? DiskLock::pathFor(target.drive) : target.imagePath,
                      operation.lockError(), operation.lockProblem());
}

// Every refusal gives kExitBusy, a denied or missing path as much as a disk in use; what sets them
// apart is the reported reason and `failure`, which may be null. The lock belongs to the caller's
// `lock`, which has to outlive the work on the disk.
int lockDisk(DiskLock& lock, const std::string& path, operationFailure_t* failure)
{
    const DiskLock::Result result = lock.acquire(path);
    if (result == DiskLock::Result::Locked)
        return kExitSuccess;
    if (failure)
        *failure = lockFailure(result, path, lock.problem());
    // Without the lock another program could write at the same time: no lock, no operation.
    reportLockRefusal(result, path, lock.lastError(), lock.problem());
    return kExitBusy;
}

// Each step needs the one before: the raw device is asked for once the model has been opened, and
// is opened only if there is one. Members are initialised in the order the class declares them,
// not the order written here, so the declarations must keep this order.
RawDisk::RawDisk(const VarnoScsiLib::spDriveInfo& drive)
    : mModel(drive), mLayoutRead(mModel.openDevice()), mRaw(mModel.getDevice()), mRawOpen(mRaw && mRaw->openDevice())
{
}

RawDisk::~RawDisk()
{
    // The raw device came from the model, so it is closed first, and only if it was opened here.
    if (mRawOpen)
        mRaw->closeDevice();
    mModel.closeDevice();
}

int attachedDisks(const GlobalOptions& options, std::vector<AttachedDisk>& disks)
{
    std::string why;
    if (!attachDrives(options, why) || !findDisks(disks, why)) {
        report(why);
        return kExitFailure;
    }
    return kExitSuccess;
}

int pickDisk(const GlobalOptions& options, const std::string& name, AttachedDisk& chosen)
{
    std::vector<AttachedDisk> disks;
    // A status other than zero ends the command, so kExitSuccess has to stay 0. `chosen` is
    // written only on success.
    if (const int status = attachedDisks(options, disks))
        return status;
    std::string why;
    size_t which = 0;
    if (!selectDisk(disks, name, which, why)) {
        report(why);
        return kExitNoDisk;
    }
    chosen = disks[which];
    return kExitSuccess;
}

int pickImage(const GlobalOptions& options, const std::string& disk, std::string& label)
{
    if (!disk.empty()) {
        report(say(Words::tr("DISK cannot be given with --image: the image is the disk")));
        return kExitUsage;
    }
    struct stat st {};
    // stat follows links, so a link to an image file is accepted, while a folder or a device node
    // is refused.
    if (::stat(options.image.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        report(say(Words::tr("%1 is not an image file"), printable(options.image)));
        return kExitNoDisk;
    }
    label = say(Words::tr("image %1"), printable(options.image));
    return kExitSuccess;
}

// Joins two signals into one report: signal_ImageProgress("RootFS", 50) only leaves a mark, and
// the next signal_SetMessage takes it and calls `imageStatus` with "RootFS" and 50; a message
// without a mark goes to `status`. Direct connections run both callbacks at once in the emitting
// thread, not in that of `context`. ImageReport has no lock, so both signals must come from the
// same thread.
void forwardWorkerStatus(cPellixThread& worker, QObject* context, std::function<void(const std::string&)> status,
                         std::function<void(const std::string& tag, int percent, const std::string& text)> imageStatus)
{
    struct ImageReport {
        bool pending = false;
        std::string tag;
        int percent = 0;
    };
    auto image = std::make_shared<ImageReport>();
    QObject::connect(
        &worker, &cPellixThread::signal_ImageProgress, context,
        [image](const QString& tag, int percent) {
            image->pending = true;
            image->tag = tag.toStdString();
            image->percent = percent;
        },
        Qt::DirectConnection);
    QObject::connect(
        &worker, &cPellixThread::signal_SetMessage, context,
        [image, status = std::move(status), imageStatus = std::move(imageStatus), last = QString(),
         shown = false](const QString& text) mutable {
            const bool ofImage = image->pending;
            // Cleared before the check for repeats: a dropped repeat would otherwise leave its
            // mark behind, and the next plain message would pass for an image's.
            image->pending = false;
            // A repeated text is dropped even if its percentage differs. `shown` lets a first text
            // through that is empty, and so equal to the initial `last`.
            if (shown && text == last)
                return;
            last = text;
            shown = true;
            if (ofImage)
                imageStatus(image->tag, image->percent, text.toStdString());
            else
                status(text.toStdString());
        },
        Qt::DirectConnection);
}

std::unique_ptr<OperationRecord> beginRecord(const OperationHistory::Start& start, const QString& description)
{
    QStringList notes;
    auto record = std::make_unique<OperationRecord>(start, description, notes);
    // The constructor fills `notes`; they are only reported, and the record is returned either
    // way.
    for (const QString& note : notes)
        report(VarnoSDK::printableUtf8Text(note.toStdString()));
    return record;
}

std::string diskLabel(const AttachedDisk& disk)
{
    return say(Words::tr("disk %1 (%2)"), std::to_string(disk.index), printable(disk.node));
}

// Picks, locks, then opens, so that the raw device is not touched before the lock is held.
// `refusal` is a translated sentence with %1 for the disk's label and %2 for the reason, and
// `unopened` is the status when the raw device does not open. A failed pick leaves mFailure as it
// was.
int WholeDisk::open(const GlobalOptions& options, const std::string& name, const QString& refusal, int unopened)
{
    if (const int status = pickDisk(options, name, mDisk))
        return status;
    mLabel = diskLabel(mDisk);
    if (const int status = lockDisk(mLock, DiskLock::pathFor(mDisk.drive), &mFailure))
        return status;
    // Taken before the open, so that diskFailure gets a mark from before the attempt it describes.
    mFailureMark = commandFailureMark(mDisk.drive);
    mOpened = std::make_unique<RawDisk>(mDisk.drive);
    // Only the raw device decides here; whether the model's own openDevice succeeded is not looked
    // at.
    if (!mOpened->rawOpen()) {
        mFailure = diskFailure(failureStep::kOpen, mDisk.drive, mFailureMark);
        const std::string problem = describeAccessProblem(mDisk.drive);
        report(say(refusal, mLabel, problem.empty() ? say(Words::tr("its raw device does not open")) : problem));
        return unopened;
    }
    return kExitSuccess;
}

} // namespace pellixctl
