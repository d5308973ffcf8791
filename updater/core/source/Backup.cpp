#include "updater/core/Backup.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include <QCryptographicHash>

namespace {

bool allZero(const char* data, size_t size)
{
    return std::all_of(data, data + size, [](char c) { return c == 0; });
}

nlohmann::json rangeJson(const VarnoPellix::blockRange_t& range)
{
    return {{"firstBlock", range.startBlock}, {"blockCount", range.nbBlocks}};
}

} // namespace

std::string backupDescriptionPath(const std::string& image)
{
    return image + ".json";
}

bool planBackup(VarnoPellix::PellixDrive& model, const VarnoPellix::pellixResult_t& layoutRead, uint64_t diskBytes,
                bool wholeDisk, BackupDescription& description)
{
    const uint64_t diskBlocks = diskBytes / 512;
    description.capacity = diskBytes;
    // An open disk always tells its record; should it not, the whole disk is copied as when
    // the layout does not read.
    const bool recordsRead = layoutRead && model.getName(description.name) && model.getMACAddress(description.mac)
                             && model.getVersion(&description.firmware);
    if (recordsRead)
        description.dataPartition = dataPartitionOf(model.getLayoutFacts());
    else
        wholeDisk = true;
    description.wholeDisk = wholeDisk;
    description.areas = wholeDisk ? std::vector<VarnoPellix::blockRange_t>{{0, diskBlocks}}
                                  : areasOutside(diskBlocks, description.dataPartition);
    return recordsRead;
}

operationFailure_t copyBackupAreas(VarnoIODevice::BaseIODevice& raw, int fd,
                                   const std::vector<VarnoPellix::blockRange_t>& areas,
                                   const VarnoScsiLib::spDriveInfo& drive,
                                   const std::function<void(uint64_t done, uint64_t total)>& progress,
                                   std::string& sha256)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const uint64_t mark = commandFailureMark(drive);
    const uint64_t total = blocksIn(areas);
    std::vector<char> buffer(size_t(kBackupChunkBlocks) * 512);
    uint64_t done = 0;
    for (const VarnoPellix::blockRange_t& area : areas) {
        for (uint64_t at = area.startBlock; at < area.startBlock + area.nbBlocks;) {
            const uint32_t count = uint32_t(std::min<uint64_t>(kBackupChunkBlocks, area.startBlock + area.nbBlocks - at));
            const size_t bytes = size_t(count) * 512;
            uint32_t got = 0;
            if (!raw.readBlocks(at, count, buffer.data(), &got) || got != count) {
                operationFailure_t failure = diskFailure(failureStep::kBackup, drive, mark);
                if (failure.detail.isEmpty())
                    failure.detail = QStringLiteral("block %1").arg(at);
                return failure;
            }
            hash.addData(QByteArrayView(buffer.data(), qsizetype(bytes)));
            if (!allZero(buffer.data(), bytes)) {
                const ssize_t written = ::pwrite(fd, buffer.data(), bytes, off_t(at * 512));
                if (written != ssize_t(bytes))
                    return {failureStep::kBackup, failureCause_e::FileError,
                            QString::fromLocal8Bit(std::strerror(written < 0 ? errno : ENOSPC))};
            }
            at += count;
            done += count;
            if (progress)
                progress(done, total);
        }
    }
    sha256 = hash.result().toHex().toStdString();
    return {};
}

nlohmann::json backupDescriptionJson(const BackupDescription& d)
{
    nlohmann::json areas = nlohmann::json::array();
    for (const VarnoPellix::blockRange_t& area : d.areas)
        areas.push_back(rangeJson(area));
    return {{"format", kBackupFormat},
            {"formatVersion", kBackupFormatVersion},
            {"uniqueID", d.uniqueID},
            {"drive", d.drive},
            {"mac", d.mac},
            {"name", d.name},
            {"firmware", d.firmware},
            {"capacity", d.capacity},
            {"blockSize", 512},
            {"time", d.time},
            {"wholeDisk", d.wholeDisk},
            {"areas", areas},
            {"dataPartition", rangeJson(d.dataPartition)},
            {"sha256", d.sha256}};
}
