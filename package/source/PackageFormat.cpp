#include "PackageFormat.h"

#include <cstring>

namespace PackageFormat {

namespace {

constexpr uint8_t kStreamMagic[4] = {'Q', 'C', 'S', 'T'};

void putBE32(uint8_t* out, uint32_t value)
{
    out[0] = uint8_t(value >> 24);
    out[1] = uint8_t(value >> 16);
    out[2] = uint8_t(value >> 8);
    out[3] = uint8_t(value);
}

void putBE64(uint8_t* out, uint64_t value)
{
    putBE32(out, uint32_t(value >> 32));
    putBE32(out + 4, uint32_t(value));
}

uint32_t getBE32(const uint8_t* in)
{
    return (uint32_t(in[0]) << 24) | (uint32_t(in[1]) << 16) | (uint32_t(in[2]) << 8) | uint32_t(in[3]);
}

uint64_t getBE64(const uint8_t* in)
{
    return (uint64_t(getBE32(in)) << 32) | getBE32(in + 4);
}

} // namespace

void encodeStreamHeader(const streamHeader_t& header, std::span<uint8_t, kStreamHeaderSize> out)
{
    std::memcpy(out.data(), kStreamMagic, 4);
    putBE32(out.data() + 4, uint32_t(header.chunkCount));
    putBE64(out.data() + 8, header.storedLength);
    putBE64(out.data() + 16, header.totalSize);
}

bool decodeStreamHeader(std::span<const uint8_t, kStreamHeaderSize> in, streamHeader_t& header)
{
    if (std::memcmp(in.data(), kStreamMagic, 4) != 0)
        return false;
    header.chunkCount = int32_t(getBE32(in.data() + 4));
    header.storedLength = getBE64(in.data() + 8);
    header.totalSize = getBE64(in.data() + 16);
    return true;
}

void encodeChunkHeader(const chunkHeader_t& header, std::span<uint8_t, kChunkHeaderSize> out)
{
    putBE32(out.data(), header.index);
    putBE32(out.data() + 4, header.compressedSize);
    putBE32(out.data() + 8, header.uncompressedSize);
}

chunkHeader_t decodeChunkHeader(std::span<const uint8_t, kChunkHeaderSize> in)
{
    return chunkHeader_t{getBE32(in.data()), getBE32(in.data() + 4), getBE32(in.data() + 8)};
}

uint64_t maxUncompressedSize(uint64_t compressedSize)
{
    // Four bytes or fewer hold no zlib stream at all: such a chunk reads as empty.
    return compressedSize <= 4 ? 0 : compressedSize * 1032;
}

void encodePackageHeader(const packageHeader_t& header, std::span<uint8_t, kPackageHeaderSize> out)
{
    for (int i = 0; i < 4; ++i)
        out[i] = uint8_t(header.magic >> (8 * i));
    putBE32(out.data() + 4, header.tocLength);
    putBE64(out.data() + 8, header.tocOffset);
}

packageHeader_t decodePackageHeader(std::span<const uint8_t, kPackageHeaderSize> in)
{
    packageHeader_t header;
    header.magic = uint32_t(in[0]) | (uint32_t(in[1]) << 8) | (uint32_t(in[2]) << 16) | (uint32_t(in[3]) << 24);
    header.tocLength = getBE32(in.data() + 4);
    header.tocOffset = getBE64(in.data() + 8);
    return header;
}

packageError_t checkPackageLayout(const packageHeader_t& header, uint64_t fileSize)
{
    // Written as a difference so that an offset near 2^64 cannot wrap the sum.
    if (header.tocOffset > fileSize || fileSize - header.tocOffset != header.tocLength)
        return packageError_t::TocNotAtEnd;
    if (header.tocOffset < kPackageHeaderSize)
        return packageError_t::TocOverlapsHeader;
    return packageError_t::None;
}

uint32_t cryptKey(uint64_t fileSize)
{
    const uint32_t s = uint32_t(fileSize);
    const uint32_t t = s << 16;
    return ~(t ^ s) | s;
}

void scramble(std::span<uint8_t> data, uint64_t fileOffset, uint32_t key)
{
    if (key == 0 || data.empty())
        return;
    const uint8_t k[4] = {uint8_t(key >> 24), uint8_t(key >> 16), uint8_t(key >> 8), uint8_t(key)};
    uint8_t* p = data.data();
    const size_t n = data.size();
    size_t i = 0;
    for (; i < n && ((fileOffset + i) & 3) != 0; ++i)
        p[i] ^= k[(fileOffset + i) & 3];
    // From a file offset that is a multiple of 4 the key bytes repeat in file order, so whole
    // words can be done at once: two machine words per step, then one.
    const uint8_t pattern8[8] = {k[0], k[1], k[2], k[3], k[0], k[1], k[2], k[3]};
    uint64_t pattern;
    std::memcpy(&pattern, pattern8, 8);
    typedef uint64_t wordPair_t __attribute__((vector_size(16)));
    const wordPair_t patterns = {pattern, pattern};
    for (; i + 16 <= n; i += 16) {
        wordPair_t words;
        std::memcpy(&words, p + i, 16);
        words ^= patterns;
        std::memcpy(p + i, &words, 16);
    }
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        word ^= pattern;
        std::memcpy(p + i, &word, 8);
    }
    for (; i < n; ++i)
        p[i] ^= k[(fileOffset + i) & 3];
}

} // namespace PackageFormat
