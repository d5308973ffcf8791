#include "iodevice/VerifiedWrite.h"

#include <algorithm>
#include <cstring>

namespace VarnoIODevice {

namespace {

// The first byte of [begin, end) where `a` and `b` differ, or `end`.
uint64_t firstDifference(const uint8_t* a, const uint8_t* b, uint64_t begin, uint64_t end)
{
    const auto where = std::mismatch(a + begin, a + end, b + begin);
    return uint64_t(where.first - a);
}

} // namespace

writeCheck_t VerifiedWriter::readSteady(uint64_t block, uint64_t nbBlocks, uint32_t bs, uint8_t* out)
{
    // A fault tied to where a byte falls in a transfer (a bridge's buffer, a bad lane) repeats
    // in every read of one shape and would make two reads agree on wrong bytes. Every other read
    // takes a neighbour along, so that the block lies elsewhere in the transfer; on a device of
    // one block both reads are of the block alone.
    const bool hasNext = block + 1 < nbBlocks;
    const bool hasPrevious = block > 0;
    for (std::vector<uint8_t>& read : mRead)
        if (read.size() < 2 * size_t(bs))
            read.resize(2 * size_t(bs));
    for (int attempt = 0; attempt < kSteadyReadTries; ++attempt) {
        uint8_t* const into = mRead[attempt % 2].data();
        const bool wide = attempt % 2 == 1 && (hasNext || hasPrevious);
        const uint64_t first = wide && !hasNext ? block - 1 : block;
        const uint32_t count = wide ? 2 : 1;
        uint32_t got = 0;
        if (!mDevice.readBlocks(first, count, into, &got) || got != count)
            return {verifyError_e::ReadFailed, block};
        const uint8_t* const bytes = into + (block - first) * bs;
        if (bytes != into)
            std::memmove(into, bytes, bs);
        if (attempt > 0 && std::memcmp(mRead[0].data(), mRead[1].data(), bs) == 0) {
            std::memcpy(out, into, bs);
            return {};
        }
    }
    return {verifyError_e::ReadsDisagree, block};
}

writeCheck_t VerifiedWriter::write(uint64_t offset, uint32_t length, const void* source)
{
    uint32_t bs = 0;
    uint64_t nbBlocks = 0;
    if (!source || !mDevice.getBlockSize(bs) || bs == 0 || !mDevice.getNbBlocks(nbBlocks))
        return {verifyError_e::WriteFailed, offset / (bs ? bs : 1)};
    if (length == 0)
        return {};
    const uint64_t first = offset / bs;
    const uint64_t end = offset + length;
    const uint64_t last = (end - 1) / bs;
    if (last >= nbBlocks)
        return {verifyError_e::WriteFailed, std::min(first, nbBlocks)};
    const uint64_t blocks = last - first + 1;
    const size_t span = size_t(blocks) * bs;
    const uint64_t in = offset - first * bs; // where the range starts in the first block
    const bool headPartial = in != 0;
    const bool tailPartial = end % bs != 0;

    // What goes out: the caller's bytes as they are, or merged with the partial blocks.
    const uint8_t* written = static_cast<const uint8_t*>(source);
    if (headPartial || tailPartial) {
        mMerged.resize(span);
        if (headPartial)
            if (const writeCheck_t read = readSteady(first, nbBlocks, bs, mMerged.data()); !read)
                return read;
        if (tailPartial && (last != first || !headPartial))
            if (const writeCheck_t read = readSteady(last, nbBlocks, bs, mMerged.data() + (blocks - 1) * bs); !read)
                return read;
        std::memcpy(mMerged.data() + in, source, length);
        written = mMerged.data();
    }

    uint32_t put = 0;
    if (!mDevice.writeBlocks(first, uint32_t(blocks), written, &put) || put != blocks)
        return {verifyError_e::WriteFailed, first};

    // The device acknowledged the write; make sure it also holds the bytes.
    if (mReadBack.size() < span)
        mReadBack.resize(span);
    uint32_t got = 0;
    if (!mDevice.readBlocks(first, uint32_t(blocks), mReadBack.data(), &got) || got != blocks)
        return {verifyError_e::ReadFailed, first};
    const uint8_t* const back = mReadBack.data();
    const uint64_t rangeEnd = in + length;
    if (const uint64_t at = firstDifference(back, written, in, rangeEnd); at != rangeEnd)
        return {verifyError_e::ReadBackDiffers, first + at / bs};
    if (const uint64_t at = firstDifference(back, written, 0, in); at != in)
        return {verifyError_e::OthersChanged, first + at / bs};
    if (const uint64_t at = firstDifference(back, written, rangeEnd, span); at != span)
        return {verifyError_e::OthersChanged, first + at / bs};
    return {};
}

writeCheck_t writeVerified(BaseIODevice& device, uint64_t offset, uint32_t length, const void* source)
{
    VerifiedWriter writer(device);
    return writer.write(offset, length, source);
}

} // namespace VarnoIODevice
