#include "SysfsRegistry.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "MountTable.h"

namespace fs = std::filesystem;

namespace VarnoScsiLib {

namespace {

// The text of a one-line sysfs attribute without trailing blanks and newline.
bool readAttribute(const fs::path& path, std::string& value)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    value = text;
    return true;
}

bool pathExists(const fs::path& path)
{
    std::error_code ec;
    return fs::exists(path, ec);
}

// The number after the last non-digit of a name ("sg12" -> 12), for natural ordering.
unsigned long trailingNumber(const std::string& name)
{
    size_t i = name.size();
    while (i > 0 && name[i - 1] >= '0' && name[i - 1] <= '9')
        --i;
    return i < name.size() ? std::strtoul(name.c_str() + i, nullptr, 10) : 0;
}

fs::path canonicalOrSame(const fs::path& path)
{
    std::error_code ec;
    fs::path resolved = fs::canonical(path, ec);
    return ec ? path : resolved;
}

// Walks from `start` up to (not including) `root`, returning the first directory for which
// `accept` holds.
template <class Accept>
bool findAncestor(const fs::path& start, const fs::path& root, Accept accept, fs::path& found)
{
    for (fs::path dir = start; !dir.empty() && dir != root && dir != dir.root_path();
         dir = dir.parent_path()) {
        if (accept(dir)) {
            found = dir;
            return true;
        }
    }
    return false;
}

// A drive: its SCSI generic node and its device directory in sysfs.
class SysfsDrive : public ScsiService {
public:
    SysfsDrive(const LinuxPlatformSettings& settings, const std::string& sgName)
        : mSettings(settings),
          mNode((fs::path(settings.devRoot) / sgName).string()),
          mSysfsRoot(canonicalOrSame(settings.sysfsRoot)),
          mDeviceDir(canonicalOrSame(fs::path(settings.sysfsRoot) / "class" / "scsi_generic" /
                                     sgName / "device"))
    {
    }

    bool IsScsiDriver() const override { return true; }

    bool OpenConnection(spScsiConnection& connection) override
    {
        return OpenSgConnection(mNode, mSettings.sgIo, mSettings.timeoutMs, connection, mLastError);
    }

    ScsiAccessError LastAccessError() const override { return mLastError; }

    bool WholeDiskName(std::string& name) const override
    {
        std::vector<std::string> disks;
        std::error_code ec;
        for (const auto& item : fs::directory_iterator(mDeviceDir / "block", ec))
            disks.push_back(item.path().filename().string());
        if (disks.empty())
            return false;
        std::sort(disks.begin(), disks.end());
        name = disks.front();
        return true;
    }

    bool UsbSerialNumber(std::string& serial) const override
    {
        // Only the nearest USB device is the disk itself. Hubs above it, and the controller's
        // root hub, carry serials of their own (a root hub's is its controller's PCI name), so
        // a disk without a serial must not borrow one from them.
        fs::path usb;
        auto isUsbDevice = [](const fs::path& dir) { return pathExists(dir / "idVendor"); };
        return findAncestor(mDeviceDir, mSysfsRoot, isUsbDevice, usb) &&
               readAttribute(usb / "serial", serial);
    }

    bool Guid(long long& guid) const override
    {
        fs::path node;
        std::string text;
        auto hasGuid = [](const fs::path& dir) { return pathExists(dir / "guid"); };
        if (!findAncestor(mDeviceDir, mSysfsRoot, hasGuid, node) ||
            !readAttribute(node / "guid", text) || text.empty())
            return false;
        // FireWire writes its GUID as 0x-prefixed hex; the whole text must be the number.
        char* end = nullptr;
        errno = 0;
        const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
        if (errno != 0 || end == text.c_str() || *end != '\0' || text[0] == '-')
            return false;
        guid = static_cast<long long>(value);
        return true;
    }

    bool Partitions(std::vector<spScsiService>& partitions) const override
    {
        partitions.clear();
        std::string disk;
        if (!WholeDiskName(disk))
            return true; // no block device below the drive: nothing to list
        const fs::path diskDir = fs::path(mSettings.sysfsRoot) / "block" / disk;
        std::error_code ec;
        fs::directory_iterator it(diskDir, ec);
        if (ec)
            return false;
        std::vector<std::pair<unsigned long, std::string>> found;
        for (const auto& item : it) {
            std::string number;
            if (!readAttribute(item.path() / "partition", number))
                continue;
            found.emplace_back(std::strtoul(number.c_str(), nullptr, 10),
                               item.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        for (const auto& [number, name] : found)
            partitions.push_back(spScsiService(new PartitionService(name)));
        return true;
    }

    bool PartitionName(std::string&) const override { return false; }

private:
    LinuxPlatformSettings mSettings;
    std::string mNode;
    fs::path mSysfsRoot;
    fs::path mDeviceDir;
    ScsiAccessError mLastError;
};

} // namespace

SysfsRegistry::SysfsRegistry(const LinuxPlatformSettings& settings) : mSettings(settings) {}

bool SysfsRegistry::MatchDrives(std::vector<spScsiService>& drives)
{
    drives.clear();
    const fs::path classDir = fs::path(mSettings.sysfsRoot) / "class" / "scsi_generic";
    std::error_code ec;
    fs::directory_iterator it(classDir, ec);
    if (ec)
        return false;
    std::vector<std::string> names;
    for (const auto& item : it)
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const unsigned long na = trailingNumber(a), nb = trailingNumber(b);
        return na != nb ? na < nb : a < b;
    });
    for (const std::string& name : names) {
        const fs::path device = classDir / name / "device";
        std::string type, vendor;
        if (!readAttribute(device / "type", type) || type != "0")
            continue; // direct-access devices only
        if (!mSettings.vendorPrefix.empty() &&
            (!readAttribute(device / "vendor", vendor) ||
             vendor.compare(0, mSettings.vendorPrefix.size(), mSettings.vendorPrefix) != 0))
            continue;
        drives.push_back(spScsiService(new SysfsDrive(mSettings, name)));
    }
    return true;
}

bool SysfsRegistry::ReadMountTable(std::vector<MountRecord>& records)
{
    return ReadMountsFile(mSettings.mountTable, records);
}

bool SysfsRegistry::QuerySpace(const std::string& mountPoint, FileSystemSpace& space)
{
    return QueryFileSystemSpace(mountPoint, space);
}

bool SysfsRegistry::Unmount(const std::string& device, const std::string&)
{
    return RunProgram(mSettings.unmountCommand, device);
}

} // namespace VarnoScsiLib
