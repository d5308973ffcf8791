/*
 * Keeps at most one DOS table for a device and flattens its tree of entries into a list of
 * pointers, which stay valid only while the table and its entries do.
 */
#include "fs/PartitionManager.h"

#include "fs/DOSPartitionTable.h"

namespace VarnoFS {

PartitionManager::PartitionManager(VarnoIODevice::BaseIODevice* device) : mDevice(device) {}

PartitionManager::~PartitionManager() = default;

bool PartitionManager::readPartitionTable()
{
    if (mTable)
        return true;
    auto table = std::make_unique<DOSPartitionTable>(mDevice);
    // A failed probe drops the local table and leaves mTable empty, so the next call probes the
    // device again.
    if (!table->probe())
        return false;
    mTable = std::move(table);
    return mTable->readPartitionTable();
}

PartitionRefList PartitionManager::getPartitionList() const
{
    PartitionRefList flat;
    if (mTable)
        getFlattenPartitionList(mTable->getPartitionTypeList(), flat);
    return flat;
}

void PartitionManager::getFlattenPartitionList(const PartitionTypeList& input, PartitionRefList& output)
{
    for (const auto& entry : input) {
        if (!entry)
            continue;
        // An extended entry with nothing inside adds nothing to the output.
        if (auto* extended = dynamic_cast<const ExtendedPartitionType*>(entry.get()))
            getFlattenPartitionList(extended->getPartitionTypeList(), output);
        else
            output.push_back(entry.get());
    }
}

} // namespace VarnoFS
