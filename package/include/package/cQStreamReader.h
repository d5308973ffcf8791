#pragma once

#include <cstdint>
#include <memory>

#include <QByteArray>

#include "package/OrderedChunks.h"
#include "package/PackageError.h"
#include "package/cQCompressedStream.h"

namespace PackageFormat {
class ChunkDecoder;
}

// Reads a compressed stream as its ReadData does, but a few chunks ahead: the calling thread
// reads and checks the stored chunks (the device stays on one thread) and worker threads
// decompress them meanwhile, so that the caller's own work on a chunk (writing it to a disk,
// say) overlaps the decompression of the next ones.
//
// ReadData keeps the stream's contract exactly: the same chunks in the same order, the same
// error at the same chunk, the stream left on the chunk that failed, and the same end. While a
// reader lives, read its stream only through it; a stream moved by other means (Rewind, a new
// InitializeStream) is followed from where it then stands. Memory: at most `depth` chunks,
// compressed and decompressed, and never more than PackageFormat::kReadAheadBudget bytes for
// them (or one chunk, when one costs more), whatever the stream's chunks declare and however
// many processors there are; a chunk handed out is the caller's.
class cQStreamReader {
public:
    // `threads` 0: one per processor; `depth` 0: a few chunks per thread.
    explicit cQStreamReader(cQCompressedStream& stream, unsigned threads = 0, unsigned depth = 0);
    // Waits for the chunks still being decompressed; the stream stays where ReadData left it.
    ~cQStreamReader();

    cQStreamReader(const cQStreamReader&) = delete;
    cQStreamReader& operator=(const cQStreamReader&) = delete;

    // As cQCompressedStream::ReadData.
    packageResult_t ReadData(QByteArray& data);

    // Chunks read ahead at most.
    unsigned Depth() const { return mDepth; }
    // Bytes its chunks hold now, stored and decompressed (the chunk handed out is the caller's):
    // at most PackageFormat::kReadAheadBudget, or one chunk's worth when a chunk costs more.
    uint64_t HeldBytes() const { return mHeld; }

private:
    struct Slot {
        storedChunk_t stored;
        QByteArray decoded;
        packageError_t status = packageError_t::None;
    };

    bool inSync() const;
    void fill();
    void drop();
    // Bytes a slot's buffers hold.
    static uint64_t held(const Slot& slot);
    // The recycled slots' buffers freed, when a chunk of `more` bytes would pass the budget.
    void makeRoom(uint64_t more);

    cQCompressedStream& mStream;
    unsigned mDepth;
    // Where reading ahead continues, and why it stopped.
    unsigned long long mFetchOffset = 0;
    int mFetchIndex = 0;
    bool mFetchFailed = false;
    packageError_t mFetchError = packageError_t::None;
    // The stream's position as this reader last left it.
    unsigned long long mSyncStart = 0;
    unsigned long long mSyncOffset = 0;
    int mSyncIndex = -1;

    // A chunk fetched whose decompressed bytes did not fit the budget yet (chunk mFetchIndex).
    std::unique_ptr<Slot> mPending;
    // What every slot of this reader holds (in flight, pending and recycled), against the budget.
    uint64_t mHeld = 0;

    std::unique_ptr<PackageFormat::ChunkDecoder[]> mDecoders; // one per worker
    // Last, so that its threads are gone before the decoders they use.
    PackageIO::OrderedChunks<Slot> mChunks;
};

namespace PackageIO {

// Reads `stream` from where it stands to its end through a reader, handing each chunk to `take`.
// True when every chunk decompressed and together they were exactly the size the stream
// announced; otherwise the first fault. A stream that delivers more than it announced (a total
// of 0 included) is damaged: its data would not fit what was checked against a partition. When
// `take` returns false the read stops there, with `stopped` set and StreamInconsistent, which is
// then not the stream's fault.
template <typename Take>
packageResult_t readStreamThrough(cQCompressedStream& stream, Take&& take, bool& stopped)
{
    stopped = false;
    // The next chunks are decompressed on the other cores while the caller takes this one.
    cQStreamReader reader(stream);
    const unsigned long long total = stream.GetSize();
    uint64_t read = 0;
    QByteArray buffer;
    for (;;) {
        if (const packageResult_t next = reader.ReadData(buffer); !next) {
            if (next.error != packageError_t::EndOfStream)
                return next;
            return read == total ? packageResult_t() : packageResult_t(packageError_t::StreamInconsistent);
        }
        const uint32_t length = static_cast<uint32_t>(buffer.size());
        if (length > total - read)
            return packageError_t::StreamInconsistent;
        if (!take(buffer)) {
            stopped = true;
            return packageError_t::StreamInconsistent;
        }
        read += length;
    }
}

} // namespace PackageIO
