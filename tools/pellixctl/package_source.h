#pragma once

#include <string>

#include "BaseIODevice.h"

// A host file opened read-only as a device of 1-byte blocks: the source of an image being
// packed. Unlike the read-write file device it packs files the user may only read.
class ReadOnlyFileDevice : public VarnoIODevice::BaseIODevice {
public:
    explicit ReadOnlyFileDevice(std::string path);
    ~ReadOnlyFileDevice() override;

    // False when the file cannot be opened for reading or is not a regular file; `lastErrno`
    // then says why.
    bool openDevice() override;
    bool closeDevice() override;
    bool readBlocks(uint64_t startBlock, uint32_t blockCount, void* destination,
                    uint32_t* blocksRead = nullptr) override;
    // Always false: the source is never written.
    bool writeBlocks(uint64_t startBlock, uint32_t blockCount, const void* source,
                     uint32_t* blocksWritten = nullptr) override;

    int lastErrno() const { return mErrno; }

private:
    std::string mPath;
    int mFd;
    int mErrno;
};
