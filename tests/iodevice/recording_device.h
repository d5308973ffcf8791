/*
 * Serves blocks from a byte vector and logs each block read and write, refused ones included. The
 * first open copies the block size and count given at construction into the inherited fields;
 * later opens leave them alone. Reads and writes follow one order: log, refuse, clamp to the end
 * of the device, copy, report the blocks moved. A request cut short still returns true, so the
 * caller has to look at the reported count.
 */
#pragma once

#include <cstring>
#include <vector>

#include "iodevice/BaseIODevice.h"

// A memory-backed block device that records every block request, so tests can assert the exact
// requests the byte algorithm makes.
class RecordingDevice : public VarnoIODevice::BaseIODevice {
public:
    struct Request {
        bool write;
        uint64_t start;
        uint32_t count;
        bool operator==(const Request&) const = default;
    };

    RecordingDevice(uint32_t blockSize, uint64_t blocks)
        : mData(blockSize * blocks), mBs(blockSize), mBlocks(blocks)
    {
        // The values repeat every 256 bytes, so blocks of 256 bytes or a multiple of it all start
        // out identical.
        for (size_t i = 0; i < mData.size(); ++i)
            mData[i] = uint8_t(i * 7 + 3);
    }
    ~RecordingDevice() override { RecordingDevice::closeDevice(); }

    bool openDevice() override
    {
        const bool first = !mIsOpen;
        (void)BaseIODevice::openDevice(); // only counts the open: cannot fail
        if (first) {
            mBlockSize = mBs;
            mNbBlocks = mBlocks;
        }
        return true;
    }

    bool readBlocks(uint64_t start, uint32_t count, void* dst, uint32_t* got) override
    {
        requests.push_back({false, start, count});
        if ((refuseZero && count == 0) || start > mBlocks)
            return false;
        // A start equal to the block count passes and moves nothing; with 10 blocks, start 8 and
        // count 5 give 2.
        uint32_t n = uint32_t(std::min<uint64_t>(count, mBlocks - start));
        if (shortReadBlocks && n > shortReadBlocks)
            n = shortReadBlocks;
        std::memcpy(dst, mData.data() + start * mBs, size_t(n) * mBs);
        if (got)
            *got = n;
        return true;
    }

    bool writeBlocks(uint64_t start, uint32_t count, const void* src, uint32_t* put) override
    {
        requests.push_back({true, start, count});
        if ((refuseZero && count == 0) || start > mBlocks)
            return false;
        uint32_t n = uint32_t(std::min<uint64_t>(count, mBlocks - start));
        std::memcpy(mData.data() + start * mBs, src, size_t(n) * mBs);
        if (put)
            *put = n;
        return true;
    }

    std::vector<uint8_t> mData;
    std::vector<Request> requests;
    bool refuseZero = false;
    uint32_t shortReadBlocks = 0; // when set, whole-block reads return at most this many

private:
    uint32_t mBs;
    uint64_t mBlocks;
};
