#pragma once

// A command line pellixctl cannot take, said in pellixctl's own voice and the user's language,
// with the nearest word it knows when the user seems to have mistyped one: the parser's own
// messages are English, without the program's name, and name no alternative.

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace pellixctl {

// Tells the user (standard error, through report()) why `error`, thrown by `app.parse`, refused
// the command line; for every parse error but --help and --version.
void reportUsageError(const CLI::App& app, const CLI::ParseError& error);

// The word of `known` nearest to `word` by edits (a letter added, dropped, changed or two
// swapped), when it is near enough to be what the user meant; empty otherwise.
std::string nearestWord(const std::string& word, const std::vector<std::string>& known);

} // namespace pellixctl
