/*
 * Serves a file as a block device through positional POSIX reads and writes. Nested opens share
 * one descriptor, which the last close releases. Block requests become byte transfers in
 * blockTransfer, so the range and access checks sit in readBytes and writeBytes alone. The file
 * size is taken once, at the first open, and both check offsets against that value.
 */
#include "iodevice/FileIODevice.h"

#include <cerrno>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VarnoIODevice {

FileIODevice::FileIODevice(const std::string& path, uint32_t blockSize, Access access)
    : mPath(path), mFd(-1), mRequestedBlockSize(blockSize), mAccess(access), mFileSize(0), mLastError(0)
{
}

FileIODevice::~FileIODevice()
{
    FileIODevice::closeDevice();
}

bool FileIODevice::openDevice()
{
    const bool wasOpen = mIsOpen;
    (void)BaseIODevice::openDevice(); // only counts the open: cannot fail
    if (wasOpen)
        return true;

    // Filled only when fstat succeeds; every other path leaves fd at -1 and returns before st is
    // used again.
    struct stat st;
    int fd = -1;
    if (mRequestedBlockSize == 0) {
        errno = EINVAL;
    } else {
        const bool readOnly = mAccess == Access::ReadOnly;
        fd = ::open(mPath.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
        if (fd >= 0 && ::fstat(fd, &st) != 0) {
            // close() may overwrite errno, which is stored in mLastError further down and should
            // name the fstat failure.
            const int saved = errno;
            ::close(fd);
            fd = -1;
            errno = saved;
        } else if (fd >= 0 && readOnly && !S_ISREG(st.st_mode)) {
            // Opened for reading, a folder or a pipe would open; only a file has a size to read.
            ::close(fd);
            fd = -1;
            errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        }
    }
    if (fd < 0) {
        mLastError = errno;
        // Takes back the open counted at the top. mFd is still -1 here, so no descriptor is closed
        // a second time.
        closeDevice();
        return false;
    }
    mLastError = 0;
    mFd = fd;
    mBlockSize = mRequestedBlockSize;
    mFileSize = uint64_t(st.st_size);
    recomputeBlocks();
    return true;
}

bool FileIODevice::closeDevice()
{
    if (mFd >= 0 && mOpenCount == 1) {
        ::close(mFd);
        mFd = -1;
    }
    return BaseIODevice::closeDevice();
}

void FileIODevice::recomputeBlocks()
{
    // Rounds up so that a partial tail gets a block of its own: 1000 bytes in blocks of 512 give
    // (1000 + 511) / 512 = 2. The divisor cannot be 0, since openDevice refuses that block size.
    mNbBlocks = mBlockSize == 1 ? mFileSize : (mFileSize + mBlockSize - 1) / mBlockSize;
}

bool FileIODevice::readBytes(uint64_t offset, uint32_t count, void* destination, uint32_t* bytesRead)
{
    if (!mIsOpen || mFd < 0)
        return false;
    if (bytesRead)
        *bytesRead = 0;
    // Reading at or past the end succeeds with 0 bytes, so callers must look at *bytesRead to
    // notice the end.
    if (offset >= mFileSize)
        return true;
    if (destination == nullptr && count > 0)
        return false;
    uint8_t* dst = static_cast<uint8_t*>(destination);
    uint32_t done = 0;
    // pread may deliver less than asked, so the rest is requested until count is reached or the
    // file ends. If a later call fails, *bytesRead stays 0 although part of the buffer was already
    // filled.
    while (done < count) {
        const ssize_t n = ::pread(mFd, dst + done, count - done, off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break; // end of file
        done += uint32_t(n);
    }
    if (bytesRead)
        *bytesRead = done;
    return true;
}

bool FileIODevice::writeBytes(uint64_t offset, uint32_t count, const void* source,
                              uint32_t* bytesWritten)
{
    if (!mIsOpen || mFd < 0 || mAccess == Access::ReadOnly)
        return false;
    if (bytesWritten)
        *bytesWritten = 0;
    if (source == nullptr && count > 0)
        return false;
    // An image file is a disk of a fixed size: a write reaching past its end is refused whole,
    // as a disk refuses a write past its last block, and the file never grows.
    if (offset > mFileSize || count > mFileSize - offset)
        return false;
    const uint8_t* src = static_cast<const uint8_t*>(source);
    uint32_t done = 0;
    while (done < count) {
        const ssize_t n = ::pwrite(mFd, src + done, count - done, off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        done += uint32_t(n);
    }
    if (bytesWritten)
        *bytesWritten = done;
    return true;
}

// The byte count of a block request can exceed 32 bits (many large blocks), so it is split
// into byte transfers that each fit instead of being computed in 32 bits and wrapping.
bool FileIODevice::blockTransfer(uint64_t startBlock, uint32_t blockCount, void* destination,
                                 const void* source, uint32_t* blocks)
{
    const uint64_t bs = mBlockSize ? mBlockSize : mRequestedBlockSize;
    if (bs == 0)
        return false;
    const uint64_t total = uint64_t(blockCount) * bs;
    // The largest multiple of the block size that fits 32 bits, so pieces split between blocks:
    // for 512 it is 8388607 * 512 = 4294966784. It is at least one block, so the loop advances.
    const uint64_t maxPiece = (uint64_t(UINT32_MAX) / bs) * bs;
    uint64_t offset = startBlock * bs;
    uint64_t moved = 0;
    while (moved < total) {
        const uint32_t piece = uint32_t(std::min(total - moved, maxPiece));
        uint32_t got = 0;
        // The pointer that is set picks the direction. With both null the call lands in
        // writeBytes, which refuses a null source.
        bool ok = destination
                      ? readBytes(offset + moved, piece, static_cast<uint8_t*>(destination) + moved, &got)
                      : writeBytes(offset + moved, piece, static_cast<const uint8_t*>(source) + moved, &got);
        if (!ok)
            return false;
        moved += got;
        if (got < piece)
            break;
    }
    // A block moved only in part counts as a whole one: 1000 bytes at 512 report 2 blocks, the
    // second filled only up to the end of the file.
    if (blocks)
        *blocks = uint32_t((moved + bs - 1) / bs);
    return true;
}

bool FileIODevice::readBlocks(uint64_t startBlock, uint32_t blockCount, void* destination,
                              uint32_t* blocksRead)
{
    return blockTransfer(startBlock, blockCount, destination, nullptr, blocksRead);
}

bool FileIODevice::writeBlocks(uint64_t startBlock, uint32_t blockCount, const void* source,
                               uint32_t* blocksWritten)
{
    return blockTransfer(startBlock, blockCount, nullptr, source, blocksWritten);
}

bool FileIODevice::getBlockSize(uint32_t& blockSize)
{
    return BaseIODevice::getBlockSize(blockSize);
}

bool FileIODevice::createDevice(uint64_t)
{
    return false;
}

bool FileIODevice::deleteDevice()
{
    // Gives up one open and then reports failure; the file itself stays on disk.
    if (mIsOpen)
        closeDevice();
    return false;
}

} // namespace VarnoIODevice
