// pellixctl: the Pellix updater's engine for terminals and scripts.
#include "commands.h"

int main(int argc, char** argv)
{
    return runPellixctl(argc, argv);
}
