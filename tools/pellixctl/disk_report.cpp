#include "pellixctl/disk_report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "iodevice/FileIODevice.h"
#include "updater/core/UpdaterRules.h"
#include "pellixctl/parse.h"
#include "sdk/printable.h"

namespace pellixctl {

using namespace VarnoPellix;

bool describeDisk(PellixDrive& drive, DiskReport& report)
{
    auto conf = drive.getNetworkConfiguration();
    auto users = drive.getUserDB();
    if (!drive.isOpen() || !conf || !users)
        return false;
    DiskReport r;
    if (!drive.getName(r.name) || !drive.getMACAddress(r.mac) || !drive.getVersion(&r.version))
        return false;
    r.dhcp = conf->isDHCP();
    r.address = conf->getAddress().getIPAddressAsString();
    r.netmask = conf->getNetmask().getIPAddressAsString();
    r.gateway = conf->getGateway().getIPAddressAsString();
    r.wins = conf->getWINS().getIPAddressAsString();
    for (const VarnoSDK::IPAddress& server : conf->getDNSList())
        r.dns.push_back(server.getIPAddressAsString());
    for (const UserEntry* user : users->getEntries())
        r.users.push_back({user->getName(), user->isReadOnly()});
    for (const auto& [role, range] : drive.getLayout())
        r.layout.push_back({role, range.startBlock, range.nbBlocks});
    r.damage = drive.getLayoutDamage();
    report = std::move(r);
    return true;
}

std::string diskReportText(const DiskReport& r)
{
    std::string out;
    auto line = [&](const char* label, const std::string& value) {
        char head[32];
        std::snprintf(head, sizeof head, "%-14s", label);
        out += head + value + "\n";
    };
    line("Device name", printable(r.name));
    line("MAC address", r.mac);
    line("Firmware", r.version == kNoVersion ? std::string("unknown") : formatVersion(r.version));
    line("DHCP", r.dhcp ? "on" : "off");
    line("Address", r.address);
    line("Netmask", r.netmask);
    line("Gateway", r.gateway);
    line("WINS", r.wins);
    std::string dns;
    for (const std::string& server : r.dns)
        dns += (dns.empty() ? "" : ", ") + server;
    line("DNS servers", dns.empty() ? "none" : dns);
    line("Users", r.users.empty() ? "none" : std::to_string(r.users.size()));
    for (const DiskUser& user : r.users)
        out += "  " + printable(user.name) + (user.readOnly ? "  (read-only)" : "") + "\n";
    out += "Layout\n   #  role      first block       blocks\n";
    for (const DiskRole& role : r.layout) {
        char row[96];
        std::snprintf(row, sizeof row, "  %2d  %-8s %12llu %12llu\n", int(role.role), roleName(role.role),
                      static_cast<unsigned long long>(role.firstBlock),
                      static_cast<unsigned long long>(role.blockCount));
        out += row;
    }
    if (r.damage.problem != layoutDamage_t::ldNone)
        line("Damage", describeLayoutDamage(r.damage).toStdString() + " Update and reset are refused.");
    if (!r.interrupted.empty())
        line("Warning", r.interrupted);
    return out;
}

namespace {

nlohmann::json areaJson(const layoutArea_t& area)
{
    nlohmann::json out{{"firstBlock", area.range.startBlock}, {"blockCount", area.range.nbBlocks}};
    switch (area.kind) {
    case layoutArea_t::akRole: out["area"] = roleName(area.role); break;
    case layoutArea_t::akExtendedRecord: out["area"] = "ebr"; break;
    case layoutArea_t::akOtherPartition: out["area"] = "partition"; break;
    case layoutArea_t::akDiskEnd: out["area"] = "end"; break;
    case layoutArea_t::akNone: return nullptr;
    }
    return out;
}

nlohmann::json damageJson(const layoutDamage_t& damage)
{
    static const char* const problems[] = {"none", "outside", "empty", "overlap"};
    if (damage.problem == layoutDamage_t::ldNone)
        return nullptr;
    return {{"problem", problems[damage.problem]},
            {"area", areaJson(damage.area)},
            {"other", areaJson(damage.other)},
            {"text", describeLayoutDamage(damage).toStdString()}};
}

} // namespace

nlohmann::json diskReportJson(const DiskReport& r)
{
    nlohmann::json users = nlohmann::json::array();
    for (const DiskUser& user : r.users)
        users.push_back({{"name", user.name}, {"readOnly", user.readOnly}});
    nlohmann::json layout = nlohmann::json::array();
    for (const DiskRole& role : r.layout)
        layout.push_back({{"index", int(role.role)},
                          {"role", roleName(role.role)},
                          {"firstBlock", role.firstBlock},
                          {"blockCount", role.blockCount}});
    return {
        {"name", r.name},
        {"mac", r.mac},
        {"version", r.version == kNoVersion ? nlohmann::json(nullptr) : nlohmann::json(formatVersion(r.version))},
        {"dhcp", r.dhcp},
        {"address", r.address},
        {"netmask", r.netmask},
        {"gateway", r.gateway},
        {"wins", r.wins},
        {"dns", r.dns},
        {"users", users},
        {"layout", layout},
        {"layoutDamage", damageJson(r.damage)},
        {"interrupted", r.interrupted.empty() ? nlohmann::json(nullptr) : nlohmann::json(r.interrupted)},
    };
}

const char* roleName(_partType role)
{
    static const char* const names[kPellixRoleCount] = {"mbr",    "map",    "netconf", "userdb", "dos1",
                                                        "kernel", "rootfs", "conflog", "logon",  "dos6"};
    return role >= 0 && role < kPellixRoleCount ? names[role] : "unknown";
}

std::string describeDriveOpenFailure(openFailure_e why)
{
    if (why == openFailure_e::DeviceOpen)
        return "the drive refused raw mode (the vendor command that opens its sectors): not a Pellix disk, "
               "or its firmware does not answer as one";
    return describeOpenFailure(why);
}

std::string describeImageOpenFailure(openFailure_e why, int systemError)
{
    std::string text = describeOpenFailure(why);
    if (why == openFailure_e::DeviceOpen && systemError != 0)
        text += std::string(" (") + std::strerror(systemError) + ")";
    return text;
}

bool openImageDisk(const std::string& path, std::unique_ptr<PellixDrive>& drive, std::string& why)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        why = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        why = "is a folder, not a disk image";
        return false;
    }
    // The disk model opens its device for reading and writing; say so plainly rather than
    // leave the bare system error of the open.
    if (::access(path.c_str(), R_OK | W_OK) != 0) {
        why = std::string("cannot be opened for reading and writing: ") + std::strerror(errno);
        return false;
    }
    auto* file = new VarnoIODevice::FileIODevice(path, kPellixBlockSize);
    auto disk = std::make_unique<PellixDrive>(VarnoIODevice::spBaseIODevice(file));
    if (const pellixResult_t opened = disk->openDevice(); !opened) {
        why = describeImageOpenFailure(opened.error, file->lastError());
        return false;
    }
    drive = std::move(disk);
    return true;
}

} // namespace pellixctl
