#pragma once

#include <cstdint>

namespace VarnoPellix {

constexpr uint32_t kPellixMapSignature = 0xA66A0000; // bytes 00 00 6A A6 at 508
constexpr uint32_t kPellixMapSize = 512;

// One map slot: an area's first and last block (inclusive).
struct partitionBoundaries_t {
    uint32_t firstBlock;
    uint32_t lastBlock;
};

// A slot named by its byte offset in the map sector.
enum boundaryName_e {
    bnOffset0 = 0,
    bnOffset8 = 8,
    bnNetConf = 16,
    bnUserDB = 24,
};

// The map sector at block 1: four slots of little-endian block numbers and a signature. The
// slots are held in host order; readMap and writeMap convert.
class PellixMap {
public:
    PellixMap();
    ~PellixMap();

    // Loads 512 bytes. True exactly when the signature is there; false without a sector.
    [[nodiscard]] bool readMap(const uint8_t* sector);
    // Stores the 512-byte image into `sector` when one is given.
    void writeMap(uint8_t* sector) const;

    // The named slot inside the map, or nullptr for another value.
    partitionBoundaries_t* getPartitionBoundaries(boundaryName_e name);
    // Copies both numbers into the named slot; another name or no slot does nothing.
    void setPartitionBoundaries(boundaryName_e name, const partitionBoundaries_t* slot);

    // All 512 bytes zero (no signature).
    void clearMap();
    // Network configuration at block 2, user database at blocks 3 to 63, signature, zeros.
    void resetMap();

    bool hasSignature() const { return mSignature == kPellixMapSignature; }

private:
    partitionBoundaries_t mSlots[4];
    uint8_t mUnused[476];
    uint32_t mSignature;
};

static_assert(sizeof(PellixMap) == kPellixMapSize, "the map is one sector");

} // namespace VarnoPellix
