// What the commands that run a worker or copy a whole disk share: the application object, the
// window's questions asked on the terminal, and picking, locking and opening the disk.
#include "pellixctl/operation_support.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdio>
#include <iostream>

#include "updater/core/Translations.h"
#include "pellixctl/exit_status.h"
#include "pellixctl/output.h"
#include "sdk/printable.h"

namespace pellixctl {

// The workers talk through queued signals, which need an application object's event loop; it
// lives for the command only, so that it is gone before the process's static objects go.
std::unique_ptr<QCoreApplication> makeApplication()
{
    static int argc = 1;
    static char name[] = "pellixctl";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance())
        return nullptr;
    auto application = std::make_unique<QCoreApplication>(argc, argv);
    // The window's questions, status texts and result words in the user's language.
    installTranslations(*application);
    return application;
}

// One of the window's confirmation boxes as a question on the terminal. Only an answer in
// `accepted` (any case) goes on; an empty answer or the end of input declines, so that a stray
// Return never starts an operation.
bool ask(const AlertTexts& box, const char* choices, std::initializer_list<const char*> accepted)
{
    if (!box.text.isEmpty())
        std::fprintf(stderr, "%s\n", box.text.toStdString().c_str());
    std::fprintf(stderr, "%s %s ", box.informative.toStdString().c_str(), choices);
    std::fflush(stderr);
    std::string answer;
    if (!std::getline(std::cin, answer)) {
        std::fputc('\n', stderr);
        return false;
    }
    answer.erase(0, answer.find_first_not_of(" \t\r"));
    answer.erase(answer.find_last_not_of(" \t\r") + 1);
    std::transform(answer.begin(), answer.end(), answer.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return std::any_of(accepted.begin(), accepted.end(),
                       [&answer](const char* word) { return answer == word; });
}

void printFailure(operationKind_e kind, const operationFailure_t& failure)
{
    if (!failure.failed())
        return;
    std::fprintf(stderr, "%s\n", VarnoSDK::printableUtf8Text(failureSentence(kind, failure).toStdString()).c_str());
    std::fflush(stderr);
}

int lockDisk(DiskLock& lock, const std::string& path, operationFailure_t* failure)
{
    switch (lock.acquire(path)) {
    case DiskLock::Result::Locked:
        return kExitSuccess;
    case DiskLock::Result::Busy:
        report(kBusyWords);
        if (failure)
            *failure = {failureStep::kLock, failureCause_e::Busy, QString()};
        return kExitBusy;
    case DiskLock::Result::Unlockable:
        if (failure)
            *failure = {failureStep::kLock, failureCause_e::Unlockable,
                        QString::fromStdString(path.empty() ? std::string("nothing stands for it") : lock.problem())};
        // Without the lock another program could write at the same time: no lock, no operation.
        report("the disk cannot be locked against other programs ("
               + (path.empty() ? std::string("nothing stands for it") : printable(path) + ": " + lock.problem())
               + ")"
               // Denied on a drive's node is the missing access rule, not a lock problem of its own.
               + (lock.lastError() == EACCES || lock.lastError() == EPERM
                      ? "; install the Pellix access rule (the updater offers it at start) or use an "
                        "account allowed to write to the drive"
                      : std::string())
               + "; nothing was changed");
        return kExitBusy;
    }
    return kExitFailure;
}

RawDisk::RawDisk(const VarnoScsiLib::spDriveInfo& drive)
    : mModel(drive), mLayoutRead(mModel.openDevice()), mRaw(mModel.getDevice()), mRawOpen(mRaw && mRaw->openDevice())
{
}

RawDisk::~RawDisk()
{
    if (mRawOpen)
        mRaw->closeDevice();
    mModel.closeDevice();
}

int pickDisk(const GlobalOptions& options, const std::string& name, AttachedDisk& chosen)
{
    std::string why;
    if (!attachDrives(options, why)) {
        report(why);
        return kExitFailure;
    }
    std::vector<AttachedDisk> disks;
    if (!findDisks(disks, why)) {
        report(why);
        return kExitFailure;
    }
    size_t which = 0;
    if (!selectDisk(disks, name, which, why)) {
        report(why);
        return kExitNoDisk;
    }
    chosen = disks[which];
    return kExitSuccess;
}

std::string diskLabel(const AttachedDisk& disk)
{
    return "disk " + std::to_string(disk.index) + " (" + printable(disk.node) + ")";
}

int WholeDisk::open(const GlobalOptions& options, const std::string& name, const char* verb, int unopened)
{
    if (const int status = pickDisk(options, name, mDisk))
        return status;
    mLabel = diskLabel(mDisk);
    if (const int status = lockDisk(mLock, DiskLock::pathFor(mDisk.drive), &mFailure))
        return status;
    mFailureMark = commandFailureMark(mDisk.drive);
    mOpened = std::make_unique<RawDisk>(mDisk.drive);
    if (!mOpened->rawOpen()) {
        mFailure = diskFailure(failureStep::kOpen, mDisk.drive, mFailureMark);
        const std::string problem = describeAccessProblem(mDisk.drive);
        report(mLabel + " cannot be " + verb + ": " + (problem.empty() ? "its raw device does not open" : problem));
        return unopened;
    }
    return kExitSuccess;
}

} // namespace pellixctl
