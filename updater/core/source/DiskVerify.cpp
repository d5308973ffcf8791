#include "updater/core/DiskVerify.h"

#include <algorithm>
#include <cstring>

#include "package/cQCompressedStream.h"
#include "package/cQStreamReader.h"
#include "updater/core/cPellixUpdateThread.h"

namespace {

constexpr uint32_t kBlock = 512;
// The most bytes read at once, however much one command could carry (as an update writes).
constexpr uint64_t kLargestRead = 1024 * 1024;

// Closes the stream on every way out; a stream being read writes nothing, so closing cannot fail.
struct ImageStreamCloser {
    cQCompressedStream& stream;
    ~ImageStreamCloser() { (void)stream.CloseStream(false); }
};

// One image's comparison: the decompressed bytes gathered into reads of one size, each read from
// the partition at the same offset and compared. After the first difference the rest of the
// image is still decompressed (a damaged image is the package's failure, not a difference) but
// not read.
class ImageComparer {
public:
    ImageComparer(VarnoIODevice::BaseIODevice& partition, uint32_t unit, imageCheck_t& check)
        : mPartition(partition), mUnit(unit), mCheck(check)
    {
        mPending.reserve(unit);
        mRead.resize(unit);
    }

    // False when the disk refused a read: nothing more is compared.
    bool add(const char* data, size_t length)
    {
        while (length > 0) {
            const size_t n = std::min<size_t>(length, mUnit - mPending.size());
            if (!mDiffers)
                mPending.insert(mPending.end(), data, data + n);
            mTaken += n;
            data += n;
            length -= n;
            if (!mDiffers && mPending.size() == mUnit && !compare())
                return false;
        }
        return true;
    }

    bool finish() { return mDiffers || mPending.empty() || compare(); }

    bool differs() const { return mDiffers; }
    uint64_t taken() const { return mTaken; }
    // The partition's block where the read that failed began.
    uint64_t failedBlock() const { return mAt / kBlock; }

private:
    bool compare()
    {
        const uint32_t bytes = uint32_t(mPending.size());
        const uint32_t blocks = (bytes + kBlock - 1) / kBlock;
        uint32_t got = 0;
        if (!mPartition.readBlocks(mAt / kBlock, blocks, mRead.data(), &got) || got != blocks)
            return false;
        // Only the image's bytes: the end of its last block is not the package's.
        if (std::memcmp(mRead.data(), mPending.data(), bytes) != 0) {
            const auto first = std::mismatch(mPending.begin(), mPending.end(), mRead.begin()).first;
            const uint64_t offset = mAt + uint64_t(first - mPending.begin());
            mCheck.partitionBlock = offset / kBlock;
            mCheck.firstBlock = mCheck.partitionStart + mCheck.partitionBlock;
            mDiffers = true;
        }
        mAt += bytes;
        mPending.clear();
        return true;
    }

    VarnoIODevice::BaseIODevice& mPartition;
    const uint32_t mUnit;
    imageCheck_t& mCheck;
    std::vector<char> mPending;
    std::vector<char> mRead;
    uint64_t mAt = 0;    // the partition's offset of mPending's first byte
    uint64_t mTaken = 0; // image bytes decompressed so far
    bool mDiffers = false;
};

} // namespace

bool diskCheck_t::holdsPackage() const
{
    if (failure.failed() || !versionMatches() || images.empty())
        return false;
    return std::all_of(images.begin(), images.end(), [](const imageCheck_t& image) {
        return image.match == imageMatch_e::Matches || image.match == imageMatch_e::NotInPackage;
    });
}

diskCheck_t verifyDisk(VarnoPellix::PellixDrive& disk, cPellixPkg& package, const VarnoScsiLib::spDriveInfo& drive,
                       const verifyProgress_t& progress, const std::atomic<bool>* cancel)
{
    diskCheck_t result;
    result.packageVersion = package.GetVersion();
    const uint64_t mark = commandFailureMark(drive);
    if (!disk.isOpen() || !disk.getVersion(&result.diskVersion)) {
        result.failure = diskFailure(failureStep::kOpen, drive, mark);
        return result;
    }

    // The images an update writes, in its order; the sizes first, so that each weighs its bytes
    // in the whole check's progress.
    struct Planned {
        imageCheck_t check;
        uint64_t weight = 0;
    };
    std::vector<Planned> plan;
    uint64_t totalWeight = 0;
    for (const cPellixUpdateThread::Step& step : cPellixUpdateThread::kSteps) {
        Planned planned;
        planned.check.tag = QString::fromLatin1(step.tag);
        planned.check.role = step.role;
        planned.check.version = package.GetFileVersion(step.tag);
        VarnoPellix::blockRange_t range;
        if (disk.getRange(planned.check.role, range)) {
            planned.check.partitionStart = range.startBlock;
            planned.check.partitionBytes = range.nbBlocks * kBlock;
        }
        plan.push_back(planned);
    }

    for (Planned& planned : plan) {
        if (planned.check.version == 255)
            continue;
        cQCompressedStream stream;
        ImageStreamCloser closer{stream};
        if (const packageResult_t opened = package.OpenFileStream(planned.check.tag.toLatin1().constData(), stream);
            !opened) {
            result.failure = imageDamaged(failureStep::check(planned.check.tag), opened.error);
            return result;
        }
        planned.check.bytes = stream.GetSize();
        planned.weight = planned.check.bytes;
        totalWeight += planned.weight;
    }

    uint64_t doneWeight = 0;
    for (Planned& planned : plan) {
        imageCheck_t& check = planned.check;
        if (check.version == 255) {
            check.match = imageMatch_e::NotInPackage;
            result.images.push_back(check);
            continue;
        }
        const QString step = failureStep::verify(check.tag);
        if (check.bytes > check.partitionBytes) {
            check.match = imageMatch_e::TooLarge;
            result.images.push_back(check);
            doneWeight += planned.weight;
            continue;
        }
        VarnoPellix::spPellixPartition partition;
        if (!disk.openPartition(check.role, partition) || !partition) {
            result.failure = diskFailure(step, drive, mark);
            return result;
        }
        cQCompressedStream stream;
        ImageStreamCloser closer{stream};
        if (const packageResult_t opened = package.OpenFileStream(check.tag.toLatin1().constData(), stream); !opened) {
            result.failure = imageDamaged(failureStep::check(check.tag), opened.error);
            return result;
        }
        const uint64_t limit = partition->transferLimit();
        const uint32_t unit = uint32_t(std::max<uint64_t>(kBlock, limit == 0 ? kLargestRead : std::min(limit, kLargestRead)));
        ImageComparer comparer(*partition, unit, check);
        bool readFailed = false;
        bool cancelled = false;
        int lastPercent = -1;
        bool stopped = false;
        const packageResult_t read = PackageIO::readStreamThrough(stream, [&](const QByteArray& chunk) {
            if (cancel && cancel->load(std::memory_order_relaxed)) {
                cancelled = true;
                return false;
            }
            if (!comparer.add(chunk.constData(), size_t(chunk.size()))) {
                readFailed = true;
                return false;
            }
            const int percent = check.bytes == 0 ? 100 : int(comparer.taken() * 100 / check.bytes);
            if (progress && percent != lastPercent) {
                lastPercent = percent;
                const uint64_t at = doneWeight + comparer.taken();
                progress(check.tag, percent, totalWeight == 0 ? 100 : int(at * 100 / totalWeight));
            }
            return true;
        }, stopped);
        if (cancelled)
            return result;
        if (readFailed || (read && !comparer.finish())) {
            result.failure = diskFailure(step, drive, mark);
            if (result.failure.detail.isEmpty())
                result.failure.detail = QStringLiteral("block %1").arg(check.partitionStart + comparer.failedBlock());
            return result;
        }
        if (!read) {
            result.failure = imageDamaged(failureStep::check(check.tag), read.error);
            return result;
        }
        check.match = comparer.differs() ? imageMatch_e::Differs : imageMatch_e::Matches;
        result.images.push_back(check);
        doneWeight += planned.weight;
    }
    if (progress)
        progress(QString(), 100, 100);
    return result;
}
