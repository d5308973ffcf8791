// pellix_vmprobe: what scripts/vmtest runs inside its virtual machine, beside pellixctl, to show
// what discovery made of the kernel's drives and whether the standard commands pass through
// SG_IO. It prints JSON and leaves the judging to the script.
//
//   pellix_vmprobe discover
//   pellix_vmprobe standard INDEX LBA     INQUIRY, READ CAPACITY(10), READ(10) of block 0,
//                                         WRITE(10) and READ(10) of block LBA, ALLOW MEDIUM
//                                         REMOVAL, and one vendor command
//   pellix_vmprobe sgio NODE CDB-HEX LEN  one command straight through SG_IO (LEN bytes in),
//                                         with everything the kernel says about it
//   pellix_vmprobe run-as UID GID PROGRAM ARGS...
//                                         PROGRAM as an ordinary user (no supplementary groups)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "scsilib/DriveInfo.h"
#include "scsilib/ScsiDrivesManager.h"
#include "scsilib/ScsiVarnoVendor.h"
#include "scsilib/linux/SgConnection.h"

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <unistd.h>

using namespace VarnoScsiLib;
using nlohmann::ordered_json;

namespace {

ordered_json statusJson(const ScsiGeneric& commands)
{
    const _ScsiStatus& status = commands.LastStatus();
    ordered_json out;
    out["status"] = status.status;
    out["senseKey"] = status.sense[2] & 0x0F;
    out["asc"] = status.sense[12];
    return out;
}

ordered_json driveJson(int index, const spDriveInfo& drive)
{
    ordered_json out;
    out["index"] = index;
    out["node"] = drive->entry ? drive->entry->GetDeviceName() : "";
    out["vendor"] = drive->vendor;
    out["product"] = drive->product;
    out["uniqueID"] = drive->uniqueID;
    out["removable"] = drive->removable;
    out["blockCount"] = drive->blockCount;
    out["blockSize"] = drive->blockSize;
    out["capacity"] = drive->capacity;
    ordered_json volumes = ordered_json::array();
    for (const spDriveVolume& volume : drive->volumes)
        volumes.push_back({{"name", volume->name},
                           {"mounted", volume->mounted},
                           {"mountPoint", volume->mountPoint},
                           {"size", volume->size},
                           {"free", volume->GetFreeSpace()}});
    out["volumes"] = volumes;
    const ScsiAccessError error = GetLastAccessError(drive);
    out["accessError"] = int(error.code);
    out["accessNode"] = error.node;
    return out;
}

int discover()
{
    ScsiDrivesManager manager;
    const bool identified = manager.Enumerate();
    ordered_json out;
    out["identified"] = identified;
    ordered_json drives = ordered_json::array();
    for (int i = 0; i < manager.GetNbDrives(); ++i)
        drives.push_back(driveJson(i, manager[i]));
    out["drives"] = drives;
    std::printf("%s\n", out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    return 0;
}

int standard(int index, unsigned lba)
{
    ScsiDrivesManager manager;
    (void)manager.Enumerate(); // a failed look-up finds no drive, which is reported just below
    const spDriveInfo drive = manager[index];
    if (!drive) {
        std::fprintf(stderr, "pellix_vmprobe: no drive %d\n", index);
        return 1;
    }
    // Plain standard commands, as any SCSI disk takes them: not the Pellix command set.
    ScsiGeneric commands(drive);
    ordered_json out;

    _InquiryData inquiry;
    const bool inquired = commands.Inquiry(inquiry);
    const uint8_t* bytes = inquiry.bytes;
    out["inquiry"] = {{"ok", inquired},
                      {"vendor", std::string(reinterpret_cast<const char*>(bytes) + 8, 8)},
                      {"product", std::string(reinterpret_cast<const char*>(bytes) + 16, 16)}};

    unsigned blocks = 0, blockSize = 0;
    const bool sized = commands.Capacity(blocks, blockSize);
    out["capacity"] = {{"ok", sized}, {"blocks", blocks}, {"blockSize", blockSize}};

    std::vector<uint8_t> first(512);
    const bool readFirst = commands.Read10(0, 1, first.data(), 512);
    out["readBlock0"] = {{"ok", readFirst},
                         {"bootSignature", readFirst && first[510] == 0x55 && first[511] == 0xAA}};

    std::vector<uint8_t> pattern(512), back(512, 0);
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = uint8_t(0xA5 ^ i ^ (i >> 8));
    const bool wrote = commands.Write10(lba, 1, pattern.data(), 512);
    const bool readBack = wrote && commands.Read10(lba, 1, back.data(), 512);
    out["writeReadBack"] = {{"lba", lba}, {"written", wrote}, {"same", readBack && back == pattern}};

    out["allowMediumRemoval"] = commands.AllowMediumRemoval();

    // A vendor command, which only a Pellix disk's firmware knows.
    ScsiVarnoVendor vendor(drive);
    pellixVolumeInfo_t info;
    std::memset(&info, 0, sizeof info);
    const bool answered = vendor.QueryVolumeInfo(info);
    out["vendorCommand"] = {{"ok", answered}, {"last", statusJson(vendor)}};

    std::printf("%s\n", out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    return 0;
}

// One command through SG_IO on `node`, as the Linux backend issues it, and the kernel's whole
// answer: what the backend's verdict is made of.
int sgio(const std::string& node, const std::string& hex, unsigned length)
{
    std::vector<uint8_t> cdb;
    for (size_t i = 0; i + 2 <= hex.size(); i += 2)
        cdb.push_back(uint8_t(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
    if (cdb.empty() || cdb.size() > 16) {
        std::fprintf(stderr, "pellix_vmprobe: the CDB is 1 to 16 bytes of hex\n");
        return 2;
    }
    const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "pellix_vmprobe: %s: %s\n", node.c_str(), std::strerror(errno));
        return 1;
    }
    std::vector<uint8_t> data(length);
    uint8_t sense[kSgSenseBufferSize] = {};
    sg_io_hdr_t request;
    std::memset(&request, 0, sizeof request);
    request.interface_id = 'S';
    request.dxfer_direction = length ? SG_DXFER_FROM_DEV : SG_DXFER_NONE;
    request.cmd_len = uint8_t(cdb.size());
    request.mx_sb_len = sizeof sense;
    request.dxfer_len = length;
    request.dxferp = length ? data.data() : nullptr;
    request.cmdp = cdb.data();
    request.sbp = sense;
    request.timeout = kDefaultSgTimeoutMs;
    const int rc = SystemSgIo(fd, request);
    const int error = rc < 0 ? errno : 0;
    ::close(fd);
    ordered_json out;
    out["ioctl"] = rc;
    out["errno"] = error;
    out["status"] = request.status;
    out["hostStatus"] = request.host_status;
    out["driverStatus"] = request.driver_status;
    out["resid"] = request.resid;
    out["senseLength"] = request.sb_len_wr;
    out["sense"] = std::vector<int>(sense, sense + request.sb_len_wr);
    out["succeeded"] = SgRequestSucceeded(rc, request, cdb[0]);
    std::printf("%s\n", out.dump(2).c_str());
    return 0;
}

// Drops to `uid`/`gid` and runs the program; returns only when that fails.
int runAs(uid_t uid, gid_t gid, char** argv)
{
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) {
        std::fprintf(stderr, "pellix_vmprobe: cannot become %u:%u: %s\n", unsigned(uid),
                     unsigned(gid), std::strerror(errno));
        return 1;
    }
    ::execvp(argv[0], argv);
    std::fprintf(stderr, "pellix_vmprobe: %s: %s\n", argv[0], std::strerror(errno));
    return 127;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "discover" && argc == 2)
        return discover();
    if (command == "standard" && argc == 4)
        return standard(std::atoi(argv[2]), unsigned(std::strtoul(argv[3], nullptr, 10)));
    if (command == "run-as" && argc >= 5)
        return runAs(uid_t(std::strtoul(argv[2], nullptr, 10)), gid_t(std::strtoul(argv[3], nullptr, 10)),
                     argv + 4);
    if (command == "sgio" && argc == 5)
        return sgio(argv[2], argv[3], unsigned(std::strtoul(argv[4], nullptr, 10)));
    std::fprintf(stderr, "usage: pellix_vmprobe discover | standard INDEX LBA | sgio NODE CDB-HEX LEN | run-as UID GID PROGRAM ARGS...\n");
    return 2;
}
