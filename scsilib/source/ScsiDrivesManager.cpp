/*
 * Builds the list of drives with their volumes, then asks each drive who it is and how large it
 * is. The registry supplies services, which become drive entries, and their partitions are matched
 * against the mount table. Only then does Enumerate send Inquiry and Capacity through a
 * short-lived ScsiGeneric. The vendor and product read there drive the later filtering and the
 * choice of command set, so Enumerate has to run before GetDrivesList or CreateScsiGeneric can
 * match on them.
 */
#include "scsilib/ScsiDrivesManager.h"

#include <cstdio>

#include "scsilib/ScsiCartridge.h"
#include "scsilib/ScsiConstants.h"

namespace VarnoScsiLib {

std::string getUniqueID(const spScsiService& service)
{
    std::string result;
    if (!service)
        return result;
    if (!service->UsbSerialNumber(result))
        result.clear(); // none: the GUID stands for the drive instead
    if (result.empty()) {
        long long guid = 0;
        if (service->Guid(guid)) {
            // The longest 64-bit value takes 20 characters with its sign, so 32 bytes hold any
            // GUID.
            char text[32];
            std::snprintf(text, sizeof text, "%lld", guid);
            result = text;
        }
    }
    return result;
}

bool EnumerateDrives(std::list<spDriveInfo>& drives)
{
    spScsiRegistry registry = GetPlatformRegistry();
    return registry ? EnumerateDrives(*registry, drives) : true;
}

bool EnumerateDrives(ScsiRegistry& registry, std::list<spDriveInfo>& drives)
{
    std::vector<spScsiService> services;
    if (!registry.MatchDrives(services))
        return true;
    for (const spScsiService& service : services) {
        std::string name;
        if (!service->WholeDiskName(name))
            name = "noname";
        spDriveInfo drive(new DriveInfo(new DriveEntryLinux(name, service)));
        drive->uniqueID = getUniqueID(service);
        // One drive whose partitions cannot be listed ends the whole enumeration; drives found
        // before it stay in the list.
        if (!EnumerateVolumes(registry, drive))
            return false;
        drives.push_back(drive);
    }
    return true;
}

bool EnumerateVolumes(spDriveInfo& drive)
{
    spScsiRegistry registry = GetPlatformRegistry();
    return registry && EnumerateVolumes(*registry, drive);
}

bool EnumerateVolumes(ScsiRegistry& registry, spDriveInfo& drive)
{
    if (!drive || !drive->entry)
        return false;
    // Cleared before the service is asked, so a failed refresh leaves no volumes rather than old
    // ones.
    drive->volumes.clear();
    spScsiService service = GetDriveService(drive);
    std::vector<spScsiService> partitions;
    if (!service || !service->Partitions(partitions))
        return false;

    std::vector<MountRecord> mounts;
    // Without a mount table the volumes are still listed, with no mount point filled in.
    const bool haveMounts = registry.ReadMountTable(mounts);
    for (const spScsiService& partition : partitions) {
        std::string bsdName;
        if (!partition || !partition->PartitionName(bsdName))
            continue;
        spDriveVolume volume(new DriveVolume);
        // The name is compared with the device path of the mount records, so sda1 has to become
        // /dev/sda1 first.
        volume->name = "/dev/" + bsdName;
        volume->entry = VarnoSDK::SmartPtr<DriveEntry>(new DriveEntryLinux(volume->name, partition));
        if (haveMounts) {
            // The loop has no early exit: for a device mounted twice, the last record sets the
            // mount point and size.
            for (const MountRecord& record : mounts) {
                if (record.device != volume->name)
                    continue;
                volume->mountPoint = record.mountPoint;
                volume->mounted = !volume->mountPoint.empty();
                FileSystemSpace space;
                volume->size = registry.QuerySpace(record.mountPoint, space)
                                   ? space.blockSize * space.totalBlocks
                                   : 0;
            }
        }
        drive->volumes.push_back(volume);
    }
    return true;
}

void ApplyInquiry(const _InquiryData& data, DriveInfo& drive)
{
    _InquiryData copy = data;
    // This range covers the vendor and product names. Zeros become spaces and padding is kept, so
    // a five-letter vendor is stored as eight characters and later comparisons must include the
    // three spaces.
    for (size_t i = 8; i <= 35; ++i)
        if (copy.bytes[i] == 0)
            copy.bytes[i] = ' ';
    const char* text = reinterpret_cast<const char*>(copy.bytes);
    drive.vendor.assign(text + 8, 8);
    drive.product.assign(text + 16, 16);
    drive.vendorSpecific.assign(text + 36, 6);
    drive.removable = (copy.bytes[1] & 0x80) != 0;
}

ScsiDrivesManager::ScsiDrivesManager() = default;

ScsiDrivesManager::ScsiDrivesManager(const spScsiRegistry& registry) : mRegistry(registry) {}

ScsiDrivesManager::~ScsiDrivesManager()
{
    Clean();
}

bool ScsiDrivesManager::Enumerate()
{
    // The previous list goes first because EnumerateDrives only appends.
    Clean();
    spScsiRegistry registry = mRegistry ? mRegistry : GetPlatformRegistry();
    if (registry && !EnumerateDrives(*registry, mDrives))
        return false;

    bool result = true;
    for (spDriveInfo& drive : mDrives) {
        ScsiGeneric commandSet(drive);
        _InquiryData inquiry;
        if (!commandSet.Inquiry(inquiry)) {
            // The drive stays in the list, without names or capacity.
            result = false;
            continue;
        }
        ApplyInquiry(inquiry, *drive);
        unsigned blockCount = 0, blockSize = 0;
        result = commandSet.Capacity(blockCount, blockSize);
        drive->blockCount = blockCount;
        drive->blockSize = blockSize;
        // Widened before multiplying: 16777216 blocks of 512 bytes are 8589934592 bytes, which
        // would wrap to 0 in 32 bits.
        drive->capacity = result ? uint64_t(blockCount) * blockSize : 0;
    }
    return result;
}

std::list<spDriveInfo> ScsiDrivesManager::GetDrivesList(const std::string& vendor,
                                                        const std::string& product) const
{
    std::list<spDriveInfo> matching;
    for (const spDriveInfo& drive : mDrives) {
        if (vendor.empty() ||
            (drive->vendor == vendor && (product.empty() || drive->product == product)))
            matching.push_back(drive);
    }
    return matching;
}

VarnoSDK::SmartPtr<ScsiGeneric> ScsiDrivesManager::CreateScsiGeneric(const spDriveInfo& drive) const
{
    // Both names must match exactly; a null drive gets the plain command set.
    if (drive && drive->vendor == kPellixVendor && drive->product == kPellixProduct)
        return VarnoSDK::SmartPtr<ScsiGeneric>(new ScsiCartridge(drive));
    return VarnoSDK::SmartPtr<ScsiGeneric>(new ScsiGeneric(drive));
}

spDriveInfo ScsiDrivesManager::operator[](int index) const
{
    if (index < 0 || index >= GetNbDrives())
        return spDriveInfo();
    auto it = mDrives.begin();
    std::advance(it, index);
    return *it;
}

int ScsiDrivesManager::GetNbDrives() const
{
    return int(mDrives.size());
}

void ScsiDrivesManager::Clean()
{
    mDrives.clear();
}

} // namespace VarnoScsiLib
