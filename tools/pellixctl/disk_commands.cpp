#include "commands.h"

// Placeholder until this command group is built.
void addDiskCommands(CLI::App&, GlobalOptions&, int&) {}
