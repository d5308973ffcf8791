#pragma once

#include <string>
#include <vector>

#include "scsilib/ScsiPlatform.h"
#include "scsilib/linux/SgConnection.h"

namespace VarnoScsiLib {

// Where the Linux backend looks, so that tests can point it at a fixture tree.
struct LinuxPlatformSettings {
    std::string sysfsRoot = "/sys";
    std::string devRoot = "/dev";
    std::string mountTable = "/proc/self/mounts";
    // The drives the access rule covers: direct-access SCSI devices whose sysfs vendor starts
    // with this. Empty: every direct-access device with a SCSI generic node.
    std::string vendorPrefix = "Varno";
    SgIoFunction sgIo = SystemSgIo;
    unsigned timeoutMs = kDefaultSgTimeoutMs;
    // How long a host error waits for the device to go before it counts as a refusal
    // (SgPresence).
    unsigned goneGraceMs = kDefaultGoneGraceMs;
    // Unmounts a volume; the device node is appended as the last argument.
    std::vector<std::string> unmountCommand = {"udisksctl", "unmount", "--no-user-interaction",
                                               "--block-device"};
};

// The drives of the SCSI generic driver (/sys/class/scsi_generic), their block devices and
// partitions (/sys/block), USB serial numbers and FireWire GUIDs from their sysfs ancestors,
// and the mount table.
class SysfsRegistry : public ScsiRegistry {
public:
    explicit SysfsRegistry(const LinuxPlatformSettings& settings);

    [[nodiscard]] bool MatchDrives(std::vector<spScsiService>& drives) override;
    [[nodiscard]] bool ReadMountTable(std::vector<MountRecord>& records) override;
    [[nodiscard]] bool QuerySpace(const std::string& mountPoint, FileSystemSpace& space) override;
    [[nodiscard]] bool Unmount(const std::string& device, const std::string& mountPoint) override;
    // The SCSI generic nodes as udev announces them.
    spScsiChangeMonitor WatchDrives() override;

    const LinuxPlatformSettings& Settings() const { return mSettings; }

private:
    LinuxPlatformSettings mSettings;
};

} // namespace VarnoScsiLib
