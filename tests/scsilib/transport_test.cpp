/*
 * Sends SCSI commands through the transport classes to a scripted drive that records the driver
 * calls it receives, then compares that record with the expected sequence. A command normally
 * travels through open, opcode registration, execute, release and close, and the tests vary one
 * step at a time: a held connection, a refused command, a failing release or registration.
 * Switches on the drive and its respond callback decide how a step ends. Each test builds its own
 * drive and declares it before the transport that uses it, so the drive outlives the transport.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "scsilib/ScsiCartridge.h"
#include "scripted_drive.h"

using namespace VarnoScsiLib;
using K = ScriptedDrive::Kind;

namespace {

// Decodes only the first Register call, so a later registration on the same drive goes unnoticed.
// With no such call the result is empty. A record that fails to decode is reported through
// EXPECT_TRUE, because ASSERT_TRUE cannot be used in a function that returns a value.
std::vector<uint8_t> registeredOpcodes(const ScriptedDrive& drive)
{
    for (const auto& call : drive.calls)
        if (call.kind == K::Register) {
            std::vector<uint8_t> opcodes;
            EXPECT_TRUE(DecodeClientOpcodeList(call.opcodes, opcodes));
            return opcodes;
        }
    return {};
}

// Zeroes the whole structure first, so every field not set below is 0. The opcode 0x1E is the one
// AllowMediumRemoval sends, and it must be registered before the transport will carry it.
_ScsiCommand plainCommand(void* data, uint32_t length, uint32_t cdbLength = 6)
{
    _ScsiCommand command;
    std::memset(&command, 0, sizeof command);
    command.cdb[0] = 0x1E;
    command.cdbLength = cdbLength;
    command.data = data;
    command.dataLength = length;
    command.option = 2;
    return command;
}

TEST(Transport, EveryCommandOpensRegistersExecutesAndCloses)
{
    ScriptedDrive drive;
    ScsiGeneric generic(makeScriptedDriveInfo(drive));
    EXPECT_TRUE(generic.AllowMediumRemoval());
    EXPECT_TRUE(generic.StartStop());
    const std::vector<K> cycle = {K::Open, K::Register, K::Execute, K::Release, K::Close};
    // Two commands must give two full cycles, ten calls in all; a connection reused for the second
    // command would shorten the list.
    std::vector<K> expected = cycle;
    expected.insert(expected.end(), cycle.begin(), cycle.end());
    EXPECT_EQ(drive.kinds(), expected);
    EXPECT_EQ(drive.executedOpcodes(), (std::vector<uint8_t>{0x1E, 0x1B}));
    EXPECT_FALSE(generic.IsConnected());
}

// The lists grow by appending: the vendor set repeats the 6 generic opcodes and adds 5, the
// cartridge set repeats those 11 and adds 0xD2. Order counts, since the vectors are compared
// element by element.
TEST(Transport, EachCommandSetRegistersItsOpcodesInOrder)
{
    struct Case {
        const char* name;
        std::function<ScsiGeneric*(const spDriveInfo&)> make;
        std::vector<uint8_t> opcodes;
    } cases[] = {
        {"generic", [](const spDriveInfo& d) { return new ScsiGeneric(d); },
         {0x2A, 0x28, 0x25, 0x1E, 0x1B, 0x12}},
        {"vendor", [](const spDriveInfo& d) { return new ScsiVarnoVendor(d); },
         {0x2A, 0x28, 0x25, 0x1E, 0x1B, 0x12, 0xD5, 0xDA, 0xD8, 0xDE, 0xD3}},
        {"cartridge", [](const spDriveInfo& d) { return new ScsiCartridge(d); },
         {0x2A, 0x28, 0x25, 0x1E, 0x1B, 0x12, 0xD5, 0xDA, 0xD8, 0xDE, 0xD3, 0xD2}},
    };
    for (const Case& c : cases) {
        ScriptedDrive drive;
        VarnoSDK::SmartPtr<ScsiGeneric> set(c.make(makeScriptedDriveInfo(drive)));
        // Must stop the test on failure, because calls[1] below exists only once both Open and
        // Register have been recorded.
        ASSERT_TRUE(set->Open()) << c.name;
        EXPECT_EQ(registeredOpcodes(drive), c.opcodes) << c.name;
        const auto& record = drive.calls[1].opcodes;
        // Header bytes are XORed with the mask, so the same XOR restores them. Byte 2 yields a key
        // that must be odd and at most 7, leaving 1, 3, 5 or 7; byte 0 yields the opcode count,
        // for example 6 for the generic set.
        const uint8_t key = record.bytes[2] ^ kRegistrationMask;
        EXPECT_EQ(key & 1, 1);
        EXPECT_LE(key, 7);
        EXPECT_EQ((record.bytes[0] ^ kRegistrationMask), c.opcodes.size());
        EXPECT_TRUE(set->Close());
    }
}

TEST(Transport, RefusedCommandsAreNotSentButStillClose)
{
    uint8_t buffer[16];
    struct Case {
        const char* name;
        void* data;
        uint32_t length;
        uint32_t cdbLength;
    } cases[] = {{"buffer without length", buffer, 0, 6},
                 {"length without buffer", nullptr, 16, 6},
                 {"CDB of 17 bytes", nullptr, 0, 17}};
    for (const Case& c : cases) {
        ScriptedDrive drive;
        ScsiEnvironment transport(makeScriptedDriveInfo(drive));
        _ScsiCommand command = plainCommand(c.data, c.length, c.cdbLength);
        _ScsiStatus status;
        // A recognisable fill makes any write to the status visible. The status byte and sense
        // byte 17 are checked afterwards to show that a refused command leaves the caller's
        // structure alone.
        std::memset(&status, 0x5C, sizeof status);
        EXPECT_FALSE(transport.SendCommand(command, status)) << c.name;
        EXPECT_EQ(drive.kinds(), (std::vector<K>{K::Open, K::Register, K::Release, K::Close})) << c.name;
        EXPECT_EQ(status.status, 0x5C) << c.name;
        EXPECT_EQ(status.sense[17], 0x5C) << c.name;
    }
}

TEST(Transport, StatusIsCopiedOnlyFromASuccessfulCall)
{
    ScriptedDrive drive;
    bool succeed = true;
    // Captures succeed by reference, so the test can change the outcome between commands. It fills
    // in status and sense even when it reports failure, which is what lets the last part prove
    // that nothing is copied then.
    drive.respond = [&](const ClientCommandFields&, uint8_t*, uint8_t& status, uint8_t* sense) {
        status = 0x02;
        for (size_t i = 0; i < kSenseSize; ++i)
            sense[i] = uint8_t(i + 1);
        return succeed;
    };
    ScsiEnvironment transport(makeScriptedDriveInfo(drive));
    _ScsiCommand command = plainCommand(nullptr, 0);
    _ScsiStatus status;
    std::memset(&status, 0, sizeof status);
    EXPECT_FALSE(transport.SendCommand(command, status)); // nothing registered: refused
    EXPECT_EQ(status.status, 0);

    // Register the opcode by hand through a command set's list.
    ASSERT_TRUE(transport.RegisterCommands({0x1E}));
    EXPECT_TRUE(transport.SendCommand(command, status)); // connection was open: used, then closed
    EXPECT_EQ(status.status, 0x02);
    EXPECT_EQ(status.sense[0], 1);
    EXPECT_EQ(status.sense[17], 18);

    // Registration has to be repeated because the previous SendCommand closed the connection, and
    // the opcode list went with it.
    ASSERT_TRUE(transport.RegisterCommands({0x1E}));
    succeed = false;
    _ScsiStatus kept;
    std::memset(&kept, 0x33, sizeof kept);
    EXPECT_FALSE(transport.SendCommand(command, kept));
    EXPECT_EQ(kept.status, 0x33);
}

TEST(Transport, OpenLeavesTheConnectionOpenUntilTheNextCommand)
{
    ScriptedDrive drive;
    ScsiGeneric generic(makeScriptedDriveInfo(drive));
    ASSERT_TRUE(generic.Open());
    EXPECT_TRUE(generic.IsConnected());
    EXPECT_TRUE(generic.StartStop());
    // One Open and one Register in the record show that StartStop used the connection already
    // there instead of making its own.
    EXPECT_EQ(drive.kinds(), (std::vector<K>{K::Open, K::Register, K::Execute, K::Release, K::Close}));
    EXPECT_FALSE(generic.IsConnected());
}

TEST(Transport, AHeldConnectionIsOpenedAndRegisteredOnceUntilTheHoldEndsOrACommandFails)
{
    ScriptedDrive drive;
    bool succeed = true;
    drive.respond = [&succeed](const ClientCommandFields&, uint8_t*, uint8_t& status, uint8_t*) {
        status = succeed ? 0 : 2;
        return succeed;
    };
    ScsiGeneric generic(makeScriptedDriveInfo(drive));
    generic.HoldConnection(true);
    EXPECT_TRUE(generic.HoldsConnection());
    EXPECT_TRUE(generic.StartStop());
    EXPECT_TRUE(generic.AllowMediumRemoval());
    EXPECT_TRUE(generic.StartStop());
    EXPECT_TRUE(generic.IsConnected());
    EXPECT_EQ(drive.kinds(), (std::vector<K>{K::Open, K::Register, K::Execute, K::Execute, K::Execute}));

    // A failed command ends the connection; the next one opens and registers afresh.
    drive.calls.clear();
    // The record was cleared just before, so the next comparison starts at the failing Execute on
    // the connection still held from above.
    succeed = false;
    EXPECT_FALSE(generic.StartStop());
    EXPECT_FALSE(generic.IsConnected());
    succeed = true;
    EXPECT_TRUE(generic.StartStop());
    // The list ends with Execute, without Release and Close: the hold outlives the failure, and
    // the fresh connection is held again without another HoldConnection call.
    EXPECT_EQ(drive.kinds(), (std::vector<K>{K::Execute, K::Release, K::Close, K::Open, K::Register, K::Execute}));

    // The end of the hold closes the connection and brings back one connection per command.
    drive.calls.clear();
    generic.HoldConnection(false);
    EXPECT_FALSE(generic.IsConnected());
    EXPECT_TRUE(generic.StartStop());
    // The first Release and Close come from HoldConnection(false) itself; the five calls after
    // them are StartStop's own cycle.
    EXPECT_EQ(drive.kinds(), (std::vector<K>{K::Release, K::Close, K::Open, K::Register, K::Execute, K::Release, K::Close}));
    EXPECT_FALSE(generic.IsConnected());

    // A held connection still carries only the opcodes it registered.
    ScsiEnvironment bare(makeScriptedDriveInfo(drive));
    // Here succeed is true again, so the drive would accept the command; the refusal comes from
    // the empty opcode list with which a plain ScsiEnvironment opens.
    bare.HoldConnection(true);
    ASSERT_TRUE(bare.Open());
    _ScsiCommand command = plainCommand(nullptr, 0);
    _ScsiStatus status;
    EXPECT_FALSE(bare.SendCommand(command, status));
}

TEST(Transport, CloseOnAClosedTransportSucceedsWithoutCalls)
{
    ScriptedDrive drive;
    ScsiEnvironment transport(makeScriptedDriveInfo(drive));
    EXPECT_TRUE(transport.Close());
    EXPECT_TRUE(drive.calls.empty());
}

TEST(Transport, FailedReleaseDropsTheConnectionWithoutClosingIt)
{
    ScriptedDrive drive;
    ScsiGeneric generic(makeScriptedDriveInfo(drive));
    ASSERT_TRUE(generic.Open());
    drive.failRelease = true;
    EXPECT_FALSE(generic.Close());
    EXPECT_FALSE(generic.IsConnected());
    EXPECT_EQ(drive.kinds(), (std::vector<K>{K::Open, K::Register, K::Release}));
    // ... and a command whose close fails is a failed command.
    EXPECT_FALSE(generic.StartStop());
    // The command did reach the drive, yet StartStop returned false because the release after it
    // failed.
    EXPECT_EQ(drive.count(K::Execute), 1u);
}

TEST(Transport, FailedRegistrationLeavesTheTransportClosed)
{
    ScriptedDrive drive;
    drive.failRegister = true;
    ScsiGeneric generic(makeScriptedDriveInfo(drive));
    EXPECT_FALSE(generic.Open());
    EXPECT_FALSE(generic.IsConnected());
    // Release and Close still follow the failed Register, so the opened handle is not left behind.
    EXPECT_EQ(drive.kinds(), (std::vector<K>{K::Open, K::Register, K::Release, K::Close}));
    EXPECT_FALSE(generic.StartStop());
    EXPECT_EQ(drive.count(K::Execute), 0u);
}

TEST(Transport, DrivesThatCannotBeOpenedSayWhy)
{
    ScriptedDrive notDriver;
    notDriver.isDriver = false;
    ScsiGeneric first(makeScriptedDriveInfo(notDriver));
    EXPECT_FALSE(first.StartStop());
    // The entry is rejected before any driver call, whereas the refused drive below gets as far as
    // an open attempt.
    EXPECT_TRUE(notDriver.calls.empty());
    EXPECT_EQ(first.LastAccessError().code, ScsiAccessError::NotADrive);

    ScriptedDrive refused;
    refused.refuseOpen = true;
    spDriveInfo info = makeScriptedDriveInfo(refused);
    ScsiGeneric second(info);
    EXPECT_FALSE(second.Open());
    EXPECT_EQ(second.LastAccessError().code, ScsiAccessError::PermissionDenied);
    // The reason can also be read through the drive info, without the transport that met the
    // error.
    EXPECT_EQ(GetLastAccessError(info).code, ScsiAccessError::PermissionDenied);

    ScsiGeneric noEntry(spDriveInfo(new DriveInfo(nullptr)));
    EXPECT_FALSE(noEntry.Open());
    EXPECT_EQ(noEntry.LastAccessError().code, ScsiAccessError::NotADrive);
}

// Ticks are ms * 60 / 1000 rounded down: 16 ms is 0.96 and gives 0, 17 ms is 1.02 and gives 1,
// 1017 ms is 61.02 and gives 61.
TEST(Transport, DelayCountsWholeTicksOfASixtiethOfASecond)
{
    struct Case {
        unsigned long ms;
        unsigned ticks;
    } cases[] = {{0, 0}, {16, 0}, {17, 1}, {1000, 60}, {1016, 60}, {1017, 61}};
    for (const Case& c : cases)
        EXPECT_EQ(ScsiEnvironment::DelayTicks(c.ms), c.ticks) << c.ms;
}

TEST(Transport, EjectWithoutAMountedVolumeFails)
{
    ScriptedDrive drive;
    spDriveInfo info = makeScriptedDriveInfo(drive);
    spDriveVolume volume(new DriveVolume);
    // Only the device name is set, so the volume list is not empty but holds nothing mounted.
    volume->name = "/dev/sdz1";
    info->volumes.push_back(volume);
    ScsiEnvironment transport(info);
    EXPECT_FALSE(transport.Eject());
}

} // namespace
