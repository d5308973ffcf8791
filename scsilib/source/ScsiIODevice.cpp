#include "ScsiIODevice.h"

namespace VarnoIODevice {

using VarnoScsiLib::ScsiGeneric;
using VarnoScsiLib::ScsiVarnoVendor;

namespace {
// The count field of the transfer commands is 16 bits wide.
constexpr uint32_t kMaxBlocksPerCommand = 0xFFFF;
} // namespace

ScsiIODevice::ScsiIODevice(const VarnoSDK::SmartPtr<ScsiGeneric>& commandSet)
    : mScsiGeneric(commandSet)
{
}

ScsiIODevice::ScsiIODevice(const VarnoScsiLib::spDriveInfo& drive)
    : mScsiGeneric(new ScsiGeneric(drive))
{
}

ScsiIODevice::~ScsiIODevice()
{
    ScsiIODevice::closeDevice();
}

bool ScsiIODevice::openDevice()
{
    const bool wasOpen = mIsOpen;
    if (!BaseIODevice::openDevice())
        return wasOpen;
    if (wasOpen)
        return true;
    if (mScsiGeneric && mScsiGeneric->Open()) {
        unsigned blockCount = 0, blockSize = 0;
        const bool sized = mScsiGeneric->Capacity(blockCount, blockSize);
        mBlockSize = blockSize;
        mNbBlocks = blockCount;
        if (sized)
            return true;
    }
    closeDevice();
    return false;
}

bool ScsiIODevice::closeDevice()
{
    if (mScsiGeneric && mOpenCount == 1)
        mScsiGeneric->Close();
    return BaseIODevice::closeDevice();
}

bool ScsiIODevice::clipRequest(uint64_t startBlock, const void* buffer, uint32_t& blockCount) const
{
    if (buffer == nullptr || !mIsOpen || startBlock >= mNbBlocks)
        return false;
    if (uint64_t(blockCount) > mNbBlocks - startBlock)
        blockCount = uint32_t(mNbBlocks - startBlock);
    // One call is one command: a count the CDB cannot carry, or a byte length beyond 32 bits,
    // would send a command that disagrees with its buffer.
    return blockCount <= kMaxBlocksPerCommand &&
           uint64_t(blockCount) * mBlockSize <= 0xFFFFFFFFull;
}

bool ScsiIODevice::readBlocks(uint64_t startBlock, uint32_t blockCount, void* destination,
                              uint32_t* blocksRead)
{
    if (!clipRequest(startBlock, destination, blockCount))
        return false;
    if (!mScsiGeneric->Read10(uint32_t(startBlock), blockCount, destination,
                              blockCount * mBlockSize))
        return false;
    if (blocksRead)
        *blocksRead = blockCount;
    return true;
}

bool ScsiIODevice::writeBlocks(uint64_t startBlock, uint32_t blockCount, const void* source,
                               uint32_t* blocksWritten)
{
    if (!clipRequest(startBlock, source, blockCount))
        return false;
    if (!mScsiGeneric->Write10(uint32_t(startBlock), blockCount, source, blockCount * mBlockSize))
        return false;
    if (blocksWritten)
        *blocksWritten = blockCount;
    return true;
}

ScsiVendorIODevice::ScsiVendorIODevice(const VarnoSDK::SmartPtr<ScsiVarnoVendor>& commandSet)
    : ScsiIODevice(VarnoSDK::SmartPtr<ScsiGeneric>(commandSet)), mScsiVendor(commandSet)
{
}

ScsiVendorIODevice::ScsiVendorIODevice(const VarnoScsiLib::spDriveInfo& drive)
    : ScsiVendorIODevice(VarnoSDK::SmartPtr<ScsiVarnoVendor>(new ScsiVarnoVendor(drive)))
{
}

ScsiVendorIODevice::~ScsiVendorIODevice()
{
    ScsiVendorIODevice::closeDevice();
}

bool ScsiVendorIODevice::openDevice()
{
    const bool wasOpen = mIsOpen;
    if (!ScsiIODevice::openDevice())
        return wasOpen;
    if (wasOpen)
        return true;
    if (mScsiVendor && mScsiVendor->EnableRaw(true, false)) {
        unsigned blockCount = 0, blockSize = 0;
        const bool sized = mScsiVendor->CapacityV(blockCount, blockSize);
        mBlockSize = blockSize;
        mNbBlocks = blockCount;
        if (sized)
            return true;
    }
    closeDevice();
    return false;
}

bool ScsiVendorIODevice::closeDevice()
{
    // Raw mode is deliberately left on: another disk model of the same drive (the window's
    // and a worker's) may still be using it.
    if (mScsiVendor && mOpenCount == 1)
        mScsiVendor->Close();
    return ScsiIODevice::closeDevice();
}

bool ScsiVendorIODevice::readBlocks(uint64_t startBlock, uint32_t blockCount, void* destination,
                                    uint32_t* blocksRead)
{
    if (!clipRequest(startBlock, destination, blockCount))
        return false;
    if (!mScsiVendor->ReadV(uint32_t(startBlock), blockCount, destination,
                            blockCount * mBlockSize))
        return false;
    if (blocksRead)
        *blocksRead = blockCount;
    return true;
}

bool ScsiVendorIODevice::writeBlocks(uint64_t startBlock, uint32_t blockCount, const void* source,
                                     uint32_t* blocksWritten)
{
    if (!clipRequest(startBlock, source, blockCount))
        return false;
    if (!mScsiVendor->WriteV(uint32_t(startBlock), blockCount, source, blockCount * mBlockSize))
        return false;
    if (blocksWritten)
        *blocksWritten = blockCount;
    return true;
}

} // namespace VarnoIODevice
