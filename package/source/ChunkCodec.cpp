#include "PackageFormat.h"

#include <limits>

#include <zlib.h>

namespace PackageFormat {

bool compressChunk(std::span<const uint8_t> data, QByteArray& out)
{
    out.clear();
    if (data.size() > std::numeric_limits<uint32_t>::max())
        return false;
    const uint32_t n = uint32_t(data.size());
    if (n == 0) {
        out = QByteArray(4, '\0'); // what qCompress gives for no bytes
        return true;
    }
    uLongf length = compressBound(n);
    out.resize(qsizetype(4 + length));
    uint8_t* p = reinterpret_cast<uint8_t*>(out.data());
    p[0] = uint8_t(n >> 24);
    p[1] = uint8_t(n >> 16);
    p[2] = uint8_t(n >> 8);
    p[3] = uint8_t(n);
    if (compress2(p + 4, &length, data.data(), n, kCompressionLevel) != Z_OK) {
        out.clear();
        return false;
    }
    out.resize(qsizetype(4 + length));
    return true;
}

packageError_t decompressChunk(std::span<const uint8_t> data, std::span<uint8_t> out)
{
    if (data.size() <= 4)
        return out.empty() ? packageError_t::None : packageError_t::ChunkSizeMismatch;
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

} // namespace PackageFormat
