// The USB serial number as the kernel lays out a USB disk in sysfs: the disk's SCSI device sits
// under the USB interface (2-1:1.0), under the USB device (2-1), under any hubs (2-1 for
// 2-1.3), under the controller's root hub (usb2). Root hubs carry a "serial" too: the PCI name
// of their controller, the same for every disk on that bus.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scsilib/linux/SysfsRegistry.h"
#include "support/temp_dir.h"

using namespace VarnoScsiLib;
namespace fs = std::filesystem;

namespace {

void write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A USB device directory as the kernel fills it; no serial file when `serial` is empty.
void usbDevice(const fs::path& dir, const std::string& serial)
{
    write(dir / "idVendor", "46f4\n");
    write(dir / "idProduct", "0001\n");
    if (!serial.empty())
        write(dir / "serial", serial + "\n");
}

TEST(SysfsUsbSerial, ComesFromTheDiskItselfNeverFromAHubOrTheController)
{
    struct Case {
        const char* name;
        const char* hubSerial; // an external hub between disk and root hub; nullptr: none
        const char* diskSerial;
        const char* expected;
    };
    const Case cases[] = {
        {"disk with a serial on the root hub", nullptr, "PLXUSB0001", "PLXUSB0001"},
        {"disk with a serial behind a hub", "HUB42", "PLXUSB0001", "PLXUSB0001"},
        {"disk without a serial on the root hub", nullptr, "", ""},
        {"disk without a serial behind a hub", "HUB42", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path sys = fs::path(dir.path()) / "sys";
        const fs::path rootHub = sys / "devices/pci0000:00/0000:00:02.0/usb2";
        write(rootHub / "idVendor", "1d6b\n");
        write(rootHub / "serial", "0000:00:02.0\n");
        fs::path disk = rootHub / "2-1";
        if (c.hubSerial) {
            usbDevice(rootHub / "2-1", c.hubSerial);
            disk = rootHub / "2-1" / "2-1.3";
        }
        usbDevice(disk, c.diskSerial);
        const fs::path scsi = disk / (disk.filename().string() + ":1.0") / "host0/target0:0:0/0:0:0:0";
        write(scsi / "type", "0\n");
        write(scsi / "vendor", "Varno   \n");
        fs::create_directories(scsi / "block/sda");
        const fs::path link = sys / "class/scsi_generic/sg0";
        fs::create_directories(link);
        fs::create_directory_symlink(fs::relative(scsi, link), link / "device");

        LinuxPlatformSettings settings;
        settings.sysfsRoot = sys.string();
        SysfsRegistry registry(settings);
        std::vector<spScsiService> drives;
        ASSERT_TRUE(registry.MatchDrives(drives));
        ASSERT_EQ(drives.size(), 1u);
        std::string serial = "untouched";
        EXPECT_EQ(drives[0]->UsbSerialNumber(serial), *c.expected != '\0');
        if (*c.expected) {
            EXPECT_EQ(serial, c.expected);
        }
    }
}

} // namespace
