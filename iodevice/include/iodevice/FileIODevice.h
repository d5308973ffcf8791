#pragma once

#include <string>

#include "iodevice/BaseIODevice.h"

namespace VarnoIODevice {

// An existing host file seen as a block device of a chosen block size (1 makes blocks bytes).
// The file is never created, resized or removed. Read-write, it is a disk image; read-only, it
// is a file to be read (the source of a package image, say) that its owner may only read.
class FileIODevice : public BaseIODevice {
public:
    enum class Access { ReadWrite, ReadOnly };

    FileIODevice(const std::string& path, uint32_t blockSize, Access access = Access::ReadWrite);
    ~FileIODevice() override;

    // False when the block size is 0 or the file cannot be opened as `access` asks, and, read-
    // only, when it is not a regular file (EISDIR for a folder, EINVAL for anything else); the
    // device then stays closed and lastError() says why. Nothing is printed: the program words
    // the failure.
    [[nodiscard]] bool openDevice() override;
    bool closeDevice() override;

    // A read that ends in a partial last block counts it as one block and leaves the rest of
    // that block of the destination as it was.
    [[nodiscard]] bool readBlocks(uint64_t startBlock, uint32_t blockCount, void* destination,
                                  uint32_t* blocksRead = nullptr) override;
    [[nodiscard]] bool writeBlocks(uint64_t startBlock, uint32_t blockCount, const void* source,
                                   uint32_t* blocksWritten = nullptr) override;

    // An offset at or after the end: true with a count of 0.
    [[nodiscard]] bool readBytes(uint64_t offset, uint32_t count, void* destination,
                                 uint32_t* bytesRead = nullptr) override;
    // The file is a disk of a fixed size: a write that reaches past its end fails and writes
    // nothing. A block write that would fill out a partial last block is such a write. Every
    // write to a read-only device fails.
    [[nodiscard]] bool writeBytes(uint64_t offset, uint32_t count, const void* source,
                                  uint32_t* bytesWritten = nullptr) override;

    [[nodiscard]] bool getBlockSize(uint32_t& blockSize) override;

    // The system error (errno) of the last failed outermost open; 0 after one that succeeded.
    int lastError() const { return mLastError; }

    // Not supported: always false (deleteDevice closes the device once if it is open).
    [[nodiscard]] virtual bool createDevice(uint64_t size);
    [[nodiscard]] virtual bool deleteDevice();

private:
    [[nodiscard]] bool blockTransfer(uint64_t startBlock, uint32_t blockCount, void* destination,
                                     const void* source, uint32_t* blocks);
    void recomputeBlocks();

    std::string mPath;
    int mFd;
    uint32_t mRequestedBlockSize;
    Access mAccess;
    uint64_t mFileSize;
    int mLastError;
};

} // namespace VarnoIODevice
