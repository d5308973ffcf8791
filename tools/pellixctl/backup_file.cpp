#include "pellixctl/backup_file.h"

#include <algorithm>
#include <fstream>

#include "pellixctl/disk_report.h"
#include "pellixctl/words.h"

namespace pellixctl {

using VarnoPellix::blockRange_t;

namespace {

constexpr const char* kFormat = kBackupFormat;
constexpr int kFormatVersion = kBackupFormatVersion;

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
    return backupDescriptionPath(image);
}

nlohmann::json descriptionJson(const BackupDescription& d)
{
    return backupDescriptionJson(d);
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

} // namespace pellixctl
