#include "fs/DOSPartitionTable.h"

#include <algorithm>
#include <cstring>

#include "fs/PartitionManager.h"
#include "sdk/byteorder.h"

namespace VarnoFS {

namespace {

// The four entries fill bytes 446 to 509: 446 + 4 * 16 = 510, where the signature starts.
constexpr size_t kFirstEntry = 446;
constexpr size_t kEntrySize = 16;

// How far Linux walks a chain: it gives up after 100 records in a row without a partition.
// A longer chain is doubted rather than guessed at.
constexpr unsigned kLinuxChainRecords = 100;

// Types from which Linux or libblkid read a table nested inside the partition.
bool isNestingType(uint8_t type)
{
    switch (type) {
    case 0x63: // UnixWare
    case 0x81: // Minix
    case 0xA5: // FreeBSD
    case 0xA6: // OpenBSD
    case 0xA9: // NetBSD
        return true;
    default:
        return false;
    }
}

constexpr uint8_t kSolarisX86Type = 0x82; // also Linux swap: nested only with the VTOC's mark
constexpr uint32_t kSolarisVtocSane = 0x600DDEEE;

} // namespace

bool isLinuxExtendedType(uint8_t type)
{
    return type == 0x05 || type == 0x0F || type == 0x85;
}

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
    mKept.clear();
    mDoubt = {};
    mReadFault = false;
    if (!readSector()) {
        mReadFault = true;
        return false;
    }
    if (!isMBR(mSector.data()))
        return false;
    keepSector();
    mVisited.assign(1, 0);
    if (!parseDOSPartition(mPartitions))
        return false;
    checkOtherReadings();
    return true;
}

void DOSPartitionTable::keepSector()
{
    mKept[mCurrentSector].assign(mSector.begin(), mSector.begin() + kDOSSectorSize);
}

void DOSPartitionTable::doubtAt(tableDoubt_e kind, uint64_t sector)
{
    if (!mDoubt)
        mDoubt = {kind, sector};
}

void DOSPartitionTable::checkOtherReadings()
{
    struct Found {
        uint64_t start, count;
        uint8_t type;
    };
    std::vector<Found> linux;
    auto entries = [](const std::vector<uint8_t>& sector) {
        dosEntries_t e{};
        for (size_t i = 0; i < 4; ++i) {
            const uint8_t* at = sector.data() + kFirstEntry + i * kEntrySize;
            e[i] = {at[0], at[4], VarnoSDK::loadLE32(at + 8), VarnoSDK::loadLE32(at + 12)};
        }
        return e;
    };
    auto shapeOf = [this](const dosEntry_t& e, uint64_t sector) {
        // Linux and libblkid take an entry as empty by its size, this reader by its type.
        if ((e.type == 0) != (e.sectorCount == 0))
            doubtAt(tableDoubt_e::EntryShape, sector);
    };

    const std::vector<uint8_t>& mbr = mKept.at(0);
    // Labels read before a DOS table: an SGI volume header, an AIX mark, a GPT behind its
    // protective entry, a Windows dynamic disk.
    if (VarnoSDK::loadBE32(mbr.data()) == 0x0BE5A941u || VarnoSDK::loadBE32(mbr.data()) == 0xC9C2D4C1u)
        doubtAt(tableDoubt_e::OtherLabel, 0);
    // A boot sector of a FAT, exFAT or NTFS file system also carries 0x55 0xAA: libblkid takes
    // such a sector for the file system, not for a table.
    const auto holds = [&mbr](size_t at, const char* text) {
        return std::equal(text, text + std::strlen(text), mbr.begin() + ptrdiff_t(at));
    };
    if (holds(54, "FAT") || holds(82, "FAT32") || holds(3, "EXFAT   ") || holds(3, "NTFS    "))
        doubtAt(tableDoubt_e::OtherLabel, 0);
    const dosEntries_t top = entries(mbr);
    unsigned extendedEntries = 0;
    for (const dosEntry_t& e : top) {
        if (e.type == 0xEE || e.type == 0x42)
            doubtAt(tableDoubt_e::OtherLabel, 0);
        shapeOf(e, 0);
        if (e.sectorCount == 0)
            continue;
        if (!isLinuxExtendedType(e.type)) {
            linux.push_back({e.firstSector, e.sectorCount, e.type});
            continue;
        }
        if (e.type != kDOSExtendedType)
            doubtAt(tableDoubt_e::ExtendedType, 0);
        if (++extendedEntries > 1) // each chain counts from its own extended partition
            doubtAt(tableDoubt_e::ChainShape, 0);

        // The chain as Linux walks it (block/partitions/msdos.c, parse_extended).
        const uint64_t first = e.firstSector, size = e.sectorCount;
        uint64_t here = first, hereSize = size;
        std::vector<uint64_t> walked;
        for (unsigned records = 0;; ++records) {
            if (records >= kLinuxChainRecords || here == 0 ||
                std::find(walked.begin(), walked.end(), here) != walked.end()) {
                doubtAt(tableDoubt_e::ChainShape, walked.empty() ? 0 : walked.back());
                break;
            }
            if (here < first || here - first >= size)
                doubtAt(tableDoubt_e::ChainShape, here);
            walked.push_back(here);
            const auto kept = mKept.find(here);
            if (kept == mKept.end()) {
                // Never read here: this reader did not follow the link Linux follows.
                if (!mReadFault)
                    doubtAt(tableDoubt_e::Disagree, walked.size() > 1 ? walked[walked.size() - 2] : 0);
                break;
            }
            const std::vector<uint8_t>& record = kept->second;
            if (!hasDOSSignature(record))
                break; // every reader ends the chain here
            if (!isValidDOSSector(record))
                doubtAt(tableDoubt_e::ChainShape, here); // Linux reads what this reader ends at
            const dosEntries_t inner = entries(record);
            const dosEntry_t* link = nullptr;
            for (size_t i = 0; i < 4; ++i) {
                const dosEntry_t& l = inner[i];
                shapeOf(l, here);
                if (l.sectorCount == 0)
                    continue;
                if (isLinuxExtendedType(l.type)) {
                    if (l.type != kDOSExtendedType)
                        doubtAt(tableDoubt_e::ExtendedType, here);
                    if (link)
                        doubtAt(tableDoubt_e::ChainShape, here); // Linux follows the first only
                    else
                        link = &l;
                    continue;
                }
                const uint64_t start = here + l.firstSector;
                const bool inside = start >= first && l.sectorCount <= size && start - first <= size - l.sectorCount;
                if (i >= 2 && (uint64_t(l.firstSector) + l.sectorCount > hereSize || !inside)) {
                    doubtAt(tableDoubt_e::Disagree, here); // Linux takes these two for garbage
                    continue;
                }
                if (!inside)
                    doubtAt(tableDoubt_e::OutsideExtended, here);
                linux.push_back({start, l.sectorCount, l.type});
            }
            if (!link)
                break;
            here = first + link->firstSector;
            hereSize = link->sectorCount;
        }
    }

    for (const Found& f : linux) {
        if (isNestingType(f.type))
            doubtAt(tableDoubt_e::NestedTable, f.start);
        if (f.type == kSolarisX86Type && f.count > 1) {
            mCurrentSector = uint32_t(std::min<uint64_t>(f.start + 1, UINT32_MAX));
            if (f.start + 1 > UINT32_MAX || !readSector())
                mReadFault = true;
            else if (VarnoSDK::loadLE32(mSector.data() + 12) == kSolarisVtocSane)
                doubtAt(tableDoubt_e::NestedTable, f.start);
        }
    }

    // The same partitions, in any order; libblkid also drops a second partition at the same
    // first sector, which Linux keeps.
    PartitionRefList ours;
    PartitionManager::getFlattenPartitionList(mPartitions, ours);
    std::vector<std::pair<uint64_t, uint64_t>> a, b;
    for (const Found& f : linux)
        a.push_back({f.start, f.count});
    for (const PartitionType* p : ours)
        b.push_back({p->getStartBlock(), p->getNbBlocks()});
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (a != b)
        doubtAt(tableDoubt_e::Disagree, 0);
    for (size_t i = 1; i < a.size(); ++i)
        if (a[i].first == a[i - 1].first)
            doubtAt(tableDoubt_e::Disagree, 0);
    for (const auto& [start, count] : a)
        if (mKept.count(start))
            doubtAt(tableDoubt_e::Disagree, start); // a partition starting on a table sector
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
        if (!readSector()) {
            mReadFault = true;
            return false;
        }
        keepSector();
        mVisited.push_back(mCurrentSector);
        if (!parseRecord(extended->getPartitionTypeList(), depth + 1))
            return true;
        if (depth > 0)
            extended->setStartBlock(uint32_t(target)); // a link counts from the first extended partition
    }
    return true;
}

} // namespace VarnoFS
