/*
 * Presents a regular file as a read-only device with one-byte blocks, so block numbers are byte
 * offsets. Nested opens share one descriptor, which is released when a close finds the open count
 * at 1.
 */
#include "package_source.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ReadOnlyFileDevice::ReadOnlyFileDevice(std::string path) : mPath(std::move(path)), mFd(-1), mErrno(0) {}

ReadOnlyFileDevice::~ReadOnlyFileDevice()
{
    ReadOnlyFileDevice::closeDevice();
}

bool ReadOnlyFileDevice::openDevice()
{
    // Read before the base call, which may change it; a nested open then keeps the existing
    // descriptor.
    const bool wasOpen = mIsOpen;
    BaseIODevice::openDevice();
    if (wasOpen)
        return true;
    const int fd = ::open(mPath.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // open succeeds on folders with O_RDONLY, so the file type needs its own check.
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        mErrno = fd < 0 ? errno : (S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        if (fd >= 0)
            ::close(fd);
        // Balances the base class open above; mFd is not yet set, so only the base state is
        // undone.
        closeDevice();
        return false;
    }
    mFd = fd;
    mBlockSize = 1;
    mNbBlocks = uint64_t(st.st_size);
    return true;
}

bool ReadOnlyFileDevice::closeDevice()
{
    if (mFd >= 0 && mOpenCount == 1) {
        ::close(mFd);
        mFd = -1;
    }
    return BaseIODevice::closeDevice();
}

bool ReadOnlyFileDevice::readBlocks(uint64_t startBlock, uint32_t blockCount, void* destination, uint32_t* blocksRead)
{
    if (!mIsOpen || mFd < 0)
        return false;
    if (blocksRead)
        *blocksRead = 0;
    auto* out = static_cast<char*>(destination);
    uint32_t done = 0;
    while (done < blockCount) {
        // Reading resumes after the bytes already received: start 100 with 30 done continues at
        // offset 130.
        const ssize_t n = ::pread(mFd, out + done, blockCount - done, off_t(startBlock + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            mErrno = errno;
            return false;
        }
        if (n == 0)
            break; // the file ended early: the caller sees a short count
        done += uint32_t(n);
    }
    if (blocksRead)
        *blocksRead = done;
    return true;
}

bool ReadOnlyFileDevice::writeBlocks(uint64_t, uint32_t, const void*, uint32_t*)
{
    return false;
}
