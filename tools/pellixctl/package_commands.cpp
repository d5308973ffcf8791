#include "commands.h"

// Placeholder until this command group is built.
void addPackageCommands(CLI::App&, GlobalOptions&, int&) {}
