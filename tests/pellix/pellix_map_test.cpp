/*
 * Checks PellixMap byte by byte against 512-byte sectors: readMap accepts one only by its last
 * four bytes, and writeMap gives back every byte it read. Slots are addressed by byte offset, each
 * holding a first and an inclusive last block as 32-bit little-endian numbers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pellix/PellixMap.h"

using namespace VarnoPellix;

namespace {

TEST(PellixMapTest, DefaultMapBytes)
{
    PellixMap map;
    map.resetMap();
    // Filled with 0xEE so that a byte writeMap skipped would show up.
    std::vector<uint8_t> sector(512, 0xEE);
    map.writeMap(sector.data());
    std::vector<uint8_t> expected(512, 0);
    expected[16] = 2;
    expected[20] = 2;
    expected[24] = 3;
    expected[28] = 63;
    expected[510] = 0x6A;
    expected[511] = 0xA6;
    EXPECT_EQ(sector, expected);
    EXPECT_TRUE(map.hasSignature());
}

TEST(PellixMapTest, SignatureDecidesTheRead)
{
    std::vector<uint8_t> sector(512, 0);
    PellixMap map;
    EXPECT_FALSE(map.readMap(nullptr));
    EXPECT_FALSE(map.readMap(sector.data()));
    for (auto sig : std::vector<std::vector<uint8_t>>{{0, 0, 0x6A, 0xA6}, {0xA6, 0x6A, 0, 0}, {0, 0, 0x6A, 0xA7}}) {
        std::copy(sig.begin(), sig.end(), sector.begin() + 508);
        EXPECT_EQ(map.readMap(sector.data()), sig[3] == 0xA6 && sig[2] == 0x6A && sig[0] == 0);
    }
}

TEST(PellixMapTest, SlotsAreLittleEndianAndRoundTrip)
{
    std::vector<uint8_t> sector(512, 0);
    for (size_t i = 0; i < 508; ++i)
        sector[i] = uint8_t(i * 13);
    sector[508] = 0;
    sector[509] = 0;
    sector[510] = 0x6A;
    sector[511] = 0xA6;
    PellixMap map;
    ASSERT_TRUE(map.readMap(sector.data()));
    const partitionBoundaries_t* conf = map.getPartitionBoundaries(bnNetConf);
    ASSERT_NE(conf, nullptr);
    // The bytes are 13 * i modulo 256, so neighbours differ and a wrong byte order shows: offsets
    // 16 to 19 hold D0, DD, EA, F7 and read as 0xF7EADDD0.
    EXPECT_EQ(conf->firstBlock, uint32_t(sector[16]) | uint32_t(sector[17]) << 8 | uint32_t(sector[18]) << 16 |
                                    uint32_t(sector[19]) << 24);
    std::vector<uint8_t> out(512, 0);
    map.writeMap(out.data());
    EXPECT_EQ(out, sector); // the unused bytes too
    map.writeMap(nullptr);  // nothing to write to: no effect
}

TEST(PellixMapTest, NamedSlotsOnly)
{
    PellixMap map;
    EXPECT_EQ(map.getPartitionBoundaries(boundaryName_e(4)), nullptr);
    EXPECT_EQ(map.getPartitionBoundaries(boundaryName_e(32)), nullptr);
    partitionBoundaries_t slot{100, 199};
    map.setPartitionBoundaries(bnOffset8, &slot);
    // Offset 12 is the second half of slot 8, not a slot, so the call has no effect; otherwise
    // out[12] would be 100 instead of 199.
    map.setPartitionBoundaries(boundaryName_e(12), &slot);
    map.setPartitionBoundaries(bnUserDB, nullptr);
    std::vector<uint8_t> out(512, 0xEE);
    map.writeMap(out.data());
    EXPECT_EQ(out[8], 100);
    EXPECT_EQ(out[12], 199);
    EXPECT_EQ(out[24], 0);
    EXPECT_EQ(map.getPartitionBoundaries(bnOffset0)->lastBlock, 0u);
    map.resetMap();
    // Clears the signature too, unlike resetMap.
    map.clearMap();
    map.writeMap(out.data());
    EXPECT_EQ(out, std::vector<uint8_t>(512, 0));
}

} // namespace
