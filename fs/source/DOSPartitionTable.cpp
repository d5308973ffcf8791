/*
 * Decodes and encodes DOS partition sectors, and walks the chain of extended boot records behind
 * sector 0 to build a tree of partition entries. readPartitionTable() loads and checks sector 0;
 * parseRecord() then works on whatever mSector holds and calls itself for the links it follows,
 * reusing that one buffer. mCurrentSector names the sector the buffer came from and is the base
 * for the record's own entries, so the two must change together. mExtendedBase is the base for
 * links, and mVisited both bounds the walk and feeds getTableSectors().
 */
#include "fs/DOSPartitionTable.h"

#include <algorithm>

#include "sdk/byteorder.h"

namespace VarnoFS {

namespace {

// The four entries fill bytes 446 to 509: 446 + 4 * 16 = 510, where the signature starts.
constexpr size_t kFirstEntry = 446;
constexpr size_t kEntrySize = 16;

} // namespace

bool hasDOSSignature(std::span<const uint8_t> sector)
{
    return sector.size() >= kDOSSectorSize && sector[510] == 0x55 && sector[511] == 0xAA;
}

bool isValidDOSSector(std::span<const uint8_t> sector)
{
    // This also checks the length, which keeps the fixed offsets below within the sector.
    if (!hasDOSSignature(sector))
        return false;
    for (size_t i = 0; i < 4; ++i) {
        const uint8_t boot = sector[kFirstEntry + i * kEntrySize];
        if (boot != 0x00 && boot != 0x80)
            return false;
    }
    return true;
}

bool decodeDOSSector(std::span<const uint8_t> sector, dosEntries_t& entries)
{
    if (!isValidDOSSector(sector))
        return false;
    for (size_t i = 0; i < 4; ++i) {
        const uint8_t* e = sector.data() + kFirstEntry + i * kEntrySize;
        entries[i].bootIndicator = e[0];
        entries[i].type = e[4];
        entries[i].firstSector = VarnoSDK::loadLE32(e + 8);
        entries[i].sectorCount = VarnoSDK::loadLE32(e + 12);
    }
    return true;
}

bool encodeDOSSector(const dosEntries_t& entries, std::span<uint8_t> sector)
{
    if (sector.size() < kDOSSectorSize)
        return false;
    for (size_t i = 0; i < 4; ++i) {
        uint8_t* e = sector.data() + kFirstEntry + i * kEntrySize;
        e[0] = entries[i].bootIndicator;
        e[4] = entries[i].type;
        VarnoSDK::storeLE32(e + 8, entries[i].firstSector);
        VarnoSDK::storeLE32(e + 12, entries[i].sectorCount);
    }
    sector[510] = 0x55;
    sector[511] = 0xAA;
    return true;
}

// Starting with sector 0 in mVisited makes getTableSectors() answer {0} even before a read.
DOSPartitionTable::DOSPartitionTable(VarnoIODevice::BaseIODevice* device)
    : PartitionTable(device), mExtendedBase(0), mVisited(1, 0)
{
}

DOSPartitionTable::~DOSPartitionTable() = default;

bool DOSPartitionTable::isMBR(const uint8_t* sector) const
{
    return sector && isValidDOSSector(std::span<const uint8_t>(sector, mSectorSize));
}

bool DOSPartitionTable::isSign(const uint8_t* sector) const
{
    return sector && hasDOSSignature(std::span<const uint8_t>(sector, mSectorSize));
}

bool DOSPartitionTable::write_DOS_signature(uint8_t* sector) const
{
    // Only the device's sector size is checked here; the caller's buffer must itself hold at least
    // 512 bytes.
    if (!sector || !sectorSizeUsable())
        return false;
    sector[510] = 0x55;
    sector[511] = 0xAA;
    return true;
}

bool DOSPartitionTable::writeSignature(uint8_t* sector)
{
    return write_DOS_signature(sector);
}

bool DOSPartitionTable::writePartitionTable()
{
    return false;
}

bool DOSPartitionTable::probe()
{
    if (!sectorSizeUsable())
        return false;
    mCurrentSector = 0;
    return readSector() && isMBR(mSector.data());
}

bool DOSPartitionTable::readPartitionTable()
{
    if (!sectorSizeUsable())
        return false;
    mCurrentSector = 0;
    if (!readSector() || !isMBR(mSector.data()))
        return false;
    mVisited.assign(1, 0);
    return parseDOSPartition(mPartitions);
}

bool DOSPartitionTable::parseDOSPartition(PartitionTypeList& list)
{
    // Depth 0 stands for sector 0, anything else for an extended record, whose links parseRecord()
    // rewrites to absolute sectors.
    return parseRecord(list, mCurrentSector == 0 ? 0 : 1);
}

std::vector<uint64_t> DOSPartitionTable::getTableSectors() const
{
    return std::vector<uint64_t>(mVisited.begin(), mVisited.end());
}

bool DOSPartitionTable::parseRecord(PartitionTypeList& list, unsigned depth)
{
    // The entries are copied out first because following a link overwrites mSector.
    dosEntries_t entries;
    if (!sectorSizeUsable() || !decodeDOSSector(mSector, entries))
        return false;

    // Only the entries of this record are rebased, even if the list already held some.
    const size_t before = list.size();
    for (const dosEntry_t& e : entries) {
        if (e.type == 0)
            continue;
        std::unique_ptr<PartitionType> entry;
        if (e.type == kDOSExtendedType)
            entry = std::make_unique<ExtendedPartitionType>();
        else
            entry = std::make_unique<PartitionType>();
        entry->setStartBlock(e.firstSector);
        entry->setNbBlocks(e.sectorCount);
        entry->setType(uint32_t(e.type));
        list.push_back(std::move(entry));
    }

    // Logical and primary entries count from this record's sector. All of them are rebased
    // before any link is followed, so that a chain ending early never leaves an entry with
    // a relative first sector.
    const uint64_t base = mCurrentSector;
    for (auto it = std::next(list.begin(), std::ptrdiff_t(before)); it != list.end();) {
        PartitionType& entry = **it;
        if (entry.getType() == "5") {
            ++it;
            continue;
        }
        // Summed in 64 bits so that an overflow shows: in a record at 2048, a first sector of 63
        // becomes 2111, while 4294966000 gives 4294968048 and the entry is dropped.
        const uint64_t absolute = base + entry.getStartBlock();
        if (absolute > UINT32_MAX) {
            it = list.erase(it); // cannot be named by a 32-bit sector number
            continue;
        }
        entry.setStartBlock(uint32_t(absolute));
        ++it;
    }

    for (auto it = std::next(list.begin(), std::ptrdiff_t(before)); it != list.end(); ++it) {
        auto* extended = dynamic_cast<ExtendedPartitionType*>(it->get());
        if (!extended)
            continue;
        const uint32_t stored = extended->getStartBlock();
        // The first link is taken as stored, since mExtendedBase is still 0, and then becomes the
        // base. With a first link of 2048, a stored 10000 in a later record leads to sector 12048,
        // whichever record holds it.
        const uint64_t target = uint64_t(mExtendedBase) + stored;
        // A record may hold up to four links: without a limit on the records read in all, a
        // tree of links stays within the depth limit and still reaches every sector of the disk.
        if (stored == 0 || target > UINT32_MAX || depth + 1 > kMaxChainDepth ||
            mVisited.size() > kMaxChainDepth ||
            std::find(mVisited.begin(), mVisited.end(), uint32_t(target)) != mVisited.end())
            return true; // the chain ends here
        mCurrentSector = uint32_t(target);
        if (mExtendedBase == 0)
            mExtendedBase = stored;
        if (!readSector())
            return false;
        // Added before parsing, so that a record linking to itself is caught and an invalid one is
        // still listed.
        mVisited.push_back(mCurrentSector);
        // A false from below, for an invalid record or an unreadable next one, only ends the
        // chain. A link that cannot be read from sector 0 itself has no such caller, so that
        // failure reaches readPartitionTable().
        if (!parseRecord(extended->getPartitionTypeList(), depth + 1))
            return true;
        if (depth > 0)
            extended->setStartBlock(uint32_t(target)); // a link counts from the first extended partition
    }
    return true;
}

} // namespace VarnoFS
