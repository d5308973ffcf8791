#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QDeadlineTimer>
#include <QString>
#include <QThread>

#include "iodevice/BaseIODevice.h"
#include "iodevice/VerifiedWrite.h"
#include "scsilib/DriveInfo.h"
#include "updater/core/OperationFailure.h"
#include "updater/core/OperationHistory.h"
#include "pellix/PellixDrive.h"
#include "package/cPellixPkg.h"

class OperationRecord;
class cQCompressedStream;

// The worker base of the update and the reset: the disk model of the chosen drive, opened when
// the worker is built (so that its name can be shown before the user confirms), the update
// package shared with whoever built the worker, two signals for status and progress, and the
// copy of one package image into one role partition.
//
// Built and destroyed on the thread that owns it; run() and every disk and package access it
// makes happen on the worker thread (the disk's opening, with OpenLater, on a thread the owner
// chooses and waits for). The owner reads the result fields only before start() and
// after finished(), and leaves the package alone in between.
class cPellixThread : public QThread {
    Q_OBJECT

public:
    // Builds the disk model for `drive` and opens it: on success the name, MAC address and
    // version are read and mError is 0; with a package version of 255, a disk that does not
    // open, or a disk whose layout would let a write land outside its area (mLayoutDamage
    // says where), mError is -1 and the disk is closed: nothing is ever written to it.
    cPellixThread(QObject* parent, const VarnoScsiLib::spDriveInfo& drive, cPellixPkg& package);
    // The same on a disk reached as a block device (a disk image file, say) instead of a drive;
    // `imagePath` names that file in the history.
    cPellixThread(QObject* parent, const VarnoIODevice::spBaseIODevice& device, cPellixPkg& package,
                  const std::string& imagePath = std::string());
    // Marks a worker built without opening its disk.
    struct OpenLater {};
    // Builds the disk model for `drive` without opening it: the owner calls OpenDisk() once, on
    // any one thread, before it reads the fields or starts the worker, so that a slow disk need
    // not hold the thread that owns the worker.
    cPellixThread(QObject* parent, const VarnoScsiLib::spDriveInfo& drive, cPellixPkg& package, OpenLater);
    // The same on a disk reached as a block device.
    cPellixThread(QObject* parent, const VarnoIODevice::spBaseIODevice& device, cPellixPkg& package,
                  const std::string& imagePath, OpenLater);
    // Closes the disk. Subclasses wait for their run() to end before anything is released.
    ~cPellixThread() override;

    // Opens the disk as the constructors that open it do, with the same outcome. Meanwhile the
    // package images this worker may write are checked on other threads (see CheckImage), so
    // that by the time run() needs the verdicts they are ready or nearly so; until run() has
    // taken them the package is read by that check, and nobody else may read its file.
    void OpenDisk();

    // The package images that several workers may write, read through once for all of them
    // (pellixctl update --all): started on a thread of its own over `package`, which must stay
    // open, and unread by anyone else, until the check is gone. A worker given it with
    // ShareImageCheck() before OpenDisk() checks nothing itself and waits for these verdicts, so
    // that no disk is written before the package is known whole.
    struct AheadCheck;
    // `copiedFrom` is the package whose private copy was checked while it was made (the same
    // file opened once more for `package`, say); its verdicts are taken instead of reading an
    // image through again. By default `package` itself.
    static std::shared_ptr<AheadCheck> CheckImagesOnce(cPellixPkg& package, const std::vector<const char*>& tags,
                                                       const cPellixPkg* copiedFrom = nullptr);
    void ShareImageCheck(std::shared_ptr<AheadCheck> check) { mSharedCheck = std::move(check); }

    bool IsDiskOpen() const { return mDrive.isOpen(); }
    // The collision that made the worker refuse the disk (ldNone otherwise).
    const VarnoPellix::layoutDamage_t& LayoutDamage() const { return mLayoutDamage; }
    // Why the disk model did not open; success when it opened, or when it was not tried (a
    // package without a version).
    const VarnoPellix::pellixResult_t& OpenResult() const { return mOpened; }
    // Why the operation stopped, beside mError: the step, the cause and its detail, as the code
    // that saw the failure knew them. Nothing failed while mError is 0. Read as mError is: before
    // start() and after finished().
    const operationFailure_t& Failure() const { return mFailure; }

    // QThread::wait(), then the end of run() taken from an atomic flag that the worker thread
    // released when it finished: everything run() wrote is then ordered before the caller's
    // reads by the language's own rules. QThread::wait() orders them too, but through Qt's
    // futex-based mutexes, which ThreadSanitizer cannot see. Hides QThread::wait() on purpose.
    bool wait(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));

    // Stores the value in mProgress and emits it.
    void SetProgress(int aPos);
    void SetMessage(const QString& aMessageStr);

    // Copies the package image `tag` into the role partition; `share` is the part of the
    // progress scale this image covers. True when the image was written and read back intact,
    // or was skipped: missing from the package (version 255), or older than the disk's firmware
    // unless `force`. False when it cannot be opened, does not fit, delivers more data than it
    // announced, or a chunk cannot be written or does not read back as written; the partition
    // may then hold part of the image, and Failure() says which of these, in the step
    // "write:TAG".
    [[nodiscard]] bool UpdatePellix(VarnoPellix::_partType role, const char* tag, bool force, int share);

    int mProgress = 0;          // last progress value sent, 0 to 100
    int mError = -1;            // result code of the operation, 0 success
    VarnoPellix::PellixDrive mDrive;
    std::string mDeviceName;    // read at construction
    uint8_t mCurrentVersion = 0; // read at construction, again after an update
    uint8_t mInitialVersion = 0; // read at construction
    cPellixPkg& mPackage;        // not owned
    uint8_t mPackageVersion = 255;
    bool mForce = false;         // write every image whatever its version
    std::string mMACAddress;     // read at construction
    QString mPackagePath;        // the package file, for the history
    OperationHistory::DiskIdentity mDisk; // who the disk is, for the history
    QStringList mImagesWritten;  // tags written whole by this run, in order (not one cut short)

signals:
    void signal_SetMessage(QString aMessageStr);
    void signal_SetProgress(int aPos);
    // Sent just before the status text "Updating TAG (N%)" while an image is written, so that a
    // reader need not take the (translated) text apart to know which image and how far.
    void signal_ImageProgress(QString aTag, int aPercent);
    // Something the user should know that is not the operation's status: the computer could
    // not be kept awake, say. Sent at most once per operation, from the worker thread.
    void signal_Note(QString aNote);

protected:
    // Around the writing part of run(): the sleep inhibitor and the history's start line, then
    // their end. `operation` is "update" or "reset"; `words` the result in the window's words;
    // the end line carries Failure() as well.
    void BeginOperation(const char* operation, const QString& description);
    void EndOperation(const QString& words);

    // Ends the operation with `code` and `failure`; false, so that a step can return it.
    bool Fail(int code, const operationFailure_t& failure);
    // Records `failure` unless one is recorded already (the deeper code saw it first); false.
    bool NoteFailure(const operationFailure_t& failure);
    // A disk operation of `step` that failed: what the drive's path told of it.
    operationFailure_t DiskFailure(const QString& step) const;
    // A verified write of `step` that failed (writeFailure): `areaStart` is the disk block where
    // the written device begins (0 when the answer counts from the disk's start), `record` the
    // record written, empty for an image.
    operationFailure_t WriteFailure(const QString& step, const VarnoIODevice::writeCheck_t& written,
                                    uint64_t areaStart, const QString& record) const;

    // The records as a failure's detail names them.
    static inline const QString kNetworkRecordName = QStringLiteral("network record");
    static inline const QString kUserDatabaseName = QStringLiteral("user database");

    // Whether UpdatePellix would write the image rather than skip it.
    bool WillWrite(const char* tag, bool force) const;

    // The size an image announced when CheckImage read it through; 0 when it was not checked.
    uint64_t CheckedBytes(const char* tag) const;

    // The tags of the images run() may write, checked ahead by OpenDisk().
    virtual std::vector<const char*> CheckedTags() const { return {}; }

    // Checks, before anything reaches the disk, an image that UpdatePellix would write: the
    // stream opens and reads to its end, its chunks add up to the size it announces, and that
    // size fits the role partition. True as well for an image that would be skipped. Sends no
    // status and no progress. False with Failure() in the step "check:TAG". An image checked ahead
    // by OpenDisk(), or while the package's private copy was made, is not read again: its verdict
    // is waited for and used.
    [[nodiscard]] bool CheckImage(VarnoPellix::_partType role, const char* tag, bool force);

private:
    // Starts checking CheckedTags() on another thread.
    void startAheadCheck();
    // Waits for the check started by OpenDisk(), if any; afterwards only this thread reads the
    // package again. False when there was none or `tag` was not among its images; otherwise
    // true with why the image did not read through whole (`verdict`, None when it did) and the
    // size it announced.
    bool aheadVerdict(const char* tag, packageResult_t& verdict, unsigned long long& total);
    // Reads an image's stream to its end, handing each decompressed chunk to `take` (false
    // stops, and sets `stopped`): None when every chunk decompressed and together they are
    // exactly the size the stream announced, otherwise the package library's reason
    // (StreamInconsistent when the chunks add up to another size). The one walk behind the
    // check and the copy, so that both accept exactly the same images.
    template <typename Take>
    static packageResult_t readImageThrough(cQCompressedStream& stream, Take&& take, bool& stopped);
    // Whether an image of `total` bytes fits the role partition; false with the failure in
    // `step` when it does not or the partition cannot be sized.
    [[nodiscard]] bool fitsPartition(VarnoPellix::_partType role, const QString& step, unsigned long long total);
    // Lets wait() know when run() has ended.
    void watchRunEnd();
    void openDisk();
    // Reads the image through and, with `write`, writes each chunk into the role partition,
    // reads it back and reports progress and status: the one walk behind CheckImage and
    // UpdatePellix, so that the check and the copy accept exactly the same images.
    [[nodiscard]] bool CopyImage(VarnoPellix::_partType role, const char* tag, bool force, int share, bool write);

    std::atomic<bool> mRunEnded{false}; // set by the worker thread once run() has returned
    VarnoScsiLib::spDriveInfo mDriveRecord; // the drive, when the disk is one; asked why a command failed
    uint64_t mFailureMark = 0;              // the drive's failed commands before this operation's
    operationFailure_t mFailure;
    VarnoPellix::layoutDamage_t mLayoutDamage;
    VarnoPellix::pellixResult_t mOpened;
    std::unique_ptr<OperationRecord> mRecord;   // the inhibitor and the history, while run() writes
    std::shared_ptr<AheadCheck> mAhead;          // from OpenDisk() until the first image is checked
    std::shared_ptr<AheadCheck> mSharedCheck;    // given by the owner for several workers; kept
    std::map<std::string, uint64_t> mCheckedBytes; // size of each image CheckImage read through
};
