#pragma once

// Parsing and formatting of the values users type on pellixctl's command line.

#include <cstdint>
#include <string>
#include <string_view>

namespace VarnoEmulator {
struct FactoryUser;
}

namespace pellixctl {

// The version byte that means "no version known".
constexpr uint8_t kNoVersion = 255;

// "MAJOR.MINOR", each a decimal number from 0 to 15, into a version byte (major in the high
// four bits). "15.15" is the byte 255, which the system reads as "no version": callers that
// must name a real version refuse it. False with a reason in `error` when malformed.
bool parseVersion(std::string_view text, uint8_t& version, std::string* error = nullptr);

// A version byte as "MAJOR.MINOR"; 255 as "none".
std::string formatVersion(uint8_t version);

// A 32-bit unsigned number in decimal or as 0x-prefixed hexadecimal ("1073741825",
// "0x40000001"). False with a reason when malformed or above 0xFFFFFFFF.
bool parseNumber32(std::string_view text, uint32_t& value, std::string* error = nullptr);

// A 32-bit value as "0x" and eight hexadecimal digits.
std::string formatHex32(uint32_t value);

// A disk size: "N", "NK", "NM" or "NG" (binary multiples, either case) into bytes. False with
// a reason when malformed or above 64 bits.
bool parseSize(const std::string& text, uint64_t& size, std::string& why);

// A MAC address: six groups of two hexadecimal digits separated by ':' or '-', into its
// 48-bit number. Multicast addresses are refused: no disk can own one.
bool parseMac(const std::string& text, uint64_t& mac, std::string& why);

// NAME:PASSWORD or NAME:PASSWORD:ro. The name ends at the first ':'; a trailing ":ro" is the
// read-only flag, so the password is everything between.
bool parseUser(const std::string& text, VarnoEmulator::FactoryUser& user, std::string& why);

// True when every byte is printable ASCII: the updater reads the table of contents one byte per
// character, so only such tags and values read back as written.
bool isPrintableAscii(const std::string& text);

// An image argument of package create: TAG=FILE[@MAJOR.MINOR].
struct ImageArgument {
    std::string tag;
    std::string path;
    uint8_t version = 0;
};
// The version is `defaultVersion` unless one follows the last "@"; an "@" followed by something
// that is not a version belongs to the file name. False with a reason when malformed.
bool parseImageArgument(const std::string& text, uint8_t defaultVersion, ImageArgument& image, std::string& why);

} // namespace pellixctl
