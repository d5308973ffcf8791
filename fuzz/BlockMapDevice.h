#pragma once

// A disk for the fuzz targets, made from the input: a block count, then any number of blocks
// placed by number. Blocks the input does not place read as zeros, so that a few records can
// describe a disk of any size, with its structures as far apart as on a real disk.
//
// Input layout (integers little-endian):
//   0   4   block count of the disk (0: 64 MiB, the smallest factory disk)
//   4   …   records: block number (4 bytes), then up to 512 bytes of the block (zero padded)

#include <cstdint>
#include <cstring>
#include <map>
#include <span>
#include <vector>

#include "iodevice/BaseIODevice.h"

class BlockMapDevice : public VarnoIODevice::BaseIODevice {
public:
    static constexpr uint32_t kBlockSize = 512;
    static constexpr uint64_t kDefaultBlocks = 64 * 1024 * 1024 / kBlockSize;

    explicit BlockMapDevice(std::span<const uint8_t> input)
    {
        mBlocks = input.size() >= 4 ? load32(input.data()) : 0;
        if (mBlocks == 0)
            mBlocks = kDefaultBlocks;
        for (size_t at = 4; at + 4 <= input.size(); at += 4 + kBlockSize) {
            const uint32_t number = load32(input.data() + at);
            std::vector<uint8_t>& block = mData[number];
            block.assign(kBlockSize, 0);
            const size_t n = std::min<size_t>(kBlockSize, input.size() - at - 4);
            std::memcpy(block.data(), input.data() + at + 4, n);
        }
    }
    ~BlockMapDevice() override
    {
        while (isOpen())
            BaseIODevice::closeDevice();
    }

    bool openDevice() override
    {
        (void)BaseIODevice::openDevice(); // only counts the open: cannot fail
        mBlockSize = kBlockSize;
        mNbBlocks = mBlocks;
        return true;
    }

    bool readBlocks(uint64_t start, uint32_t count, void* destination, uint32_t* done) override
    {
        if (!mIsOpen || start >= mNbBlocks)
            return false;
        count = uint32_t(std::min<uint64_t>(count, mNbBlocks - start));
        auto* out = static_cast<uint8_t*>(destination);
        for (uint32_t i = 0; i < count; ++i) {
            auto it = mData.find(start + i);
            if (it == mData.end())
                std::memset(out + size_t(i) * kBlockSize, 0, kBlockSize);
            else
                std::memcpy(out + size_t(i) * kBlockSize, it->second.data(), kBlockSize);
        }
        if (done)
            *done = count;
        return true;
    }

    bool writeBlocks(uint64_t start, uint32_t count, const void* source, uint32_t* done) override
    {
        if (!mIsOpen || start >= mNbBlocks)
            return false;
        count = uint32_t(std::min<uint64_t>(count, mNbBlocks - start));
        const auto* in = static_cast<const uint8_t*>(source);
        for (uint32_t i = 0; i < count; ++i)
            mData[start + i].assign(in + size_t(i) * kBlockSize, in + size_t(i + 1) * kBlockSize);
        if (done)
            *done = count;
        return true;
    }

    size_t storedBlocks() const { return mData.size(); }

private:
    static uint32_t load32(const uint8_t* p)
    {
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }

    uint64_t mBlocks = 0;
    std::map<uint64_t, std::vector<uint8_t>> mData;
};
