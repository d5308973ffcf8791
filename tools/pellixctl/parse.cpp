#include "parse.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

namespace pellixctl {

namespace {

bool setError(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
    return false;
}

// Only plain digits: from_chars alone would accept a sign or stop early without complaint.
// A number too large for 64 bits comes back as UINT64_MAX, which every caller refuses.
bool parseDigits(std::string_view text, int base, uint64_t& value)
{
    if (text.empty())
        return false;
    for (char c : text) {
        const bool digit = (c >= '0' && c <= '9') || (base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        if (!digit)
            return false;
    }
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec == std::errc::result_out_of_range)
        value = UINT64_MAX;
    return true;
}

} // namespace

bool parseVersion(std::string_view text, uint8_t& version, std::string* error)
{
    const std::string quoted = "\"" + std::string(text) + "\"";
    const size_t dot = text.find('.');
    uint64_t major = 0;
    uint64_t minor = 0;
    if (dot == std::string_view::npos || !parseDigits(text.substr(0, dot), 10, major)
        || !parseDigits(text.substr(dot + 1), 10, minor))
        return setError(error, "version " + quoted + " is not MAJOR.MINOR (for example 1.2)");
    if (major > 15 || minor > 15)
        return setError(error, "version " + quoted + " is out of range: major and minor go from 0 to 15");
    version = uint8_t((major << 4) | minor);
    return true;
}

std::string formatVersion(uint8_t version)
{
    if (version == kNoVersion)
        return "none";
    return std::to_string(version >> 4) + "." + std::to_string(version & 0x0F);
}

bool parseNumber32(std::string_view text, uint32_t& value, std::string* error)
{
    const std::string quoted = "\"" + std::string(text) + "\"";
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    uint64_t parsed = 0;
    if (!parseDigits(hex ? text.substr(2) : text, hex ? 16 : 10, parsed))
        return setError(error, quoted + " is not a number (decimal, or hexadecimal with 0x)");
    if (parsed > 0xFFFFFFFFu)
        return setError(error, quoted + " is larger than 32 bits (0xFFFFFFFF)");
    value = uint32_t(parsed);
    return true;
}

std::string formatHex32(uint32_t value)
{
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

} // namespace pellixctl
