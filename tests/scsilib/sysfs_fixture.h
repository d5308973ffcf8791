#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "scsilib/linux/SysfsRegistry.h"
#include "support/temp_dir.h"

// A sysfs tree, a /dev and a mount table in a temporary directory, shaped like the kernel's:
//
//   sg0  USB disk "Varno" (serial PLX123), block device sdb with partitions sdb1, sdb2 (mounted)
//   sg1  SATA disk "ATA" (not a drive of the access rule)
//   sg2  CD drive "Varno", type 5 (not direct access)
//   sg3  FireWire disk "Varno" (GUID 0x4d2), block device sdc without partitions
class SysfsFixture {
public:
    SysfsFixture()
    {
        root = folder.path();
        sys = root / "sys";
        dev = root / "dev";
        mountPoint = root / "mnt point";
        std::filesystem::create_directories(dev);
        std::filesystem::create_directories(mountPoint);

        const auto usb = sys / "devices/pci0000:00/0000:00:14.0/usb1/1-1";
        write(usb / "serial", "PLX123\n");
        write(usb / "idVendor", "1d6b\n");
        addDrive("sg0", usb / "1-1:1.0/host6/target6:0:0/6:0:0:0", "0", "Varno   ", "sdb");
        write(sys / "block/sdb/sdb2/partition", "2\n");
        write(sys / "block/sdb/sdb1/partition", "1\n");
        std::filesystem::create_directories(sys / "block/sdb/queue");

        addDrive("sg1", sys / "devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0",
                 "0", "ATA     ", "sda");
        addDrive("sg2", usb / "1-1:1.0/host6/target6:0:0/6:0:0:1", "5", "Varno   ", "");

        const auto fw = sys / "devices/pci0000:00/0000:00:1c.0/fw0";
        write(fw / "guid", "0x00000000000004d2\n");
        addDrive("sg3", fw / "fw0.0/host7/target7:0:0/7:0:0:0", "0", "Varno   ", "sdc");

        mounts = root / "mounts";
        writeMounts(true);
    }

    ~SysfsFixture()
    {
        std::error_code ec;
        std::filesystem::permissions(dev / "sg0", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }

    void writeMounts(bool withPartition)
    {
        std::string text = "proc /proc proc rw,nosuid 0 0\n";
        if (withPartition)
            text += "/dev/sdb2 " + encode(mountPoint.string()) + " ext4 rw,relatime 0 0\n";
        write(mounts, text);
    }

    VarnoScsiLib::LinuxPlatformSettings settings() const
    {
        VarnoScsiLib::LinuxPlatformSettings s;
        s.sysfsRoot = sys.string();
        s.devRoot = dev.string();
        s.mountTable = mounts.string();
        s.sgIo = [](int, sg_io_hdr_t&) { return -1; };
        s.goneGraceMs = 0; // the fixture's devices go at once when a test removes them
        return s;
    }

    static void write(const std::filesystem::path& path, const std::string& text)
    {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    TempDir folder; // removed with the tree once the device node is writable again
    std::filesystem::path root, sys, dev, mounts, mountPoint;

private:
    void addDrive(const std::string& sg, const std::filesystem::path& device, const std::string& type,
                  const std::string& vendor, const std::string& disk)
    {
        write(device / "type", type + "\n");
        write(device / "vendor", vendor + "\n");
        write(device / "model", "Pel lix         \n");
        if (!disk.empty()) {
            std::filesystem::create_directories(device / "block" / disk);
            std::filesystem::create_directories(sys / "block" / disk);
        }
        const auto link = sys / "class/scsi_generic" / sg;
        std::filesystem::create_directories(link);
        std::filesystem::create_directory_symlink(std::filesystem::relative(device, link),
                                                  link / "device");
        write(dev / sg, "");
    }

    static std::string encode(const std::string& path)
    {
        std::string out;
        for (char c : path)
            out += c == ' ' ? std::string("\\040") : std::string(1, c);
        return out;
    }
};
