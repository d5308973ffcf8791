#pragma once

// Opening a Pellix disk image, and describing an open Pellix disk as text or JSON: shared by
// every command that shows a disk, whether an image or an attached drive.

#include <cstdint>
#include <memory>
#include <string>

#include "updater/core/DiskFacts.h"
#include "updater/core/OperationFailure.h"
#include <vector>

#include <nlohmann/json.hpp>

#include "pellix/PellixDrive.h"
#include "pellixctl/output.h"

namespace pellixctl {

using ::DiskUser;
using ::DiskRole;

// What pellixctl shows of a disk: what the disk says of itself (the core's DiskFacts, read
// without passwords) and what the history says of its last operation.
struct DiskReport : DiskFacts {
    std::string interrupted;      // the last operation on the disk may have left it half-written,
                                  //   in words (DiskInterruption)
    nlohmann::json interruption;  // the same for --json; null when there is none
};

// Collects the report of an open disk; false when the disk is not open.
bool describeDisk(VarnoPellix::PellixDrive& drive, DiskReport& report);

// The labels of info's table, in the user's language, and the line of one: the label set in a
// column as wide as the longest label of them all (counted in characters), then the value.
enum class InfoLabel { DeviceName, Mac, Firmware, Dhcp, Address, Netmask, Gateway, Wins, Dns, Users, Damage,
                       Warning, Drive, Package, Signature, BackupOf, Made, Backup };
std::string infoLabel(InfoLabel label);
size_t infoLabelWidth();
std::string infoLine(InfoLabel label, const std::string& value);

// Aligned lines for a terminal; every byte that came from the disk and is not printable ASCII
// is shown as \xNN, so that a name cannot drive the terminal.
std::string diskReportText(const DiskReport& report);
// The same as a JSON object; the version is "MAJOR.MINOR" or null when none is known.
nlohmann::json diskReportJson(const DiskReport& report);

// Short role names: "mbr", "map", "netconf", "userdb", "dos1", "kernel", "rootfs", "conflog",
// "logon", "dos6".
const char* roleName(VarnoPellix::_partType role);
// Why a disk did not open, as a user reads it.
using ::describeOpenFailure; // the failure record's words, shared with the window
// The same for a disk image file: when the file itself would not open, the system's reason
// (`systemError`, an errno; 0 for none) follows in brackets.
std::string describeImageOpenFailure(VarnoPellix::openFailure_e why, int systemError);
// The same for an attached drive that answered its identification: its raw device failing to
// open then means the drive turned down the vendor command that switches raw mode on.
std::string describeDriveOpenFailure(VarnoPellix::openFailure_e why);

// Opens the image file at `path` (512-byte blocks) as a Pellix disk. False with a reason that
// names what is wrong with the file or with the disk in it.
bool openImageDisk(const std::string& path, std::unique_ptr<VarnoPellix::PellixDrive>& drive,
                   std::string& why);

} // namespace pellixctl
