/*
 * Turns the text of command-line values into typed values and formats versions and 32-bit numbers
 * back to text. The parsers return false with a message when the text is malformed or out of
 * range. The version and number parsers share one strict digit reader, while sizes and MAC
 * addresses are accumulated by hand. The image parser splits its text first and then hands a
 * trailing version to the version parser. Numeric results are stored only after every check has
 * passed, but a user or image structure may be partly filled when its parser refuses.
 */
#include "pellixctl/parse.h"
#include "pellixctl/words.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

#include "pellixctl/disk_report.h"
#include "pellixctl/output.h"
#include "emulator/factory.h"

namespace pellixctl {

namespace {

// Returns false so that a parser can store its reason and fail in a single return statement.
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
    // Without this, an empty half such as the one after the dot in "1." would pass the loop, and
    // from_chars would leave the value at 0.
    if (text.empty())
        return false;
    for (char c : text) {
        const bool digit = (c >= '0' && c <= '9') || (base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        if (!digit)
            return false;
    }
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars leaves the value untouched when the number is too large, so the caller's initial
    // 0 would otherwise pass as the result.
    if (ec == std::errc::result_out_of_range)
        value = UINT64_MAX;
    return true;
}

// Decides whether the text after an '@' is meant as a version or belongs to a file name. Exactly
// one dot with digits on both sides qualifies: "1.2" and "16.0" do, "1.2.3" and "home" do not. The
// range is left to parseVersion.
bool looksLikeVersion(const std::string& text)
{
    const size_t dot = text.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == text.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i != dot && (text[i] < '0' || text[i] > '9'))
            return false;
    }
    return true;
}

} // namespace

bool parseVersion(std::string_view text, uint8_t& version, std::string* error)
{
    const std::string quoted = inQuotes(text);
    const size_t dot = text.find('.');
    uint64_t major = 0;
    uint64_t minor = 0;
    if (dot == std::string_view::npos || !parseDigits(text.substr(0, dot), 10, major)
        || !parseDigits(text.substr(dot + 1), 10, minor))
        return setError(error, say(Words::tr("version %1 is not MAJOR.MINOR (for example 1.2)"), quoted));
    if (major > 15 || minor > 15)
        return setError(error, say(Words::tr("version %1 is out of range: major and minor go from 0 to 15"), quoted));
    // Both halves fit in four bits after the range check: 1.2 becomes 0x12, and 15.15 becomes
    // 0xFF, the same byte as kNoVersion.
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
    const std::string quoted = inQuotes(text);
    // More than two characters are required, so a bare "0x" is read as decimal and refused at the
    // 'x'.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    uint64_t parsed = 0;
    if (!parseDigits(hex ? text.substr(2) : text, hex ? 16 : 10, parsed))
        return setError(error, quoted + " is not a number (decimal, or hexadecimal with 0x)");
    // Compared while still 64 bits wide; narrowing first would turn 0x100000001 into 1.
    if (parsed > 0xFFFFFFFFu)
        return setError(error, quoted + " is larger than 32 bits (0xFFFFFFFF)");
    value = uint32_t(parsed);
    return true;
}

std::string formatHex32(uint32_t value)
{
    // Two characters for "0x", eight digits and the terminating zero.
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

bool parseSize(const std::string& text, uint64_t& size, std::string& why)
{
    // Set before any check, so each refusal below can simply return false; it stays filled on
    // success too.
    why = say(Words::tr("size %1 is not N[K|M|G] (for example 64M or 1G)"), inQuotes(text));
    if (text.empty())
        return false;
    uint64_t unit = 1;
    std::string digits = text;
    switch (text.back()) {
    case 'K': case 'k': unit = uint64_t(1) << 10; break;
    case 'M': case 'm': unit = uint64_t(1) << 20; break;
    case 'G': case 'g': unit = uint64_t(1) << 30; break;
    default: break;
    }
    if (unit != 1)
        digits.pop_back();
    // Also refuses a bare suffix: "M" has lost its only character by now.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    uint64_t value = 0;
    for (char c : digits) {
        // Tests before multiplying, since unsigned overflow would wrap silently. With
        // 1844674407370955161 read so far, a next digit 5 still fits and gives UINT64_MAX, while 6
        // is refused.
        if (value > (UINT64_MAX - uint64_t(c - '0')) / 10)
            return false;
        value = value * 10 + uint64_t(c - '0');
    }
    // The same guard for the suffix: 17179869183G fits, 17179869184G would be exactly 2^64 and is
    // refused.
    if (value > UINT64_MAX / unit)
        return false;
    size = value * unit;
    return true;
}

bool parseMac(const std::string& text, uint64_t& mac, std::string& why)
{
    why = say(Words::tr("MAC address %1 is not six hexadecimal pairs like 02:00:00:12:34:56"), inQuotes(text));
    if (text.size() != 17)
        return false;
    uint64_t value = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Six pairs and five separators make 17 characters, so the separators stand at indexes 2,
        // 5, 8, 11 and 14.
        if (i % 3 == 2) {
            if (c != ':' && c != '-')
                return false;
            continue;
        }
        int nibble = -1;
        if (c >= '0' && c <= '9')
            nibble = c - '0';
        else if (c >= 'a' && c <= 'f')
            nibble = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            nibble = c - 'A' + 10;
        if (nibble < 0)
            return false;
        value = value << 4 | uint64_t(nibble);
    }
    // The shift binds tighter than the '&': this is the lowest bit of the first byte, the
    // multicast bit. 01:... is refused, 02:... passes.
    if (value >> 40 & 0x01) {
        why = say(Words::tr("MAC address %1 is a multicast address, not one a disk can own"), inQuotes(text));
        return false;
    }
    mac = value;
    return true;
}

bool parseUser(const std::string& text, VarnoEmulator::FactoryUser& user, std::string& why)
{
    // The first colon ends the name, so a password may hold colons itself: "bob:a:b:ro" gives the
    // password "a:b", read-only. In "bob:ro" the password is "ro", because the flag needs a colon
    // of its own.
    const size_t colon = text.find(':');
    if (colon == std::string::npos) {
        why = say(Words::tr("user %1 is not NAME:PASSWORD[:ro]"), inQuotes(text));
        return false;
    }
    user.name = text.substr(0, colon);
    user.password = text.substr(colon + 1);
    user.readOnly = false;
    const std::string flag = ":ro";
    if (user.password.size() >= flag.size() &&
        user.password.compare(user.password.size() - flag.size(), flag.size(), flag) == 0) {
        user.password.erase(user.password.size() - flag.size());
        user.readOnly = true;
    }
    return true;
}

bool isPrintableAscii(const std::string& text)
{
    for (unsigned char c : text) {
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

bool parseImageArgument(const std::string& text, uint8_t defaultVersion, ImageArgument& image, std::string& why)
{
    // The first '=' ends the tag, so a path may contain '=' but a tag cannot.
    const size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == text.size()) {
        why = say(Words::tr("image %1 is not TAG=FILE[@MAJOR.MINOR]"), inQuotes(text));
        return false;
    }
    image.tag = text.substr(0, eq);
    image.path = text.substr(eq + 1);
    image.version = defaultVersion;
    if (!isPrintableAscii(image.tag)) {
        why = say(Words::tr("image tag %1 must be printable ASCII (the updater reads tags byte by byte)"), inQuotes(image.tag));
        return false;
    }
    const size_t at = image.path.rfind('@');
    if (at != std::string::npos && looksLikeVersion(image.path.substr(at + 1))) {
        std::string versionWhy;
        if (!parseVersion(image.path.substr(at + 1), image.version, &versionWhy)) {
            why = say(Words::tr("image %1: %2", "an image's tag, then what is wrong with it"), inQuotes(image.tag), versionWhy);
            return false;
        }
        // Checked only for a version typed here; a default of kNoVersion passes through.
        if (image.version == kNoVersion) {
            why = say(Words::tr("image %1: version 15.15 means \"no version\"; the updater would skip the image"), inQuotes(image.tag));
            return false;
        }
        image.path.erase(at);
    }
    // Reached by text such as "root=@1.2", where removing the version leaves nothing.
    if (image.path.empty()) {
        why = say(Words::tr("image %1 names no file"), inQuotes(image.tag));
        return false;
    }
    return true;
}

} // namespace pellixctl
