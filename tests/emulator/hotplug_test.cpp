// Emulated drives plugged in and out at run time: through the registry's own calls and through
// a folder of images, each told to the monitors the registry makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <poll.h>
#include <unistd.h>

#include "emulator/EmulatedPlatform.h"
#include "scsilib/ScsiDrivesManager.h"
#include "emulator/factory.h"
#include "support/temp_dir.h"
#include "support/waits.h"

using namespace VarnoEmulator;
using namespace VarnoScsiLib;

namespace {

struct Hotplug : ::testing::Test {
    TempDir dir;
    spEmulatorRegistry registry{new EmulatorRegistry};

    std::string makeImage(const std::string& name)
    {
        const std::string path = dir.file(name);
        FactorySettings settings;
        settings.deviceName = name;
        EXPECT_EQ(makeFactoryImage(path, settings), frOk);
        return path;
    }

    // The drives as discovery lists them: "emu0=a.img".
    std::vector<std::string> listed()
    {
        std::vector<spScsiService> services;
        EXPECT_TRUE(registry->MatchDrives(services));
        std::vector<std::string> names;
        for (const spScsiService& service : services) {
            std::string name, lock;
            EXPECT_TRUE(service->WholeDiskName(name));
            EXPECT_TRUE(service->LockPath(lock));
            names.push_back(name + "=" + std::filesystem::path(lock).filename().string());
        }
        return names;
    }
};

// Whether the monitor's descriptor becomes readable within five seconds, and then tells of a
// change; afterwards it has nothing more to tell.
bool toldOnce(ScsiChangeMonitor& monitor)
{
    pollfd fd{monitor.Descriptor(), POLLIN, 0};
    if (::poll(&fd, 1, 5000) != 1 || !monitor.TakeChanges())
        return false;
    fd.revents = 0;
    return ::poll(&fd, 1, 0) == 0 && !monitor.TakeChanges();
}

TEST_F(Hotplug, AttachAndDetachAreToldAndNamesStayWithTheirDrives)
{
    const std::string a = makeImage("a.img"), b = makeImage("b.img"), c = makeImage("c.img");
    spScsiChangeMonitor monitor = registry->WatchDrives();
    ASSERT_TRUE(monitor);
    ASSERT_GE(monitor->Descriptor(), 0);
    EXPECT_FALSE(monitor->TakeChanges()) << "nothing happened yet";

    int error = 0;
    ASSERT_TRUE(registry->attachImage(a, error));
    ASSERT_TRUE(registry->attachImage(b, error));
    EXPECT_TRUE(toldOnce(*monitor)) << "two attaches, one look";
    EXPECT_EQ(listed(), (std::vector<std::string>{"emu0=a.img", "emu1=b.img"}));

    // A drive found before it was pulled out no longer answers.
    std::vector<spScsiService> before;
    ASSERT_TRUE(registry->MatchDrives(before));
    EXPECT_TRUE(registry->detachImage(a));
    EXPECT_FALSE(registry->detachImage(a)) << "detached twice";
    EXPECT_TRUE(toldOnce(*monitor));
    EXPECT_EQ(listed(), (std::vector<std::string>{"emu1=b.img"}));
    spScsiConnection connection;
    EXPECT_FALSE(before[0]->OpenConnection(connection));
    EXPECT_EQ(before[0]->LastAccessError().code, ScsiAccessError::NoDevice);

    // The lowest free number goes to the next drive, which is listed in its place.
    ASSERT_TRUE(registry->attachImage(c, error));
    EXPECT_TRUE(toldOnce(*monitor));
    EXPECT_EQ(listed(), (std::vector<std::string>{"emu0=c.img", "emu1=b.img"}));

    // Each monitor is told; one that is gone is not.
    spScsiChangeMonitor second = registry->WatchDrives();
    monitor = spScsiChangeMonitor();
    EXPECT_TRUE(registry->detachImage(b));
    EXPECT_TRUE(toldOnce(*second));
}

TEST_F(Hotplug, AFolderOfImagesIsFollowed)
{
    const std::string a = makeImage("a.img"), b = makeImage("b.img");
    const std::string bay = dir.file("bay");
    ASSERT_TRUE(std::filesystem::create_directory(bay));
    ASSERT_EQ(::symlink(a.c_str(), (bay + "/1.img").c_str()), 0);
    std::ofstream(bay + "/.hidden.img") << "not a drive";
    std::ofstream(bay + "/empty.img"); // not a disk image: left out until it is one
    registry->takeDrivesFrom(bay);
    spScsiChangeMonitor monitor = registry->WatchDrives();
    ASSERT_GE(monitor->Descriptor(), 0);
    EXPECT_EQ(listed(), (std::vector<std::string>{"emu0=1.img"}));

    struct Step {
        const char* name;
        std::function<void()> change;
        std::vector<std::string> expected;
    };
    const Step steps[] = {
        {"linked in", [&] { ASSERT_EQ(::symlink(b.c_str(), (bay + "/2.img").c_str()), 0); },
         {"emu0=1.img", "emu1=2.img"}},
        {"taken out", [&] { ASSERT_EQ(::unlink((bay + "/1.img").c_str()), 0); }, {"emu1=2.img"}},
        {"moved in", [&] { std::filesystem::rename(dir.file("a.img"), bay + "/3.img"); }, {"emu0=3.img", "emu1=2.img"}},
        {"an image written in place of the empty file",
         [&] { std::filesystem::copy_file(b, bay + "/empty.img", std::filesystem::copy_options::overwrite_existing); },
         {"emu0=3.img", "emu1=2.img", "emu2=empty.img"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        pollfd fd{monitor->Descriptor(), POLLIN, 0};
        ASSERT_EQ(::poll(&fd, 1, 5000), 1);
        EXPECT_TRUE(monitor->TakeChanges());
        EXPECT_EQ(listed(), step.expected);
    }
}

// A drive in use when its file leaves the folder is pulled out then and there, before anyone
// lists the drives again (an operation does not): it is unplugged, opens no more, and the
// monitors are told.
TEST_F(Hotplug, ADriveInUseIsPulledOutWhenItsFileLeavesTheFolder)
{
    const std::string a = makeImage("a.img");
    const std::string bay = dir.file("bay");
    ASSERT_TRUE(std::filesystem::create_directory(bay));
    struct Way {
        const char* name;
        std::function<void(const std::string& entry)> takeOut;
    };
    const Way ways[] = {
        {"its link removed", [](const std::string& entry) { ASSERT_EQ(::unlink(entry.c_str()), 0); }},
        {"moved out", [&](const std::string& entry) { std::filesystem::rename(entry, dir.file("out.img")); }},
    };
    registry->takeDrivesFrom(bay);
    spScsiChangeMonitor monitor = registry->WatchDrives();
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const std::string entry = bay + "/1.img";
        ASSERT_EQ(::symlink(a.c_str(), entry.c_str()), 0);
        std::vector<spScsiService> services;
        ASSERT_TRUE(registry->MatchDrives(services));
        ASSERT_EQ(services.size(), 1u);
        (void)monitor->TakeChanges();
        const std::vector<spEmulatedDrive> drives = registry->drives();
        ASSERT_EQ(drives.size(), 1u);
        spScsiConnection connection;
        ASSERT_TRUE(services[0]->OpenConnection(connection));

        way.takeOut(entry);
        ASSERT_TRUE(waitUntil([&] { return drives[0]->isUnplugged(); }, std::chrono::seconds(5)));
        pollfd fd{monitor->Descriptor(), POLLIN, 0};
        ASSERT_EQ(::poll(&fd, 1, 5000), 1);
        EXPECT_TRUE(monitor->TakeChanges());
        EXPECT_TRUE(registry->drives().empty());
        spScsiConnection another;
        EXPECT_FALSE(services[0]->OpenConnection(another));
        std::error_code ignored;
        std::filesystem::remove(dir.file("out.img"), ignored);
    }
}

} // namespace
