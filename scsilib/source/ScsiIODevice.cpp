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
        if (mScsiGeneric->Capacity(blockCount, blockSize)) {
            setGeometry(blockCount, blockSize);
            return true;
        }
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

void ScsiIODevice::setGeometry(unsigned blockCount, unsigned blockSize)
{
    mBlockSize = blockSize;
    mNbBlocks = blockCount;
}

bool ScsiIODevice::transfer(bool write, uint64_t startBlock, uint32_t blockCount, void* buffer,
                            uint32_t* done)
{
    if (buffer == nullptr || !mIsOpen || startBlock >= mNbBlocks)
        return false;
    if (uint64_t(blockCount) > mNbBlocks - startBlock)
        blockCount = uint32_t(mNbBlocks - startBlock);
    // One call is one command: a count the CDB cannot carry, or a byte length beyond 32 bits,
    // would send a command that disagrees with its buffer.
    if (blockCount > kMaxBlocksPerCommand || uint64_t(blockCount) * mBlockSize > 0xFFFFFFFFull)
        return false;
    if (!sendBlocks(write, uint32_t(startBlock), blockCount, buffer, blockCount * mBlockSize))
        return false;
    if (done)
        *done = blockCount;
    return true;
}

bool ScsiIODevice::sendBlocks(bool write, uint32_t lba, uint32_t blockCount, void* buffer,
                              uint32_t bytes)
{
    return write ? mScsiGeneric->Write10(lba, blockCount, buffer, bytes)
                 : mScsiGeneric->Read10(lba, blockCount, buffer, bytes);
}

bool ScsiIODevice::readBlocks(uint64_t startBlock, uint32_t blockCount, void* destination,
                              uint32_t* blocksRead)
{
    return transfer(false, startBlock, blockCount, destination, blocksRead);
}

bool ScsiIODevice::writeBlocks(uint64_t startBlock, uint32_t blockCount, const void* source,
                               uint32_t* blocksWritten)
{
    // The buffer is only read on the way to the device.
    return transfer(true, startBlock, blockCount, const_cast<void*>(source), blocksWritten);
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
        if (mScsiVendor->CapacityV(blockCount, blockSize)) {
            setGeometry(blockCount, blockSize);
            return true;
        }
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

bool ScsiVendorIODevice::sendBlocks(bool write, uint32_t lba, uint32_t blockCount, void* buffer,
                                    uint32_t bytes)
{
    return write ? mScsiVendor->WriteV(lba, blockCount, buffer, bytes)
                 : mScsiVendor->ReadV(lba, blockCount, buffer, bytes);
}

} // namespace VarnoIODevice
