/*
 * Checks compareIODevice and copyIODevice on temporary files. Both walk their devices from the
 * start in pieces of at most 64 KiB and report progress through an optional status object. The
 * devices must be opened by the caller beforehand, and the tests close them afterwards. Sizes
 * decide first: a comparison of unequal sizes reads nothing, and a copy into a smaller destination
 * writes nothing.
 */
#include <gtest/gtest.h>

#include "iodevice/FileIODevice.h"
#include "recording_device.h"
#include "pattern_bytes.h"
#include "support/temp_dir.h"

using namespace VarnoIODevice;
using VarnoSDK::SmartPtr;

namespace {

// Keeps the (done, total) pairs in the order they arrive, so tests can check the sequence as well
// as the number of reports.
struct ProgressLog : VarnoSDK::statusObject {
    std::vector<std::pair<uint64_t, uint64_t>> calls;
    void notifyProgress(uint64_t done, uint64_t total) override { calls.emplace_back(done, total); }
};

// Counts byte reads on top of a file device, to check the piece sizes.
class CountingFile : public FileIODevice {
public:
    using FileIODevice::FileIODevice;
    // Logs the size asked for, not the size obtained, then lets the file device do the real read.
    bool readBytes(uint64_t offset, uint32_t count, void* dst, uint32_t* got) override
    {
        pieces.push_back(count);
        return FileIODevice::readBytes(offset, count, dst, got);
    }
    std::vector<uint32_t> pieces;
};

TEST(CompareIODevice, EqualDevicesAreReadInPiecesOf64KiB)
{
    TempFile a(patternBytes(200000)), b(patternBytes(200000));
    // The raw pointers stay usable for reading pieces because the SmartPtrs below keep the objects
    // alive.
    auto* fa = new CountingFile(a.path(), 1);
    auto* fb = new CountingFile(b.path(), 1);
    SmartPtr<BaseIODevice> da(fa), db(fb);
    ASSERT_TRUE(da->openDevice());
    ASSERT_TRUE(db->openDevice());
    ProgressLog log;
    EXPECT_EQ(compareIODevice(da, db, &log), compareResult_e::Same);
    // 3 * 65536 = 196608, which leaves 3392 bytes for the last piece.
    const std::vector<uint32_t> expected{65536, 65536, 65536, 3392};
    EXPECT_EQ(fa->pieces, expected);
    EXPECT_EQ(fb->pieces, expected);
    // Each report carries the offset at which a piece starts, so done never reaches 200000 here.
    EXPECT_EQ(log.calls, (std::vector<std::pair<uint64_t, uint64_t>>{
                             {0, 200000}, {65536, 200000}, {131072, 200000}, {196608, 200000}}));
    da->closeDevice();
    db->closeDevice();
}

TEST(CompareIODevice, DifferencesSizesEmptyAndClosed)
{
    auto bytes = patternBytes(70000);
    TempFile a(bytes);
    // The only difference is the last byte, in the second piece (65536 to 69999), so comparing
    // just the first piece would miss it.
    bytes[69999] ^= 1;
    TempFile b(bytes), small(patternBytes(10)), empty1, empty2;
    // Uses EXPECT_TRUE because the ASSERT macros return without a value, which a lambda returning
    // a device cannot do.
    auto open = [](const TempFile& f) {
        SmartPtr<BaseIODevice> d(new CountingFile(f.path(), 1));
        EXPECT_TRUE(d->openDevice());
        return d;
    };
    auto da = open(a), db = open(b), ds = open(small), de1 = open(empty1), de2 = open(empty2);
    EXPECT_EQ(compareIODevice(da, db), compareResult_e::Different);
    EXPECT_EQ(compareIODevice(da, ds), compareResult_e::Different);
    EXPECT_TRUE(static_cast<CountingFile&>(*ds).pieces.empty()); // sizes differ: nothing read
    EXPECT_EQ(compareIODevice(de1, de2), compareResult_e::Same);
    SmartPtr<BaseIODevice> closed(new CountingFile(a.path(), 1));
    // A device that is not open gives Unreadable rather than Different, even though both name the
    // same file.
    EXPECT_EQ(compareIODevice(da, closed), compareResult_e::Unreadable);
    for (auto* d : {&da, &db, &ds, &de1, &de2})
        (*d)->closeDevice();
}

TEST(CopyIODevice, CopiesAndLeavesTheRestOfTheDestination)
{
    TempFile src(patternBytes(150000, 9)), dst(patternBytes(160000, 77));
    SmartPtr<BaseIODevice> s(new FileIODevice(src.path(), 1)), d(new FileIODevice(dst.path(), 1));
    ASSERT_TRUE(s->openDevice());
    ASSERT_TRUE(d->openDevice());
    ProgressLog log;
    EXPECT_TRUE(copyIODevice(d, s, &log));
    // Pieces start at 0, 65536 and 131072; the last one holds 18928 bytes.
    EXPECT_EQ(log.calls.size(), 3u);
    EXPECT_EQ(log.calls.back(), (std::pair<uint64_t, uint64_t>{131072, 150000}));
    s->closeDevice();
    d->closeDevice();
    const auto out = dst.contents();
    const auto expectedHead = patternBytes(150000, 9);
    const auto original = patternBytes(160000, 77);
    EXPECT_TRUE(std::equal(expectedHead.begin(), expectedHead.end(), out.begin()));
    // The destination is 10000 bytes longer than the source, and that remainder must survive: a
    // copy neither truncates nor clears it.
    EXPECT_TRUE(std::equal(original.begin() + 150000, original.end(), out.begin() + 150000));
}

TEST(CopyIODevice, RefusesALargerSourceWithoutWritingAndCopiesEmpty)
{
    TempFile big(patternBytes(1000)), small(patternBytes(10, 5)), empty;
    SmartPtr<BaseIODevice> b(new FileIODevice(big.path(), 1)), s(new FileIODevice(small.path(), 1)),
        e(new FileIODevice(empty.path(), 1));
    ASSERT_TRUE(b->openDevice());
    ASSERT_TRUE(s->openDevice());
    ASSERT_TRUE(e->openDevice());
    // The destination is the first argument: 1000 bytes do not fit into 10, and the check below
    // shows that not even the part that fits was written.
    EXPECT_FALSE(copyIODevice(s, b));
    EXPECT_EQ(small.contents(), patternBytes(10, 5));
    // An empty source is a successful copy of nothing, not a failure.
    EXPECT_TRUE(copyIODevice(s, e));
    b->closeDevice();
    s->closeDevice();
    e->closeDevice();
}

} // namespace
