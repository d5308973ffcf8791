#include "scsilib/linux/SysfsRegistry.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <system_error>
#include <unistd.h>

#include "scsilib/linux/MountTable.h"
#include "scsilib/linux/UdevMonitor.h"
#include "sdk/byteorder.h"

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

// A whole positive decimal number in a one-line attribute.
bool readNumber(const fs::path& path, uint64_t& value)
{
    std::string text;
    if (!readAttribute(path, text) || text.empty() ||
        text.find_first_not_of("0123456789") != std::string::npos || text.size() > 15)
        return false;
    value = std::strtoull(text.c_str(), nullptr, 10);
    return value > 0;
}

// The maximum transfer length of a Block Limits page (VPD 0xB0), in blocks; false when the
// page is not one or does not say (0).
bool blockLimitsMaxTransfer(const uint8_t* page, size_t size, uint64_t& blocks)
{
    if (size < 12 || page[1] != 0xB0 || VarnoSDK::loadBE16(page + 2) < 8)
        return false;
    blocks = VarnoSDK::loadBE32(page + 8);
    return blocks > 0;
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

// The node is there, and so is its SCSI device, not on its way out (the kernel's device
// states "cancel" and "deleted" while it is removed).
bool devicePresent(const std::string& node, const fs::path& deviceDir)
{
    std::error_code ec;
    if (!fs::exists(node, ec) || !fs::is_directory(deviceDir, ec))
        return false;
    std::ifstream stateFile(deviceDir / "state");
    std::string state;
    if (stateFile && std::getline(stateFile, state))
        return state != "cancel" && state != "deleted";
    return true;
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
        SgPresence presence;
        presence.graceMs = mSettings.goneGraceMs;
        presence.present = [node = mNode, device = mDeviceDir] { return devicePresent(node, device); };
        return OpenSgConnection(mNode, mSettings.sgIo, mSettings.timeoutMs, connection, mLastError, presence);
    }

    ScsiAccessError LastAccessError() const override { return mLastError; }

    bool LockPath(std::string& path) const override
    {
        path = mNode;
        return true;
    }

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

    bool MaxTransferLength(uint32_t blockSize, uint64_t& bytes) override
    {
        // The window's disk model and a worker's may open the same drive record on two threads.
        std::lock_guard<std::mutex> lock(mLimitMutex);
        if (!mQueueLimit)
            mQueueLimit = queueLimit();
        if (!mDriveLimitBlocks)
            mDriveLimitBlocks = driveLimitBlocks();
        uint64_t limit = *mQueueLimit;
        if (*mDriveLimitBlocks != 0 && blockSize != 0) {
            const uint64_t drive = *mDriveLimitBlocks * blockSize;
            limit = limit == 0 ? drive : std::min(limit, drive);
        }
        if (limit == 0)
            return false;
        bytes = limit;
        return true;
    }

private:
    // The host's limit for one request to this device, in bytes (0: not found): the block
    // queue's max_sectors_kb, and the SCSI device's max_sectors where the host driver shows
    // it (usb-storage does, also when no disk driver is bound).
    uint64_t queueLimit() const
    {
        uint64_t limit = 0;
        auto take = [&limit](uint64_t bytes) { limit = limit == 0 ? bytes : std::min(limit, bytes); };
        std::string disk;
        uint64_t value = 0;
        if (WholeDiskName(disk)) {
            if (readNumber(mDeviceDir / "block" / disk / "queue" / "max_sectors_kb", value) ||
                readNumber(fs::path(mSettings.sysfsRoot) / "block" / disk / "queue" / "max_sectors_kb", value))
                take(value * 1024);
        }
        if (readNumber(mDeviceDir / "max_sectors", value))
            take(value * 512);
        return limit;
    }

    // The drive's own limit from its Block Limits page, in blocks (0: it does not say). The
    // kernel's copy in sysfs is used when it read the page; otherwise the drive is asked once.
    uint64_t driveLimitBlocks() const
    {
        uint8_t page[64] = {};
        uint64_t blocks = 0;
        {
            std::ifstream in(mDeviceDir / "vpd_pgb0", std::ios::binary);
            if (in) {
                in.read(reinterpret_cast<char*>(page), sizeof page);
                return blockLimitsMaxTransfer(page, size_t(in.gcount()), blocks) ? blocks : 0;
            }
        }
        const int fd = ::open(mNode.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return 0;
        uint8_t cdb[6] = {0x12, 0x01, 0xB0, 0x00, sizeof page, 0x00};
        uint8_t sense[kSgSenseBufferSize] = {};
        sg_io_hdr_t request;
        std::memset(&request, 0, sizeof request);
        request.interface_id = 'S';
        request.dxfer_direction = SG_DXFER_FROM_DEV;
        request.cmd_len = sizeof cdb;
        request.mx_sb_len = sizeof sense;
        request.dxfer_len = sizeof page;
        request.dxferp = page;
        request.cmdp = cdb;
        request.sbp = sense;
        // A drive that does not know the page answers at once; one that never answers must
        // not hold up the opening of the disk for long.
        request.timeout = std::min(mSettings.timeoutMs, 5000u);
        const int rc = mSettings.sgIo(fd, request);
        ::close(fd);
        if (!SgRequestSucceeded(rc, request, cdb[0]) || request.resid < 0 ||
            unsigned(request.resid) > sizeof page)
            return 0;
        return blockLimitsMaxTransfer(page, sizeof page - unsigned(request.resid), blocks) ? blocks : 0;
    }

    LinuxPlatformSettings mSettings;
    std::string mNode;
    fs::path mSysfsRoot;
    fs::path mDeviceDir;
    ScsiAccessError mLastError;
    std::mutex mLimitMutex;
    std::optional<uint64_t> mQueueLimit;
    std::optional<uint64_t> mDriveLimitBlocks;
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

namespace VarnoScsiLib {

spScsiChangeMonitor SysfsRegistry::WatchDrives()
{
    return spScsiChangeMonitor(new UdevMonitor);
}

} // namespace VarnoScsiLib
