/*
 * Scrambles or unscrambles the first `length` bytes of a device in place, block by block. An error
 * stops it at once, leaving the blocks already written changed.
 */
#include "package/PackageScrambler.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

#include <QIODevice>

#include "package/PackageFormat.h"

namespace PackageIO {

packageResult_t scrambleDevice(QIODevice& device, uint64_t length, uint32_t key)
{
    if (key == 0)
        return packageError_t::None;
    constexpr uint64_t kBlock = 65536;
    std::unique_ptr<char[]> block(new (std::nothrow) char[kBlock]);
    if (!block)
        return packageError_t::OutOfMemory;
    for (uint64_t offset = 0; offset < length;) {
        // The last block may be shorter: a length of 70000 gives 65536, then 4464.
        const qint64 n = qint64(std::min(kBlock, length - offset));
        if (offset > uint64_t(std::numeric_limits<qint64>::max()) || !device.seek(qint64(offset)))
            return packageError_t::SeekFailed;
        if (device.read(block.get(), n) != n)
            return packageError_t::ScrambleFailed;
        PackageFormat::scramble(std::span(reinterpret_cast<uint8_t*>(block.get()), size_t(n)), offset, key);
        // The read moved the position past the block, so it must go back before the write.
        if (!device.seek(qint64(offset)))
            return packageError_t::SeekFailed;
        if (device.write(block.get(), n) != n)
            return packageError_t::WriteFailed;
        offset += uint64_t(n);
    }
    return packageError_t::None;
}

} // namespace PackageIO
