#pragma once

// pellixctl update, reset and backup: the commands that change a disk or copy it.

#include <string>

#include "commands.h"
#include "drives.h"

namespace pellixctl {

// Registers update, reset and backup on the application.
void addDiskOperations(CLI::App& app, GlobalOptions& options, int& exitStatus);

// Attaches the drives and picks the disk DISK names (see selectDisk). Returns kExitSuccess with
// the disk in `chosen`, or the exit status to end with, the reason reported.
int pickDisk(const GlobalOptions& options, const std::string& disk, AttachedDisk& chosen);

// pellixctl backup: the whole raw disk into `output`, under a temporary name until complete.
int backupDisk(const GlobalOptions& options, const std::string& disk, const std::string& output,
               bool force);

} // namespace pellixctl
