/*
 * Turns the package's headers into bytes and back, checks where the table of contents lies, and
 * derives and applies the XOR key that scrambles a package. A reader decodes the package header,
 * passes it to checkPackageLayout with the real file size, and then decodes stream and chunk
 * headers as it reaches them. No state is kept between calls, so the scrambling of a byte depends
 * on nothing but the key and its offset in the file.
 */
#include "package/PackageFormat.h"

#include <cstring>

#include "sdk/byteorder.h"

namespace PackageFormat {

namespace {

constexpr uint8_t kStreamMagic[4] = {'Q', 'C', 'S', 'T'};

} // namespace

void encodeStreamHeader(const streamHeader_t& header, std::span<uint8_t, kStreamHeaderSize> out)
{
    std::memcpy(out.data(), kStreamMagic, 4);
    VarnoSDK::storeBE32(out.data() + 4, uint32_t(header.chunkCount));
    VarnoSDK::storeBE64(out.data() + 8, header.storedLength);
    VarnoSDK::storeBE64(out.data() + 16, header.totalSize);
}

packageResult_t decodeStreamHeader(std::span<const uint8_t, kStreamHeaderSize> in, streamHeader_t& header)
{
    // On a mismatch the caller's header is left as it was.
    if (std::memcmp(in.data(), kStreamMagic, 4) != 0)
        return packageError_t::StreamMagicMismatch;
    // The count is stored unsigned but held signed, so stored bytes FF FF FF FF come back as -1.
    header.chunkCount = int32_t(VarnoSDK::loadBE32(in.data() + 4));
    header.storedLength = VarnoSDK::loadBE64(in.data() + 8);
    header.totalSize = VarnoSDK::loadBE64(in.data() + 16);
    return {};
}

void encodeChunkHeader(const chunkHeader_t& header, std::span<uint8_t, kChunkHeaderSize> out)
{
    VarnoSDK::storeBE32(out.data(), header.index);
    VarnoSDK::storeBE32(out.data() + 4, header.compressedSize);
    VarnoSDK::storeBE32(out.data() + 8, header.uncompressedSize);
}

chunkHeader_t decodeChunkHeader(std::span<const uint8_t, kChunkHeaderSize> in)
{
    return chunkHeader_t{VarnoSDK::loadBE32(in.data()), VarnoSDK::loadBE32(in.data() + 4), VarnoSDK::loadBE32(in.data() + 8)};
}

// An upper limit for a chunk's claimed size, taken on the whole chunk with its four leading bytes:
// 4 gives 0, 5 gives 5160.
uint64_t maxUncompressedSize(uint64_t compressedSize)
{
    // Four bytes or fewer hold no zlib stream at all: such a chunk reads as empty.
    return compressedSize <= 4 ? 0 : compressedSize * 1032;
}

void encodePackageHeader(const packageHeader_t& header, std::span<uint8_t, kPackageHeaderSize> out)
{
    // The magic is little-endian, unlike the two fields after it; decodePackageHeader must mirror
    // this.
    VarnoSDK::storeLE32(out.data(), header.magic);
    VarnoSDK::storeBE32(out.data() + 4, header.tocLength);
    VarnoSDK::storeBE64(out.data() + 8, header.tocOffset);
}

packageHeader_t decodePackageHeader(std::span<const uint8_t, kPackageHeaderSize> in)
{
    packageHeader_t header;
    header.magic = VarnoSDK::loadLE32(in.data());
    header.tocLength = VarnoSDK::loadBE32(in.data() + 4);
    header.tocOffset = VarnoSDK::loadBE64(in.data() + 8);
    return header;
}

packageResult_t checkPackageLayout(const packageHeader_t& header, uint64_t fileSize)
{
    // Written as a difference so that an offset near 2^64 cannot wrap the sum.
    if (header.tocOffset > fileSize || fileSize - header.tocOffset != header.tocLength)
        return packageError_t::TocNotAtEnd;
    // An offset equal to the header size passes: the package then holds no streams.
    if (header.tocOffset < kPackageHeaderSize)
        return packageError_t::TocOverlapsHeader;
    return packageError_t::None;
}

uint32_t cryptKey(uint64_t fileSize)
{
    const uint32_t s = uint32_t(fileSize);
    const uint32_t t = s << 16;
    // The low half of t is zero, so the low 16 bits become ~s | s, all ones, and the key is never
    // 0. A size of 16 gives t = 0x00100000 and the key 0xFFEFFFFF.
    return ~(t ^ s) | s;
}

// XOR undoes itself, so the same call scrambles and unscrambles, and data may be split into blocks
// anywhere. With offset 6 and 20 bytes, two single bytes use k[2] and k[3], one 16-byte step
// follows, and the last two bytes use k[0] and k[1].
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
    // Copied as bytes, so the XOR comes out the same on either byte order.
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
