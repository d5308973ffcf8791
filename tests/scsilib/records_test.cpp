/*
 * Checks the fixed-layout records that carry opcode lists, commands and results, down to single
 * byte offsets. Each builder is run on a record prefilled with a marker or on known input, and the
 * bytes are then compared one by one. Opcode lists go the whole way round: built, masked, decoded.
 * Commands are built from a caller's description and then accepted or refused against a set of
 * opcodes and the buffer beside them. The last test covers the rule that decides whether a
 * transfer of a given length counts as complete.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "scsilib/ScsiConstants.h"
#include "scsilib/ScsiRecords.h"

using namespace VarnoScsiLib;

namespace {

// The order matters: the list test compares each opcode with its position in the record.
const std::list<unsigned char> kCartridgeOpcodes = {0x2A, 0x28, 0x25, 0x1E, 0x1B, 0x12,
                                                    0xD5, 0xDA, 0xD8, 0xDE, 0xD3, 0xD2};

TEST(ClientOpcodeList, TwelveOpcodesBeforeAndAfterTheMask)
{
    // Each opcode is stored XORed with the key, so 0x2A under key 3 is stored as 0x29.
    for (uint8_t key : {1, 3, 5, 7}) {
        _ClientOpcodeList record;
        // The 0xEE fill exposes any byte the builder leaves unwritten, such as the unused opcode
        // slots checked below.
        std::memset(record.bytes, 0xEE, sizeof record.bytes);
        ASSERT_TRUE(BuildClientOpcodeList(kCartridgeOpcodes, key, record));
        EXPECT_EQ(record.bytes[0], 12);
        EXPECT_EQ(record.bytes[1], 0);
        EXPECT_EQ(record.bytes[2], key);
        size_t i = 0;
        for (unsigned char opcode : kCartridgeOpcodes) {
            EXPECT_EQ(record.bytes[3 + i], uint8_t(opcode ^ key)) << "opcode " << i;
            ++i;
        }
        // Three header bytes and twelve opcodes end at byte 14; the slots up to byte 34 must be
        // zero, not encoded with the key.
        for (size_t b = 15; b < 35; ++b)
            EXPECT_EQ(record.bytes[b], 0) << "byte " << b;

        // Masking happens in place, so it is done on a copy and the plain record stays available
        // for comparison.
        _ClientOpcodeList masked = record;
        ApplyRegistrationMask(masked);
        for (size_t b = 0; b < 35; ++b)
            EXPECT_EQ(masked.bytes[b], uint8_t(record.bytes[b] ^ kRegistrationMask));

        std::vector<uint8_t> decoded;
        ASSERT_TRUE(DecodeClientOpcodeList(masked, decoded));
        EXPECT_EQ(decoded, std::vector<uint8_t>(kCartridgeOpcodes.begin(), kCartridgeOpcodes.end()));
    }
}

TEST(ClientOpcodeList, AtMostThirtyTwoOpcodesFit)
{
    // 32 opcodes fill bytes 3 to 34, the last slot holding 0x28 ^ 1 = 0x29.
    std::list<unsigned char> opcodes(32, 0x28);
    _ClientOpcodeList record;
    EXPECT_TRUE(BuildClientOpcodeList(opcodes, 1, record));
    EXPECT_EQ(record.bytes[34], 0x28 ^ 1);
    opcodes.push_back(0x2A);
    // A count of 33 would be stored as 0x21, so 0x11 still standing in byte 0 shows that the
    // refusal came before any write.
    std::memset(record.bytes, 0x11, sizeof record.bytes);
    EXPECT_FALSE(BuildClientOpcodeList(opcodes, 1, record));
    EXPECT_EQ(record.bytes[0], 0x11); // untouched
}

TEST(ClientOpcodeList, DecodingRefusesBadCountsAndKeys)
{
    // The count may be 0 to 32. Key 2 is refused for being even, 9 for being above 7, and 0 as
    // well, although each comes with an acceptable count.
    struct Case {
        uint16_t count;
        uint8_t key;
        bool accepted;
    } cases[] = {{0, 1, true}, {32, 7, true}, {33, 1, false}, {1, 2, false}, {1, 9, false}, {1, 0, false}};
    for (const Case& c : cases) {
        _ClientOpcodeList record = {};
        record.bytes[0] = uint8_t(c.count);
        record.bytes[1] = uint8_t(c.count >> 8);
        record.bytes[2] = c.key;
        // The decoder expects a masked record, so the handmade one must be masked too; otherwise
        // count and key would be read wrongly.
        ApplyRegistrationMask(record);
        std::vector<uint8_t> opcodes;
        EXPECT_EQ(DecodeClientOpcodeList(record, opcodes), c.accepted) << c.count << "/" << int(c.key);
        EXPECT_EQ(opcodes.size(), c.accepted ? c.count : 0u);
    }
}

// Gives every CDB byte its own value, 0xA0 plus its index, so a shifted or dropped byte shows up
// in the record.
_ScsiCommand command(uint32_t cdbLength, void* data, uint32_t length, bool toDevice)
{
    _ScsiCommand cmd;
    std::memset(&cmd, 0, sizeof cmd);
    for (size_t i = 0; i < sizeof cmd.cdb; ++i)
        cmd.cdb[i] = uint8_t(0xA0 + i);
    cmd.cdbLength = cdbLength;
    cmd.data = data;
    cmd.dataLength = length;
    cmd.toDevice = toDevice;
    cmd.option = 0x1202;
    return cmd;
}

TEST(ClientCommand, CdbIsZeroFilledToSixteenBytes)
{
    uint8_t buffer[512];
    for (uint32_t length : {6u, 10u, 12u, 16u}) {
        _ClientCommand record;
        std::memset(record.bytes, 0xEE, sizeof record.bytes);
        ASSERT_TRUE(BuildClientCommand(command(length, buffer, 512, false), record)) << length;
        // Bytes past the CDB length must be zero, although the source command has values there.
        // Even at length 16 just the first twelve come from the command and bytes 12 to 15 are
        // zero.
        for (uint32_t i = 0; i < 16; ++i)
            EXPECT_EQ(record.bytes[i], i < std::min(length, 12u) ? uint8_t(0xA0 + i) : 0) << i;
        EXPECT_EQ(record.bytes[16], length);
        EXPECT_EQ(record.bytes[18], 0x02); // low byte of option
        EXPECT_EQ(record.bytes[19], 0);
        // The record holds the low 32 bits of the buffer's address, little-endian, followed by the
        // length.
        EXPECT_EQ(VarnoSDK::loadLE32(record.bytes + 20), LowAddress(buffer));
        EXPECT_EQ(VarnoSDK::loadLE32(record.bytes + 24), 512u);
    }
}

TEST(ClientCommand, DirectionFollowsTheBuffer)
{
    uint8_t buffer[16];
    // Without a buffer the direction is none, whatever toDevice says, and the address field is 0.
    struct Case {
        void* data;
        uint32_t length;
        bool toDevice;
        uint8_t direction;
    } cases[] = {{buffer, 16, false, kDirectionFromDevice},
                 {buffer, 16, true, kDirectionToDevice},
                 {nullptr, 0, true, kDirectionNone},
                 {nullptr, 0, false, kDirectionNone}};
    for (const Case& c : cases) {
        _ClientCommand record;
        ASSERT_TRUE(BuildClientCommand(command(10, c.data, c.length, c.toDevice), record));
        EXPECT_EQ(record.bytes[17], c.direction);
        EXPECT_EQ(VarnoSDK::loadLE32(record.bytes + 20), c.data ? LowAddress(buffer) : 0u);
    }
}

TEST(ClientCommand, UnsendableCommandsAreRefused)
{
    // A CDB may not exceed 16 bytes, and buffer and length must come together: either one without
    // the other is refused.
    uint8_t buffer[16];
    struct Case {
        uint32_t cdbLength;
        void* data;
        uint32_t length;
    } cases[] = {{17, nullptr, 0}, {10, buffer, 0}, {10, nullptr, 16}, {100, buffer, 16}};
    for (const Case& c : cases) {
        _ClientCommand record;
        std::memset(record.bytes, 0x77, sizeof record.bytes);
        EXPECT_FALSE(IsSendableCommand(command(c.cdbLength, c.data, c.length, false)));
        EXPECT_FALSE(BuildClientCommand(command(c.cdbLength, c.data, c.length, false), record));
        EXPECT_EQ(record.bytes[0], 0x77);
    }
}

TEST(ClientCommand, AcceptedOnlyWhenRegisteredAndMatchingItsBuffer)
{
    uint8_t buffer[16], other[16];
    OpcodeSet allowed;
    allowed.set(0xA0);
    _ClientCommand record;
    ASSERT_TRUE(BuildClientCommand(command(10, buffer, 16, false), record));
    ClientCommandFields fields;
    EXPECT_TRUE(AcceptClientCommand(record, buffer, allowed, fields));
    EXPECT_EQ(fields.cdb[0], 0xA0);
    EXPECT_EQ(fields.length, 16u);

    EXPECT_FALSE(AcceptClientCommand(record, nullptr, allowed, fields));
    // The record knows just the low half of an address, so two buffers that agree there could not
    // be told apart; the check is skipped for such a pair.
    if (LowAddress(other) != LowAddress(buffer)) {
        EXPECT_FALSE(AcceptClientCommand(record, other, allowed, fields));
    }
    EXPECT_FALSE(AcceptClientCommand(record, buffer, OpcodeSet(), fields));

    // A command without data must come with a null buffer; a real one beside it is a mismatch too.
    _ClientCommand noData;
    ASSERT_TRUE(BuildClientCommand(command(6, nullptr, 0, false), noData));
    EXPECT_TRUE(AcceptClientCommand(noData, nullptr, allowed, fields));
    EXPECT_FALSE(AcceptClientCommand(noData, buffer, allowed, fields));
}

TEST(ClientResult, StatusAtZeroAndSenseAtFour)
{
    uint8_t sense[kSenseSize];
    BuildFixedSense(0x05, 0x24, 0x01, sense);
    _ClientResult result;
    std::memset(result.bytes, 0xEE, sizeof result.bytes);
    FillClientResult(kStatusCheckCondition, sense, sizeof sense, result);
    EXPECT_EQ(result.bytes[0], kStatusCheckCondition);
    EXPECT_EQ(result.bytes[1], 0);
    EXPECT_EQ(0, std::memcmp(result.bytes + 4, sense, kSenseSize));
    EXPECT_EQ(result.bytes[4], 0x70);
    // Sense offsets are shifted by four: the sense key, byte 2 of the sense, lands at 6, and the
    // additional code, byte 12, at 16.
    EXPECT_EQ(result.bytes[4 + 2], 0x05);
    EXPECT_EQ(result.bytes[4 + 12], 0x24);
    EXPECT_EQ(result.bytes[22], 0);
}

TEST(Verdict, ShortTransfersFailExceptForAllocationLengthCommands)
{
    // INQUIRY (0x12) names the room available, so 96 of 255 bytes is complete, but 256 of 255 is
    // not. For the other opcodes here the moved length must equal the requested one.
    struct Case {
        uint8_t opcode;
        uint32_t requested, moved;
        bool complete;
    } cases[] = {{0x28, 1024, 1024, true}, {0x28, 1024, 512, false}, {0x2A, 1024, 0, false},
                 {0xDA, 512, 511, false},  {0x25, 8, 4, false},      {0xD3, 2, 2, true},
                 {0x12, 255, 96, true},    {0x12, 255, 256, false},  {0x1B, 0, 0, true}};
    for (const Case& c : cases)
        EXPECT_EQ(IsCompleteTransfer(c.opcode, c.requested, c.moved), c.complete)
            << std::hex << int(c.opcode) << " " << c.moved;
}

} // namespace
