#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

// What a Pellix disk holds when it leaves the factory: its settings, which a settings reset
// brings back, and where its areas lie. The factory image writer and the reset both take them
// from here.
namespace VarnoPellix {

// A dotted IPv4 text as a number, for constants (no validation beyond what the texts below need).
constexpr uint32_t dottedQuad(std::string_view text)
{
    uint32_t value = 0;
    uint32_t part = 0;
    for (char c : text) {
        if (c == '.') {
            value = (value << 8) | part;
            part = 0;
        } else {
            part = part * 10 + uint32_t(c - '0');
        }
    }
    return (value << 8) | part;
}

// Factory settings: the device name and the network settings.
constexpr char kFactoryDeviceName[] = "Pellix";
constexpr bool kFactoryDHCP = true;
constexpr char kFactoryAddress[] = "192.168.1.100";
constexpr char kFactoryNetmask[] = "255.255.255.0";
constexpr char kFactoryGateway[] = "192.168.1.1";
constexpr char kFactoryWins[] = "0.0.0.0";

constexpr uint64_t kFactoryMiB = 1024 * 1024;
constexpr uint64_t kMinFactoryImageSize = 64 * kFactoryMiB;
// 32-bit sector numbers of the partition table reach no further.
constexpr uint64_t kMaxFactoryImageSize = (uint64_t(1) << 32) * 512;

struct FactoryPartition {
    uint32_t firstBlock = 0;
    uint32_t nbBlocks = 0;
    bool logical = false;
};

// Where everything of a factory disk lies, in 512-byte blocks:
//
//   block 0          master boot record: three primary partitions and one extended partition
//   block 1          the default map (network record at block 2, user database at 3 to 63)
//   block 2          network configuration record
//   blocks 3..63     user database
//   from 1 MiB       six partitions by rising first block, 1 MiB aligned:
//                    boot (4 MiB), kernel (4 MiB), root file system (a quarter of the disk,
//                    24 to 512 MiB), then in the extended partition, each after its own
//                    extended boot record: ConfLog (4 MiB), LogOn (4 MiB) and data (the rest).
struct FactoryLayout {
    uint64_t totalBlocks = 0;
    uint32_t netConfFirst = 0, netConfLast = 0; // inclusive, as in the map
    uint32_t userDBFirst = 0, userDBLast = 0;
    std::array<FactoryPartition, 6> partitions; // roles 4 to 9, by rising first block
    uint32_t extendedFirst = 0;
    uint32_t extendedBlocks = 0;
    std::vector<uint32_t> extendedRecords; // sectors of the extended boot records, in chain order
};

// The layout of a factory disk of `size` bytes; false for a size the factory refuses.
[[nodiscard]] bool factoryLayout(uint64_t size, FactoryLayout& layout);

} // namespace VarnoPellix
