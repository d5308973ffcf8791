/*
 * Turns arbitrary bytes into text that can be shown on one line, writing unwanted bytes as \xNN.
 * One function passes printable ASCII alone; the other also passes well-formed UTF-8, after
 * decoding each sequence to check its code point. Both double the backslash, so an escape in the
 * output cannot be confused with the same characters in the input.
 */
#include "sdk/printable.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace VarnoSDK {

// The extra list must not be null, because strchr reads it for each printable character. The range
// test comes first and keeps a zero byte away from strchr, which would match the list's
// terminator.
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
            // Four characters and the terminator.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        }
    }
    return out;
}

namespace {

void escapeByte(std::string& out, unsigned char c)
{
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
    out += escaped;
}

// The length of the well-formed UTF-8 sequence of two or more bytes at `at` and its code point;
// 0 when there is none (overlong forms and surrogates included).
size_t utf8Sequence(const std::string& text, size_t at, uint32_t& codePoint)
{
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    size_t length = 0;
    uint32_t minimum = 0;
    // 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 would pass U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (at + length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // The minimum catches overlong forms that have a valid lead: E0 80 80 decodes to 0, below
    // 0x800.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

// ASCII is handled before this is called, so the lower bound serves to reject U+0080 to U+009F.
bool harmless(uint32_t codePoint)
{
    return codePoint > 0x9F && !(codePoint >= 0x202A && codePoint <= 0x202E) &&
           !(codePoint >= 0x2066 && codePoint <= 0x2069);
}

} // namespace

std::string printableUtf8Text(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c < 0x80) {
            if (c == '\\')
                out += "\\\\";
            else if (c >= 0x20 && c < 0x7F)
                out += char(c);
            else
                escapeByte(out, c);
            ++at;
            continue;
        }
        uint32_t codePoint = 0;
        const size_t length = utf8Sequence(text, at, codePoint);
        if (length != 0 && harmless(codePoint)) {
            out.append(text, at, length);
            at += length;
            continue;
        }
        // A control or an override shows as its bytes; a malformed byte alone.
        const size_t shown = length != 0 ? length : 1;
        // U+202E comes out as \xe2\x80\xae. After a malformed byte the scan resumes at the very
        // next one, so C3 followed by "A" gives \xc3 and then a plain A.
        for (size_t i = 0; i < shown; ++i)
            escapeByte(out, static_cast<unsigned char>(text[at + i]));
        at += shown;
    }
    return out;
}

} // namespace VarnoSDK
