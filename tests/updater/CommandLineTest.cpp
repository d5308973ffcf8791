// The built program asked for its help or its version from a terminal with no display: it
// answers on standard output and ends with 0, in the user's language, without looking for a
// display at all.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "support/processes.h"

namespace {

TEST(CommandLine, HelpAndVersionAnswerWithoutADisplay)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* language; // LANGUAGE
        int status;
        std::string out;      // what standard output holds
        std::string err;      // what standard error holds
    };
    const Case cases[] = {
        {"--help", {"--help"}, "en", 0, "Usage: ", ""},
        {"-h", {"-h"}, "en", 0, "--require-signature", ""},
        {"help names the options", {"--help"}, "en", 0, "--package <FILE>", ""},
        {"--version", {"--version"}, "en", 0, "pellix-updater " UPDATER_VERSION "\n", ""},
        {"-v", {"-v"}, "en", 0, "pellix-updater " UPDATER_VERSION "\n", ""},
        {"help in German", {"--help"}, "de", 0, "Aktualisiert die Firmware einer angeschlossenen Pellix-Platte", ""},
        {"help in French", {"--help"}, "fr", 0, "Met à jour le micrologiciel d'un disque Pellix branché", ""},
        {"an unknown option beside --help", {"--help", "--format-disk"}, "en", 2, "", "format-disk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv{UPDATER_PATH};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        RunOptions options;
        // A platform that needs a display, and none: a window toolkit started here would abort.
        options.env = {"QT_QPA_PLATFORM=xcb", "DISPLAY=", "WAYLAND_DISPLAY=", "LC_ALL=", "LANG=C.UTF-8",
                       std::string("LANGUAGE=") + c.language};
        const RunResult result = runProgram(dir.path().toStdString(), argv, options);
        EXPECT_EQ(result.status, c.status) << result.err;
        if (c.name == std::string("--version") || c.name == std::string("-v")) {
            EXPECT_EQ(result.out, c.out);
        } else {
            EXPECT_NE(result.out.find(c.out), std::string::npos) << result.out;
        }
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
        if (c.status == 0) {
            EXPECT_TRUE(result.err.empty()) << result.err;
        }
    }
}

} // namespace
