#pragma once

// pellixctl update, reset and backup: the commands that change a disk or copy it.

#include <string>

#include "DiskLock.h"
#include "commands.h"
#include "drives.h"

namespace pellixctl {

// Registers update, reset and backup on the application.
void addDiskOperations(CLI::App& app, GlobalOptions& options, int& exitStatus);

// Attaches the drives and picks the disk DISK names (see selectDisk). Returns kExitSuccess with
// the disk in `chosen`, or the exit status to end with, the reason reported.
int pickDisk(const GlobalOptions& options, const std::string& disk, AttachedDisk& chosen);

// The words of a refusal because another program holds the disk.
constexpr const char* kBusyWords = "the disk is busy: another program is updating it";

// Takes the disk's lock for a command that reads or changes the whole disk: kExitSuccess with
// the lock held (or when there is nothing to lock: the open that follows then fails and says
// why), kExitBusy with the refusal reported.
int lockDisk(DiskLock& lock, const std::string& path);

// pellixctl backup: the whole raw disk into `output`, under a temporary name until complete.
int backupDisk(const GlobalOptions& options, const std::string& disk, const std::string& output,
               bool force);

} // namespace pellixctl
