#include "package/PackageFormat.h"

#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include <libdeflate.h>
#include <zlib.h>

#include "sdk/byteorder.h"

namespace PackageFormat {

namespace {

// Decodes with zlib, only to name what is wrong with data libdeflate refused: the verdicts are
// then zlib's own (data cut short is damage, not a length mismatch, which libdeflate cannot
// tell apart once it has read past the end of the data).
packageError_t zlibVerdict(std::span<const uint8_t> data, std::span<uint8_t> out)
{
    if (data.size() - 4 > std::numeric_limits<uInt>::max() || out.size() > std::numeric_limits<uInt>::max())
        return packageError_t::ChunkSizeMismatch;

    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return packageError_t::ChunkDataCorrupt;
    zs.next_in = const_cast<Bytef*>(data.data() + 4);
    zs.avail_in = uInt(data.size() - 4);

    // One spare byte after the expected length tells "exactly this long" from "longer".
    Bytef spare = 0;
    bool onSpare = out.empty();
    zs.next_out = onSpare ? &spare : out.data();
    zs.avail_out = onSpare ? 1 : uInt(out.size());

    packageError_t result = packageError_t::None;
    for (;;) {
        const int r = inflate(&zs, Z_FINISH);
        if (r == Z_STREAM_END)
            break;
        if ((r == Z_OK || r == Z_BUF_ERROR) && zs.avail_out == 0) {
            if (onSpare) {
                result = packageError_t::ChunkSizeMismatch;
                break;
            }
            onSpare = true;
            zs.next_out = &spare;
            zs.avail_out = 1;
            continue;
        }
        // Data error, or the input ended before the zlib stream did.
        result = packageError_t::ChunkDataCorrupt;
        break;
    }
    if (result == packageError_t::None && ((onSpare && zs.avail_out == 0) || zs.total_out != out.size()))
        result = packageError_t::ChunkSizeMismatch;
    inflateEnd(&zs);
    return result;
}

} // namespace

ChunkEncoder::ChunkEncoder(int level) : mCompressor(nullptr), mLevel(level) {}

ChunkEncoder::~ChunkEncoder()
{
    if (mCompressor)
        libdeflate_free_compressor(mCompressor);
}

packageResult_t ChunkEncoder::compress(std::span<const uint8_t> data, QByteArray& out)
{
    out.clear();
    if (data.size() > std::numeric_limits<uint32_t>::max())
        return packageError_t::TooLarge;
    if (!isCompressionLevel(mLevel))
        return packageError_t::CompressFailed;
    const uint32_t n = uint32_t(data.size());
    if (n == 0) {
        out = QByteArray(4, '\0'); // what qCompress gives for no bytes
        return {};
    }
    if (!mCompressor) {
        mCompressor = libdeflate_alloc_compressor(mLevel);
        if (!mCompressor)
            return packageError_t::OutOfMemory;
    }
    // The zlib wrapper is written here rather than by libdeflate, whose header would name the
    // level it used: every chunk keeps the two bytes chunks have always started with.
    const size_t bound = libdeflate_deflate_compress_bound(mCompressor, n);
    if (bound > size_t(std::numeric_limits<qsizetype>::max()) - 16)
        return packageError_t::CompressFailed;
    out.resize(qsizetype(4 + kZlibHeader.size() + bound + 4));
    uint8_t* p = reinterpret_cast<uint8_t*>(out.data());
    VarnoSDK::storeBE32(p, n);
    std::memcpy(p + 4, kZlibHeader.data(), kZlibHeader.size());
    uint8_t* body = p + 4 + kZlibHeader.size();
    const size_t deflated = libdeflate_deflate_compress(mCompressor, data.data(), n, body, bound);
    if (deflated == 0) {
        out.clear();
        return packageError_t::CompressFailed;
    }
    VarnoSDK::storeBE32(body + deflated, libdeflate_adler32(1, data.data(), n));
    out.resize(qsizetype(4 + kZlibHeader.size() + deflated + 4));
    return {};
}

packageResult_t compressChunk(std::span<const uint8_t> data, QByteArray& out, int level)
{
    ChunkEncoder encoder(level);
    return encoder.compress(data, out);
}

ChunkDecoder::ChunkDecoder() : mDecompressor(nullptr) {}

ChunkDecoder::~ChunkDecoder()
{
    if (mDecompressor)
        libdeflate_free_decompressor(mDecompressor);
}

packageResult_t ChunkDecoder::decompress(std::span<const uint8_t> data, std::span<uint8_t> out)
{
    if (data.size() <= 4)
        return out.empty() ? packageError_t::None : packageError_t::ChunkSizeMismatch;
    if (!mDecompressor) {
        mDecompressor = libdeflate_alloc_decompressor();
        if (!mDecompressor)
            return packageError_t::OutOfMemory;
    }
    // The fast path: a stream libdeflate decodes to exactly the expected length, Adler-32
    // checked, is one zlib decodes the same. Anything else is rare (a damaged package) and
    // goes to zlib for its verdict.
    uint8_t spare = 0;
    size_t produced = 0;
    const libdeflate_result result =
        libdeflate_zlib_decompress(mDecompressor, data.data() + 4, data.size() - 4,
                                   out.empty() ? &spare : out.data(), out.size(), &produced);
    if (result == LIBDEFLATE_SUCCESS && produced == out.size())
        return packageError_t::None;
    return zlibVerdict(data, out); // should zlib take it after all, `out` holds zlib's bytes
}

packageResult_t decompressChunk(std::span<const uint8_t> data, std::span<uint8_t> out)
{
    ChunkDecoder decoder;
    return decoder.decompress(data, out);
}

} // namespace PackageFormat
