/*
 * Stores data on a borrowed QIODevice as a stream header followed by numbered, separately
 * compressed chunks, and reads it back in order. Writing begins with CreateStream, appends chunks,
 * and needs CloseStream(false) at the end, because only then are the real count and lengths put
 * into the header. Reading begins with InitializeStream and goes through ReadData, or through
 * FetchChunk and AcceptChunk when the caller decompresses. Both reading paths share readStored for
 * the checks and the same position and byte counters, which endOfStream compares with the header.
 * A stream is in one mode at a time, and calls belonging to the other mode return NotOpen.
 */
#include "package/cQCompressedStream.h"

#include <limits>
#include <new>

#include <QIODevice>

#include "package/PackageFormat.h"

using namespace PackageFormat;

namespace {

// The stream never trusts the device's current position: other streams and the package's
// own reads share the device.
bool positionAt(QIODevice& device, unsigned long long offset)
{
    // Above this limit the cast to qint64 would give a negative position: 2^63 would become the
    // lowest qint64.
    if (offset > uint64_t(std::numeric_limits<qint64>::max()))
        return false;
    return device.reset() && device.seek(qint64(offset));
}

} // namespace

// The closed state: a null mDevice is what the other methods test for, and index -1 makes chunk 0
// the next one.
cQCompressedStream::cQCompressedStream()
    : mWriteMode(false), mDevice(nullptr), mStartOffset(0), mStoredLength(0), mChunkCount(0),
      mLastChunkIndex(-1), mCurrentOffset(0), mBufferCapacity(0), mTotalSize(0), mBytesRead(0)
{
}

// Delegating first matters, since InitializeStream starts with CloseStream, which reads mDevice.
cQCompressedStream::cQCompressedStream(QIODevice& device, unsigned long long startOffset,
                                       unsigned long long bound)
    : cQCompressedStream()
{
    // A failure leaves the stream closed, which its first use reports.
    (void)InitializeStream(device, startOffset, bound);
}

// A written stream destroyed without CloseStream(false) keeps the blank header from CreateStream
// and later reads as empty, even though its chunks are on the device.
cQCompressedStream::~cQCompressedStream()
{
    (void)CloseStream(true); // abandoning writes nothing and cannot fail
}

// Forgets the device without closing or deleting it, as the stream does not own it.
void cQCompressedStream::enterClosedState()
{
    mWriteMode = false;
    mDevice = nullptr;
    mStartOffset = 0;
    mStoredLength = 0;
    mChunkCount = 0;
    mLastChunkIndex = -1;
    mCurrentOffset = 0;
    mBuffer.reset();
    mBufferCapacity = 0;
    mTotalSize = 0;
    mBytesRead = 0;
}

bool cQCompressedStream::positionDevice(unsigned long long offset)
{
    return mDevice && positionAt(*mDevice, offset);
}

// Reserves room for the header with a blank one, so chunks can follow before their totals are
// known. The members are set only after the write succeeds, so a failure leaves the stream closed.
packageResult_t cQCompressedStream::CreateStream(QIODevice& device, unsigned long long startOffset)
{
    (void)CloseStream(true); // abandoning writes nothing and cannot fail
    if (!device.isOpen() || !device.isWritable())
        return packageError_t::DeviceUnusable;
    // An offset equal to the device's size is allowed and appends the stream at its end.
    if (startOffset > uint64_t(device.size()))
        return packageError_t::OffsetBeyondDevice;
    uint8_t header[kStreamHeaderSize];
    encodeStreamHeader(streamHeader_t{}, header);
    if (!positionAt(device, startOffset))
        return packageError_t::SeekFailed;
    if (device.write(reinterpret_cast<const char*>(header), kStreamHeaderSize) != kStreamHeaderSize)
        return packageError_t::WriteFailed;

    mWriteMode = true;
    mDevice = &device;
    mStartOffset = startOffset;
    // The stored length counts the stream header too, so it equals the distance from the start
    // offset to the end of the last chunk.
    mStoredLength = kStreamHeaderSize;
    mChunkCount = 0;
    mLastChunkIndex = -1;
    mCurrentOffset = startOffset + kStreamHeaderSize;
    mTotalSize = 0;
    return {};
}

// Reads and checks the stream header but no chunk. A bound of 0 means no limit; otherwise a stored
// length equal to the bound still passes. Members change only after the last check, so a failure
// leaves the stream closed.
packageResult_t cQCompressedStream::InitializeStream(QIODevice& device, unsigned long long startOffset,
                                                     unsigned long long bound)
{
    (void)CloseStream(true); // abandoning writes nothing and cannot fail
    if (!device.isOpen() || !device.isReadable())
        return packageError_t::DeviceUnusable;
    if (startOffset > uint64_t(device.size()))
        return packageError_t::OffsetBeyondDevice;
    if (!positionAt(device, startOffset))
        return packageError_t::SeekFailed;
    uint8_t bytes[kStreamHeaderSize];
    if (device.read(reinterpret_cast<char*>(bytes), kStreamHeaderSize) != kStreamHeaderSize)
        return packageError_t::StreamHeaderShort;
    streamHeader_t header;
    if (!decodeStreamHeader(bytes, header))
        return packageError_t::StreamMagicMismatch;
    if (bound != 0 && header.storedLength > bound)
        return packageError_t::StoredLengthTooLong;
    // The stream's end must be a real offset; no bound must not mean wrapping round.
    if (header.storedLength > std::numeric_limits<uint64_t>::max() - startOffset)
        return packageError_t::StoredLengthTooLong;

    mWriteMode = false;
    mDevice = &device;
    mStartOffset = startOffset;
    mStoredLength = header.storedLength;
    mChunkCount = header.chunkCount;
    mLastChunkIndex = -1;
    mCurrentOffset = startOffset + kStreamHeaderSize;
    mTotalSize = header.totalSize;
    mBytesRead = 0;
    return {};
}

packageResult_t cQCompressedStream::WriteData(const QByteArray& data, unsigned long long* storedLength)
{
    if (!mDevice || !mWriteMode)
        return packageError_t::NotOpen;
    // Empty data adds no chunk but still counts as success and reports the length so far.
    if (data.isEmpty()) {
        if (storedLength)
            *storedLength = mStoredLength;
        return {};
    }
    // No reader takes a larger chunk.
    if (mChunkCount == std::numeric_limits<int>::max() || uint64_t(data.size()) > kMaxChunkSize)
        return packageError_t::TooLarge;

    QByteArray compressed;
    if (!compressChunk(std::span(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size())), compressed)
        || compressed.isEmpty())
        return packageError_t::CompressFailed;
    return WriteCompressedChunk(compressed, uint32_t(data.size()), storedLength);
}

// Appends a chunk the caller has already compressed; WriteData ends here as well. The uncompressed
// size is taken on trust from the caller and recorded in both the chunk header and the total.
packageResult_t cQCompressedStream::WriteCompressedChunk(const QByteArray& compressed, uint32_t uncompressedSize,
                                                         unsigned long long* storedLength)
{
    if (!mDevice || !mWriteMode)
        return packageError_t::NotOpen;
    if (uncompressedSize == 0) {
        if (storedLength)
            *storedLength = mStoredLength;
        return {};
    }
    if (mChunkCount == std::numeric_limits<int>::max())
        return packageError_t::TooLarge;
    if (compressed.isEmpty())
        return packageError_t::CompressFailed;
    if (uncompressedSize > kMaxChunkSize || uint64_t(compressed.size()) > kMaxStoredChunkSize)
        return packageError_t::TooLarge;

    uint8_t header[kChunkHeaderSize];
    // The chunk's index is the count before it is added, so the first chunk is 0, as readStored
    // expects.
    encodeChunkHeader(chunkHeader_t{uint32_t(mChunkCount), uint32_t(compressed.size()), uncompressedSize}, header);
    if (!positionDevice(mCurrentOffset))
        return packageError_t::SeekFailed;
    if (mDevice->write(reinterpret_cast<const char*>(header), kChunkHeaderSize) != kChunkHeaderSize
        || mDevice->write(compressed) != compressed.size())
        return packageError_t::WriteFailed;

    // Nothing is counted until both writes succeed, so after a failed write the next chunk goes
    // over the partial one. A chunk of 100 stored bytes that expands to 400 adds kChunkHeaderSize
    // + 100 to the stored length and 400 to the total.
    ++mChunkCount;
    ++mLastChunkIndex;
    mCurrentOffset = uint64_t(mDevice->pos());
    mStoredLength += kChunkHeaderSize + uint64_t(compressed.size());
    mTotalSize += uncompressedSize;
    if (storedLength)
        *storedLength = mStoredLength;
    return {};
}

// Decides how reading ends once no chunks are left. It never returns success: EndOfStream is the
// normal end, StreamInconsistent means the totals disagree.
packageResult_t cQCompressedStream::endOfStream() const
{
    // A header that was never finalised (all zero) is an empty stream; any other header
    // must account exactly for the chunks read, or part of the image would go unnoticed.
    const bool neverFinalised = mChunkCount == 0 && mStoredLength == 0 && mTotalSize == 0;
    // Both sides include the stream header. Chunks of 50 and 30 stored bytes must give a stored
    // length of kStreamHeaderSize + 2 * kChunkHeaderSize + 80.
    const bool accountedFor = mCurrentOffset - mStartOffset == mStoredLength && mBytesRead == mTotalSize;
    if (!neverFinalised && !accountedFor)
        return packageError_t::StreamInconsistent;
    return packageError_t::EndOfStream;
}

// Loads one chunk, still compressed, into the given buffer and leaves the reading position alone,
// so it serves both ReadData and FetchChunk. The two sizes are set only on success.
packageResult_t cQCompressedStream::readStored(unsigned long long offset, int index, uint32_t& compressedSize,
                                               uint32_t& uncompressedSize, std::unique_ptr<char[]>& buffer,
                                               uint32_t& capacity)
{
    const uint64_t streamEnd = mStartOffset + mStoredLength; // cannot wrap: checked at open
    // Equality is refused too: a header ending exactly at the stream's end would leave no room for
    // data.
    if (offset + kChunkHeaderSize >= streamEnd)
        return packageError_t::ChunkHeaderPastEnd;
    if (!positionDevice(offset))
        return packageError_t::SeekFailed;
    uint8_t headerBytes[kChunkHeaderSize];
    if (mDevice->read(reinterpret_cast<char*>(headerBytes), kChunkHeaderSize) != kChunkHeaderSize)
        return packageError_t::ChunkHeaderShort;
    const chunkHeader_t header = decodeChunkHeader(headerBytes);
    // The index stored in the chunk must match the one asked for, which catches an offset that
    // leads to a different chunk.
    if (header.index != uint32_t(index))
        return packageError_t::ChunkOutOfSequence;

    // Sizes come from the file: held against what is really there before anything is allocated.
    const uint64_t dataEnd = offset + kChunkHeaderSize + header.compressedSize;
    const qint64 deviceSize = mDevice->size();
    if (dataEnd > streamEnd || deviceSize < 0 || dataEnd > uint64_t(deviceSize))
        return packageError_t::ChunkDataPastEnd;
    if (header.uncompressedSize > maxUncompressedSize(header.compressedSize))
        return packageError_t::ChunkSizeImplausible;
    // A plausible ratio is not enough: a chunk is held whole, stored and decompressed.
    if (header.uncompressedSize > kMaxChunkSize || header.compressedSize > kMaxStoredChunkSize)
        return packageError_t::ChunkTooLarge;

    // The buffer is kept between chunks and replaced only when too small. The old one is freed
    // first so that both are not held at once, and the capacity is zeroed so that it still matches
    // if the allocation fails.
    if (capacity < header.compressedSize) {
        buffer.reset();
        capacity = 0;
        buffer.reset(new (std::nothrow) char[header.compressedSize]);
        if (!buffer)
            return packageError_t::OutOfMemory;
        capacity = header.compressedSize;
    }
    if (header.compressedSize > 0
        && mDevice->read(buffer.get(), qint64(header.compressedSize)) != qint64(header.compressedSize))
        return packageError_t::ChunkDataShort;
    compressedSize = header.compressedSize;
    uncompressedSize = header.uncompressedSize;
    return {};
}

// Reads and decompresses the next chunk, replacing the contents of data. On failure the position
// stays where it was, so another call tries the same chunk, though data may already be resized.
packageResult_t cQCompressedStream::ReadData(QByteArray& data)
{
    if (!mDevice || mWriteMode)
        return packageError_t::NotOpen;
    // Also true at once for a header with a count of zero, so an unfinished stream ends without a
    // chunk being read.
    if (!(mLastChunkIndex + 1 < mChunkCount))
        return endOfStream();

    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    if (const packageResult_t stored =
            readStored(mCurrentOffset, mLastChunkIndex + 1, compressedSize, uncompressedSize, mBuffer, mBufferCapacity);
        !stored)
        return stored;

    try {
        data.resize(qsizetype(uncompressedSize));
    } catch (const std::bad_alloc&) {
        return packageError_t::OutOfMemory;
    }
    if (const packageResult_t decoded =
            decompressChunk(std::span(reinterpret_cast<const uint8_t*>(mBuffer.get()), compressedSize),
                            std::span(reinterpret_cast<uint8_t*>(data.data()), size_t(data.size())));
        !decoded)
        return decoded;

    ++mLastChunkIndex;
    mCurrentOffset += kChunkHeaderSize + uint64_t(compressedSize);
    mBytesRead += uncompressedSize;
    return {};
}

// Loads a chunk without decompressing it or moving the reading position, so chunks can be fetched
// ahead. The caller supplies the offset, normally the nextOffset of the chunk before.
packageResult_t cQCompressedStream::FetchChunk(unsigned long long offset, int index, storedChunk_t& chunk)
{
    if (!mDevice || mWriteMode)
        return packageError_t::NotOpen;
    if (index < 0 || index >= mChunkCount)
        return packageError_t::NoSuchChunk;
    if (const packageResult_t stored =
            readStored(offset, index, chunk.compressedSize, chunk.uncompressedSize, chunk.data, chunk.capacity);
        !stored)
        return stored;
    chunk.index = index;
    chunk.offset = offset;
    chunk.nextOffset = offset + kChunkHeaderSize + uint64_t(chunk.compressedSize);
    return {};
}

// Advances the position past a fetched chunk just as ReadData would, so endOfStream can do its
// accounting. Chunks must be accepted in order, whatever the order in which their decompression
// finished.
packageResult_t cQCompressedStream::AcceptChunk(const storedChunk_t& chunk)
{
    if (!mDevice || mWriteMode)
        return packageError_t::NotOpen;
    if (chunk.index != mLastChunkIndex + 1 || chunk.offset != mCurrentOffset)
        return packageError_t::ChunkOutOfSequence;
    ++mLastChunkIndex;
    mCurrentOffset = chunk.nextOffset;
    mBytesRead += chunk.uncompressedSize;
    return {};
}

// Goes back to chunk 0 using the header values already in memory; the buffer is kept for reuse.
packageResult_t cQCompressedStream::Rewind()
{
    if (!mDevice || mWriteMode)
        return packageError_t::NotOpen;
    if (!positionDevice(mStartOffset + kStreamHeaderSize))
        return packageError_t::SeekFailed;
    mLastChunkIndex = -1;
    mCurrentOffset = mStartOffset + kStreamHeaderSize;
    mBytesRead = 0;
    return {};
}

// The uncompressed total: the header's figure when reading, the sum so far when writing.
unsigned long long cQCompressedStream::GetSize() const
{
    return mDevice ? mTotalSize : 0;
}

// Closing a closed stream succeeds. If the final header cannot be written, the stream stays open
// with its counters intact, so the caller can try again or abandon it.
packageResult_t cQCompressedStream::CloseStream(bool abandon)
{
    if (!mDevice)
        return {};
    // With no chunks the blank header from CreateStream is already right for an empty stream.
    if (mWriteMode && mChunkCount > 0 && !abandon) {
        uint8_t header[kStreamHeaderSize];
        encodeStreamHeader(streamHeader_t{mChunkCount, mStoredLength, mTotalSize}, header);
        if (!positionDevice(mStartOffset))
            return packageError_t::SeekFailed;
        if (mDevice->write(reinterpret_cast<const char*>(header), kStreamHeaderSize) != kStreamHeaderSize)
            return packageError_t::WriteFailed;
    }
    enterClosedState();
    return {};
}
