/*
 * Presents a contiguous window of a parent device as a device of its own, counted in blocks or in
 * bytes depending on mBlockMode. Opening it opens the parent and checks the window against the
 * parent's size. A transfer in the window's own units is then clipped to the window, shifted by
 * mStart and passed to the parent. However often the window is opened, it holds a single open of
 * its parent.
 */
#include "iodevice/ChunkIODevice.h"

namespace VarnoIODevice {

ChunkIODevice::ChunkIODevice(const spBaseIODevice& parent, uint64_t start, uint64_t length,
                             bool blockMode)
    : mParent(parent), mStart(start), mLength(length), mBlockMode(blockMode)
{
}

ChunkIODevice::~ChunkIODevice()
{
    ChunkIODevice::closeDevice();
}

bool ChunkIODevice::openDevice()
{
    if (mIsOpen)
        return BaseIODevice::openDevice();
    if (!mParent || !mParent->openDevice())
        return false;
    // A window that reaches past its parent's end would promise units the parent does not
    // have; it does not open, so the fault shows at the open and not at some later transfer.
    uint32_t parentBlockSize = 0;
    uint64_t parentUnits = 0;
    const bool sized = mParent->getBlockSize(parentBlockSize) &&
                       (mBlockMode ? mParent->getNbBlocks(parentUnits) : mParent->getSize(parentUnits));
    // Subtracting, once mStart is known not to exceed parentUnits, avoids the wrap that mStart +
    // mLength could give: with 100 units, start 90 and length 20, 20 > 10 refuses the window.
    if (!sized || mStart > parentUnits || mLength > parentUnits - mStart) {
        mParent->closeDevice();
        return false;
    }
    (void)BaseIODevice::openDevice(); // only counts the open: cannot fail
    mBlockSize = mBlockMode ? parentBlockSize : 1;
    mNbBlocks = mLength;
    return true;
}

bool ChunkIODevice::closeDevice()
{
    // Must come before the base call, which changes the count: only the close that ends the last
    // open gives the parent back.
    if (mIsOpen && mOpenCount == 1 && mParent)
        mParent->closeDevice();
    return BaseIODevice::closeDevice();
}

// Shortens `count` in place, so the caller hands the parent the reduced value: with a length of
// 100, first 90 and count 20 become 10. A start at or past the end fails, even for a count of 0.
bool ChunkIODevice::clip(uint64_t first, uint32_t& count) const
{
    if (first >= mLength)
        return false;
    if (uint64_t(count) > mLength - first)
        count = uint32_t(mLength - first);
    return true;
}

bool ChunkIODevice::readBlocks(uint64_t startBlock, uint32_t blockCount, void* destination,
                               uint32_t* blocksRead)
{
    if (!mBlockMode)
        return readBytes(startBlock, blockCount, destination, blocksRead);
    if (!mIsOpen || !clip(startBlock, blockCount))
        return false;
    return mParent->readBlocks(startBlock + mStart, blockCount, destination, blocksRead);
}

bool ChunkIODevice::writeBlocks(uint64_t startBlock, uint32_t blockCount, const void* source,
                                uint32_t* blocksWritten)
{
    if (!mBlockMode)
        return writeBytes(startBlock, blockCount, source, blocksWritten);
    if (!mIsOpen || !clip(startBlock, blockCount))
        return false;
    return mParent->writeBlocks(startBlock + mStart, blockCount, source, blocksWritten);
}

uint64_t ChunkIODevice::transferLimit() const
{
    return mIsOpen && mParent ? mParent->transferLimit() : 0;
}

bool ChunkIODevice::readBytes(uint64_t offset, uint32_t count, void* destination, uint32_t* bytesRead)
{
    if (mBlockMode)
        return BaseIODevice::readBytes(offset, count, destination, bytesRead);
    if (!mIsOpen || !clip(offset, count))
        return false;
    return mParent->readBytes(offset + mStart, count, destination, bytesRead);
}

bool ChunkIODevice::writeBytes(uint64_t offset, uint32_t count, const void* source,
                               uint32_t* bytesWritten)
{
    if (mBlockMode)
        return BaseIODevice::writeBytes(offset, count, source, bytesWritten);
    if (!mIsOpen || !clip(offset, count))
        return false;
    return mParent->writeBytes(offset + mStart, count, source, bytesWritten);
}

} // namespace VarnoIODevice
