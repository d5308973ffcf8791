/*
 * Holds the registry that the whole process shares and supplies PartitionService, the service of a
 * partition that has a name and nothing else to offer.
 */
#include "scsilib/ScsiPlatform.h"

#include "scsilib/linux/SysfsRegistry.h"

namespace VarnoScsiLib {

namespace {
// The one choice of backend for the process, made at start.
spScsiRegistry& platformRegistry()
{
    static spScsiRegistry registry;
    return registry;
}
} // namespace

spScsiRegistry GetPlatformRegistry()
{
    spScsiRegistry& registry = platformRegistry();
    // Built on first use, so a registry set before that keeps this one from being created; setting
    // an empty one brings it back on the next call.
    if (!registry)
        registry = spScsiRegistry(new SysfsRegistry(LinuxPlatformSettings()));
    return registry;
}

void SetPlatformRegistry(const spScsiRegistry& registry)
{
    platformRegistry() = registry;
}

PartitionService::PartitionService(const std::string& name) : mName(name) {}

bool PartitionService::IsScsiDriver() const
{
    // ScsiEnvironment::Open stops on this answer with NotADrive, before it would ask for a
    // connection.
    return false;
}

bool PartitionService::OpenConnection(spScsiConnection&)
{
    return false;
}

ScsiAccessError PartitionService::LastAccessError() const
{
    ScsiAccessError error;
    error.code = ScsiAccessError::NotADrive;
    return error;
}

bool PartitionService::WholeDiskName(std::string&) const
{
    return false;
}

bool PartitionService::UsbSerialNumber(std::string&) const
{
    return false;
}

bool PartitionService::Guid(long long&) const
{
    return false;
}

bool PartitionService::Partitions(std::vector<spScsiService>& partitions) const
{
    // Having no partitions is a valid answer here, not a failure.
    partitions.clear();
    return true;
}

bool PartitionService::PartitionName(std::string& name) const
{
    name = mName;
    return !mName.empty();
}

} // namespace VarnoScsiLib
