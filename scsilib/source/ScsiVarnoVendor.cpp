/*
 * Adds the vendor commands to the generic SCSI command set: volume query, raw mode switch, and raw
 * capacity, read and write. The raw commands are gated by mRawEnabled, a local belief about the
 * disk's mode that EnableRaw sets and IsRawEnabled refreshes from the disk. Raw mode must
 * therefore be enabled or queried before CapacityV, ReadV or WriteV will send anything. The mode
 * switch travels in a guarded CDB whose bytes check one another.
 */
#include "scsilib/ScsiVarnoVendor.h"

#include <cstring>

#include "scsilib/ScsiConstants.h"
#include "sdk/crc8.h"

namespace VarnoScsiLib {

const unsigned char ScsiVarnoVendor_cmd[5] = {Opcode::QueryVolumeInfo, Opcode::EnableRaw,
                                              Opcode::ReadV, Opcode::WriteV, Opcode::CapacityV};

namespace {
// The largest 16-bit count; a bigger request is refused instead of being cut down.
constexpr unsigned kMaxTransferBlocks = 0xFFFF;
}

// The CRC covers bytes 0 to 3, so those must be filled in before it is computed.
void BuildGuardedCdb(uint8_t opcode, uint8_t bits, uint8_t (&cdb)[6])
{
    cdb[0] = opcode;
    cdb[1] = bits;
    cdb[2] = kGuardByte;
    cdb[3] = uint8_t(bits ^ kGuardMask);
    cdb[4] = VarnoSDK::evalCRC(cdb, 4);
    cdb[5] = 0;
}

// Reads six bytes, so the caller must supply that many. The opcode is covered by the CRC but not
// compared with any expected value.
bool CheckGuardedCdb(const uint8_t* cdb)
{
    return cdb[2] == kGuardByte && cdb[3] == uint8_t(cdb[1] ^ kGuardMask) &&
           cdb[4] == VarnoSDK::evalCRC(cdb, 4) && cdb[5] == 0;
}

ScsiVarnoVendor::ScsiVarnoVendor(const spDriveInfo& drive) : ScsiGeneric(drive), mRawEnabled(false)
{
}

ScsiVarnoVendor::~ScsiVarnoVendor() = default;

// The element size is one byte, so sizeof gives the number of vendor opcodes to put in front of
// the caller's list.
bool ScsiVarnoVendor::RegisterCommands(const std::list<unsigned char>& opcodes)
{
    return ScsiGeneric::RegisterCommands(
        PrependOpcodes(opcodes, ScsiVarnoVendor_cmd, sizeof ScsiVarnoVendor_cmd));
}

// The guarded bytes are copied in after PrepareCommand, so they are what SendCommand finds in the
// CDB.
bool ScsiVarnoVendor::SendGuarded(uint8_t opcode, uint8_t bits)
{
    PrepareCommand(opcode, 6, false, nullptr, 0);
    uint8_t cdb[6];
    BuildGuardedCdb(opcode, bits, cdb);
    std::memcpy(mCommand.cdb, cdb, sizeof cdb);
    return SendCommand();
}

// With localOnly nothing is sent and just the local belief changes, which can then differ from the
// disk. Otherwise the belief changes after the disk has accepted the command, and a failure leaves
// it as it was.
bool ScsiVarnoVendor::EnableRaw(bool enable, bool localOnly)
{
    if (localOnly) {
        mRawEnabled = enable;
        return true;
    }
    const uint8_t bits = uint8_t(kEnableRawBits | (enable ? kEnableRawOnBit : 0));
    if (!SendGuarded(Opcode::EnableRaw, bits))
        return false;
    mRawEnabled = enable;
    return true;
}

bool ScsiVarnoVendor::QueryVolumeInfo(pellixVolumeInfo_t& info)
{
    uint8_t data[2] = {};
    PrepareCommand(Opcode::QueryVolumeInfo, 6, false, data, sizeof data);
    if (!SendCommand())
        return false;
    info.cartridge = data[0];
    info.state = data[1];
    return true;
}

// On failure the caller gets false, but mRawEnabled keeps its earlier value.
bool ScsiVarnoVendor::IsRawEnabled(bool& enabled)
{
    pellixVolumeInfo_t info;
    if (!QueryVolumeInfo(info)) {
        enabled = false;
        return false;
    }
    mRawEnabled = (info.state & kVolumeStateRaw) != 0;
    enabled = mRawEnabled;
    return true;
}

bool ScsiVarnoVendor::CapacityV(unsigned& blockCount, unsigned& blockSize)
{
    if (!mRawEnabled)
        return false;
    return SendCapacity(Opcode::CapacityV, blockCount, blockSize);
}

bool ScsiVarnoVendor::ReadV(unsigned lba, unsigned blocks, void* buffer, unsigned long bytes)
{
    // The byte limit matters where unsigned long has 64 bits: 0x100000200 would otherwise be
    // narrowed to 0x200.
    if (!mRawEnabled || blocks > kMaxTransferBlocks || bytes > 0xFFFFFFFFul)
        return false;
    PrepareTransfer(Opcode::ReadV, lba, blocks, false, buffer, uint32_t(bytes));
    return SendCommand();
}

bool ScsiVarnoVendor::WriteV(unsigned lba, unsigned blocks, const void* buffer, unsigned long bytes)
{
    if (!mRawEnabled || blocks > kMaxTransferBlocks || bytes > 0xFFFFFFFFul)
        return false;
    // The transport only reads from a buffer that goes to the device.
    PrepareTransfer(Opcode::WriteV, lba, blocks, true, const_cast<void*>(buffer), uint32_t(bytes));
    return SendCommand();
}

} // namespace VarnoScsiLib
