#pragma once

#include <string>

namespace VarnoSDK {

// MD5 (RFC 1321) of every byte of `input`, zero bytes included, as 16 binary bytes. Always true.
bool md5_digest(const std::string& input, std::string& digest);

// The same digest as 32 lower-case hexadecimal digits. Always true.
bool md5_sum(const std::string& input, std::string& hex);

} // namespace VarnoSDK
