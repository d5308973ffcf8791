/*
 * Fixes the general package class to one magic number and one root element name.
 */
#include "package/cPellixPkg.h"

namespace {

// The first character lands in the lowest byte: "PPKG" gives 0x474B5050.
constexpr int magicOf(const char (&text)[5])
{
    return int(uint32_t(uint8_t(text[0])) | (uint32_t(uint8_t(text[1])) << 8) | (uint32_t(uint8_t(text[2])) << 16)
               | (uint32_t(uint8_t(text[3])) << 24));
}

} // namespace

cPellixPkg::cPellixPkg() : cQPackage(magicOf("PPKG"), "PellixPackage") {}
