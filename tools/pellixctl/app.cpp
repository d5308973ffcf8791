// pellixctl's command line: the global options, every command group, and the statuses of a
// parse that fails.
#include <cstdio>
#include <exception>

#include "pellixctl/commands.h"
#include "pellixctl/exit_status.h"
#include "pellixctl/output.h"

int runPellixctl(int argc, char** argv)
{
    CLI::App app{"Pellix disk and update package tool", "pellixctl"};
    app.require_subcommand(1);
    app.set_version_flag("--version", "pellixctl " PELLIXCTL_VERSION);
    app.footer("Exit status: 0 success, 1 failure, 2 usage error; update, reset, backup and "
               "package verify have more (pellixctl COMMAND --help, pellixctl(1)).");

    GlobalOptions options;
    app.add_option("--emulate", options.emulate,
                   "Attach a disk image as an emulated Pellix drive (repeatable)")
        ->type_name("IMAGE");
    app.add_option("--image", options.image, "Open a disk image directly as a Pellix disk")
        ->type_name("IMAGE");
    app.add_flag("--json", options.json, "Print machine-readable JSON");

    int exitStatus = 0;
    addPackageCommands(app, options, exitStatus);
    addImageCommands(app, options, exitStatus);
    addDiskCommands(app, options, exitStatus);
    addUpdateCommands(app, options, exitStatus);
    addBackupCommands(app, options, exitStatus);
    addRestoreCommands(app, options, exitStatus);
    addEmulateCommands(app, options, exitStatus);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version end with 0; every other parse error is a usage error (2).
        return app.exit(e) == 0 ? pellixctl::kExitSuccess : pellixctl::kExitUsage;
    } catch (const std::exception& e) {
        pellixctl::report(pellixctl::printable(e.what()));
        return pellixctl::kExitFailure;
    }
    return exitStatus;
}
