#include "updater/core/cPellixThread.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <thread>

#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>

#include "updater/core/SleepInhibitor.h"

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

} // namespace


cPellixThread::cPellixThread(QObject* parent, const VarnoScsiLib::spDriveInfo& drive,
                             cPellixPkg& package)
    : QThread(parent), mDrive(drive), mPackage(package), mDisk(OperationHistory::driveIdentity(drive))
{
    watchRunEnd();
    openDisk();
}

cPellixThread::cPellixThread(QObject* parent, const VarnoScsiLib::spDriveInfo& drive, cPellixPkg& package,
                             OpenLater)
    : QThread(parent), mDrive(drive), mPackage(package), mDisk(OperationHistory::driveIdentity(drive))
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
    if (mPackageVersion == 255)
        return;
    // The few dozen commands of the opening share one connection; it is let go at the end, so
    // nothing stays open while the owner asks its questions.
    struct Hold {
        VarnoPellix::PellixDrive& drive;
        explicit Hold(VarnoPellix::PellixDrive& d) : drive(d) { drive.holdConnection(true); }
        ~Hold() { drive.holdConnection(false); }
    } hold(mDrive);
    mOpened = mDrive.openDevice();
    if (!mOpened)
        return;
    // An open disk always tells its record; one that does not is no disk to write.
    if (!mDrive.getName(mDeviceName) || !mDrive.getMACAddress(mMACAddress) || !mDrive.getVersion(&mInitialVersion)) {
        mDrive.closeDevice();
        return;
    }
    mCurrentVersion = mInitialVersion;
    mDisk.name = QString::fromStdString(mDeviceName);
    mDisk.mac = QString::fromStdString(mMACAddress);
    if (!mDrive.isLayoutSound()) {
        // Readable, but a write could land on the owner's data or on the table itself.
        mLayoutDamage = mDrive.getLayoutDamage();
        mDrive.closeDevice();
        return;
    }
    mError = 0;
}

void cPellixThread::BeginOperation(const char* operation, const QString& description)
{
    mImagesWritten.clear();
    // One connection for the whole operation rather than one per command; closing the disk
    // ends it.
    mDrive.holdConnection(true);
    mInhibitor = std::make_unique<SleepInhibitor>(description);
    if (!mInhibitor->held())
        emit signal_Note(QCoreApplication::translate("cPellixThread",
                                                     "The computer is not kept awake during the write: %1")
                             .arg(mInhibitor->problem()));
    OperationHistory::Start start;
    start.program = QCoreApplication::applicationName();
    start.disk = mDisk;
    start.operation = QString::fromLatin1(operation);
    start.diskVersion = mInitialVersion;
    start.packageFile = mPackagePath.isEmpty() ? QString() : QFileInfo(mPackagePath).absoluteFilePath();
    start.packageVersion = mPackageVersion;
    QString historyProblem;
    mHistoryId = OperationHistory::recordStart(start, &historyProblem);
    if (mHistoryId.isEmpty() && !historyProblem.isEmpty())
        emit signal_Note(QCoreApplication::translate("cPellixThread",
                                                     "The operation is not recorded in the history: %1")
                             .arg(historyProblem));
}

void cPellixThread::EndOperation(const QString& words)
{
    OperationHistory::End end;
    end.result = mError;
    end.words = words;
    end.images = mImagesWritten;
    end.diskVersion = mCurrentVersion;
    OperationHistory::recordEnd(mHistoryId, end);
    mHistoryId.clear();
    mInhibitor.reset();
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
    bool ok = false;
    unsigned long long total = 0;
    if (!aheadVerdict(tag, ok, total))
        return CopyImage(role, tag, force, 0, false);
    mCheckedBytes[tag] = total;
    // Read through already; what is left is whether it fits its partition.
    spPellixPartition partition;
    uint64_t size = 0;
    return ok && mDrive.openPartition(role, partition) && partition && partition->getSize(size) && total <= size;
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

    cQCompressedStream stream;
    StreamCloser closer{stream};
    spPellixPartition partition;
    uint64_t size = 0;
    if (!mPackage.OpenFileStream(tag, stream) || !mDrive.openPartition(role, partition) || !partition
        || !partition->getSize(size))
        return false;
    const unsigned long long total = stream.GetSize();
    if (total > size)
        return false;
    if (!write) {
        mCheckedBytes[tag] = total;
        return readImageThrough(stream, [](const QByteArray&) { return true; });
    }
    mImagesWritten << QString::fromLatin1(tag);

    // On a drive, the decompressed chunks are gathered into writes that each fill one command on
    // the way to the disk (a chunk is often half of one), each read back whole and compared. A
    // disk without commands (an image file) takes each chunk as it comes.
    const uint64_t limit = partition->transferLimit();
    const uint32_t batch = uint32_t(std::min<uint64_t>(limit, kLargestWrite));
    const QString statusFormat = QCoreApplication::translate("cPellixThread", "Updating %1 (%2%)");
    const QString tagText = QString::fromLatin1(tag);
    uint64_t written = 0;
    QByteArray pending;
    QByteArray readBack;
    std::deque<uint64_t> chunkEnds; // where the chunks taken and not yet reported end
    const auto flush = [&](uint32_t length) {
        uint32_t done = 0;
        if (!partition->writeBytes(written, length, pending.constData(), &done) || done != length)
            return false;
        // The disk acknowledged the write; make sure it also holds the bytes.
        if (uint32_t(readBack.size()) < length)
            readBack.resize(qsizetype(length));
        uint32_t got = 0;
        if (!partition->readBytes(written, length, readBack.data(), &got) || got != length
            || std::memcmp(readBack.constData(), pending.constData(), length) != 0)
            return false;
        pending.remove(0, qsizetype(length));
        written += length;
        // Progress and status as ever, once per chunk, each when the chunk is wholly on the disk.
        for (; !chunkEnds.empty() && chunkEnds.front() <= written; chunkEnds.pop_front()) {
            const uint64_t at = chunkEnds.front();
            SetProgress(base + static_cast<int>((at * static_cast<uint64_t>(share)) / total));
            const uint64_t percent = (at * 100) / total;
            emit signal_ImageProgress(tagText, static_cast<int>(percent));
            SetMessage(statusFormat.arg(tagText, QString::number(percent)));
        }
        return true;
    };
    uint64_t taken = 0;
    const bool read = readImageThrough(stream, [&](const QByteArray& chunk) {
        taken += uint64_t(chunk.size());
        chunkEnds.push_back(taken);
        pending.append(chunk);
        if (batch == 0)
            return flush(uint32_t(pending.size()));
        while (uint64_t(pending.size()) >= batch) {
            if (!flush(batch))
                return false;
        }
        return true;
    });
    return read && (pending.isEmpty() || flush(uint32_t(pending.size())));
}

uint64_t cPellixThread::CheckedBytes(const char* tag) const
{
    const auto found = mCheckedBytes.find(tag);
    return found == mCheckedBytes.end() ? 0 : found->second;
}

template <typename Take>
bool cPellixThread::readImageThrough(cQCompressedStream& stream, Take&& take)
{
    // The next chunks are decompressed on the other cores while the caller takes this one.
    cQStreamReader reader(stream);
    const unsigned long long total = stream.GetSize();
    uint64_t read = 0;
    QByteArray buffer;
    for (;;) {
        // Every chunk must decompress, and together they must be exactly what the stream
        // announced; the stream reports its end only then.
        if (const packageResult_t next = reader.ReadData(buffer); !next)
            return next.error == packageError_t::EndOfStream && read == total;
        // A stream that delivers more than it announced (a total of 0 included) is damaged:
        // its data would not fit what was checked against the partition, and the progress
        // arithmetic divides by the total.
        const uint32_t length = static_cast<uint32_t>(buffer.size());
        if (length > total - read || !take(buffer))
            return false;
        read += length;
    }
}

struct cPellixThread::AheadCheck {
    struct Image {
        std::string tag;
        cQCompressedStream stream;
        bool opened = false;
        bool ok = false;
        unsigned long long total = 0;
    };
    std::vector<std::unique_ptr<Image>> images;
    std::atomic<bool> cancel{false};
    std::thread thread;

    ~AheadCheck()
    {
        cancel.store(true, std::memory_order_relaxed);
        if (thread.joinable())
            thread.join();
    }
    void wait()
    {
        if (thread.joinable())
            thread.join();
    }
};

void cPellixThread::OpenDisk()
{
    startAheadCheck();
    openDisk();
}

void cPellixThread::startAheadCheck()
{
    mAhead.reset();
    auto ahead = std::make_unique<AheadCheck>();
    // The streams are opened here, on the owner's thread; from here on only the check reads the
    // package's file, until aheadVerdict() or CopyImage() has waited for it.
    for (const char* tag : CheckedTags()) {
        if (mPackage.GetFileVersion(tag) == 255)
            continue; // never written, never checked
        auto image = std::make_unique<AheadCheck::Image>();
        image->tag = tag;
        image->opened = bool(mPackage.OpenFileStream(tag, image->stream));
        ahead->images.push_back(std::move(image));
    }
    if (ahead->images.empty())
        return;
    AheadCheck* check = ahead.get();
    ahead->thread = std::thread([check] {
        for (const std::unique_ptr<AheadCheck::Image>& image : check->images) {
            if (!image->opened)
                continue;
            image->total = image->stream.GetSize();
            image->ok = readImageThrough(image->stream, [check](const QByteArray&) {
                return !check->cancel.load(std::memory_order_relaxed);
            });
            (void)image->stream.CloseStream(false); // a stream being read writes nothing: cannot fail
        }
    });
    mAhead = std::move(ahead);
}

bool cPellixThread::aheadVerdict(const char* tag, bool& ok, unsigned long long& total)
{
    if (!mAhead)
        return false;
    mAhead->wait();
    for (const std::unique_ptr<AheadCheck::Image>& image : mAhead->images) {
        if (image->tag == tag) {
            ok = image->opened && image->ok;
            total = image->total;
            return true;
        }
    }
    return false;
}
