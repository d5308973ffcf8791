#include "commands.h"

// Placeholder until this command group is built.
void addImageCommands(CLI::App&, GlobalOptions&, int&) {}
