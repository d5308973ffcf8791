/*
 * Serves block reads and writes from one zero-filled byte vector, sized once at construction. A
 * request passes the open check, then the set of failing start blocks, and is cut to the device's
 * end before the copy. Tests reach the same bytes through at(), open or not.
 */
#pragma once

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "iodevice/BaseIODevice.h"

// A block device over bytes in memory, for images of a few sectors built in a test. It counts
// block requests and can be told to fail reads or writes of chosen blocks.
class MemoryDevice : public VarnoIODevice::BaseIODevice {
public:
    MemoryDevice(uint32_t blockSize, uint64_t blocks) : mData(size_t(blockSize * blocks), 0)
    {
        mBlockSize = blockSize;
        mNbBlocks = blocks;
    }
    ~MemoryDevice() override { BaseIODevice::closeDevice(); }

    bool openDevice() override
    {
        if (refuseOpen)
            return false;
        // Saved around the base call and put back, so the constructor's geometry holds whatever
        // the base open does to it.
        const uint32_t bs = mBlockSize;
        const uint64_t nb = mNbBlocks;
        (void)BaseIODevice::openDevice(); // only counts the open: cannot fail
        mBlockSize = bs;
        mNbBlocks = nb;
        return true;
    }
    bool getBlockSize(uint32_t& blockSize) override
    {
        blockSize = mIsOpen ? mBlockSize : 0;
        return mIsOpen;
    }

    bool readBlocks(uint64_t start, uint32_t count, void* dst, uint32_t* got = nullptr) override
    {
        // Counted before the checks, so refused requests count too.
        ++reads;
        // Only a request's first block is looked up: with 9 in badReads, reading 4 blocks from 8
        // succeeds.
        if (!mIsOpen || badReads.count(start))
            return false;
        const uint32_t n = clip(start, count);
        std::memcpy(dst, mData.data() + start * mBlockSize, size_t(n) * mBlockSize);
        if (got)
            *got = n;
        return true;
    }
    bool writeBlocks(uint64_t start, uint32_t count, const void* src, uint32_t* put = nullptr) override
    {
        ++writes;
        if (!mIsOpen || badWrites.count(start))
            return false;
        const uint32_t n = clip(start, count);
        std::memcpy(mData.data() + start * mBlockSize, src, size_t(n) * mBlockSize);
        if (put)
            *put = n;
        return true;
    }

    uint8_t* at(uint64_t byteOffset) { return mData.data() + byteOffset; }

    std::vector<uint8_t> mData;
    std::set<uint64_t> badReads;
    std::set<uint64_t> badWrites;
    bool refuseOpen = false;
    int reads = 0;
    int writes = 0;

private:
    uint32_t clip(uint64_t start, uint32_t count) const
    {
        // Keeps the unsigned subtraction below from wrapping. With 10 blocks, asking for 4 from
        // block 8 gives 2.
        if (start >= mNbBlocks)
            return 0;
        return uint32_t(std::min<uint64_t>(count, mNbBlocks - start));
    }
};
