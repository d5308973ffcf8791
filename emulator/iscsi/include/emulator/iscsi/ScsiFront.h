#pragma once

#include <cstdint>

#include "emulator/EmulatedDrive.h"
#include "emulator/Sense.h"

// What a SCSI initiator's operating system asks of any disk before it uses it (test unit
// ready, reported logical units, identification pages, 16-byte capacity, mode pages, cache
// flush), answered in front of the emulated drive. Every other command, and the standard
// INQUIRY and capacity themselves, are the drive's firmware: they go to the drive unchanged.
namespace VarnoEmulator::Iscsi {

// The longest transfer one command may ask for: the 16-bit block count of the drive's 10-byte
// commands at 512 bytes a block, rounded up to 32 MiB.
constexpr uint32_t kMaxTransferLength = 32u * 1024 * 1024;
// The most blocks one command may move, as the block limits page tells the initiator.
constexpr uint32_t kMaxTransferBlocks = 0xFFFF;

class ScsiFront {
public:
    // `maxTransferBlocks`: the most blocks one command may move on the path this front serves,
    // as its block limits page tells the initiator.
    explicit ScsiFront(const spEmulatedDrive& drive, uint32_t maxTransferBlocks = kMaxTransferBlocks)
        : mDrive(drive), mMaxTransferBlocks(maxTransferBlocks)
    {
    }

    // Executes one 16-byte CDB addressed to logical unit `lun` (the 8 LUN bytes of the PDU), with
    // `length` bytes of data moving in `direction`, from the initiator whose path is `nexus`
    // (its session or connection): a CHECK CONDITION's sense stays there for its REQUEST SENSE.
    // One front serves many paths at once; it keeps no state of its own.
    CdbAnswer execute(const uint8_t (&lun)[8], const uint8_t (&cdb)[16], DataDirection direction,
                      uint8_t* data, uint32_t length, SenseNexus& nexus);

    const spEmulatedDrive& drive() const { return mDrive; }

private:
    CdbAnswer answer(const uint8_t (&lun)[8], const uint8_t (&cdb)[16], DataDirection direction,
                     uint8_t* data, uint32_t length, SenseNexus& nexus);
    CdbAnswer vitalProductData(uint8_t page, uint32_t allocation, uint8_t* data, uint32_t length);
    CdbAnswer readCapacity16(uint32_t allocation, uint8_t* data, uint32_t length);
    CdbAnswer modeSense(const uint8_t (&cdb)[16], bool tenByte, uint8_t* data, uint32_t length);
    // Blocks and block size as the drive's own READ CAPACITY(10) reports them.
    [[nodiscard]] bool capacity(uint64_t& blocks, uint32_t& blockSize, CdbAnswer& failure);

    spEmulatedDrive mDrive;
    uint32_t mMaxTransferBlocks;
};

} // namespace VarnoEmulator::Iscsi
