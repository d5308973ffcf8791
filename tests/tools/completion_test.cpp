// pellixctl's bash completion: the script is sourced by bash (started with an argument vector,
// the words given as arguments) and its completion function run on a table of command lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "support/processes.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using Words = std::vector<std::string>;
using Names = std::set<std::string>;

// What the completion offers for `words` (the last one being completed), with `cwd` as the
// working directory.
Names complete(const Words& words, const std::string& cwd)
{
    TempDir out;
    // The script's path arrives as $1 and is shifted away, leaving the words as COMP_WORDS.
    // COMP_CWORD is the index of the last word: for pellixctl and re it is 2 - 1 = 1.
    const std::string script =
        "source \"$1\"; shift; COMP_WORDS=(\"$@\"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
        "_pellixctl; printf '%s\\n' \"${COMPREPLY[@]}\"";
    // After -c and its command string, bash takes the next argument as $0, so the literal bash
    // fills that place and COMPLETION_PATH becomes $1.
    Words argv{"/bin/bash", "--norc", "--noprofile", "-c", script, "bash", COMPLETION_PATH};
    // Each word stays an argument of its own, so empty words and words with special characters
    // need no quoting.
    argv.insert(argv.end(), words.begin(), words.end());
    // The capture files go to the separate folder out, not to cwd, where the completion would
    // offer them as files.
    const RunResult r = runProgram(out.path(), argv, RunOptions{{}, cwd});
    EXPECT_EQ(r.status, 0) << r.err;
    // A set makes the comparison independent of order and of repeats. With no candidates printf
    // still prints one empty line, which the loop skips.
    Names names;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            names.insert(line);
    return names;
}

// The same from zsh's completion system or fish's, each started with an argument vector on the
// command line joined by blanks (the words the tables use have none of their own). zsh's finds
// the completion as _pellixctl in a folder of its function path; fish's is sourced.
Names completeIn(const std::string& shell, const Words& words, const std::string& cwd)
{
    std::string line;
    for (const std::string& w : words)
        line += (line.empty() ? "" : " ") + w;
    TempDir functions;
    Words argv;
    if (shell == "zsh") {
        fs::copy_file(ZSH_COMPLETION_PATH, functions.file("_pellixctl"));
        // One such shell at a time across the suites, each within a bound.
        argv = {"/usr/bin/flock", ZSH_LOCK_PATH, "/usr/bin/timeout", "10", "/usr/bin/zsh", "-f", ZSH_COMPLETE_PATH,
                functions.path(), line};
    } else {
        argv = {"/usr/bin/timeout", "20", "/usr/bin/fish", "--no-config", "-c",
                "source $argv[1]; complete -C $argv[2]", FISH_COMPLETION_PATH, line};
    }
    RunResult r = runProgram(functions.path(), argv, RunOptions{{}, cwd});
    // The pseudo-terminal's shell now and then never takes its TAB (about one time in a hundred,
    // with or without other shells beside it): once more before that counts as a failure.
    if (shell == "zsh" && r.status == 124)
        r = runProgram(functions.path(), argv, RunOptions{{}, cwd});
    EXPECT_EQ(r.status, 0) << shell << ": " << line << "\n" << r.err;
    Names names;
    std::istringstream lines(r.out);
    for (std::string name; std::getline(lines, name);) {
        // fish gives "match<TAB>description"; a folder is offered with its "/" in fish, bare in zsh.
        name = name.substr(0, name.find('\t'));
        if (!name.empty())
            names.insert(name);
    }
    return names;
}

Names completeWith(const std::string& shell, const Words& words, const std::string& cwd)
{
    return shell == "bash" ? complete(words, cwd) : completeIn(shell, words, cwd);
}

class Completion : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only update.cab passes where a package is expected; the other two must be filtered out
        // there. disk.img and downloads share the prefix d, which the cases use for narrowing.
        for (const char* file : {"update.cab", "disk.img", "notes.txt"})
            std::ofstream(dir.file(file)) << "x";
        fs::create_directory(dir.file("downloads"));
    }
    TempDir dir;
};

TEST_F(Completion, OffersCommandsOptionsAndTheFilesEachOptionTakes)
{
    struct Case {
        Words words;
        Names expected;
    };
    const Names anyFile{"update.cab", "disk.img", "notes.txt", "downloads/"};
    const Case cases[] = {
        {{"pellixctl", ""},
         {"list", "info", "history", "update", "reset", "backup", "restore", "verify", "image", "package", "emulate"}},
        {{"pellixctl", "re"}, {"reset", "restore"}},
        {{"pellixctl", "--"}, {"--emulate", "--image", "--json", "--help", "--version"}},
        {{"pellixctl", "--emulate", ""}, anyFile},
        {{"pellixctl", "--image", "d"}, {"disk.img", "downloads/"}},
        {{"pellixctl", "--emulate", "disk.img", "--json", "u"}, {"update"}},
        {{"pellixctl", "update", "--"},
         {"--package", "--force", "--yes", "--all", "--disks", "--jobs", "--trust-dir", "--require-signature",
          "--help"}},
        // Disks and a number: nothing to offer from the folder.
        {{"pellixctl", "update", "--disks", ""}, {}},
        {{"pellixctl", "update", "--jobs", ""}, {}},
        {{"pellixctl", "reset", "--"}, {"--package", "--yes", "--trust-dir", "--require-signature", "--help"}},
        {{"pellixctl", "update", "--package", ""}, {"update.cab", "downloads/"}},
        {{"pellixctl", "list", "--package", "n"}, {}},
        {{"pellixctl", "backup", "--output", "no"}, {"notes.txt"}},
        {{"pellixctl", "restore", "--from", "d"}, {"disk.img", "downloads/"}},
        {{"pellixctl", "ve"}, {"verify"}},
        {{"pellixctl", "verify", "--"}, {"--package", "--trust-dir", "--require-signature", "--help"}},
        {{"pellixctl", "verify", "--package", ""}, {"update.cab", "downloads/"}},
        {{"pellixctl", "package", ""}, {"create", "inspect", "verify", "sign", "extract"}},
        {{"pellixctl", "package", "sign", "x.cab", "--key", "n"}, {"notes.txt"}},
        {{"pellixctl", "update", "--trust-dir", ""}, {"downloads"}},
        {{"pellixctl", "package", "inspect", ""}, {"update.cab", "downloads/"}},
        {{"pellixctl", "package", "create", "new.cab", "RootFS", "=", "d"}, {"disk.img", "downloads/"}},
        {{"pellixctl", "package", "create", "--"}, {"--version", "--flags", "--level", "--attribute", "--notes", "--help"}},
        {{"pellixctl", "package", "create", "--notes", "n"}, {"notes.txt"}},
        {{"pellixctl", "package", "create", "--notes", "de", "=", "n"}, {"notes.txt"}},
        {{"pellixctl", "image", "create", "--"},
         {"--size", "--name", "--mac", "--version", "--user", "--force", "--help"}},
        {{"pellixctl", "image", "create", "--name", ""}, {}},
        {{"pellixctl", "emulate", ""}, {"serve"}},
        {{"pellixctl", "emulate", "serve", "di"}, {"disk.img"}},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& w : c.words)
            line += w + " ";
        EXPECT_EQ(complete(c.words, dir.path()), c.expected) << line;
    }
}

// zsh and fish offer what bash does, and the global options after the command as well, which
// pellixctl takes there too.
TEST_F(Completion, ZshAndFishOfferCommandsOptionsAndTheFilesEachOptionTakes)
{
    struct Case {
        Words words;
        Names zsh; // fish the same, but for a folder's trailing "/"
    };
    const Names global{"--emulate", "--image", "--json", "--help"};
    auto with = [&](Names names) {
        names.insert(global.begin(), global.end());
        return names;
    };
    const Case cases[] = {
        {{"pellixctl", ""},
         {"list", "info", "history", "update", "reset", "backup", "restore", "verify", "image", "package", "emulate"}},
        {{"pellixctl", "re"}, {"reset", "restore"}},
        {{"pellixctl", "--emulate", "disk.img", "--json", "u"}, {"update"}},
        {{"pellixctl", "update", "--"},
         with({"--package", "--force", "--yes", "--all", "--disks", "--jobs", "--trust-dir", "--require-signature"})},
        {{"pellixctl", "list", "--json", "--p"}, {"--package"}},
        {{"pellixctl", "update", "--package", ""}, {"update.cab", "downloads"}},
        {{"pellixctl", "list", "--package", "n"}, {}},
        {{"pellixctl", "update", "--trust-dir", ""}, {"downloads"}},
        {{"pellixctl", "backup", "--output", "no"}, {"notes.txt"}},
        {{"pellixctl", "package", ""}, {"create", "inspect", "verify", "sign", "extract"}},
        {{"pellixctl", "package", "inspect", ""}, {"update.cab", "downloads"}},
        {{"pellixctl", "ve"}, {"verify"}},
        {{"pellixctl", "verify", "--"}, with({"--package", "--trust-dir", "--require-signature"})},
        {{"pellixctl", "verify", "--package", ""}, {"update.cab", "downloads"}},
        {{"pellixctl", "package", "sign", "x.cab", "--key", "n"}, {"notes.txt"}},
        {{"pellixctl", "package", "create", "x.cab", "--notes", "n"}, {"notes.txt"}},
        {{"pellixctl", "image", "create", "--"}, with({"--size", "--name", "--mac", "--version", "--user", "--force"})},
        {{"pellixctl", "emulate", ""}, {"serve"}},
        {{"pellixctl", "emulate", "serve", "di"}, {"disk.img"}},
    };
    for (const char* shell : {"zsh", "fish"}) {
        for (const Case& c : cases) {
            std::string line;
            for (const std::string& w : c.words)
                line += w + " ";
            Names offered;
            for (std::string name : completeIn(shell, c.words, dir.path())) {
                if (name.size() > 1 && name.back() == '/')
                    name.pop_back();
                offered.insert(name);
            }
            EXPECT_EQ(offered, c.zsh) << shell << ": " << line;
        }
    }
    // fish completes TAG=FILE as one word, the file after the "=".
    EXPECT_EQ(completeIn("fish", {"pellixctl", "package", "create", "new.cab", "RootFS=di"}, dir.path()),
              Names{"RootFS=disk.img"});
    EXPECT_EQ(completeIn("zsh", {"pellixctl", "package", "create", "new.cab", "RootFS=di"}, dir.path()), Names{"disk.img"});
}

// Every command and option that pellixctl's own --help lists is offered, so that the script
// stays true to the program: a new option or command fails here until the script knows it.
TEST_F(Completion, OffersEveryOptionTheHelpLists)
{
    const std::vector<Words> commands = {{},
                                         {"list"},
                                         {"info"},
                                         {"update"},
                                         {"reset"},
                                         {"backup"},
                                         {"restore"},
                                         {"history"},
                                         {"image", "create"},
                                         {"package", "create"},
                                         {"package", "inspect"},
                                         {"package", "verify"},
                                         {"package", "sign"},
                                         {"package", "extract"},
                                         {"emulate", "serve"}};
    // An option line of CLI11's help: "  -o,--output FILE ...", "  --force ...".
    const std::regex option("^  (-[a-zA-Z],)?(--[a-z][a-z-]*)");
    for (const Words& command : commands) {
        Words args = command;
        args.push_back("--help");
        const RunResult help = runPellixctl(dir.path(), args);
        ASSERT_EQ(help.status, 0) << help.err;

        Words words{"pellixctl"};
        words.insert(words.end(), command.begin(), command.end());
        words.push_back("--");
        for (const char* shell : {"bash", "zsh", "fish"}) {
            const Names offered = completeWith(shell, words, dir.path());
            std::string name = "pellixctl";
            for (const std::string& w : command)
                name += " " + w;
            size_t found = 0;
            std::istringstream lines(help.out);
            for (std::string line; std::getline(lines, line);) {
                std::smatch match;
                if (!std::regex_search(line, match, option))
                    continue;
                ++found;
                EXPECT_EQ(offered.count(match[2].str()), 1u) << shell << ": " << name << ": " << match[2].str();
            }
            EXPECT_GT(found, 0u) << name << "\n" << help.out;
        }
    }

    // The commands of the "Subcommands:" sections.
    for (const Words& command : std::vector<Words>{{}, {"image"}, {"package"}, {"emulate"}}) {
        Words args = command;
        args.push_back("--help");
        const RunResult help = runPellixctl(dir.path(), args);
        Words words{"pellixctl"};
        words.insert(words.end(), command.begin(), command.end());
        words.push_back("");
        for (const char* shell : {"bash", "zsh", "fish"}) {
            const Names offered = completeWith(shell, words, dir.path());
            std::istringstream lines(help.out.substr(help.out.find("Subcommands:")));
            std::string header;
            std::getline(lines, header);
            size_t found = 0;
            for (std::string line; std::getline(lines, line) && line.rfind("  ", 0) == 0;) {
                const std::string name = line.substr(2, line.find(' ', 2) - 2);
                ++found;
                EXPECT_EQ(offered.count(name), 1u) << shell << ": command " << name;
            }
            EXPECT_GT(found, 0u) << help.out;
        }
    }
}

} // namespace
