#include "pellixctl/disk_report.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "iodevice/FileIODevice.h"
#include "updater/core/UpdaterRules.h"
#include "pellixctl/parse.h"
#include "sdk/printable.h"
#include "pellixctl/words.h"

namespace pellixctl {

using namespace VarnoPellix;

bool describeDisk(PellixDrive& drive, DiskReport& report)
{
    DiskReport r;
    if (!readDiskFacts(drive, r))
        return false;
    report = std::move(r);
    return true;
}

std::string infoLabel(InfoLabel label)
{
    // The switch has no default, so a compiler that warns about unhandled enum values can point
    // out a label added without its words.
    switch (label) {
    case InfoLabel::DeviceName: return say(Words::tr("Device name", "info: a label of the table"));
    case InfoLabel::Mac: return say(Words::tr("MAC address", "info: a label of the table"));
    case InfoLabel::Firmware: return say(Words::tr("Firmware", "info: a label of the table"));
    case InfoLabel::Dhcp: return say(Words::tr("DHCP", "info: a label of the table"));
    case InfoLabel::Address: return say(Words::tr("Address", "info: a label of the table (the IP address)"));
    case InfoLabel::Netmask: return say(Words::tr("Netmask", "info: a label of the table"));
    case InfoLabel::Gateway: return say(Words::tr("Gateway", "info: a label of the table"));
    case InfoLabel::Wins: return say(Words::tr("WINS", "info: a label of the table"));
    case InfoLabel::Dns: return say(Words::tr("DNS servers", "info: a label of the table"));
    case InfoLabel::Users: return say(Words::tr("Users", "info: a label of the table"));
    case InfoLabel::Damage: return say(Words::tr("Damage", "info: a label of the table (the layout's damage)"));
    case InfoLabel::Warning: return say(Words::tr("Warning", "info: a label of the table"));
    case InfoLabel::Drive: return say(Words::tr("Drive:", "info: a label of the table"));
    case InfoLabel::Package: return say(Words::tr("Package:", "info: a label of the table"));
    case InfoLabel::Signature: return say(Words::tr("Signature:", "info: a label of the table"));
    case InfoLabel::BackupOf: return say(Words::tr("Backup of:", "info: a label of the table (the disk a backup was made of)"));
    case InfoLabel::Made: return say(Words::tr("Made:", "info: a label of the table (when a backup was made)"));
    case InfoLabel::Backup: return say(Words::tr("Backup:", "info: a label of the table"));
    }
    return {};
}

// Every label of info shares one column, as wide as the longest label in the user's language
// and two blanks (fourteen characters at least, the width the English labels are set in).
size_t infoLabelWidth()
{
    // Worked out once: the language is chosen when the program starts, before anything is
    // printed, and every line of info asks for it.
    static const size_t width = [] {
        size_t widest = 0;
        // Walks the labels by number from 0 through Backup. The measure relies on Backup having
        // the highest value and on no gaps below it; a label numbered after it would not count
        // towards the width.
        for (int label = 0; label <= int(InfoLabel::Backup); ++label)
            widest = std::max(widest, characterCount(infoLabel(InfoLabel(label))));
        // The longest English labels, such as "Device name", have 11 characters, which gives 13,
        // so the minimum of 14 wins. A translated label of 15 characters would widen the column to
        // 17.
        return std::max<size_t>(14, widest + 2);
    }();
    return width;
}

// The value is added as it stands, so text that comes from the disk, such as its name, has to pass
// through printable before it gets here.
std::string infoLine(InfoLabel label, const std::string& value)
{
    return padRight(infoLabel(label), infoLabelWidth()) + value + "\n";
}

// Builds the whole table as one string and prints nothing itself. The damage and warning lines
// appear only when there is something to tell, while empty DNS and user lists still get a line
// saying none.
std::string diskReportText(const DiskReport& r)
{
    std::string out;
    auto line = [&](InfoLabel label, const std::string& value) { out += infoLine(label, value); };
    const std::string none = say(Words::tr("none", "info: no DNS servers, no users"));
    line(InfoLabel::DeviceName, printable(r.name));
    line(InfoLabel::Mac, r.mac);
    line(InfoLabel::Firmware, r.version == kNoVersion ? say(Words::tr("unknown", "info: the firmware version"))
                                                      : formatVersion(r.version));
    line(InfoLabel::Dhcp, r.dhcp ? say(Words::tr("on", "info: DHCP")) : say(Words::tr("off", "info: DHCP")));
    line(InfoLabel::Address, r.address);
    line(InfoLabel::Netmask, r.netmask);
    line(InfoLabel::Gateway, r.gateway);
    line(InfoLabel::Wins, r.wins);
    std::string dns;
    for (const std::string& server : r.dns)
        dns += (dns.empty() ? "" : ", ") + server;
    line(InfoLabel::Dns, dns.empty() ? none : dns);
    line(InfoLabel::Users, r.users.empty() ? none : std::to_string(r.users.size()));
    const std::string readOnly = say(Words::tr("(read-only)", "info: after a user's name"));
    for (const DiskUser& user : r.users)
        out += "  " + printable(user.name) + (user.readOnly ? "  " + readOnly : "") + "\n";
    // The layout's columns: the role names are the disk's own words and stay as they are; the
    // headings take the user's language and widen their columns when they need more room.
    const std::string role = say(Words::tr("role", "info: a heading of the layout table, the partition's role"));
    const std::string first = say(Words::tr("first block", "info: a heading of the layout table"));
    const std::string blocks = say(Words::tr("blocks", "info: a heading of the layout table, the number of blocks"));
    // Widths are counted in characters, as for the labels, and not in bytes, so that headings with
    // accented letters still line up. The rows below must use these same three widths.
    const size_t roleWidth = std::max<size_t>(8, characterCount(role));
    const size_t firstWidth = std::max<size_t>(12, characterCount(first));
    const size_t blocksWidth = std::max<size_t>(12, characterCount(blocks));
    out += say(Words::tr("Layout", "info: the heading of the layout table")) + "\n";
    out += "   #  " + padRight(role, roleWidth) + " " + padLeft(first, firstWidth) + " " + padLeft(blocks, blocksWidth) + "\n";
    for (const DiskRole& entry : r.layout) {
        char index[8];
        // Gives six characters for numbers up to 99, the same as the "   #  " of the heading: role
        // 4 becomes "   4  ". The buffer has room for one digit more and the closing null.
        std::snprintf(index, sizeof index, "  %2d  ", int(entry.role));
        out += index + padRight(roleName(entry.role), roleWidth) + " "
               + padLeft(std::to_string(entry.firstBlock), firstWidth) + " "
               + padLeft(std::to_string(entry.blockCount), blocksWidth) + "\n";
    }
    if (r.damage.problem != layoutDamage_t::ldNone)
        line(InfoLabel::Damage, describeLayoutDamage(r.damage).toStdString() + " "
                                    + say(Words::tr("Update and reset are refused.", "info: after the layout's damage")));
    if (!r.interrupted.empty())
        line(InfoLabel::Warning, r.interrupted);
    return out;
}

namespace {

// One end of a layout problem as a JSON object: its block range and a word for what lies there.
// The kind akNone gives JSON null instead, dropping the range already set.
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
    static const char* const problems[] = {"none", "outside", "empty", "overlap", "table"};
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
        {"interruption", r.interruption},
    };
}

const char* roleName(_partType role)
{
    return diskRoleName(role);
}

// Only the DeviceOpen failure gets words of its own, because on an attached drive it means raw
// mode was refused; other failures share the general description.
std::string describeDriveOpenFailure(openFailure_e why)
{
    if (why == openFailure_e::DeviceOpen)
        return say(Words::tr("the drive refused raw mode (the vendor command that opens its sectors): not a Pellix "
                             "disk, or its firmware does not answer as one"));
    return describeOpenFailure(why);
}

std::string describeImageOpenFailure(openFailure_e why, int systemError)
{
    std::string text = describeOpenFailure(why);
    // The system's reason is added only when opening the device itself failed and left an error
    // number: ENOENT, for example, adds " (No such file or directory)".
    if (why == openFailure_e::DeviceOpen && systemError != 0)
        text += std::string(" (") + std::strerror(systemError) + ")";
    return text;
}

// Sets drive only on success and why only on failure. The checks run from the plainest reason to
// the most general, so the user gets the most exact words that apply.
bool openImageDisk(const std::string& path, std::unique_ptr<PellixDrive>& drive, std::string& why)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        why = std::strerror(errno);
        return false;
    }
    // Tested before the access check, which a writable folder would pass.
    if (S_ISDIR(st.st_mode)) {
        why = say(Words::tr("is a folder, not a disk image", "after a file's name"));
        return false;
    }
    // The disk model opens its device for reading and writing; say so plainly rather than
    // leave the bare system error of the open.
    if (::access(path.c_str(), R_OK | W_OK) != 0) {
        why = say(Words::tr("cannot be opened for reading and writing: %1", "after a file's name; %1 is the system's reason"),
                  std::strerror(errno));
        return false;
    }
    // The plain pointer is kept beside the one handed to the drive, so that the device's last
    // error can still be asked for after a failed open. It may be used only while disk is alive.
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
