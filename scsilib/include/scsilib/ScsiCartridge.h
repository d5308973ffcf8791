#pragma once

#include "scsilib/ScsiVarnoVendor.h"

namespace VarnoScsiLib {

extern const unsigned char scsicartridge_cmd[1];

// The cartridge commands on top of the vendor set. The disk model uses one of these per disk.
class ScsiCartridge : public ScsiVarnoVendor {
public:
    explicit ScsiCartridge(const spDriveInfo& drive);
    ~ScsiCartridge() override;

    [[nodiscard]] bool RegisterCommands(const std::list<unsigned char>& opcodes) override;

    // Guarded swap; does not depend on raw mode.
    [[nodiscard]] bool SwapCartridge(bool first, bool second);
    // From the volume info: first = cartridge 1, second = state bit 1 clear. On failure both
    // are false.
    [[nodiscard]] bool GetCurrentCartridgeInfo(bool& first, bool& second);
};

} // namespace VarnoScsiLib
