#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace VarnoEmulator {

// Factory images: fresh disk image files with the Pellix layout, as a disk leaves the factory.
//
//   block 0          master boot record: three primary partitions and one extended partition
//   block 1          the default map (network record at block 2, user database at 3 to 63)
//   block 2          network configuration record
//   blocks 3..63     user database
//   from 1 MiB       six partitions by rising first block, 1 MiB aligned:
//                    boot (4 MiB), kernel (4 MiB), root file system (largest system partition),
//                    then in the extended partition, each after its own extended boot record:
//                    ConfLog (4 MiB), LogOn (4 MiB) and data (the rest of the disk).

constexpr uint64_t kFactoryMiB = 1024 * 1024;
constexpr uint64_t kMinFactoryImageSize = 64 * kFactoryMiB;
// 32-bit sector numbers of the partition table reach no further.
constexpr uint64_t kMaxFactoryImageSize = (uint64_t(1) << 32) * 512;
// 02:50:4c:58:00:01, locally administered and unicast.
constexpr uint64_t kDefaultFactoryMAC = 0x02504C580001ull;
constexpr uint32_t kFactoryUserCapacity = 61 * 4 - 1; // the list must end inside its area

struct FactoryUser {
    std::string name;
    std::string password;
    bool readOnly = false;
};

struct FactorySettings {
    uint64_t size = kMinFactoryImageSize; // bytes, a multiple of 512
    std::string deviceName = "Pellix";
    uint64_t macAddress = kDefaultFactoryMAC; // 48 bits
    uint8_t version = 0x10;                   // high nibble major, low nibble minor
    std::vector<FactoryUser> users;
    // Network settings as a reset leaves them.
    bool dhcp = true;
    uint32_t address = 0xC0A80164; // 192.168.1.100
    uint32_t netmask = 0xFFFFFF00; // 255.255.255.0
    uint32_t gateway = 0xC0A80101; // 192.168.1.1
    uint32_t wins = 0;
    std::vector<uint32_t> dns;
};

struct FactoryPartition {
    uint32_t firstBlock = 0;
    uint32_t nbBlocks = 0;
    bool logical = false;
};

// Where everything of a factory image lies, in 512-byte blocks.
struct FactoryLayout {
    uint64_t totalBlocks = 0;
    uint32_t netConfFirst = 0, netConfLast = 0; // inclusive, as in the map
    uint32_t userDBFirst = 0, userDBLast = 0;
    std::array<FactoryPartition, 6> partitions; // roles 4 to 9, by rising first block
    uint32_t extendedFirst = 0;
    uint32_t extendedBlocks = 0;
    std::vector<uint32_t> extendedRecords; // sectors of the extended boot records, in chain order
};

enum factoryResult_e {
    frOk = 0,
    frSizeTooSmall,      // below kMinFactoryImageSize
    frSizeTooLarge,      // above kMaxFactoryImageSize
    frSizeNotBlocks,     // not a multiple of 512 bytes
    frNameTooLong,       // device name over 64 bytes
    frNameInvalid,       // device name holds a zero byte
    frMacInvalid,        // more than 48 bits
    frUserNameEmpty,     // an empty name would end the list
    frUserNameTooLong,   // over 64 bytes
    frUserPasswordTooLong, // over 63 bytes
    frUserInvalid,       // a zero byte in a name or password
    frUserDuplicate,     // two users of the same name
    frTooManyUsers,      // over kFactoryUserCapacity
    frTooManyDNS,        // over ten servers
    frFileExists,        // the file exists and overwriting was not asked for
    frCreateFailed,      // the file (or its temporary) could not be created
    frWriteFailed,       // writing, sizing or renaming failed; nothing is left behind
};

// Checks the settings without touching any file.
factoryResult_e checkFactorySettings(const FactorySettings& settings);

// The layout of a factory image of `size` bytes; false for a size the factory refuses.
bool factoryLayout(uint64_t size, FactoryLayout& layout);

// One sector (or run of sectors) of a factory image; every other byte of the image is zero.
struct FactoryWrite {
    uint64_t block = 0;
    std::vector<uint8_t> bytes; // a whole number of blocks
};

// The non-zero content of a factory image: partition table and chain, map, network record,
// user database. Pure: no file is touched.
factoryResult_e factoryImageContent(const FactorySettings& settings, std::vector<FactoryWrite>& writes);

// Makes the image file at `path`. Without `overwrite` an existing file is refused; with it the
// image is built beside the path and renamed over it, so that a failure leaves the old file.
factoryResult_e makeFactoryImage(const std::string& path, const FactorySettings& settings,
                                 bool overwrite = false);

} // namespace VarnoEmulator
