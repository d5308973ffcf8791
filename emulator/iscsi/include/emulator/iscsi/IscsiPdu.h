#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "sdk/byteorder.h"

// iSCSI protocol data units as they travel on the wire: the 48-byte basic header segment, the
// additional header segments and the data segment padded to four bytes. Pure byte work; the
// connection reads and writes them.
namespace VarnoEmulator::Iscsi {

constexpr size_t kBhsSize = 48;
constexpr uint32_t kReservedTag = 0xFFFFFFFF;

// Opcodes, initiator to target.
enum InitiatorOpcode : uint8_t {
    kNopOut = 0x00,
    kScsiCommand = 0x01,
    kTaskManagementRequest = 0x02,
    kLoginRequest = 0x03,
    kTextRequest = 0x04,
    kDataOut = 0x05,
    kLogoutRequest = 0x06,
    kSnackRequest = 0x10,
};

// Opcodes, target to initiator.
enum TargetOpcode : uint8_t {
    kNopIn = 0x20,
    kScsiResponse = 0x21,
    kTaskManagementResponse = 0x22,
    kLoginResponse = 0x23,
    kTextResponse = 0x24,
    kDataIn = 0x25,
    kLogoutResponse = 0x26,
    kReadyToTransfer = 0x31,
    kReject = 0x3F,
};

// Flag bits of byte 1.
constexpr uint8_t kFinalBit = 0x80;
constexpr uint8_t kImmediateBit = 0x40; // byte 0
constexpr uint8_t kReadBit = 0x40;      // SCSI command
constexpr uint8_t kWriteBit = 0x20;     // SCSI command
constexpr uint8_t kTransitBit = 0x80;   // login
constexpr uint8_t kContinueBit = 0x40;  // login and text
constexpr uint8_t kStatusBit = 0x01;    // Data-In carries the status
constexpr uint8_t kUnderflowBit = 0x02; // residual: less moved than expected
constexpr uint8_t kOverflowBit = 0x04;  // residual: more needed than expected

// Login stages.
enum LoginStage : uint8_t {
    kSecurityNegotiation = 0,
    kOperationalNegotiation = 1,
    kFullFeaturePhase = 3,
};

// Reasons of a Reject.
enum RejectReason : uint8_t {
    kRejectProtocolError = 0x04,
    kRejectCommandNotSupported = 0x05,
};

struct Pdu {
    uint8_t bhs[kBhsSize] = {};
    std::vector<uint8_t> ahs;
    std::vector<uint8_t> data;

    uint8_t opcode() const { return bhs[0] & 0x3F; }
    bool immediate() const { return (bhs[0] & kImmediateBit) != 0; }
    uint8_t flags() const { return bhs[1]; }
    uint32_t itt() const { return get32(16); }
    // Total AHS length in bytes, as announced by the header.
    size_t ahsLength() const { return size_t(bhs[4]) * 4; }
    // Data segment length as announced by the header (24 bits).
    uint32_t dataSegmentLength() const
    {
        return uint32_t(bhs[5]) << 16 | uint32_t(bhs[6]) << 8 | bhs[7];
    }

    uint32_t get32(size_t offset) const { return VarnoSDK::loadBE32(&bhs[offset]); }
    uint16_t get16(size_t offset) const { return VarnoSDK::loadBE16(&bhs[offset]); }
    void put32(size_t offset, uint32_t value) { VarnoSDK::storeBE32(&bhs[offset], value); }
    void put16(size_t offset, uint16_t value) { VarnoSDK::storeBE16(&bhs[offset], value); }
};

// A fresh target PDU: opcode, flags and the data segment; the header's data segment length is
// set from `data` when the PDU is encoded.
Pdu makePdu(uint8_t opcode, uint8_t flags);

// The bytes that go on the wire: header with the data segment length filled in, no AHS, and the
// data segment padded with zeros to a multiple of four. False when the data segment is longer
// than the 24-bit length field can say.
[[nodiscard]] bool encodePdu(const Pdu& pdu, std::vector<uint8_t>& wire);

// Bytes of padding after a data segment of `length`.
inline size_t paddingOf(size_t length) { return (4 - length % 4) % 4; }

// Serial number arithmetic on 32-bit sequence numbers: true when a comes before b.
inline bool serialBefore(uint32_t a, uint32_t b) { return a != b && int32_t(a - b) < 0; }

// Text parameters "key=value", each ended by a zero byte.
typedef std::vector<std::pair<std::string, std::string>> TextKeys;

// Splits a data segment into its keys. A final pair without its zero byte is accepted. False for
// a pair without '=' or with an empty key; `keys` is then left empty.
[[nodiscard]] bool parseTextKeys(std::span<const uint8_t> data, TextKeys& keys);

// The data segment holding `keys`.
std::vector<uint8_t> encodeTextKeys(const TextKeys& keys);

} // namespace VarnoEmulator::Iscsi
