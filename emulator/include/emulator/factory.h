#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pellix/PellixFactory.h"

namespace VarnoEmulator {

// Factory images: fresh disk image files with the Pellix layout, as a disk leaves the factory
// (the layout and the settings of a factory disk are the disk model's: PellixFactory.h).

using VarnoPellix::FactoryLayout;
using VarnoPellix::FactoryPartition;
using VarnoPellix::factoryLayout;
using VarnoPellix::kFactoryMiB;
using VarnoPellix::kMaxFactoryImageSize;
using VarnoPellix::kMinFactoryImageSize;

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
    std::string deviceName = VarnoPellix::kFactoryDeviceName;
    uint64_t macAddress = kDefaultFactoryMAC; // 48 bits
    uint8_t version = 0x10;                   // high nibble major, low nibble minor
    std::vector<FactoryUser> users;
    // Network settings as a reset leaves them.
    bool dhcp = VarnoPellix::kFactoryDHCP;
    uint32_t address = VarnoPellix::dottedQuad(VarnoPellix::kFactoryAddress);
    uint32_t netmask = VarnoPellix::dottedQuad(VarnoPellix::kFactoryNetmask);
    uint32_t gateway = VarnoPellix::dottedQuad(VarnoPellix::kFactoryGateway);
    uint32_t wins = VarnoPellix::dottedQuad(VarnoPellix::kFactoryWins);
    std::vector<uint32_t> dns;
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
[[nodiscard]] factoryResult_e checkFactorySettings(const FactorySettings& settings);

// One sector (or run of sectors) of a factory image; every other byte of the image is zero.
struct FactoryWrite {
    uint64_t block = 0;
    std::vector<uint8_t> bytes; // a whole number of blocks
};

// The non-zero content of a factory image: partition table and chain, map, network record,
// user database. Pure: no file is touched.
[[nodiscard]] factoryResult_e factoryImageContent(const FactorySettings& settings, std::vector<FactoryWrite>& writes);

// Makes the image file at `path`, of mode 0600 (it holds the users' passwords). Without
// `overwrite` an existing file (or a symbolic link) is refused; with it the image is built
// beside the path and renamed over it, so that a failure leaves the old file.
[[nodiscard]] factoryResult_e makeFactoryImage(const std::string& path, const FactorySettings& settings,
                                               bool overwrite = false);

} // namespace VarnoEmulator
