/*
 * Drives the block devices, standard and vendor, against a small disk in memory and checks both
 * the data and the commands that went out. Opening a device learns its size, the vendor one
 * switching raw mode on along the way; transfers are then clipped to that size and split to the
 * path's limit. Nested opens are counted, so just the first open and the last close change the
 * state. Tests compare the drive's call log with the expected opcodes and often clear it after
 * opening, because opening sends commands of its own.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "scsilib/ScsiCartridge.h"
#include "scsilib/ScsiIODevice.h"
#include "scripted_drive.h"

using namespace VarnoScsiLib;
using VarnoIODevice::ScsiIODevice;
using VarnoIODevice::ScsiVendorIODevice;
using K = ScriptedDrive::Kind;

namespace {

// 16 raw blocks, of which the standard commands see the first 10.
struct BlockDevices : ::testing::Test {
    // Declared first and so destroyed last: the drive record below refers to it.
    ScriptedDrive drive;
    MemoryDisk disk{16, 10};
    spDriveInfo info = makeScriptedDriveInfo(drive);

    void SetUp() override { disk.attach(drive); }

    uint32_t sentLengthOfLast() const
    {
        // Bytes 24 to 27 of the command record hold the data length. A command must have been
        // executed before, as there is no null check.
        return VarnoSDK::loadLE32(drive.lastExecute()->command.bytes + 24);
    }

    VarnoSDK::SmartPtr<ScsiVarnoVendor> cartridge()
    {
        return VarnoSDK::SmartPtr<ScsiVarnoVendor>(new ScsiCartridge(info));
    }
};

TEST_F(BlockDevices, StandardDeviceIsSizedByReadCapacity)
{
    ScsiIODevice device(info);
    ASSERT_TRUE(device.openDevice());
    uint64_t blocks = 0;
    uint32_t blockSize = 0;
    EXPECT_TRUE(device.getNbBlocks(blocks));
    EXPECT_TRUE(device.getBlockSize(blockSize));
    EXPECT_EQ(blocks, 10u);
    EXPECT_EQ(blockSize, 512u);
    // A single READ CAPACITY serves the open and both size queries.
    EXPECT_EQ(drive.executedOpcodes(), (std::vector<uint8_t>{0x25}));
    // The return value tells whether the device is still open, so the last close gives false.
    EXPECT_FALSE(device.closeDevice());
}

TEST_F(BlockDevices, TransfersAreClippedToTheLastBlock)
{
    // The standard device ends at block 9 and the vendor one at block 15 of the same disk.
    struct Case {
        const char* name;
        bool vendor;
        uint64_t last; // last block of the device
    } cases[] = {{"standard", false, 9}, {"vendor", true, 15}};
    for (const Case& c : cases) {
        VarnoSDK::SmartPtr<VarnoIODevice::BaseIODevice> device(
            c.vendor ? static_cast<VarnoIODevice::BaseIODevice*>(new ScsiVendorIODevice(cartridge()))
                     : new ScsiIODevice(info));
        ASSERT_TRUE(device->openDevice()) << c.name;
        std::vector<uint8_t> buffer(8 * 512, 0xEE);
        // 99 is a marker: it must be replaced on success and must survive the failing calls
        // further down.
        uint32_t done = 99;
        // Eight blocks are requested from the last one, so one is read, and the 0xEE after the
        // first 512 bytes must remain.
        ASSERT_TRUE(device->readBlocks(c.last, 8, buffer.data(), &done)) << c.name;
        EXPECT_EQ(done, 1u) << c.name;
        EXPECT_EQ(0, std::memcmp(buffer.data(), disk.image.data() + c.last * 512, 512)) << c.name;
        EXPECT_EQ(buffer[512], 0xEE) << c.name;
        EXPECT_EQ(sentLengthOfLast(), 512u) << c.name;

        done = 99;
        // A start past the end is an error, not a transfer clipped to zero blocks, and leaves
        // `done` alone.
        EXPECT_FALSE(device->readBlocks(c.last + 1, 1, buffer.data(), &done)) << c.name;
        EXPECT_FALSE(device->writeBlocks(c.last + 1, 1, buffer.data(), &done)) << c.name;
        EXPECT_EQ(done, 99u) << c.name;
        device->closeDevice();
    }
}

TEST_F(BlockDevices, ZeroBlocksNullBuffersAndClosedDevicesFailWithoutACommand)
{
    ScsiVendorIODevice device(cartridge());
    std::vector<uint8_t> buffer(512);
    uint32_t done = 99;
    EXPECT_FALSE(device.readBlocks(0, 1, buffer.data(), &done)); // closed
    ASSERT_TRUE(device.openDevice());
    // Opening has already executed commands, so the count is taken after it.
    const size_t executed = drive.count(K::Execute);
    EXPECT_FALSE(device.readBlocks(0, 0, buffer.data(), &done));
    EXPECT_FALSE(device.writeBlocks(0, 0, buffer.data(), &done));
    EXPECT_FALSE(device.readBlocks(0, 1, nullptr, &done));
    EXPECT_EQ(done, 99u);
    EXPECT_EQ(drive.count(K::Execute), executed);
    device.closeDevice();
}

TEST_F(BlockDevices, ByteWritesRewriteWholeBlocksNeverAskingForZeroBlocks)
{
    ScsiVendorIODevice device(cartridge());
    ASSERT_TRUE(device.openDevice());
    drive.calls.clear();
    std::vector<uint8_t> bytes(60, 0x42);
    // The rest of block 0, bytes 60 to 511, must come through the partial write unchanged.
    std::vector<uint8_t> before(disk.image.begin() + 60, disk.image.begin() + 512);
    uint32_t written = 0;
    ASSERT_TRUE(device.writeBytes(0, 60, bytes.data(), &written));
    EXPECT_EQ(written, 60u);
    // The block is read (0xD8), changed in memory and written back whole (0xDA); a 60-byte write
    // cannot go out by itself.
    EXPECT_EQ(drive.executedOpcodes(), (std::vector<uint8_t>{0xD8, 0xDA}));
    EXPECT_EQ(std::vector<uint8_t>(disk.image.begin(), disk.image.begin() + 60), bytes);
    EXPECT_EQ(std::vector<uint8_t>(disk.image.begin() + 60, disk.image.begin() + 512), before);
    device.closeDevice();
}

TEST_F(BlockDevices, VendorDeviceSwitchesRawOnAndUsesTheRawCapacity)
{
    ScsiVendorIODevice device(cartridge());
    ASSERT_TRUE(device.openDevice());
    // The order is needed: standard capacity, raw mode on, then raw capacity, which the disk
    // refuses while raw mode is off.
    EXPECT_EQ(drive.executedOpcodes(), (std::vector<uint8_t>{0x25, 0xDE, 0xD5}));
    for (const auto& call : drive.calls)
        if (call.kind == K::Execute && call.command.bytes[0] == 0xDE) {
            EXPECT_EQ(call.command.bytes[1], 0x17); // raw on
        }
    uint64_t blocks = 0;
    ASSERT_TRUE(device.getNbBlocks(blocks));
    EXPECT_EQ(blocks, 16u);
    EXPECT_TRUE(disk.raw);

    std::vector<uint8_t> data(2 * 512, 0x5A);
    uint32_t done = 0;
    // Block 12 lies beyond the 10 blocks of the standard view, so this write works just with the
    // raw capacity and the vendor command.
    ASSERT_TRUE(device.writeBlocks(12, 2, data.data(), &done));
    EXPECT_EQ(done, 2u);
    EXPECT_EQ(disk.image[12 * 512], 0x5A);
    EXPECT_EQ(disk.image[14 * 512 - 1], 0x5A);
    device.closeDevice();
}

TEST_F(BlockDevices, OnlyTheOutermostOpenAndCloseTalkToTheDrive)
{
    ScsiVendorIODevice device(cartridge());
    ASSERT_TRUE(device.openDevice());
    // The log after the first open; the nested open must add nothing to it.
    const std::vector<K> afterOpen = drive.kinds();
    ASSERT_TRUE(device.openDevice());
    EXPECT_EQ(drive.kinds(), afterOpen);
    EXPECT_EQ(device.openCount(), 2u);
    // True, because one of the two opens is still outstanding.
    EXPECT_TRUE(device.closeDevice());
    EXPECT_TRUE(device.isOpen());
    EXPECT_FALSE(device.closeDevice());
    EXPECT_FALSE(device.isOpen());
    // Closing sent nothing, in particular nothing that switches raw mode off.
    EXPECT_EQ(drive.count(K::Execute), 3u);
    EXPECT_TRUE(disk.raw);
}

TEST_F(BlockDevices, DestroyingAnOpenVendorDeviceLeavesRawModeOn)
{
    {
        // The scope destroys the device without closeDevice, so the destructor alone does the
        // cleanup.
        ScsiVendorIODevice device(cartridge());
        ASSERT_TRUE(device.openDevice());
    }
    EXPECT_EQ(drive.count(K::Execute), 3u);
    EXPECT_TRUE(disk.raw);
}

TEST_F(BlockDevices, ARefusedRawModeLeavesTheDeviceClosed)
{
    disk.refuseRaw = true;
    ScsiVendorIODevice device(cartridge());
    EXPECT_FALSE(device.openDevice());
    EXPECT_FALSE(device.isOpen());
    EXPECT_EQ(device.openCount(), 0u);
    // The sequence stops at the refusal: the raw capacity is not requested.
    EXPECT_EQ(drive.executedOpcodes(), (std::vector<uint8_t>{0x25, 0xDE}));
}

TEST_F(BlockDevices, ADriveThatDoesNotAnswerLeavesTheDeviceClosed)
{
    drive.refuseOpen = true;
    ScsiIODevice device(info);
    EXPECT_FALSE(device.openDevice());
    EXPECT_FALSE(device.isOpen());
    EXPECT_EQ(device.openCount(), 0u);
}

TEST_F(BlockDevices, LongRequestsGoOutInCommandsThePathCarries)
{
    // The limit is cut down to whole blocks but never below one: 1000 bytes give 1 block, and 100
    // bytes also give 1. Without a limit the 16-bit block count of the CDB sets the bound, 0xFFFF;
    // 1 MiB gives 2048.
    struct Case {
        const char* name;
        uint64_t pathLimit;         // bytes; 0: the path does not say
        uint32_t expectedPerCommand; // blocks
    } cases[] = {
        {"no limit known", 0, 0xFFFF},
        {"three blocks", 3 * 512, 3},
        {"not whole blocks", 1000, 1},
        {"less than a block", 100, 1},
        {"more than the request", 1024 * 1024, 2048},
    };
    for (const Case& c : cases) {
        for (bool write : {false, true}) {
            drive.calls.clear();
            drive.pathLimit = c.pathLimit;
            MemoryDisk fresh{16, 10};
            // Restores the original contents, since the write pass of an earlier case has
            // overwritten the disk.
            disk.image = fresh.image;
            ScsiVendorIODevice device(cartridge());
            ASSERT_TRUE(device.openDevice()) << c.name;
            EXPECT_EQ(device.maxBlocksPerCommand(), c.expectedPerCommand) << c.name;
            // Drops the commands sent by opening, so just the transfer is counted below.
            drive.calls.clear();

            std::vector<uint8_t> buffer(16 * 512);
            // Differs from the disk's own pattern, starting with 3 instead of 0, so a transfer
            // that did nothing would be noticed.
            for (size_t i = 0; i < buffer.size(); ++i)
                buffer[i] = uint8_t(i * 7 + 3);
            const std::vector<uint8_t> written = buffer;
            uint32_t done = 0;
            ASSERT_TRUE(write ? device.writeBlocks(0, 16, buffer.data(), &done)
                              : device.readBlocks(0, 16, buffer.data(), &done))
                << c.name;
            EXPECT_EQ(done, 16u) << c.name;
            EXPECT_EQ(write ? disk.image : buffer, write ? written : disk.image) << c.name;

            // Consecutive commands, none longer than the limit, covering the request once.
            uint32_t next = 0;
            for (const ScriptedDrive::Call& call : drive.calls) {
                if (call.kind != ScriptedDrive::Execute)
                    continue;
                const uint8_t* cdb = call.command.bytes;
                EXPECT_EQ(cdb[0], write ? Opcode::WriteV : Opcode::ReadV) << c.name;
                // The CDB holds the start block in bytes 2 to 5 and the count in bytes 7 and 8,
                // big-endian. Each command must begin where the previous one ended.
                EXPECT_EQ(VarnoSDK::loadBE32(cdb + 2), next) << c.name;
                const uint32_t blocks = VarnoSDK::loadBE16(cdb + 7);
                EXPECT_LE(blocks, c.expectedPerCommand) << c.name;
                EXPECT_EQ(VarnoSDK::loadLE32(call.command.bytes + 24), blocks * 512) << c.name;
                // Each part works directly in the caller's buffer, advanced by the blocks already
                // covered.
                EXPECT_EQ(call.data, static_cast<const void*>(buffer.data() + size_t(next) * 512)) << c.name;
                next += blocks;
            }
            EXPECT_EQ(next, 16u) << c.name;
            // Division rounded up: at 3 blocks per command, (16 + 2) / 3 = 6 commands, five of
            // three blocks and one of a single block.
            EXPECT_EQ(drive.count(ScriptedDrive::Execute),
                      size_t((16 + c.expectedPerCommand - 1) / c.expectedPerCommand))
                << c.name;
            device.closeDevice();
        }
    }
}

TEST_F(BlockDevices, ASplitRequestThatFailsHalfWayReportsNothingDone)
{
    // Four blocks per command make three commands of the twelve-block write.
    drive.pathLimit = 4 * 512;
    ScsiVendorIODevice device(cartridge());
    ASSERT_TRUE(device.openDevice());
    int transfers = 0;
    // Installed after opening, so the opening commands were answered by the disk itself. The
    // second write fails; other commands are still passed on to the disk.
    drive.respond = [this, &transfers](const ClientCommandFields& f, uint8_t* data, uint8_t& status,
                                       uint8_t*) {
        if (f.cdb[0] == Opcode::WriteV && ++transfers == 2) {
            status = kStatusCheckCondition;
            return false;
        }
        return disk.answer(f, data, status);
    };
    std::vector<uint8_t> buffer(12 * 512, 0x5A);
    uint32_t done = 99;
    EXPECT_FALSE(device.writeBlocks(0, 12, buffer.data(), &done));
    // `done` keeps its marker even though the first command has already put blocks 0 to 3 on the
    // disk.
    EXPECT_EQ(done, 99u);
    // The commands after the failing one are never sent.
    EXPECT_EQ(transfers, 2);
    device.closeDevice();
}

} // namespace
