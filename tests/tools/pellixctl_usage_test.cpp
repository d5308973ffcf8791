// A command line pellixctl cannot take: said in its own voice ("pellixctl: ..."), in the user's
// language, with the word the user most likely meant; and the global options taken after the
// command as before it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "emulator/factory.h"
#include "pellixctl/usage_errors.h"
#include "support/processes.h"
#include "support/temp_dir.h"

namespace {

// Each PellixctlUsage test runs pellixctl as a command and judges it from outside: exit status 2
// for a bad command line, phrases looked for in stderr, and stdout empty or parsed as JSON. The
// fixture makes a fresh disk image before each test, and run() fixes the language and the state
// folder for every call, so the tests share nothing. NearestWord stands apart: it calls the
// suggestion function directly, with no disk and no process.
bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

struct PellixctlUsage : ::testing::Test {
    // Must stay declared before disk, whose initialiser calls dir.file(); members are initialised
    // in the order of their declaration.
    TempDir dir;
    std::string disk = dir.file("disk.img");

    // A failed ASSERT here keeps the test body from running, so no test meets a missing image.
    void SetUp() override
    {
        VarnoEmulator::FactorySettings settings;
        // GlobalOptionsMayFollowTheCommand reads this name back from list and info; change them
        // together.
        settings.deviceName = "Attic";
        ASSERT_EQ(VarnoEmulator::makeFactoryImage(disk, settings), VarnoEmulator::frOk);
    }

    // The default language is English because the tests that pass none compare English phrases.
    RunResult run(const std::vector<std::string>& args, const std::string& language = "en") const
    {
        RunOptions options;
        options.env = {"LANGUAGE=" + language, "LC_ALL=C.UTF-8", "LANG=C.UTF-8", "XDG_STATE_HOME=" + dir.file("state")};
        return runPellixctl(dir.path(), args, options);
    }
};

TEST_F(PellixctlUsage, EveryUsageErrorIsOursAndNamesTheWordMeant)
{
    // says is matched as a substring, so a row may leave out the "pellixctl: " prefix or the end
    // of the message.
    struct Case {
        std::vector<std::string> args;
        std::string says;
        std::string meant; // the "did you mean" line, or empty where none fits
    };
    // In the "--pakage=x.cab" row the message must quote the option alone, without "=" and its
    // value. The {} row runs pellixctl with no arguments at all.
    const std::vector<Case> cases = {
        {{"lst"}, "pellixctl: \"lst\" is not a command of pellixctl;", "did you mean \"list\"?"},
        {{"package", "verfy", "x.cab"}, "\"verfy\" is not a command of pellixctl package;", "did you mean \"verify\"?"},
        {{"image", "make"}, "\"make\" is not a command of pellixctl image;", ""},
        {{"list", "--packge", "x.cab"}, "pellixctl: \"--packge\" is not an option of pellixctl list (pellixctl list --help)",
         "did you mean \"--package\"?"},
        {{"update", "--pakage=x.cab"}, "\"--pakage\" is not an option of pellixctl update", "did you mean \"--package\"?"},
        {{"info", "--jsn"}, "\"--jsn\" is not an option of pellixctl info", "did you mean \"--json\"?"},
        {{"list", "--bogus"}, "\"--bogus\" is not an option of pellixctl list", ""},
        {{"list", "extra"}, "pellixctl: pellixctl list takes no argument \"extra\"", ""},
        {{}, "pellixctl: pellixctl needs a command: package, image, info, list", ""},
        {{"package"}, "pellixctl: pellixctl package needs a command: create, inspect, verify", ""},
        {{"package", "verify"}, "pellixctl: pellixctl package verify needs FILE (pellixctl package verify --help)", ""},
        {{"backup"}, "pellixctl: pellixctl backup needs --output", ""},
        {{"update", "--package"}, "pellixctl: \"--package\" needs a value (pellixctl update --help)", ""},
        // A word from outside is escaped before it reaches the terminal.
        {{"list", "--x\x1b]0;owned\x07"}, "\"--x\\x1b]0;owned\\x07\" is not an option", ""},
    };
    for (const Case& c : cases) {
        // Labels the row in failure output, for example "package verfy". The empty row needs its
        // own label, since front() on an empty vector is undefined.
        const std::string shown = c.args.empty() ? "(nothing)" : c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : "");
        const RunResult r = run(c.args);
        EXPECT_EQ(r.status, 2) << shown;
        EXPECT_TRUE(contains(r.err, c.says)) << shown << ": " << r.err;
        // An empty meant has to be tested as an absence: searching for "" succeeds in any text and
        // would prove nothing.
        if (c.meant.empty())
            EXPECT_FALSE(contains(r.err, "did you mean")) << shown << ": " << r.err;
        else
            EXPECT_TRUE(contains(r.err, c.meant)) << shown << ": " << r.err;
        // The parser's own English never shows through.
        EXPECT_FALSE(contains(r.err, "Run with --help")) << shown << ": " << r.err;
        EXPECT_FALSE(contains(r.err, "not expected")) << shown << ": " << r.err;
        // The escaped row expects the four characters \x1b in the message; this looks for the
        // single ESC byte, which must not appear.
        EXPECT_FALSE(contains(r.err, "\x1b")) << "raw escape on the terminal";
        // Usage errors go to stderr alone, so a script reading stdout gets nothing to misparse.
        EXPECT_TRUE(r.out.empty()) << shown << ": " << r.out;
    }
}

TEST_F(PellixctlUsage, UsageErrorsSpeakTheUsersLanguage)
{
    struct Case {
        const char* language;
        std::vector<std::string> args;
        const char* says;
        const char* meant;
    };
    // Only the sentence around them is translated; command and option names stay as typed.
    // Matching is byte for byte, so the French rows need the same typographic apostrophe as the
    // message.
    const std::vector<Case> cases = {
        {"de", {"list", "--packge", "x"}, "\"--packge\" ist keine Option von pellixctl list", "meinten Sie \"--package\"?"},
        {"fr", {"list", "--packge", "x"}, "\"--packge\" n’est pas une option de pellixctl list", "vouliez-vous dire \"--package\" ?"},
        {"de", {"backup"}, "pellixctl backup braucht --output", ""},
        {"fr", {"package"}, "pellixctl package attend une commande", ""},
    };
    for (const Case& c : cases) {
        const RunResult r = run(c.args, c.language);
        EXPECT_EQ(r.status, 2) << c.language;
        EXPECT_TRUE(contains(r.err, c.says)) << c.language << ": " << r.err;
        // For the rows with an empty meant this holds for any output; they check only status and
        // says.
        EXPECT_TRUE(contains(r.err, c.meant)) << c.language << ": " << r.err;
    }
}

TEST_F(PellixctlUsage, GlobalOptionsMayFollowTheCommand)
{
    // The same list, whichever side of the command its options stand on.
    const RunResult before = run({"--json", "--emulate", disk, "list"});
    const RunResult after = run({"list", "--json", "--emulate", disk});
    // Both runs must succeed before they are compared, or two identical failures with empty output
    // would pass as equal.
    ASSERT_EQ(before.status, 0) << before.err;
    ASSERT_EQ(after.status, 0) << after.err;
    EXPECT_EQ(after.out, before.out);
    const nlohmann::json list = nlohmann::json::parse(after.out);
    // Guards the index 0 below, which must not be read from an empty array.
    ASSERT_EQ(list["disks"].size(), 1u);
    EXPECT_EQ(list["disks"][0]["name"], "Attic");

    const RunResult info = run({"info", "--image", disk, "--json"});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(nlohmann::json::parse(info.out)["name"], "Attic");
}

TEST(NearestWord, IsASlipOfTheFingersAndNotAnotherWord)
{
    const std::vector<std::string> commands = {"list", "info", "history", "update", "reset", "restore"};
    const std::vector<std::string> options = {"--package", "--json", "--yes", "--force"};
    struct Case {
        std::string typed;
        // A reference, so each row must name a vector that outlives the table, as commands and
        // options do.
        const std::vector<std::string>& known;
        std::string nearest;
    };
    // An empty nearest means no suggestion. "restor" is one letter short of "restore" but three
    // edits from "reset"; "upgrade" is also three edits from "update", and that is too far to
    // suggest.
    const std::vector<Case> cases = {
        {"lst", commands, "list"},         // one letter dropped
        {"lsit", commands, "list"},        // two swapped
        {"updaet", commands, "update"},    // two swapped in a longer word
        {"histroy", commands, "history"},
        {"restor", commands, "restore"},   // nearer restore than reset
        {"upgrade", commands, ""},         // another word, not a slip
        {"make", commands, ""},
        {"list", commands, ""},            // a known word is no mistake
        {"--packge", options, "--package"},
        {"-packge", options, "--package"}, // dashes do not count
        {"--jsno", options, "--json"},
        {"--", options, ""},
        {"", commands, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pellixctl::nearestWord(c.typed, c.known), c.nearest) << c.typed;
}

} // namespace
