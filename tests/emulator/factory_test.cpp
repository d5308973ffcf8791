/*
 * Checks the factory that writes Pellix disk images, from two independent sides. An image is made
 * in a temporary directory, then its partition chain and map are decoded straight from the raw
 * sectors, and afterwards the same file is opened through PellixDrive to compare name, MAC,
 * version, network, users and partition ranges. Decoding by hand matters because a writer and a
 * reader that share one mistake would agree with each other. Further tests cover the size limits
 * of the layout, refused settings and the handling of files already present.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "iodevice/FileIODevice.h"
#include "pellix/PellixDrive.h"
#include "emulator/factory.h"
#include "support/temp_dir.h"

using namespace VarnoEmulator;
using namespace VarnoPellix;

namespace {

constexpr uint64_t MiB = 1024 * 1024;

// Failures are noted with EXPECT because gtest's ASSERT macros only compile in functions returning
// void. The buffer starts zeroed, so a failed open or read hands back a sector without the 55 AA
// signature, and the callers' checks on it fail as well.
std::vector<uint8_t> readSector(const std::string& path, uint64_t sector)
{
    std::vector<uint8_t> bytes(512, 0);
    const int fd = ::open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::pread(fd, bytes.data(), 512, off_t(sector * 512)), 512);
    ::close(fd);
    return bytes;
}

// Each byte is widened to uint32_t before the shift; as a plain int, a top byte of 0x80 or more
// shifted by 24 would run into the sign bit. The bytes 00 08 00 00 give 2048.
uint32_t le32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The span is half open: it covers blocks first to first + count - 1, each of 512 bytes. The label
// serves only the failure messages.
struct Area {
    uint64_t first;
    uint64_t count;
    std::string what;
};

// Reads the layout of an image straight from its bytes, without the library's readers: the
// partition chain and the map, as a list of areas in block units.
std::vector<Area> readAreasIndependently(const std::string& path, int& logicals)
{
    // The two fixed blocks go in first, so a partition that starts at block 0 or 1 is reported as
    // an overlap.
    std::vector<Area> areas{{0, 1, "MBR"}, {1, 1, "map"}};
    const auto mbr = readSector(path, 0);
    EXPECT_EQ(mbr[510], 0x55);
    EXPECT_EQ(mbr[511], 0xAA);
    uint64_t extended = 0;
    for (int i = 0; i < 4; ++i) {
        // The four entries of 16 bytes start at 446, 462, 478 and 494. Within an entry, byte 4 is
        // the type, bytes 8 to 11 the first block and bytes 12 to 15 the block count.
        const size_t e = 446 + 16 * i;
        EXPECT_TRUE(mbr[e] == 0 || mbr[e] == 0x80);
        // The extended partition is remembered but not listed as an area, since it encloses the
        // logical partitions and would count as overlapping them.
        if (mbr[e + 4] == 5)
            extended = le32(mbr, e + 8);
        else if (mbr[e + 4] != 0)
            areas.push_back({le32(mbr, e + 8), le32(mbr, e + 12), "primary"});
    }
    logicals = 0;
    for (uint64_t record = extended; record != 0;) {
        areas.push_back({record, 1, "EBR"});
        const auto ebr = readSector(path, record);
        EXPECT_EQ(ebr[510], 0x55);
        EXPECT_EQ(ebr[511], 0xAA);
        EXPECT_EQ(ebr[446 + 4], 0x83);
        // A logical partition's start is relative to its own record, whereas the link to the next
        // record below is relative to the start of the extended partition. With the extended
        // partition at 100000 and a link of 40000, the next record is at 140000, whichever record
        // held the link.
        areas.push_back({record + le32(ebr, 446 + 8), le32(ebr, 446 + 12), "logical"});
        ++logicals;
        record = ebr[462 + 4] == 5 ? extended + le32(ebr, 462 + 8) : 0;
        // A chain that loops back on itself would never end; this stops it after eleven logical
        // partitions.
        if (logicals > 10)
            break;
    }
    const auto map = readSector(path, 1);
    EXPECT_EQ(le32(map, 508), 0xA66A0000u);
    // The map stores first and last block, both included, hence the + 1: 10 to 17 makes 8 blocks.
    // A last block just before the first gives 0, which the caller rejects as an empty area.
    areas.push_back({le32(map, 16), le32(map, 20) - le32(map, 16) + 1, "netconf"});
    areas.push_back({le32(map, 24), le32(map, 28) - le32(map, 24) + 1, "userdb"});
    return areas;
}

class FactorySizes : public ::testing::TestWithParam<uint64_t> {};

TEST_P(FactorySizes, ImageHasTheLayoutAndOpensAsAPellixDisk)
{
    const uint64_t size = GetParam();
    TempDir dir;
    const std::string path = dir.file("disk.img");
    FactorySettings s;
    s.size = size;
    s.deviceName = "Shelf";
    s.macAddress = 0x0A1B2C3D4E5Full;
    s.version = 0x23;
    s.users = {{"alice", "secret", false}, {"bob", "pw", true}};
    ASSERT_EQ(makeFactoryImage(path, s), frOk);
    EXPECT_EQ(std::filesystem::file_size(path), size);

    // Independent reading: no overlap, everything inside the disk, a chain of logicals.
    int logicals = 0;
    auto areas = readAreasIndependently(path, logicals);
    EXPECT_GE(logicals, 1);
    // Two fixed blocks, six partitions, one record per logical partition, and the two
    // configuration areas. Three logicals therefore make 13 areas. This is an ASSERT so that the
    // pairwise comparison doesn't run on a list that was misread.
    ASSERT_EQ(areas.size(), 2u + 6u + size_t(logicals) + 2u);
    for (size_t i = 0; i < areas.size(); ++i) {
        EXPECT_GT(areas[i].count, 0u) << areas[i].what;
        EXPECT_LE(areas[i].first + areas[i].count, size / 512) << areas[i].what;
        for (size_t j = i + 1; j < areas.size(); ++j)
            EXPECT_TRUE(areas[i].first + areas[i].count <= areas[j].first ||
                        areas[j].first + areas[j].count <= areas[i].first)
                << areas[i].what << " overlaps " << areas[j].what;
    }

    // The device is kept in its own variable so that its open count can still be checked after the
    // drive is closed.
    auto device = VarnoIODevice::spBaseIODevice(new VarnoIODevice::FileIODevice(path, 512));
    PellixDrive drive(device);
    const VarnoPellix::pellixResult_t opened = drive.openDevice();
    ASSERT_TRUE(opened) << int(opened.error);
    std::string name, mac;
    uint8_t version = 0;
    EXPECT_TRUE(drive.getName(name));
    EXPECT_EQ(name, "Shelf");
    EXPECT_TRUE(drive.getMACAddress(mac));
    // The highest of the 48 bits come first in the text, so 0x0A1B2C3D4E5F reads as 0a:1b and so
    // on, in lower case.
    EXPECT_EQ(mac, "0a:1b:2c:3d:4e:5f");
    EXPECT_TRUE(drive.getVersion(&version));
    EXPECT_EQ(version, 0x23);
    {
        // The settings above leave the network untouched, so these are the default values: DHCP is
        // on, and a fixed address is stored all the same.
        auto conf = drive.getNetworkConfiguration();
        EXPECT_TRUE(conf->isDHCP());
        EXPECT_EQ(conf->getAddress().getIPAddressAsString(), "192.168.1.100");
        EXPECT_EQ(conf->getNetmask().getIPAddressAsString(), "255.255.255.0");
        EXPECT_EQ(conf->getGateway().getIPAddressAsString(), "192.168.1.1");
        EXPECT_TRUE(conf->getDNSList().empty());
        EXPECT_FALSE(conf->isModified());
        auto users = drive.getUserDB()->getEntries();
        ASSERT_EQ(users.size(), 2u);
        EXPECT_EQ(users[0]->getName(), "alice");
        EXPECT_EQ(users[0]->getPassword(), "secret");
        EXPECT_FALSE(users[0]->isReadOnly());
        EXPECT_EQ(users[1]->getName(), "bob");
        EXPECT_TRUE(users[1]->isReadOnly());
    } // the records hold the configuration windows open

    // Sizes fit for firmware: small system partitions of a few MiB, the root file system the
    // largest system partition, the data partition last and up to the end of the disk.
    PellixDrive::plxRange r[kPellixRoleCount];
    for (int role = 0; role < kPellixRoleCount; ++role)
        ASSERT_TRUE(drive.getRange(_partType(role), r[role]));
    for (_partType small : {partDos1, partKernel, partConfLog, partLogOn}) {
        EXPECT_GE(r[small].nbBlocks * 512, 2 * MiB);
        EXPECT_LE(r[small].nbBlocks * 512, 16 * MiB);
    }
    // The data partition is left out of this comparison because it takes the rest of the disk and
    // may well be larger.
    for (_partType other : {partDos1, partKernel, partConfLog, partLogOn})
        EXPECT_GT(r[partRootFS].nbBlocks, r[other].nbBlocks);
    EXPECT_EQ(r[partDos6].startBlock + r[partDos6].nbBlocks, size / 512);
    EXPECT_GE(r[partDos6].nbBlocks * 512, 8 * MiB);
    // 2048 blocks of 512 bytes are 1 MiB, so each partition starts on a whole MiB. Only the starts
    // are checked: on the disk of 64 MiB + 512 the last partition ends at block 131073.
    for (int role = partDos1; role <= partDos6; ++role)
        EXPECT_EQ(r[role].startBlock % 2048, 0u) << role;
    drive.closeDevice();
    EXPECT_EQ(device->openCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FactorySizes,
                         ::testing::Values(64 * MiB, 64 * MiB + 512, 200 * MiB, 1024 * MiB, 8192 * MiB));

TEST(FactoryLayoutTest, RootFileSystemGrowsWithTheDiskWithinBounds)
{
    FactoryLayout small, large, huge;
    ASSERT_TRUE(factoryLayout(64 * MiB, small));
    ASSERT_TRUE(factoryLayout(1024 * MiB, large));
    ASSERT_TRUE(factoryLayout(kMaxFactoryImageSize, huge));
    // Index 2 is the root file system. Its share isn't a fixed fraction: 24 of 64 MiB is over a
    // third, 256 of 1024 MiB a quarter, and the largest disk gets 512 MiB.
    EXPECT_EQ(small.partitions[2].nbBlocks * 512ull, 24 * MiB);
    EXPECT_EQ(large.partitions[2].nbBlocks * 512ull, 256 * MiB);
    EXPECT_EQ(huge.partitions[2].nbBlocks * 512ull, 512 * MiB);
    const FactoryPartition& last = huge.partitions[5];
    // The end is block 4294967296, or 2 TiB, one more than 32 bits can hold. Widening before the
    // addition keeps the sum from wrapping to 0.
    EXPECT_EQ(uint64_t(last.firstBlock) + last.nbBlocks, uint64_t(1) << 32);
    EXPECT_EQ(huge.extendedRecords.size(), 3u);
    // One block less than the smallest size and one more than the largest are refused, so both
    // limits are themselves valid.
    EXPECT_FALSE(factoryLayout(64 * MiB - 512, small));
    EXPECT_FALSE(factoryLayout(kMaxFactoryImageSize + 512, small));
}

TEST(FactoryImage, DefaultsAreThoseOfAFreshDisk)
{
    TempDir dir;
    const std::string path = dir.file("plain.img");
    ASSERT_EQ(makeFactoryImage(path, FactorySettings()), frOk);
    EXPECT_EQ(std::filesystem::file_size(path), 64 * MiB);
    PellixDrive drive(VarnoIODevice::spBaseIODevice(new VarnoIODevice::FileIODevice(path, 512)));
    ASSERT_TRUE(drive.openDevice());
    std::string name, mac;
    uint8_t version = 0;
    ASSERT_TRUE(drive.getName(name));
    ASSERT_TRUE(drive.getMACAddress(mac));
    ASSERT_TRUE(drive.getVersion(&version));
    EXPECT_EQ(name, "Pellix");
    EXPECT_EQ(mac, "02:50:4c:58:00:01");
    EXPECT_EQ(version, 0x10);
    EXPECT_TRUE(drive.getUserDB()->isUsersListEmpty());
    drive.closeDevice();
}

TEST(FactoryImage, FullUserAreaReadsBack)
{
    TempDir dir;
    const std::string path = dir.file("many.img");
    FactorySettings s;
    for (uint32_t i = 0; i < kFactoryUserCapacity; ++i)
        s.users.push_back({"user" + std::to_string(i), std::string(63, 'p'), i % 2 == 1});
    // Together with the 63 character passwords this tries the longest accepted values; the refusal
    // cases go one character further, to 65 and 64.
    s.users.back().name = std::string(64, 'n');
    ASSERT_EQ(makeFactoryImage(path, s), frOk);
    PellixDrive drive(VarnoIODevice::spBaseIODevice(new VarnoIODevice::FileIODevice(path, 512)));
    ASSERT_TRUE(drive.openDevice());
    auto users = drive.getUserDB()->getEntries();
    ASSERT_EQ(users.size(), size_t(kFactoryUserCapacity));
    EXPECT_EQ(users.back()->getName(), std::string(64, 'n'));
    EXPECT_EQ(users.back()->getPassword(), std::string(63, 'p'));
    EXPECT_EQ(users[1]->isReadOnly(), true);
    drive.closeDevice();
}

struct Refusal {
    // Becomes the suffix of the gtest case name, so it must be unique and made of letters, digits
    // and underscores.
    const char* name;
    void (*change)(FactorySettings&);
    factoryResult_e expected;
};

class FactoryRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(FactoryRefusals, NothingIsCreated)
{
    TempDir dir;
    const std::string path = dir.file("refused.img");
    FactorySettings s;
    // The change is applied to default settings, which are valid by themselves, so the expected
    // code can only come from that one change. The check and the factory must give the same
    // answer.
    GetParam().change(s);
    EXPECT_EQ(checkFactorySettings(s), GetParam().expected);
    EXPECT_EQ(makeFactoryImage(path, s), GetParam().expected);
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Strings with a zero byte are built with an explicit length, as they would otherwise end at that
// byte and be valid. The duplicate case differs in password and flag, showing that the name alone
// decides.
INSTANTIATE_TEST_SUITE_P(
    Cases, FactoryRefusals,
    ::testing::Values(
        Refusal{"too_small", [](FactorySettings& s) { s.size = 64 * MiB - 512; }, frSizeTooSmall},
        Refusal{"too_large", [](FactorySettings& s) { s.size = kMaxFactoryImageSize + 512; }, frSizeTooLarge},
        Refusal{"not_blocks", [](FactorySettings& s) { s.size = 64 * MiB + 100; }, frSizeNotBlocks},
        Refusal{"name_65", [](FactorySettings& s) { s.deviceName = std::string(65, 'x'); }, frNameTooLong},
        Refusal{"name_zero_byte", [](FactorySettings& s) { s.deviceName = std::string("a\0b", 3); }, frNameInvalid},
        Refusal{"mac_49_bits", [](FactorySettings& s) { s.macAddress = 1ull << 48; }, frMacInvalid},
        Refusal{"eleven_dns", [](FactorySettings& s) { s.dns.assign(11, 0x08080808); }, frTooManyDNS},
        Refusal{"user_empty", [](FactorySettings& s) { s.users = {{"", "x", false}}; }, frUserNameEmpty},
        Refusal{"user_65", [](FactorySettings& s) { s.users = {{std::string(65, 'u'), "x", false}}; }, frUserNameTooLong},
        Refusal{"password_64", [](FactorySettings& s) { s.users = {{"u", std::string(64, 'p'), false}}; }, frUserPasswordTooLong},
        Refusal{"password_zero_byte", [](FactorySettings& s) { s.users = {{"u", std::string("p\0q", 3), false}}; }, frUserInvalid},
        Refusal{"duplicate", [](FactorySettings& s) { s.users = {{"u", "1", false}, {"u", "2", true}}; }, frUserDuplicate},
        Refusal{"too_many_users",
                [](FactorySettings& s) {
                    // The <= adds one user more than fits. The names are numbered so that the
                    // duplicate check can't be what refuses them.
                    for (uint32_t i = 0; i <= kFactoryUserCapacity; ++i)
                        s.users.push_back({"u" + std::to_string(i), "", false});
                },
                frTooManyUsers}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FactoryImage, ExistingFileIsKeptUnlessOverwriteIsAsked)
{
    TempDir dir;
    const std::string path = dir.file("existing.img");
    { std::ofstream(path) << "precious"; }
    EXPECT_EQ(makeFactoryImage(path, FactorySettings()), frFileExists);
    // Eight bytes is the length of the text written above, so an unchanged size shows the file was
    // not replaced by an image.
    EXPECT_EQ(std::filesystem::file_size(path), 8u);

    // A refused setting never touches the old file, even with overwrite.
    FactorySettings bad;
    bad.deviceName = std::string(70, 'x');
    EXPECT_EQ(makeFactoryImage(path, bad, true), frNameTooLong);
    EXPECT_EQ(std::filesystem::file_size(path), 8u);

    EXPECT_EQ(makeFactoryImage(path, FactorySettings(), true), frOk);
    EXPECT_EQ(std::filesystem::file_size(path), 64 * MiB);
    // Nothing else is left in the directory.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// The parent directory doesn't exist and the factory is expected not to create it; asking for
// overwrite makes no difference.
TEST(FactoryImage, UnwritablePlaceIsReported)
{
    TempDir dir;
    EXPECT_EQ(makeFactoryImage(dir.file("missing/disk.img"), FactorySettings()), frCreateFailed);
    EXPECT_EQ(makeFactoryImage(dir.file("missing/disk.img"), FactorySettings(), true), frCreateFailed);
}

} // namespace
