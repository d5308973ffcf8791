#pragma once

#include <string>

#include "scsilib/DriveInfo.h"

// One program per disk: an exclusive flock(2) on the file that stands for the disk (its SCSI
// generic node, or the image file of an emulated disk or of --image), held on a descriptor for
// the whole operation. A process that dies lets go of it with its descriptors, so a crash never
// leaves a disk locked.
class DiskLock {
public:
    enum class Result {
        Locked,     // this object holds the disk
        Busy,       // another program holds it
        Unlockable, // the file cannot be opened or locked; nothing is held
    };

    DiskLock() = default;
    ~DiskLock();
    DiskLock(const DiskLock&) = delete;
    DiskLock& operator=(const DiskLock&) = delete;

    // Takes the lock on `path`. A holder that only looks (a list, see isBusy) lets go within
    // moments, so a lock held by one is retried for a short while; a lock held by an operation
    // gives Busy at once after that. Never waits longer than half a second. An object that
    // already holds a lock lets it go first.
    [[nodiscard]] Result acquire(const std::string& path);
    // Takes a shared lock on `path`, for a program that only reads the disk for a while (a
    // verification): any number of readers hold the disk together, while an operation that
    // writes (whose exclusive lock waits as for a lister, then gives Busy) cannot start, and a
    // reader gives Busy while one runs. Retried and bounded as acquire().
    [[nodiscard]] Result acquireShared(const std::string& path);
    bool holds() const { return mFd >= 0; }
    // After Unlockable: the system error that kept the lock away (0 when there is no file that
    // stands for the disk), and the same in words.
    int lastError() const { return mError; }
    std::string problem() const;
    void release();

    // Whether another program holds `path` for an operation: a shared lock is tried and let go
    // at once. False when the file cannot be opened (nothing can be said then).
    static bool isBusy(const std::string& path);

    // The file that stands for the drive's disk; empty when the drive has none.
    static std::string pathFor(const VarnoScsiLib::spDriveInfo& drive);

private:
    Result acquireAs(const std::string& path, int operation);

    int mFd = -1;
    int mError = 0;
};
