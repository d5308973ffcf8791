/*
 * Checks the rules for a disk layout through checkLayout, which takes the facts of a disk and
 * reports the first problem it finds. A table of cases starts from one sound miniature disk,
 * damages a copy of it and compares the verdict, the area at fault and what it collides with. The
 * layouts made by factoryLayout must then pass at several sizes. The last test pins which roles
 * count as written; the table relies on this, since trouble between areas that are not written is
 * not reported.
 */
#include <gtest/gtest.h>

#include "pellix/PellixFactory.h"
#include "pellix/PellixLayout.h"

using namespace VarnoPellix;

namespace {

// A small sound disk of 1000 blocks, laid out as the factory does in miniature: table and map,
// the two configuration areas, six partitions (the last three logical, each after its
// extended boot record).
layoutFacts_t smallDisk()
{
    // Ranges are {first block, number of blocks}. Many areas touch exactly, so a check that is off
    // by one fails even the sound case: RootFS ends at 200 + 200 = 400, where a record sits, and
    // the last partition ends at 530 + 470 = 1000, the disk size.
    layoutFacts_t f;
    f.diskBlocks = 1000;
    f.roles[partMBR] = {0, 1};
    f.roles[partMap] = {1, 1};
    f.roles[partNetConf] = {2, 1};
    // Covers blocks 3 to 63. Blocks 64 to 99 stay free, and one case below puts a harmless extra
    // partition there.
    f.roles[partUserDB] = {3, 61};
    f.roles[partDos1] = {100, 50};
    f.roles[partKernel] = {150, 50};
    f.roles[partRootFS] = {200, 200};
    f.roles[partConfLog] = {410, 50};  // record at 400
    f.roles[partLogOn] = {470, 50};    // record at 460
    f.roles[partDos6] = {530, 470};    // record at 520
    // Block 0 is listed here and also as partMBR. The sound case shows that this pair is not taken
    // for an overlap.
    f.tableSectors = {0, 400, 460, 520};
    return f;
}

struct Case {
    const char* name;
    // A plain function pointer is enough, as the lambdas in the table capture nothing.
    void (*damage)(layoutFacts_t&);
    layoutDamage_t::problem_e problem;
    // The role blamed for the problem. When the problem is ldNone, this and the fields after it
    // are fillers that the test does not compare.
    _partType area;
    layoutArea_t::kind_e otherKind;
    _partType otherRole; // when otherKind is akRole
    uint64_t otherStart;
};

// Examples of the arithmetic: a kernel of 51 blocks at 150 ends at 201, one block into RootFS. A
// start of 2^64 - 11 plus 50 blocks would wrap to 39 and look as if it were on the disk. A map
// slot with first 3 and last 1 gives 1 - 3 + 1 = -1, which is 0xFFFFFFFF as a 32-bit count. When
// two written roles collide, the expected area is the one that comes first, as with ConfLog and
// LogOn on the same blocks.
const Case kCases[] = {
    {"sound", [](layoutFacts_t&) {}, layoutDamage_t::ldNone, partMBR, layoutArea_t::akNone, partMBR, 0},
    {"LogOn runs into the data partition's record",
     [](layoutFacts_t& f) { f.roles[partLogOn].nbBlocks = 55; }, layoutDamage_t::ldOverlap, partLogOn,
     layoutArea_t::akExtendedRecord, partMBR, 520},
    {"LogOn runs into the data partition",
     [](layoutFacts_t& f) {
         // LogOn now ends at 470 + 70 = 540 and would cover the record at 520 as well. That record
         // is dropped from the list so that the partition at 530 is what gets reported.
         f.roles[partLogOn].nbBlocks = 70;
         f.tableSectors = {0, 400, 460};
     },
     layoutDamage_t::ldOverlap, partLogOn, layoutArea_t::akRole, partDos6, 530},
    {"root file system past the end of the disk",
     [](layoutFacts_t& f) { f.roles[partRootFS].nbBlocks = 5000; }, layoutDamage_t::ldOutsideDisk,
     partRootFS, layoutArea_t::akDiskEnd, partMBR, 1000},
    {"data partition past the end is not written", [](layoutFacts_t& f) { f.roles[partDos6].nbBlocks = 9999; },
     layoutDamage_t::ldNone, partMBR, layoutArea_t::akNone, partMBR, 0},
    {"start near 2^64 does not wrap",
     [](layoutFacts_t& f) { f.roles[partKernel] = {UINT64_MAX - 10, 50}; }, layoutDamage_t::ldOutsideDisk,
     partKernel, layoutArea_t::akDiskEnd, partMBR, 1000},
    {"kernel over the master boot record", [](layoutFacts_t& f) { f.roles[partKernel] = {0, 1}; },
     layoutDamage_t::ldOverlap, partKernel, layoutArea_t::akRole, partMBR, 0},
    {"network area on the map sector", [](layoutFacts_t& f) { f.roles[partNetConf] = {1, 1}; },
     layoutDamage_t::ldOverlap, partNetConf, layoutArea_t::akRole, partMap, 1},
    {"user database reaching into the first partition", [](layoutFacts_t& f) { f.roles[partUserDB] = {3, 100}; },
     layoutDamage_t::ldOverlap, partUserDB, layoutArea_t::akRole, partDos1, 100},
    {"map slot with last block before first", [](layoutFacts_t& f) { f.roles[partUserDB] = {3, 0xFFFFFFFFu}; },
     layoutDamage_t::ldOutsideDisk, partUserDB, layoutArea_t::akDiskEnd, partMBR, 1000},
    {"empty configuration area", [](layoutFacts_t& f) { f.roles[partNetConf] = {2, 0}; },
     layoutDamage_t::ldEmpty, partNetConf, layoutArea_t::akNone, partMBR, 0},
    {"kernel and root file system overlap", [](layoutFacts_t& f) { f.roles[partKernel].nbBlocks = 51; },
     layoutDamage_t::ldOverlap, partKernel, layoutArea_t::akRole, partRootFS, 200},
    {"two roles on one partition", [](layoutFacts_t& f) { f.roles[partLogOn] = f.roles[partConfLog]; },
     layoutDamage_t::ldOverlap, partConfLog, layoutArea_t::akRole, partLogOn, 410},
    {"a seventh partition inside ConfLog",
     [](layoutFacts_t& f) { f.otherPartitions.push_back({420, 10}); }, layoutDamage_t::ldOverlap,
     partConfLog, layoutArea_t::akOtherPartition, partMBR, 420},
    {"a seventh partition elsewhere is harmless",
     [](layoutFacts_t& f) { f.otherPartitions.push_back({64, 30}); }, layoutDamage_t::ldNone, partMBR,
     layoutArea_t::akNone, partMBR, 0},
    {"an extended record inside the kernel", [](layoutFacts_t& f) { f.tableSectors.push_back(160); },
     layoutDamage_t::ldOverlap, partKernel, layoutArea_t::akExtendedRecord, partMBR, 160},
    {"first partition overlapping the data partition is not ours to judge",
     [](layoutFacts_t& f) { f.roles[partDos1] = {530, 10}; }, layoutDamage_t::ldNone, partMBR,
     layoutArea_t::akNone, partMBR, 0},
    {"adjacent areas touch without overlapping", [](layoutFacts_t& f) { f.roles[partRootFS] = {200, 200}; },
     layoutDamage_t::ldNone, partMBR, layoutArea_t::akNone, partMBR, 0},
    {"a missing written role", [](layoutFacts_t& f) { f.roles.erase(partRootFS); }, layoutDamage_t::ldEmpty,
     partRootFS, layoutArea_t::akNone, partMBR, 0},
};

} // namespace

TEST(LayoutCheck, TableOfLayouts)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case damages its own fresh copy, so cases cannot affect each other and their order
        // does not matter.
        layoutFacts_t facts = smallDisk();
        c.damage(facts);
        layoutDamage_t damage;
        damage.problem = layoutDamage_t::ldOverlap; // must be overwritten
        const bool sound = checkLayout(facts, damage);
        EXPECT_EQ(sound, c.problem == layoutDamage_t::ldNone);
        EXPECT_EQ(damage.problem, c.problem);
        if (c.problem == layoutDamage_t::ldNone)
            continue;
        // The area at fault is expected to be a role in every failing case; records, other
        // partitions and the disk end appear only on the other side.
        EXPECT_EQ(damage.area.kind, layoutArea_t::akRole);
        EXPECT_EQ(damage.area.role, c.area);
        EXPECT_EQ(damage.other.kind, c.otherKind);
        if (c.otherKind == layoutArea_t::akRole) {
            EXPECT_EQ(damage.other.role, c.otherRole);
        }
        // With akNone there is no second area, so its start block has no meaning.
        if (c.otherKind != layoutArea_t::akNone) {
            EXPECT_EQ(damage.other.range.startBlock, c.otherStart);
        }
    }
}

// Every layout the factory makes passes, from the smallest disk to the largest.
TEST(LayoutCheck, FactoryLayoutsAreSound)
{
    // Includes both limits and a size 512 bytes above the smallest, where rounding in the layout
    // could go wrong.
    for (uint64_t size : {kMinFactoryImageSize, kMinFactoryImageSize + 512, 200 * kFactoryMiB,
                          8192 * kFactoryMiB, kMaxFactoryImageSize}) {
        SCOPED_TRACE(size);
        FactoryLayout l;
        ASSERT_TRUE(factoryLayout(size, l));
        layoutFacts_t f;
        f.diskBlocks = l.totalBlocks;
        f.roles[partMBR] = {0, 1};
        f.roles[partMap] = {1, 1};
        // The factory gives first and last block, both included, while a range needs a count,
        // hence the + 1.
        f.roles[partNetConf] = {l.netConfFirst, l.netConfLast - l.netConfFirst + 1};
        f.roles[partUserDB] = {l.userDBFirst, l.userDBLast - l.userDBFirst + 1};
        // Relies on the six partition roles being consecutive values from partDos1, in the same
        // order as the factory's partitions.
        for (int i = 0; i < 6; ++i)
            f.roles[_partType(partDos1 + i)] = {l.partitions[i].firstBlock, l.partitions[i].nbBlocks};
        // The partition table in block 0 comes first, then the extended boot records, as in the
        // miniature disk.
        f.tableSectors = {0};
        for (uint32_t record : l.extendedRecords)
            f.tableSectors.push_back(record);
        layoutDamage_t damage;
        EXPECT_TRUE(checkLayout(f, damage));
    }
}

// Runs over every role number, so a role added later counts as not written here until it is named
// in this list.
TEST(LayoutCheck, WrittenRoles)
{
    for (int role = 0; role < kPellixRoleCount; ++role) {
        const bool written = role == partNetConf || role == partUserDB || role == partKernel || role == partRootFS
                             || role == partConfLog || role == partLogOn;
        EXPECT_EQ(isWrittenRole(_partType(role)), written) << role;
    }
}
