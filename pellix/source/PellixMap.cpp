/*
 * Holds the map sector in host order and converts it to and from its 512-byte little-endian image.
 * readMap and writeMap carry the unused bytes along, so a sector that is read and written back
 * unchanged keeps its content. The slots are reached by their byte offset through
 * getPartitionBoundaries.
 */
#include "pellix/PellixMap.h"

#include <cstring>

#include "sdk/byteorder.h"

namespace VarnoPellix {

namespace {

constexpr size_t kUnusedOffset = 32;
// The four 8-byte slots end at 32, and 476 unused bytes lead up to this offset.
constexpr size_t kSignatureOffset = 508;

} // namespace

PellixMap::PellixMap()
{
    clearMap();
}

PellixMap::~PellixMap() = default;

bool PellixMap::readMap(const uint8_t* sector)
{
    if (!sector)
        return false;
    for (int i = 0; i < 4; ++i) {
        mSlots[i].firstBlock = VarnoSDK::loadLE32(sector + 8 * i);
        mSlots[i].lastBlock = VarnoSDK::loadLE32(sector + 8 * i + 4);
    }
    std::memcpy(mUnused, sector + kUnusedOffset, sizeof mUnused);
    mSignature = VarnoSDK::loadLE32(sector + kSignatureOffset);
    // The fields are already loaded here, so a false result for a wrong signature still replaces
    // the old content; a null sector leaves it alone.
    return hasSignature();
}

void PellixMap::writeMap(uint8_t* sector) const
{
    if (!sector)
        return;
    for (int i = 0; i < 4; ++i) {
        VarnoSDK::storeLE32(sector + 8 * i, mSlots[i].firstBlock);
        VarnoSDK::storeLE32(sector + 8 * i + 4, mSlots[i].lastBlock);
    }
    std::memcpy(sector + kUnusedOffset, mUnused, sizeof mUnused);
    VarnoSDK::storeLE32(sector + kSignatureOffset, mSignature);
}

partitionBoundaries_t* PellixMap::getPartitionBoundaries(boundaryName_e name)
{
    switch (name) {
    case bnOffset0:
    case bnOffset8:
    case bnNetConf:
    case bnUserDB:
        // Each slot takes 8 bytes, so the offset divided by 8 is the index: 24 gives slot 3. The
        // pointer leads into this map, and writing through it changes the map.
        return &mSlots[name / 8];
    }
    return nullptr;
}

void PellixMap::setPartitionBoundaries(boundaryName_e name, const partitionBoundaries_t* slot)
{
    partitionBoundaries_t* target = getPartitionBoundaries(name);
    if (target && slot)
        *target = *slot;
}

void PellixMap::clearMap()
{
    std::memset(mSlots, 0, sizeof mSlots);
    std::memset(mUnused, 0, sizeof mUnused);
    mSignature = 0;
}

void PellixMap::resetMap()
{
    // Clears the first two slots and the unused bytes, which the lines below do not set.
    clearMap();
    mSlots[bnNetConf / 8] = {2, 2};
    mSlots[bnUserDB / 8] = {3, 63};
    mSignature = kPellixMapSignature;
}

} // namespace VarnoPellix
