/*
 * Builds and sends the basic SCSI commands. Each one is filled into the shared mCommand and passed
 * by SendCommand to ScsiEnvironment, and any data travels through the buffer named in it. As
 * command and status are members, one object carries one command at a time, and preparing the next
 * clears the last status.
 */
#include "scsilib/ScsiGeneric.h"

#include <cstring>

#include "scsilib/ScsiConstants.h"

namespace VarnoScsiLib {

const unsigned char scsigeneric_cmd[6] = {Opcode::Inquiry,        Opcode::StartStopUnit,
                                          Opcode::PreventAllowMediumRemoval,
                                          Opcode::ReadCapacity10, Opcode::Read10,
                                          Opcode::Write10};

namespace {
constexpr uint32_t kOption = 2;
constexpr unsigned kMaxTransferBlocks = 0xFFFF;
} // namespace

ScsiGeneric::ScsiGeneric(const spDriveInfo& drive) : ScsiEnvironment(drive)
{
    ResetCommand();
}

ScsiGeneric::~ScsiGeneric() = default;

std::list<unsigned char> PrependOpcodes(const std::list<unsigned char>& opcodes,
                                        const unsigned char* table, size_t count)
{
    std::list<unsigned char> all(opcodes);
    // Pushing to the front reverses the table: entries A, B before an existing C give B, A, C.
    for (size_t i = 0; i < count; ++i)
        all.push_front(table[i]);
    return all;
}

bool ScsiGeneric::RegisterCommands(const std::list<unsigned char>& opcodes)
{
    return ScsiEnvironment::RegisterCommands(
        PrependOpcodes(opcodes, scsigeneric_cmd, sizeof scsigeneric_cmd));
}

void ScsiGeneric::ResetCommand()
{
    std::memset(&mCommand, 0, sizeof mCommand);
    std::memset(&mStatus, 0, sizeof mStatus);
}

bool ScsiGeneric::SendCommand()
{
    return SendCommand(mCommand, mStatus);
}

void ScsiGeneric::PrepareCommand(uint8_t opcode, uint32_t cdbLength, bool toDevice, void* data,
                                 uint32_t dataLength)
{
    // Clearing first keeps leftovers out: without it the block address of a Read10 would remain in
    // the bytes of a following StartStop.
    ResetCommand();
    mCommand.cdb[0] = opcode;
    mCommand.cdbLength = cdbLength;
    mCommand.option = kOption;
    mCommand.toDevice = toDevice;
    mCommand.data = data;
    mCommand.dataLength = dataLength;
}

void ScsiGeneric::PrepareTransfer(uint8_t opcode, unsigned lba, unsigned blocks, bool toDevice,
                                  void* data, uint32_t bytes)
{
    PrepareCommand(opcode, 10, toDevice, data, bytes);
    // Both fields are big-endian: block 0x12345678 fills bytes 2 to 5 as 12 34 56 78, and 128
    // blocks fill bytes 7 and 8 as 00 80.
    VarnoSDK::storeBE32(mCommand.cdb + 2, lba);
    VarnoSDK::storeBE16(mCommand.cdb + 7, uint16_t(blocks));
}

bool ScsiGeneric::Inquiry(_InquiryData& data)
{
    std::memset(data.bytes, 0, sizeof data.bytes);
    PrepareCommand(Opcode::Inquiry, 6, false, data.bytes, sizeof data.bytes);
    mCommand.cdb[4] = 0xFF;
    return SendCommand();
}

bool DecodeCapacity(const uint8_t (&data)[8], unsigned& blockCount, unsigned& blockSize)
{
    const uint32_t lastBlock = VarnoSDK::loadBE32(data);
    // READ CAPACITY (10) gives this value when the drive has more blocks than 32 bits can address;
    // adding one would also wrap to 0.
    if (lastBlock == 0xFFFFFFFFu) {
        blockCount = 0;
        blockSize = 0;
        return false;
    }
    // The drive names its last block, not the count: 999 means 1000 blocks.
    blockCount = lastBlock + 1;
    blockSize = VarnoSDK::loadBE32(data + 4);
    return true;
}

bool ScsiGeneric::SendCapacity(uint8_t opcode, unsigned& blockCount, unsigned& blockSize)
{
    uint8_t data[8] = {};
    PrepareCommand(opcode, 10, false, data, sizeof data);
    if (SendCommand() && DecodeCapacity(data, blockCount, blockSize))
        return true;
    blockCount = 0;
    blockSize = 0;
    return false;
}

bool ScsiGeneric::Capacity(unsigned& blockCount, unsigned& blockSize)
{
    return SendCapacity(Opcode::ReadCapacity10, blockCount, blockSize);
}

bool ScsiGeneric::Read10(unsigned lba, unsigned blocks, void* buffer, unsigned bytes)
{
    // The count is cut to 16 bits later, so 65536 would go out as 0 blocks.
    if (blocks > kMaxTransferBlocks)
        return false;
    PrepareTransfer(Opcode::Read10, lba, blocks, false, buffer, bytes);
    return SendCommand();
}

bool ScsiGeneric::Write10(unsigned lba, unsigned blocks, const void* buffer, unsigned bytes)
{
    if (blocks > kMaxTransferBlocks)
        return false;
    // The transport only reads from a buffer that goes to the device.
    PrepareTransfer(Opcode::Write10, lba, blocks, true, const_cast<void*>(buffer), bytes);
    return SendCommand();
}

bool ScsiGeneric::AllowMediumRemoval()
{
    // With all bytes after the opcode zero, the prevent bits are clear, which is the request to
    // allow removal.
    PrepareCommand(Opcode::PreventAllowMediumRemoval, 6, false, nullptr, 0);
    return SendCommand();
}

bool ScsiGeneric::StartStop()
{
    // The start bit stays zero, so this asks the unit to stop.
    PrepareCommand(Opcode::StartStopUnit, 6, false, nullptr, 0);
    return SendCommand();
}

} // namespace VarnoScsiLib
