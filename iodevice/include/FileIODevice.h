#pragma once

#include <string>

#include "BaseIODevice.h"

namespace VarnoIODevice {

// An existing host file seen as a block device of a chosen block size (1 makes blocks bytes).
// The file is opened for reading and writing, never created, resized or removed.
class FileIODevice : public BaseIODevice {
public:
    FileIODevice(const std::string& path, uint32_t blockSize);
    ~FileIODevice() override;

    // False when the block size is 0 or the file cannot be opened read-write; the device then
    // stays closed and lastError() says why. Nothing is printed: the program words the failure.
    bool openDevice() override;
    bool closeDevice() override;

    // A read that ends in a partial last block counts it as one block and leaves the rest of
    // that block of the destination as it was.
    bool readBlocks(uint64_t startBlock, uint32_t blockCount, void* destination,
                    uint32_t* blocksRead = nullptr) override;
    bool writeBlocks(uint64_t startBlock, uint32_t blockCount, const void* source,
                     uint32_t* blocksWritten = nullptr) override;

    // An offset at or after the end: true with a count of 0.
    bool readBytes(uint64_t offset, uint32_t count, void* destination,
                   uint32_t* bytesRead = nullptr) override;
    // The file is a disk of a fixed size: a write that reaches past its end fails and writes
    // nothing. A block write that would fill out a partial last block is such a write.
    bool writeBytes(uint64_t offset, uint32_t count, const void* source,
                    uint32_t* bytesWritten = nullptr) override;

    bool getBlockSize(uint32_t& blockSize) override;

    // The system error (errno) of the last failed outermost open; 0 after one that succeeded.
    int lastError() const { return mLastError; }

    // Not supported: always false (deleteDevice closes the device once if it is open).
    virtual bool createDevice(uint64_t size);
    virtual bool deleteDevice();

private:
    bool blockTransfer(uint64_t startBlock, uint32_t blockCount, void* destination,
                       const void* source, uint32_t* blocks);
    void recomputeBlocks();

    std::string mPath;
    int mFd;
    uint32_t mRequestedBlockSize;
    uint64_t mFileSize;
    int mLastError;
};

} // namespace VarnoIODevice
