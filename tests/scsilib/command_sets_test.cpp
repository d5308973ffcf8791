/*
 * Checks the command bytes that ScsiCartridge builds and how it treats the answers, with a
 * scripted drive in place of hardware. A test calls a cartridge method, the drive records the
 * request and may answer through respond, and small helpers pick the CDB, direction and length out
 * of the last recorded call. Tests that expect a local refusal look at drive.calls instead, which
 * must stay empty. The fixture gives each test its own drive and cartridge, so raw mode and
 * recorded calls do not carry over.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "scsilib/ScsiCartridge.h"
#include "scripted_drive.h"

using namespace VarnoScsiLib;
using K = ScriptedDrive::Kind;

namespace {

// CRC-8/MAXIM computed bit by bit, independently of the table the library uses.
uint8_t crc8Maxim(const uint8_t* data, size_t length)
{
    // Works from the lowest bit up with the reversed polynomial 0x8C and a start value of 0. The
    // single byte 0x01 gives 0x5E.
    uint8_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint8_t((crc >> 1) ^ 0x8C) : uint8_t(crc >> 1);
    }
    return crc;
}

// The CDB starts at byte 0 and its length is in byte 16. With no command sent the result is empty,
// so a comparison fails without reading through a null pointer.
std::vector<uint8_t> sentCdb(const ScriptedDrive& drive)
{
    const auto* call = drive.lastExecute();
    if (!call)
        return {};
    const uint8_t length = call->command.bytes[16];
    return std::vector<uint8_t>(call->command.bytes, call->command.bytes + length);
}

uint8_t sentDirection(const ScriptedDrive& drive)
{
    return drive.lastExecute()->command.bytes[17];
}

uint32_t sentLength(const ScriptedDrive& drive)
{
    return VarnoSDK::loadLE32(drive.lastExecute()->command.bytes + 24);
}

struct CommandSets : ::testing::Test {
    // Declared before cartridge, which is built from it and is destroyed before it.
    ScriptedDrive drive;
    ScsiCartridge cartridge{makeScriptedDriveInfo(drive)};
};

TEST_F(CommandSets, Read10AndWrite10CarryAddressCountAndDirection)
{
    std::vector<uint8_t> buffer(1536);
    ASSERT_TRUE(cartridge.Read10(5, 3, buffer.data(), 1536));
    EXPECT_EQ(sentCdb(drive), (std::vector<uint8_t>{0x28, 0, 0, 0, 0, 5, 0, 0, 3, 0}));
    EXPECT_EQ(sentDirection(drive), kDirectionFromDevice);
    EXPECT_EQ(sentLength(drive), 1536u);
    EXPECT_EQ(drive.lastExecute()->data, buffer.data());

    // Distinct bytes reveal the order: the address and the count travel with the high byte first.
    // The count of 258 blocks does not match 1536 bytes, and the call still succeeds, so agreement
    // between them is left to the caller.
    ASSERT_TRUE(cartridge.Write10(0x01020304, 0x0102, buffer.data(), 1536));
    EXPECT_EQ(sentCdb(drive), (std::vector<uint8_t>{0x2A, 0, 1, 2, 3, 4, 0, 1, 2, 0}));
    EXPECT_EQ(sentDirection(drive), kDirectionToDevice);
    EXPECT_EQ(drive.lastExecute()->command.bytes[18], 2); // option
}

TEST_F(CommandSets, CountsTheCdbCannotCarryAreNotSent)
{
    std::vector<uint8_t> buffer(512);
    // The count field has 16 bits; 0x10000 cut to that width would become a request for 0 blocks.
    EXPECT_FALSE(cartridge.Read10(0, 0x10000, buffer.data(), 512));
    EXPECT_FALSE(cartridge.Write10(0, 0x10000, buffer.data(), 512));
    EXPECT_TRUE(drive.calls.empty());
}

TEST_F(CommandSets, InquiryAsksFor255Bytes)
{
    _InquiryData data;
    std::memset(&data, 0x77, sizeof data);
    drive.respond = [](const ClientCommandFields& f, uint8_t* d, uint8_t&, uint8_t*) {
        EXPECT_EQ(f.length, 255u);
        EXPECT_EQ(d[0], 0); // zeroed before the command
        d[8] = 'V';
        return true;
    };
    ASSERT_TRUE(cartridge.Inquiry(data));
    EXPECT_EQ(sentCdb(drive), (std::vector<uint8_t>{0x12, 0, 0, 0, 0xFF, 0}));
    EXPECT_EQ(data.bytes[8], 'V');
    EXPECT_EQ(data.bytes[200], 0);
}

TEST_F(CommandSets, CapacityDecoding)
{
    // The drive reports the address of the last block, so the count is one more: 0x0FFF gives 4096
    // and 0 gives 1. For 0xFFFFFFFF the sum would need 33 bits, and the call fails.
    struct Case {
        std::array<uint8_t, 8> data;
        bool answered;
        bool ok;
        unsigned blocks, blockSize;
    } cases[] = {
        {{0, 0, 0x0F, 0xFF, 0, 0, 2, 0}, true, true, 4096, 512},
        {{0, 0, 0, 0, 0, 0, 0x10, 0}, true, true, 1, 4096},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 2, 0}, true, false, 0, 0}, // count does not fit 32 bits
        {{0, 0, 0x0F, 0xFF, 0, 0, 2, 0}, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        drive.respond = [&](const ClientCommandFields& f, uint8_t* d, uint8_t&, uint8_t*) {
            EXPECT_EQ(f.length, 8u);
            std::memcpy(d, c.data.data(), 8);
            return c.answered;
        };
        // Starting from 99 shows that a failed call sets both outputs to 0.
        unsigned blocks = 99, blockSize = 99;
        EXPECT_EQ(cartridge.Capacity(blocks, blockSize), c.ok);
        EXPECT_EQ(sentCdb(drive), (std::vector<uint8_t>{0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(blocks, c.blocks);
        EXPECT_EQ(blockSize, c.blockSize);
    }
}

TEST_F(CommandSets, AfterAFailedCommandTheStatusIsZero)
{
    // The drive fills in a status and sense data before failing, and neither may reach
    // LastStatus().
    drive.respond = [](const ClientCommandFields&, uint8_t*, uint8_t& status, uint8_t* sense) {
        status = kStatusCheckCondition;
        sense[0] = 0x70;
        return false;
    };
    EXPECT_FALSE(cartridge.StartStop());
    for (uint8_t b : cartridge.LastStatus().sense)
        EXPECT_EQ(b, 0);
    EXPECT_EQ(cartridge.LastStatus().status, 0);
}

TEST_F(CommandSets, RawCommandsRefuseLocallyUntilRawModeIsOn)
{
    std::vector<uint8_t> buffer(512, 0xAB);
    unsigned blocks = 7, blockSize = 9;
    EXPECT_FALSE(cartridge.ReadV(0, 1, buffer.data(), 512));
    EXPECT_FALSE(cartridge.WriteV(0, 1, buffer.data(), 512));
    EXPECT_FALSE(cartridge.CapacityV(blocks, blockSize));
    EXPECT_TRUE(drive.calls.empty());
    // Refused before anything is sent, so the outputs keep their values, unlike a failed Capacity,
    // which zeroes them.
    EXPECT_EQ(blocks, 7u);
    EXPECT_EQ(blockSize, 9u);
    EXPECT_EQ(buffer[0], 0xAB);

    // With true as the second argument the raw state is noted without sending a command, which the
    // empty call list confirms.
    EXPECT_TRUE(cartridge.EnableRaw(true, true));
    EXPECT_TRUE(drive.calls.empty());
    EXPECT_TRUE(cartridge.ReadV(7, 1, buffer.data(), 512));
    EXPECT_EQ(sentCdb(drive), (std::vector<uint8_t>{0xD8, 0, 0, 0, 0, 7, 0, 0, 1, 0}));
    EXPECT_TRUE(cartridge.WriteV(7, 1, buffer.data(), 512));
    EXPECT_EQ(sentCdb(drive)[0], 0xDA);
    EXPECT_EQ(sentDirection(drive), kDirectionToDevice);
    EXPECT_TRUE(cartridge.CapacityV(blocks, blockSize));
    EXPECT_EQ(sentCdb(drive)[0], 0xD5);
}

TEST_F(CommandSets, GuardedCommandsCarryGuardMaskAndCrc)
{
    struct Case {
        const char* name;
        std::function<bool(ScsiCartridge&)> send;
        // For the swaps, true for the first cartridge clears bit 3 and true for the second sets
        // bit 0, with 0x06 common to all four: first alone gives 0x06, second alone 0x0F. Raw on
        // differs from raw off by bit 4.
        uint8_t opcode, bits;
    } cases[] = {
        {"raw on", [](ScsiCartridge& c) { return c.EnableRaw(true, false); }, 0xDE, 0x17},
        {"raw off", [](ScsiCartridge& c) { return c.EnableRaw(false, false); }, 0xDE, 0x07},
        {"swap first", [](ScsiCartridge& c) { return c.SwapCartridge(true, false); }, 0xD2, 0x06},
        {"swap second", [](ScsiCartridge& c) { return c.SwapCartridge(false, true); }, 0xD2, 0x0F},
        {"swap both", [](ScsiCartridge& c) { return c.SwapCartridge(true, true); }, 0xD2, 0x07},
        {"swap neither", [](ScsiCartridge& c) { return c.SwapCartridge(false, false); }, 0xD2, 0x0E},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.send(cartridge)) << c.name;
        const std::vector<uint8_t> cdb = sentCdb(drive);
        ASSERT_EQ(cdb.size(), 6u) << c.name;
        EXPECT_EQ(cdb[0], c.opcode) << c.name;
        EXPECT_EQ(cdb[1], c.bits) << c.name;
        EXPECT_EQ(cdb[2], kGuardByte) << c.name;
        EXPECT_EQ(cdb[3], uint8_t(c.bits ^ kGuardMask)) << c.name;
        // The checksum covers the opcode, the bits, the guard byte and the masked copy, but not
        // the closing zero.
        EXPECT_EQ(cdb[4], crc8Maxim(cdb.data(), 4)) << c.name;
        EXPECT_EQ(cdb[5], 0) << c.name;
        EXPECT_EQ(sentDirection(drive), kDirectionNone) << c.name;
        EXPECT_TRUE(CheckGuardedCdb(cdb.data())) << c.name;
    }
}

TEST_F(CommandSets, CorruptedGuardsAreDetected)
{
    uint8_t cdb[6];
    BuildGuardedCdb(0xDE, 0x17, cdb);
    // Starts at 1 and flips the lowest bit of one byte at a time. Byte 5 lies outside the
    // checksum, so its zero has to be tested for itself.
    for (size_t i = 1; i < 6; ++i) {
        uint8_t bad[6];
        std::memcpy(bad, cdb, 6);
        bad[i] ^= 0x01;
        EXPECT_FALSE(CheckGuardedCdb(bad)) << i;
    }
}

TEST_F(CommandSets, EnableRawNotesTheStateOnlyWhenTheDiskAgrees)
{
    bool accept = false;
    drive.respond = [&](const ClientCommandFields&, uint8_t*, uint8_t&, uint8_t*) { return accept; };
    EXPECT_FALSE(cartridge.EnableRaw(true, false));
    EXPECT_FALSE(cartridge.RawEnabled());
    accept = true;
    EXPECT_TRUE(cartridge.EnableRaw(true, false));
    EXPECT_TRUE(cartridge.RawEnabled());
}

TEST_F(CommandSets, IsRawEnabledReadsBitZeroOfTheState)
{
    struct Case {
        uint8_t state;
        bool answered;
        bool ok, enabled, noted;
    } cases[] = {{0x03, true, true, true, true},
                 {0x02, true, true, false, false},
                 {0x01, false, false, false, false}};
    for (const Case& c : cases) {
        ASSERT_TRUE(cartridge.EnableRaw(!c.noted, true)); // make sure the noted state must change (or stay)
        drive.respond = [&](const ClientCommandFields& f, uint8_t* d, uint8_t&, uint8_t*) {
            EXPECT_EQ(f.cdb[0], 0xD3);
            EXPECT_EQ(f.length, 2u);
            d[0] = 1;
            d[1] = c.state;
            return c.answered;
        };
        // Starts at the opposite of the expected value, so the call must write it. In the
        // unanswered case it becomes false although the noted state stays true.
        bool enabled = !c.enabled;
        EXPECT_EQ(cartridge.IsRawEnabled(enabled), c.ok);
        EXPECT_EQ(enabled, c.enabled);
        // A failed query keeps the noted state.
        EXPECT_EQ(cartridge.RawEnabled(), c.answered ? c.noted : !c.noted);
    }
}

TEST_F(CommandSets, CurrentCartridgeFromTheVolumeInfo)
{
    struct Case {
        // Bit 0 of the state goes with first being false and bit 1 with second being false: 0x02
        // gives true and false. The cartridge number does not decide it, as 1 appears with two
        // different results.
        uint8_t cartridge, state;
        bool first, second;
    } cases[] = {{1, 0x00, true, true}, {1, 0x02, true, false}, {2, 0x01, false, true}, {0, 0x03, false, false}};
    for (const Case& c : cases) {
        drive.respond = [&](const ClientCommandFields&, uint8_t* d, uint8_t&, uint8_t*) {
            d[0] = c.cartridge;
            d[1] = c.state;
            return true;
        };
        bool first = !c.first, second = !c.second;
        ASSERT_TRUE(cartridge.GetCurrentCartridgeInfo(first, second));
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
    }
    drive.respond = [](const ClientCommandFields&, uint8_t*, uint8_t&, uint8_t*) { return false; };
    // Both begin as true to show that a failed query clears them.
    bool first = true, second = true;
    EXPECT_FALSE(cartridge.GetCurrentCartridgeInfo(first, second));
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
}

} // namespace
