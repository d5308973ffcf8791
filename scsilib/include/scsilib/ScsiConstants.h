#pragma once

#include <cstdint>

// Values shared by the application and whatever stands in for the kernel extension and the
// disk's firmware. Both sides must agree on them; they appear in no other header.
namespace VarnoScsiLib {

// Every byte of the opcode-registration record is XORed with this before it is handed over.
constexpr uint8_t kRegistrationMask = 0xA5;

// Byte 2 of a guarded vendor command.
constexpr uint8_t kGuardByte = 0x5A;

// Byte 3 of a guarded vendor command is byte 1 XORed with this.
constexpr uint8_t kGuardMask = 0x3C;

// The identification of a Pellix disk in its INQUIRY data, blank-padded to the field widths.
constexpr char kPellixVendor[] = "Varno   ";
constexpr char kPellixProduct[] = "Pel lix         ";

// Opcodes of the command sets.
namespace Opcode {
constexpr uint8_t Inquiry = 0x12;
constexpr uint8_t StartStopUnit = 0x1B;
constexpr uint8_t PreventAllowMediumRemoval = 0x1E;
constexpr uint8_t ReadCapacity10 = 0x25;
constexpr uint8_t Read10 = 0x28;
constexpr uint8_t Write10 = 0x2A;
constexpr uint8_t SwapCartridge = 0xD2;
constexpr uint8_t QueryVolumeInfo = 0xD3;
constexpr uint8_t CapacityV = 0xD5;
constexpr uint8_t ReadV = 0xD8;
constexpr uint8_t WriteV = 0xDA;
constexpr uint8_t EnableRaw = 0xDE;
} // namespace Opcode

// Command bits of the guarded commands.
constexpr uint8_t kEnableRawBits = 0x07;     // raw mode off
constexpr uint8_t kEnableRawOnBit = 0x10;    // with this bit: raw mode on
constexpr uint8_t kSwapCartridgeBits = 0x06; // always set in a swap
constexpr uint8_t kSwapSecondBit = 0x01;
constexpr uint8_t kSwapNotFirstBit = 0x08;

// Volume-info state bits.
constexpr uint8_t kVolumeStateRaw = 0x01;
constexpr uint8_t kVolumeStateNotSecond = 0x02;

} // namespace VarnoScsiLib
