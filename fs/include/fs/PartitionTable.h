#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "iodevice/BaseIODevice.h"

namespace VarnoFS {

class PartitionType;

// Entries owned by a table or by an extended entry, in entry order.
typedef std::list<std::unique_ptr<PartitionType>> PartitionTypeList;
// Entries pointed into, owned elsewhere (a flattened view of a table).
typedef std::list<PartitionType*> PartitionRefList;

// One partition entry: first sector, sector count and a type name.
class PartitionType {
public:
    PartitionType();
    virtual ~PartitionType();

    uint32_t getStartBlock() const { return mStartBlock; }
    void setStartBlock(uint32_t startBlock) { mStartBlock = startBlock; }
    uint32_t getNbBlocks() const { return mNbBlocks; }
    void setNbBlocks(uint32_t nbBlocks) { mNbBlocks = nbBlocks; }

    std::string getType() const { return mType; }
    // The type code written in decimal ("131" for 0x83).
    void setType(uint32_t code);
    void setType(const std::string& name) { mType = name; }

protected:
    uint32_t mStartBlock;
    uint32_t mNbBlocks;
    std::string mType;
};

// An extended partition: the entries of the extended boot record it leads to.
class ExtendedPartitionType : public PartitionType {
public:
    ExtendedPartitionType();
    ~ExtendedPartitionType() override;

    PartitionTypeList& getPartitionTypeList() { return mPartitions; }
    const PartitionTypeList& getPartitionTypeList() const { return mPartitions; }

private:
    PartitionTypeList mPartitions;
};

// Why a table that read may still not be taken for what it says: Linux, or another reader a
// disk meets, would read other partitions from the same sectors. `sector` is the table sector
// (0 or an extended boot record) where the difference shows.
enum class tableDoubt_e : uint8_t {
    None = 0,
    OtherLabel,      // sector 0 also reads as another kind of label (GPT, LDM, SGI, AIX) or as
                     // the boot sector of a file system (FAT, exFAT, NTFS)
    NestedTable,     // a partition of a type Linux reads a table of its own from (BSD, Solaris, ...)
    ExtendedType,    // an extended partition of a type other than 0x05 (0x0F, 0x85), which Linux follows
    EntryShape,      // an entry empty by its type but not by its size, or the reverse
    ChainShape,      // a chain Linux walks otherwise: two links in a record, a loop, a record outside
                     // the extended partition or with invalid boot indicators, too long a chain
    OutsideExtended, // a logical partition outside its extended partition
    Disagree,        // the partitions as Linux reads them are not those read here
};
struct tableDoubt_t {
    tableDoubt_e kind = tableDoubt_e::None;
    uint64_t sector = 0;
    explicit operator bool() const { return kind != tableDoubt_e::None; }
};

// A partition table read from a block device, one sector at a time.
class PartitionTable {
public:
    // The largest sector a table is read from. A device that claims larger blocks gets no
    // sector buffer (every read fails) rather than an allocation of the size it claims.
    static constexpr uint32_t kMaxSectorSize = 65536;

    // The device should already be open so that the sector buffer gets its real block size;
    // without a device, or when the device cannot tell, sectors are 512 bytes.
    explicit PartitionTable(VarnoIODevice::BaseIODevice* device);
    virtual ~PartitionTable();

    PartitionTable(const PartitionTable&) = delete;
    PartitionTable& operator=(const PartitionTable&) = delete;

    [[nodiscard]] virtual bool readPartitionTable() = 0;
    [[nodiscard]] virtual bool writePartitionTable() = 0;
    [[nodiscard]] virtual bool probe() = 0;
    [[nodiscard]] virtual bool writeSignature(uint8_t* sector) = 0;
    // Zeroes the buffer, then reads sector mCurrentSector into it. True only when exactly one
    // block came back.
    [[nodiscard]] virtual bool readSector();
    // Writes `count` blocks from `data` at `firstSector`: the number written, or -1 on failure.
    [[nodiscard]] virtual int64_t writeSector(int64_t firstSector, const uint8_t* data, uint32_t count);

    PartitionTypeList& getPartitionTypeList() { return mPartitions; }
    // The sectors the table itself was read from, in reading order: sector 0 and, for a table
    // with a chain, every record of it.
    virtual std::vector<uint64_t> getTableSectors() const { return {0}; }
    // After a read that succeeded: whether the table reads the same to every reader (none), or
    // the first difference found.
    virtual tableDoubt_t doubt() const { return {}; }
    // After a read: whether a sector of the table failed to read (the chain then ended there).
    virtual bool readFault() const { return false; }
    // Deletes every entry (extended ones with their nested entries).
    void clear();

    uint32_t getSectorSize() const { return mSectorSize; }

protected:
    uint32_t mSectorSize;
    std::vector<uint8_t> mSector;
    uint32_t mCurrentSector;
    VarnoIODevice::BaseIODevice* mDevice;
    PartitionTypeList mPartitions;
};

} // namespace VarnoFS
