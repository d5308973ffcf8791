#pragma once

#include <string>
#include <vector>

#include "scsilib/ScsiPlatform.h"

namespace VarnoScsiLib {

// Reads a mount table in the format of /proc/self/mounts (octal escapes such as \040 decoded).
// False when the file cannot be read.
[[nodiscard]] bool ReadMountsFile(const std::string& path, std::vector<MountRecord>& records);

// Undoes the kernel's octal escapes of a mounts field.
std::string DecodeMountField(const std::string& field);

// Sizes of the file system holding `mountPoint`, from statvfs.
[[nodiscard]] bool QueryFileSystemSpace(const std::string& mountPoint, FileSystemSpace& space);

// Runs `command` followed by `lastArgument`, directly (no shell), and waits for it. True when it
// ran and exited with 0.
[[nodiscard]] bool RunProgram(const std::vector<std::string>& command, const std::string& lastArgument);

} // namespace VarnoScsiLib
