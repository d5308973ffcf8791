#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "fs/PartitionTable.h"

namespace VarnoFS {

// The on-disk form of a DOS table sector, decoded and encoded without any device.
constexpr size_t kDOSSectorSize = 512;
constexpr uint8_t kDOSExtendedType = 5; // the only type followed as a link
// Every type Linux follows as a link to an extended boot record; a table holding one of the
// others is read here as an ordinary entry, and doubted.
bool isLinuxExtendedType(uint8_t type);

struct dosEntry_t {
    uint8_t bootIndicator = 0;
    uint8_t type = 0; // 0: empty entry
    uint32_t firstSector = 0;
    uint32_t sectorCount = 0;
};
typedef std::array<dosEntry_t, 4> dosEntries_t;

// True when the sector holds 0x55 0xAA at bytes 510 and 511.
bool hasDOSSignature(std::span<const uint8_t> sector);
// True when the signature is present and every boot indicator is 0x00 or 0x80.
bool isValidDOSSector(std::span<const uint8_t> sector);
// The four entries of a valid table sector, empty ones included; false (entries untouched)
// when the sector is not a valid table.
[[nodiscard]] bool decodeDOSSector(std::span<const uint8_t> sector, dosEntries_t& entries);
// Stores the four entries and the signature in the first 512 bytes; CHS fields and the boot
// code area are left as they are. False when the buffer is shorter than 512 bytes.
[[nodiscard]] bool encodeDOSSector(const dosEntries_t& entries, std::span<uint8_t> sector);

// A DOS (MBR) table with its chain of extended boot records, read only.
//
// Chain guards: an extended entry at stored sector 0, a record met twice, a record beyond
// 32-bit sector numbers, more than kMaxChainDepth records deep or more than kMaxChainDepth
// records in all end the chain as an invalid record does: the read succeeds with what was found
// before. Devices with blocks smaller than 512 bytes are refused (the fixed offsets would lie
// beyond the sector), and so are those with blocks above kMaxSectorSize.
//
// Beside that reading, the table is walked as Linux walks it (every link type it follows, only
// the first link of a record, its bounds on the third and fourth entries) and against what
// other readers take before a DOS table; `doubt()` names the first place where any of them
// would read other partitions, so that a caller can refuse a table that reads two ways.
class DOSPartitionTable : public PartitionTable {
public:
    static constexpr unsigned kMaxChainDepth = 256;

    explicit DOSPartitionTable(VarnoIODevice::BaseIODevice* device);
    ~DOSPartitionTable() override;

    // Reads sector 0 and parses it with its chain into the table's list. False when sector 0
    // cannot be read or is not a valid table, or when the first extended boot record cannot
    // be read. Called once per table.
    [[nodiscard]] bool readPartitionTable() override;
    // Writing a table is not supported: false, nothing written.
    [[nodiscard]] bool writePartitionTable() override;
    // True when sector 0 reads and is a valid table.
    [[nodiscard]] bool probe() override;
    [[nodiscard]] bool writeSignature(uint8_t* sector) override;
    // Sector 0 and every extended boot record read, a record that ended the chain included.
    std::vector<uint64_t> getTableSectors() const override;
    tableDoubt_t doubt() const override { return mDoubt; }
    bool readFault() const override { return mReadFault; }

    bool isMBR(const uint8_t* sector) const;
    bool isSign(const uint8_t* sector) const;
    [[nodiscard]] bool write_DOS_signature(uint8_t* sector) const;

    // Parses the buffer (read from mCurrentSector) into `list`, following extended entries.
    [[nodiscard]] bool parseDOSPartition(PartitionTypeList& list);

private:
    bool sectorSizeUsable() const { return mSectorSize >= kDOSSectorSize && mSector.size() == mSectorSize; }
    [[nodiscard]] bool parseRecord(PartitionTypeList& list, unsigned depth);
    void keepSector();
    void doubtAt(tableDoubt_e kind, uint64_t sector);
    // Walks the sectors kept by the read as Linux would, and sets mDoubt.
    void checkOtherReadings();

    uint32_t mExtendedBase;
    std::vector<uint32_t> mVisited; // records parsed so far, to stop a looping chain
    std::map<uint64_t, std::vector<uint8_t>> mKept; // every table sector read, by sector
    tableDoubt_t mDoubt;
    bool mReadFault = false;
};

} // namespace VarnoFS
