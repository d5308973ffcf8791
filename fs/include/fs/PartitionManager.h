#pragma once

#include <memory>

#include "fs/PartitionTable.h"

namespace VarnoFS {

// Reads the partition table of a device once and hands out its partitions.
class PartitionManager {
public:
    explicit PartitionManager(VarnoIODevice::BaseIODevice* device);
    ~PartitionManager();

    PartitionManager(const PartitionManager&) = delete;
    PartitionManager& operator=(const PartitionManager&) = delete;

    // True at once when a table was already read. Otherwise probes for a DOS table (false,
    // no table kept, when there is none) and reads it.
    [[nodiscard]] bool readPartitionTable();
    PartitionTable* getPartitionTable() const { return mTable.get(); }
    // The table's partitions, extended ones replaced by what they contain, depth first. The
    // entries stay owned by the table. Empty when there is no table.
    PartitionRefList getPartitionList() const;

    // Appends to `output`, depth first, every entry of `input` that is not an extended
    // partition, descending into extended ones instead. Absent entries are skipped.
    static void getFlattenPartitionList(const PartitionTypeList& input, PartitionRefList& output);

private:
    std::unique_ptr<PartitionTable> mTable;
    VarnoIODevice::BaseIODevice* mDevice;
};

} // namespace VarnoFS
