/*
 * Converts SCSI commands, opcode registrations and results to and from fixed-layout byte records.
 * The building functions fill a record from the caller's values, and the decoding ones read the
 * same offsets back. A registration list decoded into an opcode set then decides which command
 * records are accepted. Multi-byte fields are little-endian whatever the host. The remaining
 * functions judge transfer lengths and build or read sense data.
 */
#include "scsilib/ScsiRecords.h"

#include <cstring>

#include "scsilib/ScsiConstants.h"

namespace VarnoScsiLib {

// Layout: a 16-bit count, the key, then each opcode XORed with the key, so opcode 0x12 with key 5
// is stored as 0x17. The record is still unmasked on return, while DecodeClientOpcodeList expects
// it masked. The key is not checked here; the decoder takes 1, 3, 5 or 7.
bool BuildClientOpcodeList(const std::list<unsigned char>& opcodes, uint8_t key,
                           _ClientOpcodeList& record)
{
    if (opcodes.size() > kMaxRegisteredOpcodes)
        return false;
    // Slots past the last opcode stay zero instead of keeping what the record held before.
    std::memset(record.bytes, 0, sizeof record.bytes);
    const uint16_t count = uint16_t(opcodes.size());
    record.bytes[0] = uint8_t(count);
    record.bytes[1] = uint8_t(count >> 8);
    record.bytes[2] = key;
    size_t i = 3;
    for (unsigned char opcode : opcodes)
        record.bytes[i++] = uint8_t(opcode ^ key);
    return true;
}

// XOR with a constant undoes itself, so the same call both masks and unmasks a record.
void ApplyRegistrationMask(_ClientOpcodeList& record)
{
    for (uint8_t& b : record.bytes)
        b ^= kRegistrationMask;
}

bool DecodeClientOpcodeList(const _ClientOpcodeList& masked, std::vector<uint8_t>& opcodes)
{
    opcodes.clear();
    // Unmasking works in place, so it is done on a copy and the caller's record stays masked.
    _ClientOpcodeList record = masked;
    ApplyRegistrationMask(record);
    const uint16_t count = uint16_t(record.bytes[0] | record.bytes[1] << 8);
    const uint8_t key = record.bytes[2];
    // The count is checked before it bounds the loop below. On refusal the output list is already
    // empty.
    if (count > kMaxRegisteredOpcodes || (key & 1) == 0 || key > 7)
        return false;
    opcodes.reserve(count);
    for (uint16_t i = 0; i < count; ++i)
        opcodes.push_back(uint8_t(record.bytes[3 + i] ^ key));
    return true;
}

// On failure the caller's set keeps its old content; on success it is replaced, and duplicate
// opcodes collapse into one entry.
bool DecodeOpcodeSet(const _ClientOpcodeList& masked, OpcodeSet& allowed)
{
    std::vector<uint8_t> opcodes;
    if (!DecodeClientOpcodeList(masked, opcodes))
        return false;
    allowed.reset();
    for (uint8_t opcode : opcodes)
        allowed.set(opcode);
    return true;
}

bool IsSendableCommand(const _ScsiCommand& command)
{
    // Buffer and length must come together: a pointer with length 0 is refused, and so is a null
    // pointer with a length.
    if ((command.data == nullptr) != (command.dataLength == 0))
        return false;
    return command.cdbLength <= kClientCdbSize;
}

// Keeps the low 32 bits, so 0x7F1234567890 becomes 0x34567890. On a 64-bit host the result can be
// compared but not turned back into a pointer.
uint32_t LowAddress(const void* data)
{
    return uint32_t(reinterpret_cast<uintptr_t>(data));
}

bool BuildClientCommand(const _ScsiCommand& command, _ClientCommand& record)
{
    if (!IsSendableCommand(command))
        return false;
    std::memset(record.bytes, 0, sizeof record.bytes);
    // Bounds the copy by the source array as well; CDB bytes not copied stay zero from the memset.
    const uint32_t copied = command.cdbLength < sizeof command.cdb ? command.cdbLength
                                                                    : uint32_t(sizeof command.cdb);
    std::memcpy(record.bytes, command.cdb, copied);
    record.bytes[16] = uint8_t(command.cdbLength);
    // The buffer decides first: without one the direction is none, whatever toDevice says.
    record.bytes[17] = command.data == nullptr ? kDirectionNone
                       : command.toDevice      ? kDirectionToDevice
                                               : kDirectionFromDevice;
    record.bytes[18] = uint8_t(command.option);
    record.bytes[19] = 0;
    VarnoSDK::storeLE32(record.bytes + 20, command.data ? LowAddress(command.data) : 0);
    VarnoSDK::storeLE32(record.bytes + 24, command.dataLength);
    return true;
}

// Reads the fields without judging them; AcceptClientCommand does the checking.
ClientCommandFields DecodeClientCommand(const _ClientCommand& record)
{
    ClientCommandFields fields;
    std::memcpy(fields.cdb, record.bytes, kClientCdbSize);
    fields.cdbLength = record.bytes[16];
    fields.direction = record.bytes[17];
    fields.option = record.bytes[18];
    fields.address = VarnoSDK::loadLE32(record.bytes + 20);
    fields.length = VarnoSDK::loadLE32(record.bytes + 24);
    return fields;
}

// Writes the output fields only once every check has passed, so a refused record leaves them
// unchanged.
bool AcceptClientCommand(const _ClientCommand& record, const void* data, const OpcodeSet& allowed,
                         ClientCommandFields& fields)
{
    ClientCommandFields decoded = DecodeClientCommand(record);
    if (decoded.cdbLength == 0 || decoded.cdbLength > kClientCdbSize ||
        !allowed.test(decoded.cdb[0]) || decoded.direction > kDirectionToDevice)
        return false;
    const bool hasData = decoded.direction != kDirectionNone;
    // Direction, pointer and length must all say there is data or all say there is none. With
    // data, the recorded address must also match the low 32 bits of the real pointer.
    if (hasData != (data != nullptr) || hasData != (decoded.length != 0) ||
        (hasData && decoded.address != LowAddress(data)))
        return false;
    fields = decoded;
    return true;
}

// Status goes to byte 0 and sense data starts at byte 4. Longer sense is cut to kSenseSize; null
// or shorter sense leaves zeros.
void FillClientResult(uint8_t status, const uint8_t* sense, size_t senseLength,
                      _ClientResult& result)
{
    std::memset(result.bytes, 0, sizeof result.bytes);
    result.bytes[0] = status;
    if (sense)
        std::memcpy(result.bytes + 4, sense, senseLength < kSenseSize ? senseLength : kSenseSize);
}

// The listed commands may answer with less than was asked for: an INQUIRY for 96 bytes that
// returns 36 is complete. Any other command must move the exact amount, so 512 of 1024 bytes is a
// failure.
bool IsCompleteTransfer(uint8_t opcode, uint32_t requested, uint32_t moved)
{
    switch (opcode) {
    case 0x03: // REQUEST SENSE
    case 0x12: // INQUIRY
    case 0x1A: // MODE SENSE(6)
    case 0x5A: // MODE SENSE(10)
        return moved <= requested;
    default:
        return moved == requested;
    }
}

void BuildFixedSense(uint8_t senseKey, uint8_t asc, uint8_t ascq, uint8_t (&sense)[kSenseSize])
{
    std::memset(sense, 0, sizeof sense);
    sense[0] = 0x70;
    sense[2] = senseKey & 0x0F;
    // The additional length counts the bytes that follow byte 7, hence the total minus 8.
    sense[7] = kSenseSize - 8;
    sense[12] = asc;
    sense[13] = ascq;
}

bool DecodeSense(const uint8_t* sense, size_t length, uint8_t& senseKey, uint8_t& asc, uint8_t& ascq)
{
    if (sense == nullptr || length < 4)
        return false;
    // Bit 7 is masked off because it is not part of the response code. Fixed format (0x70, 0x71)
    // has its codes at bytes 12 and 13 and needs 14 bytes; descriptor format (0x72, 0x73) needs
    // just 4.
    switch (sense[0] & 0x7F) {
    case 0x70:
    case 0x71:
        if (length < 14)
            return false;
        senseKey = sense[2] & 0x0F;
        asc = sense[12];
        ascq = sense[13];
        return true;
    case 0x72:
    case 0x73:
        senseKey = sense[1] & 0x0F;
        asc = sense[2];
        ascq = sense[3];
        return true;
    default:
        return false;
    }
}

} // namespace VarnoScsiLib
