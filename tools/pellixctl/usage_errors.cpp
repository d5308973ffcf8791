#include "pellixctl/usage_errors.h"

#include <algorithm>
#include <string_view>

#include "pellixctl/output.h"
#include "pellixctl/words.h"

namespace pellixctl {

namespace {

// The command the parse reached: the deepest subcommand chosen, or the program itself.
const CLI::App* reachedLevel(const CLI::App& app)
{
    const CLI::App* level = &app;
    for (;;) {
        const auto chosen = level->get_subcommands();
        if (chosen.empty())
            return level;
        level = chosen.front();
    }
}

// "pellixctl package verify": how the user calls that level.
std::string commandLineOf(const CLI::App* level)
{
    std::string line;
    for (const CLI::App* at = level; at; at = at->get_parent())
        line = at->get_parent() ? " " + at->get_name() + line : at->get_name() + line;
    return line;
}

std::vector<std::string> commandNames(const CLI::App* level)
{
    std::vector<std::string> names;
    for (const CLI::App* sub : level->get_subcommands([](const CLI::App*) { return true; }))
        names.push_back(sub->get_name());
    return names;
}

std::string joined(const std::vector<std::string>& words)
{
    std::string out;
    for (const std::string& word : words)
        out += (out.empty() ? "" : ", ") + word;
    return out;
}

// Every option the level takes, as the user writes it: its own, and its parents' (each command
// hands what it does not know to the level above).
std::vector<std::string> optionNames(const CLI::App* level)
{
    std::vector<std::string> names;
    for (const CLI::App* at = level; at; at = at->get_parent()) {
        for (const CLI::Option* option : at->get_options([](const CLI::Option*) { return true; })) {
            if (option->get_positional())
                continue;
            for (const std::string& name : option->get_lnames())
                names.push_back("--" + name);
            for (const std::string& name : option->get_snames())
                names.push_back("-" + name);
        }
    }
    return names;
}

// The word the parse could not place: the first option it left over, else the first word.
std::string firstLeftOver(const CLI::App& app)
{
    const std::vector<std::string> left = app.remaining(true);
    for (const std::string& word : left)
        if (word.size() > 1 && word[0] == '-')
            return word;
    for (const std::string& word : left)
        if (!word.empty())
            return word;
    return {};
}

void suggest(const std::string& word, const std::vector<std::string>& known)
{
    const std::string nearest = nearestWord(word, known);
    if (!nearest.empty())
        report(say(Words::tr("did you mean %1?"), inQuotes(nearest)));
}

// "pellixctl lst": the parser says only that a command is required, which hides the word the
// user got wrong. Names it, the commands that level has, and the one meant.
bool reportUnknownCommand(const CLI::App& app, const CLI::App* level)
{
    std::string word;
    for (const std::string& left : app.remaining(true)) {
        if (!left.empty() && left[0] != '-') {
            word = left;
            break;
        }
    }
    if (word.empty())
        return false;
    const std::vector<std::string> commands = commandNames(level);
    report(say(Words::tr("%1 is not a command of %2; the commands are: %3 (%2 --help)"), inQuotes(word),
               commandLineOf(level), joined(commands)));
    suggest(word, commands);
    return true;
}

// The first required option or argument the command line left out.
const CLI::Option* missingRequired(const CLI::App* level)
{
    for (const CLI::Option* option : level->get_options([](const CLI::Option*) { return true; }))
        if (option->get_required() && option->count() == 0)
            return option;
    return nullptr;
}

size_t editDistance(std::string_view a, std::string_view b)
{
    // Optimal string alignment: insertions, deletions, substitutions and swaps of neighbours.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

} // namespace

std::string nearestWord(const std::string& word, const std::vector<std::string>& known)
{
    // Options are compared without their dashes, so that "-packge" still finds "--package".
    auto bare = [](std::string_view text) {
        text.remove_prefix(std::min(text.find_first_not_of('-'), text.size()));
        return text;
    };
    const std::string_view typed = bare(word);
    if (typed.empty())
        return {};
    // Near enough to be a slip of the fingers, not another word: one edit in a short word, two
    // in a longer one.
    const size_t allowed = typed.size() <= 4 ? 1 : 2;
    std::string best;
    size_t bestDistance = allowed + 1;
    for (const std::string& candidate : known) {
        const size_t distance = editDistance(typed, bare(candidate));
        if (distance < bestDistance && distance > 0) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

void reportUsageError(const CLI::App& app, const CLI::ParseError& error)
{
    const CLI::App* level = reachedLevel(app);
    const std::string where = commandLineOf(level);
    // By type: the parser names some errors after the command that threw them.
    if (dynamic_cast<const CLI::RequiredError*>(&error)) {
        if (level->get_require_subcommand_min() > 0 && level->get_subcommands().empty()) {
            if (reportUnknownCommand(app, level))
                return;
            report(say(Words::tr("%1 needs a command: %2 (%1 --help)"), where, joined(commandNames(level))));
            return;
        }
        if (const CLI::Option* option = missingRequired(level)) {
            report(say(Words::tr("%1 needs %2 (%1 --help)"), where, option->get_name()));
            return;
        }
    }
    if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
        const std::string word = firstLeftOver(app);
        if (!word.empty() && word[0] == '-' && word != "-") {
            const std::string option = word.substr(0, word.find('='));
            report(say(Words::tr("%1 is not an option of %2 (%2 --help)"), inQuotes(option), where));
            suggest(option, optionNames(level));
            return;
        }
        if (!word.empty() && !level->get_subcommands([](const CLI::App*) { return true; }).empty()
            && reportUnknownCommand(app, level))
            return;
        if (!word.empty()) {
            report(say(Words::tr("%1 takes no argument %2 (%1 --help)"), where, inQuotes(word)));
            return;
        }
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
        // The parser's text begins with the option: "--package: 1 required FILE missing".
        const std::string text = error.what();
        const size_t colon = text.find(':');
        if (!text.empty() && text[0] == '-' && colon != std::string::npos) {
            report(say(Words::tr("%1 needs a value (%2 --help)"), inQuotes(text.substr(0, colon)), where));
            return;
        }
    }
    // What the parser alone can say (a value it cannot convert, options that exclude each
    // other): its words, in our voice, with where to read more.
    report(say(Words::tr("%1 cannot take this command line: %2 (%1 --help)"), where, printable(error.what())));
}

} // namespace pellixctl
