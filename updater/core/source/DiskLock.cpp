/*
 * Keeps programs off a disk in use through an advisory flock on a file that stands for it. Every
 * attempt opens its own descriptor, and the lock lives as long as that descriptor stays open. Only
 * programs that take the same lock are held back.
 */
#include "updater/core/DiskLock.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

// Read-only and without waiting: an sg node that is opened read-write for commands is also
// opened by whoever runs them; this descriptor only carries the lock.
int openForLock(const std::string& path)
{
    if (path.empty())
        return -1;
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
}

// Returns 0 or the errno value; a call interrupted by a signal is repeated.
int lockNow(int fd, int operation)
{
    int result;
    do
        result = ::flock(fd, operation | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

} // namespace

DiskLock::~DiskLock()
{
    release();
}

void DiskLock::release()
{
    if (mFd >= 0)
        ::close(mFd); // ends the lock with the descriptor
    // Makes a second release harmless.
    mFd = -1;
}

DiskLock::Result DiskLock::acquire(const std::string& path)
{
    return acquireAs(path, LOCK_EX);
}

DiskLock::Result DiskLock::acquireShared(const std::string& path)
{
    return acquireAs(path, LOCK_SH);
}

// Gives up a lock already held before trying the new one, so a failed attempt leaves the object
// holding nothing.
DiskLock::Result DiskLock::acquireAs(const std::string& path, int operation)
{
    release();
    mError = 0;
    const int fd = openForLock(path);
    if (fd < 0) {
        mError = path.empty() ? 0 : errno;
        return Result::Unlockable;
    }
    // Retrying rides out brief holders such as the probe in isBusy, whose shared lock blocks an
    // exclusive one for a moment. At 20 ms a pause, that is about 25 tries.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    for (;;) {
        const int error = lockNow(fd, operation);
        if (error == 0) {
            mFd = fd;
            return Result::Locked;
        }
        // Only a conflicting lock is worth waiting for; other errors end the attempt at once.
        if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            if (error == EWOULDBLOCK)
                return Result::Busy;
            mError = error;
            return Result::Unlockable;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Meaningful after Unlockable only, since mError is 0 after Locked and Busy as well.
std::string DiskLock::problem() const
{
    if (mError == 0)
        return "there is no file that stands for the disk to lock";
    return std::strerror(mError);
}

bool DiskLock::isBusy(const std::string& path)
{
    const int fd = openForLock(path);
    if (fd < 0)
        return false;
    // A shared probe conflicts only with an exclusive holder, so shared holders do not make the
    // disk busy.
    const bool busy = lockNow(fd, LOCK_SH) == EWOULDBLOCK;
    ::close(fd);
    return busy;
}

// An empty path means no lockable file; acquire answers it with Unlockable.
std::string DiskLock::pathFor(const VarnoScsiLib::spDriveInfo& drive)
{
    std::string path;
    const VarnoScsiLib::spScsiService service = VarnoScsiLib::GetDriveService(drive);
    if (!service || !service->LockPath(path))
        return std::string();
    return path;
}
