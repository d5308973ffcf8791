#include "updater/core/Restore.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>

#include "fs/PartitionManager.h"
#include "iodevice/VerifiedWrite.h"
#include "package/cQPackage.h"
#include "updater/core/UpdatePackage.h"

using VarnoPellix::blockRange_t;

namespace {

constexpr uint32_t kBlock = 512;
// What the copy moves at a time: a few chunks, so that a large backup is not read in small bites.
constexpr uint32_t kCopyBlocks = 16 * kBackupChunkBlocks;

// A read-only block device over a descriptor this object owns: the sealed copy.
class SealedImage : public VarnoIODevice::BaseIODevice {
public:
    SealedImage(int fd, uint64_t blocks) : mFd(fd), mBlocks(blocks) {}
    ~SealedImage() override
    {
        BaseIODevice::closeDevice();
        ::close(mFd);
    }
    bool openDevice() override
    {
        (void)BaseIODevice::openDevice(); // only counts the open: cannot fail
        mBlockSize = kBlock;
        mNbBlocks = mBlocks;
        return true;
    }
    bool readBlocks(uint64_t start, uint32_t count, void* dst, uint32_t* got = nullptr) override
    {
        if (!mIsOpen || start > mBlocks)
            return false;
        const uint32_t n = uint32_t(std::min<uint64_t>(count, mBlocks - start));
        auto* out = static_cast<char*>(dst);
        for (size_t done = 0; done < size_t(n) * kBlock;) {
            const ssize_t r = ::pread(mFd, out + done, size_t(n) * kBlock - done, off_t(start * kBlock + done));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                return false;
            done += size_t(r);
        }
        if (got)
            *got = n;
        return true;
    }
    bool writeBlocks(uint64_t, uint32_t, const void*, uint32_t* = nullptr) override { return false; }

private:
    int mFd;
    uint64_t mBlocks;
};

bool readAllAt(int fd, char* data, size_t length, uint64_t offset)
{
    for (size_t done = 0; done < length;) {
        const ssize_t r = ::pread(fd, data + done, length - done, off_t(offset + done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            if (r == 0)
                errno = 0; // the file ended early
            return false;
        }
        done += size_t(r);
    }
    return true;
}

bool writeAllAt(int fd, const char* data, size_t length, uint64_t offset)
{
    for (size_t done = 0; done < length;) {
        const ssize_t w = ::pwrite(fd, data + done, length - done, off_t(offset + done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            if (w == 0)
                errno = EIO;
            return false;
        }
        done += size_t(w);
    }
    return true;
}

bool sameRanges(const VarnoPellix::PellixDrive::layout_t& a, const VarnoPellix::PellixDrive::layout_t& b)
{
    if (a.size() != b.size())
        return false;
    for (const auto& [role, range] : a) {
        const auto it = b.find(role);
        if (it == b.end() || it->second.startBlock != range.startBlock || it->second.nbBlocks != range.nbBlocks)
            return false;
    }
    return true;
}

std::string lowerMac(const std::string& mac)
{
    std::string out;
    for (char c : mac)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            out += char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The firmware partitions and the images a package has for them, as an update writes them.
struct FirmwareRole {
    VarnoPellix::_partType role;
    const char* tag;
};
constexpr FirmwareRole kFirmwareRoles[] = {{VarnoPellix::partKernel, "LinuxKernel"},
                                           {VarnoPellix::partRootFS, "RootFS"},
                                           {VarnoPellix::partConfLog, "ConfLog"},
                                           {VarnoPellix::partLogOn, "LogOn"}};

// Areas in disk order, touching ones joined.
std::vector<blockRange_t> joined(std::vector<blockRange_t> areas)
{
    std::sort(areas.begin(), areas.end(),
              [](const blockRange_t& a, const blockRange_t& b) { return a.startBlock < b.startBlock; });
    std::vector<blockRange_t> out;
    for (const blockRange_t& area : areas) {
        if (area.nbBlocks == 0)
            continue;
        if (!out.empty() && area.startBlock <= out.back().startBlock + out.back().nbBlocks) {
            const uint64_t end = std::max(out.back().startBlock + out.back().nbBlocks, area.startBlock + area.nbBlocks);
            out.back().nbBlocks = end - out.back().startBlock;
        } else {
            out.push_back(area);
        }
    }
    return out;
}

struct StreamCloser {
    cQCompressedStream& stream;
    ~StreamCloser() { (void)stream.CloseStream(false); } // a stream being read writes nothing: cannot fail
};

// Whether the image's bytes lie in `image` from the first block of `partition` on; `length` its size.
bool holdsImage(cQPackage& package, const char* tag, VarnoIODevice::BaseIODevice& image,
                const blockRange_t& partition, uint64_t& length)
{
    cQCompressedStream stream;
    StreamCloser closer{stream};
    if (!package.OpenFileStream(tag, stream))
        return false;
    length = stream.GetSize();
    if (length == 0 || length > partition.nbBlocks * kBlock)
        return false;
    uint64_t at = 0;
    QByteArray chunk;
    std::vector<char> held;
    for (;;) {
        const packageResult_t read = stream.ReadData(chunk);
        if (!read)
            return read.error == packageError_t::EndOfStream && at == length;
        if (chunk.isEmpty())
            continue;
        if (at + uint64_t(chunk.size()) > length)
            return false;
        held.resize(size_t(chunk.size()));
        uint32_t got = 0;
        if (!image.readBytes(partition.startBlock * kBlock + at, uint32_t(chunk.size()), held.data(), &got)
            || got != uint32_t(chunk.size()) || std::memcmp(held.data(), chunk.constData(), held.size()) != 0)
            return false;
        at += uint64_t(chunk.size());
    }
}

} // namespace

uint64_t blocksIn(const std::vector<blockRange_t>& areas)
{
    uint64_t total = 0;
    for (const blockRange_t& area : areas)
        total += area.nbBlocks;
    return total;
}

std::vector<blockRange_t> areasLess(const std::vector<blockRange_t>& areas, const std::vector<blockRange_t>& holes)
{
    std::vector<blockRange_t> out = areas;
    for (const blockRange_t& hole : holes) {
        if (hole.nbBlocks == 0)
            continue;
        // A hole from a disk may reach past 2^64: its end is clamped rather than wrapped.
        const uint64_t holeEnd = hole.nbBlocks > UINT64_MAX - hole.startBlock ? UINT64_MAX : hole.startBlock + hole.nbBlocks;
        std::vector<blockRange_t> next;
        for (const blockRange_t& area : out) {
            const uint64_t end = area.startBlock + area.nbBlocks;
            if (end <= hole.startBlock || area.startBlock >= holeEnd) {
                next.push_back(area);
                continue;
            }
            if (area.startBlock < hole.startBlock)
                next.push_back({area.startBlock, hole.startBlock - area.startBlock});
            if (end > holeEnd)
                next.push_back({holeEnd, end - holeEnd});
        }
        out = std::move(next);
    }
    return out;
}

std::vector<blockRange_t> areasOutside(uint64_t diskBlocks, const blockRange_t& data)
{
    std::vector<blockRange_t> areas;
    const uint64_t first = std::min(data.startBlock, diskBlocks);
    const uint64_t end = data.nbBlocks > diskBlocks - first ? diskBlocks : first + data.nbBlocks;
    if (first > 0)
        areas.push_back({0, first});
    if (end < diskBlocks)
        areas.push_back({end, diskBlocks - end});
    return areas;
}

blockRange_t dataPartitionOf(const VarnoPellix::layoutFacts_t& facts)
{
    blockRange_t last;
    bool found = false;
    auto consider = [&](const blockRange_t& range) {
        if (!found || range.startBlock > last.startBlock)
            last = range;
        found = true;
    };
    for (int role = VarnoPellix::partDos1; role <= VarnoPellix::partDos6; ++role) {
        const auto it = facts.roles.find(VarnoPellix::_partType(role));
        if (it != facts.roles.end())
            consider(it->second);
    }
    for (const blockRange_t& range : facts.otherPartitions)
        consider(range);
    return last;
}

dataAreaRead_e readDiskDataArea(VarnoIODevice::BaseIODevice& raw, DiskDataArea& area)
{
    VarnoFS::PartitionManager manager(&raw);
    const bool read = manager.readPartitionTable();
    // A sector that did not read is the disk's fault: what it would have said is not known.
    const VarnoFS::PartitionTable* table = manager.getPartitionTable();
    // (Sector 0 that did not read leaves no table: the drive's failure count tells that one.)
    if (table && table->readFault())
        return dataAreaRead_e::Unreadable;
    if (!read)
        return dataAreaRead_e::NoTable;
    // A table that reads otherwise to Linux says nothing sure about where the data lies.
    if (table->doubt())
        return dataAreaRead_e::Doubtful;
    std::vector<blockRange_t> partitions;
    for (const VarnoFS::PartitionType* partition : manager.getPartitionList())
        partitions.push_back({partition->getStartBlock(), partition->getNbBlocks()});
    if (partitions.empty())
        return dataAreaRead_e::NoTable;
    // Stable: of equal first blocks the earlier entry comes first, as the disk model orders them.
    std::stable_sort(partitions.begin(), partitions.end(),
                     [](const blockRange_t& a, const blockRange_t& b) { return a.startBlock < b.startBlock; });
    const size_t sixth = std::min<size_t>(VarnoPellix::partDos6 - VarnoPellix::partDos1, partitions.size() - 1);
    area.data = partitions[sixth];
    area.kept.assign(partitions.begin() + std::ptrdiff_t(sixth), partitions.end());
    area.partitions = partitions;
    return dataAreaRead_e::Read;
}

restoreConflict_t restoreConflict(const VarnoPellix::layoutFacts_t& backup, const DiskDataArea& disk)
{
    using namespace VarnoPellix;
    restoreConflict_t conflict;
    conflict.data = disk.data;
    if (!backup.otherPartitions.empty()) {
        conflict.kind = restoreConflict_t::ExtraPartitions;
        conflict.count = 6 + backup.otherPartitions.size();
        conflict.area = backup.otherPartitions.front();
        return conflict;
    }
    const auto data = backup.roles.find(partDos6);
    if (data == backup.roles.end() || data->second.startBlock != disk.data.startBlock
        || data->second.nbBlocks != disk.data.nbBlocks) {
        conflict.kind = restoreConflict_t::DataMoved;
        conflict.hasArea = data != backup.roles.end();
        if (conflict.hasArea)
            conflict.area = data->second;
        return conflict;
    }
    for (const blockRange_t& kept : disk.kept) {
        conflict.data = kept;
        for (const auto& [role, range] : backup.roles) {
            if (role != partDos6 && rangesOverlap(range, kept)) {
                conflict.kind = restoreConflict_t::AreaInData;
                conflict.role = role;
                conflict.area = range;
                return conflict;
            }
        }
        for (uint64_t sector : backup.tableSectors) {
            if (rangesOverlap({sector, 1}, kept)) {
                conflict.kind = restoreConflict_t::RecordInData;
                conflict.area = {sector, 1};
                return conflict;
            }
        }
    }
    return restoreConflict_t();
}

bool digestAreas(VarnoIODevice::BaseIODevice& device, const std::vector<blockRange_t>& areas, std::string& sha256)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::vector<char> buffer(size_t(kBackupChunkBlocks) * kBlock);
    for (const blockRange_t& area : areas) {
        for (uint64_t at = area.startBlock; at < area.startBlock + area.nbBlocks;) {
            const uint32_t count = uint32_t(std::min<uint64_t>(kBackupChunkBlocks, area.startBlock + area.nbBlocks - at));
            uint32_t got = 0;
            if (!device.readBlocks(at, count, buffer.data(), &got) || got != count)
                return false;
            hash.addData(QByteArrayView(buffer.data(), qsizetype(count) * kBlock));
            at += count;
        }
    }
    sha256 = hash.result().toHex().toStdString();
    return true;
}

SealedBackup::SealedBackup() = default;

SealedBackup::~SealedBackup() = default;

SealedBackup::Result SealedBackup::seal(const std::string& path, const BackupDescription& description,
                                        const QStringList& folders)
{
    mImage = VarnoIODevice::spBaseIODevice();
    mKept.clear();
    mWhole = false;
    mSystemError = 0;
    mFolder.clear();
    const auto failed = [this](Problem problem, int error) {
        mSystemError = error;
        return Result(problem);
    };

    // The one descriptor the backup is read through, once; without blocking, so that a FIFO
    // in its place is refused rather than waited on.
    const int source = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (source < 0)
        return failed(Problem::CannotOpen, errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } sourceCloser{source};
    struct stat st {};
    if (::fstat(source, &st) != 0)
        return failed(Problem::CannotOpen, errno);
    if (!S_ISREG(st.st_mode))
        return failed(Problem::NotAFile, 0);
    if (uint64_t(st.st_size) != description.capacity || description.capacity % kBlock != 0)
        return failed(Problem::Truncated, 0);

    // What is kept: the listed areas, less a whole-disk backup's data partition.
    mKept = description.wholeDisk ? areasLess(description.areas, {description.dataPartition}) : description.areas;

    int copy = -1;
    Problem folderProblem = Problem::NoFolder;
    int folderError = ENOENT;
    for (const QString& folder : folders.isEmpty() ? defaultCopyFolders() : folders) {
        const int candidate = createNamelessFile(folder);
        if (candidate < 0) {
            if (folderProblem == Problem::NoFolder) {
                folderError = errno;
                mFolder = folder;
            }
            continue;
        }
        // The room is claimed before the copy starts, so that a full disk is said at once; the
        // copy is as large as the disk but holds only the kept areas.
        int reserved = ::ftruncate(candidate, off_t(description.capacity)) == 0 ? 0 : errno;
        for (const blockRange_t& area : mKept) {
            if (reserved == 0)
                reserved = ::posix_fallocate(candidate, off_t(area.startBlock * kBlock), off_t(area.nbBlocks * kBlock));
        }
        if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) {
            ::close(candidate);
            folderProblem = reserved == ENOSPC || reserved == EDQUOT || reserved == EFBIG ? Problem::NoRoom : Problem::WriteFailed;
            folderError = reserved;
            mFolder = folder;
            continue;
        }
        mFolder = folder;
        copy = candidate;
        break;
    }
    if (copy < 0)
        return failed(folderProblem, folderError);
    mImage = VarnoIODevice::spBaseIODevice(new SealedImage(copy, description.capacity / kBlock));

    // Every listed block is read once and hashed; the kept ones go into the copy as read.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::vector<char> buffer(size_t(kCopyBlocks) * kBlock);
    for (const blockRange_t& area : description.areas) {
        for (uint64_t at = area.startBlock; at < area.startBlock + area.nbBlocks;) {
            const uint32_t count = uint32_t(std::min<uint64_t>(kCopyBlocks, area.startBlock + area.nbBlocks - at));
            if (!readAllAt(source, buffer.data(), size_t(count) * kBlock, at * kBlock)) {
                const int error = errno;
                mImage = VarnoIODevice::spBaseIODevice();
                return error == 0 ? failed(Problem::Truncated, 0) : failed(Problem::ReadFailed, error);
            }
            hash.addData(QByteArrayView(buffer.data(), qsizetype(count) * kBlock));
            for (const blockRange_t& piece : areasLess({{at, count}}, areasLess({{at, count}}, mKept))) {
                if (!writeAllAt(copy, buffer.data() + (piece.startBlock - at) * kBlock, size_t(piece.nbBlocks) * kBlock,
                                piece.startBlock * kBlock)) {
                    const int error = errno;
                    mImage = VarnoIODevice::spBaseIODevice();
                    return failed(error == ENOSPC || error == EDQUOT ? Problem::NoRoom : Problem::WriteFailed, error);
                }
            }
            at += count;
        }
    }
    mWhole = hash.result().toHex().toStdString() == description.sha256;
    if (!mImage->openDevice()) // counts the open: cannot fail
        return failed(Problem::WriteFailed, 0);
    return {};
}

operationFailure_t writeRestoreAreas(VarnoIODevice::BaseIODevice& image, VarnoIODevice::BaseIODevice& disk,
                                     const VarnoScsiLib::spDriveInfo& drive, const std::vector<blockRange_t>& areas,
                                     const std::function<void(uint64_t written, uint64_t total)>& progress,
                                     uint64_t& written)
{
    const uint64_t mark = commandFailureMark(drive);
    const QString step = failureStep::kRestore;
    const uint64_t total = blocksIn(areas) * kBlock;
    std::vector<char> data(size_t(kBackupChunkBlocks) * kBlock);
    // The workers' own write: it counts only once it reads back as written.
    VarnoIODevice::VerifiedWriter writer(disk);
    written = 0;
    for (const blockRange_t& area : areas) {
        for (uint64_t at = area.startBlock; at < area.startBlock + area.nbBlocks;) {
            const uint32_t count = uint32_t(std::min<uint64_t>(kBackupChunkBlocks, area.startBlock + area.nbBlocks - at));
            uint32_t moved = 0;
            if (!image.readBlocks(at, count, data.data(), &moved) || moved != count)
                return {step, failureCause_e::FileError, QStringLiteral("the backup could not be read at block %1").arg(at)};
            if (const VarnoIODevice::writeCheck_t check = writer.write(at * kBlock, count * kBlock, data.data()); !check)
                return writeFailure(step, check, 0, QString(), drive, mark);
            at += count;
            written += uint64_t(count) * kBlock;
            if (progress)
                progress(written, total);
        }
    }
    return {};
}

RestoreCheck::RestoreCheck(const BackupDescription& description, const SealedBackup& sealed)
    : mDescription(description), mSealed(sealed)
{
}

RestoreCheck::~RestoreCheck()
{
    if (mImageModel)
        mImageModel->closeDevice();
}

RestoreCheck::Verdict RestoreCheck::checkBackup()
{
    mImageModel = std::make_unique<VarnoPellix::PellixDrive>(mSealed.image());
    mImageOpen = mImageModel->openDevice();
    if (!mImageOpen)
        return Verdict::BackupNoLayout;
    if (!mImageModel->isLayoutSound())
        return Verdict::BackupLayoutDamaged;
    if (!mSealed.whole())
        return Verdict::BackupDamaged;
    return Verdict::Go;
}

RestoreCheck::Verdict RestoreCheck::checkDisk(VarnoIODevice::BaseIODevice& raw, VarnoPellix::PellixDrive& model,
                                              const VarnoPellix::pellixResult_t& modelOpened,
                                              const VarnoScsiLib::spDriveInfo& drive, uint64_t mark,
                                              const std::string& diskUniqueID, bool force)
{
    using namespace VarnoPellix;
    // Every read of the disk below is taken for what it says only while the disk answers: a
    // refused command or a silence is the disk's fault, and says nothing of the backup.
    const auto faulted = [&] {
        if (!diskFailedSince(drive, mark))
            return false;
        mFailure = diskFailure(failureStep::kOpen, drive, mark);
        return true;
    };
    if (faulted())
        return Verdict::DiskFault;
    if (!raw.getSize(mDiskSize)) {
        mFailure = diskFailure(failureStep::kOpen, drive, mark);
        return Verdict::DiskFault;
    }
    if (mDiskSize != mDescription.capacity)
        return Verdict::OtherSize;

    // Where the owner's files are is the disk's word as it reads now, never the backup's: a
    // backup's table is a file anyone can write, and its digest anyone can recompute.
    mDataArea = DiskDataArea();
    mDataFromBackup = false;
    const dataAreaRead_e read = readDiskDataArea(raw, mDataArea);
    if (faulted())
        return Verdict::DiskFault;
    if (read == dataAreaRead_e::Unreadable) {
        mFailure = diskFailure(failureStep::kOpen, drive, mark);
        return Verdict::DiskFault;
    }
    if (read != dataAreaRead_e::Read) {
        if (!force)
            return read == dataAreaRead_e::Doubtful ? Verdict::DoubtfulDiskTable : Verdict::NoDiskTable;
        const auto data = mImageModel->getLayout().find(partDos6);
        mDataArea = DiskDataArea();
        if (data != mImageModel->getLayout().end())
            mDataArea.data = {data->second.startBlock, data->second.nbBlocks};
        mDataArea.kept = {mDataArea.data};
        mDataFromBackup = true;
    }
    mConflict = restoreConflict(mImageModel->getLayoutFacts(), mDataArea);
    if (mConflict)
        return Verdict::Conflict;

    // A disk whose layout no longer reads is what a restore is for, but then nothing says it is
    // the disk of the backup.
    mDifferences.clear();
    mName.clear();
    mMac.clear();
    mVersion = 255;
    if (modelOpened) {
        if (!sameRanges(model.getLayout(), mImageModel->getLayout()))
            return Verdict::PartitionsElsewhere;
        if (!model.getName(mName) || !model.getMACAddress(mMac))
            mDifferences.push_back({restoreDifference_t::RecordUnreadable, {}, {}});
        else if (lowerMac(mMac) != lowerMac(mDescription.mac))
            mDifferences.push_back({restoreDifference_t::MacDiffers, mMac, mDescription.mac});
        if (!model.getVersion(&mVersion))
            mVersion = 255; // not known
    } else {
        mDifferences.push_back({restoreDifference_t::LayoutUnreadable, {}, {}});
    }
    if (!diskUniqueID.empty() && !mDescription.uniqueID.empty() && diskUniqueID != mDescription.uniqueID)
        mDifferences.push_back({restoreDifference_t::UniqueIdDiffers, diskUniqueID, mDescription.uniqueID});
    if (!mDifferences.empty() && !force)
        return Verdict::MayBeOtherDisk;

    // Whatever the backup holds of the data partition (a whole-disk backup holds all of it) is
    // left out.
    mPlan = areasLess(mDescription.areas, mDataArea.kept);
    // The copy holds no byte of the data partition a whole-disk backup's description names: a
    // table that puts it elsewhere would have the restore write what was never kept.
    if (blocksIn(areasLess(mPlan, mSealed.kept())) != 0) {
        mPlan.clear();
        return Verdict::BackupDataElsewhere;
    }
    return Verdict::Go;
}

RestoreCheck::Verdict RestoreCheck::holdFirmware(cQPackage* package, VarnoIODevice::BaseIODevice& raw,
                                                 const VarnoScsiLib::spDriveInfo& drive, uint64_t mark)
{
    using namespace VarnoPellix;
    mFirmware.clear();
    // Where the firmware lies: the backup's word and, where it reads, the disk's own table
    // (its second to fifth partitions by first block); every block of either is held.
    std::vector<blockRange_t> held;
    const PellixDrive::layout_t& layout = mImageModel->getLayout();
    for (size_t i = 0; i < std::size(kFirmwareRoles); ++i) {
        firmwareArea_t area;
        area.role = kFirmwareRoles[i].role;
        area.tag = kFirmwareRoles[i].tag;
        const auto found = layout.find(area.role);
        if (found != layout.end())
            area.partition = found->second;
        held.push_back(area.partition);
        const size_t index = size_t(area.role - partDos1);
        const bool diskAgrees = mDataFromBackup || (index < mDataArea.partitions.size()
                                                    && mDataArea.partitions[index].startBlock == area.partition.startBlock
                                                    && mDataArea.partitions[index].nbBlocks == area.partition.nbBlocks);
        if (index < mDataArea.partitions.size())
            held.push_back(mDataArea.partitions[index]);
        uint64_t length = 0;
        if (package && diskAgrees && area.partition.nbBlocks > 0
            && holdsImage(*package, area.tag, *mSealed.image(), area.partition, length)) {
            // The last block's bytes past the image: the disk's own, or the block is not written.
            const uint64_t blocks = (length + kBlock - 1) / kBlock;
            bool tailKept = true;
            if (length % kBlock != 0) {
                std::vector<char> disk(kBlock), backup(kBlock);
                uint32_t got = 0;
                const uint64_t last = area.partition.startBlock + blocks - 1;
                if (!raw.readBlocks(last, 1, disk.data(), &got) || got != 1 || diskFailedSince(drive, mark)) {
                    mFailure = diskFailure(failureStep::kOpen, drive, mark);
                    return Verdict::DiskFault;
                }
                tailKept = mSealed.image()->readBlocks(last, 1, backup.data(), &got) && got == 1
                           && std::memcmp(disk.data() + length % kBlock, backup.data() + length % kBlock,
                                          kBlock - length % kBlock) == 0;
            }
            if (tailKept) {
                area.vouched = true;
                area.written = {area.partition.startBlock, blocks};
            }
        }
        mFirmware.push_back(area);
    }
    std::vector<blockRange_t> plan = areasLess(mPlan, held);
    for (const firmwareArea_t& area : mFirmware) {
        if (!area.vouched)
            continue;
        // Only what the plan held anyway: never past what the checks allowed.
        const std::vector<blockRange_t> outside = areasLess({area.written}, mPlan);
        for (const blockRange_t& piece : areasLess({area.written}, outside))
            plan.push_back(piece);
    }
    mPlan = joined(std::move(plan));
    return Verdict::Go;
}
