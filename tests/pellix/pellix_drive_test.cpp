#include <gtest/gtest.h>

#include <algorithm>

#include "pellix/PellixDrive.h"
#include "pellix_image.h"

using namespace VarnoPellix;
using namespace pellix_image;
using VarnoIODevice::spBaseIODevice;

namespace VarnoPellix {
// A failed expectation shows the reason's number rather than its bytes.
void PrintTo(openFailure_e why, std::ostream* os) { *os << int(why); }
} // namespace VarnoPellix

namespace {

// Pairs of first block and block count, not first and last block: {3, 61} covers blocks 3 to 63.
typedef std::vector<std::pair<uint64_t, uint64_t>> Ranges;

// Drops the role keys and keeps the layout's iteration order, so comparisons rely on position
// standing for role: entry 5 is matched against role 5. An empty layout gives an empty list.
Ranges ranges(const PellixDrive& drive)
{
    Ranges out;
    for (const auto& [role, range] : drive.getLayout())
        out.emplace_back(range.startBlock, range.nbBlocks);
    return out;
}

// The first four entries are the partition table's block, the map's block and the default map's
// two slots. The other six are the partitions; the gaps at 94, 105 and 116 are the extended boot
// records in front of the logicals.
const Ranges kStandardRanges = {{0, 1},  {1, 1},   {2, 1},   {3, 61},  {64, 10},
                                {74, 10}, {84, 10}, {95, 10}, {106, 10}, {117, 10}};

// A disk on an in-memory device, the device shared with the test.
struct Disk {
    explicit Disk(MemoryDevice* memory = standardDisk()) : mem(memory), device(memory), drive(device) {}
    // Not owning: the object lives as long as a reference to device does. Tests use this pointer
    // to damage bytes, inject faults and read the I/O counters.
    MemoryDevice* mem;
    spBaseIODevice device;
    // Must stay declared after device: members are initialised in declaration order, and the
    // constructor passes device on to the drive.
    PellixDrive drive;
};

TEST(PellixDriveOpen, StandardDiskLayoutRecordAndUsers)
{
    Disk d;
    const pellixResult_t opened = d.drive.openDevice();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(d.drive.isOpen());
    EXPECT_EQ(opened.error, openFailure_e::None);
    EXPECT_EQ(ranges(d.drive), kStandardRanges);
    std::string name, mac;
    uint8_t version = 0;
    EXPECT_TRUE(d.drive.getName(name));
    EXPECT_EQ(name, "Attic");
    EXPECT_TRUE(d.drive.getMACAddress(mac));
    EXPECT_EQ(mac, "00:11:22:33:44:55");
    EXPECT_TRUE(d.drive.getVersion(&version));
    EXPECT_EQ(version, 0x21);
    EXPECT_EQ(d.drive.getUserDB()->getUsersList(), (std::list<std::string>{"alice", "bob"}));
    d.drive.closeDevice();
}

// Role 5 is the second partition by first block, wherever the table lists it.
struct Arrangement {
    // Becomes the suffix of the generated test name, so it has to be unique in its table and made
    // of letters, digits and underscores.
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture; whatever a case needs
    // must come from its argument or from constants.
    void (*build)(MemoryDevice&);
    Ranges expected; // roles 4 to 9
};

class PellixDriveRoles : public ::testing::TestWithParam<Arrangement> {};

// Each case supplies only the partition tables. The map and the record are written here and the
// user block is left as created, so these opens also cover an empty user list.
TEST_P(PellixDriveRoles, ByRisingFirstBlock)
{
    auto* mem = new MemoryDevice(512, 256);
    putDefaultMap(*mem);
    putRecord(*mem, 2, sampleRecord());
    GetParam().build(*mem);
    Disk d(mem);
    const pellixResult_t opened = d.drive.openDevice();
    ASSERT_TRUE(opened) << int(opened.error);
    Ranges got = ranges(d.drive);
    // Skips roles 0 to 3, which the partition tables do not decide. The assertion on the open has
    // to come first: a failed open leaves the layout empty, and begin() + 4 would then be out of
    // bounds.
    EXPECT_EQ(Ranges(got.begin() + 4, got.end()), GetParam().expected);
    PellixDrive::plxRange kernel{};
    ASSERT_TRUE(d.drive.getRange(partKernel, kernel));
    // The expected list starts at role 4, so index 1 is role 5. With primaries at 150, 170 and 190
    // and logicals at 70, 90 and 110, that is 90.
    EXPECT_EQ(kernel.startBlock, GetParam().expected[1].first);
    d.drive.closeDevice();
}

// With seven partitions, the six lowest first blocks take roles 4 to 9, and the one at 230 is
// dropped although the MBR lists it first. Two partitions that both start at 64 stay in table
// order, length 3 before length 7, so the ordering by first block has to be stable.
INSTANTIATE_TEST_SUITE_P(
    Tables, PellixDriveRoles,
    ::testing::Values(
        Arrangement{"primaries_reversed",
                    [](MemoryDevice& m) {
                        putTable(m, 0, {{0, 5, 94, 162}, primary({84, 10}), primary({74, 10}), primary({64, 10})});
                        putLogicals(m, kLogicals);
                    },
                    {{64, 10}, {74, 10}, {84, 10}, {95, 10}, {106, 10}, {117, 10}}},
        Arrangement{"second_by_block_is_a_logical",
                    // Primaries at 150, 170, 190 and logicals at 70, 90, 110: role 5 is the
                    // logical at 90, listed fifth.
                    [](MemoryDevice& m) {
                        // The extended entry starts at 69 because putLogicals puts the first boot
                        // record one block before the first logical, at 70. The two must agree or
                        // the chain is not found.
                        putTable(m, 0, {primary({150, 10}), primary({170, 10}), primary({190, 10}), {0, 5, 69, 60}});
                        putLogicals(m, {{70, 10}, {90, 10}, {110, 10}});
                    },
                    {{70, 10}, {90, 10}, {110, 10}, {150, 10}, {170, 10}, {190, 10}}},
        Arrangement{"chain_out_of_block_order",
                    [](MemoryDevice& m) {
                        putTable(m, 0, {primary({64, 5}), primary({200, 5}), primary({80, 5}), {0, 5, 99, 100}});
                        // The boot records sit at 99, 189 and 149, so the chain steps backwards
                        // once. It has to be followed to its end before the partitions are put in
                        // block order.
                        putLogicals(m, {{100, 5}, {190, 5}, {150, 5}});
                    },
                    {{64, 5}, {80, 5}, {100, 5}, {150, 5}, {190, 5}, {200, 5}}},
        Arrangement{"seven_partitions_ignore_the_highest",
                    [](MemoryDevice& m) {
                        putTable(m, 0, {primary({230, 10}), primary({64, 10}), primary({74, 10}), {0, 5, 94, 130}});
                        putLogicals(m, {{95, 10}, {106, 10}, {117, 10}, {128, 10}});
                    },
                    {{64, 10}, {74, 10}, {95, 10}, {106, 10}, {117, 10}, {128, 10}}},
        Arrangement{"equal_first_blocks_keep_table_order",
                    [](MemoryDevice& m) {
                        putTable(m, 0, {primary({64, 3}), primary({64, 7}), primary({80, 1}), {0, 5, 99, 50}});
                        putLogicals(m, {{100, 2}, {110, 2}, {120, 2}});
                    },
                    {{64, 3}, {64, 7}, {80, 1}, {100, 2}, {110, 2}, {120, 2}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct Failure {
    const char* name;
    void (*damage)(MemoryDevice&);
    openFailure_e why;
};

class PellixDriveFailures : public ::testing::TestWithParam<Failure> {};

// A failed open has to undo itself. The test never calls closeDevice, yet the open count must be
// back at 0, with no layout and no network record object left behind.
TEST_P(PellixDriveFailures, OpenFailsClosedWithEmptyLayoutAndNoOpenLeft)
{
    Disk d;
    // Damage can go in after the drive is constructed because construction does no I/O; it has to
    // be in place before the open.
    GetParam().damage(*d.mem);
    const pellixResult_t opened = d.drive.openDevice();
    EXPECT_FALSE(opened);
    EXPECT_FALSE(d.drive.isOpen());
    EXPECT_EQ(opened.error, GetParam().why);
    EXPECT_TRUE(d.drive.getLayout().empty());
    EXPECT_EQ(d.device->openCount(), 0u);
    EXPECT_FALSE(d.drive.getNetworkConfiguration());
    std::string name;
    EXPECT_FALSE(d.drive.getName(name));
}

// The map's signature is the last four bytes of block 1, disk bytes 1020 to 1023. For five
// partitions, clearing byte 510 of block 116 spoils the third logical's boot record, so the chain
// ends after two, and 3 + 2 is one short of the six needed.
INSTANTIATE_TEST_SUITE_P(
    Cases, PellixDriveFailures,
    ::testing::Values(
        Failure{"device_refuses_open", [](MemoryDevice& m) { m.refuseOpen = true; }, openFailure_e::DeviceOpen},
        Failure{"map_unreadable", [](MemoryDevice& m) { m.badReads.insert(1); }, openFailure_e::MapUnreadable},
        Failure{"map_signature_zero", [](MemoryDevice& m) { std::fill(m.at(1020), m.at(1024), 0); }, openFailure_e::MapSignature},
        Failure{"map_signature_byte_swapped",
                [](MemoryDevice& m) {
                    uint8_t* signature = m.at(512 + 508);
                    // The stored order is 0, 0, 0x6A, 0xA6. These are the same bytes reversed,
                    // which a reader using the wrong byte order would accept.
                    signature[0] = 0xA6;
                    signature[1] = 0x6A;
                    signature[2] = 0;
                    signature[3] = 0;
                },
                openFailure_e::MapSignature},
        Failure{"map_signature_one_bit", [](MemoryDevice& m) { m.at(512 + 511)[0] ^= 1; }, openFailure_e::MapSignature},
        Failure{"no_partition_table", [](MemoryDevice& m) { m.at(510)[0] = 0; }, openFailure_e::PartitionTable},
        Failure{"five_partitions", [](MemoryDevice& m) { m.at(116 * 512)[510] = 0; }, openFailure_e::TooFewPartitions},
        Failure{"record_beyond_device",
                [](MemoryDevice& m) {
                    // The slot 300 to 300 is well formed but lies past block 255, the device's
                    // last. The map itself is accepted, so the reason names the record.
                    PellixMap map;
                    map.resetMap();
                    partitionBoundaries_t far{300, 300};
                    map.setPartitionBoundaries(bnNetConf, &far);
                    putMap(m, map);
                },
                openFailure_e::NetworkRecord},
        Failure{"record_unreadable", [](MemoryDevice& m) { m.badReads.insert(2); }, openFailure_e::NetworkRecord},
        Failure{"users_unreadable", [](MemoryDevice& m) { m.badReads.insert(3); }, openFailure_e::UserDB},
        Failure{"users_without_end",
                [](MemoryDevice& m) {
                    // Puts a character at the start of all 61 * 4 = 244 entries of 128 bytes in
                    // blocks 3 to 63. An empty name ends the list, and now the slot holds none.
                    for (int i = 0; i < 61 * 4; ++i)
                        m.at(3 * 512 + 128 * i)[0] = 'u';
                },
                openFailure_e::UserDB}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PellixDriveOpen, SlotsRunningPastTheDeviceEndStillOpenForReading)
{
    // The user database's slot runs 1000 blocks past the 256-block device: its list lies on the
    // device and reads; the layout keeps the slot as the disk says and marks it for the writers.
    auto* mem = standardDisk();
    PellixMap map;
    // Starts from the map already on the disk, so that only the user slot changes.
    ASSERT_TRUE(map.readMap(mem->at(512)));
    partitionBoundaries_t users{3, 1255};
    map.setPartitionBoundaries(bnUserDB, &users);
    putMap(*mem, map);
    Disk d(mem);
    const pellixResult_t opened = d.drive.openDevice();
    ASSERT_TRUE(opened) << int(opened.error);
    EXPECT_EQ(d.drive.getUserDB()->getUsersList(), (std::list<std::string>{"alice", "bob"}));
    PellixDrive::plxRange range{};
    ASSERT_TRUE(d.drive.getRange(partUserDB, range));
    EXPECT_EQ(range.startBlock, 3u);
    // Both ends count: 1255 - 3 + 1 = 1253. The length is not cut to the 253 blocks the device has
    // from block 3 on.
    EXPECT_EQ(range.nbBlocks, 1253u);
    EXPECT_FALSE(d.drive.isLayoutSound());
    spPellixPartition window;
    EXPECT_FALSE(d.drive.openPartition(partUserDB, window)); // a writer's window must lie on the disk
    EXPECT_FALSE(window);
    d.drive.closeDevice();
}

// The bytes are those of the standard disk, seen as 32 blocks of 4096, so the block size alone
// causes the refusal.
TEST(PellixDriveOpen, DeviceWith4096ByteBlocksIsRefused)
{
    Disk d(standardDisk(4096));
    const pellixResult_t opened = d.drive.openDevice();
    EXPECT_FALSE(opened);
    EXPECT_EQ(opened.error, openFailure_e::BlockSize);
    EXPECT_EQ(d.device->openCount(), 0u);
}

TEST(PellixDriveOpen, NoDevice)
{
    // The braces matter: with parentheses this line would declare a function instead of a drive.
    PellixDrive drive{spBaseIODevice()};
    const pellixResult_t opened = drive.openDevice();
    EXPECT_FALSE(opened);
    EXPECT_EQ(opened.error, openFailure_e::NoDevice);
    // A null command set has no way to make a device, and gives the same reason as a null device.
    PellixDrive noCommandSet{spPellixCommandSet()};
    const pellixResult_t openedWithout = noCommandSet.openDevice();
    EXPECT_FALSE(openedWithout);
    EXPECT_EQ(openedWithout.error, openFailure_e::NoDevice);
}

TEST(PellixDriveOpen, DefaultMapRanges)
{
    Disk d;
    ASSERT_TRUE(d.drive.openDevice());
    PellixDrive::plxRange conf{}, users{};
    ASSERT_TRUE(d.drive.getRange(partNetConf, conf));
    ASSERT_TRUE(d.drive.getRange(partUserDB, users));
    EXPECT_EQ(conf.startBlock, 2u);
    EXPECT_EQ(conf.nbBlocks, 1u);
    EXPECT_EQ(users.startBlock, 3u);
    EXPECT_EQ(users.nbBlocks, 61u);
    d.drive.closeDevice();
}

TEST(PellixDriveOpen, OpenAgainDoesNoIOAndCloseIsAlwaysTrue)
{
    Disk d;
    EXPECT_TRUE(d.drive.closeDevice()); // closed already
    EXPECT_EQ(d.device->openCount(), 0u);
    ASSERT_TRUE(d.drive.openDevice());
    // Sampled after the first open, so the comparison below covers the second open alone.
    const int reads = d.mem->reads;
    const int writes = d.mem->writes;
    EXPECT_TRUE(d.drive.openDevice());
    EXPECT_EQ(d.mem->reads, reads);
    EXPECT_EQ(d.mem->writes, writes);
    // Still 3: opening an open disk adds nothing to the count, so a single close brings it back to
    // 0.
    EXPECT_EQ(d.device->openCount(), 3u);
    EXPECT_TRUE(d.drive.closeDevice());
    EXPECT_TRUE(d.drive.closeDevice());
    EXPECT_EQ(d.device->openCount(), 0u);
    // And it opens again.
    ASSERT_TRUE(d.drive.openDevice());
    EXPECT_EQ(ranges(d.drive), kStandardRanges);
    d.drive.closeDevice();
}

TEST(PellixDriveOpen, ClosingTwiceLeavesOtherHoldersOpen)
{
    Disk d;
    ASSERT_TRUE(d.device->openDevice()); // someone else's open
    ASSERT_TRUE(d.drive.openDevice());
    EXPECT_EQ(d.device->openCount(), 4u);
    d.drive.closeDevice();
    // The first close gives back the drive's three opens, 4 - 3 = 1. The second must not take the
    // open that belongs to the test.
    d.drive.closeDevice();
    EXPECT_EQ(d.device->openCount(), 1u);
    EXPECT_TRUE(d.device->isOpen());
    d.device->closeDevice();
}

TEST(PellixDriveWindows, OpenCountsOfTheRawDevice)
{
    Disk d;
    spPellixPartition window;
    EXPECT_FALSE(d.drive.openPartition(partKernel, window)); // closed disk
    EXPECT_FALSE(window);
    ASSERT_TRUE(d.drive.openDevice());
    EXPECT_EQ(d.device->openCount(), 3u);
    ASSERT_TRUE(d.drive.openPartition(partKernel, window));
    EXPECT_EQ(d.device->openCount(), 4u);
    EXPECT_EQ(window->getRole(), partKernel);
    EXPECT_EQ(window->windowStart(), 74u);
    EXPECT_EQ(window->windowLength(), 10u);
    EXPECT_TRUE(window->blockMode());

    // Writing through the window lands inside the role's range.
    std::vector<uint8_t> bytes(512, 0x5A);
    uint32_t put = 0;
    ASSERT_TRUE(window->writeBytes(512, 512, bytes.data(), &put));
    EXPECT_EQ(put, 512u);
    // Window offsets count from the role's first block: byte 512 of a window starting at block 74
    // is the start of block 75, and block 74 stays untouched.
    EXPECT_EQ(d.mem->mData[75 * 512], 0x5A);
    EXPECT_EQ(d.mem->mData[74 * 512], 0);

    spPellixPartition second;
    ASSERT_TRUE(d.drive.openPartition(partDos6, second));
    EXPECT_EQ(d.device->openCount(), 5u);
    // Dropping the only reference destroys the window, which ends its open; windows have no
    // separate close call here.
    second = spPellixPartition();
    EXPECT_EQ(d.device->openCount(), 4u);

    d.drive.closeDevice();
    EXPECT_EQ(d.device->openCount(), 1u); // the worker's window still holds it
    EXPECT_FALSE(d.drive.openPartition(partKernel, second));
    window = spPellixPartition();
    EXPECT_EQ(d.device->openCount(), 0u);
}

// On failure the output pointer must be left alone, not cleared, or the caller would lose a window
// it still uses. That window also outlives the closing of the disk.
TEST(PellixDriveWindows, FailedOpenLeavesTheCallersPointer)
{
    Disk d;
    ASSERT_TRUE(d.drive.openDevice());
    spPellixPartition held;
    ASSERT_TRUE(d.drive.openPartition(partRootFS, held));
    d.drive.closeDevice();
    EXPECT_FALSE(d.drive.openPartition(partKernel, held));
    ASSERT_TRUE(held);
    EXPECT_EQ(held->getRole(), partRootFS);
}

// The inner scope destroys the drive while it is open. Its two windows go with it, 3 - 2 = 1, but
// the last open stays, so code that is done with a drive has to call closeDevice before letting it
// go.
TEST(PellixDriveWindows, DestroyingAnOpenDiskClosesOncePerWindow)
{
    auto* mem = standardDisk();
    spBaseIODevice device(mem);
    {
        PellixDrive drive(device);
        ASSERT_TRUE(drive.openDevice());
        EXPECT_EQ(device->openCount(), 3u);
    }
    EXPECT_EQ(device->openCount(), 1u); // the disk's own open is not ended by destruction
    device->closeDevice();
}

// The refusal must come before the device is touched: both I/O counters stay at 0.
TEST(PellixDriveRecords, ClosedDiskRefusesEveryOperation)
{
    Disk d;
    std::string text;
    uint8_t version = 0;
    EXPECT_FALSE(d.drive.getName(text));
    EXPECT_FALSE(d.drive.setName("x"));
    EXPECT_FALSE(d.drive.getVersion(&version));
    EXPECT_FALSE(d.drive.setVersion(0x11));
    EXPECT_FALSE(d.drive.getMACAddress(text));
    EXPECT_FALSE(d.drive.setNetworkConf(true, "1.2.3.4", "255.0.0.0", "1.2.3.1", "0.0.0.0", {}));
    EXPECT_FALSE(d.drive.removeAllUsers());
    EXPECT_EQ(d.mem->writes, 0);
    EXPECT_EQ(d.mem->reads, 0);
}

TEST(PellixDriveRecords, GetVersionWithoutOutputFails)
{
    Disk d;
    ASSERT_TRUE(d.drive.openDevice());
    EXPECT_FALSE(d.drive.getVersion(nullptr));
    d.drive.closeDevice();
}

TEST(PellixDriveRecords, SettersWriteTheRecordAndReadBack)
{
    Disk d;
    ASSERT_TRUE(d.drive.openDevice());
    EXPECT_TRUE(d.drive.setName("Garage"));
    EXPECT_TRUE(d.drive.setVersion(0x32));
    EXPECT_TRUE(d.drive.setNetworkConf(false, "10.1.2.3", "255.255.0.0", "10.1.0.1", "10.1.0.2",
                                       {"1.1.1.1", "9.9.9.9"}));
    // Closing and opening again makes the checks below read values that came from the disk, not
    // those left in memory by the setters.
    d.drive.closeDevice();

    ASSERT_TRUE(d.drive.openDevice());
    std::string name;
    uint8_t version = 0;
    ASSERT_TRUE(d.drive.getName(name));
    ASSERT_TRUE(d.drive.getVersion(&version));
    EXPECT_EQ(name, "Garage");
    EXPECT_EQ(version, 0x32);
    auto conf = d.drive.getNetworkConfiguration();
    EXPECT_FALSE(conf->isDHCP());
    EXPECT_EQ(conf->getAddress().getIPAddressAsString(), "10.1.2.3");
    EXPECT_EQ(conf->getNetmask().getIPAddressAsString(), "255.255.0.0");
    EXPECT_EQ(conf->getGateway().getIPAddressAsString(), "10.1.0.1");
    EXPECT_EQ(conf->getWINS().getIPAddressAsString(), "10.1.0.2");
    ASSERT_EQ(conf->getDNSList().size(), 2u); // the old 8.8.8.8 is gone
    EXPECT_EQ(conf->getDNSList().front().getIPAddressAsString(), "1.1.1.1");
    EXPECT_EQ(conf->getModifiedFlags(), 0x3F);
    conf = VarnoSDK::SmartPtr<NetworkConfiguration>();
    d.drive.closeDevice();
}

// The setters change the record in memory first and do not roll back when the write fails. After a
// false return the getters report values that never reached the disk.
TEST(PellixDriveRecords, FailedWriteKeepsTheNewValuesInMemory)
{
    Disk d;
    ASSERT_TRUE(d.drive.openDevice());
    // Block 2 holds the whole record, so this one bad block fails both setters.
    d.mem->badWrites.insert(2);
    EXPECT_FALSE(d.drive.setName("Lost"));
    EXPECT_FALSE(d.drive.setVersion(0x44));
    std::string name;
    uint8_t version = 0;
    EXPECT_TRUE(d.drive.getName(name));
    EXPECT_TRUE(d.drive.getVersion(&version));
    EXPECT_EQ(name, "Lost");
    EXPECT_EQ(version, 0x44);
    d.drive.closeDevice();
}

TEST(PellixDriveRecords, RemoveAllUsers)
{
    Disk d;
    ASSERT_TRUE(d.drive.openDevice());
    d.mem->badWrites.insert(3);
    EXPECT_FALSE(d.drive.removeAllUsers());
    EXPECT_EQ(d.drive.getUserDB()->getUsersList().size(), 2u);
    d.mem->badWrites.clear();
    EXPECT_TRUE(d.drive.removeAllUsers());
    EXPECT_TRUE(d.drive.getUserDB()->isUsersListEmpty());
    // The whole area, blocks 3 to 63, is wiped: the second user's name goes too.
    EXPECT_TRUE(std::all_of(d.mem->mData.begin() + 3 * 512, d.mem->mData.begin() + 64 * 512,
                            [](uint8_t b) { return b == 0; }));
    d.drive.closeDevice();
    ASSERT_TRUE(d.drive.openDevice());
    EXPECT_TRUE(d.drive.getUserDB()->isUsersListEmpty());
    d.drive.closeDevice();
}

// An attached drive's command set, reduced to what the disk asks of it.
struct FakeCommandSet : PellixCommandSet {
    // Returns the same device on each call, so made shows whether the drive asked again.
    spBaseIODevice makeRawDevice() override
    {
        ++made;
        return raw;
    }
    void closeTransport() override { ++closed; }
    spBaseIODevice raw{standardDisk()};
    int made = 0;
    int closed = 0;
};

TEST(PellixDriveCommandSet, RawDeviceMadeOnceAndTransportClosedOnClose)
{
    auto* fake = new FakeCommandSet;
    spPellixCommandSet commandSet(fake);
    PellixDrive drive(commandSet);
    // The raw device is made by the first open, not by the constructor.
    EXPECT_FALSE(drive.getDevice());
    ASSERT_TRUE(drive.openDevice());
    EXPECT_EQ(fake->made, 1);
    EXPECT_EQ(fake->raw->openCount(), 3u);
    drive.closeDevice();
    EXPECT_EQ(fake->closed, 1);
    ASSERT_TRUE(drive.openDevice());
    EXPECT_EQ(fake->made, 1); // kept for later opens
    EXPECT_TRUE(drive.getDevice() == fake->raw);
    drive.closeDevice();
    // The transport is closed once for each closeDevice on an open disk, while the raw device is
    // kept.
    EXPECT_EQ(fake->closed, 2);
    EXPECT_EQ(fake->raw->openCount(), 0u);
}

TEST(PellixDriveCommandSet, FailedOpenClosesTheTransport)
{
    auto* fake = new FakeCommandSet;
    // The cast holds because raw is filled from standardDisk(), which creates a MemoryDevice.
    static_cast<MemoryDevice*>(GetImpl(fake->raw))->badReads.insert(1);
    // The temporary pointer ends with this statement; the drive's own reference keeps fake alive
    // for the checks below.
    PellixDrive drive{spPellixCommandSet(fake)};
    const pellixResult_t opened = drive.openDevice();
    EXPECT_FALSE(opened);
    EXPECT_EQ(opened.error, openFailure_e::MapUnreadable);
    // The failed open closes the transport and gives back its opens by itself; nothing here calls
    // closeDevice.
    EXPECT_EQ(fake->closed, 1);
    EXPECT_EQ(fake->raw->openCount(), 0u);
}

} // namespace
