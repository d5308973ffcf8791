#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "fs/PartitionTable.h"
#include "pellix/PellixRoles.h"

namespace VarnoPellix {

// A run of blocks of the raw disk.
struct blockRange_t {
    uint64_t startBlock = 0;
    uint64_t nbBlocks = 0;
};

// What the disk's own records say about where things lie, as read when the disk opened.
struct layoutFacts_t {
    uint64_t diskBlocks = 0;                  // size of the raw device
    std::map<_partType, blockRange_t> roles;  // the ten role ranges
    std::vector<uint64_t> tableSectors;       // the master boot record and every extended boot record
    std::vector<blockRange_t> otherPartitions; // partitions of the table beyond the six roles
    VarnoFS::tableDoubt_t tableDoubt;          // where another reader would read other partitions
};

// One area of the disk, as the layout check names it.
struct layoutArea_t {
    enum kind_e {
        akNone = 0,
        akRole,             // `role` says which
        akExtendedRecord,   // an extended boot record of the chain
        akOtherPartition,   // a partition of the table that has no role
        akDiskEnd,          // everything past the last block of the disk
    };
    kind_e kind = akNone;
    _partType role = partMBR;
    blockRange_t range;
};

// Why a layout may not be written to: `area` (one the update or the reset writes) reaches
// past the end of the disk, is empty, or overlaps `other`.
struct layoutDamage_t {
    enum problem_e {
        ldNone = 0,
        ldOutsideDisk, // `other` is akDiskEnd
        ldEmpty,       // the area has no blocks (a map slot whose last block lies before its first)
        ldOverlap,
        ldTableDoubt,  // the table reads otherwise to Linux or another reader: `doubt` says how,
                       // `area` is the table sector (the master boot record or an extended record)
    };
    problem_e problem = ldNone;
    VarnoFS::tableDoubt_e doubt = VarnoFS::tableDoubt_e::None;
    layoutArea_t area;
    layoutArea_t other;
};

// Whether two ranges share a block; an empty range shares none. Ranges from a disk may reach
// near 2^64: compared without forming first + count.
bool rangesOverlap(const blockRange_t& a, const blockRange_t& b);

// The areas an update or a reset writes: the two configuration areas and the kernel, root file
// system, ConfLog and LogOn partitions.
bool isWrittenRole(_partType role);

// Checks, without any I/O, that every written area lies inside the disk and overlaps neither
// another written area nor anything the disk needs to stay as it is: the master boot record,
// the map sector, the extended boot records and every other partition of the table. True for
// a sound layout (`damage` then says ldNone); false with the first collision found, in role
// order, when a write could land where it must not. A table that reads two ways is damage
// before any collision: nothing says which of its partitions the drive uses. A role missing from the facts is damage
// of its own kind only when it is a written one (reported as empty).
[[nodiscard]] bool checkLayout(const layoutFacts_t& facts, layoutDamage_t& damage);

} // namespace VarnoPellix
