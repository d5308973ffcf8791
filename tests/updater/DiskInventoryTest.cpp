// The one inventory of attached Pellix disks that the window and pellixctl both take: a table of
// emulated drives, each with the fault it shows, and what the inventory says of it.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "updater/core/DiskInventory.h"
#include "emulator/EmulatedPlatform.h"
#include "emulator/factory.h"

namespace {

// All the drives sit in one registry and one inventory is taken of them together, so a fault on
// one disk must not disturb the entries of the others.
TEST(DiskInventory, OpensEachPellixDiskOnceAndSaysWhyOneDidNot)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        uint8_t version;
        uint64_t mac;
        bool refuseRaw;   // the drive answers its identification but refuses raw mode
        bool unplugged;   // the drive is gone before discovery
        bool silent;      // the drive answers nothing: its commands time out
        bool identified;
        bool opened;
    };
    // The rows cover three outcomes: identified and opened, identified but not opened, and
    // neither. A sound disk stands last so that an inventory that gives up at the first faulty
    // drive is caught.
    const Case cases[] = {
        {"Office NAS", 0x12, 0x02aabbccdd01ull, false, false, false, true, true},
        {"Attic", 0x13, 0x02aabbccdd02ull, false, false, false, true, true},
        {"Refuses", 0x12, 0x02aabbccdd03ull, true, false, false, true, false},
        {"Gone", 0x12, 0x02aabbccdd04ull, false, true, false, false, false},
        {"Silent", 0x12, 0x02aabbccdd05ull, false, false, true, false, false},
        {"Last", 0x12, 0x02aabbccdd06ull, false, false, false, true, true},
    };
    VarnoEmulator::spEmulatorRegistry registry(new VarnoEmulator::EmulatorRegistry);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string path = dir.filePath(QStringLiteral("disk%1.img").arg(i)).toStdString();
        VarnoEmulator::FactorySettings settings;
        settings.version = c.version;
        settings.deviceName = c.name;
        settings.macAddress = c.mac;
        ASSERT_EQ(VarnoEmulator::makeFactoryImage(path, settings, true), VarnoEmulator::frOk);
        int error = 0;
        // One image is attached per round, so drive i belongs to row i; the fault plan below and
        // the comparison after the inventory both rely on that.
        ASSERT_TRUE(registry->attachImage(path, error)) << error;
        VarnoEmulator::FaultPlan plan;
        plan.refuseRawMode = c.refuseRaw;
        // Zero puts the fault in force before the first command; the sound rows keep the plan's
        // default.
        if (c.unplugged)
            plan.unplugAfter = 0;
        if (c.silent)
            plan.stopAnsweringAfter = 0;
        registry->drives()[i]->setFaultPlan(plan);
    }

    VarnoScsiLib::ScsiDrivesManager manager{VarnoScsiLib::spScsiRegistry(registry)};
    const DiskInventory inventory = takeDiskInventory(manager);
    // Drives that are gone or silent still get an entry. The assertion also guards the indexing
    // below.
    ASSERT_EQ(inventory.disks.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const InventoryDisk& disk = inventory.disks[i];
        EXPECT_EQ(disk.node, VarnoEmulator::EmulatorRegistry::driveName(i)) << c.name;
        EXPECT_EQ(disk.identified, c.identified) << c.name;
        EXPECT_EQ(disk.opened, c.opened) << c.name;
        // Neither the gone disk nor the silent one is identified; this flag alone tells them
        // apart, and it is set for the silent one only.
        EXPECT_EQ(disk.notAnswering, c.silent) << c.name;
        if (c.opened) {
            EXPECT_EQ(disk.name, c.name);
            EXPECT_TRUE(disk.versionKnown);
            EXPECT_EQ(disk.version, c.version);
            // Six two-digit groups and five separators: 6 * 2 + 5 = 17 characters.
            EXPECT_EQ(disk.mac.size(), 17u) << disk.mac;
            EXPECT_EQ(disk.openFailure, VarnoPellix::openFailure_e::None);
        } else if (c.identified) {
            // A disk that answered its identification but did not open must carry a reason, and
            // its name stays empty although the image holds one. For disks that were never
            // identified, the reason is not checked.
            EXPECT_NE(disk.openFailure, VarnoPellix::openFailure_e::None) << c.name;
            EXPECT_TRUE(disk.name.empty());
        }
    }
}

} // namespace
