#include "printable.h"

#include <cstdio>
#include <cstring>

namespace VarnoSDK {

std::string printableText(const std::string& text, const char* alsoEscaped)
{
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7F && std::strchr(alsoEscaped, c) == nullptr) {
            out += char(c);
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        }
    }
    return out;
}

} // namespace VarnoSDK
