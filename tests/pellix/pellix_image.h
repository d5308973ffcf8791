#pragma once

#include <span>
#include <utility>
#include <vector>

#include "fs/DOSPartitionTable.h"
#include "pellix/NetworkConfiguration.h"
#include "pellix/PellixMap.h"
#include "pellix/UserDB.h"
#include "support/memory_device.h"

// Tiny Pellix disks in memory: a few hundred blocks with a table, a map, a record and users.
namespace pellix_image {

typedef std::pair<uint32_t, uint32_t> Extent; // first block, block count

inline void putTable(MemoryDevice& d, uint64_t sector, const std::vector<VarnoFS::dosEntry_t>& entries)
{
    VarnoFS::dosEntries_t e{};
    for (size_t i = 0; i < entries.size() && i < 4; ++i)
        e[i] = entries[i];
    (void)VarnoFS::encodeDOSSector(e, std::span<uint8_t>(d.at(sector * 512), 512)); // 512 bytes always hold one
}

inline VarnoFS::dosEntry_t primary(Extent e, uint8_t type = 0x83)
{
    return {0, type, e.first, e.second};
}

// Logical partitions, each right after its own extended boot record, chained in the order
// given; the extended partition starts at the first record.
inline void putLogicals(MemoryDevice& d, const std::vector<Extent>& logicals)
{
    const uint32_t extendedFirst = logicals.front().first - 1;
    for (size_t i = 0; i < logicals.size(); ++i) {
        const uint32_t record = logicals[i].first - 1;
        std::vector<VarnoFS::dosEntry_t> entries{{0, 0x83, 1, logicals[i].second}};
        if (i + 1 < logicals.size())
            entries.push_back({0, 5, logicals[i + 1].first - 1 - extendedFirst, logicals[i + 1].second + 1});
        putTable(d, record, entries);
    }
}

inline void putMap(MemoryDevice& d, const VarnoPellix::PellixMap& map)
{
    map.writeMap(d.at(512));
}

inline void putDefaultMap(MemoryDevice& d)
{
    VarnoPellix::PellixMap map;
    map.resetMap();
    putMap(d, map);
}

inline void putRecord(MemoryDevice& d, uint64_t block, const VarnoPellix::networkRecord_t& r)
{
    VarnoPellix::encodeNetworkRecord(r, std::span<uint8_t, 512>(d.at(block * 512), 512));
}

inline VarnoPellix::networkRecord_t sampleRecord()
{
    VarnoPellix::networkRecord_t r;
    r.version = 0x21;
    r.dhcp = true;
    r.address = 0xC0A80164;
    r.netmask = 0xFFFFFF00;
    r.gateway = 0xC0A80101;
    r.mac = 0x001122334455;
    r.dns = {0x08080808};
    r.serverName = "Attic";
    return r;
}

inline void putUsers(MemoryDevice& d, uint64_t block, const std::vector<VarnoPellix::UserEntry>& users)
{
    for (size_t i = 0; i < users.size(); ++i)
        VarnoPellix::encodeUserEntry(users[i], std::span<uint8_t, 128>(d.at(block * 512 + 128 * i), 128));
}

// The six partitions of the standard tiny disk: three primaries, then three logicals.
const std::vector<Extent> kPrimaries = {{64, 10}, {74, 10}, {84, 10}};
const std::vector<Extent> kLogicals = {{95, 10}, {106, 10}, {117, 10}};

// A 256-block disk with the default map, a sample record, two users and the six partitions
// above; the MBR lists the extended partition after the primaries.
inline MemoryDevice* standardDisk(uint32_t blockSize = 512)
{
    auto* d = new MemoryDevice(512, 256);
    putTable(*d, 0, {primary(kPrimaries[0]), primary(kPrimaries[1]), primary(kPrimaries[2]),
                       {0, 5, 94, 256 - 94}});
    putLogicals(*d, kLogicals);
    putDefaultMap(*d);
    putRecord(*d, 2, sampleRecord());
    putUsers(*d, 3, {VarnoPellix::UserEntry("alice", "a", false), VarnoPellix::UserEntry("bob", "b", true)});
    if (blockSize != 512) {
        // Same bytes, seen in other blocks.
        auto* other = new MemoryDevice(blockSize, d->mData.size() / blockSize);
        other->mData = d->mData;
        delete d;
        return other;
    }
    return d;
}

} // namespace pellix_image
