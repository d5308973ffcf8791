#pragma once

// Bytes as lower-case hexadecimal digits, two a byte: digests, secrets and CHAP values alike.

#include <cstddef>
#include <string>

namespace VarnoSDK {

inline std::string hexText(const void* data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    std::string text;
    text.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0F]);
    }
    return text;
}

} // namespace VarnoSDK
