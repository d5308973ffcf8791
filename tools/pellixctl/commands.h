#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

// Options that come before the command word and apply to every command.
struct GlobalOptions {
    std::vector<std::string> emulate; // --emulate IMAGE (repeatable)
    std::string image;                // --image IMAGE: open a disk image directly
    bool json = false;                // --json: machine-readable output
};

// Each command group registers its subcommands on the application. A command's callback
// stores its exit status in `exitStatus`.
void addPackageCommands(CLI::App& app, GlobalOptions& options, int& exitStatus);
void addImageCommands(CLI::App& app, GlobalOptions& options, int& exitStatus);
void addDiskCommands(CLI::App& app, GlobalOptions& options, int& exitStatus);
void addEmulateCommands(CLI::App& app, GlobalOptions& options, int& exitStatus);

// The whole program on its arguments: what main() returns. The fuzz targets and tests link the
// same library.
int runPellixctl(int argc, char** argv);
