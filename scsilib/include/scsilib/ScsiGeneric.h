#pragma once

#include <cstdint>

#include "scsilib/ScsiEnvironment.h"

namespace VarnoScsiLib {

// Standard INQUIRY data as received (255 bytes asked for).
struct _InquiryData {
    uint8_t bytes[255];
};

extern const unsigned char scsigeneric_cmd[6];

// Standard commands: INQUIRY, READ CAPACITY(10), READ(10), WRITE(10), PREVENT ALLOW MEDIUM
// REMOVAL, START STOP UNIT. Each command rebuilds mCommand and mStatus from zero.
class ScsiGeneric : public ScsiEnvironment {
public:
    explicit ScsiGeneric(const spDriveInfo& drive);
    ~ScsiGeneric() override;

    [[nodiscard]] bool RegisterCommands(const std::list<unsigned char>& opcodes) override;

    void ResetCommand();
    using ScsiEnvironment::SendCommand;
    [[nodiscard]] bool SendCommand();

    // 255 bytes of INQUIRY data (zeroed first).
    [[nodiscard]] bool Inquiry(_InquiryData& data);
    // Number of blocks and block size; both 0 on failure.
    [[nodiscard]] bool Capacity(unsigned& blockCount, unsigned& blockSize);
    // `blocks` must fit the 16-bit count field: larger requests are refused unsent.
    [[nodiscard]] bool Read10(unsigned lba, unsigned blocks, void* buffer, unsigned bytes);
    [[nodiscard]] bool Write10(unsigned lba, unsigned blocks, const void* buffer, unsigned bytes);
    [[nodiscard]] bool AllowMediumRemoval();
    [[nodiscard]] bool StartStop();

    const _ScsiCommand& LastCommand() const { return mCommand; }
    const _ScsiStatus& LastStatus() const { return mStatus; }

protected:
    // Sets up a command in mCommand after ResetCommand.
    void PrepareCommand(uint8_t opcode, uint32_t cdbLength, bool toDevice, void* data,
                        uint32_t dataLength);
    void PrepareTransfer(uint8_t opcode, unsigned lba, unsigned blocks, bool toDevice, void* data,
                         uint32_t bytes);
    // Sends an 8-byte capacity command and decodes it; both outputs 0 on failure.
    [[nodiscard]] bool SendCapacity(uint8_t opcode, unsigned& blockCount, unsigned& blockSize);

    _ScsiCommand mCommand;
    _ScsiStatus mStatus;
};

// A copy of `opcodes` with the `count` opcodes of `table` inserted one by one at the front, so
// that they end up reversed ahead of what was there: how each command set adds its own table.
std::list<unsigned char> PrependOpcodes(const std::list<unsigned char>& opcodes,
                                        const unsigned char* table, size_t count);

// Last block address + 1 and block length from 8 bytes of capacity data. False when the last
// address is 0xFFFFFFFF, whose block count does not fit 32 bits.
[[nodiscard]] bool DecodeCapacity(const uint8_t (&data)[8], unsigned& blockCount, unsigned& blockSize);

} // namespace VarnoScsiLib
