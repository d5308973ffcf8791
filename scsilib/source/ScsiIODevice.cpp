#include "scsilib/ScsiIODevice.h"

#include <algorithm>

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
    // The connection is dropped even when the system refuses the close: nothing is left to undo.
    if (mScsiGeneric && mOpenCount == 1)
        (void)mScsiGeneric->Close();
    return BaseIODevice::closeDevice();
}

void ScsiIODevice::setGeometry(unsigned blockCount, unsigned blockSize)
{
    mBlockSize = blockSize;
    mNbBlocks = blockCount;
    mBlocksPerCommand = blocksPerCommand();
}

uint32_t ScsiIODevice::blocksPerCommand() const
{
    uint64_t blocks = kMaxBlocksPerCommand;
    if (mBlockSize == 0)
        return uint32_t(blocks);
    // The byte length of a command is a 32-bit field.
    blocks = std::min<uint64_t>(blocks, 0xFFFFFFFFull / mBlockSize);
    // A command longer than the path carries is refused whole (usb-storage's queue takes
    // 120 KiB at high speed), after a package has been checked and writing has begun: the
    // limit is known before the first write, so no request is ever sent above it.
    uint64_t pathBytes = 0;
    if (mScsiGeneric && mScsiGeneric->MaxTransferLength(mBlockSize, pathBytes) && pathBytes > 0)
        blocks = std::min<uint64_t>(blocks, std::max<uint64_t>(1, pathBytes / mBlockSize));
    return uint32_t(blocks);
}

bool ScsiIODevice::transfer(bool write, uint64_t startBlock, uint32_t blockCount, void* buffer,
                            uint32_t* done)
{
    if (buffer == nullptr || !mIsOpen || startBlock >= mNbBlocks)
        return false;
    if (uint64_t(blockCount) > mNbBlocks - startBlock)
        blockCount = uint32_t(mNbBlocks - startBlock);
    // A request longer than one command may carry goes out as several commands in order; the
    // first that fails ends the request, which then reports nothing transferred.
    // A request for nothing is a command with a buffer but no length, which the transport
    // refuses.
    if (blockCount == 0)
        return false;
    const uint32_t perCommand = std::max<uint32_t>(1, mBlocksPerCommand);
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    for (uint32_t sent = 0; sent < blockCount;) {
        const uint32_t blocks = std::min(blockCount - sent, perCommand);
        if (!sendBlocks(write, uint32_t(startBlock + sent), blocks,
                        bytes + uint64_t(sent) * mBlockSize, blocks * mBlockSize))
            return false;
        sent += blocks;
    }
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
        (void)mScsiVendor->Close(); // dropped even when refused, as for ScsiIODevice
    return ScsiIODevice::closeDevice();
}

bool ScsiVendorIODevice::sendBlocks(bool write, uint32_t lba, uint32_t blockCount, void* buffer,
                                    uint32_t bytes)
{
    return write ? mScsiVendor->WriteV(lba, blockCount, buffer, bytes)
                 : mScsiVendor->ReadV(lba, blockCount, buffer, bytes);
}

} // namespace VarnoIODevice
