/*
 * Adds the cartridge swap opcode to the vendor command set, turns two flags into a swap request
 * and reads the same two flags back from the volume information.
 */
#include "scsilib/ScsiCartridge.h"

#include "scsilib/ScsiConstants.h"

namespace VarnoScsiLib {

const unsigned char scsicartridge_cmd[1] = {Opcode::SwapCartridge};

ScsiCartridge::ScsiCartridge(const spDriveInfo& drive) : ScsiVarnoVendor(drive) {}

ScsiCartridge::~ScsiCartridge() = default;

bool ScsiCartridge::RegisterCommands(const std::list<unsigned char>& opcodes)
{
    return ScsiVarnoVendor::RegisterCommands(
        PrependOpcodes(opcodes, scsicartridge_cmd, sizeof scsicartridge_cmd));
}

bool ScsiCartridge::SwapCartridge(bool first, bool second)
{
    uint8_t bits = kSwapCartridgeBits;
    // The two flags work in opposite senses: second sets its bit when true, first when false. So
    // (true, false) sends the base bits alone and (false, true) adds both.
    if (second)
        bits |= kSwapSecondBit;
    if (!first)
        bits |= kSwapNotFirstBit;
    return SendGuarded(Opcode::SwapCartridge, bits);
}

bool ScsiCartridge::GetCurrentCartridgeInfo(bool& first, bool& second)
{
    pellixVolumeInfo_t info;
    if (!QueryVolumeInfo(info)) {
        first = false;
        second = false;
        return false;
    }
    first = info.cartridge == 1;
    // The state bit is inverted: second is true while the bit is clear.
    second = (info.state & kVolumeStateNotSecond) == 0;
    return true;
}

} // namespace VarnoScsiLib
