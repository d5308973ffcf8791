#pragma once

#include <algorithm>

#include "iodevice/BaseIODevice.h"
#include "scsilib/DriveInfo.h"
#include "scsilib/ScsiGeneric.h"
#include "scsilib/ScsiVarnoVendor.h"

namespace VarnoIODevice {

// An attached drive as a block device: READ(10) / WRITE(10), sized by READ CAPACITY(10).
// Transfers go straight from or into the caller's buffer, one SCSI command per call unless the
// call asks for more than one command may carry on the path to the drive; then several
// commands, each within the limit.
class ScsiIODevice : public BaseIODevice {
public:
    explicit ScsiIODevice(const VarnoSDK::SmartPtr<VarnoScsiLib::ScsiGeneric>& commandSet);
    explicit ScsiIODevice(const VarnoScsiLib::spDriveInfo& drive);
    ~ScsiIODevice() override;

    // The outermost open reads the capacity; later opens only count. False (device back where
    // it was) when the drive does not answer.
    [[nodiscard]] bool openDevice() override;
    // The last close closes the command set's connection.
    bool closeDevice() override;

    // Transfers at most to the last block. False when the buffer is missing, the device is
    // closed, the start lies beyond the end or a command fails; `done` is then untouched.
    [[nodiscard]] bool readBlocks(uint64_t startBlock, uint32_t blockCount, void* destination,
                                  uint32_t* blocksRead = nullptr) override;
    [[nodiscard]] bool writeBlocks(uint64_t startBlock, uint32_t blockCount, const void* source,
                                   uint32_t* blocksWritten = nullptr) override;

    // The most blocks one command carries, as worked out when the device opened.
    uint32_t maxBlocksPerCommand() const { return mBlocksPerCommand; }
    // The same in bytes while open.
    uint64_t transferLimit() const override
    {
        return mIsOpen ? uint64_t(std::max<uint32_t>(1, mBlocksPerCommand)) * mBlockSize : 0;
    }

protected:
    // The one command of a transfer: READ(10) or WRITE(10) here.
    [[nodiscard]] virtual bool sendBlocks(bool write, uint32_t lba, uint32_t blockCount, void* buffer,
                                          uint32_t bytes);
    // The size the capacity query found, kept only when it succeeded; also works out how many
    // blocks one command may carry.
    void setGeometry(unsigned blockCount, unsigned blockSize);

    // Blocks per command: the 16-bit count field, the 32-bit byte length, and the path's limit.
    uint32_t blocksPerCommand() const;

    VarnoSDK::SmartPtr<VarnoScsiLib::ScsiGeneric> mScsiGeneric;
    uint32_t mBlocksPerCommand = 0xFFFF;

private:
    [[nodiscard]] bool transfer(bool write, uint64_t startBlock, uint32_t blockCount, void* buffer,
                                uint32_t* done);
};

// A Pellix disk in raw mode: the vendor read, write and capacity commands over the whole raw
// disk. Opening switches raw mode on; closing never switches it off.
class ScsiVendorIODevice : public ScsiIODevice {
public:
    explicit ScsiVendorIODevice(const VarnoSDK::SmartPtr<VarnoScsiLib::ScsiVarnoVendor>& commandSet);
    explicit ScsiVendorIODevice(const VarnoScsiLib::spDriveInfo& drive);
    ~ScsiVendorIODevice() override;

    [[nodiscard]] bool openDevice() override;
    bool closeDevice() override;

protected:
    // The vendor read or write: transfers address the raw disk.
    [[nodiscard]] bool sendBlocks(bool write, uint32_t lba, uint32_t blockCount, void* buffer,
                                  uint32_t bytes) override;

    VarnoSDK::SmartPtr<VarnoScsiLib::ScsiVarnoVendor> mScsiVendor;
};

} // namespace VarnoIODevice
