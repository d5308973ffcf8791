/*
 * Checks the MD5 helpers against published digests and the CRC-8 functions against their table and
 * a standard check value. The MD5 cases take both forms of the result, the raw 16 bytes and the
 * hexadecimal text.
 */
#include <gtest/gtest.h>

#include "sdk/crc8.h"
#include "sdk/md5.h"

using namespace VarnoSDK;

TEST(MD5, KnownDigests)
{
    struct Case {
        // A std::string, because the "a\0b" case carries its length of 3 past the embedded zero.
        std::string input;
        const char* hex;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b"},
    };
    for (const auto& c : cases) {
        std::string digest, hex;
        EXPECT_TRUE(md5_digest(c.input, digest));
        EXPECT_EQ(digest.size(), 16u);
        EXPECT_TRUE(md5_sum(c.input, hex));
        EXPECT_EQ(hex, c.hex);
    }
}

TEST(MD5, DigestContainingZeroByteKeepsSixteenBytes)
{
    // Search a few inputs for one whose digest has a zero byte; the binary string must keep it.
    for (int i = 0; i < 1000; ++i) {
        std::string digest;
        md5_digest(std::to_string(i), digest);
        if (digest.find('\0') != std::string::npos) {
            EXPECT_EQ(digest.size(), 16u);
            std::string hex;
            md5_sum(std::to_string(i), hex);
            EXPECT_EQ(hex.size(), 32u);
            return;
        }
    }
    FAIL() << "no digest with a zero byte found";
}

TEST(CRC8, MaximCheckValueAndTable)
{
    // Single characters rather than a string literal, so sizeof gives 9 with no terminator in the
    // sum.
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(evalCRC(check, sizeof check), 0xA1); // CRC-8/MAXIM check value
    EXPECT_EQ(ArrayCrc8[0], 0x00);
    EXPECT_EQ(ArrayCrc8[1], 0x5E);
    EXPECT_EQ(ArrayCrc8[255], 0x35);
    EXPECT_EQ(CRC8(0x00, 0x01), 0x5E);
    // With no bytes to process, the initial value 0 comes back.
    EXPECT_EQ(evalCRC(check, 0), 0x00);
}
