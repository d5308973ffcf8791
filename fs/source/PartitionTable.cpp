/*
 * Holds the partition entries and the single-sector buffer that table formats share, with block
 * reads and writes passed to the device.
 */
#include "fs/PartitionTable.h"

#include <algorithm>
#include <cstdio>

namespace VarnoFS {

PartitionType::PartitionType() : mStartBlock(0), mNbBlocks(0) {}

PartitionType::~PartitionType() = default;

void PartitionType::setType(uint32_t code)
{
    char text[16];
    // DOSPartitionTable compares this text with "5" to recognise extended entries, so the decimal
    // form matters.
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(code));
    mType = text;
}

ExtendedPartitionType::ExtendedPartitionType() = default;

ExtendedPartitionType::~ExtendedPartitionType() = default;

PartitionTable::PartitionTable(VarnoIODevice::BaseIODevice* device)
    : mSectorSize(512), mCurrentSector(0), mDevice(device)
{
    uint32_t blockSize = 0;
    if (mDevice && mDevice->getBlockSize(blockSize))
        mSectorSize = blockSize;
    // A block size of 0 or above kMaxSectorSize leaves mSector empty, which readSector() takes as
    // a failure.
    if (mSectorSize <= kMaxSectorSize)
        mSector.assign(mSectorSize, 0);
}

PartitionTable::~PartitionTable()
{
    clear();
}

bool PartitionTable::readSector()
{
    // Cleared first so that a failed read cannot leave the previous sector's contents to be
    // parsed.
    std::fill(mSector.begin(), mSector.end(), 0);
    if (!mDevice || mSector.empty())
        return false;
    uint32_t got = 0;
    return mDevice->readBlocks(mCurrentSector, 1, mSector.data(), &got) && got == 1;
}

int64_t PartitionTable::writeSector(int64_t firstSector, const uint8_t* data, uint32_t count)
{
    if (!mDevice || !data || firstSector < 0)
        return -1;
    uint32_t written = 0;
    if (!mDevice->writeBlocks(uint64_t(firstSector), count, data, &written))
        return -1;
    // May be less than `count` when the device wrote only part.
    return written;
}

void PartitionTable::clear()
{
    mPartitions.clear();
}

} // namespace VarnoFS
