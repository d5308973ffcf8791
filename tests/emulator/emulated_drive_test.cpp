/*
 * Exercises an emulated SCSI drive, whose disk is an image file, from the raw command bytes up to
 * a mounted stack of device classes. Commands enter either through the library's command sets
 * built on `drive`, or as bare CDBs given to `emulated->executeCdb`; the outcome is then checked
 * in the answer, in the drive's counters and in the bytes of the image. Faults come from a
 * FaultPlan, whose command counts start afresh when it is set, while `replug` brings back a drive
 * that a plan took away. The last cases use no fixture: they build their own images and change the
 * process-wide registry and environment, which must be put back afterwards.
 */
#include <gtest/gtest.h>

#include <chrono>

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <unistd.h>
#include <fstream>

#include "iodevice/FileIODevice.h"
#include "pellix/PellixDrive.h"
#include "scsilib/ScsiCartridge.h"
#include "scsilib/ScsiConstants.h"
#include "scsilib/ScsiIODevice.h"
#include "sdk/crc8.h"
#include "emulator/Sense.h"
#include "support/emulated_fixture.h"

using namespace VarnoEmulator;
using namespace VarnoScsiLib;

namespace {

using EmulatedDriveTest = EmulatedPellix;

// Holds for refused commands too, since a command the drive refuses has still opened a connection.
// Registrations, releases and closes are each compared with the opens, so a connection left
// registered or open shows up as a difference.
void expectOneConnectionPerCommand(const DriveCounters& c)
{
    EXPECT_EQ(c.connectionsOpened, c.commands + c.refusedCommands);
    EXPECT_EQ(c.registrations, c.connectionsOpened);
    EXPECT_EQ(c.releases, c.connectionsOpened);
    EXPECT_EQ(c.connectionsClosed, c.connectionsOpened);
}

// The expected values are computed from the image's size and path, so the test checks discovery
// against the factory layout and not against fixed block counts.
TEST_F(EmulatedDriveTest, DiscoveryIdentifiesTheEmulatedPellix)
{
    FactoryLayout layout;
    ASSERT_TRUE(factoryLayout(factory.size, layout));
    // Index 5 is the sixth partition, the one discovery lists as p6; its size is what the drive
    // reports as its own.
    const FactoryPartition& data = layout.partitions[5];
    // SCSI INQUIRY strings have fixed widths, 8 characters for the vendor and 16 for the product,
    // filled up with spaces. The padding is part of what is compared.
    EXPECT_EQ(drive->vendor, "Varno   ");
    EXPECT_EQ(drive->product, "Pel lix         ");
    EXPECT_EQ(drive->entry->GetDeviceName(), "emu0");
    EXPECT_EQ(drive->uniqueID, EmulatedDrive::serialFor(image));
    EXPECT_EQ(drive->uniqueID.size(), 20u);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(drive->uniqueID.rfind("PLXEMU", 0), 0u);
    EXPECT_EQ(drive->blockCount, data.nbBlocks);
    EXPECT_EQ(drive->blockSize, 512u);
    // The cast makes the product 64 bits wide; in 32 bits it would wrap at 4 GiB.
    EXPECT_EQ(drive->capacity, uint64_t(data.nbBlocks) * 512);
    ASSERT_EQ(drive->volumes.size(), 6u);
    EXPECT_EQ(drive->volumes.front()->name, "/dev/emu0p1");
    EXPECT_EQ(drive->volumes.back()->name, "/dev/emu0p6");
    EXPECT_FALSE(drive->volumes.back()->mounted);
}

// Three rounds of two commands give 6 of everything and 3 per opcode. Nothing is reused between
// commands, not even within one command set object.
TEST_F(EmulatedDriveTest, EveryCommandCostsOneOpenOneRegistrationAndOneClose)
{
    ScsiCartridge cartridge(drive);
    pellixVolumeInfo_t info;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(cartridge.StartStop());
        ASSERT_TRUE(cartridge.QueryVolumeInfo(info));
    }
    const DriveCounters c = emulated->counters();
    EXPECT_EQ(c.commands, 6u);
    EXPECT_EQ(c.connectionsOpened, 6u);
    EXPECT_EQ(c.registrations, 6u);
    EXPECT_EQ(c.releases, 6u);
    EXPECT_EQ(c.connectionsClosed, 6u);
    // `at` throws when an opcode was never counted, so a missing command fails the test instead of
    // reading as zero.
    EXPECT_EQ(c.commandsByOpcode.at(0x1B), 3u);
    EXPECT_EQ(c.commandsByOpcode.at(0xD3), 3u);
}

TEST_F(EmulatedDriveTest, AnOpcodeTheConnectionDidNotRegisterIsRefused)
{
    // A standard command set registers no vendor opcode.
    ScsiGeneric generic(drive);
    _ScsiCommand command;
    // Clears the fields not set below, which would otherwise hold whatever was on the stack.
    std::memset(&command, 0, sizeof command);
    uint8_t info[2] = {};
    command.cdb[0] = Opcode::QueryVolumeInfo;
    command.cdbLength = 6;
    command.data = info;
    command.dataLength = 2;
    command.option = 2;
    _ScsiStatus status;
    EXPECT_FALSE(generic.SendCommand(command, status));
    DriveCounters c = emulated->counters();
    EXPECT_EQ(c.refusedCommands, 1u);
    // A refused command is counted apart from the commands carried out: here 0 + 1 gives the
    // single connection that the helper expects.
    EXPECT_EQ(c.commands, 0u);
    expectOneConnectionPerCommand(c);

    // The vendor command set registers it.
    ScsiVarnoVendor vendor(drive);
    pellixVolumeInfo_t volume;
    EXPECT_TRUE(vendor.QueryVolumeInfo(volume));
    // Still 1 after two attempts, because the refusal above never entered this count.
    EXPECT_EQ(emulated->counters().commands, 1u);
}

// The same block number means two places: block 0 is image block `first` for the standard
// commands, and image block 0 for the raw ones.
TEST_F(EmulatedDriveTest, StandardCommandsSeeTheDataPartitionRawCommandsTheWholeDisk)
{
    uint64_t first = 0, blocks = 0;
    ASSERT_TRUE(emulated->dataPartition(first, blocks));
    ScsiCartridge cartridge(drive);
    std::vector<uint8_t> block(512);
    // The temporary vector lives until the end of the full expression, so its pointer stays valid
    // throughout the call.
    ASSERT_TRUE(cartridge.Write10(0, 1, std::vector<uint8_t>(512, 0xC3).data(), 512));
    EXPECT_EQ(imageBytes(first, 1), std::vector<uint8_t>(512, 0xC3));
    ASSERT_TRUE(cartridge.Read10(0, 1, block.data(), 512));
    EXPECT_EQ(block, std::vector<uint8_t>(512, 0xC3));
    // Valid block numbers run from 0 to `blocks` - 1, so this is the first one outside.
    EXPECT_FALSE(cartridge.Read10(uint32_t(blocks), 1, block.data(), 512)); // beyond the partition

    // Believed on but off on the disk: the disk refuses.
    ASSERT_TRUE(cartridge.EnableRaw(true, true));
    EXPECT_FALSE(cartridge.ReadV(0, 1, block.data(), 512));
    ASSERT_TRUE(cartridge.EnableRaw(true, false));
    EXPECT_TRUE(emulated->rawMode());
    ASSERT_TRUE(cartridge.ReadV(0, 1, block.data(), 512));
    EXPECT_EQ(block, imageBytes(0, 1));
    // 0x55 at offset 510 is the first byte of the boot sector signature, a sign that this is the
    // start of the disk and not of the data partition.
    EXPECT_EQ(block[510], 0x55);
    unsigned rawBlocks = 0, blockSize = 0;
    ASSERT_TRUE(cartridge.CapacityV(rawBlocks, blockSize));
    // Raw capacity is the whole image, not the partition's `blocks`.
    EXPECT_EQ(rawBlocks, factory.size / 512);
    bool enabled = false;
    ASSERT_TRUE(cartridge.IsRawEnabled(enabled));
    EXPECT_TRUE(enabled);
}

// Each row damages one part of a well-formed CDB before it is sent. In the "command bits" row byte
// 1 becomes 0x15 and both the mask byte and the CRC over bytes 0 to 3 are worked out again, so the
// checks agree with each other and only the command bits themselves can cause the refusal.
TEST_F(EmulatedDriveTest, GuardedCommandsAreCheckedByTheFirmware)
{
    struct Case {
        const char* name;
        std::function<void(uint8_t*)> spoil;
        bool accepted;
    } cases[] = {
        {"intact", [](uint8_t*) {}, true},
        {"guard byte", [](uint8_t* c) { c[2] ^= 1; }, false},
        {"mask", [](uint8_t* c) { c[3] ^= 1; }, false},
        {"crc", [](uint8_t* c) { c[4] ^= 1; }, false},
        {"byte 5", [](uint8_t* c) { c[5] = 1; }, false},
        {"command bits", [](uint8_t* c) { c[1] = 0x15; c[3] = 0x15 ^ kGuardMask; c[4] = VarnoSDK::evalCRC(c, 4); }, false},
    };
    for (const Case& c : cases) {
        // The accepted row leaves raw mode on, and without this the rows after it would find it on
        // although their own command was refused.
        emulated->replug(); // raw mode off
        uint8_t cdb[6];
        BuildGuardedCdb(Opcode::EnableRaw, 0x17, cdb);
        // Spoiling comes after the CRC was computed, so a flipped bit is not covered up by a
        // matching checksum.
        c.spoil(cdb);
        const CdbAnswer answer = emulated->executeCdb(cdb, 6, DataDirection::None, nullptr, 0);
        EXPECT_EQ(answer.status == kStatusGood, c.accepted) << c.name;
        EXPECT_EQ(emulated->rawMode(), c.accepted) << c.name;
        if (!c.accepted) {
            EXPECT_EQ(answer.sense[2], 0x05) << c.name; // ILLEGAL REQUEST
            // Additional sense code 0x24 is INVALID FIELD IN CDB: the opcode is known, its
            // contents are not accepted.
            EXPECT_EQ(answer.sense[12], 0x24) << c.name;
        }
    }
}

// Protection information is not kept: a READ(10) or WRITE(10) that asks for it is refused before
// it moves a byte. DPO and FUA are hints the disk takes (its mode pages say it does).
TEST_F(EmulatedDriveTest, ProtectionFieldsAreRefusedAndDpoFuaAreHints)
{
    uint64_t first = 0, blocks = 0;
    ASSERT_TRUE(emulated->dataPartition(first, blocks));
    // Follows what the image should hold: it starts as the factory bytes and changes only with an
    // accepted write.
    std::vector<uint8_t> onDisk = imageBytes(first, 1);
    struct Case {
        // In byte 1 of these CDBs the top three bits ask for protection information, 0x10 is DPO,
        // 0x08 is FUA and 0x02 is FUA_NV. Any of the top bits is enough for a refusal: 0xF8
        // carries DPO and FUA as well and is still refused.
        uint8_t byte1;
        bool accepted;
    } cases[] = {
        {0x00, true}, {0x10, true}, {0x08, true}, {0x18, true}, {0x02, true}, // DPO, FUA, FUA_NV
        {0x20, false}, {0x40, false}, {0x60, false}, {0x80, false}, {0xE0, false}, {0xF8, false},
    };
    std::vector<uint8_t> data(512, 0xA5);
    for (const Case& c : cases) {
        for (const uint8_t opcode : {Opcode::Read10, Opcode::Write10}) {
            SCOPED_TRACE(testing::Message() << "opcode " << int(opcode) << ", byte 1 " << int(c.byte1));
            // Block address 0 and a transfer length of one block, counted from the data partition
            // because raw mode is off.
            const uint8_t cdb[10] = {opcode, c.byte1, 0, 0, 0, 0, 0, 0, 1, 0};
            std::vector<uint8_t> buffer = opcode == Opcode::Write10 ? data : std::vector<uint8_t>(512);
            const CdbAnswer answer = emulated->executeCdb(
                cdb, 10, opcode == Opcode::Write10 ? DataDirection::ToDevice : DataDirection::FromDevice,
                buffer.data(), 512);
            EXPECT_EQ(answer.status == kStatusGood, c.accepted);
            if (!c.accepted) {
                EXPECT_EQ(answer.sense[2], 0x05);
                EXPECT_EQ(answer.sense[12], 0x24);
                // Zero bytes moved shows that the refusal comes before the transfer, not after it.
                EXPECT_EQ(answer.transferred, 0u);
            }
        }
        // Only the accepted writes reached the image.
        if (c.accepted)
            onDisk = data;
        // Compared for the refused rows as well, where the image must still hold the last accepted
        // write.
        EXPECT_EQ(imageBytes(first, 1), onDisk);
        // Byte 0 goes from 0xA5 to 0x5A and back from row to row, so an accepted write cannot pass
        // on the bytes left by the row just before.
        data[0] ^= 0xFF; // each write brings bytes of its own
    }
}

// A transport may hand the firmware a command with no buffer at all, whatever its allocation
// length says: every opcode, in both modes, must answer without touching memory or the image.
TEST_F(EmulatedDriveTest, EveryCommandWithoutABufferMovesNothing)
{
    // A sample of the first 64 blocks, 32 KiB, taken before any command runs and compared once at
    // the end.
    const std::vector<uint8_t> before = imageBytes(0, 64);
    for (const bool raw : {false, true}) {
        // Two modes, 256 opcodes, two fills and three directions make 3072 commands, including
        // opcodes the drive does not know.
        for (unsigned opcode = 0; opcode < 256; ++opcode) {
            // A fill of 0x00 gives the smallest addresses and lengths, 0xFF the largest ones the
            // fields can hold.
            for (const uint8_t fill : {uint8_t(0x00), uint8_t(0xFF)}) {
                for (const DataDirection direction :
                     {DataDirection::None, DataDirection::FromDevice, DataDirection::ToDevice}) {
                    // An earlier command in the sweep may have changed the drive's state, raw mode
                    // among it, so each one starts from a fresh plug-in.
                    emulated->replug();
                    if (raw) {
                        uint8_t enable[6];
                        BuildGuardedCdb(Opcode::EnableRaw, 0x17, enable);
                        ASSERT_EQ(emulated->executeCdb(enable, 6, DataDirection::None, nullptr, 0).status,
                                  kStatusGood);
                    }
                    uint8_t cdb[16];
                    std::memset(cdb, fill, sizeof cdb);
                    cdb[0] = uint8_t(opcode);
                    // The status is left unchecked because it differs from opcode to opcode; the
                    // rule under test is only that nothing is transferred.
                    const CdbAnswer answer = emulated->executeCdb(cdb, sizeof cdb, direction, nullptr, 0);
                    EXPECT_EQ(answer.transferred, 0u)
                        << "opcode " << opcode << " fill " << int(fill) << " raw " << raw;
                }
            }
        }
    }
    EXPECT_EQ(imageBytes(0, 64), before);
}

// Goes through all four pairs of flags, reading each back through the command set and then from
// the drive itself.
TEST_F(EmulatedDriveTest, SwappingTheCartridgeRoundTrips)
{
    ScsiCartridge cartridge(drive);
    for (bool first : {true, false})
        for (bool second : {true, false}) {
            ASSERT_TRUE(cartridge.SwapCartridge(first, second));
            // Starting from the opposite values means a query that fills in nothing fails the
            // comparison.
            bool gotFirst = !first, gotSecond = !second;
            ASSERT_TRUE(cartridge.GetCurrentCartridgeInfo(gotFirst, gotSecond));
            EXPECT_EQ(gotFirst, first);
            EXPECT_EQ(gotSecond, second);
            // The drive's cartridge number follows the first flag alone, 1 for true and 2 for
            // false; the second flag shows only in the query.
            EXPECT_EQ(emulated->cartridge(), first ? 1 : 2);
        }
}

TEST_F(EmulatedDriveTest, APellixDriveOpensThroughTheWholeStack)
{
    {
        // The inner block ends this object's life before the image is opened directly further
        // down.
        VarnoPellix::PellixDrive disk(drive);
        ASSERT_TRUE(disk.openDevice());
        std::string name, mac;
        uint8_t version = 0;
        EXPECT_TRUE(disk.getName(name));
        EXPECT_TRUE(disk.getMACAddress(mac));
        EXPECT_TRUE(disk.getVersion(&version));
        EXPECT_EQ(name, "Attic");
        EXPECT_EQ(mac, VarnoSDK::MACAddress(factory.macAddress).getMACAddressAsString());
        EXPECT_EQ(version, 0x12);
        // Writes a value different from the 0x12 just read, so that finding 0x13 later proves the
        // write.
        EXPECT_TRUE(disk.setVersion(0x13));
        disk.closeDevice();
    }
    EXPECT_TRUE(emulated->rawMode()); // never switched off
    const DriveCounters c = emulated->counters();
    // Only a lower bound, so the test does not depend on how many commands opening the disk takes.
    EXPECT_GT(c.commands, 4u);
    EXPECT_EQ(c.refusedCommands, 0u);
    expectOneConnectionPerCommand(c);
    // 0x28 is READ(10). `count` is used here because the opcode is expected to be absent, where
    // `at` would throw.
    EXPECT_EQ(c.commandsByOpcode.count(0x28), 0u); // everything went through raw mode

    // The version reached the image file itself.
    VarnoPellix::PellixDrive file(VarnoIODevice::spBaseIODevice(new VarnoIODevice::FileIODevice(image, 512)));
    ASSERT_TRUE(file.openDevice());
    uint8_t version = 0;
    EXPECT_TRUE(file.getVersion(&version));
    EXPECT_EQ(version, 0x13);
    file.closeDevice();
}

// Each row repeats one command under its own plan and lists the result of each try, which shows
// whether a fault strikes once or lasts.
TEST_F(EmulatedDriveTest, FaultPlan)
{
    std::vector<uint8_t> buffer(1024);
    struct Case {
        const char* name;
        FaultPlan plan;
        std::function<bool(ScsiCartridge&)> command;
        std::vector<bool> results; // of repeating the command
    };
    FaultPlan third;
    // Commands are counted from 1, and only the third fails: the fourth succeeds again.
    third.failCommand = 3;
    FaultPlan secondRead;
    secondRead.failOpcode = Opcode::Read10;
    // Counts READ(10) alone. The `mixed` command reads on its odd tries, so the second read is the
    // third try, with a START STOP UNIT between them that is not counted.
    secondRead.failOpcodeOccurrence = 2;
    FaultPlan unplug;
    // Two commands are answered and then the drive is gone for good, which is why the last two
    // results are both false.
    unplug.unplugAfter = 2;
    FaultPlan shortAnswers;
    shortAnswers.shortAnswers = true;
    auto read = [&](ScsiCartridge& c) { return c.Read10(0, 2, buffer.data(), 1024); };
    auto write = [&](ScsiCartridge& c) { return c.Write10(0, 2, buffer.data(), 1024); };
    auto capacity = [](ScsiCartridge& c) {
        unsigned n = 0, s = 0;
        return c.Capacity(n, s);
    };
    // The counter lives inside the lambda and is copied along with it. This object is never called
    // itself, so each row's copy starts at 0, with a read.
    auto mixed = [&, n = 0](ScsiCartridge& c) mutable { return (n++ % 2) ? c.StartStop() : read(c); };
    const Case cases[] = {
        {"third command", third, mixed, {true, true, false, true}},
        {"second READ(10)", secondRead, mixed, {true, true, false, true}},
        {"unplugged after two", unplug, read, {true, true, false, false}},
        {"short reads", shortAnswers, read, {false, false}},
        {"short writes", shortAnswers, write, {false}},
        {"short capacity", shortAnswers, capacity, {false}},
    };
    for (const Case& c : cases) {
        // Brings back a drive that the row before unplugged. Setting the plan next restarts its
        // counts for this row.
        emulated->replug();
        emulated->setFaultPlan(c.plan);
        ScsiCartridge cartridge(drive);
        // Calling a copy advances the copy's counter and leaves the table's own at 0.
        auto command = c.command;
        for (size_t i = 0; i < c.results.size(); ++i)
            EXPECT_EQ(command(cartridge), c.results[i]) << c.name << " #" << i + 1;
    }
    EXPECT_TRUE(emulated->isUnplugged() == false);
}

// A transport that carries no sense with a failed command (USB mass storage) asks for it with
// REQUEST SENSE next: the drive must still have it, once, for that path alone.
TEST_F(EmulatedDriveTest, RequestSenseReportsTheLastFailureOnceOnItsOwnPath)
{
    // An allocation length of 18 bytes is just enough for fixed format sense data.
    const uint8_t requestSense[6] = {0x03, 0, 0, 0, 18, 0};
    // Fetches the sense kept for one path and returns key, ASC and ASCQ. The fetch must itself
    // succeed, whatever it reports, and it uses up what it reads, so the number and order of these
    // calls matter below.
    const auto sense = [&](SenseNexus& path) {
        uint8_t bytes[18] = {};
        const CdbAnswer answer = emulated->executeCdb(requestSense, 6, DataDirection::FromDevice, bytes, 18, path);
        EXPECT_EQ(answer.status, kStatusGood);
        EXPECT_EQ(answer.transferred, 18u);
        EXPECT_EQ(bytes[0], 0x70);
        // The sense key is the low four bits of byte 2; the upper ones are flags and are masked
        // off.
        return std::vector<uint8_t>{uint8_t(bytes[2] & 0x0F), bytes[12], bytes[13]};
    };
    const std::vector<uint8_t> noSense = {0, 0, 0};
    const uint8_t unknown[6] = {0xC7, 0, 0, 0, 0, 0};
    const uint8_t startStop[6] = {Opcode::StartStopUnit, 0, 0, 0, 0, 0};
    // Bytes 2 to 5 are the big-endian block address, here 0xFFFFFF00, with a length of one block.
    uint8_t beyond[10] = {Opcode::Read10, 0, 0xFF, 0xFF, 0xFF, 0x00, 0, 0, 1, 0};
    std::vector<uint8_t> block(512);
    FaultPlan failFirst;
    failFirst.failCommand = 1;
    FaultPlan gone;
    // Zero means gone before the first command; a plan that should not unplug the drive leaves
    // this field alone.
    gone.unplugAfter = 0;
    struct Case {
        const char* name;
        FaultPlan plan;
        const uint8_t* cdb;
        size_t cdbLength;
        uint32_t length;
        std::vector<uint8_t> expected; // key, ASC, ASCQ
    } cases[] = {
        {"unknown opcode", FaultPlan(), unknown, 6, 0, {0x05, 0x20, 0x00}},
        {"read beyond the partition", FaultPlan(), beyond, 10, 512, {0x05, 0x21, 0x00}},
        {"the plan's failed command", failFirst, startStop, 6, 0, {0x04, 0x44, 0x00}},
        {"unplugged", gone, startStop, 6, 0, {0x02, 0x3A, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emulated->replug();
        emulated->setFaultPlan(c.plan);
        // Kept sense belongs to a nexus, so fresh ones in each row carry nothing over from the row
        // before.
        SenseNexus path, other;
        const CdbAnswer failed = emulated->executeCdb(c.cdb, c.cdbLength,
                                                      c.length ? DataDirection::FromDevice : DataDirection::None,
                                                      c.length ? block.data() : nullptr, c.length, path);
        EXPECT_EQ(failed.status, kStatusCheckCondition);
        EXPECT_EQ(sense(other), c.plan.unplugAfter ? c.expected : noSense); // another path's own state
        EXPECT_EQ(sense(path), c.expected);
        // Reported once; a drive still gone says so again on its own.
        EXPECT_EQ(sense(path), c.plan.unplugAfter ? c.expected : noSense);
    }
    emulated->replug();
    emulated->setFaultPlan(FaultPlan());

    // The next command replaces what was kept; the host's own path keeps its sense as well.
    SenseNexus path;
    (void)emulated->executeCdb(unknown, 6, DataDirection::None, nullptr, 0, path);
    // A successful command clears the kept sense: the failure just before it can no longer be
    // fetched on this path.
    EXPECT_EQ(emulated->executeCdb(startStop, 6, DataDirection::None, nullptr, 0, path).status, kStatusGood);
    EXPECT_EQ(sense(path), noSense);
    (void)emulated->executeCdb(unknown, 6, DataDirection::None, nullptr, 0);
    uint8_t bytes[18] = {};
    // Called without a nexus, the drive keeps the sense on a path of its own, so this finds the
    // failure of the line above and not the state of `path`.
    EXPECT_EQ(emulated->executeCdb(requestSense, 6, DataDirection::FromDevice, bytes, 18).status, kStatusGood);
    EXPECT_EQ(bytes[12], 0x20);

    // Descriptor format is not offered: refused, and that refusal is what is kept then.
    (void)emulated->executeCdb(unknown, 6, DataDirection::None, nullptr, 0, path);
    // Bit 0 of byte 1 asks for descriptor format.
    const uint8_t descriptor[6] = {0x03, 0x01, 0, 0, 18, 0};
    const CdbAnswer refused = emulated->executeCdb(descriptor, 6, DataDirection::FromDevice, bytes, 18, path);
    EXPECT_EQ(refused.status, kStatusCheckCondition);
    EXPECT_EQ(refused.sense[12], 0x24);
    // The 0x20 of the unknown opcode is gone: the refused request left 0x24 in its place.
    EXPECT_EQ(sense(path), (std::vector<uint8_t>{0x05, 0x24, 0x00}));

    // REQUEST SENSE is the path's own: it takes no place in the plan's count of commands.
    FaultPlan second;
    // If REQUEST SENSE were counted, it would be the second command and the last START STOP UNIT
    // the third, which would succeed.
    second.failCommand = 2;
    emulated->setFaultPlan(second);
    const uint64_t before = emulated->counters().commands;
    EXPECT_EQ(emulated->executeCdb(startStop, 6, DataDirection::None, nullptr, 0, path).status, kStatusGood);
    EXPECT_EQ(sense(path), noSense);
    EXPECT_EQ(emulated->executeCdb(startStop, 6, DataDirection::None, nullptr, 0, path).status, kStatusCheckCondition);
    // Both START STOP UNIT commands count, the failed one included, and the sense request between
    // them does not.
    EXPECT_EQ(emulated->counters().commands, before + 2);
}

// Here the fault shows at the opening of the connection, so it is reported as an access error and
// not as a failed command.
TEST_F(EmulatedDriveTest, AnUnpluggedDriveRefusesConnectionsAndSaysSo)
{
    FaultPlan plan;
    plan.unplugAfter = 0;
    emulated->setFaultPlan(plan);
    ScsiGeneric generic(drive);
    EXPECT_FALSE(generic.StartStop());
    EXPECT_EQ(generic.LastAccessError().code, ScsiAccessError::NoDevice);
    // The error is kept in two places, by the command set and by the drive, and both must agree.
    EXPECT_EQ(GetLastAccessError(drive).code, ScsiAccessError::NoDevice);
    EXPECT_EQ(emulated->counters().connectionsRefused, 1u);
    emulated->replug();
    // Replugging is enough even though no new plan was set, and the command set made before it
    // works on without being rebuilt.
    EXPECT_TRUE(generic.StartStop());
}

// A failed write may still have changed the disk: of two blocks the first lands in the image and
// the second does not, while the caller is told only that the write failed.
TEST_F(EmulatedDriveTest, AShortWriteIsAFailedWriteAndWritesOnlyWhatItSays)
{
    uint64_t first = 0, blocks = 0;
    ASSERT_TRUE(emulated->dataPartition(first, blocks));
    FaultPlan plan;
    plan.shortAnswers = true;
    emulated->setFaultPlan(plan);
    ScsiCartridge cartridge(drive);
    EXPECT_FALSE(cartridge.Write10(0, 2, std::vector<uint8_t>(1024, 0x99).data(), 1024));
    EXPECT_EQ(imageBytes(first, 1), std::vector<uint8_t>(512, 0x99));
    EXPECT_NE(imageBytes(first + 1, 1), std::vector<uint8_t>(512, 0x99));
}

// The read reports success although a byte is wrong, so only a comparison with the image can
// reveal it.
TEST_F(EmulatedDriveTest, CorruptReadsChangeTheDataButNotTheVerdict)
{
    FaultPlan plan;
    plan.corruptReadData = true;
    emulated->setFaultPlan(plan);
    uint64_t first = 0, blocks = 0;
    ASSERT_TRUE(emulated->dataPartition(first, blocks));
    ScsiCartridge cartridge(drive);
    std::vector<uint8_t> data(1024);
    ASSERT_TRUE(cartridge.Read10(0, 2, data.data(), 1024));
    // Read from the image and not through the drive, so the fault does not touch it.
    const std::vector<uint8_t> truth = imageBytes(first, 2);
    size_t differences = 0;
    for (size_t i = 0; i < data.size(); ++i)
        differences += data[i] != truth[i];
    // Exactly one byte of the 1024 differs.
    EXPECT_EQ(differences, 1u);
}

// Opening the vendor device depends on raw mode, so a drive that refuses it leaves the device
// closed, and the disk built on top fails to open in turn.
TEST_F(EmulatedDriveTest, RefusedRawModeKeepsTheDiskClosed)
{
    FaultPlan plan;
    plan.refuseRawMode = true;
    emulated->setFaultPlan(plan);
    VarnoIODevice::ScsiVendorIODevice device(drive);
    EXPECT_FALSE(device.openDevice());
    EXPECT_FALSE(device.isOpen());
    VarnoPellix::PellixDrive disk(drive);
    EXPECT_FALSE(disk.openDevice());
    EXPECT_FALSE(emulated->rawMode());
}

TEST_F(EmulatedDriveTest, ABandwidthLimitKeepsTheDataIntact)
{
    FaultPlan plan;
    plan.bandwidth = 1ull << 30;
    emulated->setFaultPlan(plan);
    VarnoPellix::PellixDrive disk(drive);
    ASSERT_TRUE(disk.openDevice());
    std::string name;
    EXPECT_TRUE(disk.getName(name));
    EXPECT_EQ(name, "Attic");
    disk.closeDevice();
    // Makes sure the name was read through the limited drive.
    EXPECT_GT(emulated->counters().bytesRead, 0u);
}

// With 512-byte blocks, 240 blocks are 122,880 bytes and pass, while 241 make 123,392 and do not.
// For the 64 KiB path 129 blocks are 66,048 bytes against 65,536. A limit of 0 switches the check
// off.
TEST_F(EmulatedDriveTest, CommandsLongerThanThePathAreRefusedBeforeTheDrive)
{
    struct Case {
        const char* name;
        uint64_t limit;
        uint32_t blocks;
        bool passes;
    } cases[] = {
        {"default, at the limit", kDefaultMaxTransferLength, 240, true},
        {"default, one block more", kDefaultMaxTransferLength, 241, false},
        {"64 KiB path", 64 * 1024, 129, false},
        {"no limit", 0, 2048, true},
    };
    for (const Case& c : cases) {
        FaultPlan plan;
        plan.maxTransferLength = c.limit;
        emulated->setFaultPlan(plan);
        // Clears the counts of the row before, so one command here gives exactly 1 in one counter
        // and 0 in the other.
        emulated->resetCounters();
        ScsiGeneric generic(drive);
        std::vector<uint8_t> data(size_t(c.blocks) * 512);
        EXPECT_EQ(generic.Read10(0, c.blocks, data.data(), uint32_t(data.size())), c.passes) << c.name;
        const DriveCounters counters = emulated->counters();
        EXPECT_EQ(counters.commands, c.passes ? 1u : 0u) << c.name;
        EXPECT_EQ(counters.refusedCommands, c.passes ? 0u : 1u) << c.name;
        if (!c.passes) {
            // A command too long for the path is reported as rejected with EINVAL, so a caller can
            // tell it from a drive that failed or went away.
            EXPECT_EQ(GetLastCommandFailure(drive).code, ScsiCommandFailure::Rejected) << c.name;
            EXPECT_EQ(GetLastCommandFailure(drive).sysError, EINVAL) << c.name;
        }
    }
}

// The caller may ask for more than one command can carry, and the device splits the request. At
// 240 blocks each, 2048 blocks take eight full commands and one of 128 blocks.
TEST_F(EmulatedDriveTest, TheVendorDeviceKeepsEveryCommandWithinThePath)
{
    VarnoIODevice::ScsiVendorIODevice device(drive);
    ASSERT_TRUE(device.openDevice());
    EXPECT_EQ(device.maxBlocksPerCommand(), kDefaultMaxTransferLength / 512);
    // Leaves out the commands sent while opening, so the counters below describe the read alone.
    emulated->resetCounters();
    std::vector<uint8_t> data(2048 * 512);
    uint32_t done = 0;
    ASSERT_TRUE(device.readBlocks(0, 2048, data.data(), &done));
    EXPECT_EQ(done, 2048u);
    EXPECT_EQ(data, imageBytes(0, 2048));
    // Equal to the limit, not merely below it: the split uses the largest transfer allowed.
    EXPECT_EQ(emulated->counters().longestTransfer, kDefaultMaxTransferLength);
    EXPECT_EQ(emulated->counters().refusedCommands, 0u);
    device.closeDevice();
}

// Each plan lets the first READ(10) through and strikes at the second, so the rows differ only in
// the kind of failure reported.
TEST_F(EmulatedDriveTest, AGoneDriveASilentOneAndAnErrorAreToldApart)
{
    struct Case {
        const char* name;
        FaultPlan plan;
        ScsiCommandFailure::Code second; // what the second READ(10) meets
    };
    FaultPlan unplugAfter;
    unplugAfter.unplugAfter = 1;
    FaultPlan unplugAt;
    unplugAt.unplugOpcode = Opcode::Read10;
    unplugAt.unplugOpcodeOccurrence = 2;
    FaultPlan silentAfter;
    silentAfter.stopAnsweringAfter = 1;
    FaultPlan silentAt;
    silentAt.silentOpcode = Opcode::Read10;
    silentAt.silentOpcodeOccurrence = 2;
    FaultPlan failing;
    failing.failCommand = 2;
    const Case cases[] = {{"unplugged after one", unplugAfter, ScsiCommandFailure::Unplugged},
                          {"unplugged at the second read", unplugAt, ScsiCommandFailure::Unplugged},
                          {"silent after one", silentAfter, ScsiCommandFailure::NotAnswering},
                          {"silent at the second read", silentAt, ScsiCommandFailure::NotAnswering},
                          {"an error", failing, ScsiCommandFailure::Other}};
    for (const Case& c : cases) {
        // Earlier rows leave the drive unplugged or silent, and this row's first read has to
        // succeed.
        emulated->replug();
        emulated->setFaultPlan(c.plan);
        ScsiGeneric generic(drive);
        uint8_t data[512];
        EXPECT_TRUE(generic.Read10(0, 1, data, sizeof data)) << c.name;
        // The success leaves no failure on record, so the code checked next can only come from the
        // second read.
        EXPECT_EQ(GetLastCommandFailure(drive).code, ScsiCommandFailure::None) << c.name;
        EXPECT_FALSE(generic.Read10(0, 1, data, sizeof data)) << c.name;
        EXPECT_EQ(GetLastCommandFailure(drive).code, c.second) << c.name;
        EXPECT_EQ(generic.LastCommandFailure().code, c.second) << c.name;
    }
    emulated->replug();
    EXPECT_FALSE(emulated->isSilent());
    EXPECT_FALSE(emulated->isUnplugged());
}

// A drive that fell silent costs a command set at most two timeouts: the commands after them
// are not sent and fail at once as not answering.
TEST_F(EmulatedDriveTest, ASilentDriveIsAskedAtMostTwiceInARow)
{
    struct Case {
        const char* name;
        FaultPlan plan;
        uint64_t unanswered; // commands that met the silent drive
    };
    FaultPlan silent;
    silent.stopAnsweringAfter = 1;
    FaultPlan once;
    // The silence begins at the second read and lasts, so this row also counts two unanswered
    // commands, as the plan that goes silent after one does.
    once.silentOpcode = Opcode::Read10;
    once.silentOpcodeOccurrence = 2;
    const Case cases[] = {{"silent for good", silent, 2}, {"silent at the second read", once, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emulated->replug();
        emulated->setFaultPlan(c.plan);
        emulated->resetCounters();
        // A new command set for each row, since it is the command set that gives up after two
        // timeouts.
        ScsiGeneric generic(drive);
        uint8_t data[512];
        EXPECT_TRUE(generic.Read10(0, 1, data, sizeof data));
        // The first two of these five reads reach the silent drive. The other three fail with the
        // same code but are not sent, so the counter stays at 2.
        for (int i = 0; i < 5; ++i) {
            EXPECT_FALSE(generic.Read10(0, 1, data, sizeof data)) << i;
            EXPECT_EQ(generic.LastCommandFailure().code, ScsiCommandFailure::NotAnswering) << i;
        }
        EXPECT_EQ(emulated->counters().unansweredCommands, c.unanswered);
    }
    emulated->replug();
}

// A slow disk: every command is held for the delay before it answers, and answers as before.
TEST_F(EmulatedDriveTest, ADelayHoldsEveryCommandAndChangesNoAnswer)
{
    FaultPlan plan;
    plan.delayMs = 30;
    emulated->setFaultPlan(plan);
    // Only commands sent from here on count, whatever ran on the drive earlier.
    const uint64_t before = emulated->counters().commands;
    // Taken before opening, because opening the disk sends commands that are delayed too. A steady
    // clock is not moved by changes to the system time.
    const auto start = std::chrono::steady_clock::now();
    VarnoPellix::PellixDrive disk(drive);
    ASSERT_TRUE(disk.openDevice());
    std::string name;
    EXPECT_TRUE(disk.getName(name));
    EXPECT_EQ(name, "Attic");
    disk.closeDevice();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const uint64_t commands = emulated->counters().commands - before;
    // With no commands the bound below would be zero and would prove nothing.
    ASSERT_GT(commands, 0u);
    // A lower bound only: each command waited at least its delay.
    EXPECT_GE(elapsed, std::chrono::milliseconds(30 * commands));
}

// A refusal a kernel does not retry on its own (ILLEGAL REQUEST, say) reaches the program, so a
// test over a real kernel can choose the sense of the plan's failed command.
TEST(EmulatorPlatform, TheFailedCommandsSenseCanBeChosen)
{
    // The sense is written as key:ASC with an optional :ASCQ, which is 0 when left out. Numbers
    // may be decimal or 0x hexadecimal, so 12 is 0x0C. The key must fit in four bits and the ASC
    // in a byte, which rules out 0x10 and 0x100; one field or four are refused as well.
    struct Case {
        const char* text;
        bool valid;
        uint8_t key, asc, ascq;
    } cases[] = {
        {"fail-command=1", true, 0x04, 0x44, 0x00},
        {"fail-command=1,fail-sense=0x05:0x24", true, 0x05, 0x24, 0x00},
        {"fail-command=1,fail-sense=3:12:2", true, 0x03, 0x0C, 0x02},
        {"fail-command=1,fail-sense=0x10:0x24", false, 0, 0, 0},
        {"fail-command=1,fail-sense=5", false, 0, 0, 0},
        {"fail-command=1,fail-sense=5:0x24:0:1", false, 0, 0, 0},
        {"fail-command=1,fail-sense=5:0x100", false, 0, 0, 0},
        {"fail-command=1,fail-sense=", false, 0, 0, 0},
    };
    TempDir dir;
    const std::string image = dir.file("disk.img");
    ASSERT_EQ(makeFactoryImage(image, FactorySettings()), frOk);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new plan for each row, so no setting from an earlier text remains.
        FaultPlan plan;
        std::string bad;
        ASSERT_EQ(parseFaultPlan(c.text, plan, bad), c.valid) << bad;
        if (!c.valid)
            continue;
        // A new drive as well, whose first command is the one the plan makes fail.
        EmulatedDrive drive(image, "PLXTEST");
        int error = 0;
        ASSERT_TRUE(drive.attach(error));
        drive.setFaultPlan(plan);
        const uint8_t startStop[6] = {Opcode::StartStopUnit, 0, 0, 0, 0, 0};
        const CdbAnswer answer = drive.executeCdb(startStop, 6, DataDirection::None, nullptr, 0);
        EXPECT_EQ(answer.status, kStatusCheckCondition);
        EXPECT_EQ(answer.sense[2], c.key);
        EXPECT_EQ(answer.sense[12], c.asc);
        EXPECT_EQ(answer.sense[13], c.ascq);
    }
}

// Empty parts are dropped wherever they stand, so leading, trailing and doubled colons add no
// image.
TEST(EmulatorPlatform, ImageListsSplitAtColons)
{
    struct Case {
        const char* value;
        std::vector<std::string> images;
    } cases[] = {{"", {}}, {"a.img", {"a.img"}}, {"a.img:b.img", {"a.img", "b.img"}},
                 {":a.img::b.img:", {"a.img", "b.img"}}};
    for (const Case& c : cases)
        EXPECT_EQ(splitImageList(c.value), c.images) << c.value;
}

// Images from the environment come together with those passed as arguments. One bad image makes
// the whole installation fail and is named in the result, even when another one in the list is
// good.
TEST(EmulatorPlatform, TheEnvironmentAndTheCommandLineAttachDrives)
{
    TempDir dir;
    const std::string first = dir.file("one.img"), second = dir.file("two.img"),
                      tiny = dir.file("tiny.img");
    ASSERT_EQ(makeFactoryImage(first, FactorySettings()), frOk);
    ASSERT_EQ(makeFactoryImage(second, FactorySettings()), frOk);
    // The temporary stream is destroyed at the end of the statement, so the text is in the file
    // before any drive looks at it.
    std::ofstream(tiny) << "too small";

    struct Case {
        std::string environment;
        std::vector<std::string> extra;
        bool installed;
        int drives;           // found by discovery afterwards (-1: not checked)
        std::string failedImage;
        int sysError;
    } cases[] = {
        {first + ":" + second, {}, true, 2, "", 0},
        {first, {second}, true, 2, "", 0},
        {"", {first}, true, 1, "", 0},
        {first, {dir.file("missing.img")}, false, -1, dir.file("missing.img"), ENOENT},
        {tiny, {}, false, -1, tiny, EINVAL},
    };
    for (const Case& c : cases) {
        // The registry is shared by the whole process; resetting it keeps the drives of one row
        // out of the next.
        SetPlatformRegistry(spScsiRegistry());
        ::setenv("PELLIX_EMULATE", c.environment.c_str(), 1);
        AttachFailure failure;
        EXPECT_EQ(installPlatformFromEnvironment(c.extra, &failure), c.installed) << c.environment;
        EXPECT_EQ(failure.image, c.failedImage);
        EXPECT_EQ(failure.sysError, c.sysError);
        if (c.drives >= 0) {
            ScsiDrivesManager manager;
            EXPECT_TRUE(manager.Enumerate());
            EXPECT_EQ(manager.GetNbDrives(), c.drives) << c.environment;
            // The same number under the vendor and product filter shows that each drive found is
            // an emulated one.
            EXPECT_EQ(manager.GetDrivesList(kPellixVendor, kPellixProduct).size(), size_t(c.drives));
        } else {
            // After a failure no emulator registry may be in place, not even one holding only the
            // good images.
            EXPECT_EQ(dynamic_cast<EmulatorRegistry*>(GetImpl(GetPlatformRegistry())), nullptr);
        }
    }
    ::unsetenv("PELLIX_EMULATE");
    // Puts the default registry back for the tests that follow in this process.
    SetPlatformRegistry(spScsiRegistry());
}

// An emulated disk's unique ID is its image's, whatever was attached before it and in whatever
// order, so that the history never takes one image for another.
TEST(EmulatorPlatform, EachImageKeepsItsOwnUniqueIDInAnyOrder)
{
    TempDir dir;
    const std::string first = dir.file("one.img"), second = dir.file("two.img"), link = dir.file("link.img");
    ASSERT_EQ(makeFactoryImage(first, FactorySettings()), frOk);
    ASSERT_EQ(makeFactoryImage(second, FactorySettings()), frOk);
    ASSERT_EQ(::symlink(first.c_str(), link.c_str()), 0);

    // Runs one full installation and discovery with just the given images, and returns the unique
    // IDs sorted, so that calls with a different order can be compared.
    auto discovered = [](const std::vector<std::string>& images) {
        SetPlatformRegistry(spScsiRegistry());
        ::unsetenv("PELLIX_EMULATE");
        AttachFailure failure;
        EXPECT_TRUE(installPlatformFromEnvironment(images, &failure));
        ScsiDrivesManager manager;
        EXPECT_TRUE(manager.Enumerate());
        std::vector<std::string> ids;
        for (const auto& drive : manager.GetDrivesList(kPellixVendor, kPellixProduct))
            ids.push_back(drive->uniqueID);
        std::sort(ids.begin(), ids.end());
        SetPlatformRegistry(spScsiRegistry());
        return ids;
    };
    std::vector<std::string> expected{EmulatedDrive::serialFor(first), EmulatedDrive::serialFor(second)};
    std::sort(expected.begin(), expected.end());
    // Both images were made with the same settings, so the difference does not come from their
    // contents as configured.
    EXPECT_NE(expected[0], expected[1]);
    EXPECT_EQ(discovered({first, second}), expected);
    EXPECT_EQ(discovered({second, first}), expected);
    // Alone, the second image is the first drive attached and still keeps the ID it had beside the
    // other.
    EXPECT_EQ(discovered({second}), std::vector<std::string>{EmulatedDrive::serialFor(second)});
    // One file under another name is one image.
    EXPECT_EQ(EmulatedDrive::serialFor(link), EmulatedDrive::serialFor(first));
    // A different spelling of the same path must not give a new ID either.
    EXPECT_EQ(EmulatedDrive::serialFor(dir.path() + "/./one.img"), EmulatedDrive::serialFor(first));
}

} // namespace
