#pragma once

#include <cstdint>

#include "scsilib/ScsiGeneric.h"

namespace VarnoScsiLib {

// Answer of the volume-info query.
struct pellixVolumeInfo_t {
    uint8_t cartridge; // current cartridge
    uint8_t state;     // bit 0: raw mode on
};

extern const unsigned char ScsiVarnoVendor_cmd[5];

// The Pellix disk's vendor commands. In raw mode the vendor capacity, read and write commands
// address the whole raw disk.
class ScsiVarnoVendor : public ScsiGeneric {
public:
    explicit ScsiVarnoVendor(const spDriveInfo& drive);
    ~ScsiVarnoVendor() override;

    [[nodiscard]] bool RegisterCommands(const std::list<unsigned char>& opcodes) override;

    // With localOnly, only notes the state; otherwise sends the guarded command and notes the
    // state when it succeeds.
    [[nodiscard]] bool EnableRaw(bool enable, bool localOnly);
    [[nodiscard]] bool QueryVolumeInfo(pellixVolumeInfo_t& info);
    // Asks the disk; on failure `enabled` is false and the noted state is kept.
    bool IsRawEnabled(bool& enabled);

    // The three raw commands fail unsent, outputs untouched, while raw mode is believed off.
    [[nodiscard]] bool CapacityV(unsigned& blockCount, unsigned& blockSize);
    [[nodiscard]] bool ReadV(unsigned lba, unsigned blocks, void* buffer, unsigned long bytes);
    [[nodiscard]] bool WriteV(unsigned lba, unsigned blocks, const void* buffer, unsigned long bytes);

    bool RawEnabled() const { return mRawEnabled; }

protected:
    // A 6-byte guarded command: opcode, bits, guard byte, bits ^ guard mask, CRC-8, 0.
    [[nodiscard]] bool SendGuarded(uint8_t opcode, uint8_t bits);

    bool mRawEnabled;
};

// Fills the six bytes of a guarded command.
void BuildGuardedCdb(uint8_t opcode, uint8_t bits, uint8_t (&cdb)[6]);

// True when a received 6-byte CDB carries a correct guard byte, mask and CRC-8.
bool CheckGuardedCdb(const uint8_t* cdb);

} // namespace VarnoScsiLib
