#include "pellixctl/backup_file.h"

#include <algorithm>
#include <fstream>

#include <QCryptographicHash>

namespace pellixctl {

using VarnoPellix::blockRange_t;

namespace {

constexpr const char* kFormat = "pellix-backup";
constexpr int kFormatVersion = 1;
constexpr uint32_t kChunkBlocks = 128; // 64 KiB, a length every transport carries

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
        why = "it is not JSON";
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
        why = "it does not describe a Pellix backup";
        return false;
    }
    if (!string("uniqueID", d.uniqueID) || !string("drive", d.drive) || !string("mac", d.mac)
        || !string("name", d.name) || !string("time", d.time) || !string("sha256", d.sha256)
        || !j.contains("firmware") || !j["firmware"].is_number_unsigned() || j["firmware"].get<uint64_t>() > 255
        || !j.contains("capacity") || !j["capacity"].is_number_unsigned() || !j.contains("blockSize")
        || j["blockSize"] != 512 || !j.contains("wholeDisk") || !j["wholeDisk"].is_boolean()
        || !j.contains("areas") || !j["areas"].is_array() || !j.contains("dataPartition")
        || !rangeFrom(j["dataPartition"], d.dataPartition)) {
        why = "a field is missing or has the wrong type";
        return false;
    }
    d.firmware = uint8_t(j["firmware"].get<uint64_t>());
    d.capacity = j["capacity"].get<uint64_t>();
    d.wholeDisk = j["wholeDisk"].get<bool>();
    if (d.capacity == 0 || d.capacity % 512 != 0) {
        why = "its capacity is not a whole number of blocks";
        return false;
    }
    const uint64_t blocks = d.capacity / 512;
    uint64_t end = 0;
    for (const nlohmann::json& value : j["areas"]) {
        blockRange_t area;
        // In disk order, without overlaps, inside the disk: anything else was not written here.
        if (!rangeFrom(value, area) || area.nbBlocks == 0 || area.startBlock < end || area.startBlock > blocks
            || area.nbBlocks > blocks - area.startBlock) {
            why = "its list of areas does not fit the disk";
            return false;
        }
        end = area.startBlock + area.nbBlocks;
        d.areas.push_back(area);
    }
    if (d.areas.empty() || d.sha256.size() != 64) {
        why = "it lists no areas or no digest";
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
    std::vector<char> buffer(size_t(kChunkBlocks) * 512);
    for (const blockRange_t& area : areas) {
        for (uint64_t at = area.startBlock; at < area.startBlock + area.nbBlocks;) {
            const uint32_t count = uint32_t(std::min<uint64_t>(kChunkBlocks, area.startBlock + area.nbBlocks - at));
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
