// The verified write: a write counts only once it reads back, and the bytes of a block it covers
// in part keep what the device held, whatever one read returns.
#include <gtest/gtest.h>

#include <functional>

#include "iodevice/VerifiedWrite.h"
#include "recording_device.h"

using VarnoIODevice::verifyError_e;
using VarnoIODevice::VerifiedWriter;
using VarnoIODevice::writeCheck_t;

namespace {

// A device of 8 blocks of 512 bytes whose reads and writes can be made to lie.
class LyingDevice : public RecordingDevice {
public:
    LyingDevice() : RecordingDevice(512, 8) { (void)openDevice(); }

    bool readBlocks(uint64_t start, uint32_t count, void* dst, uint32_t* got) override
    {
        if (!RecordingDevice::readBlocks(start, count, dst, got))
            return false;
        ++readsSeen;
        if (corruptRead && corruptRead(readsSeen, count))
            static_cast<uint8_t*>(dst)[size_t(count) * 512 / 2] ^= 0xFF; // the transfer's middle byte
        return true;
    }
    bool writeBlocks(uint64_t start, uint32_t count, const void* src, uint32_t* put) override
    {
        if (dropWrites) {
            requests.push_back({true, start, count});
            if (put)
                *put = count;
            return true;
        }
        if (!RecordingDevice::writeBlocks(start, count, src, put))
            return false;
        if (smear >= 0)
            mData[size_t(smear)] ^= 0x01; // a write that spoils a byte it was not given
        return true;
    }

    std::function<bool(int read, uint32_t count)> corruptRead; // which reads come back changed
    bool dropWrites = false;
    int smear = -1;
    int readsSeen = 0;
};

struct Case {
    const char* name;
    uint64_t offset;
    uint32_t length;
    std::function<void(LyingDevice&)> fault;
    verifyError_e error;
    uint64_t block;       // where it failed
    bool nothingWritten;  // no write request reached the device
};

} // namespace

TEST(VerifiedWrite, AWriteCountsOnlyWhenTheDeviceHoldsItAndNothingBesideChanged)
{
    const auto always = [](int, uint32_t) { return true; };
    const std::vector<Case> cases = {
        {"whole blocks", 1024, 1024, {}, verifyError_e::None, 0, false},
        {"head and tail of three blocks", 700, 1000, {}, verifyError_e::None, 0, false},
        {"inside one block", 10, 20, {}, verifyError_e::None, 0, false},
        {"the last block in part", 7 * 512, 68, {}, verifyError_e::None, 0, false},
        // One wrong read among right ones is outvoted: the merge takes the bytes two reads agree on.
        {"one wrong read", 7 * 512, 68, [](LyingDevice& d) { d.corruptRead = [](int read, uint32_t) { return read == 1; }; },
         verifyError_e::None, 0, false},
        // Wrong in every read of one shape (a bridge's buffer): never two reads alike, nothing written.
        {"every one-block read wrong", 7 * 512, 68,
         [](LyingDevice& d) { d.corruptRead = [](int, uint32_t count) { return count == 1; }; },
         verifyError_e::ReadsDisagree, 7, true},
        {"every read wrong", 512 + 10, 20, [&](LyingDevice& d) { d.corruptRead = always; }, verifyError_e::ReadsDisagree, 1,
         true},
        {"whole blocks read back wrong", 1024, 1024, [&](LyingDevice& d) { d.corruptRead = always; },
         verifyError_e::ReadBackDiffers, 3, false},
        {"acknowledged and not stored", 1024, 100, [](LyingDevice& d) { d.dropWrites = true; },
         verifyError_e::ReadBackDiffers, 2, false},
        {"a neighbour spoilt", 1024, 100, [](LyingDevice& d) { d.smear = 1024 + 300; }, verifyError_e::OthersChanged, 2,
         false},
        {"past the end", 7 * 512 + 500, 100, {}, verifyError_e::WriteFailed, 7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LyingDevice device;
        if (c.fault)
            c.fault(device);
        const std::vector<uint8_t> before = device.mData;
        std::vector<uint8_t> bytes(c.length);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(0xA5 ^ i);
        VerifiedWriter writer(device);
        const writeCheck_t written = writer.write(c.offset, c.length, bytes.data());
        EXPECT_EQ(written.error, c.error);
        if (c.error != verifyError_e::None) {
            EXPECT_EQ(written.block, c.block);
            EXPECT_FALSE(written);
        } else {
            EXPECT_TRUE(written);
        }
        const bool wrote = std::any_of(device.requests.begin(), device.requests.end(), [](const Req& r) { return r.write; });
        EXPECT_EQ(wrote, !c.nothingWritten);
        if (c.nothingWritten) {
            EXPECT_EQ(device.mData, before);
        }
        if (c.error == verifyError_e::None) {
            // The range holds the bytes, every other byte of the device what it held.
            std::vector<uint8_t> expected = before;
            std::copy(bytes.begin(), bytes.end(), expected.begin() + ptrdiff_t(c.offset));
            EXPECT_EQ(device.mData, expected);
        }
    }
}

// Whole blocks go out as they are, in one write and one read back; a partial block costs two
// reads before it, one of them with a neighbour.
TEST(VerifiedWrite, RequestsOfAWrite)
{
    LyingDevice whole;
    std::vector<uint8_t> bytes(1536, 0x11);
    ASSERT_TRUE(VarnoIODevice::writeVerified(whole, 512, 1536, bytes.data()));
    EXPECT_EQ(whole.requests, (std::vector<Req>{{true, 1, 3}, {false, 1, 3}}));

    LyingDevice tail;
    ASSERT_TRUE(VarnoIODevice::writeVerified(tail, 512, 600, bytes.data()));
    EXPECT_EQ(tail.requests, (std::vector<Req>{{false, 2, 1}, {false, 2, 2}, {true, 1, 2}, {false, 1, 2}}));
}
