#include "updater/core/cPellixThread.h"

#include <cstring>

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
    return CopyImage(role, tag, force, 0, false);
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
    if (write)
        mImagesWritten << QString::fromLatin1(tag);

    // The next chunks are decompressed on the other cores while the disk takes this one.
    cQStreamReader reader(stream);
    const QString statusFormat = QCoreApplication::translate("cPellixThread", "Updating %1 (%2%)");
    const QString tagText = QString::fromLatin1(tag);
    uint64_t written = 0;
    QByteArray buffer;
    QByteArray readBack;
    for (;;) {
        // Every chunk must decompress, and together they must be exactly what the stream
        // announced; the stream reports its end only then.
        if (const packageResult_t read = reader.ReadData(buffer); !read)
            return read.error == packageError_t::EndOfStream && written == total;

        const uint32_t length = static_cast<uint32_t>(buffer.size());
        // A stream that delivers more than it announced (a total of 0 included) is damaged:
        // its data would not fit what was checked against the partition, and the progress
        // arithmetic below divides by the total.
        if (length > total - written)
            return false;

        if (write) {
            uint32_t done = 0;
            if (!partition->writeBytes(written, length, buffer.constData(), &done) || done != length)
                return false;

            // The disk acknowledged the write; make sure it also holds the bytes.
            readBack.resize(buffer.size());
            uint32_t got = 0;
            if (!partition->readBytes(written, length, readBack.data(), &got) || got != length
                || std::memcmp(readBack.constData(), buffer.constData(), length) != 0)
                return false;
        }

        written += length;
        if (write) {
            SetProgress(base + static_cast<int>((written * static_cast<uint64_t>(share)) / total));
            const uint64_t percent = (written * 100) / total;
            emit signal_ImageProgress(tagText, static_cast<int>(percent));
            SetMessage(statusFormat.arg(tagText, QString::number(percent)));
        }
    }
}
