/*
 * Keeps the nesting count of opens and builds byte-range transfers on the whole-block reads and
 * writes that derived devices supply. Both byte entry points funnel into readOrWriteBytes, which
 * splits a range into a partial head, a run of whole blocks and a partial tail; head and tail pass
 * through a scratch block that lives until the outermost close. The compare and copy functions
 * work on top of that, moving data in bounded pieces, and need both devices open beforehand
 * because they never open one themselves.
 */
#include "iodevice/BaseIODevice.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "sdk/varnoassert.h"

namespace VarnoIODevice {

BaseIODevice::BaseIODevice()
    : mNbBlocks(0), mBlockSize(0), mIsOpen(false), mBlockBuffer(), mOpenCount(0)
{
}

BaseIODevice::~BaseIODevice()
{
    // Each derived destructor has already ended one open of its own level; anything more
    // means a caller forgot a close.
    VARNO_ASSERT(mOpenCount <= 1, "source/BaseIODevice");
    // Qualified because the derived part is already gone here; it ends the one open that may
    // remain.
    BaseIODevice::closeDevice();
}

bool BaseIODevice::openDevice()
{
    if (!mIsOpen) {
        mBlockBuffer.reset();
        mIsOpen = true;
    }
    ++mOpenCount;
    return true;
}

bool BaseIODevice::closeDevice()
{
    // A close on a closed device changes nothing, so the unsigned count cannot wrap below zero.
    if (mIsOpen) {
        --mOpenCount;
        if (mOpenCount == 0) {
            mBlockBuffer.reset();
            mIsOpen = false;
        }
    }
    return mIsOpen;
}

bool BaseIODevice::readBytes(uint64_t offset, uint32_t count, void* destination, uint32_t* bytesRead)
{
    return readOrWriteBytes(offset, count, destination, nullptr, bytesRead);
}

bool BaseIODevice::writeBytes(uint64_t offset, uint32_t count, const void* source,
                              uint32_t* bytesWritten)
{
    return readOrWriteBytes(offset, count, nullptr, source, bytesWritten);
}

bool BaseIODevice::getNbBlocks(uint64_t& nbBlocks)
{
    nbBlocks = mIsOpen ? mNbBlocks : 0;
    return mIsOpen;
}

bool BaseIODevice::getBlockSize(uint32_t& blockSize)
{
    blockSize = mIsOpen ? mBlockSize : 0;
    return mIsOpen;
}

bool BaseIODevice::getSize(uint64_t& sizeInBytes)
{
    // Widened before multiplying, so the product is formed in 64 bits.
    sizeInBytes = mIsOpen ? mNbBlocks * uint64_t(mBlockSize) : 0;
    return mIsOpen;
}

uint8_t* BaseIODevice::getOneBlockBuffer()
{
    if (!mIsOpen)
        return nullptr;
    if (!mBlockBuffer) {
        uint32_t bs = 0;
        // Goes through the virtual getter, so a derived device that overrides it decides the size.
        // A failed allocation leaves the pointer null, and the caller has to check for that.
        if (getBlockSize(bs) && bs > 0)
            mBlockBuffer.reset(new (std::nothrow) uint8_t[bs]);
    }
    return mBlockBuffer.get();
}

// Example with 512-byte blocks, offset 1000 and size 2000: the head takes 24 bytes from block 1,
// the middle moves blocks 2 to 4 (1536 bytes), and the tail takes 440 bytes from block 5. A write
// that fails partway leaves the earlier parts written.
bool BaseIODevice::readOrWriteBytes(uint64_t offset, uint32_t size, void* destination,
                                    const void* source, uint32_t* count)
{
    if ((destination == nullptr) == (source == nullptr))
        return false;

    uint32_t bs = 0;
    // Tested before the count is zeroed, so a closed device leaves the caller's count untouched.
    if (!getBlockSize(bs))
        return false; // closed
    if (bs == 0)
        return false;

    const bool reading = destination != nullptr;
    uint8_t* dst = static_cast<uint8_t*>(destination);
    const uint8_t* src = static_cast<const uint8_t*>(source);
    uint32_t done = 0;
    if (count)
        *count = 0;
    if (size == 0)
        return true;

    // Head: the partial block before the first block boundary.
    if (offset % bs != 0) {
        uint8_t* scratch = getOneBlockBuffer();
        if (!scratch)
            return false;
        const uint32_t in = uint32_t(offset % bs);
        // The minimum matters when the range ends inside the same block: offset 10 and size 20
        // give 20, not 502, and the function returns after the head.
        const uint32_t n = std::min<uint32_t>(bs - in, size);
        const uint64_t block = offset / bs;
        uint32_t got = 0;
        // Needed for writes too: the whole block goes back, so its bytes outside the range must
        // hold their present values.
        if (!readBlocks(block, 1, scratch, &got) || got != 1)
            return false;
        if (reading) {
            std::memcpy(dst, scratch + in, n);
            dst += n;
        } else {
            std::memcpy(scratch + in, src, n);
            uint32_t put = 0;
            if (!writeBlocks(block, 1, scratch, &put) || put != 1)
                return false;
            src += n;
        }
        offset += n;
        size -= n;
        done += n;
        if (count)
            *count = done;
        if (size == 0)
            return true;
    }

    // Whole blocks move in one request straight between the caller's buffer and the device.
    const uint32_t k = size / bs;
    if (k >= 1) {
        const uint64_t block = offset / bs;
        uint32_t m = 0;
        if (reading) {
            if (!readBlocks(block, k, dst, &m))
                return false;
            // A short read is a success with a smaller count, so callers that need every byte must
            // check it. A short write, below, is a failure.
            if (m < k) {
                done += m * bs;
                if (count)
                    *count = done;
                return true;
            }
            dst += uint64_t(k) * bs;
        } else {
            if (!writeBlocks(block, k, src, &m) || m != k)
                return false;
            src += uint64_t(k) * bs;
        }
        const uint32_t moved = k * bs; // k * bs <= size, so this cannot wrap
        offset += moved;
        size -= moved;
        done += moved;
        if (count)
            *count = done;
        if (size == 0)
            return true;
    }

    // Tail: the partial block after the last block boundary.
    uint8_t* scratch = getOneBlockBuffer();
    if (!scratch)
        return false;
    // The offset is now on a block boundary and fewer than a block's bytes remain, so the copy
    // starts at the front of the scratch block.
    const uint64_t block = offset / bs;
    uint32_t got = 0;
    if (!readBlocks(block, 1, scratch, &got) || got != 1)
        return false;
    if (reading) {
        std::memcpy(dst, scratch, size);
    } else {
        std::memcpy(scratch, src, size);
        uint32_t put = 0;
        if (!writeBlocks(block, 1, scratch, &put) || put != 1)
            return false;
    }
    done += size;
    if (count)
        *count = done;
    return true;
}

namespace {
constexpr uint64_t kPieceSize = 65536;
}

compareResult_e compareIODevice(const spBaseIODevice& first, const spBaseIODevice& second,
                                VarnoSDK::statusObject* observer)
{
    if (!first || !second)
        return compareResult_e::Unreadable;
    uint64_t secondSize = 0, firstSize = 0;
    if (!second->getSize(secondSize) || !first->getSize(firstSize))
        return compareResult_e::Unreadable;
    if (firstSize != secondSize)
        return compareResult_e::Different;
    if (firstSize == 0)
        return compareResult_e::Same;

    uint32_t piece = uint32_t(std::min(firstSize, kPieceSize));
    // One allocation holds both pieces, the second device's in the upper half.
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[2 * size_t(piece)]);
    if (!buffer)
        return compareResult_e::Unreadable;
    uint8_t* a = buffer.get();
    uint8_t* b = buffer.get() + piece;

    compareResult_e result = compareResult_e::Same;
    // Only the last piece shrinks, so the step lands exactly on the end: 150000 bytes go as 65536,
    // 65536 and 18928. The first differing piece stops the loop.
    for (uint64_t done = 0; done < firstSize && result == compareResult_e::Same; done += piece) {
        if (observer)
            observer->notifyProgress(done, firstSize);
        if (firstSize - done < piece)
            piece = uint32_t(firstSize - done);
        uint32_t gotB = 0, gotA = 0;
        // The counts are checked because a short read would leave stale bytes in the buffer to be
        // compared.
        if (!second->readBytes(done, piece, b, &gotB) || gotB != piece ||
            !first->readBytes(done, piece, a, &gotA) || gotA != piece)
            return compareResult_e::Unreadable;
        result = std::memcmp(a, b, piece) == 0 ? compareResult_e::Same : compareResult_e::Different;
    }
    return result;
}

bool copyIODevice(const spBaseIODevice& destination, const spBaseIODevice& source,
                  VarnoSDK::statusObject* observer)
{
    if (!destination || !source)
        return false;
    uint64_t sourceSize = 0, destinationSize = 0;
    if (!source->getSize(sourceSize) || !destination->getSize(destinationSize))
        return false;
    // Checked before anything is written, so a destination that is too small stays unchanged.
    if (sourceSize > destinationSize)
        return false;
    if (sourceSize == 0)
        return true;

    uint32_t piece = uint32_t(std::min(sourceSize, kPieceSize));
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[piece]);
    if (!buffer)
        return false;

    for (uint64_t done = 0; done < sourceSize; done += piece) {
        // Reported before the piece moves, so the observer sees the bytes already finished and is
        // not told of the full size at the end.
        if (observer)
            observer->notifyProgress(done, sourceSize);
        if (sourceSize - done < piece)
            piece = uint32_t(sourceSize - done);
        uint32_t got = 0, put = 0;
        if (!source->readBytes(done, piece, buffer.get(), &got) || got != piece)
            return false;
        // A failure here or in the read leaves the pieces already copied in the destination.
        if (!destination->writeBytes(done, piece, buffer.get(), &put) || put != piece)
            return false;
    }
    return true;
}

} // namespace VarnoIODevice
