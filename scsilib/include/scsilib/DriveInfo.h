#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "scsilib/ScsiPlatform.h"
#include "sdk/smartpointer"

namespace VarnoScsiLib {

// A device handle: the node name of a drive or a partition.
class DriveEntry {
public:
    explicit DriveEntry(const std::string& entryName = std::string()) : name(entryName) {}
    virtual ~DriveEntry() = default;
    virtual std::string GetDeviceName() const { return name; }

    std::string name;
};

// The entry of this platform: the name and the registry object it stands for (the drive's
// SCSI generic node, an emulated drive, or a partition). The entry holds one reference to it.
class DriveEntryLinux : public DriveEntry {
public:
    DriveEntryLinux(const std::string& entryName, const spScsiService& registryObject)
        : DriveEntry(entryName), service(registryObject)
    {
    }

    spScsiService service;
};

// One partition of a drive.
class DriveVolume {
public:
    DriveVolume() = default;

    // Free bytes on the mounted file system, read afresh from the mount table; the size found
    // at enumeration when the volume is no longer mounted; 0 when the table cannot be read.
    uint64_t GetFreeSpace() const;
    uint64_t GetFreeSpace(ScsiRegistry& registry) const;

    std::string name; // "/dev/" + device name
    VarnoSDK::SmartPtr<DriveEntry> entry;
    std::string mountPoint;
    uint64_t size = 0; // bytes of the mounted file system, 0 when not mounted
    bool mounted = false;
};
typedef VarnoSDK::SmartPtr<DriveVolume> spDriveVolume;

// One discovered drive. Shared by discovery, the window's list and the workers.
class DriveInfo {
public:
    // Takes ownership of `driveEntry` (may be nullptr).
    explicit DriveInfo(DriveEntry* driveEntry) : entry(driveEntry) {}

    std::string vendor;         // INQUIRY vendor, 8 characters
    std::string product;        // INQUIRY product, 16 characters
    std::string vendorSpecific; // 6 bytes from the start of the vendor-specific area
    std::string uniqueID;       // USB serial number or GUID, empty when none
    bool removable = false;
    uint32_t blockCount = 0;
    uint32_t blockSize = 0;
    uint64_t capacity = 0;
    std::list<spDriveVolume> volumes;
    VarnoSDK::SmartPtr<DriveEntry> entry;
};
typedef VarnoSDK::SmartPtr<DriveInfo> spDriveInfo;

// The registry object behind a drive record; empty when the record has no platform entry.
spScsiService GetDriveService(const spDriveInfo& drive);

// Why the last attempt to open a connection to the drive failed (code None when it did not).
ScsiAccessError GetLastAccessError(const spDriveInfo& drive);

// Why the last command sent to the drive failed (code None when it succeeded or none was sent).
ScsiCommandFailure GetLastCommandFailure(const spDriveInfo& drive);

} // namespace VarnoScsiLib
