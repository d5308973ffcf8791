// pellixctl: the Pellix updater's engine for terminals and scripts.
#include "pellixctl/commands.h"

int main(int argc, char** argv)
{
    return runPellixctl(argc, argv);
}
