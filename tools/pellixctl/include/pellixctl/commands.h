#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <QCoreApplication>

// Options that come before the command word and apply to every command.
struct GlobalOptions {
    std::vector<std::string> emulate; // --emulate IMAGE (repeatable)
    std::string image;                // --image IMAGE: open a disk image directly
    bool json = false;                // --json: machine-readable output
};

// Each command group registers its subcommands on the application in the file that implements
// them: package_commands.cpp, image_commands.cpp (image), disk_commands.cpp (info, list,
// history), update_commands.cpp (update, reset), backup_command.cpp, restore_command.cpp, verify_command.cpp and
// emulate_commands.cpp. A command's callback stores its exit status in `exitStatus`.
void addPackageCommands(CLI::App& app, GlobalOptions& options, int& exitStatus);
void addImageCommands(CLI::App& app, GlobalOptions& options, int& exitStatus);
void addDiskCommands(CLI::App& app, GlobalOptions& options, int& exitStatus);
void addUpdateCommands(CLI::App& app, GlobalOptions& options, int& exitStatus);
void addBackupCommands(CLI::App& app, GlobalOptions& options, int& exitStatus);
void addRestoreCommands(CLI::App& app, GlobalOptions& options, int& exitStatus);
void addVerifyCommand(CLI::App& app, GlobalOptions& options, int& exitStatus);
void addEmulateCommands(CLI::App& app, GlobalOptions& options, int& exitStatus);

// The help of the DISK argument of the commands that act on one disk.
// Both in English, translated where they are used.
constexpr const char* kDiskHelp = QT_TRANSLATE_NOOP("Words", "Index from list, device name, disk name or MAC address (may be left "
                                                             "out with one disk attached)");
// Every command that writes a disk asks first; scripts answer with this flag.
constexpr const char* kYesHelp = QT_TRANSLATE_NOOP("Words", "Go ahead without asking (needed in scripts)");

// The whole program on its arguments: what main() returns. The fuzz targets and tests link the
// same library.
int runPellixctl(int argc, char** argv);
