/*
 * Assembles and splits integers one byte at a time, so pointers need no alignment but must cover
 * the full width of the value.
 */
#pragma once

#include <cstdint>

// Fixed-width integers at a byte position, in a named byte order, whatever the host's.
namespace VarnoSDK {

inline uint32_t loadLE32(const uint8_t* p)
{
    // Widening before the shift keeps a top byte of 0x80 or more out of the sign bit of int.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void storeLE32(uint8_t* p, uint32_t v)
{
    // Lowest byte first: 0x11223344 is stored as 44 33 22 11.
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

inline uint32_t loadBE32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline void storeBE32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (24 - 8 * i));
}

inline uint16_t loadBE16(const uint8_t* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}

inline void storeBE16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

inline uint64_t loadBE64(const uint8_t* p)
{
    return uint64_t(loadBE32(p)) << 32 | loadBE32(p + 4);
}

inline void storeBE64(uint8_t* p, uint64_t v)
{
    // The high half goes first.
    storeBE32(p, uint32_t(v >> 32));
    storeBE32(p + 4, uint32_t(v));
}

} // namespace VarnoSDK
