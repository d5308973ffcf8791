#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

#include "sdk/byteorder.h"

// The in-memory command and status records, and the three byte records exchanged with the
// kernel extension (or what stands in for it). The byte records are plain byte arrays built
// field by field, little-endian, so their layout never depends on the compiler.
namespace VarnoScsiLib {

// The command to execute.
struct _ScsiCommand {
    uint8_t cdb[12];
    uint32_t cdbLength; // valid bytes of cdb
    bool toDevice;      // data goes to the device (write) rather than from it
    void* data;         // nullptr when no data moves
    uint32_t dataLength;
    uint32_t option;    // passed through to the extension; 2 for every command here
};

// The outcome of the last executed command.
struct _ScsiStatus {
    uint8_t status;
    uint8_t sense[18];
};

constexpr size_t kClientOpcodeListSize = 35;
constexpr size_t kClientCommandSize = 28;
constexpr size_t kClientResultSize = 36;
constexpr size_t kMaxRegisteredOpcodes = 32;
constexpr size_t kClientCdbSize = 16;
constexpr size_t kSenseSize = 18;

// Input of the registration call: count (u16), key, 32 opcodes XORed with the key; then every
// byte XORed with the registration mask.
struct _ClientOpcodeList {
    uint8_t bytes[kClientOpcodeListSize];
};

// Input of the execute call.
//  0..15 CDB, zero-filled; 16 CDB length; 17 direction; 18 low byte of option; 19 zero;
//  20..23 low 32 bits of the buffer address; 24..27 transfer length.
struct _ClientCommand {
    uint8_t bytes[kClientCommandSize];
};

// Output of the execute call: 0 SCSI status; 4..21 sense data; the rest unused.
struct _ClientResult {
    uint8_t bytes[kClientResultSize];
};

static_assert(sizeof(_ClientOpcodeList) == 35);
static_assert(sizeof(_ClientCommand) == 28);
static_assert(sizeof(_ClientResult) == 36);

enum ClientDirection : uint8_t {
    kDirectionNone = 0,
    kDirectionFromDevice = 1,
    kDirectionToDevice = 2,
};

// Fills `record` with the list and `key`, before the mask is applied. False (record untouched)
// when the list holds more than 32 opcodes.
[[nodiscard]] bool BuildClientOpcodeList(const std::list<unsigned char>& opcodes, uint8_t key,
                                         _ClientOpcodeList& record);

// XORs every byte with the registration mask; applying it twice gives the record back.
void ApplyRegistrationMask(_ClientOpcodeList& record);

// Undoes mask and key of a record as received. False when the count exceeds 32 or the key is
// not an odd value from 1 to 7; `opcodes` is then left empty.
[[nodiscard]] bool DecodeClientOpcodeList(const _ClientOpcodeList& masked, std::vector<uint8_t>& opcodes);

// The opcodes a connection may execute.
typedef std::bitset<256> OpcodeSet;

// Decodes a record as received into the set it allows; false (set untouched) when it does
// not decode.
[[nodiscard]] bool DecodeOpcodeSet(const _ClientOpcodeList& masked, OpcodeSet& allowed);

// True when the command may be sent: buffer and length agree, and the CDB length is at most 16.
bool IsSendableCommand(const _ScsiCommand& command);

// Builds the execute record from zero. False (record untouched) for a command that is not
// sendable. Only the 12 bytes that the command record holds are copied into the CDB field;
// a longer stated length is sent with the remaining bytes zero.
[[nodiscard]] bool BuildClientCommand(const _ScsiCommand& command, _ClientCommand& record);

// The execute record read back.
struct ClientCommandFields {
    uint8_t cdb[kClientCdbSize];
    uint8_t cdbLength;
    uint8_t direction;
    uint8_t option;
    uint32_t address; // low half of the buffer address
    uint32_t length;
};
ClientCommandFields DecodeClientCommand(const _ClientCommand& record);

// What a connection checks before it executes a record: a CDB of 1 to 16 bytes whose opcode
// is in `allowed`, a known direction, and a record that describes the buffer passed beside it
// (present exactly when there is a direction and a length, its address's low half in the
// record). Fills `fields` when it returns true.
[[nodiscard]] bool AcceptClientCommand(const _ClientCommand& record, const void* data, const OpcodeSet& allowed,
                                       ClientCommandFields& fields);

// The low 32 bits of a buffer address, as the execute record carries them.
uint32_t LowAddress(const void* data);

// Fills a result record: zero, then status and up to 18 bytes of sense.
void FillClientResult(uint8_t status, const uint8_t* sense, size_t senseLength,
                      _ClientResult& result);

// The verdict shared by every connection backend: a command succeeded when its SCSI status is
// GOOD and it moved all the data it asked for. Only commands whose CDB carries an allocation
// length (INQUIRY, REQUEST SENSE, MODE SENSE) may legitimately answer with less.
bool IsCompleteTransfer(uint8_t opcode, uint32_t requested, uint32_t moved);

constexpr uint8_t kStatusGood = 0x00;
constexpr uint8_t kStatusCheckCondition = 0x02;

// Fixed-format sense data (response code 0x70) with a sense key and additional sense code.
void BuildFixedSense(uint8_t senseKey, uint8_t asc, uint8_t ascq, uint8_t (&sense)[kSenseSize]);

// The sense key, additional sense code and qualifier of sense data in fixed (0x70, 0x71) or
// descriptor (0x72, 0x73) format. False, with the three left untouched, for any other
// response code, or fixed data too short to hold them.
[[nodiscard]] bool DecodeSense(const uint8_t* sense, size_t length, uint8_t& senseKey, uint8_t& asc,
                               uint8_t& ascq);

} // namespace VarnoScsiLib
