/*
 * Plans, copies and describes a disk backup. planBackup settles which block ranges to keep,
 * copyBackupAreas streams them into an image file at their disk offsets while hashing them, and
 * the description travels as JSON beside the image. Reading it back goes through
 * parseBackupDescription, which refuses a description unless its fields and ranges hold together.
 * Blocks are 512 bytes throughout.
 */
#include "updater/core/Backup.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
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

// Negative numbers and fractions are not unsigned to the JSON library, so they are refused here;
// `range` is left alone on false.
bool rangeFrom(const nlohmann::json& value, VarnoPellix::blockRange_t& range)
{
    if (!value.is_object() || !value.contains("firstBlock") || !value.contains("blockCount")
        || !value["firstBlock"].is_number_unsigned() || !value["blockCount"].is_number_unsigned())
        return false;
    range.startBlock = value["firstBlock"].get<uint64_t>();
    range.nbBlocks = value["blockCount"].get<uint64_t>();
    return true;
}

} // namespace

// Appends to the whole name, so "disk.img" gives "disk.img.json".
std::string backupDescriptionPath(const std::string& image)
{
    return image + ".json";
}

// The result says whether the disk's records were read, not whether there is a plan: on false the
// description still holds a usable one, covering the whole disk. The record reads stop at the
// first failure, so later fields keep what the caller passed in.
bool planBackup(VarnoPellix::PellixDrive& model, const VarnoPellix::pellixResult_t& layoutRead, uint64_t diskBytes,
                bool wholeDisk, BackupDescription& description)
{
    // Rounds down to whole blocks. `diskBytes` should be a nonzero multiple of 512, because
    // parseBackupDescription refuses any other capacity.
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
    // Taken before the first read, so that a failure can be told from commands that failed earlier
    // on this drive.
    const uint64_t mark = commandFailureMark(drive);
    const uint64_t total = blocksIn(areas);
    std::vector<char> buffer(size_t(kBackupChunkBlocks) * 512);
    uint64_t done = 0;
    for (const VarnoPellix::blockRange_t& area : areas) {
        for (uint64_t at = area.startBlock; at < area.startBlock + area.nbBlocks;) {
            // The last chunk of an area is cut to what remains: an area of two and a half chunks
            // is read as two full ones and a half one.
            const uint32_t count = uint32_t(std::min<uint64_t>(kBackupChunkBlocks, area.startBlock + area.nbBlocks - at));
            const size_t bytes = size_t(count) * 512;
            uint32_t got = 0;
            // A short read counts as a failure too, since the rest of the buffer would hold stale
            // data.
            if (!raw.readBlocks(at, count, buffer.data(), &got) || got != count) {
                operationFailure_t failure = diskFailure(failureStep::kBackup, drive, mark);
                // Without a detail from the drive, the first block of the failed chunk is named
                // instead.
                if (failure.detail.isEmpty())
                    failure.detail = QStringLiteral("block %1").arg(at);
                return failure;
            }
            // Hashed before the zero test, so the digest covers skipped chunks as well. Whoever
            // verifies it must feed the areas in the same order, with zeros for the holes.
            hash.addData(QByteArrayView(buffer.data(), qsizetype(bytes)));
            // Zero chunks are left as holes. They read back as zeros only if the file held nothing
            // there before, and a skipped chunk at the end does not extend the file.
            if (!allZero(buffer.data(), bytes)) {
                // The offset is the disk's own, so block 2048 lands at byte 1048576 whichever
                // areas were chosen.
                const ssize_t written = ::pwrite(fd, buffer.data(), bytes, off_t(at * 512));
                // A short write sets no errno, so it is reported as a full disk.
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

// parseBackupDescription requires each of these keys, so a change here needs the same change
// there.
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

// Checks go from the format to the fields to the ranges, and the first failure decides the answer.
// `out` is assigned only when everything passed.
descriptionProblem_e parseBackupDescription(const std::string& text, BackupDescription& out)
{
    // With exceptions turned off, malformed text yields a discarded value instead of a throw.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        return descriptionProblem_e::NotJson;
    }
    auto string = [&](const char* key, std::string& value) {
        if (!j.contains(key) || !j[key].is_string())
            return false;
        value = j[key].get<std::string>();
        return true;
    };
    BackupDescription d;
    std::string format;
    if (!string("format", format) || format != kBackupFormat || !j.contains("formatVersion")
        || j["formatVersion"] != kBackupFormatVersion) {
        return descriptionProblem_e::NotABackup;
    }
    // The firmware limit of 255 is checked before the cast to uint8_t below, where 256 would turn
    // into 0.
    if (!string("uniqueID", d.uniqueID) || !string("drive", d.drive) || !string("mac", d.mac)
        || !string("name", d.name) || !string("time", d.time) || !string("sha256", d.sha256)
        || !j.contains("firmware") || !j["firmware"].is_number_unsigned() || j["firmware"].get<uint64_t>() > 255
        || !j.contains("capacity") || !j["capacity"].is_number_unsigned() || !j.contains("blockSize")
        || j["blockSize"] != 512 || !j.contains("wholeDisk") || !j["wholeDisk"].is_boolean()
        || !j.contains("areas") || !j["areas"].is_array() || !j.contains("dataPartition")
        || !rangeFrom(j["dataPartition"], d.dataPartition)) {
        return descriptionProblem_e::BadField;
    }
    d.firmware = uint8_t(j["firmware"].get<uint64_t>());
    d.capacity = j["capacity"].get<uint64_t>();
    d.wholeDisk = j["wholeDisk"].get<bool>();
    if (d.capacity == 0 || d.capacity % 512 != 0) {
        return descriptionProblem_e::BadCapacity;
    }
    const uint64_t blocks = d.capacity / 512;
    uint64_t end = 0;
    for (const nlohmann::json& value : j["areas"]) {
        VarnoPellix::blockRange_t area;
        // In disk order, without overlaps, inside the disk: anything else was not written here.
        if (!rangeFrom(value, area) || area.nbBlocks == 0 || area.startBlock < end || area.startBlock > blocks
            || area.nbBlocks > blocks - area.startBlock) {
            return descriptionProblem_e::AreasOutside;
        }
        end = area.startBlock + area.nbBlocks;
        d.areas.push_back(area);
    }
    // A SHA-256 digest is 32 bytes, hence 64 hex digits.
    if (d.areas.empty() || d.sha256.size() != 64) {
        return descriptionProblem_e::NoAreas;
    }
    out = d;
    return descriptionProblem_e::None;
}

// `problem` is set only when the file could be opened; Missing leaves both outputs untouched. A
// description file that exists but cannot be opened also counts as Missing.
BackupDescriptionRead readBackupDescription(const std::string& image, BackupDescription& description,
                                            descriptionProblem_e& problem)
{
    std::ifstream in(backupDescriptionPath(image), std::ios::binary);
    if (!in)
        return BackupDescriptionRead::Missing;
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    problem = parseBackupDescription(text, description);
    return problem == descriptionProblem_e::None ? BackupDescriptionRead::Read : BackupDescriptionRead::Unusable;
}
