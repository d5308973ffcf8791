// Our DOS table reader held against one nobody here wrote: libblkid's partition probing, which
// walks a table as Linux does. On every crafted table the reader either names a doubt, or it
// reads exactly the partitions libblkid reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include <blkid/blkid.h>

#include "fs/DOSPartitionTable.h"
#include "fs/PartitionManager.h"
#include "support/memory_device.h"
#include "support/temp_dir.h"

using namespace VarnoFS;

namespace {

// The shape below ends exactly here: its last logical starts at 5008 and counts kSectors - 5008
// sectors. Changing this value moves the ends of the extended area and of that logical, while the
// records keep their fixed places at 1000, 3000 and 5000.
constexpr uint64_t kSectors = 8192; // 4 MiB: libblkid looks for nested tables only beyond 1 MiB

// Overwrites one 16-byte entry in place, so a case can replace what pellixShape put there. `first`
// is stored as given, and its base depends on the entry: the disk's start in sector 0, the
// record's own sector for a logical, the start of the extended partition for a link. Bytes 1 to 3
// and 5 to 7, the cylinder-head-sector addresses, stay as they were.
void putEntry(MemoryDevice& d, uint64_t sector, int index, uint8_t boot, uint8_t type, uint32_t first,
              uint32_t count)
{
    uint8_t* e = d.at(sector * 512 + 446 + 16 * index);
    e[0] = boot;
    e[4] = type;
    // Both numbers are little-endian: a count of 392 (0x188) is stored as 88 01 00 00.
    for (int i = 0; i < 4; ++i) {
        e[8 + i] = uint8_t(first >> (8 * i));
        e[12 + i] = uint8_t(count >> (8 * i));
    }
}

// A sector needs this signature to count as a table or record; a link that leads to a sector
// without it ends the chain.
void sign(MemoryDevice& d, uint64_t sector)
{
    d.at(sector * 512)[510] = 0x55;
    d.at(sector * 512)[511] = 0xAA;
}

// The shape of a Pellix disk: three primaries, then an extended partition at 1000 with three
// records (1000, 3000, 5000), each holding a logical 8 blocks after itself and a link to the
// next that covers the next record and its logical.
void pellixShape(MemoryDevice& d)
{
    sign(d, 0);
    putEntry(d, 0, 0, 0x80, 0x83, 8, 300);
    putEntry(d, 0, 1, 0, 0x83, 308, 300);
    putEntry(d, 0, 2, 0, 0x83, 608, 392);
    putEntry(d, 0, 3, 0, 0x05, 1000, kSectors - 1000);
    sign(d, 1000);
    putEntry(d, 1000, 0, 0, 0x83, 8, 1992);
    // Links count from the extended partition at 1000, not from the record holding them: 1000 +
    // 2000 is the record at 3000, and 2000 sectors reach to 4999. The logical one line above
    // counts from its own record: 1000 + 8 = 1008, ending just before 3000.
    putEntry(d, 1000, 1, 0, 0x05, 2000, 2000);
    sign(d, 3000);
    putEntry(d, 3000, 0, 0, 0x83, 8, 1992);
    putEntry(d, 3000, 1, 0, 0x05, 4000, uint32_t(kSectors - 5000));
    sign(d, 5000);
    // No link follows, so the chain ends here. The logical runs from 5008 to the last sector.
    putEntry(d, 5000, 0, 0, 0x83, 8, uint32_t(kSectors - 5008));
}

typedef std::vector<std::pair<uint64_t, uint64_t>> Parts; // first sector, sector count

// When `read` is false the other members keep their initial values and say nothing about the
// table.
struct Reading {
    bool read = false;
    tableDoubt_t doubt;
    Parts parts;
};

Reading ours(MemoryDevice& d)
{
    Reading r;
    EXPECT_TRUE(d.openDevice());
    PartitionManager m(&d);
    r.read = m.readPartitionTable();
    if (r.read) {
        r.doubt = m.getPartitionTable()->doubt();
        for (const PartitionType* p : m.getPartitionList())
            r.parts.push_back({p->getStartBlock(), p->getNbBlocks()});
    }
    d.closeDevice();
    // Both readings are sorted, so a comparison does not depend on the order in which each reader
    // lists its partitions.
    std::sort(r.parts.begin(), r.parts.end());
    return r;
}

// libblkid's reading of the same bytes: the type of table it found ("" for none) and its
// partitions other than extended ones.
std::pair<std::string, Parts> libblkid(const MemoryDevice& d, const std::string& path)
{
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    // Gives the file its full length at once; the sectors skipped below because they are all zero
    // then read back as zeros.
    EXPECT_EQ(::ftruncate(fd, off_t(d.mData.size())), 0);
    for (size_t at = 0; at < d.mData.size(); at += 512)
        if (std::any_of(d.mData.begin() + ptrdiff_t(at), d.mData.begin() + ptrdiff_t(at + 512), [](uint8_t b) { return b != 0; })) {
            EXPECT_EQ(::pwrite(fd, d.mData.data() + at, 512, off_t(at)), 512);
        }
    ::close(fd);

    std::pair<std::string, Parts> out;
    blkid_probe probe = blkid_new_probe_from_filename(path.c_str());
    // EXPECT and a plain return, because gtest's ASSERT macros work only in functions returning
    // void.
    EXPECT_NE(probe, nullptr);
    if (!probe)
        return out;
    // Only the partition table is wanted, so the search for filesystem superblocks is switched off
    // and that for partitions, off by default, is switched on.
    blkid_probe_enable_superblocks(probe, 0);
    blkid_probe_enable_partitions(probe, 1);
    // The list, the table and the partitions belong to the probe, so everything is copied out
    // before it is freed. Starts and sizes come in 512-byte sectors, the block size of the memory
    // device.
    if (blkid_partlist list = blkid_probe_get_partitions(probe)) {
        if (blkid_parttable table = blkid_partlist_get_table(list))
            out.first = blkid_parttable_get_type(table);
        for (int i = 0; i < blkid_partlist_numof_partitions(list); ++i) {
            blkid_partition p = blkid_partlist_get_partition(list, i);
            if (!blkid_partition_is_extended(p))
                out.second.push_back({uint64_t(blkid_partition_get_start(p)), uint64_t(blkid_partition_get_size(p))});
        }
    }
    blkid_free_probe(probe);
    std::sort(out.second.begin(), out.second.end());
    return out;
}

struct Crafted {
    const char* name;
    std::function<void(MemoryDevice&)> craft; // on top of pellixShape
    bool doubted;                             // whether our reader must doubt it
};

const std::vector<Crafted> kCrafted = {
    {"pellix_shape", [](MemoryDevice&) {}, false},
    {"link_listed_before_its_logical",
     [](MemoryDevice& d) {
         // The same two entries in swapped slots: the partitions stay the same, so no doubt is
         // expected.
         putEntry(d, 1000, 0, 0, 0x05, 2000, 2000);
         putEntry(d, 1000, 1, 0, 0x83, 8, 1992);
     },
     false},
    {"chain_ends_at_a_record_without_signature", [](MemoryDevice& d) { d.at(5000 * 512)[510] = 0; }, false},
    {"fourth_entry_inside_its_record", [](MemoryDevice& d) { putEntry(d, 5000, 3, 0, 0x83, 100, 50); }, false},
    {"primary_extended_0x0F", [](MemoryDevice& d) { putEntry(d, 0, 3, 0, 0x0F, 1000, kSectors - 1000); }, true},
    {"primary_extended_0x85", [](MemoryDevice& d) { putEntry(d, 0, 3, 0, 0x85, 1000, kSectors - 1000); }, true},
    // Read as a plain partition it is where the last logical is; Linux follows it as a link.
    {"second_link_0x0F_shaped_like_the_data_partition",
     [](MemoryDevice& d) {
         // As a plain partition this starts at 3000 + 2008 = 5008 and runs to the end, exactly
         // like the last logical. As a link it leads to 1000 + 2008 = 3008, where the next lines
         // put a record with a logical at 3012.
         putEntry(d, 3000, 1, 0, 0x0F, 5008 - 3000, uint32_t(kSectors - 5008));
         sign(d, 1000 + 5008 - 3000);
         putEntry(d, 1000 + 5008 - 3000, 0, 0, 0x83, 4, 100);
     },
     true},
    {"link_0x85_in_the_last_record", [](MemoryDevice& d) { putEntry(d, 5000, 1, 0, 0x85, 6000, 100); }, true},
    {"link_back_to_the_first_record", [](MemoryDevice& d) { putEntry(d, 5000, 1, 0, 0x05, 0, 10); }, true},
    {"link_to_its_own_record", [](MemoryDevice& d) { putEntry(d, 5000, 1, 0, 0x05, 4000, 10); }, true},
    {"link_out_of_the_extended_area",
     [](MemoryDevice& d) {
         // The extended area now ends before 6000, and the last logical is shortened to fit. The
         // added link leads to 1000 + 6000 = 7000, where a signed record waits, so following it
         // would yield one more partition at 7008.
         putEntry(d, 0, 3, 0, 0x05, 1000, 5000);
         putEntry(d, 5000, 0, 0, 0x83, 8, 900);
         putEntry(d, 5000, 1, 0, 0x05, 6000, 1000);
         sign(d, 7000);
         putEntry(d, 7000, 0, 0, 0x83, 8, 100);
     },
     true},
    {"two_links_in_one_record",
     [](MemoryDevice& d) {
         // Slot 1 still links to 3000, so this record now has two links, and each leads to a
         // signed record.
         putEntry(d, 1000, 2, 0, 0x05, 6000, 1000);
         sign(d, 7000);
         putEntry(d, 7000, 0, 0, 0x83, 8, 100);
     },
     true},
    {"two_extended_partitions_in_the_master_boot_record",
     [](MemoryDevice& d) {
         // The third primary keeps its place but becomes an extended partition with its own record
         // and a logical at 616.
         putEntry(d, 0, 2, 0, 0x05, 608, 392);
         sign(d, 608);
         putEntry(d, 608, 0, 0, 0x83, 8, 100);
     },
     true},
    {"extended_partition_at_sector_zero", [](MemoryDevice& d) { putEntry(d, 0, 3, 0, 0x05, 0, 1000); }, true},
    {"third_entry_beyond_its_record", [](MemoryDevice& d) { putEntry(d, 5000, 2, 0, 0x83, 100, uint32_t(kSectors)); }, true},
    {"logical_before_the_extended_partition", [](MemoryDevice& d) { putEntry(d, 1000, 0, 0, 0x83, uint32_t(-500), 100); }, true},
    {"type_0_with_a_size", [](MemoryDevice& d) { putEntry(d, 5000, 2, 0, 0x00, 100, 50); }, true},
    {"type_with_no_size", [](MemoryDevice& d) { putEntry(d, 0, 2, 0, 0x83, 608, 0); }, true},
    {"gpt_protective_entry", [](MemoryDevice& d) { putEntry(d, 0, 2, 0, 0xEE, 608, 392); }, true},
    {"windows_dynamic_disk", [](MemoryDevice& d) { putEntry(d, 0, 2, 0, 0x42, 608, 392); }, true},
    {"sgi_volume_header_in_the_boot_code",
     [](MemoryDevice& d) {
         const uint8_t magic[4] = {0x0B, 0xE5, 0xA9, 0x41};
         std::copy(magic, magic + 4, d.at(0));
     },
     true},
    {"fat_boot_sector_in_the_boot_code",
     [](MemoryDevice& d) {
         // Every byte set here lies below 446, so the partition entries and the signature stay
         // intact. The copy takes 8 characters and leaves out the terminating zero.
         const char fat[] = "FAT16   ";
         std::copy(fat, fat + 8, d.at(54));
         d.at(11)[0] = 0x00; // 512 bytes per sector, as a FAT boot sector says
         d.at(12)[0] = 0x02;
         d.at(13)[0] = 4;    // sectors per cluster
         d.at(14)[0] = 1;    // reserved sectors
         d.at(16)[0] = 2;    // FATs
         d.at(17)[0] = 0x00; // root entries: 512
         d.at(18)[0] = 0x02;
         d.at(21)[0] = 0xF8; // media
         d.at(22)[0] = 8;    // sectors per FAT
     },
     true},
    {"bsd_partition", [](MemoryDevice& d) { putEntry(d, 0, 2, 0, 0xA5, 608, 392); }, true},
    {"solaris_vtoc_in_a_swap_partition",
     [](MemoryDevice& d) {
         // Only the type of the third primary changes. The four bytes go into the partition's
         // second sector, 608 + 1, at offset 12.
         putEntry(d, 0, 2, 0, 0x82, 608, 392);
         const uint8_t sane[4] = {0xEE, 0xDE, 0x0D, 0x60};
         std::copy(sane, sane + 4, d.at(609 * 512 + 12));
     },
     true},
    {"record_with_a_bad_boot_indicator", [](MemoryDevice& d) { d.at(5000 * 512 + 446 + 32)[0] = 0x12; }, true},
    {"logical_on_a_primary's_first_sector", [](MemoryDevice& d) { putEntry(d, 1000, 0, 0, 0x83, uint32_t(608 - 1000), 100); }, true},
    {"logical_on_its_own_record", [](MemoryDevice& d) { putEntry(d, 3000, 0, 0, 0x83, 0, 1992); }, true},
    {"chain_longer_than_linux_walks",
     [](MemoryDevice& d) {
         // Leads to 1000 + 4008 = 5008, the first of 110 further records, which makes 113 with the
         // three of the shape. Each takes three sectors, itself and a logical of two: the one at
         // 5008 holds 5009 and 5010 and links to 5011.
         putEntry(d, 5000, 1, 0, 0x05, 4008, 3);
         for (uint32_t i = 0; i < 110; ++i) { // records at 5008, 5011, ... with a logical each
             const uint64_t at = 5008 + 3 * i;
             sign(d, at);
             putEntry(d, at, 0, 0, 0x83, 1, 2);
             putEntry(d, at, 1, 0, 0x05, uint32_t(at + 3 - 1000), 3);
         }
         // Shrinks this record's logical to 5004 through 5007, so that it does not cover the
         // records that start at 5008.
         putEntry(d, 5000, 0, 0, 0x83, 4, 4);
     },
     true},
};

// The cases run under the prefixed suite name Crafted/DOSReaders, so the plain TEST further down
// can use DOSReaders without a clash.
class DOSReaders : public ::testing::TestWithParam<Crafted> {};

// Each case gets a fresh device, the shape and then its own change; both readers see the same
// bytes.
TEST_P(DOSReaders, EitherDoubtedOrReadAsLibblkidReadsIt)
{
    MemoryDevice d(512, kSectors);
    pellixShape(d);
    GetParam().craft(d);
    const Reading reading = ours(d);
    TempDir dir;
    const auto [kind, theirs] = libblkid(d, dir.file("table.img"));
    ASSERT_TRUE(reading.read);
    // Checked in both directions: a needless doubt on a readable table fails as well as a missing
    // one.
    EXPECT_EQ(bool(reading.doubt), GetParam().doubted) << "doubt " << int(reading.doubt.kind);
    // A doubted table is not compared any further; what libblkid makes of it has no bearing on the
    // result.
    if (!reading.doubt) {
        EXPECT_EQ(kind, "dos");
        EXPECT_EQ(reading.parts, theirs);
    }
}

INSTANTIATE_TEST_SUITE_P(Crafted, DOSReaders, ::testing::ValuesIn(kCrafted),
                         [](const auto& info) {
                             // gtest allows only letters, digits and underscores in these names,
                             // and each must be unique. The apostrophe in
                             // "logical_on_a_primary's_first_sector" is therefore dropped; any
                             // other such character in a new case would need the same.
                             std::string name = info.param.name;
                             name.erase(std::remove(name.begin(), name.end(), '\''), name.end());
                             return name;
                         });

// A table sector that does not read is a fault of the device, told apart from a chain that
// simply ends.
TEST(DOSReaders, AnUnreadableRecordIsAReadFault)
{
    MemoryDevice d(512, kSectors);
    pellixShape(d);
    // Sector 5000 is the last record of the chain, reached only through the links at 1000 and
    // 3000.
    d.badReads.insert(5000);
    ASSERT_TRUE(d.openDevice());
    PartitionManager m(&d);
    // The read still succeeds as a whole; the fault shows only in readFault().
    ASSERT_TRUE(m.readPartitionTable());
    EXPECT_TRUE(m.getPartitionTable()->readFault());
    d.closeDevice();

    // The same shape with every sector readable must report no fault, which shows that the bad
    // sector alone caused the one above.
    MemoryDevice sound(512, kSectors);
    pellixShape(sound);
    ASSERT_TRUE(sound.openDevice());
    PartitionManager n(&sound);
    ASSERT_TRUE(n.readPartitionTable());
    EXPECT_FALSE(n.getPartitionTable()->readFault());
    sound.closeDevice();
}

} // namespace
