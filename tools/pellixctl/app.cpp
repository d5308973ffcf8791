// pellixctl's command line: the global options, every command group, and the statuses of a
// parse that fails.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "pellixctl/commands.h"
#include "pellixctl/exit_status.h"
#include "pellixctl/output.h"
#include "pellixctl/usage_errors.h"
#include "pellixctl/words.h"

int runPellixctl(int argc, char** argv)
{
    // Every sentence pellixctl says is in the user's language, from the start (the parser's help
    // texts too, which are translated as the commands are added); with --json, in English.
    const std::unique_ptr<QCoreApplication> application =
        pellixctl::makeApplication(pellixctl::wantsJson(argc - 1, argv + 1));
    CLI::App app{pellixctl::say(pellixctl::Words::tr("Pellix disk and update package tool")), "pellixctl"};
    app.require_subcommand(1);
    // CLI11's own words in the help: its labels, shared by every command through the one
    // formatter, which the commands take when they are added.
    const auto formatter = app.get_formatter();
    formatter->label("Usage", pellixctl::say(pellixctl::Words::tr("Usage", "--help: the heading of the command line")));
    formatter->label("OPTIONS", pellixctl::say(pellixctl::Words::tr("OPTIONS", "--help: in the command line")));
    formatter->label("SUBCOMMAND", pellixctl::say(pellixctl::Words::tr("SUBCOMMAND", "--help: in the command line")));
    formatter->label("SUBCOMMANDS", pellixctl::say(pellixctl::Words::tr("SUBCOMMANDS", "--help: in the command line")));
    formatter->label("REQUIRED", pellixctl::say(pellixctl::Words::tr("REQUIRED", "--help: after an option that must be given")));
    formatter->label("Positionals", pellixctl::say(pellixctl::Words::tr("Positionals", "--help: the heading of the arguments")));
    // Every command's --help takes its description from this one when the command is added.
    app.set_help_flag("-h,--help", pellixctl::say(pellixctl::Words::tr("Print this help message and exit")));
    app.set_version_flag("--version", "pellixctl " PELLIXCTL_VERSION,
                         pellixctl::say(pellixctl::Words::tr("Display program version information and exit")));
    app.footer(pellixctl::say(pellixctl::Words::tr("Exit status: 0 success, 1 failure, 2 usage error; update, reset, backup, verify and "
               "package verify have more (pellixctl COMMAND --help, pellixctl(1)).")));

    GlobalOptions options;
    // One image per --emulate: a word after the image is the command, even a mistyped one, so
    // that it is named as such instead of being taken for a second image.
    app.add_option("--emulate", options.emulate,
                   pellixctl::say(pellixctl::Words::tr("Attach a disk image as an emulated Pellix drive (repeatable)")))
        ->type_name("IMAGE")
        ->allow_extra_args(false);
    app.add_option("--image", options.image, pellixctl::say(pellixctl::Words::tr("Open a disk image directly as a Pellix disk")))
        ->type_name("IMAGE");
    app.add_flag("--json", options.json, pellixctl::say(pellixctl::Words::tr("Print machine-readable JSON")));

    // The global options may follow the command as well ("pellixctl list --json"): every
    // command hands what it does not know to this level. Set before the commands are added,
    // which take it from here.
    app.fallthrough();

    int exitStatus = 0;
    addPackageCommands(app, options, exitStatus);
    addImageCommands(app, options, exitStatus);
    addDiskCommands(app, options, exitStatus);
    addUpdateCommands(app, options, exitStatus);
    addBackupCommands(app, options, exitStatus);
    addRestoreCommands(app, options, exitStatus);
    addVerifyCommand(app, options, exitStatus);
    addEmulateCommands(app, options, exitStatus);

    // The headings of the options and of the commands, on every level, once all are there (a
    // command's own --help flag is made before it could take a heading from its parent).
    const std::string optionsHeading =
        pellixctl::say(pellixctl::Words::tr("Options", "--help: the heading of the options"));
    const std::string commandsHeading =
        pellixctl::say(pellixctl::Words::tr("Subcommands", "--help: the heading of the commands"));
    std::vector<CLI::App*> levels{&app};
    while (!levels.empty()) {
        CLI::App* level = levels.back();
        levels.pop_back();
        for (CLI::Option* option : level->get_options([](CLI::Option*) { return true; }))
            if (option->get_group() == "Options")
                option->group(optionsHeading);
        for (CLI::App* sub : level->get_subcommands([](CLI::App*) { return true; })) {
            sub->group(commandsHeading);
            levels.push_back(sub);
        }
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version print what they are for and end with 0; every other parse error
        // is a usage error (2), told in our own words.
        if (e.get_exit_code() == 0)
            return app.exit(e) == 0 ? pellixctl::kExitSuccess : pellixctl::kExitUsage;
        pellixctl::reportUsageError(app, e);
        return pellixctl::kExitUsage;
    } catch (const std::exception& e) {
        pellixctl::report(pellixctl::printable(e.what()));
        return pellixctl::kExitFailure;
    }
    return exitStatus;
}
