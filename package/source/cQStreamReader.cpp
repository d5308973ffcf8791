#include "cQStreamReader.h"

#include <new>
#include <span>

#include "PackageFormat.h"
#include "ResultCodes.h"

using PackageResult::fail;
using PackageResult::succeed;

cQStreamReader::cQStreamReader(cQCompressedStream& stream, unsigned threads, unsigned depth)
    : mStream(stream), mDepth(0), mWorkers(threads)
{
    mDecoders = std::make_unique<PackageFormat::ChunkDecoder[]>(mWorkers.count());
    // Two chunks per worker keep every worker busy while the caller handles the one before.
    mDepth = depth != 0 ? depth : 2 * mWorkers.count() + 2;
    drop();
}

cQStreamReader::~cQStreamReader()
{
    std::unique_lock<std::mutex> lock(mMutex);
    for (const auto& slot : mInFlight)
        mDecoded.wait(lock, [&slot] { return slot->done; });
}

bool cQStreamReader::inSync() const
{
    return mStream.GetStartOffset() == mSyncStart && mStream.GetCurrentOffset() == mSyncOffset
           && mStream.GetNextChunkIndex() == mSyncIndex;
}

std::unique_ptr<cQStreamReader::Slot> cQStreamReader::spareSlot()
{
    if (mSpare.empty())
        return std::make_unique<Slot>();
    std::unique_ptr<Slot> slot = std::move(mSpare.back());
    mSpare.pop_back();
    return slot;
}

void cQStreamReader::drop()
{
    {
        std::unique_lock<std::mutex> lock(mMutex);
        for (const auto& slot : mInFlight)
            mDecoded.wait(lock, [&slot] { return slot->done; });
    }
    while (!mInFlight.empty()) {
        mSpare.push_back(std::move(mInFlight.front()));
        mInFlight.pop_front();
    }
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
    while (!mFetchFailed && mInFlight.size() < mDepth && mFetchIndex < mStream.GetChunkCount()) {
        std::unique_ptr<Slot> slot = spareSlot();
        packageError_t error = packageError_t::None;
        bool fetched = mStream.FetchChunk(mFetchOffset, mFetchIndex, slot->stored, &error);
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
            mSpare.push_back(std::move(slot));
            break;
        }
        slot->status = packageError_t::None;
        slot->done = false;
        Slot* job = slot.get();
        mInFlight.push_back(std::move(slot));
        mFetchOffset = job->stored.nextOffset;
        ++mFetchIndex;
        mWorkers.post([this, job, out](unsigned worker) {
            const packageError_t status = mDecoders[worker].decompress(
                std::span(reinterpret_cast<const uint8_t*>(job->stored.data.get()), job->stored.compressedSize),
                std::span(reinterpret_cast<uint8_t*>(out), job->stored.uncompressedSize));
            {
                std::lock_guard<std::mutex> lock(mMutex);
                job->status = status;
                job->done = true;
            }
            mDecoded.notify_all();
        });
    }
}

bool cQStreamReader::ReadData(QByteArray& data, bool* atEnd, packageError_t* error)
{
    if (atEnd)
        *atEnd = false;
    if (!mStream.IsOpen() || mStream.IsWriting()) {
        drop();
        return mStream.ReadData(data, atEnd, error); // its own refusal
    }
    if (!inSync())
        drop();
    fill();

    if (mInFlight.empty()) {
        if (mFetchFailed) {
            const packageError_t fetchError = mFetchError;
            drop(); // the next call tries the same chunk again
            return fail(error, fetchError);
        }
        // Every chunk delivered: the stream itself says whether that is the end.
        return mStream.ReadData(data, atEnd, error);
    }

    Slot& front = *mInFlight.front();
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mDecoded.wait(lock, [&front] { return front.done; });
    }
    if (front.status != packageError_t::None) {
        const packageError_t status = front.status;
        drop();
        return fail(error, status);
    }
    mStream.AcceptChunk(front.stored);
    data.swap(front.decoded);
    mSpare.push_back(std::move(mInFlight.front()));
    mInFlight.pop_front();
    mSyncOffset = mStream.GetCurrentOffset();
    mSyncIndex = mStream.GetNextChunkIndex();
    fill();
    return succeed(error);
}
