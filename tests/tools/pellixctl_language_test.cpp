// pellixctl in German and French: every human-readable output takes the user's language, the
// tables still line up with the longer labels, and --json stays the same bytes in every language.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "emulator/factory.h"
#include "support/processes.h"
#include "support/temp_dir.h"

namespace {

// Characters, not bytes: where a column starts on the screen.
size_t characters(const std::string& text)
{
    size_t count = 0;
    for (const char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// One factory disk at 1.2, a package at 1.3, and one update of the disk recorded in a history
// of the test's own.
struct PellixctlLanguages : ::testing::Test {
    TempDir dir;
    std::string disk = dir.file("attic.img"), package = dir.file("update.cab"), state = dir.file("state");

    void SetUp() override
    {
        VarnoEmulator::FactorySettings settings;
        settings.deviceName = "Attic";
        settings.macAddress = 0x0250AB000102ull;
        settings.version = 0x12;
        settings.users = {{"anna", "secret", true}};
        ASSERT_EQ(VarnoEmulator::makeFactoryImage(disk, settings), VarnoEmulator::frOk);
        const std::string kernel = dir.file("kernel.bin");
        std::ofstream(kernel) << std::string(3000, 'k');
        ASSERT_EQ(run("en", {"package", "create", package, "--version", "1.3", "LinuxKernel=" + kernel}).status, 0);
        const RunResult updated = run("en", {"--emulate", disk, "update", "--yes", "--package", package});
        ASSERT_EQ(updated.status, 0) << updated.err;
    }

    RunResult run(const std::string& language, const std::vector<std::string>& args) const
    {
        RunOptions options;
        // LANGUAGE is looked at first; LC_ALL and LANG are set as a desktop would, to English, so
        // that only LANGUAGE decides.
        options.env = {"LANGUAGE=" + language, "LC_ALL=C.UTF-8", "LANG=C.UTF-8", "XDG_STATE_HOME=" + state};
        return runPellixctl(dir.path(), args, options);
    }
};

TEST_F(PellixctlLanguages, EveryCommandSpeaksTheLanguageAndLeavesNoEnglishLabelBehind)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* english;
        const char* german;
        const char* french;
    };
    const std::string image = dir.file("fresh.img");
    const Case cases[] = {
        {"list", {"--emulate", disk, "list", "--package", package}, "UNIQUE ID", "EINDEUTIGE ID", "ID UNIQUE"},
        {"info", {"--emulate", disk, "info", "--package", package}, "Device name", "Gerätename", "Nom d'appareil"},
        {"info's layout", {"--image", disk, "info"}, "first block", "erster Block", "premier bloc"},
        {"info's users", {"--image", disk, "info"}, "(read-only)", "(nur lesen)", "(lecture seule)"},
        {"history", {"history"}, "    package ", "    Paket ", "    paquet "},
        {"package inspect", {"package", "inspect", package}, "Table of contents", "Inhaltsverzeichnis", "Table des matières"},
        {"package verify", {"package", "verify", package}, ": verified: ", ": geprüft: ", " : vérifié : "},
        {"image create", {"image", "create", image, "--force", "--name", "Cellar"}, "Created ", " erstellt: ", " créé : "},
        {"--help", {"list", "--help"}, "Attached Pellix disks", "Angeschlossene Pellix-Laufwerke", "Disques Pellix branchés"},
        {"--help of a group", {"package", "--help"}, "Build, inspect, verify", "Aktualisierungspakete erstellen", "Construire, inspecter"},
        {"--help's headings", {"package", "--help"}, "Subcommands:", "Unterbefehle:", "Sous-commandes:"},
        {"--help of an option", {"image", "create", "--help"}, "Replace an existing file", "Eine vorhandene Datei ersetzen",
         "Remplacer un fichier existant"},
    };
    for (const Case& c : cases) {
        const RunResult english = run("en", c.args);
        ASSERT_EQ(english.status, 0) << c.what << "\n" << english.err;
        EXPECT_TRUE(contains(english.out, c.english)) << c.what << "\n" << english.out;
        for (const auto& [language, word] : {std::pair{"de", c.german}, std::pair{"fr", c.french}}) {
            const RunResult shown = run(language, c.args);
            EXPECT_EQ(shown.status, english.status) << c.what << " " << language;
            EXPECT_TRUE(contains(shown.out, word)) << c.what << " " << language << "\n" << shown.out;
            EXPECT_FALSE(contains(shown.out, c.english)) << c.what << " " << language << "\n" << shown.out;
        }
    }
}

// The labels are longer in German and hold umlauts: the values still start in one column, and
// the layout's headings stand over their numbers.
TEST_F(PellixctlLanguages, InfoLinesUpInGerman)
{
    const RunResult info = run("de", {"--emulate", disk, "info", "--package", package});
    ASSERT_EQ(info.status, 0) << info.err;
    const std::vector<std::string> labels{"Laufwerk:", "Gerätename", "MAC-Adresse", "Firmware", "DHCP", "Netzmaske",
                                          "DNS-Server", "Benutzer", "Paket:", "Signatur:"};
    std::set<size_t> valueColumns;
    for (const std::string& line : linesOf(info.out)) {
        for (const std::string& label : labels) {
            if (line.rfind(label + " ", 0) != 0)
                continue;
            const size_t value = line.find_first_not_of(' ', label.size());
            ASSERT_NE(value, std::string::npos) << line;
            valueColumns.insert(characters(line.substr(0, value)));
        }
    }
    EXPECT_EQ(valueColumns.size(), 1u) << info.out;
    EXPECT_GE(*valueColumns.begin(), characters("MAC-Adresse") + 2) << info.out;

    const std::vector<std::string> lines = linesOf(info.out);
    const auto heading = std::find_if(lines.begin(), lines.end(),
                                      [](const std::string& line) { return contains(line, "erster Block"); });
    ASSERT_NE(heading, lines.end()) << info.out;
    // Numbers are set to the right: every row of the table ends where its heading ends.
    for (auto row = heading + 1; row != lines.end() && row->rfind("  ", 0) == 0 && !contains(*row, "anna"); ++row)
        EXPECT_EQ(characters(*row), characters(*heading)) << *row << "\n" << info.out;

    // The list's columns too: each heading starts where its column does.
    const RunResult list = run("de", {"--emulate", disk, "list", "--package", package});
    ASSERT_EQ(list.status, 0) << list.err;
    const std::vector<std::string> table = linesOf(list.out);
    const auto head = std::find_if(table.begin(), table.end(),
                                   [](const std::string& line) { return line.rfind("#", 0) == 0; });
    ASSERT_TRUE(head != table.end() && head + 1 != table.end()) << list.out;
    EXPECT_EQ(characters(head->substr(0, head->find("EINDEUTIGE ID"))),
              characters((head + 1)->substr(0, (head + 1)->find("PLX")))) << list.out;
}

// The history keeps codes; its sentences are the reader's. An update run in German reads in
// French to a French reader, and a line that holds only words (no result) keeps its words.
TEST_F(PellixctlLanguages, HistoryIsWordedInTheReadersLanguage)
{
    const std::string copy = dir.file("copy.img");
    std::filesystem::copy_file(disk, copy);
    const RunResult german = run("de", {"--emulate", copy, "update", "--yes", "--package", package});
    ASSERT_EQ(german.status, 0) << german.err;
    std::ofstream(state + "/pellix-updater/history.jsonl", std::ios::app)
        << R"({"event":"start","id":"old","time":"2026-01-02T03:04:05.000Z","operation":"update","name":"Old"})" "\n"
        << R"({"event":"end","id":"old","time":"2026-01-02T03:05:05.000Z","words":"Vorgang von einst"})" "\n";
    struct Case {
        const char* language;
        const char* outcome;
    } cases[] = {{"fr", "La version du Pellix est maintenant 1.3."},
                 {"de", "Die Version des Pellix ist jetzt 1.3."},
                 {"en", "Operation complete: Pellix's version is now 1.3."}};
    for (const Case& c : cases) {
        const RunResult shown = run(c.language, {"history"});
        ASSERT_EQ(shown.status, 0) << shown.err;
        const std::vector<std::string> lines = linesOf(shown.out);
        const size_t updates = std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return contains(line, "  update  ") && contains(line, c.outcome);
        });
        // The update of SetUp (run in English) and the one run in German read alike.
        EXPECT_EQ(updates, 2u) << c.language << "\n" << shown.out;
        EXPECT_TRUE(contains(shown.out, "Vorgang von einst")) << c.language << "\n" << shown.out;
        if (std::string(c.language) != "de") {
            EXPECT_FALSE(contains(shown.out, "Die Version")) << c.language << "\n" << shown.out;
        }
    }
}

TEST_F(PellixctlLanguages, JsonIsTheSameBytesInEveryLanguage)
{
    const std::vector<std::vector<std::string>> commands{
        {"--json", "--emulate", disk, "list", "--package", package},
        {"--json", "--emulate", disk, "info", "--package", package},
        {"--json", "--image", disk, "info"},
        {"--json", "history"},
        {"--json", "package", "inspect", package},
        {"--json", "package", "verify", package},
    };
    for (const auto& args : commands) {
        const RunResult english = run("en", args);
        ASSERT_EQ(english.status, 0) << args[2] << english.err;
        EXPECT_TRUE(nlohmann::json::accept(english.out)) << english.out;
        for (const char* language : {"de", "fr"}) {
            const RunResult shown = run(language, args);
            EXPECT_EQ(shown.status, english.status) << language;
            EXPECT_EQ(shown.out, english.out) << language << " " << args[2];
        }
    }
    // The progress and result lines of an update and a reset carry the worker's status texts and
    // the result's words: English too, on a fresh copy of the disk under the same name each time.
    std::string englishLines;
    for (const char* language : {"en", "de", "fr"}) {
        const std::string copy = dir.file("copy.img");
        std::filesystem::copy_file(disk, copy, std::filesystem::copy_options::overwrite_existing);
        const RunResult update = run(language, {"--json", "--emulate", copy, "update", "--yes", "--force", "--package", package});
        EXPECT_EQ(update.status, 0) << language << update.err;
        const RunResult reset = run(language, {"--json", "--emulate", copy, "reset", "--yes", "--package", package});
        EXPECT_EQ(reset.status, 0) << language << reset.err;
        if (englishLines.empty())
            englishLines = update.out + reset.out;
        else
            EXPECT_EQ(update.out + reset.out, englishLines) << language;
    }
    EXPECT_TRUE(contains(englishLines, "\"outcome\":\"Operation complete\"")) << englishLines;
}

} // namespace

// A name in the user's own letters reads as itself on a terminal that shows UTF-8, and the
// table still lines up; a terminal that does not gets its bytes escaped.
TEST(PellixctlLetters, ANameOutsideAsciiIsShownAsItIsWhereTheTerminalTakesUtf8)
{
    TempDir dir;
    const std::string disk = dir.file("office.img");
    VarnoEmulator::FactorySettings settings;
    settings.deviceName = "B\xc3\xbcro-NAS";
    ASSERT_EQ(VarnoEmulator::makeFactoryImage(disk, settings), VarnoEmulator::frOk);
    struct Case {
        const char* locale;
        const char* shown;
    };
    for (const Case& c : {Case{"C.UTF-8", "B\xc3\xbcro-NAS "}, Case{"C", "B\\xc3\\xbcro-NAS "}}) {
        RunOptions options;
        options.env = {"LANGUAGE=en", std::string("LC_ALL=") + c.locale, "XDG_STATE_HOME=" + dir.file("state")};
        const RunResult r = runPellixctl(dir.path(), {"--emulate", disk, "list"}, options);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(contains(r.out, c.shown)) << c.locale << "\n" << r.out;
        // The MAC column starts where the heading's does, whatever the name's bytes.
        const std::vector<std::string> lines = linesOf(r.out);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(characters(lines[1].substr(0, lines[1].find(':') - 2)), characters(lines[0].substr(0, lines[0].find("MAC"))))
            << c.locale << "\n" << r.out;
    }
}
