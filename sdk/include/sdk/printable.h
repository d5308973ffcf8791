#pragma once

#include <string>

namespace VarnoSDK {

// `text` safe to show on a terminal or in a log: bytes outside printable ASCII, and any byte
// listed in `alsoEscaped`, written as \xNN; the backslash itself as "\\".
std::string printableText(const std::string& text, const char* alsoEscaped = "");

// The same for text meant to be read in any language: well-formed UTF-8 characters pass
// (umlauts, accents), except the C1 controls (U+0080 to U+009F, which some terminals obey) and
// the bidirectional overrides and isolates (U+202A to U+202E, U+2066 to U+2069), which could make
// a line read other than it is; those and every byte of a malformed sequence are written as \xNN.
std::string printableUtf8Text(const std::string& text);

} // namespace VarnoSDK
