#include "updater/core/cPellixThread.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>

#include "updater/core/OperationRecord.h"

#include "package/PackageFormat.h"
#include "package/cQCompressedStream.h"
#include "package/cQStreamReader.h"

using VarnoPellix::_partType;
using VarnoPellix::spPellixPartition;

namespace {

// Closes the stream on every way out (harmless on a stream that never opened); the partition
// is let go before it, as the partition variable is declared after the guard.
struct StreamCloser {
    cQCompressedStream& stream;
    ~StreamCloser() { (void)stream.CloseStream(false); } // a stream being read writes nothing: cannot fail
};

// The most bytes written at once, however much one command could carry.
constexpr uint64_t kLargestWrite = 1024 * 1024;

// Gathers an image's bytes into writes of one size and hands each to `send` on a thread of its
// own, in order, one at a time; `send` writes, reads back and compares, and says why it failed.
// After the first failure nothing more is sent. The gathering thread waits while two writes are
// ready and not yet sent, so that memory stays a few writes whatever the image's size.
class DiskWriter {
public:
    using Send = std::function<bool(uint64_t at, const std::vector<char>& bytes, operationFailure_t& failure)>;

    explicit DiskWriter(Send send) : mSend(std::move(send))
    {
        try {
            mThread = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            // No thread: add() sends each write itself.
        }
    }
    ~DiskWriter() { abandon(); }

    DiskWriter(const DiskWriter&) = delete;
    DiskWriter& operator=(const DiskWriter&) = delete;

    // Appends `length` bytes; each time `unit` bytes are gathered they go out as one write.
    // False once a write has failed (the bytes are then dropped).
    bool add(const char* data, uint32_t length, uint32_t unit)
    {
        while (length > 0) {
            if (mFilling.capacity() < unit)
                mFilling.reserve(unit);
            const uint32_t n = std::min<uint32_t>(length, unit - uint32_t(mFilling.size()));
            mFilling.insert(mFilling.end(), data, data + n);
            data += n;
            length -= n;
            if (mFilling.size() == unit && !post())
                return false;
        }
        return !mFailed.load(std::memory_order_acquire);
    }

    // Bytes written, read back and found equal so far, from the start of the image.
    uint64_t written() const { return mWritten.load(std::memory_order_acquire); }

    // Sends what is left, waits for every write, and ends the thread. False with `failure` when
    // a write failed.
    bool finish(operationFailure_t& failure)
    {
        if (!mFilling.empty())
            (void)post();
        close(false);
        failure = mFailure;
        return !mFailed.load(std::memory_order_acquire);
    }

    // Sends the whole writes gathered, not the part of one being gathered, and ends the thread.
    void drain() { close(false); }
    // Drops what is not yet sent, waits for the write under way, and ends the thread.
    void abandon() { close(true); }

private:
    bool post()
    {
        std::vector<char> full;
        full.swap(mFilling);
        if (!mThread.joinable()) {
            const bool sent = sendOne(full);
            recycle(std::move(full));
            return sent;
        }
        std::unique_lock<std::mutex> lock(mMutex);
        mChanged.wait(lock, [this] { return mReady.size() < kDepth || mFailed.load(std::memory_order_relaxed); });
        if (mFailed.load(std::memory_order_relaxed))
            return false;
        mReady.push_back(std::move(full));
        if (!mSpare.empty()) {
            mFilling.swap(mSpare.back());
            mSpare.pop_back();
        }
        lock.unlock();
        mChanged.notify_all();
        return true;
    }

    bool sendOne(const std::vector<char>& bytes)
    {
        if (mFailed.load(std::memory_order_acquire))
            return false;
        operationFailure_t failure;
        if (!mSend(mNext, bytes, failure)) {
            mFailure = failure;
            mFailed.store(true, std::memory_order_release);
            return false;
        }
        mNext += bytes.size();
        mWritten.store(mNext, std::memory_order_release);
        return true;
    }

    void recycle(std::vector<char>&& used)
    {
        used.clear();
        if (mFilling.capacity() == 0)
            mFilling.swap(used);
    }

    void run()
    {
        std::vector<char> bytes;
        for (;;) {
            bool refill = false;
            {
                // The write just sent goes back and the next is taken in one hold of the lock.
                std::unique_lock<std::mutex> lock(mMutex);
                if (bytes.capacity() != 0) {
                    bytes.clear();
                    mSpare.push_back(std::move(bytes));
                    bytes = std::vector<char>();
                }
                mChanged.wait(lock, [this] { return !mReady.empty() || mClosing; });
                if (mReady.empty() || mDropping) {
                    lock.unlock();
                    mChanged.notify_all();
                    return;
                }
                bytes.swap(mReady.front());
                mReady.pop_front();
                refill = mReady.size() <= kRefillBelow;
            }
            // The gatherer is woken only once the writes ready run low, and then fills them
            // all at once: waking it (and the decompression behind it) before every command
            // would take the processor from this thread just as the bus waits for its next
            // command.
            if (refill)
                mChanged.notify_all();
            if (!sendOne(bytes)) {
                // Under the lock, so that a gatherer about to wait for room sees the failure
                // or is woken by it.
                { const std::lock_guard<std::mutex> lock(mMutex); }
                mChanged.notify_all();
                return;
            }
        }
    }

    void close(bool drop)
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mClosing = true;
            mDropping = mDropping || drop;
        }
        mChanged.notify_all();
        if (mThread.joinable())
            mThread.join();
    }

    // Writes ready at most, and how few are left when the gatherer is woken to fill them again.
    static constexpr size_t kDepth = 6;
    static constexpr size_t kRefillBelow = 2;

    Send mSend;
    std::vector<char> mFilling; // the gathering thread's
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::deque<std::vector<char>> mReady; // guarded by mMutex
    std::vector<std::vector<char>> mSpare; // guarded by mMutex
    bool mClosing = false;                 // guarded by mMutex
    bool mDropping = false;                // guarded by mMutex
    // The sending thread's, read by the others only after it has ended:
    uint64_t mNext = 0;
    operationFailure_t mFailure;
    std::atomic<bool> mFailed{false};
    std::atomic<uint64_t> mWritten{0};
    std::thread mThread; // last: it runs on everything above
};

} // namespace


cPellixThread::cPellixThread(QObject* parent, const VarnoScsiLib::spDriveInfo& drive,
                             cPellixPkg& package)
    : QThread(parent), mDrive(drive), mPackage(package), mDisk(OperationHistory::driveIdentity(drive)),
      mDriveRecord(drive)
{
    watchRunEnd();
    openDisk();
}

cPellixThread::cPellixThread(QObject* parent, const VarnoScsiLib::spDriveInfo& drive, cPellixPkg& package,
                             OpenLater)
    : QThread(parent), mDrive(drive), mPackage(package), mDisk(OperationHistory::driveIdentity(drive)),
      mDriveRecord(drive)
{
    watchRunEnd();
}

cPellixThread::cPellixThread(QObject* parent, const VarnoIODevice::spBaseIODevice& device,
                             cPellixPkg& package, const std::string& imagePath)
    : QThread(parent), mDrive(device), mPackage(package), mDisk(OperationHistory::imageIdentity(imagePath))
{
    watchRunEnd();
    openDisk();
}

cPellixThread::cPellixThread(QObject* parent, const VarnoIODevice::spBaseIODevice& device,
                             cPellixPkg& package, const std::string& imagePath, OpenLater)
    : QThread(parent), mDrive(device), mPackage(package), mDisk(OperationHistory::imageIdentity(imagePath))
{
    watchRunEnd();
}

cPellixThread::~cPellixThread()
{
    // Subclasses have waited for run() already; the inhibitor, if any, goes with the worker.
    mDrive.closeDevice();
}

bool cPellixThread::wait(QDeadlineTimer deadline)
{
    if (!QThread::wait(deadline))
        return false;
    mRunEnded.load(std::memory_order_acquire);
    return true;
}

void cPellixThread::watchRunEnd()
{
    // Emitted on the worker thread after run() has returned, before wait() can return.
    connect(this, &QThread::finished, this, [this] { mRunEnded.store(true, std::memory_order_release); },
            Qt::DirectConnection);
}

void cPellixThread::openDisk()
{
    mPackageVersion = mPackage.GetVersion();
    mOpened = {};
    mError = -1;
    mFailure = {};
    mFailureMark = commandFailureMark(mDriveRecord);
    if (mPackageVersion == 255) {
        mFailure = {failureStep::kPackage, failureCause_e::PackageMissing,
                    QStringLiteral("the package carries no version")};
        return;
    }
    // The few dozen commands of the opening share one connection; it is let go at the end, so
    // nothing stays open while the owner asks its questions.
    struct Hold {
        VarnoPellix::PellixDrive& drive;
        explicit Hold(VarnoPellix::PellixDrive& d) : drive(d) { drive.holdConnection(true); }
        ~Hold() { drive.holdConnection(false); }
    } hold(mDrive);
    mOpened = mDrive.openDevice();
    if (!mOpened) {
        mFailure = openFailure(mDriveRecord, mOpened.error, mFailureMark);
        return;
    }
    // An open disk always tells its record; one that does not is no disk to write.
    if (!mDrive.getName(mDeviceName) || !mDrive.getMACAddress(mMACAddress) || !mDrive.getVersion(&mInitialVersion)) {
        mFailure = DiskFailure(failureStep::kOpen);
        mDrive.closeDevice();
        return;
    }
    mCurrentVersion = mInitialVersion;
    mDisk.name = QString::fromStdString(mDeviceName);
    mDisk.mac = QString::fromStdString(mMACAddress);
    if (!mDrive.isLayoutSound()) {
        // Readable, but a write could land on the owner's data or on the table itself.
        mLayoutDamage = mDrive.getLayoutDamage();
        mFailure = layoutFailure(mLayoutDamage);
        mDrive.closeDevice();
        return;
    }
    mError = 0;
}

bool cPellixThread::Fail(int code, const operationFailure_t& failure)
{
    mError = code;
    mFailure = failure;
    return false;
}

bool cPellixThread::NoteFailure(const operationFailure_t& failure)
{
    if (!mFailure.failed())
        mFailure = failure;
    return false;
}

operationFailure_t cPellixThread::DiskFailure(const QString& step) const
{
    return diskFailure(step, mDriveRecord, mFailureMark);
}

operationFailure_t cPellixThread::WriteFailure(const QString& step, const VarnoIODevice::writeCheck_t& written,
                                               uint64_t areaStart, const QString& record) const
{
    return writeFailure(step, written, areaStart, record, mDriveRecord, mFailureMark);
}

void cPellixThread::BeginOperation(const char* operation, const QString& description)
{
    mImagesWritten.clear();
    mFailure = {};
    mFailureMark = commandFailureMark(mDriveRecord);
    // One connection for the whole operation rather than one per command; closing the disk
    // ends it.
    mDrive.holdConnection(true);
    OperationHistory::Start start;
    start.program = QCoreApplication::applicationName();
    start.disk = mDisk;
    start.operation = QString::fromLatin1(operation);
    start.diskVersion = mInitialVersion;
    start.packageFile = mPackagePath.isEmpty() ? QString() : QFileInfo(mPackagePath).absoluteFilePath();
    start.packageVersion = mPackageVersion;
    QStringList notes;
    mRecord = std::make_unique<OperationRecord>(start, description, notes);
    for (const QString& note : notes)
        emit signal_Note(note);
}

void cPellixThread::EndOperation(const QString& words)
{
    OperationHistory::End end;
    end.result = mError;
    end.words = words;
    end.images = mImagesWritten;
    end.diskVersion = mCurrentVersion;
    end.failure = mFailure;
    if (mRecord)
        mRecord->end(end);
    mRecord.reset();
    mDrive.holdConnection(false);
}

void cPellixThread::SetProgress(int aPos)
{
    mProgress = aPos;
    emit signal_SetProgress(aPos);
}

void cPellixThread::SetMessage(const QString& aMessageStr)
{
    emit signal_SetMessage(QString(aMessageStr));
}

bool cPellixThread::WillWrite(const char* tag, bool force) const
{
    const uint8_t version = mPackage.GetFileVersion(tag);
    if (version == 255)
        return false;
    return force || mCurrentVersion <= version;
}

bool cPellixThread::CheckImage(_partType role, const char* tag, bool force)
{
    if (!WillWrite(tag, force))
        return true;
    packageResult_t verdict;
    unsigned long long total = 0;
    if (!aheadVerdict(tag, verdict, total))
        return CopyImage(role, tag, force, 0, false);
    mCheckedBytes[tag] = total;
    // Read through already; what is left is whether it fits its partition.
    const QString step = failureStep::check(QString::fromLatin1(tag));
    if (!verdict)
        return NoteFailure(imageDamaged(step, verdict.error));
    return fitsPartition(role, step, total);
}

bool cPellixThread::fitsPartition(_partType role, const QString& step, unsigned long long total)
{
    spPellixPartition partition;
    uint64_t size = 0;
    if (!mDrive.openPartition(role, partition) || !partition || !partition->getSize(size))
        return NoteFailure(DiskFailure(step));
    if (total > size)
        return NoteFailure({step, failureCause_e::ImageTooLarge,
                            QStringLiteral("%1 bytes for a partition of %2").arg(total).arg(size)});
    return true;
}

bool cPellixThread::UpdatePellix(_partType role, const char* tag, bool force, int share)
{
    return CopyImage(role, tag, force, share, true);
}

bool cPellixThread::CopyImage(_partType role, const char* tag, bool force, int share, bool write)
{
    const int base = mProgress;
    if (!WillWrite(tag, force))
        return true;
    mAhead.reset(); // whatever was checked ahead, only this thread reads the package from here on

    const QString step = write ? failureStep::write(QString::fromLatin1(tag)) : failureStep::check(QString::fromLatin1(tag));
    cQCompressedStream stream;
    StreamCloser closer{stream};
    if (const packageResult_t opened = mPackage.OpenFileStream(tag, stream); !opened)
        return NoteFailure(imageDamaged(step, opened.error));
    const unsigned long long total = stream.GetSize();
    if (!fitsPartition(role, step, total))
        return false;
    spPellixPartition partition;
    if (!mDrive.openPartition(role, partition) || !partition)
        return NoteFailure(DiskFailure(step));
    bool stopped = false;
    if (!write) {
        mCheckedBytes[tag] = total;
        packageResult_t copied;
        unsigned long long copiedTotal = 0;
        if (mPackage.CopiedStreamVerdict(stream.GetStartOffset(), copied, copiedTotal) && copiedTotal == total)
            return copied ? true : NoteFailure(imageDamaged(step, copied.error));
        const packageResult_t read = readImageThrough(stream, [](const QByteArray&) { return true; }, stopped);
        return read ? true : NoteFailure(imageDamaged(step, read.error));
    }
    VarnoPellix::blockRange_t range;
    const uint64_t firstBlock = mDrive.getRange(role, range) ? range.startBlock : 0;

    // On a drive, the decompressed chunks are gathered into writes that each fill one command on
    // the way to the disk (a chunk is often half of one), each read back whole and compared. A
    // disk without commands (an image file) takes each chunk as it comes.
    const uint64_t limit = partition->transferLimit();
    const uint32_t batch = uint32_t(std::min<uint64_t>(limit, kLargestWrite));
    const QString statusFormat = QCoreApplication::translate("cPellixThread", "Updating %1 (%2%)");
    const QString tagText = QString::fromLatin1(tag);
    // The commands go out from a thread of their own, which only writes, reads back and
    // compares: between two commands the bus waits for the compare alone, while this thread
    // decompresses, gathers the next write and reports progress. Until it has ended, nothing
    // else touches the disk.
    // Each write is read back before it counts (VerifiedWriter), and the bytes of a block it
    // shares with what is beside it (the end of the image) are kept as the disk held them.
    VarnoIODevice::VerifiedWriter verified(*partition);
    DiskWriter writer([&](uint64_t at, const std::vector<char>& bytes, operationFailure_t& failure) {
        const VarnoIODevice::writeCheck_t written = verified.write(at, uint32_t(bytes.size()), bytes.data());
        if (!written)
            failure = WriteFailure(step, written, firstBlock, QString());
        return bool(written);
    });
    std::deque<uint64_t> chunkEnds; // where the chunks taken and not yet reported end
    // Progress and status as each chunk is wholly on the disk, but only when they change: a
    // value said again tells the front nothing, and each one crosses to the front's thread
    // (a hundred changes an image, against more than a thousand chunks).
    int lastPercent = -1;
    const auto report = [&](uint64_t written) {
        for (; !chunkEnds.empty() && chunkEnds.front() <= written; chunkEnds.pop_front()) {
            const uint64_t at = chunkEnds.front();
            const int progress = base + static_cast<int>((at * static_cast<uint64_t>(share)) / total);
            if (progress != mProgress)
                SetProgress(progress);
            const int percent = static_cast<int>((at * 100) / total);
            if (percent == lastPercent)
                continue;
            lastPercent = percent;
            emit signal_ImageProgress(tagText, percent);
            SetMessage(statusFormat.arg(tagText, QString::number(percent)));
        }
    };
    uint64_t taken = 0;
    const packageResult_t read = readImageThrough(stream, [&](const QByteArray& chunk) {
        taken += uint64_t(chunk.size());
        chunkEnds.push_back(taken);
        const bool going = writer.add(chunk.constData(), uint32_t(chunk.size()), batch == 0 ? uint32_t(chunk.size()) : batch);
        report(writer.written());
        return going;
    }, stopped);
    if (!stopped && !read) {
        // The whole writes gathered before the damage go out, as they would one by one; the
        // part of one after them does not.
        writer.drain();
        report(writer.written());
        return NoteFailure(imageDamaged(step, read.error));
    }
    operationFailure_t failure;
    const bool wrote = writer.finish(failure);
    report(writer.written());
    if (!wrote)
        return NoteFailure(failure); // when stopped, the disk failed and says so here
    // Only an image on the disk whole counts as written: the history must not call one that
    // was cut short written.
    mImagesWritten << QString::fromLatin1(tag);
    return true;
}

uint64_t cPellixThread::CheckedBytes(const char* tag) const
{
    const auto found = mCheckedBytes.find(tag);
    return found == mCheckedBytes.end() ? 0 : found->second;
}

template <typename Take>
packageResult_t cPellixThread::readImageThrough(cQCompressedStream& stream, Take&& take, bool& stopped)
{
    return PackageIO::readStreamThrough(stream, std::forward<Take>(take), stopped);
}

struct cPellixThread::AheadCheck {
    struct Image {
        std::string tag;
        cQCompressedStream stream;
        packageResult_t opened = packageError_t::NotOpen;
        packageResult_t verdict = packageError_t::NotOpen;
        unsigned long long total = 0;
        bool decoded = true; // false: left until its size is held against its partition
    };
    std::vector<std::unique_ptr<Image>> images;
    std::atomic<bool> cancel{false};
    std::thread thread;
    std::mutex joining; // several workers may wait for one shared check at once

    ~AheadCheck()
    {
        cancel.store(true, std::memory_order_relaxed);
        if (thread.joinable())
            thread.join();
    }
    void wait()
    {
        const std::lock_guard<std::mutex> lock(joining);
        if (thread.joinable())
            thread.join();
    }
};

std::shared_ptr<cPellixThread::AheadCheck> cPellixThread::CheckImagesOnce(cPellixPkg& package,
                                                                          const std::vector<const char*>& tags,
                                                                          const cPellixPkg* copiedFrom)
{
    auto ahead = std::make_shared<AheadCheck>();
    // The streams are opened here, on the caller's thread; from here on only the check reads the
    // package's file, until it has been waited for.
    for (const char* tag : tags) {
        if (package.GetFileVersion(tag) == 255)
            continue; // never written, never checked
        auto image = std::make_unique<AheadCheck::Image>();
        image->tag = tag;
        image->opened = package.OpenFileStream(tag, image->stream);
        ahead->images.push_back(std::move(image));
    }
    if (ahead->images.empty())
        return ahead;
    AheadCheck* check = ahead.get();
    const cPellixPkg* copied = copiedFrom ? copiedFrom : &package;
    ahead->thread = std::thread([check, copied] {
        // The images decoded here, before their partitions are known, are held to a bound together.
        uint64_t decodedAhead = 0;
        for (const std::unique_ptr<AheadCheck::Image>& image : check->images) {
            if (!image->opened)
                continue;
            image->total = image->stream.GetSize();
            // Read through already while the package was copied: the same stream of the same
            // bytes.
            packageResult_t copiedVerdict;
            unsigned long long copiedTotal = 0;
            if (copied->CopiedStreamVerdict(image->stream.GetStartOffset(), copiedVerdict, copiedTotal)
                && copiedTotal == image->total) {
                image->verdict = copiedVerdict;
                (void)image->stream.CloseStream(false); // a stream being read writes nothing: cannot fail
                continue;
            }
            if (image->total > PackageFormat::kMaxImageCheckedAhead - decodedAhead) {
                // Not decoded before its partition is known: CheckImage holds its size first.
                image->decoded = false;
                (void)image->stream.CloseStream(false); // a stream being read writes nothing: cannot fail
                continue;
            }
            decodedAhead += image->total;
            bool stopped = false;
            image->verdict = readImageThrough(image->stream, [check](const QByteArray&) {
                return !check->cancel.load(std::memory_order_relaxed);
            }, stopped);
            (void)image->stream.CloseStream(false); // a stream being read writes nothing: cannot fail
        }
    });
    return ahead;
}

void cPellixThread::OpenDisk()
{
    if (mSharedCheck)
        mAhead = mSharedCheck; // read through once for every worker: nothing to start here
    else
        startAheadCheck();
    openDisk();
}

void cPellixThread::startAheadCheck()
{
    mAhead.reset();
    std::shared_ptr<AheadCheck> ahead = CheckImagesOnce(mPackage, CheckedTags());
    if (!ahead->images.empty())
        mAhead = std::move(ahead);
}

bool cPellixThread::aheadVerdict(const char* tag, packageResult_t& verdict, unsigned long long& total)
{
    if (!mAhead)
        return false;
    mAhead->wait();
    for (const std::unique_ptr<AheadCheck::Image>& image : mAhead->images) {
        if (image->tag == tag) {
            if (image->opened && !image->decoded)
                return false;
            verdict = image->opened ? image->verdict : image->opened;
            total = image->total;
            return true;
        }
    }
    return false;
}
