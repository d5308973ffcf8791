#pragma once

// What a backup made by pellixctl backup is: a plain disk image of the disk's full size (sparse
// where nothing was copied) and, beside it, FILE.json saying which disk it came from, when, and
// which areas it holds, with a digest of those bytes so that a damaged or truncated copy is
// known before anything is written back.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "iodevice/BaseIODevice.h"
#include "pellix/PellixLayout.h"

namespace pellixctl {

// Blocks a backup, a restore and a backup's digest move at a time: 64 KiB, a length every
// transport carries.
constexpr uint32_t kBackupChunkBlocks = 128;

struct BackupDescription {
    std::string uniqueID;
    std::string drive;
    std::string mac;
    std::string name;
    uint8_t firmware = 255;
    uint64_t capacity = 0; // bytes of the disk
    std::string time;      // when the copy was complete, ISO 8601 UTC
    bool wholeDisk = false;
    std::vector<VarnoPellix::blockRange_t> areas;   // what the image holds, in disk order
    VarnoPellix::blockRange_t dataPartition;          // the owner's files (left out by default)
    std::string sha256;                               // of the areas' bytes, in order, hex
};

// FILE.json for the image FILE.
std::string descriptionPath(const std::string& image);

nlohmann::json descriptionJson(const BackupDescription& description);
// False with a reason when the text is not a description this program wrote, or its areas
// do not lie inside its capacity.
bool parseDescription(const std::string& text, BackupDescription& description, std::string& why);

// What reading the description of the backup `image` found.
enum class DescriptionRead { Missing, Unusable, Read };
// Reads and parses FILE.json of `image`; `why` says what is wrong with an unusable one.
DescriptionRead readDescription(const std::string& image, BackupDescription& description, std::string& why);

// The partition that holds the owner's files: the last partition of the table by first block.
VarnoPellix::blockRange_t dataPartitionOf(const VarnoPellix::layoutFacts_t& facts);

// Where a disk keeps its owner's files, as its own partition table reads now. A Pellix disk has
// six partitions and the sixth by first block is its data partition; the drive serves the last
// by first block as its data. A restore writes inside neither, nor inside any partition beyond
// the sixth, whatever a backup says.
struct DiskDataArea {
    VarnoPellix::blockRange_t data;             // the sixth partition by first block (the last, with fewer)
    std::vector<VarnoPellix::blockRange_t> kept; // `data` and every partition after it by first block
};
// Reads the partition table of the open raw device; false when it holds no readable table or
// no partition.
bool readDiskDataArea(VarnoIODevice::BaseIODevice& raw, DiskDataArea& area);
// Why a backup laid out as `backup` may not be written onto a disk whose data area is `disk`:
// its table holds partitions beyond the six, its data partition lies elsewhere than the disk's,
// or one of its system areas (or a record of its partition table) lies inside the disk's data
// area. Empty when it may.
std::string restoreRefusal(const VarnoPellix::layoutFacts_t& backup, const DiskDataArea& disk);
// `areas` less every block of `holes`, in disk order.
std::vector<VarnoPellix::blockRange_t> areasLess(const std::vector<VarnoPellix::blockRange_t>& areas,
                                                 const std::vector<VarnoPellix::blockRange_t>& holes);
// Every block of a disk of `diskBlocks` blocks outside `data`, in disk order.
std::vector<VarnoPellix::blockRange_t> areasOutside(uint64_t diskBlocks, const VarnoPellix::blockRange_t& data);
uint64_t blocksIn(const std::vector<VarnoPellix::blockRange_t>& areas);

// SHA-256 of the areas of an open 512-byte-block device, read in order; false when a read fails.
bool digestAreas(VarnoIODevice::BaseIODevice& device, const std::vector<VarnoPellix::blockRange_t>& areas,
                 std::string& sha256);

} // namespace pellixctl
