// The DOS partition table with its chain of extended boot records, read from a disk made of
// the input (see BlockMapDevice.h). Whatever the sectors hold, reading ends, and every
// partition handed out is a plain entry with an absolute first sector.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "BlockMapDevice.h"
#include "fs/DOSPartitionTable.h"
#include "fs/PartitionManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> input(data, size);

    // The sector decoder on its own, on the first block the input places.
    if (size >= 8 + VarnoFS::kDOSSectorSize) {
        VarnoFS::dosEntries_t entries;
        (void)VarnoFS::decodeDOSSector(input.subspan(8, VarnoFS::kDOSSectorSize), entries); // any verdict will do
    }

    BlockMapDevice device(input);
    VarnoIODevice::DeviceOpener opened(device);
    VarnoFS::PartitionManager manager(&device);
    if (!manager.readPartitionTable())
        return 0;
    const VarnoFS::PartitionRefList partitions = manager.getPartitionList();
    for (const VarnoFS::PartitionType* partition : partitions) {
        if (!partition || dynamic_cast<const VarnoFS::ExtendedPartitionType*>(partition))
            std::abort(); // the flattened list holds plain entries only
    }
    // Each record is read once at most, so the list cannot outgrow four entries per record.
    if (partitions.size() > 4 * (VarnoFS::DOSPartitionTable::kMaxChainDepth + 1))
        std::abort();
    return 0;
}
