#pragma once

// A package's release notes as pellixctl shows them: every language, the user's first, as
// plain text made safe for the terminal, or as a JSON object by language.

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "package/ReleaseNotes.h"

class cQPackage;

namespace pellixctl {

// The JSON key of the default notes (no language is spelt so).
inline constexpr const char* kDefaultNotesKey = "default";

// Every language of the package's notes, in the order the user reads them: the user's
// languages (LANGUAGE, then LC_ALL, LC_MESSAGES, LANG), then the default notes, then the rest.
std::vector<ReleaseNotes::releaseNote_t> notesForUser(const cQPackage& package);

// The notes as a JSON object by language ("default" for the notes without one), as stored.
nlohmann::ordered_json notesJson(const std::vector<ReleaseNotes::releaseNote_t>& notes);

// Prints each language's notes under a heading line "INDENT LANGUAGE:" then its lines, each
// indented by two more blanks and made printable on its own: line breaks stay line breaks
// (a carriage return before one included), every other control is escaped.
void printNotes(std::FILE* out, const std::vector<ReleaseNotes::releaseNote_t>& notes, const std::string& indent);

// The notes' lines as printNotes prints them, without the indentation.
std::vector<std::string> printableLines(const QString& text);

} // namespace pellixctl
