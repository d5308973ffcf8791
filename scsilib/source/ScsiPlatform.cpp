#include "ScsiPlatform.h"

#include "SysfsRegistry.h"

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
    if (!registry)
        registry = spScsiRegistry(new SysfsRegistry(LinuxPlatformSettings()));
    return registry;
}

void SetPlatformRegistry(const spScsiRegistry& registry)
{
    platformRegistry() = registry;
}

} // namespace VarnoScsiLib
