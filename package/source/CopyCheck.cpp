#include "package/CopyCheck.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <span>
#include <unistd.h>

#include <QIODevice>

#include "package/PackageFormat.h"
#include "package/cQCompressedStream.h"
#include "package/cQStreamReader.h"

namespace PackageIO {

// The file as the package reads it (unscrambled with the key of its final size), each read
// waiting for its bytes to be written. A read that the copy will never fill (it ended short, or
// the check is stopping) comes back short, which the stream takes as damage; no verdict is given
// on a copy that ended short anyway.
class CopyCheck::ArrivingFile : public QIODevice {
public:
    ArrivingFile(CopyCheck& check) : mCheck(check), mKey(PackageFormat::cryptKey(check.mSize)) {}

    bool isSequential() const override { return false; }
    qint64 size() const override { return qint64(mCheck.mSize); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 at = pos();
        if (at < 0 || maxSize <= 0 || uint64_t(at) >= mCheck.mSize)
            return 0;
        const uint64_t start = uint64_t(at);
        const uint64_t wanted = std::min<uint64_t>(uint64_t(maxSize), mCheck.mSize - start);
        const uint64_t available = mCheck.waitFor(start + wanted);
        if (available <= start)
            return 0;
        const uint64_t length = std::min(wanted, available - start);
        uint64_t done = 0;
        while (done < length) {
            const ssize_t n = ::pread(mCheck.mFd, data + done, size_t(length - done), off_t(start + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += uint64_t(n);
        }
        PackageFormat::scramble(std::span(reinterpret_cast<uint8_t*>(data), size_t(done)), start, mKey);
        return qint64(done);
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    CopyCheck& mCheck;
    const uint32_t mKey;
};

CopyCheck::CopyCheck(int fd, uint64_t size)
    : mSize(std::min<uint64_t>(size, uint64_t(std::numeric_limits<qint64>::max()))),
      mFd(fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1)
{
    if (mFd < 0) {
        mWalked = true;
        return;
    }
    try {
        mThread = std::thread([this] { walk(); });
    } catch (const std::system_error&) {
        mWalked = true; // no verdicts: the reader checks every stream itself
    }
}

CopyCheck::~CopyCheck()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStopping = true;
    }
    mChanged.notify_all();
    if (mThread.joinable())
        mThread.join();
    if (mFd >= 0)
        ::close(mFd);
}

void CopyCheck::arrived(uint64_t bytes)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mArrived = std::max(mArrived, bytes);
    }
    mChanged.notify_all();
}

void CopyCheck::ended(bool whole)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mEnded = true;
        mWhole = whole;
    }
    mChanged.notify_all();
}

uint64_t CopyCheck::waitFor(uint64_t end)
{
    std::unique_lock<std::mutex> lock(mMutex);
    mChanged.wait(lock, [&] { return mArrived >= end || mEnded || mStopping; });
    return mStopping ? 0 : std::min(mArrived, mSize);
}

bool CopyCheck::verdictAt(uint64_t offset, packageResult_t& verdict, unsigned long long& total)
{
    std::unique_lock<std::mutex> lock(mMutex);
    mChanged.wait(lock, [&] { return (mWalked && mEnded) || mStopping; });
    if (!mWalked || !mWhole)
        return false;
    for (const Verdict& v : mVerdicts) {
        if (v.offset == offset) {
            verdict = v.result;
            total = v.total;
            return true;
        }
    }
    return false;
}

void CopyCheck::walk()
{
    ArrivingFile file(*this);
    uint8_t headerBytes[PackageFormat::kPackageHeaderSize];
    bool readable = file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)
                    && file.read(reinterpret_cast<char*>(headerBytes), sizeof headerBytes) == qint64(sizeof headerBytes);
    const PackageFormat::packageHeader_t header =
        readable ? PackageFormat::decodePackageHeader(headerBytes) : PackageFormat::packageHeader_t{};
    // A layout the package would refuse is no package to check ahead.
    readable = readable && PackageFormat::checkPackageLayout(header, mSize);

    // The streams lie one after the other between the header and the table of contents, each
    // bounded by the table of contents as the package bounds it.
    uint64_t offset = PackageFormat::kPackageHeaderSize;
    // What the streams checked so far announce: all of them together are held to the bound,
    // so that many streams of a size each worth checking cannot add up to hours of decoding.
    uint64_t decodedAhead = 0;
    while (readable && !mStopping && offset < header.tocOffset
           && header.tocOffset - offset >= PackageFormat::kStreamHeaderSize) {
        cQCompressedStream stream;
        Verdict verdict{offset, stream.InitializeStream(file, offset, header.tocOffset - offset), 0};
        uint64_t stored = 0;
        if (verdict.result && stream.GetSize() > PackageFormat::kMaxImageCheckedAhead - decodedAhead) {
            // More than is worth decoding before the partitions are known: no verdict, the
            // worker holds the image's size against its partition first. A smaller stream
            // after it may still be checked.
            stored = stream.GetStoredLength();
            if (stored < PackageFormat::kStreamHeaderSize)
                break;
            offset += stored;
            continue;
        }
        if (verdict.result) {
            decodedAhead += stream.GetSize();
            verdict.total = stream.GetSize();
            stored = stream.GetStoredLength();
            bool stopped = false;
            verdict.result = readStreamThrough(stream, [this](const QByteArray&) { return !mStopping; }, stopped);
            if (stopped)
                break; // stopping: no verdict on a stream read only in part
            (void)stream.CloseStream(false); // a stream being read writes nothing: cannot fail
        }
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mVerdicts.push_back(verdict);
        }
        // Past a damaged stream, or one whose length would not move on, where the next starts
        // is not to be trusted.
        if (!verdict.result || stored < PackageFormat::kStreamHeaderSize)
            break;
        offset += stored; // within the table of contents' offset: bounded at InitializeStream
    }
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mWalked = true;
    }
    mChanged.notify_all();
}

} // namespace PackageIO
