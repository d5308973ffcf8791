#pragma once

// Parsing and formatting of the values users type on pellixctl's command line.

#include <cstdint>
#include <string>
#include <string_view>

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

} // namespace pellixctl
