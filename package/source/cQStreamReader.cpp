#include "package/cQStreamReader.h"

#include <new>
#include <span>

#include "package/PackageFormat.h"

cQStreamReader::cQStreamReader(cQCompressedStream& stream, unsigned threads, unsigned depth)
    : mStream(stream), mDepth(0), mChunks(threads)
{
    mDecoders = std::make_unique<PackageFormat::ChunkDecoder[]>(mChunks.workerCount());
    // Two chunks per worker keep every worker busy while the caller handles the one before.
    mDepth = depth != 0 ? depth : 2 * mChunks.workerCount() + 2;
    drop();
}

cQStreamReader::~cQStreamReader()
{
    mChunks.clear();
}

bool cQStreamReader::inSync() const
{
    return mStream.GetStartOffset() == mSyncStart && mStream.GetCurrentOffset() == mSyncOffset
           && mStream.GetNextChunkIndex() == mSyncIndex;
}

void cQStreamReader::drop()
{
    mChunks.clear();
    mFetchFailed = false;
    mFetchError = packageError_t::None;
    mFetchOffset = mStream.GetCurrentOffset();
    mFetchIndex = mStream.GetNextChunkIndex();
    mSyncStart = mStream.GetStartOffset();
    mSyncOffset = mFetchOffset;
    mSyncIndex = mFetchIndex;
}

void cQStreamReader::fill()
{
    while (!mFetchFailed && mChunks.inFlight() < mDepth && mFetchIndex < mStream.GetChunkCount()) {
        std::unique_ptr<Slot> slot = mChunks.spare();
        packageError_t error = mStream.FetchChunk(mFetchOffset, mFetchIndex, slot->stored).error;
        bool fetched = error == packageError_t::None;
        char* out = nullptr;
        if (fetched) {
            // Sized here, on the calling thread: the worker only fills the bytes.
            try {
                slot->decoded.resize(qsizetype(slot->stored.uncompressedSize));
                out = slot->decoded.data();
            } catch (const std::bad_alloc&) {
                fetched = false;
                error = packageError_t::OutOfMemory;
            }
        }
        if (!fetched) {
            // Reported when the chunks before it have been delivered, as ReadData would.
            mFetchFailed = true;
            mFetchError = error;
            mChunks.recycle(std::move(slot));
            break;
        }
        slot->status = packageError_t::None;
        mFetchOffset = slot->stored.nextOffset;
        ++mFetchIndex;
        PackageFormat::ChunkDecoder* decoders = mDecoders.get();
        mChunks.post(std::move(slot), [decoders, out](Slot& job, unsigned worker) {
            job.status = decoders[worker].decompress(
                std::span(reinterpret_cast<const uint8_t*>(job.stored.data.get()), job.stored.compressedSize),
                std::span(reinterpret_cast<uint8_t*>(out), job.stored.uncompressedSize)).error;
        });
    }
}

packageResult_t cQStreamReader::ReadData(QByteArray& data)
{
    if (!mStream.IsOpen() || mStream.IsWriting()) {
        drop();
        return mStream.ReadData(data); // its own refusal
    }
    if (!inSync())
        drop();
    fill();

    if (mChunks.empty()) {
        if (mFetchFailed) {
            const packageError_t fetchError = mFetchError;
            drop(); // the next call tries the same chunk again
            return fetchError;
        }
        // Every chunk delivered: the stream itself says whether that is the end.
        return mStream.ReadData(data);
    }

    Slot& front = mChunks.front();
    if (front.status != packageError_t::None) {
        const packageError_t status = front.status;
        drop();
        return status;
    }
    if (const packageResult_t accepted = mStream.AcceptChunk(front.stored); !accepted) {
        // Cannot happen while in step with the stream; a chunk the stream did not move past
        // would be delivered twice.
        drop();
        return accepted;
    }
    data.swap(front.decoded);
    mChunks.popFront();
    mSyncOffset = mStream.GetCurrentOffset();
    mSyncIndex = mStream.GetNextChunkIndex();
    fill();
    return {};
}
