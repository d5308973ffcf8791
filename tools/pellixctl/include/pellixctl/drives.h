#pragma once

// The attached Pellix disks as pellixctl shows and selects them: the choice of backend at start
// (real drives, or the images given with --emulate and PELLIX_EMULATE), discovery, opening each
// disk, the update package that decides the verb, and the DISK argument.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "package/ReleaseNotes.h"
#include "scsilib/DriveInfo.h"
#include "updater/core/OperationHistory.h"
#include "pellixctl/commands.h"

namespace pellixctl {

// Makes the process's one choice of drives: the --emulate images and those of PELLIX_EMULATE as
// emulated drives, the system's drives otherwise. False with a reason when an image cannot be
// attached. Safe to call more than once; only the first call chooses.
bool attachDrives(const GlobalOptions& options, std::string& why);

// One attached drive that is, or may be, a Pellix disk.
struct AttachedDisk {
    int index = 0;            // position in the list
    VarnoScsiLib::spDriveInfo drive;
    std::string node;         // device name of the drive, e.g. "sdb" or "emu0"
    std::string uniqueID;
    bool opened = false;      // the disk opened as a Pellix disk
    std::string problem;      // why it did not, in words
    std::string name;         // the disk's own name (its network name)
    std::string mac;
    uint8_t version = 0;
    bool versionKnown = false;
    bool busy = false;        // another program holds the disk: it was not opened
    bool layoutDamaged = false; // opens, but an update or reset would refuse it
    std::string interrupted;  // its last operation may have left it half-written, in words;
                              //   empty otherwise
    nlohmann::json interruption; // the same operation for --json; null when there is none
};

// Discovers the drives and opens each Pellix disk once to read its name, MAC address and
// version, unless another program holds it (busy), and looks it up in the operation history. Drives that could not even be identified (their node cannot be opened, say) are
// listed too, with the reason, so that nothing attached is hidden. False with a reason when
// discovery itself fails.
bool findDisks(std::vector<AttachedDisk>& disks, std::string& why);

// An operation that may have left a disk half-written (OperationHistory::interruptedOperation).
struct DiskInterruption {
    std::string words;   // "last update to 1.3 stopped while writing RootFS on ...: run it again"
    nlohmann::json json; // operation, version, ended, started, stopped, step, cause, imagesWritten
};

// The interrupted or failed last operation on the disk `identity` names (with its name and MAC
// address as read from it); empty words and null JSON when its last operation ended well.
DiskInterruption interruptionOf(const std::vector<OperationHistory::Entry>& history,
                                OperationHistory::DiskIdentity identity, const std::string& name,
                                const std::string& mac);

// Picks DISK: an index from the list, a drive's device name ("sdb", "/dev/sdb", "emu0"), a
// disk's name, its MAC address (any case, ':' or '-') or its unique ID. Empty DISK with exactly
// one disk picks it. False with a reason when nothing or more than one disk matches; `several`,
// when given, then says which of the two (every command that takes DISK ends with kExitNoDisk
// either way; history reads a DISK that names no attached disk in its own records).
bool selectDisk(const std::vector<AttachedDisk>& disks, const std::string& disk, size_t& which,
                std::string& why, bool* several = nullptr);

// Why a drive's disk cannot be reached, from its last connection attempt; empty when the
// connection itself was fine.
std::string describeAccessProblem(const VarnoScsiLib::spDriveInfo& drive);

// What became of the drive when its last command failed: "the disk was unplugged", "the disk
// stopped answering", a command the system refused; empty when the drive answered (with an
// error or not).
std::string describeCommandFailure(const VarnoScsiLib::spDriveInfo& drive);

// The update package that decides the verb: `explicitPath` when given, else "pellixupdate.cab"
// then ".pellixupdate.cab" in the working directory.
struct PackageChoice {
    bool present = false;
    std::string path;
    uint8_t version = 255;
    // Its release notes, in the order the user reads them (notesForUser).
    std::vector<ReleaseNotes::releaseNote_t> notes;
};
// False with a reason when the package given (or found) cannot be read or has no version.
// No package given and none found: true with `present` false.
bool findPackage(const std::string& explicitPath, PackageChoice& package, std::string& why);

} // namespace pellixctl
