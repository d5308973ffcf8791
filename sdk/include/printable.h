#pragma once

#include <string>

namespace VarnoSDK {

// `text` safe to show on a terminal or in a log: bytes outside printable ASCII, and any byte
// listed in `alsoEscaped`, written as \xNN; the backslash itself as "\\".
std::string printableText(const std::string& text, const char* alsoEscaped = "");

} // namespace VarnoSDK
