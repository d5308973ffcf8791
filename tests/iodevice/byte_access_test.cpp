/*
 * Checks how byte-addressed reads and writes turn into block requests on a device with 512-byte
 * blocks. RecordingDevice logs the block requests it receives in requests and keeps its contents
 * in mData, so a test can compare both the requests made and the bytes moved. Transfers succeed
 * only between openDevice and closeDevice, and opens are counted, so each must be matched by a
 * close. The last tests pin what the getters and the scratch block do outside an open period, and
 * what happens when a device is destroyed with opens left over.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "recording_device.h"
#include "sdk/varnoassert.h"

using Req = RecordingDevice::Request;

namespace {

// One row of the read table. An expected entry reads {write, first block, block count}, so {false,
// 1, 3} is a single read of blocks 1 to 3.
struct ReadCase {
    const char* name;
    uint64_t offset;
    uint32_t size;
    bool refuseZero;
    std::vector<Req> expected;
};

// GoogleTest finds this by argument lookup and prints the row's name in failure messages instead
// of a dump of its bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ByteReads : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ByteReads, MakeExactlyTheseBlockRequests)
{
    const ReadCase& c = GetParam();
    RecordingDevice dev(512, 16);
    dev.refuseZero = c.refuseZero;
    ASSERT_TRUE(dev.openDevice());
    // At least one byte, so that data() is a usable pointer in the zero_bytes row too.
    std::vector<uint8_t> out(std::max<uint32_t>(c.size, 1), 0xEE);
    // Starts at a value no row expects, so the zero_bytes row passes only if the count is really
    // set to 0.
    uint32_t count = 12345;
    ASSERT_TRUE(dev.readBytes(c.offset, c.size, out.data(), &count));
    EXPECT_EQ(count, c.size);
    EXPECT_EQ(dev.requests, c.expected);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + c.size, dev.mData.begin() + c.offset));
    dev.closeDevice();
}

// In head_whole_tail, bytes 300 to 1299 split into 212 bytes from the end of block 0, all 512 of
// block 1 and 276 from the start of block 2: 212 + 512 + 276 = 1000.
INSTANTIATE_TEST_SUITE_P(
    Cases, ByteReads,
    ::testing::Values(
        ReadCase{"head_only", 10, 20, false, {{false, 0, 1}}},
        ReadCase{"aligned_blocks_one_request", 512, 1536, false, {{false, 1, 3}}},
        ReadCase{"head_whole_tail", 300, 1000, false, {{false, 0, 1}, {false, 1, 1}, {false, 2, 1}}},
        ReadCase{"tail_only", 0, 100, false, {{false, 0, 1}}},
        ReadCase{"tail_only_no_zero_block_requests", 0, 100, true, {{false, 0, 1}}},
        ReadCase{"zero_bytes", 700, 0, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ByteAccess, PartialWriteRewritesOnlyTheRequestedBytes)
{
    RecordingDevice dev(512, 4);
    const std::vector<uint8_t> before = dev.mData;
    ASSERT_TRUE(dev.openDevice());
    std::vector<uint8_t> in(20, 0xAB);
    uint32_t count = 0;
    ASSERT_TRUE(dev.writeBytes(10, 20, in.data(), &count));
    EXPECT_EQ(count, 20u);
    // Blocks move whole, so block 0 is read first to keep the bytes around 10 to 29, then written
    // back with the new bytes merged in.
    EXPECT_EQ(dev.requests, (std::vector<Req>{{false, 0, 1}, {true, 0, 1}}));
    for (size_t i = 0; i < dev.mData.size(); ++i) {
        if (i >= 10 && i < 30)
            EXPECT_EQ(dev.mData[i], 0xAB) << i;
        else
            EXPECT_EQ(dev.mData[i], before[i]) << i;
    }
    dev.closeDevice();
}

TEST(ByteAccess, WriteAcrossBlocksReadsBothPartialBlocksFirst)
{
    RecordingDevice dev(512, 4);
    const std::vector<uint8_t> before = dev.mData;
    ASSERT_TRUE(dev.openDevice());
    std::vector<uint8_t> in(1000);
    // The values wrap at 256, so data shifted by a few bytes would not compare equal.
    std::iota(in.begin(), in.end(), 0);
    ASSERT_TRUE(dev.writeBytes(300, 1000, in.data()));
    // The write ends at byte 1300, which is 276 bytes into block 2. Block 1 is covered completely
    // and needs no read first.
    EXPECT_EQ(dev.requests, (std::vector<Req>{{false, 0, 1}, {true, 0, 1}, {true, 1, 1},
                                              {false, 2, 1}, {true, 2, 1}}));
    EXPECT_TRUE(std::equal(in.begin(), in.end(), dev.mData.begin() + 300));
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 300, dev.mData.begin()));
    EXPECT_TRUE(std::equal(before.begin() + 1300, before.end(), dev.mData.begin() + 1300));
    dev.closeDevice();
}

TEST(ByteAccess, ShortWholeBlockReadSucceedsWithShortCount)
{
    RecordingDevice dev(512, 16);
    dev.shortReadBlocks = 2;
    ASSERT_TRUE(dev.openDevice());
    // Starting at byte 512 there is no partial head: four whole blocks, then a 100-byte tail that
    // the short read keeps from being requested.
    std::vector<uint8_t> out(4 * 512 + 100);
    uint32_t count = 0;
    ASSERT_TRUE(dev.readBytes(512, uint32_t(out.size()), out.data(), &count));
    EXPECT_EQ(count, 2u * 512);
    EXPECT_EQ(dev.requests, (std::vector<Req>{{false, 1, 4}})); // no tail after a short read
    dev.closeDevice();
}

TEST(ByteAccess, ClosedDeviceAndBufferMisuse)
{
    RecordingDevice dev(512, 4);
    uint8_t buf[16];
    uint32_t count = 777;
    // Closed: a failure, nothing moved, the caller's count untouched.
    EXPECT_FALSE(dev.readBytes(0, 16, buf, &count));
    EXPECT_FALSE(dev.writeBytes(0, 16, buf, &count));
    EXPECT_EQ(count, 777u);
    EXPECT_TRUE(dev.requests.empty());

    ASSERT_TRUE(dev.openDevice());
    EXPECT_FALSE(dev.readOrWriteBytes(0, 16, buf, buf, &count));          // both buffers
    EXPECT_FALSE(dev.readOrWriteBytes(0, 16, nullptr, nullptr, &count));  // neither
    EXPECT_EQ(count, 777u);
    EXPECT_TRUE(dev.readBytes(0, 16, buf, nullptr)); // the out-count is optional
    dev.closeDevice();
}

TEST(ByteAccess, OpenCountingGettersAndScratchBlock)
{
    RecordingDevice dev(512, 4);
    // Both start nonzero to show that the failing getters set their outputs to 0.
    uint64_t n = 9;
    uint32_t bs = 9;
    EXPECT_FALSE(dev.getNbBlocks(n));
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(dev.getBlockSize(bs));
    EXPECT_EQ(bs, 0u);
    EXPECT_EQ(dev.getOneBlockBuffer(), nullptr);

    ASSERT_TRUE(dev.openDevice());
    ASSERT_TRUE(dev.openDevice());
    uint64_t size = 0;
    EXPECT_TRUE(dev.getSize(size));
    EXPECT_EQ(size, 2048u);
    uint8_t* scratch = dev.getOneBlockBuffer();
    ASSERT_NE(scratch, nullptr);
    EXPECT_EQ(dev.getOneBlockBuffer(), scratch); // reused for the whole open period
    // The result tells whether the device is still open after the call, so false from the last
    // matching close is no error.
    EXPECT_TRUE(dev.closeDevice());              // still open once
    EXPECT_FALSE(dev.closeDevice());             // now closed
    EXPECT_FALSE(dev.closeDevice());             // closing a closed device stays false
    EXPECT_EQ(dev.openCount(), 0u);
    EXPECT_FALSE(dev.getSize(size));
}

TEST(ByteAccessDeathTest, DestroyingDeviceWithOpensLeftOverStops)
{
    // The statement runs in a child process, so the abort does not end the test run. The pattern
    // is a regular expression, hence the escaped parenthesis. The condition it quotes accepts a
    // count of one, so more than one open has to be left over.
    EXPECT_DEATH(
        {
            auto* dev = new RecordingDevice(512, 1);
            // Three opens, left over on purpose.
            (void)dev->openDevice();
            (void)dev->openDevice();
            (void)dev->openDevice();
            delete dev;
        },
        "mOpenCount <= 1\\), file source/BaseIODevice");
}

} // namespace
