#include "pellixctl/backup_file.h"

#include <algorithm>
#include <fstream>

#include <QCryptographicHash>

#include "fs/PartitionManager.h"
#include "pellixctl/disk_report.h"
#include "pellixctl/words.h"

namespace pellixctl {

using VarnoPellix::blockRange_t;

namespace {

constexpr const char* kFormat = "pellix-backup";
constexpr int kFormatVersion = 1;

nlohmann::json rangeJson(const blockRange_t& range)
{
    return {{"firstBlock", range.startBlock}, {"blockCount", range.nbBlocks}};
}

bool rangeFrom(const nlohmann::json& value, blockRange_t& range)
{
    if (!value.is_object() || !value.contains("firstBlock") || !value.contains("blockCount")
        || !value["firstBlock"].is_number_unsigned() || !value["blockCount"].is_number_unsigned())
        return false;
    range.startBlock = value["firstBlock"].get<uint64_t>();
    range.nbBlocks = value["blockCount"].get<uint64_t>();
    return true;
}

} // namespace

std::string descriptionPath(const std::string& image)
{
    return image + ".json";
}

nlohmann::json descriptionJson(const BackupDescription& d)
{
    nlohmann::json areas = nlohmann::json::array();
    for (const blockRange_t& area : d.areas)
        areas.push_back(rangeJson(area));
    return {{"format", kFormat},
            {"formatVersion", kFormatVersion},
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

bool parseDescription(const std::string& text, BackupDescription& out, std::string& why)
{
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        why = say(Words::tr("it is not JSON", "a backup's description"));
        return false;
    }
    auto string = [&](const char* key, std::string& value) {
        if (!j.contains(key) || !j[key].is_string())
            return false;
        value = j[key].get<std::string>();
        return true;
    };
    BackupDescription d;
    std::string format;
    if (!string("format", format) || format != kFormat || !j.contains("formatVersion")
        || j["formatVersion"] != kFormatVersion) {
        why = say(Words::tr("it does not describe a Pellix backup", "a backup's description"));
        return false;
    }
    if (!string("uniqueID", d.uniqueID) || !string("drive", d.drive) || !string("mac", d.mac)
        || !string("name", d.name) || !string("time", d.time) || !string("sha256", d.sha256)
        || !j.contains("firmware") || !j["firmware"].is_number_unsigned() || j["firmware"].get<uint64_t>() > 255
        || !j.contains("capacity") || !j["capacity"].is_number_unsigned() || !j.contains("blockSize")
        || j["blockSize"] != 512 || !j.contains("wholeDisk") || !j["wholeDisk"].is_boolean()
        || !j.contains("areas") || !j["areas"].is_array() || !j.contains("dataPartition")
        || !rangeFrom(j["dataPartition"], d.dataPartition)) {
        why = say(Words::tr("a field is missing or has the wrong type", "a backup's description"));
        return false;
    }
    d.firmware = uint8_t(j["firmware"].get<uint64_t>());
    d.capacity = j["capacity"].get<uint64_t>();
    d.wholeDisk = j["wholeDisk"].get<bool>();
    if (d.capacity == 0 || d.capacity % 512 != 0) {
        why = say(Words::tr("its capacity is not a whole number of blocks", "a backup's description"));
        return false;
    }
    const uint64_t blocks = d.capacity / 512;
    uint64_t end = 0;
    for (const nlohmann::json& value : j["areas"]) {
        blockRange_t area;
        // In disk order, without overlaps, inside the disk: anything else was not written here.
        if (!rangeFrom(value, area) || area.nbBlocks == 0 || area.startBlock < end || area.startBlock > blocks
            || area.nbBlocks > blocks - area.startBlock) {
            why = say(Words::tr("its list of areas does not fit the disk", "a backup's description"));
            return false;
        }
        end = area.startBlock + area.nbBlocks;
        d.areas.push_back(area);
    }
    if (d.areas.empty() || d.sha256.size() != 64) {
        why = say(Words::tr("it lists no areas or no digest", "a backup's description"));
        return false;
    }
    out = d;
    return true;
}

DescriptionRead readDescription(const std::string& image, BackupDescription& description, std::string& why)
{
    std::ifstream in(descriptionPath(image), std::ios::binary);
    if (!in)
        return DescriptionRead::Missing;
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    return parseDescription(text, description, why) ? DescriptionRead::Read : DescriptionRead::Unusable;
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

bool readDiskDataArea(VarnoIODevice::BaseIODevice& raw, DiskDataArea& area)
{
    VarnoFS::PartitionManager manager(&raw);
    // A table that reads otherwise to Linux says nothing sure about where the data lies.
    if (!manager.readPartitionTable() || manager.getPartitionTable()->readFault() || manager.getPartitionTable()->doubt())
        return false;
    std::vector<blockRange_t> partitions;
    for (const VarnoFS::PartitionType* partition : manager.getPartitionList())
        partitions.push_back({partition->getStartBlock(), partition->getNbBlocks()});
    if (partitions.empty())
        return false;
    // Stable: of equal first blocks the earlier entry comes first, as the disk model orders them.
    std::stable_sort(partitions.begin(), partitions.end(),
                     [](const blockRange_t& a, const blockRange_t& b) { return a.startBlock < b.startBlock; });
    const size_t sixth = std::min<size_t>(VarnoPellix::partDos6 - VarnoPellix::partDos1, partitions.size() - 1);
    area.data = partitions[sixth];
    area.kept.assign(partitions.begin() + std::ptrdiff_t(sixth), partitions.end());
    return true;
}

namespace {

std::string blocksText(const blockRange_t& range)
{
    if (range.nbBlocks == 0)
        return say(Words::tr("no blocks at block %1"), std::to_string(range.startBlock));
    return say(Words::tr("blocks %1 to %2"), std::to_string(range.startBlock),
               std::to_string(range.startBlock + range.nbBlocks - 1));
}

} // namespace

std::string restoreRefusal(const VarnoPellix::layoutFacts_t& backup, const DiskDataArea& disk)
{
    using namespace VarnoPellix;
    if (!backup.otherPartitions.empty())
        return say(Words::tr("its partition table holds %1 partitions where a Pellix disk has six (one more at %2)"),
                   std::to_string(6 + backup.otherPartitions.size()), blocksText(backup.otherPartitions.front()));
    const auto data = backup.roles.find(partDos6);
    if (data == backup.roles.end() || data->second.startBlock != disk.data.startBlock
        || data->second.nbBlocks != disk.data.nbBlocks)
        return say(Words::tr("its data partition (%1) is not where the disk's is (%2): its partition table would move "
                             "the owner's files"),
                   data == backup.roles.end() ? say(Words::tr("none", "a backup's data partition")) : blocksText(data->second),
                   blocksText(disk.data));
    for (const blockRange_t& kept : disk.kept) {
        for (const auto& [role, range] : backup.roles) {
            if (role != partDos6 && rangesOverlap(range, kept))
                return say(Words::tr("its %1 area (%2) lies inside the disk's data partition (%3)", "%1 is a role's name"),
                           roleName(role), blocksText(range), blocksText(kept));
        }
        for (uint64_t sector : backup.tableSectors) {
            if (rangesOverlap({sector, 1}, kept))
                return say(Words::tr("a record of its partition table (block %1) lies inside the disk's data partition (%2)"),
                           std::to_string(sector), blocksText(kept));
        }
    }
    return std::string();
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

uint64_t blocksIn(const std::vector<blockRange_t>& areas)
{
    uint64_t total = 0;
    for (const blockRange_t& area : areas)
        total += area.nbBlocks;
    return total;
}

bool digestAreas(VarnoIODevice::BaseIODevice& device, const std::vector<blockRange_t>& areas, std::string& sha256)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::vector<char> buffer(size_t(kBackupChunkBlocks) * 512);
    for (const blockRange_t& area : areas) {
        for (uint64_t at = area.startBlock; at < area.startBlock + area.nbBlocks;) {
            const uint32_t count = uint32_t(std::min<uint64_t>(kBackupChunkBlocks, area.startBlock + area.nbBlocks - at));
            uint32_t got = 0;
            if (!device.readBlocks(at, count, buffer.data(), &got) || got != count)
                return false;
            hash.addData(QByteArrayView(buffer.data(), qsizetype(count) * 512));
            at += count;
        }
    }
    sha256 = hash.result().toHex().toStdString();
    return true;
}

} // namespace pellixctl
