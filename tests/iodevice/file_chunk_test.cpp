/*
 * Checks two devices: FileIODevice, which treats a file as a disk of fixed size, and
 * ChunkIODevice, which exposes a window of a parent device in blocks or in bytes. Temporary files
 * show what reached the disk, while a RecordingDevice parent shows which requests a window passed
 * on after adding its start and clipping at its end. Opens are counted, and a window holds its
 * parent open only while it is open itself. A recurring theme is the edge of the device: partial
 * last blocks, transfers at or past the end, and sums that would wrap.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "iodevice/ChunkIODevice.h"
#include "iodevice/FileIODevice.h"
#include "recording_device.h"
#include "pattern_bytes.h"
#include "support/temp_dir.h"

using namespace VarnoIODevice;
using VarnoSDK::SmartPtr;
using Req = RecordingDevice::Request;

namespace {

TEST(FileIODevice, PartialLastBlockCountsAsABlockAndLeavesTheRestAlone)
{
    TempFile file(patternBytes(1000));
    FileIODevice dev(file.path(), 512);
    ASSERT_TRUE(dev.openDevice());
    uint64_t blocks = 0;
    ASSERT_TRUE(dev.getNbBlocks(blocks));
    // 1000 bytes are one full block and 488 bytes of a second, so the count is rounded up.
    EXPECT_EQ(blocks, 2u);

    // The filler reveals whether a read touches the buffer beyond the file's data.
    std::vector<uint8_t> out(1024, 0x5A);
    uint32_t got = 0;
    ASSERT_TRUE(dev.readBlocks(0, 2, out.data(), &got));
    // The partial block counts as a whole one, so the caller cannot tell from got that the last 24
    // bytes of the buffer were not filled.
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 1000), patternBytes(1000));
    for (size_t i = 1000; i < 1024; ++i)
        EXPECT_EQ(out[i], 0x5A);

    uint32_t bytes = 99;
    EXPECT_TRUE(dev.readBytes(1000, 10, out.data(), &bytes)); // at the end: nothing, success
    EXPECT_EQ(bytes, 0u);
    dev.closeDevice();
}

TEST(FileIODevice, AnImageIsADiskOfFixedSizeWritesPastItsEndFail)
{
    // A 1000-byte file in 512-byte blocks: two blocks, the second a partial one.
    struct Case {
        const char* name;
        bool blocks; // a block write, else a byte write
        uint64_t at;  // block or byte
        uint32_t count;
        bool written;
    } cases[] = {
        {"bytes ending at the end", false, 990, 10, true},
        {"all the bytes", false, 0, 1000, true},
        {"nothing at the end", false, 1000, 0, true},
        {"bytes straddling the end", false, 995, 10, false},
        {"bytes at the end", false, 1000, 10, false},
        {"bytes past the end", false, 1100, 10, false},
        {"the first block", true, 0, 1, true},
        {"the partial last block filled out", true, 1, 1, false},
        {"a block past the end", true, 2, 1, false},
    };
    for (const Case& c : cases) {
        TempFile file(patternBytes(1000));
        FileIODevice dev(file.path(), 512);
        ASSERT_TRUE(dev.openDevice());
        // The count is in blocks or bytes depending on the row, so block rows need 512 bytes for
        // each unit.
        const std::vector<uint8_t> in(c.blocks ? c.count * 512 : c.count, 0xC3);
        uint32_t put = 77;
        const bool ok = c.blocks ? dev.writeBlocks(c.at, c.count, in.data(), &put)
                                 : dev.writeBytes(c.at, c.count, in.data(), &put);
        EXPECT_EQ(ok, c.written) << c.name;
        // The out-count is checked for successful writes only; for refused ones this test leaves
        // its value open.
        if (c.written) {
            EXPECT_EQ(put, c.count) << c.name;
        }
        // Checked after refused and accepted writes alike: neither may make the file grow into a
        // third block.
        uint64_t blocks = 0;
        ASSERT_TRUE(dev.getNbBlocks(blocks));
        EXPECT_EQ(blocks, 2u) << c.name;
        dev.closeDevice();
        // A refused write must leave the whole file as it was. For 10 bytes at 995, even the five
        // that would fit are not written. Block 1 spans bytes 512 to 1023, so writing it in full
        // is refused because it would pass byte 1000.
        std::vector<uint8_t> expected = patternBytes(1000);
        if (c.written) {
            const uint64_t first = c.blocks ? c.at * 512 : c.at;
            std::fill(expected.begin() + long(first), expected.begin() + long(first + in.size()), 0xC3);
        }
        EXPECT_EQ(file.contents(), expected) << c.name;
    }
}

TEST(FileIODevice, ReadOnlyReadsAFileAndNeverWritesIt)
{
    TempFile file(patternBytes(1000));
    // With a block size of 1, the block calls below count in bytes.
    FileIODevice dev(file.path(), 1, FileIODevice::Access::ReadOnly);
    ASSERT_TRUE(dev.openDevice());
    uint64_t size = 0;
    ASSERT_TRUE(dev.getSize(size));
    EXPECT_EQ(size, 1000u);
    std::vector<uint8_t> out(1000);
    uint32_t got = 0;
    ASSERT_TRUE(dev.readBlocks(0, 1000, out.data(), &got));
    EXPECT_EQ(got, 1000u);
    EXPECT_EQ(out, patternBytes(1000));

    const std::vector<uint8_t> in(10, 0xC3);
    uint32_t put = 77;
    EXPECT_FALSE(dev.writeBytes(0, 10, in.data(), &put));
    EXPECT_FALSE(dev.writeBlocks(0, 10, in.data(), &put));
    // Refused writes leave the caller's count alone instead of setting it to 0.
    EXPECT_EQ(put, 77u);
    dev.closeDevice();
    EXPECT_EQ(file.contents(), patternBytes(1000));
}

TEST(FileIODevice, ReadOnlyOpensOnlyARegularFile)
{
    TempFile file(patternBytes(10));
    const std::string fifo = file.path() + ".fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The error column is what lastError() must give after the open. A plain read-only open() of a
    // folder or a pipe can succeed, so those two rows pin the codes a caller gets for the refusal.
    struct Case {
        const char* name;
        std::string path;
        bool opens;
        int error;
    } cases[] = {
        {"a file", file.path(), true, 0},
        {"a folder", "/", false, EISDIR},
        {"a pipe", fifo, false, EINVAL},
        {"nothing", file.path() + ".missing", false, ENOENT},
    };
    for (const Case& c : cases) {
        // A pipe with no writer would hold a blocking open: this one never blocks.
        const int keeper = c.path == fifo ? ::open(fifo.c_str(), O_RDWR | O_NONBLOCK) : -1;
        FileIODevice dev(c.path, 1, FileIODevice::Access::ReadOnly);
        EXPECT_EQ(dev.openDevice(), c.opens) << c.name;
        EXPECT_EQ(dev.lastError(), c.error) << c.name;
        EXPECT_EQ(dev.isOpen(), c.opens) << c.name;
        if (c.opens)
            dev.closeDevice();
        // The keeper is closed only after the device has been tried, since it supplies the writer
        // during that open.
        if (keeper >= 0)
            ::close(keeper);
    }
    ::unlink(fifo.c_str());
}

TEST(FileIODevice, FailedOpensLeaveTheDeviceClosed)
{
    TempFile file(patternBytes(10));
    // A block size of 0 is refused although the file itself exists.
    FileIODevice zeroBlock(file.path(), 0);
    EXPECT_FALSE(zeroBlock.openDevice());
    EXPECT_EQ(zeroBlock.openCount(), 0u);

    FileIODevice missing(file.path() + ".missing", 512);
    EXPECT_FALSE(missing.openDevice());
    EXPECT_EQ(missing.openCount(), 0u);
    EXPECT_FALSE(missing.isOpen());
}

TEST(FileIODevice, AFailedOpenPrintsNothingAndKeepsTheSystemError)
{
    TempFile file(patternBytes(10));
    // These rows use the default access mode, where a folder gives EISDIR just as it does for a
    // read-only device.
    struct Case {
        const char* name;
        std::string path;
        uint32_t blockSize;
        int error;
    } cases[] = {
        {"block size 0", file.path(), 0, EINVAL},
        {"missing file", file.path() + ".missing", 512, ENOENT},
        {"a folder", "/", 512, EISDIR},
    };
    for (const Case& c : cases) {
        FileIODevice dev(c.path, c.blockSize);
        // Capturing starts before the open and has to be ended by the matching Get call, because
        // GoogleTest allows one active capture per stream and the next row starts another.
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        EXPECT_FALSE(dev.openDevice()) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
        EXPECT_EQ(dev.lastError(), c.error) << c.name;
    }
    FileIODevice good(file.path(), 512);
    ASSERT_TRUE(good.openDevice());
    EXPECT_EQ(good.lastError(), 0);
    good.closeDevice();
}

TEST(FileIODevice, ClosedTransfersMoveNothingAndCreateDeleteRefuse)
{
    TempFile file(patternBytes(100));
    FileIODevice dev(file.path(), 1);
    uint8_t buf[10];
    uint32_t count = 5;
    EXPECT_FALSE(dev.readBytes(0, 10, buf, &count));
    EXPECT_FALSE(dev.writeBytes(0, 10, buf, &count));
    EXPECT_FALSE(dev.readBlocks(0, 10, buf, &count));
    EXPECT_FALSE(dev.writeBlocks(0, 10, buf, &count));
    // None of the four failed calls may touch the count, so it still holds its starting value.
    EXPECT_EQ(count, 5u);
    // Creation is refused while the device is closed, and the size check at the end shows that the
    // file kept its 100 bytes.
    EXPECT_FALSE(dev.createDevice(100));
    ASSERT_TRUE(dev.openDevice());
    uint64_t blocks = 0;
    ASSERT_TRUE(dev.getNbBlocks(blocks));
    EXPECT_EQ(blocks, 100u); // block size 1: blocks are bytes
    // deleteDevice refuses to remove the file, yet it still closes the device, so no closeDevice
    // call follows here.
    EXPECT_FALSE(dev.deleteDevice());
    EXPECT_FALSE(dev.isOpen());
    EXPECT_EQ(file.contents().size(), 100u);
}

TEST(ChunkIODevice, BlockModeClipsAtTheWindowEnd)
{
    // The raw pointer gives access to requests and openCount(), while parent keeps the object
    // alive.
    auto* raw = new RecordingDevice(512, 100);
    SmartPtr<BaseIODevice> parent(raw);
    // The window's blocks 0 to 60 are the parent's blocks 3 to 63.
    ChunkIODevice win(parent, 3, 61, true);
    ASSERT_TRUE(win.openDevice());
    std::vector<uint8_t> out(5 * 512);
    uint32_t got = 0;
    // Five blocks are asked for at block 60 but only one is left, so the parent sees a single
    // request for block 60 + 3 = 63.
    ASSERT_TRUE(win.readBlocks(60, 5, out.data(), &got));
    EXPECT_EQ(got, 1u);
    EXPECT_EQ(raw->requests, (std::vector<Req>{{false, 63, 1}}));
    // Starting exactly at the end is a failure, not a success with zero blocks.
    EXPECT_FALSE(win.readBlocks(61, 1, out.data(), &got));
    EXPECT_FALSE(win.writeBlocks(61, 1, out.data(), &got));

    // Through the byte algorithm a shortened whole-block write fails; a read is short.
    uint32_t bytes = 0;
    // Both calls ask for blocks 60 and 61, of which the window has only the first, so the read
    // delivers 512 of 1024 bytes.
    EXPECT_FALSE(win.writeBytes(60 * 512, 2 * 512, out.data(), &bytes));
    EXPECT_TRUE(win.readBytes(60 * 512, 2 * 512, out.data(), &bytes));
    EXPECT_EQ(bytes, 512u);
    win.closeDevice();
}

TEST(ChunkIODevice, ByteModeClipsAndOffsets)
{
    auto* raw = new RecordingDevice(512, 4);
    SmartPtr<BaseIODevice> parent(raw);
    // The window covers the parent's bytes 700 to 799, with neither edge on a block boundary.
    ChunkIODevice win(parent, 700, 100, false);
    ASSERT_TRUE(win.openDevice());
    uint32_t bs = 0;
    ASSERT_TRUE(win.getBlockSize(bs));
    // In byte mode the window reports blocks of one byte, whatever the parent's block size is.
    EXPECT_EQ(bs, 1u);
    std::vector<uint8_t> out(50);
    uint32_t got = 0;
    ASSERT_TRUE(win.readBytes(80, 50, out.data(), &got));
    // Window offset 80 is parent byte 780, which leaves 20 bytes before the end at 800.
    EXPECT_EQ(got, 20u);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 20, raw->mData.begin() + 780));
    // A byte read starting at the window's end fails, whereas FileIODevice answers the same case
    // with success and 0 bytes.
    EXPECT_FALSE(win.readBytes(100, 1, out.data(), &got));
    win.closeDevice();
    EXPECT_FALSE(win.readBytes(0, 1, out.data(), &got)); // closed window in byte mode fails
}

TEST(ChunkIODevice, OpensItsParentOncePerOutermostOpen)
{
    auto* raw = new RecordingDevice(512, 4);
    SmartPtr<BaseIODevice> parent(raw);
    {
        // The inner scope destroys the window before the parent is checked again.
        ChunkIODevice win(parent, 0, 2, true);
        ASSERT_TRUE(win.openDevice());
        ASSERT_TRUE(win.openDevice());
        // Two opens of the window cost the parent one; the parent's count drops only when the
        // window's last open ends.
        EXPECT_EQ(raw->openCount(), 1u);
        EXPECT_TRUE(win.closeDevice());
        EXPECT_EQ(raw->openCount(), 1u);
        EXPECT_FALSE(win.closeDevice());
        EXPECT_EQ(raw->openCount(), 0u);
        ASSERT_TRUE(win.openDevice()); // the destructor ends this one
    }
    EXPECT_EQ(raw->openCount(), 0u);
    // The window held a reference of its own; once it is gone, only parent refers to the device.
    EXPECT_EQ(parent.useCount(), 1);

    TempFile file;
    SmartPtr<BaseIODevice> unopenable(new FileIODevice(file.path() + ".missing", 512));
    ChunkIODevice orphan(unopenable, 0, 2, true);
    // When the parent cannot be opened the window stays closed as well, and a window with no
    // parent, as below, fails in the same way.
    EXPECT_FALSE(orphan.openDevice());
    EXPECT_FALSE(orphan.isOpen());
    ChunkIODevice empty(SmartPtr<BaseIODevice>(), 0, 2, true);
    EXPECT_FALSE(empty.openDevice());
}

TEST(ChunkIODevice, AWindowOpensOnlyInsideItsParent)
{
    // The parent: 4 blocks of 512 bytes, 2048 bytes.
    struct Case {
        const char* name;
        uint64_t start;
        uint64_t length;
        bool blockMode;
        bool opens;
    } cases[] = {
        {"all of it in blocks", 0, 4, true, true},
        {"the last block", 3, 1, true, true},
        {"empty, at the end", 4, 0, true, true},
        {"one block past the end", 3, 2, true, false},
        {"starting past the end", 5, 0, true, false},
        {"a length that wraps", 2, UINT64_MAX, true, false},
        {"a start that wraps", UINT64_MAX, 2, true, false},
        {"all of it in bytes", 0, 2048, false, true},
        {"the last bytes", 2000, 48, false, true},
        {"one byte past the end", 2000, 49, false, false},
        {"bytes starting past the end", 2049, 0, false, false},
    };
    for (const Case& c : cases) {
        // A new parent for each row, so its open count starts from 0.
        auto* raw = new RecordingDevice(512, 4);
        SmartPtr<BaseIODevice> parent(raw);
        ChunkIODevice win(parent, c.start, c.length, c.blockMode);
        EXPECT_EQ(win.openDevice(), c.opens) << c.name;
        EXPECT_EQ(win.isOpen(), c.opens) << c.name;
        EXPECT_EQ(raw->openCount(), c.opens ? 1u : 0u) << c.name; // a refusal closes the parent again
        if (c.opens)
            win.closeDevice();
    }
}

} // namespace

namespace {

// Records byte requests without touching memory, to see how large block requests are split.
class PieceRecordingFile : public FileIODevice {
public:
    using FileIODevice::FileIODevice;
    // Claims full success without using the destination, which lets the test ask for gigabytes
    // while passing the address of a single byte.
    bool readBytes(uint64_t offset, uint32_t count, void*, uint32_t* got) override
    {
        pieces.emplace_back(offset, count);
        if (got)
            *got = count;
        return true;
    }
    std::vector<std::pair<uint64_t, uint32_t>> pieces;
};

TEST(FileIODevice, BlockRequestsOverFourGiBAreSplitNotWrapped)
{
    // The file holds only 16 bytes; its size does not matter for the reads, as the override
    // answers them.
    TempFile file(patternBytes(16));
    const uint32_t twoGiB = 0x80000000u;
    PieceRecordingFile dev(file.path(), twoGiB);
    ASSERT_TRUE(dev.openDevice());
    uint8_t never;
    uint32_t blocks = 0;
    // 3 blocks of 2 GiB: a 32-bit byte count would wrap to 2 GiB and read one block's worth.
    ASSERT_TRUE(dev.readBlocks(1, 3, &never, &blocks));
    // The total is gathered from the byte counts that the override reports for the separate
    // pieces.
    EXPECT_EQ(blocks, 3u);
    // Each piece is one block: two blocks would be 4 GiB, one more than the largest 32-bit count.
    // The offsets are 64-bit and run from 2 GiB to 6 GiB.
    EXPECT_EQ(dev.pieces, (std::vector<std::pair<uint64_t, uint32_t>>{
                              {1ull * twoGiB, twoGiB}, {2ull * twoGiB, twoGiB}, {3ull * twoGiB, twoGiB}}));
    dev.closeDevice();
}

} // namespace
