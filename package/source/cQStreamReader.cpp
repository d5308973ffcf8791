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

uint64_t cQStreamReader::held(const Slot& slot)
{
    return uint64_t(slot.stored.capacity) + uint64_t(slot.decoded.capacity());
}

void cQStreamReader::makeRoom(uint64_t more)
{
    if (mHeld + more > PackageFormat::kReadAheadBudget)
        mChunks.dropSpares([this](const Slot& slot) { mHeld -= held(slot); });
}

void cQStreamReader::drop()
{
    mChunks.clear();
    if (mPending)
        mChunks.recycle(std::move(mPending));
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
    // The budget holds for what the chunks declare, checked before each allocation: the stored
    // bytes are read once there is room for the largest a chunk may have, the decompressed ones
    // allocated once there is room for what this chunk declares. With nothing in flight, one
    // chunk is always taken, so that reading goes on whatever the chunks' sizes.
    constexpr uint64_t budget = PackageFormat::kReadAheadBudget;
    while (!mFetchFailed && mChunks.inFlight() < mDepth && mFetchIndex < mStream.GetChunkCount()) {
        if (!mPending) {
            makeRoom(PackageFormat::kMaxStoredChunkSize);
            if (!mChunks.empty() && mHeld + PackageFormat::kMaxStoredChunkSize > budget)
                break;
            std::unique_ptr<Slot> slot = mChunks.spare();
            const uint64_t before = held(*slot);
            const packageError_t error = mStream.FetchChunk(mFetchOffset, mFetchIndex, slot->stored).error;
            mHeld = mHeld - before + held(*slot);
            if (error != packageError_t::None) {
                // Reported when the chunks before it have been delivered, as ReadData would.
                mFetchFailed = true;
                mFetchError = error;
                mChunks.recycle(std::move(slot));
                break;
            }
            mPending = std::move(slot);
        }
        const uint64_t decodedSize = mPending->stored.uncompressedSize;
        makeRoom(decodedSize);
        if (!mChunks.empty() && mHeld + decodedSize > budget)
            break; // posted once the chunks before it are taken
        std::unique_ptr<Slot> slot = std::move(mPending);
        char* out = nullptr;
        const uint64_t before = held(*slot);
        try {
            // Sized here, on the calling thread: the worker only fills the bytes. A buffer kept
            // from an earlier chunk is reused when it is large enough; a new one is exactly the
            // size, so that the count above is what is allocated.
            if (uint64_t(slot->decoded.capacity()) >= decodedSize)
                slot->decoded.resize(qsizetype(decodedSize));
            else
                slot->decoded = QByteArray(qsizetype(decodedSize), Qt::Uninitialized);
            out = slot->decoded.data();
        } catch (const std::bad_alloc&) {
        }
        mHeld = mHeld - before + held(*slot);
        if (!out && decodedSize > 0) {
            mFetchFailed = true;
            mFetchError = packageError_t::OutOfMemory;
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
    // The caller's last chunk takes the slot's place, to be reused, and counts from now on.
    mHeld -= uint64_t(front.decoded.capacity());
    data.swap(front.decoded);
    if (!front.decoded.isDetached())
        front.decoded = QByteArray(); // shared with a copy the caller kept: not ours to reuse
    mHeld += uint64_t(front.decoded.capacity());
    mChunks.popFront();
    mSyncOffset = mStream.GetCurrentOffset();
    mSyncIndex = mStream.GetNextChunkIndex();
    fill();
    return {};
}
