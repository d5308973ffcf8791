/*
 * Checks how MBR tables and chains of extended records are read from an in-memory device, what
 * comes out as a flat partition list, and where reading stops on damaged or looping input. A test
 * builds raw sectors with putEntry and sign, then usually calls readTable, which opens the device,
 * runs a PartitionManager over it and copies the list into plain Part values to compare. The chain
 * tests share the layout from buildChain and alter a sector or two of it before reading. The rest
 * go straight to DOSPartitionTable, the sector encoder and decoder, or the partition types. Read
 * counts and injected bad sectors on the device show when the reader stops or gives up.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fs/DOSPartitionTable.h"
#include "fs/PartitionManager.h"
#include "support/memory_device.h"

using namespace VarnoFS;

namespace {

// Table sectors are written byte by byte here, independently of the encoder under test.
void putEntry(MemoryDevice& d, uint64_t sector, int index, uint8_t boot, uint8_t type,
              uint32_t first, uint32_t count)
{
    // The four 16-byte entries start at byte 446, so index 3 covers 494 to 509 and ends just
    // before the signature. The offset assumes 512-byte sectors whatever the device's block size.
    // The bytes not set here keep their old values.
    uint8_t* e = d.at(sector * 512 + 446 + 16 * index);
    e[0] = boot;
    e[4] = type;
    // Both numbers are stored lowest byte first: 1000 (0x3E8) becomes E8 03 00 00.
    for (int i = 0; i < 4; ++i) {
        e[8 + i] = uint8_t(first >> (8 * i));
        e[12 + i] = uint8_t(count >> (8 * i));
    }
}

// Without these two bytes a sector is not taken as a table, so every record a test wants followed
// has to be signed as well as filled.
void sign(MemoryDevice& d, uint64_t sector)
{
    d.at(sector * 512)[510] = 0x55;
    d.at(sector * 512)[511] = 0xAA;
}

// The defaulted equality lets whole vectors be compared in one expectation, order included.
struct Part {
    uint32_t start;
    uint32_t count;
    std::string type;
    bool operator==(const Part&) const = default;
};

// Lets a failed comparison print the partitions' values instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Part& p)
{
    return os << "{" << p.start << ", " << p.count << ", \"" << p.type << "\"}";
}

// Copies the values out of the manager's pointers, so the result stays usable after the manager is
// gone.
std::vector<Part> flat(const PartitionManager& m)
{
    std::vector<Part> out;
    for (PartitionType* p : m.getPartitionList())
        out.push_back({p->getStartBlock(), p->getNbBlocks(), p->getType()});
    return out;
}

// Reads the device's table through a manager: whether it succeeded and the flattened list.
std::pair<bool, std::vector<Part>> readTable(MemoryDevice& d)
{
    // A fatal assertion cannot be used in a function that returns a value, so a failed open is
    // only recorded here and the read goes on.
    EXPECT_TRUE(d.openDevice());
    PartitionManager m(&d);
    const bool ok = m.readPartitionTable();
    auto parts = flat(m);
    d.closeDevice();
    return {ok, parts};
}

// MBR: a primary at 63, the extended partition at 1000. First EBR (1000): a logical at
// relative 63 and a link at relative 5000. Second EBR (6000): a logical at relative 63.
void buildChain(MemoryDevice& d)
{
    // The two kinds of relative number have different bases. A logical counts from the record that
    // holds it: 1000 + 63 = 1063 and 6000 + 63 = 6063. A link counts from the start of the
    // extended partition: 1000 + 5000 = 6000.
    sign(d, 0);
    putEntry(d, 0, 0, 0x80, 0x83, 63, 900);
    putEntry(d, 0, 1, 0x00, 0x05, 1000, 7000);
    sign(d, 1000);
    putEntry(d, 1000, 0, 0, 0x83, 63, 4000);
    putEntry(d, 1000, 1, 0, 0x05, 5000, 2000);
    sign(d, 6000);
    putEntry(d, 6000, 0, 0, 0x83, 63, 1000);
}

// Types are decimal text, so 0x83 reads "131". The extended entry and the link only lead to
// records and do not appear in the list.
const std::vector<Part> kChainResult = {{63, 900, "131"}, {1063, 4000, "131"}, {6063, 1000, "131"}};

// The third entry starts before the other two ahead of it and still comes out third, so nothing is
// sorted. The starts also lie far past the 8-block device: entries are reported without being
// checked against its size.
TEST(DOSSector, FourPrimariesInEntryOrderWithTypeNamesInDecimal)
{
    MemoryDevice d(512, 8);
    sign(d, 0);
    putEntry(d, 0, 0, 0x80, 0x83, 2048, 100);
    putEntry(d, 0, 1, 0x00, 0x82, 4096, 200);
    putEntry(d, 0, 2, 0x00, 0x0B, 1024, 300);
    putEntry(d, 0, 3, 0x00, 0x83, 8192, 400);
    auto [ok, parts] = readTable(d);
    ASSERT_TRUE(ok);
    EXPECT_EQ(parts, (std::vector<Part>{{2048, 100, "131"}, {4096, 200, "130"}, {1024, 300, "11"},
                                         {8192, 400, "131"}}));
}

// An empty slot is passed over and does not end the scan: entries 1 and 3 are both found although
// 0 and 2 are empty.
TEST(DOSSector, EmptyEntriesAreSkipped)
{
    MemoryDevice d(512, 8);
    sign(d, 0);
    putEntry(d, 0, 1, 0x00, 0x83, 10, 5);
    putEntry(d, 0, 3, 0x00, 0x0C, 20, 6);
    auto [ok, parts] = readTable(d);
    ASSERT_TRUE(ok);
    EXPECT_EQ(parts, (std::vector<Part>{{10, 5, "131"}, {20, 6, "12"}}));
}

TEST(DOSSector, InvalidBootIndicatorInAnyEntryMakesTheSectorInvalid)
{
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        MemoryDevice d(512, 8);
        sign(d, 0);
        putEntry(d, 0, 0, 0x80, 0x83, 2, 3);
        // For index 0 this overwrites the valid 0x80. For the others entry 0 stays good, yet the
        // whole sector is still rejected, with no partial list left behind.
        d.at(446 + 16 * index)[0] = 0x01; // entries 1..3 are otherwise empty
        ASSERT_TRUE(d.openDevice());
        PartitionManager m(&d);
        EXPECT_FALSE(m.readPartitionTable());
        EXPECT_EQ(m.getPartitionTable(), nullptr);
        EXPECT_TRUE(m.getPartitionList().empty());
        d.closeDevice();
    }
}

TEST(DOSSector, MissingSignatureOrUnreadableSectorZeroFails)
{
    MemoryDevice unsigned_(512, 8);
    putEntry(unsigned_, 0, 0, 0, 0x83, 2, 3);
    EXPECT_FALSE(readTable(unsigned_).first);

    // Half a signature counts as none; both bytes must match.
    MemoryDevice halfSigned(512, 8);
    putEntry(halfSigned, 0, 0, 0, 0x83, 2, 3);
    halfSigned.at(0)[510] = 0x55;
    EXPECT_FALSE(readTable(halfSigned).first);

    MemoryDevice unreadable(512, 8);
    sign(unreadable, 0);
    unreadable.badReads.insert(0);
    EXPECT_FALSE(readTable(unreadable).first);
}

TEST(DOSSector, OtherExtendedTypesAreOrdinaryEntries)
{
    // Both types are extended types elsewhere, but here only type 5 leads to a further record.
    // 0x0F and 0x85 come out as plain partitions, "15" and "133".
    MemoryDevice d(512, 64);
    sign(d, 0);
    putEntry(d, 0, 0, 0, 0x0F, 10, 20);
    putEntry(d, 0, 1, 0, 0x85, 30, 20);
    sign(d, 10); // would hold a logical if 0x0F were followed
    putEntry(d, 10, 0, 0, 0x83, 1, 1);
    auto [ok, parts] = readTable(d);
    ASSERT_TRUE(ok);
    EXPECT_EQ(parts, (std::vector<Part>{{10, 20, "15"}, {30, 20, "133"}}));
}

TEST(DOSSector, DecodeAndEncodeArePureAndAgree)
{
    std::vector<uint8_t> sector(512, 0);
    dosEntries_t in{};
    // The fields are boot indicator, type, first sector and sector count. Each byte of the two
    // numbers differs, so a swapped byte order would show.
    in[0] = {0x80, 0x83, 0x01020304u, 0xA0B0C0D0u};
    in[2] = {0x00, 0x05, 7, 9};
    ASSERT_TRUE(encodeDOSSector(in, sector));
    EXPECT_EQ(sector[446 + 8], 0x04); // little-endian
    EXPECT_EQ(sector[446 + 15], 0xA0);
    dosEntries_t out{};
    ASSERT_TRUE(decodeDOSSector(sector, out));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(out[i].bootIndicator, in[i].bootIndicator);
        EXPECT_EQ(out[i].type, in[i].type);
        EXPECT_EQ(out[i].firstSector, in[i].firstSector);
        EXPECT_EQ(out[i].sectorCount, in[i].sectorCount);
    }
    // One byte short, the buffer has no room for the signature's second byte at offset 511, so all
    // three functions must refuse it.
    std::vector<uint8_t> shortSector(511, 0);
    EXPECT_FALSE(encodeDOSSector(in, shortSector));
    EXPECT_FALSE(decodeDOSSector(shortSector, out));
    EXPECT_FALSE(hasDOSSignature(shortSector));
}

TEST(DOSChain, LogicalPartitionsAreFlattenedWithAbsoluteSectors)
{
    MemoryDevice d(512, 8000);
    buildChain(d);
    auto [ok, parts] = readTable(d);
    ASSERT_TRUE(ok);
    EXPECT_EQ(parts, kChainResult);
}

TEST(DOSChain, TreeKeepsExtendedEntriesWithTheirRecordSectors)
{
    MemoryDevice d(512, 8000);
    buildChain(d);
    ASSERT_TRUE(d.openDevice());
    PartitionManager m(&d);
    ASSERT_TRUE(m.readPartitionTable());
    auto& top = m.getPartitionTable()->getPartitionTypeList();
    ASSERT_EQ(top.size(), 2u);
    auto* ext = dynamic_cast<ExtendedPartitionType*>(std::next(top.begin())->get());
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(ext->getStartBlock(), 1000u); // absolute already in the MBR
    ASSERT_EQ(ext->getPartitionTypeList().size(), 2u);
    auto* link = dynamic_cast<ExtendedPartitionType*>(std::next(ext->getPartitionTypeList().begin())->get());
    ASSERT_NE(link, nullptr);
    // The tree holds the absolute sector, 1000 + 5000, not the 5000 stored on disk.
    EXPECT_EQ(link->getStartBlock(), 6000u);
    EXPECT_EQ(link->getType(), "5");
    for (PartitionType* p : m.getPartitionList())
        EXPECT_EQ(dynamic_cast<ExtendedPartitionType*>(p), nullptr);
    d.closeDevice();
}

TEST(DOSChain, LinkListedBeforeTheLogicalStillGivesAbsoluteSectors)
{
    MemoryDevice d(512, 8000);
    buildChain(d);
    // The first record lists its link first; the second record is not a valid table, so the
    // chain ends there while the first record's logical still counts from sector 1000.
    putEntry(d, 1000, 0, 0, 0x05, 5000, 2000);
    // The logical must still count from its own record: 1000 + 63 = 1063. Were the base moved on
    // when the link before it was followed, it would come out as 6063.
    putEntry(d, 1000, 1, 0, 0x83, 63, 4000);
    d.at(6000 * 512)[511] = 0;
    auto [ok, parts] = readTable(d);
    ASSERT_TRUE(ok);
    EXPECT_EQ(parts, (std::vector<Part>{{63, 900, "131"}, {1063, 4000, "131"}}));
}

// One way for the chain to end: damage changes an intact chain, and expected is compared only when
// ok is true.
struct ChainEnd {
    const char* name;
    void (*damage)(MemoryDevice&);
    bool ok;
    std::vector<Part> expected;
};

class DOSChainEnds : public ::testing::TestWithParam<ChainEnd> {};

TEST_P(DOSChainEnds, ReadKeepsWhatWasFoundBeforeTheEnd)
{
    MemoryDevice d(512, 8000);
    buildChain(d);
    GetParam().damage(d);
    auto [ok, parts] = readTable(d);
    EXPECT_EQ(ok, GetParam().ok);
    if (ok) {
        EXPECT_EQ(parts, GetParam().expected);
    }
}

const std::vector<Part> kPrimaryOnly = {{63, 900, "131"}};
const std::vector<Part> kFirstLogical = {{63, 900, "131"}, {1063, 4000, "131"}};

// An unreadable first record fails the whole read, while an invalid one, or any trouble in the
// second, only ends the chain. Stored links are relative to 1000: 0 leads back to 1000, 5000 leads
// to 6000 itself, and 2^32 - 1000 adds up to exactly 2^32, which cut to 32 bits would be sector 0.
// An extended entry at sector zero would name the MBR as its own first record.
INSTANTIATE_TEST_SUITE_P(
    Cases, DOSChainEnds,
    ::testing::Values(
        ChainEnd{"second_record_invalid", [](MemoryDevice& d) { d.at(6000 * 512)[510] = 0; }, true, kFirstLogical},
        ChainEnd{"second_record_unreadable", [](MemoryDevice& d) { d.badReads.insert(6000); }, true, kFirstLogical},
        ChainEnd{"first_record_invalid", [](MemoryDevice& d) { d.at(1000 * 512 + 446)[0] = 0x7F; }, true, kPrimaryOnly},
        ChainEnd{"first_record_unreadable", [](MemoryDevice& d) { d.badReads.insert(1000); }, false, {}},
        ChainEnd{"link_back_to_first_record", [](MemoryDevice& d) { putEntry(d, 6000, 1, 0, 5, 0, 10); }, true, kChainResult},
        ChainEnd{"link_to_itself", [](MemoryDevice& d) { putEntry(d, 6000, 1, 0, 5, 5000, 10); }, true, kChainResult},
        ChainEnd{"link_beyond_32_bit_sectors",
                 [](MemoryDevice& d) { putEntry(d, 6000, 1, 0, 5, uint32_t(0) - 1000u, 10); }, true, kChainResult},
        ChainEnd{"extended_entry_at_sector_zero", [](MemoryDevice& d) { putEntry(d, 0, 1, 0, 5, 0, 10); }, true, kPrimaryOnly}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DOSChain, TwoRecordLoopEndsAfterEachRecordOnce)
{
    MemoryDevice d(512, 8000);
    buildChain(d);
    putEntry(d, 6000, 1, 0, 5, 0, 10); // back to 1000, which links to 6000 again
    // Set to zero after the layout is built, so that only the reader's own accesses count.
    d.reads = 0;
    auto [ok, parts] = readTable(d);
    ASSERT_TRUE(ok);
    EXPECT_EQ(parts, kChainResult);
    EXPECT_LE(d.reads, 5); // probe, sector 0, two records: no walking round the loop
}

TEST(DOSChain, UnreasonablyDeepChainEndsAtTheLimit)
{
    // Records at 100, 101, ... each hold a one-sector logical right after itself and a link
    // to the next record; the chain is longer than the limit.
    const unsigned records = DOSPartitionTable::kMaxChainDepth + 40;
    // Each record takes two sectors, itself and its logical: record i sits at 100 + 2i and its
    // logical at 101 + 2i.
    MemoryDevice d(512, 100 + 2 * records + 2);
    sign(d, 0);
    putEntry(d, 0, 0, 0, 5, 100, 2 * records);
    for (unsigned i = 0; i < records; ++i) {
        const uint64_t at = 100 + 2 * i;
        sign(d, at);
        putEntry(d, at, 0, 0, 0x83, 1, 1);
        // Relative to the extended start at 100, so record 0 stores 2 and leads to sector 102.
        putEntry(d, at, 1, 0, 5, 2 * (i + 1), 2);
    }
    auto [ok, parts] = readTable(d);
    ASSERT_TRUE(ok);
    // One logical per record makes the list length equal to the number of records followed.
    // Reaching the limit ends the read successfully and keeps what was found.
    ASSERT_EQ(parts.size(), size_t(DOSPartitionTable::kMaxChainDepth));
    EXPECT_EQ(parts.front().start, 101u);
    EXPECT_EQ(parts.back().start, 101u + 2 * (DOSPartitionTable::kMaxChainDepth - 1));
}

TEST(DOSChain, LogicalBeyondThirtyTwoBitSectorsIsDropped)
{
    MemoryDevice d(512, 8000);
    buildChain(d);
    // 6000 + (2^32 - 11) is 5989 past the 32-bit range. The entry is dropped instead of wrapping
    // round to sector 5989, and the first logical is kept.
    putEntry(d, 6000, 0, 0, 0x83, UINT32_MAX - 10, 5);
    auto [ok, parts] = readTable(d);
    ASSERT_TRUE(ok);
    EXPECT_EQ(parts, kFirstLogical);
}

TEST(DOSDevice, BlocksSmallerThan512AreRefused)
{
    MemoryDevice d(256, 64);
    // What would be a valid table if the device's sectors were 512 bytes.
    d.at(510)[0] = 0x55;
    d.at(511)[0] = 0xAA;
    d.at(446)[4] = 0x83;
    ASSERT_TRUE(d.openDevice());
    DOSPartitionTable table(&d);
    // The size is reported as the device gives it; the refusal comes from probe and the read.
    EXPECT_EQ(table.getSectorSize(), 256u);
    EXPECT_FALSE(table.probe());
    EXPECT_FALSE(table.readPartitionTable());
    PartitionManager m(&d);
    EXPECT_FALSE(m.readPartitionTable());
    d.closeDevice();
}

TEST(DOSDevice, LargerBlocksHoldTheTableInTheirFirst512Bytes)
{
    MemoryDevice d(4096, 4);
    // The signature goes to bytes 510 and 511, not to the end of the 4096-byte block. The entry's
    // numbers come back as stored, not scaled to the block size.
    sign(d, 0);
    putEntry(d, 0, 0, 0, 0x83, 1, 2);
    auto [ok, parts] = readTable(d);
    ASSERT_TRUE(ok);
    EXPECT_EQ(parts, (std::vector<Part>{{1, 2, "131"}}));
}

TEST(DOSDevice, SectorSizeIs512WithoutADeviceOrWhenClosed)
{
    DOSPartitionTable none(nullptr);
    EXPECT_EQ(none.getSectorSize(), 512u);
    EXPECT_FALSE(none.probe());
    // This device is never opened, so its 4096-byte blocks are not seen and the default applies.
    MemoryDevice d(4096, 4);
    DOSPartitionTable closed(&d);
    EXPECT_EQ(closed.getSectorSize(), 512u);
}

TEST(DOSTable, WritingIsNotSupportedButSignaturesAndSectorsAre)
{
    MemoryDevice d(512, 8);
    ASSERT_TRUE(d.openDevice());
    DOSPartitionTable table(&d);
    EXPECT_FALSE(table.writePartitionTable());
    EXPECT_EQ(d.writes, 0);

    std::vector<uint8_t> sector(512, 0);
    EXPECT_FALSE(table.isSign(sector.data()));
    EXPECT_FALSE(table.writeSignature(nullptr));
    EXPECT_TRUE(table.writeSignature(sector.data()));
    EXPECT_TRUE(table.isSign(sector.data()));
    EXPECT_TRUE(table.isMBR(sector.data()));
    EXPECT_FALSE(table.isMBR(nullptr));

    std::vector<uint8_t> two(1024, 0x5A);
    // Returns the number of sectors written. Sectors 3 and 4 are covered, and the two checks below
    // look at the first and last byte of that span. A negative sector or a failed write gives -1.
    EXPECT_EQ(table.writeSector(3, two.data(), 2), 2);
    EXPECT_EQ(d.mData[3 * 512], 0x5A);
    EXPECT_EQ(d.mData[5 * 512 - 1], 0x5A);
    EXPECT_EQ(table.writeSector(-1, two.data(), 1), -1);
    d.badWrites.insert(6);
    EXPECT_EQ(table.writeSector(6, two.data(), 1), -1);
    d.closeDevice();
}

TEST(PartitionManagerTest, ReadsOnceAndEmptyWithoutTable)
{
    MemoryDevice d(512, 8000);
    buildChain(d);
    ASSERT_TRUE(d.openDevice());
    PartitionManager m(&d);
    EXPECT_TRUE(m.getPartitionList().empty());
    ASSERT_TRUE(m.readPartitionTable());
    // The second call must succeed from what is already held, without touching the device again.
    const int readsAfterFirst = d.reads;
    EXPECT_TRUE(m.readPartitionTable());
    EXPECT_EQ(d.reads, readsAfterFirst);
    EXPECT_EQ(flat(m), kChainResult);
    d.closeDevice();
}

TEST(PartitionManagerTest, FlatteningSkipsAbsentEntriesAndDescendsDepthFirst)
{
    // The list is 1, an absent entry, an extended entry holding 2, then 3. The inner partition
    // comes out in its parent's place, and the parent itself is left out.
    PartitionTypeList list;
    auto a = std::make_unique<PartitionType>();
    a->setStartBlock(1);
    list.push_back(std::move(a));
    list.push_back(nullptr);
    auto ext = std::make_unique<ExtendedPartitionType>();
    auto inner = std::make_unique<PartitionType>();
    inner->setStartBlock(2);
    ext->getPartitionTypeList().push_back(std::move(inner));
    list.push_back(std::move(ext));
    auto b = std::make_unique<PartitionType>();
    b->setStartBlock(3);
    list.push_back(std::move(b));

    PartitionRefList out;
    PartitionManager::getFlattenPartitionList(list, out);
    std::vector<uint32_t> starts;
    for (auto* p : out)
        starts.push_back(p->getStartBlock());
    EXPECT_EQ(starts, (std::vector<uint32_t>{1, 2, 3}));
}

TEST(PartitionTypeTest, TypeNames)
{
    PartitionType p;
    EXPECT_EQ(p.getType(), "");
    EXPECT_EQ(p.getStartBlock(), 0u);
    EXPECT_EQ(p.getNbBlocks(), 0u);
    p.setType(uint32_t(0x83));
    EXPECT_EQ(p.getType(), "131");
    // Above the signed 32-bit maximum, so formatting it as a signed number would give a negative
    // name.
    p.setType(uint32_t(4000000000u));
    EXPECT_EQ(p.getType(), "4000000000");
    p.setType(std::string("linux"));
    EXPECT_EQ(p.getType(), "linux");
}

} // namespace

// A tree of links (four per record, each to a record of its own) stays shallow yet reaches far
// more records than a chain could; reading stops after as many records as the depth limit.
TEST(DOSChain, TreeOfLinksEndsAfterTheRecordLimit)
{
    const unsigned base = 100;
    // 1365 records in all, but no more than six deep, so a limit on depth alone would let the
    // reader visit every one.
    const unsigned records = 1 + 4 + 16 + 64 + 256 + 1024; // five levels below the first record
    MemoryDevice d(512, base + records + 1);
    sign(d, 0);
    putEntry(d, 0, 0, 0, 5, base, records);
    // Record i sits at base + i; its links point at records 4i+1 to 4i+4 (counted from base).
    for (unsigned i = 0; i < records; ++i) {
        sign(d, base + i);
        // Records from 341 on would link past the last record, so they get no links. The root
        // stores 1 to 4, and record 1 stores 5 to 8.
        for (unsigned k = 1; k <= 4 && 4 * i + k < records; ++k)
            putEntry(d, base + i, int(k - 1), 0, 5, 4 * i + k, 1);
    }
    d.reads = 0;
    auto [ok, parts] = readTable(d);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(parts.empty());
    EXPECT_LE(d.reads, int(DOSPartitionTable::kMaxChainDepth) + 2); // probe, sector 0, the records
    // The lower bound shows that reading stopped at the limit and not early for some other reason.
    EXPECT_GE(d.reads, int(DOSPartitionTable::kMaxChainDepth));
}

// A device claiming huge blocks gets no table and no buffer of that size.
TEST(DOSDevice, HugeBlocksAreRefusedWithoutAllocating)
{
    struct Huge : MemoryDevice {
        using MemoryDevice::MemoryDevice;
        bool getBlockSize(uint32_t& blockSize) override
        {
            // A multiple of 512 and well above the minimum, so only an upper bound on the block
            // size can refuse it.
            blockSize = 0xFFFFFE00u; // what a damaged capacity answer could say
            return isOpen();
        }
    } huge(512, 4);
    ASSERT_TRUE(huge.openDevice());
    DOSPartitionTable table(&huge);
    EXPECT_EQ(table.getSectorSize(), 0xFFFFFE00u);
    EXPECT_FALSE(table.probe());
    EXPECT_FALSE(table.readPartitionTable());
    // The refusal must come before the first read, since a read would need a buffer of one whole
    // block, nearly 4 GiB.
    EXPECT_EQ(huge.reads, 0);
    PartitionManager manager(&huge);
    EXPECT_FALSE(manager.readPartitionTable());
    huge.closeDevice();
}
