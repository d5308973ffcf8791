#include "pellix/PellixFactory.h"

#include <algorithm>

#include "pellix/PellixMap.h"

namespace VarnoPellix {

namespace {

constexpr uint64_t kBlock = 512;
constexpr uint32_t kAlign = uint32_t(kFactoryMiB / kBlock); // partitions start on 1 MiB
constexpr uint32_t kSmallPartition = 4 * kAlign;            // boot, kernel, ConfLog, LogOn
constexpr uint32_t kMinRootFS = 24 * kAlign;
constexpr uint32_t kMaxRootFS = 512 * kAlign;

static_assert(dottedQuad(kFactoryAddress) == 0xC0A80164u, "the factory address is 192.168.1.100");

} // namespace

bool factoryLayout(uint64_t size, FactoryLayout& layout)
{
    if (size < kMinFactoryImageSize || size > kMaxFactoryImageSize || size % kBlock != 0)
        return false;
    const uint64_t total = size / kBlock;
    FactoryLayout l;
    l.totalBlocks = total;

    PellixMap map;
    map.resetMap();
    l.netConfFirst = map.getPartitionBoundaries(bnNetConf)->firstBlock;
    l.netConfLast = map.getPartitionBoundaries(bnNetConf)->lastBlock;
    l.userDBFirst = map.getPartitionBoundaries(bnUserDB)->firstBlock;
    l.userDBLast = map.getPartitionBoundaries(bnUserDB)->lastBlock;

    // The root file system grows with the disk (a quarter of it, within bounds); the data
    // partition takes whatever is left.
    const uint64_t quarter = (total / 4) / kAlign * kAlign;
    const uint32_t rootFS = uint32_t(std::clamp<uint64_t>(quarter, kMinRootFS, kMaxRootFS));

    uint64_t at = kAlign;
    auto primary = [&](int i, uint32_t blocks) {
        l.partitions[i] = {uint32_t(at), blocks, false};
        at += blocks;
    };
    primary(0, kSmallPartition);
    primary(1, kSmallPartition);
    primary(2, rootFS);

    // Each logical partition follows its extended boot record by one alignment step.
    l.extendedFirst = uint32_t(at);
    l.extendedBlocks = uint32_t(total - at);
    auto logical = [&](int i, uint64_t blocks) {
        l.extendedRecords.push_back(uint32_t(at));
        l.partitions[i] = {uint32_t(at + kAlign), uint32_t(blocks), true};
        at += kAlign + blocks;
    };
    logical(3, kSmallPartition);
    logical(4, kSmallPartition);
    const uint64_t dataFirst = at + kAlign;
    if (dataFirst >= total)
        return false;
    logical(5, total - dataFirst);
    layout = l;
    return true;
}

} // namespace VarnoPellix
