/*
 * Builds the list of attached disks and narrows a user's words down to one disk or one package.
 * The scan turns each inventory entry into a record that carries either what was read from the
 * disk or a sentence saying why it could not be used, and adds any interrupted operation found in
 * the history. Selection then works on that list alone, without touching the drives again.
 * Functions that can fail return false and leave a message for the user in `why`.
 */
#include "pellixctl/drives.h"

#include <cctype>
#include <cstring>
#include <sys/stat.h>

#include "updater/core/DiskInventory.h"
#include "updater/core/DiskLock.h"
#include "emulator/EmulatedPlatform.h"
#include "updater/core/OperationHistory.h"
#include "updater/core/UpdaterRules.h"
#include "pellix/PellixDrive.h"
#include "scsilib/ScsiConstants.h"
#include "scsilib/ScsiDrivesManager.h"
#include "package/cPellixPkg.h"
#include "pellixctl/release_notes.h"
#include "pellixctl/disk_report.h"
#include "pellixctl/package_messages.h"
#include "pellixctl/words.h"

namespace pellixctl {

using namespace VarnoScsiLib;

// The static flag makes the choice of platform last for the process: after one success, later
// calls return at once and ignore their options. A failed attempt leaves the flag unset, so a
// later call tries again.
bool attachDrives(const GlobalOptions& options, std::string& why)
{
    static bool chosen = false;
    if (chosen)
        return true;
    VarnoEmulator::AttachFailure failure;
    if (!VarnoEmulator::installPlatformFromEnvironment(options.emulate, &failure)) {
        why = VarnoEmulator::describeAttachFailure(failure);
        return false;
    }
    chosen = true;
    return true;
}

// An empty result means that no access error is recorded for the drive; findDisks relies on this
// to fall back to a message of its own.
std::string describeAccessProblem(const spDriveInfo& drive)
{
    const ScsiAccessError error = GetLastAccessError(drive);
    const std::string node = printable(error.node);
    switch (error.code) {
    case ScsiAccessError::None:
        return "";
    case ScsiAccessError::NotADrive:
        return say(Words::tr("it is not a SCSI drive that can be opened"));
    case ScsiAccessError::PermissionDenied:
        return say(Words::tr("permission denied opening %1: to get access, install the Pellix access rule (the "
                             "pellix-updater package installs it, the updater offers it at start), join the group "
                             "that owns %1 (usually \"disk\"), or run pellixctl with sudo"),
                   node);
    case ScsiAccessError::NoDevice:
        return say(Words::tr("%1 is gone (was the disk unplugged?)"), node);
    case ScsiAccessError::Busy:
        return say(Words::tr("%1 is in use by another program"), node);
    // Leaves the switch for the errno text below, as would a code that has no case here.
    case ScsiAccessError::Other:
        break;
    }
    return say(Words::tr("cannot open %1: %2"), node, std::strerror(error.sysError));
}

// Returns an empty string for None and Other alike, so a caller that needs a sentence must supply
// its own for those.
std::string describeCommandFailure(const spDriveInfo& drive)
{
    const ScsiCommandFailure failure = GetLastCommandFailure(drive);
    switch (failure.code) {
    case ScsiCommandFailure::Unplugged:
        return say(Words::tr("the disk was unplugged"));
    case ScsiCommandFailure::NotAnswering:
        return say(Words::tr("the disk stopped answering"));
    case ScsiCommandFailure::Rejected:
        return say(Words::tr("the system refused a command to the disk: %1"), std::strerror(failure.sysError));
    case ScsiCommandFailure::None:
    case ScsiCommandFailure::Other:
        break;
    }
    return "";
}

// The identity is taken by value because its name and MAC are overwritten before the lookup. With
// no interrupted operation for this disk, the result is a default DiskInterruption.
DiskInterruption interruptionOf(const std::vector<OperationHistory::Entry>& history,
                                OperationHistory::DiskIdentity identity, const std::string& name,
                                const std::string& mac)
{
    identity.name = QString::fromStdString(name);
    identity.mac = QString::fromStdString(mac);
    DiskInterruption out;
    const std::optional<OperationHistory::Entry> entry = OperationHistory::interruptedOperation(history, identity);
    if (!entry)
        return out;
    out.words = OperationHistory::describeInterruption(*entry).toStdString();
    // An empty value becomes JSON null instead of "", so that an absent value has a single form in
    // the output.
    const auto text = [](const QString& value) {
        return value.isEmpty() ? nlohmann::json(nullptr) : nlohmann::json(value.toStdString());
    };
    // Times are converted to UTC with milliseconds: noon at UTC+2 is written as T10:00:00.000Z.
    const auto time = [&](const QDateTime& when) {
        return when.isValid() ? text(when.toUTC().toString(Qt::ISODateWithMs)) : nlohmann::json(nullptr);
    };
    const bool update = entry->start.operation == QLatin1String("update");
    // An entry may have a start and no end record, so `end` is tested before it is read. The step
    // and cause below depend on this flag for the same reason.
    const bool failed = entry->end && entry->end->failure.failed();
    // Stays an empty array, not null, when there is no end record.
    nlohmann::json images = nlohmann::json::array();
    if (entry->end)
        for (const QString& image : entry->end->images)
            images.push_back(image.toStdString());
    // Every key is present whatever the operation, with null where a value does not apply; the
    // version, for example, is given only for an update.
    out.json = {
        {"operation", entry->start.operation.toStdString()},
        {"version", update ? text(versionText(uint8_t(entry->start.packageVersion))) : nlohmann::json(nullptr)},
        {"ended", bool(entry->end)},
        {"started", time(entry->started)},
        {"stopped", entry->ended ? time(*entry->ended) : nlohmann::json(nullptr)},
        {"step", failed ? text(entry->end->failure.step) : nlohmann::json(nullptr)},
        {"cause", failed ? text(causeName(entry->end->failure.cause)) : nlohmann::json(nullptr)},
        {"imagesWritten", images},
    };
    return out;
}

// Trouble with a single disk does not fail the scan: the disk stays in the list with its `problem`
// filled in, and the result is true.
bool findDisks(std::vector<AttachedDisk>& disks, std::string& why)
{
    disks.clear();
    const std::vector<OperationHistory::Entry> history = OperationHistory::readAll();
    ScsiDrivesManager manager;
    // An incomplete inventory only says that the last drive did not answer; the drives are all
    // listed.
    const DiskInventory inventory = takeDiskInventory(manager);
    for (const InventoryDisk& found : inventory.disks) {
        AttachedDisk disk;
        // Taken before the push, so the index equals the position in the vector: 0 for the first
        // disk. selectDisk uses a typed index directly as that position.
        disk.index = int(disks.size());
        disk.drive = found.drive;
        disk.node = found.node;
        disk.uniqueID = found.uniqueID;
        disk.opened = found.opened;
        disk.name = found.name;
        disk.mac = found.mac;
        disk.version = found.version;
        disk.versionKnown = found.versionKnown;
        // The branches run from the least known drive to the fully opened one, and their order
        // matters: a busy drive must be caught before the tests of `opened`, or it would be
        // reported as an open failure.
        if (!found.identified) {
            disk.problem = describeAccessProblem(found.drive);
            if (disk.problem.empty())
                disk.problem = say(Words::tr("the drive did not answer the identification (INQUIRY)"));
        } else if (found.busy) {
            // Its commands would interleave with those of the program that holds it.
            disk.busy = true;
            disk.problem = say(Words::tr("busy: another program is updating it"));
        } else if (!found.opened && found.openFailure == VarnoPellix::openFailure_e::None) {
            disk.layoutDamaged = !found.layoutSound;
            disk.problem = say(Words::tr("its name or MAC address cannot be read"));
        } else if (!found.opened) {
            // The access error comes first because it names the device node and, for denied
            // permission, the remedy; the open failure is used only when no access error is
            // recorded.
            disk.problem = describeAccessProblem(found.drive);
            if (disk.problem.empty())
                disk.problem = describeDriveOpenFailure(found.openFailure);
        } else {
            disk.layoutDamaged = !found.layoutSound;
            // Only an opened disk is looked up in the history, since the lookup needs the name and
            // MAC address read from it.
            const DiskInterruption interruption =
                interruptionOf(history, OperationHistory::driveIdentity(found.drive), disk.name, disk.mac);
            disk.interrupted = interruption.words;
            disk.interruption = interruption.json;
        }
        disks.push_back(disk);
    }
    why.clear();
    return true;
}

namespace {

std::string lower(std::string text)
{
    // The cast is needed because std::tolower is undefined for negative values, which a plain char
    // above 0x7F can have.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A MAC address reduced to its twelve hexadecimal digits in lower case.
std::string macDigits(const std::string& text)
{
    // "00:1A:2B-3c4d5e" gives "001a2b3c4d5e". Any other character, or a count other than twelve,
    // gives an empty string, which callers must read as "not a MAC address".
    std::string digits;
    for (char c : lower(text))
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits += c;
        else if (c != ':' && c != '-')
            return "";
    return digits.size() == 12 ? digits : "";
}

// The limit of five digits keeps std::stoul in selectDisk within range; "123456" is therefore
// looked up as a name or ID, not as an index.
bool isIndex(const std::string& text)
{
    return !text.empty() && text.size() < 6 &&
           text.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

// `which` is written only when the result is true. `several`, which may be null, tells a choice
// among more than one disk from the other failures.
bool selectDisk(const std::vector<AttachedDisk>& disks, const std::string& disk, size_t& which,
                std::string& why, bool* several)
{
    if (several)
        *several = false;
    if (disks.empty()) {
        why = say(Words::tr("no Pellix disk is attached"));
        return false;
    }
    if (disk.empty()) {
        if (disks.size() == 1) {
            which = 0;
            return true;
        }
        why = say(Words::tr("%1 disks are attached: name one (see pellixctl list)"), std::to_string(disks.size()));
        if (several)
            *several = true;
        return false;
    }
    // A short number is only ever an index: with three disks attached, "7" fails even if one of
    // them is named "7".
    if (isIndex(disk)) {
        const size_t index = std::stoul(disk);
        if (index < disks.size()) {
            which = index;
            return true;
        }
        why = say(Words::tr("there is no disk %1 (see pellixctl list)"), printable(disk));
        return false;
    }
    // "/dev/sdb" is compared as "sdb", and only with the node; unique ID and name are compared
    // with the text as typed.
    const std::string node = disk.rfind("/dev/", 0) == 0 ? disk.substr(5) : disk;
    const std::string mac = macDigits(disk);
    std::vector<size_t> matches;
    for (size_t i = 0; i < disks.size(); ++i) {
        const AttachedDisk& d = disks[i];
        // Empty values must not match: without the guard on `mac`, a text that is no MAC address
        // would equal any disk whose own MAC reduces to an empty string. The tests are joined by
        // "or", so a disk that matches in two ways is still counted once.
        if (d.node == node || (!d.uniqueID.empty() && d.uniqueID == disk) || (d.opened && d.name == disk) ||
            (d.opened && !mac.empty() && macDigits(d.mac) == mac))
            matches.push_back(i);
    }
    if (matches.size() == 1) {
        which = matches.front();
        return true;
    }
    if (several)
        *several = !matches.empty();
    why = matches.empty() ? say(Words::tr("no attached disk is called %1 (see pellixctl list)"), printable(disk))
                          : say(Words::tr("more than one disk matches %1: use its index"), printable(disk));
    return false;
}

// Finding no package is not an error when no path was given: the result is true and `present`
// stays false, so callers must check both.
bool findPackage(const std::string& explicitPath, PackageChoice& package, std::string& why)
{
    package = PackageChoice();
    std::string path = explicitPath;
    if (path.empty()) {
        struct stat st;
        // Looked up in the current directory, in this order, so the visible file wins over the
        // hidden one.
        for (const char* name : {"pellixupdate.cab", ".pellixupdate.cab"})
            if (::stat(name, &st) == 0) {
                path = name;
                break;
            }
        if (path.empty())
            return true;
    }
    cPellixPkg reader;
    if (const packageResult_t opened = reader.Open(path.c_str()); !opened) {
        why = printable(path) + ": " + describePackageError(opened.error);
        return false;
    }
    package.version = reader.GetVersion();
    package.notes = notesForUser(reader);
    (void)reader.Close(true); // closing a package open for reading cannot fail
    // Version and notes are already filled in at this point, but `present` and `path` are set only
    // once the version passes.
    if (package.version == 255) {
        why = say(Words::tr("%1: the package has no version"), printable(path));
        return false;
    }
    package.present = true;
    package.path = path;
    return true;
}

} // namespace pellixctl
