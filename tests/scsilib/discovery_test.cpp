/*
 * Checks drive discovery and what is built on it, using a fixture's directory tree in place of the
 * system's and a function that answers SG_IO requests. EnumerateDrives turns a registry into drive
 * records with their volumes; ScsiDrivesManager also asks the drives for INQUIRY and capacity data
 * to fill in vendor, product and size. Other tests use the records for free space, filtering,
 * access errors and ejecting. The fixture must exist before the registry, whose settings come from
 * it, and a test provokes a case by changing those settings or the fixture's files.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>

#include "scsilib/ScsiCartridge.h"
#include "scsilib/ScsiDrivesManager.h"
#include "sysfs_fixture.h"

using namespace VarnoScsiLib;

namespace {

std::string nodeOf(int fd)
{
    char target[512] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    // readlink does not add a terminating zero, so the string is built from the returned length;
    // an error or empty result gives an empty name. A link ending in /dev/sg0 yields sg0.
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    return n > 0 ? std::filesystem::path(std::string(target, size_t(n))).filename().string() : "";
}

// Answers INQUIRY and READ CAPACITY(10) for the fixture's nodes: sg0 is a Pellix disk whose
// identification is padded with zero bytes, sg3 another product of the same vendor.
struct Answers {
    bool failInquiryOn3 = false;
    int operator()(int fd, sg_io_hdr_t& request) const
    {
        const std::string node = nodeOf(fd);
        uint8_t* data = static_cast<uint8_t*>(request.dxferp);
        // Returning 0 from this function means the request itself went through; a refused command
        // is reported in status, where 0x02 is CHECK CONDITION.
        request.status = 0;
        request.resid = 0;
        switch (request.cmdp[0]) {
        case 0x12:
            if (node == "sg3" && failInquiryOn3) {
                request.status = 0x02;
                return 0;
            }
            std::memset(data, 0, request.dxfer_len);
            // Bit 7 of INQUIRY byte 1 marks removable media, so sg3's drive is expected to be
            // removable and sg0's is not.
            data[1] = node == "sg3" ? 0x80 : 0x00;
            // The fields are 8 bytes for the vendor and 16 for the product. The bytes left zero
            // here must come back as spaces, so the vendor reads as Varno followed by three of
            // them.
            std::memcpy(data + 8, "Varno", 5);
            std::memcpy(data + 16, node == "sg0" ? "Pel lix" : "Other product", node == "sg0" ? 7 : 13);
            // The length is given because the second byte is zero and would end a plain string.
            std::memcpy(data + 36, "\x01\x00\x02\x03\x04\x05", 6);
            // Reports 96 bytes as delivered: for a request of 255 bytes the remainder is 159.
            request.resid = int(request.dxfer_len) - 96;
            return 0;
        case 0x25: {
            // The last block address 0x0FFF means 4096 blocks, and at 512 bytes each the capacity
            // is 2097152.
            const uint8_t capacity[8] = {0, 0, 0x0F, 0xFF, 0, 0, 2, 0};
            std::memcpy(data, capacity, 8);
            return 0;
        }
        default:
            request.status = 0x02;
            return 0;
        }
    }
};

spDriveVolume volumeAt(const spDriveInfo& drive, size_t index)
{
    auto it = drive->volumes.begin();
    std::advance(it, index);
    return *it;
}

TEST(Discovery, DrivesPartitionsMountsAndIdentities)
{
    SysfsFixture fixture;
    SysfsRegistry registry(fixture.settings());
    std::list<spDriveInfo> drives;
    ASSERT_TRUE(EnumerateDrives(registry, drives));
    ASSERT_EQ(drives.size(), 2u);

    const spDriveInfo usb = drives.front();
    EXPECT_EQ(usb->entry->GetDeviceName(), "sdb");
    EXPECT_EQ(usb->uniqueID, "PLX123");
    ASSERT_EQ(usb->volumes.size(), 2u);
    EXPECT_EQ(volumeAt(usb, 0)->name, "/dev/sdb1");
    EXPECT_EQ(volumeAt(usb, 0)->entry->GetDeviceName(), "/dev/sdb1");
    EXPECT_FALSE(volumeAt(usb, 0)->mounted);
    EXPECT_EQ(volumeAt(usb, 0)->mountPoint, "");
    EXPECT_EQ(volumeAt(usb, 0)->size, 0u);
    EXPECT_EQ(volumeAt(usb, 1)->name, "/dev/sdb2");
    EXPECT_TRUE(volumeAt(usb, 1)->mounted);
    EXPECT_EQ(volumeAt(usb, 1)->mountPoint, fixture.mountPoint.string());
    EXPECT_GT(volumeAt(usb, 1)->size, 0u);

    const spDriveInfo firewire = drives.back();
    EXPECT_EQ(firewire->entry->GetDeviceName(), "sdc");
    EXPECT_EQ(firewire->uniqueID, "1234");
    EXPECT_TRUE(firewire->volumes.empty());
    // Nothing is identified before INQUIRY.
    EXPECT_EQ(firewire->vendor, "");
    EXPECT_EQ(firewire->capacity, 0u);
}

TEST(Discovery, TheVendorRuleDecidesWhichDrivesAreListed)
{
    SysfsFixture fixture;
    LinuxPlatformSettings settings = fixture.settings();
    // An empty prefix lets drives of other vendors through, so sda joins the list. The expected
    // order below is not alphabetical, so sorting the drives by name would break the test.
    settings.vendorPrefix = "";
    SysfsRegistry registry(settings);
    std::list<spDriveInfo> drives;
    ASSERT_TRUE(EnumerateDrives(registry, drives));
    std::vector<std::string> names;
    for (const spDriveInfo& drive : drives)
        names.push_back(drive->entry->GetDeviceName());
    // The CD drive is not a direct-access device whatever its vendor.
    EXPECT_EQ(names, (std::vector<std::string>{"sdb", "sda", "sdc"}));
    EXPECT_EQ(drives.front()->uniqueID, "PLX123");
    auto second = std::next(drives.begin());
    EXPECT_EQ((*second)->uniqueID, "");
}

TEST(Discovery, NoRegistryMeansNoDrivesAndSuccess)
{
    SysfsFixture fixture;
    // Without this directory there is nothing to enumerate, which counts as success with an empty
    // list; operator[] then returns a null record.
    std::filesystem::remove_all(fixture.sys / "class");
    ScsiDrivesManager manager(spScsiRegistry(new SysfsRegistry(fixture.settings())));
    EXPECT_TRUE(manager.Enumerate());
    EXPECT_EQ(manager.GetNbDrives(), 0);
    EXPECT_FALSE(manager[0]);
}

TEST(Discovery, ADriveWhoseVolumesCannotBeListedEndsTheEnumeration)
{
    SysfsFixture fixture;
    // sdc comes after sdb, so the drive completed before the failure is still in the list, while
    // sdc is not added.
    std::filesystem::remove_all(fixture.sys / "block/sdc");
    SysfsRegistry registry(fixture.settings());
    std::list<spDriveInfo> drives;
    EXPECT_FALSE(EnumerateDrives(registry, drives));
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(drives.front()->entry->GetDeviceName(), "sdb");
}

// The file system's numbers from a stand-in that changes them between calls: a real file
// system's free space moves under a parallel test run.
class ChangingSpace : public SysfsRegistry {
public:
    using SysfsRegistry::SysfsRegistry;
    bool QuerySpace(const std::string& mountPoint, FileSystemSpace& space) override
    {
        queried.push_back(mountPoint);
        space.blockSize = 4096;
        space.totalBlocks = 1000;
        space.freeBlocks = freeBlocks;
        return true;
    }
    uint64_t freeBlocks = 100;
    std::vector<std::string> queried;
};

TEST(Discovery, FreeSpaceIsReadAfresh)
{
    SysfsFixture fixture;
    ChangingSpace registry(fixture.settings());
    std::list<spDriveInfo> drives;
    ASSERT_TRUE(EnumerateDrives(registry, drives));
    const spDriveVolume mounted = volumeAt(drives.front(), 1);
    const spDriveVolume unmounted = volumeAt(drives.front(), 0);

    // Drops whatever the enumeration asked for, so the two entries checked below come from the two
    // calls alone.
    registry.queried.clear();
    EXPECT_EQ(mounted->GetFreeSpace(registry), 4096u * 100);
    registry.freeBlocks = 90;
    EXPECT_EQ(mounted->GetFreeSpace(registry), 4096u * 90);
    EXPECT_EQ(registry.queried, (std::vector<std::string>{fixture.mountPoint.string(), fixture.mountPoint.string()}));
    EXPECT_EQ(unmounted->GetFreeSpace(registry), 0u); // never mounted: its recorded size 0

    // The mount table is looked at again after enumeration: without an entry for the volume the
    // recorded size is returned, and without the table itself 0.
    fixture.writeMounts(false);
    EXPECT_EQ(mounted->GetFreeSpace(registry), mounted->size); // unmounted since enumeration

    std::filesystem::remove(fixture.mounts);
    EXPECT_EQ(mounted->GetFreeSpace(registry), 0u); // no mount table

    // The real query answers for a real folder, and not for one that does not exist.
    SysfsRegistry real(fixture.settings());
    FileSystemSpace space;
    ASSERT_TRUE(real.QuerySpace(fixture.mountPoint.string(), space));
    EXPECT_GT(space.blockSize, 0u);
    EXPECT_GE(space.totalBlocks, space.freeBlocks);
    EXPECT_FALSE(real.QuerySpace((fixture.mountPoint / "missing").string(), space));
}

TEST(Discovery, EnumerateIdentifiesEveryDrive)
{
    SysfsFixture fixture;
    LinuxPlatformSettings settings = fixture.settings();
    settings.sgIo = Answers();
    ScsiDrivesManager manager(spScsiRegistry(new SysfsRegistry(settings)));
    ASSERT_TRUE(manager.Enumerate());
    ASSERT_EQ(manager.GetNbDrives(), 2);

    const spDriveInfo pellix = manager[0];
    EXPECT_EQ(pellix->vendor, "Varno   ");
    EXPECT_EQ(pellix->product, "Pel lix         ");
    EXPECT_EQ(pellix->vendorSpecific, std::string("\x01\x00\x02\x03\x04\x05", 6));
    EXPECT_FALSE(pellix->removable);
    EXPECT_EQ(pellix->blockCount, 4096u);
    EXPECT_EQ(pellix->blockSize, 512u);
    EXPECT_EQ(pellix->capacity, 2097152u);
    EXPECT_TRUE(manager[1]->removable);
    EXPECT_EQ(manager[1]->product, "Other product   ");
    EXPECT_FALSE(manager[-1]);
    EXPECT_FALSE(manager[2]);

    // Filters compare whole padded fields, so Varno without its spaces matches nothing. An empty
    // product accepts both drives, and an empty vendor does too, even when a product is given.
    struct Case {
        std::string vendor, product;
        size_t count;
    } cases[] = {{"Varno   ", "Pel lix         ", 1}, {"Varno   ", "", 2}, {"", "Pel lix         ", 2},
                 {"", "", 2}, {"Varno", "", 0}, {"Varno   ", "Pel lix", 0}};
    for (const Case& c : cases) {
        const auto list = manager.GetDrivesList(c.vendor, c.product);
        EXPECT_EQ(list.size(), c.count) << "'" << c.vendor << "' '" << c.product << "'";
        if (c.count == 1) {
            EXPECT_TRUE(list.front() == pellix);
        }
    }

    // The record's identity selects the class: the Pellix disk gets a ScsiCartridge, the other
    // product not even its base class ScsiVarnoVendor.
    auto forPellix = manager.CreateScsiGeneric(pellix);
    auto forOther = manager.CreateScsiGeneric(manager[1]);
    EXPECT_NE(dynamic_cast<ScsiCartridge*>(GetImpl(forPellix)), nullptr);
    EXPECT_EQ(dynamic_cast<ScsiVarnoVendor*>(GetImpl(forOther)), nullptr);

    // Records handed out stay valid across a new enumeration, which makes new ones.
    ASSERT_TRUE(manager.Enumerate());
    // pellix still points to the old record, so the two differ although they describe the same
    // disk.
    EXPECT_FALSE(manager[0] == pellix);
    EXPECT_EQ(pellix->vendor, "Varno   ");
    manager.Clean();
    EXPECT_EQ(manager.GetNbDrives(), 0);
}

TEST(Discovery, TheResultIsTheOutcomeOfTheLastDrive)
{
    SysfsFixture fixture;
    LinuxPlatformSettings settings = fixture.settings();
    Answers answers;
    // sg3 belongs to the second drive, so the failure comes last and decides the result, while the
    // first drive is still identified.
    answers.failInquiryOn3 = true;
    settings.sgIo = answers;
    ScsiDrivesManager manager(spScsiRegistry(new SysfsRegistry(settings)));
    EXPECT_FALSE(manager.Enumerate());
    ASSERT_EQ(manager.GetNbDrives(), 2);
    EXPECT_EQ(manager[0]->capacity, 2097152u);
    EXPECT_EQ(manager[1]->vendor, ""); // kept, unidentified
    EXPECT_EQ(manager.GetDrivesList("Varno   ", "").size(), 1u);
}

TEST(Discovery, APermissionProblemIsReportedOnTheDrive)
{
    // Permission bits do not stop root, so the open would succeed and no error could be seen.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root opens any node";
    SysfsFixture fixture;
    std::filesystem::permissions(fixture.dev / "sg0", std::filesystem::perms::none);
    LinuxPlatformSettings settings = fixture.settings();
    settings.sgIo = Answers();
    ScsiDrivesManager manager(spScsiRegistry(new SysfsRegistry(settings)));
    (void)manager.Enumerate(); // false for the drive that cannot be asked, which is listed all the same
    ASSERT_EQ(manager.GetNbDrives(), 2);
    EXPECT_EQ(manager[0]->vendor, "");
    const ScsiAccessError error = GetLastAccessError(manager[0]);
    EXPECT_EQ(error.code, ScsiAccessError::PermissionDenied);
    EXPECT_EQ(error.sysError, EACCES);
    EXPECT_EQ(error.node, (fixture.dev / "sg0").string());
    // The error is kept per drive: the second one could be asked and shows none.
    EXPECT_EQ(GetLastAccessError(manager[1]).code, ScsiAccessError::None);
}

TEST(Discovery, EjectUnmountsTheFirstMountedVolume)
{
    SysfsFixture fixture;
    struct Case {
        std::vector<std::string> command;
        // The command true exits with 0 and false with a nonzero status, and the third cannot be
        // started; only the first counts as an eject.
        bool ejected;
    } cases[] = {{{"true"}, true}, {{"false"}, false}, {{"/nonexistent/unmount"}, false}};
    for (const Case& c : cases) {
        LinuxPlatformSettings settings = fixture.settings();
        settings.unmountCommand = c.command;
        spScsiRegistry registry(new SysfsRegistry(settings));
        std::list<spDriveInfo> drives;
        ASSERT_TRUE(EnumerateDrives(*registry, drives));
        // ScsiEnvironment is given a drive and no registry, so the registry holding this case's
        // command must be installed before Eject is called.
        SetPlatformRegistry(registry);
        ScsiEnvironment usb(drives.front());
        ScsiEnvironment firewire(drives.back());
        EXPECT_EQ(usb.Eject(), c.ejected) << c.command.front();
        EXPECT_FALSE(firewire.Eject()); // no mounted volume
    }
    // Puts an empty registry back so that later tests do not use one tied to this fixture's files.
    SetPlatformRegistry(spScsiRegistry());
}

} // namespace
