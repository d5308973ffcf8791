#pragma once

// What a restore may write, and how it writes it: the rules both a front and a test hold a
// backup to before a byte of it reaches the disk it came from. A front (pellixctl restore)
// reads the backup's description, opens the disk, asks its questions and says what happened;
// everything between is here.
//
// The order is fixed: the backup is sealed (read once into a private copy, its digest taken on
// the way), checked from that copy alone, held against the disk as the disk's own table reads
// now, and what is written is taken from the same copy, each chunk read back and compared.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "iodevice/BaseIODevice.h"
#include "pellix/PellixDrive.h"
#include "pellix/PellixLayout.h"
#include "scsilib/DriveInfo.h"
#include "updater/core/OperationFailure.h"

class cQPackage;

// Blocks a backup, a restore and a backup's digest move at a time: 64 KiB, a length every
// transport carries.
constexpr uint32_t kBackupChunkBlocks = 128;

// What FILE.json beside a backup image says: which disk it came from, when, and which areas
// the image holds, with a digest of those bytes.
struct BackupDescription {
    std::string uniqueID;
    std::string drive;
    std::string mac;
    std::string name;
    uint8_t firmware = 255;
    uint64_t capacity = 0; // bytes of the disk
    std::string time;      // when the copy was complete, ISO 8601 UTC
    bool wholeDisk = false;
    std::vector<VarnoPellix::blockRange_t> areas; // what the image holds, in disk order
    VarnoPellix::blockRange_t dataPartition;      // the owner's files (left out by default)
    std::string sha256;                           // of the areas' bytes, in order, hex
};

uint64_t blocksIn(const std::vector<VarnoPellix::blockRange_t>& areas);
// `areas` less every block of `holes`, in disk order.
std::vector<VarnoPellix::blockRange_t> areasLess(const std::vector<VarnoPellix::blockRange_t>& areas,
                                                 const std::vector<VarnoPellix::blockRange_t>& holes);
// Every block of a disk of `diskBlocks` blocks outside `data`, in disk order.
std::vector<VarnoPellix::blockRange_t> areasOutside(uint64_t diskBlocks, const VarnoPellix::blockRange_t& data);
// The partition that holds the owner's files: the last partition of the table by first block.
VarnoPellix::blockRange_t dataPartitionOf(const VarnoPellix::layoutFacts_t& facts);

// Where a disk keeps its owner's files, as its own partition table reads now. A Pellix disk has
// six partitions and the sixth by first block is its data partition; the drive serves the last
// by first block as its data. A restore writes inside neither, nor inside any partition beyond
// the sixth, whatever a backup says.
struct DiskDataArea {
    VarnoPellix::blockRange_t data;              // the sixth partition by first block (the last, with fewer)
    std::vector<VarnoPellix::blockRange_t> kept; // `data` and every partition after it by first block
    std::vector<VarnoPellix::blockRange_t> partitions; // every partition, by first block
};
enum class dataAreaRead_e {
    Read,
    NoTable,    // no readable table, or one without partitions
    Doubtful,   // a table that Linux or another reader reads otherwise
    Unreadable, // a table sector did not read: the disk's fault, not its table's
};
// Reads the partition table of the open raw device.
dataAreaRead_e readDiskDataArea(VarnoIODevice::BaseIODevice& raw, DiskDataArea& area);

// Why a backup laid out as it is may not be written onto a disk whose data area is as it is.
struct restoreConflict_t {
    enum kind_e {
        None = 0,
        ExtraPartitions, // the backup's table holds partitions beyond the six: `count`, the first `area`
        DataMoved,       // its data partition (`area`, `hasArea` false for none) is not the disk's (`data`)
        AreaInData,      // its `role` area (`area`) lies inside the disk's data area (`data`)
        RecordInData,    // a record of its table (block `area.startBlock`) lies inside `data`
    };
    kind_e kind = None;
    VarnoPellix::_partType role = VarnoPellix::partMBR;
    VarnoPellix::blockRange_t area;
    bool hasArea = true;
    VarnoPellix::blockRange_t data;
    size_t count = 0;
    explicit operator bool() const { return kind != None; }
};
restoreConflict_t restoreConflict(const VarnoPellix::layoutFacts_t& backup, const DiskDataArea& disk);

// SHA-256 of the areas of an open 512-byte-block device, read in order; false when a read fails.
bool digestAreas(VarnoIODevice::BaseIODevice& device, const std::vector<VarnoPellix::blockRange_t>& areas,
                 std::string& sha256);

// A backup image read once, through one descriptor, into a nameless 0600 file of the user's
// (the folders of a package's private copy), the digest of its areas taken from the bytes as
// they were copied. Everything a restore checks and everything it writes is read from that
// copy: a backup changed on disk while the restore asks its questions changes nothing.
//
// The data partition of a whole-disk backup (as its description names it) is hashed but not
// kept: a restore never writes it, and it may be most of the disk.
class SealedBackup {
public:
    enum class Problem {
        None = 0,
        CannotOpen,  // the image does not open for reading (systemError)
        NotAFile,    // the image is not a regular file
        Truncated,   // its size is not the disk's its description names
        NoFolder,    // no folder takes the copy (systemError, folder)
        NoRoom,      // the folder has no room for it (folder)
        ReadFailed,  // reading the image failed part-way (systemError)
        WriteFailed, // writing the copy failed part-way (systemError, folder)
    };
    using Result = VarnoSDK::Result<Problem>;

    SealedBackup();
    ~SealedBackup();
    SealedBackup(const SealedBackup&) = delete;
    SealedBackup& operator=(const SealedBackup&) = delete;

    // `folders` empty: those of a package's private copy (defaultCopyFolders).
    [[nodiscard]] Result seal(const std::string& path, const BackupDescription& description,
                              const QStringList& folders = {});

    // The copy, 512-byte blocks of the disk's size, read only; open until this object goes.
    VarnoIODevice::spBaseIODevice image() const { return mImage; }
    // Whether the areas' bytes are those the description's digest names.
    bool whole() const { return mWhole; }
    // The areas the copy holds (the description's, less a whole-disk backup's data partition).
    const std::vector<VarnoPellix::blockRange_t>& kept() const { return mKept; }
    int systemError() const { return mSystemError; }
    const QString& folder() const { return mFolder; }

private:
    VarnoIODevice::spBaseIODevice mImage;
    std::vector<VarnoPellix::blockRange_t> mKept;
    bool mWhole = false;
    int mSystemError = 0;
    QString mFolder;
};

// Copies the areas from the sealed image onto the disk's raw device, every chunk read back and
// compared. Stops at the first chunk that fails, with why (nothing failed otherwise). `progress`
// gets the bytes written so far after each chunk.
operationFailure_t writeRestoreAreas(VarnoIODevice::BaseIODevice& image, VarnoIODevice::BaseIODevice& disk,
                                     const VarnoScsiLib::spDriveInfo& drive,
                                     const std::vector<VarnoPellix::blockRange_t>& areas,
                                     const std::function<void(uint64_t written, uint64_t total)>& progress,
                                     uint64_t& written);

// A difference that says a backup may be of another disk: a restore goes ahead past one only
// when forced.
struct restoreDifference_t {
    enum kind_e {
        RecordUnreadable, // the disk's own record cannot be read
        LayoutUnreadable, // the disk's own layout cannot be read
        MacDiffers,       // `disk` and `backup` are the two MAC addresses
        UniqueIdDiffers,  // `disk` and `backup` are the two unique IDs
    };
    kind_e kind;
    std::string disk;
    std::string backup;
};

// A firmware partition (kernel, root file system, ConfLog, LogOn) as a restore that holds them
// to a package treats it.
struct firmwareArea_t {
    VarnoPellix::_partType role = VarnoPellix::partKernel;
    const char* tag = "";             // the package's image for it
    VarnoPellix::blockRange_t partition;
    bool vouched = false;             // the backup's bytes of it are the package's image
    VarnoPellix::blockRange_t written; // with `vouched`: the blocks of the image, written
};

// The checks of one restore, in their order, and the plan they leave: what to write.
class RestoreCheck {
public:
    // What stops the restore before anything is written; Go when nothing does.
    enum class Verdict {
        Go = 0,
        BackupNoLayout,       // the backup opens as no Pellix disk: backupOpenFailure()
        BackupLayoutDamaged,  // its layout fails the layout check: backupLayout().getLayoutDamage()
        BackupDamaged,        // its bytes are not those its digest names
        DiskFault,            // the disk failed a command while it was read: failure()
        OtherSize,            // the disk's size (diskSize()) is not the backup's
        NoDiskTable,          // the disk has no readable table, so nothing says where its data is
        DoubtfulDiskTable,    // the disk's table reads otherwise to another reader
        Conflict,             // the backup would write into the disk's data area: conflict()
        PartitionsElsewhere,  // the backup's partitions lie elsewhere than the disk's
        MayBeOtherDisk,       // differences() without force
        BackupDataElsewhere,  // a whole-disk backup's description names another data partition than the disk's
    };

    RestoreCheck(const BackupDescription& description, const SealedBackup& sealed);
    ~RestoreCheck();
    RestoreCheck(const RestoreCheck&) = delete;
    RestoreCheck& operator=(const RestoreCheck&) = delete;

    // The backup alone, from its sealed copy: a Pellix layout that passes the layout check, and
    // the bytes its digest names.
    [[nodiscard]] Verdict checkBackup();

    // The disk, opened raw (`model` opened on it; `modelOpened` the result of that open), held
    // against the backup. `mark` is the drive's failure count before the disk was opened: a
    // command failing after it is the disk's fault, said as the disk's (DiskFault), never taken
    // for anything the backup holds. `force` takes the data area from the backup when the disk
    // has none that reads, and goes past differences().
    [[nodiscard]] Verdict checkDisk(VarnoIODevice::BaseIODevice& raw, VarnoPellix::PellixDrive& model,
                                    const VarnoPellix::pellixResult_t& modelOpened,
                                    const VarnoScsiLib::spDriveInfo& drive, uint64_t mark,
                                    const std::string& diskUniqueID, bool force);

    // After Go, when signatures are required (or a package is given): no byte reaches a firmware
    // partition unless a trusted signer vouched for it. Each firmware partition is written only
    // where the backup holds, from its first byte, exactly the image of `package` (a package
    // the front has verified under the policy) and the last block's bytes past the image's end
    // are those the disk holds now; the rest of it, and every firmware partition without such
    // an image (all of them without a package), are taken out of the plan and left as they
    // are. DiskFault when the disk fails the read of such a last block; Go otherwise.
    [[nodiscard]] Verdict holdFirmware(cQPackage* package, VarnoIODevice::BaseIODevice& raw,
                                       const VarnoScsiLib::spDriveInfo& drive, uint64_t mark);
    const std::vector<firmwareArea_t>& firmware() const { return mFirmware; }

    VarnoPellix::PellixDrive& backupLayout() { return *mImageModel; }
    VarnoPellix::openFailure_e backupOpenFailure() const { return mImageOpen.error; }
    const operationFailure_t& failure() const { return mFailure; }
    uint64_t diskSize() const { return mDiskSize; }
    const restoreConflict_t& conflict() const { return mConflict; }
    const std::vector<restoreDifference_t>& differences() const { return mDifferences; }
    // After checkDisk: whether the data area was taken from the backup (forced, none on the disk).
    bool dataAreaFromBackup() const { return mDataFromBackup; }
    const DiskDataArea& dataArea() const { return mDataArea; }
    // The disk's name, MAC address and version as it reads now (empty, empty, 255 when not).
    const std::string& diskName() const { return mName; }
    const std::string& diskMac() const { return mMac; }
    uint8_t diskVersion() const { return mVersion; }

    // After Go: the areas to write, in disk order (the backup's, less the disk's data area).
    const std::vector<VarnoPellix::blockRange_t>& plan() const { return mPlan; }

private:
    const BackupDescription& mDescription;
    const SealedBackup& mSealed;
    std::unique_ptr<VarnoPellix::PellixDrive> mImageModel;
    VarnoPellix::pellixResult_t mImageOpen;
    operationFailure_t mFailure;
    uint64_t mDiskSize = 0;
    restoreConflict_t mConflict;
    std::vector<restoreDifference_t> mDifferences;
    DiskDataArea mDataArea;
    bool mDataFromBackup = false;
    std::string mName, mMac;
    uint8_t mVersion = 255;
    std::vector<VarnoPellix::blockRange_t> mPlan;
    std::vector<firmwareArea_t> mFirmware;
};
