#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Bytes that differ from their neighbours and, with another seed, from another pattern's.
inline std::vector<uint8_t> patternBytes(size_t n, uint8_t seed = 1)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(i * 31 + seed);
    return v;
}
