/*
 * Looks up the service behind a drive to report its last access error and command failure, and
 * works out a volume's free space from the mount table.
 */
#include "scsilib/DriveInfo.h"

namespace VarnoScsiLib {

spScsiService GetDriveService(const spDriveInfo& drive)
{
    if (!drive || !drive->entry)
        return spScsiService();
    // The cast gives null for an entry of another kind, which then counts as having no service.
    const DriveEntryLinux* entry = dynamic_cast<const DriveEntryLinux*>(GetImpl(drive->entry));
    return entry ? entry->service : spScsiService();
}

ScsiAccessError GetLastAccessError(const spDriveInfo& drive)
{
    spScsiService service = GetDriveService(drive);
    if (!service) {
        ScsiAccessError error;
        error.code = ScsiAccessError::NotADrive;
        return error;
    }
    return service->LastAccessError();
}

ScsiCommandFailure GetLastCommandFailure(const spDriveInfo& drive)
{
    spScsiService service = GetDriveService(drive);
    // ScsiEnvironment hands command outcomes to the service, so they can be read here without the
    // object that sent the command.
    return service ? service->LastCommandFailure() : ScsiCommandFailure();
}

uint64_t DriveVolume::GetFreeSpace() const
{
    spScsiRegistry registry = GetPlatformRegistry();
    return registry ? GetFreeSpace(*registry) : 0;
}

uint64_t DriveVolume::GetFreeSpace(ScsiRegistry& registry) const
{
    const std::string device = entry ? entry->GetDeviceName() : name;
    std::vector<MountRecord> records;
    if (!registry.ReadMountTable(records) || records.empty())
        return 0;
    for (const MountRecord& record : records) {
        if (record.device != device)
            continue;
        FileSystemSpace space;
        if (!registry.QuerySpace(record.mountPoint, space))
            return 0;
        // The first record for the device decides: 4096-byte blocks with 1000 free give 4096000
        // bytes.
        return space.blockSize * space.freeBlocks;
    }
    return size;
}

} // namespace VarnoScsiLib
