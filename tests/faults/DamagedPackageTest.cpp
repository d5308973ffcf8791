// A package with any single byte damaged, fed to an update on an emulated drive: it is refused
// (it does not open, or the update fails) with the disk byte for byte as it was, or the update
// succeeds and leaves exactly what an undamaged package leaves. The one exception is the table
// of contents, which carries no check of its own: a damaged tag or version there can make the
// update skip an image or record another version, but never write outside the update's own
// areas, and a failure there still leaves the disk untouched.
#include <gtest/gtest.h>

#include <QFile>

#include "FaultBench.h"

namespace {

struct Slice {
    uint8_t mask;   // XORed into the damaged byte
    int part;       // which quarter of the file's bytes
};

void PrintTo(const Slice& s, std::ostream* os)
{
    *os << "xor " << int(s.mask) << ", quarter " << s.part;
}

std::string sliceName(const ::testing::TestParamInfo<Slice>& info)
{
    return "xor" + std::to_string(info.param.mask) + "_part" + std::to_string(info.param.part);
}

class DamagedPackage : public ::testing::TestWithParam<Slice> {
protected:
    static constexpr int kParts = 4;

    void SetUp() override
    {
        testCoreApp();
        ASSERT_TRUE(bench.ready());
    }

    // A package as small as the update's steps allow: every byte is tried.
    FaultBench bench{{makeImage("LinuxKernel", FaultBench::kPackageVersion, 300, 200, 1),
                      makeImage("RootFS", FaultBench::kPackageVersion, 150, 150, 2),
                      makeImage("LogOn", FaultBench::kPackageVersion, 100, 100, 3),
                      makeImage("ConfLog", FaultBench::kPackageVersion, 100, 100, 4)}};
};

TEST_P(DamagedPackage, RefusedOrHarmless)
{
    QFile file(bench.packagePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    ASSERT_GT(stored.size(), 0);
    const uint64_t tocOffset = bench.package().GetTableOfContentsOffset();
    ASSERT_GT(tocOffset, 0u);

    const Outcome clean = bench.run(Operation::Update, VarnoEmulator::FaultPlan());
    ASSERT_EQ(clean.code, 0);
    ASSERT_TRUE(clean.compared);
    const std::vector<ByteRange> updateAreas = bench.allowedChanges(Operation::Update, 0);

    const qsizetype first = stored.size() * GetParam().part / kParts;
    const qsizetype end = stored.size() * (GetParam().part + 1) / kParts;
    int refused = 0, failed = 0, same = 0, tocChangedOutcome = 0;
    for (qsizetype at = first; at < end; ++at) {
        SCOPED_TRACE("byte " + std::to_string(at) + " of " + std::to_string(stored.size()));
        QByteArray damaged = stored;
        damaged[at] = char(damaged[at] ^ GetParam().mask);
        if (!bench.usePackage(damaged)) {
            ++refused;
            continue;
        }
        const Outcome outcome = bench.run(Operation::Update, VarnoEmulator::FaultPlan());
        ASSERT_TRUE(outcome.compared);
        // The check done while the disk opens comes to the same verdict, and the same disk.
        bench.checkAhead = true;
        const Outcome ahead = bench.run(Operation::Update, VarnoEmulator::FaultPlan());
        bench.checkAhead = false;
        EXPECT_EQ(ahead.code, outcome.code);
        EXPECT_EQ(ahead.changed, outcome.changed);
        if (outcome.code != 0) {
            ++failed;
            EXPECT_TRUE(outcome.changed.empty()) << "a refused update changed " << describe(outcome.changed);
        } else if (outcome.changed == clean.changed) {
            ++same;
        } else {
            // Only the table of contents can be damaged without the reader noticing.
            EXPECT_GE(uint64_t(at), tocOffset) << "damage in an image stream went unnoticed";
            EXPECT_TRUE(within(outcome.changed, updateAreas)) << describe(outcome.changed);
            ++tocChangedOutcome;
        }
    }
    std::fprintf(stderr, "bytes %lld to %lld (xor 0x%02x): %d not opened, %d updates refused, %d as undamaged, "
                         "%d otherwise through the table of contents\n",
                 (long long)first, (long long)end, GetParam().mask, refused, failed, same, tocChangedOutcome);
}

INSTANTIATE_TEST_SUITE_P(Bytes, DamagedPackage,
                         ::testing::Values(Slice{0x01, 0}, Slice{0x01, 1}, Slice{0x01, 2}, Slice{0x01, 3},
                                           Slice{0xFF, 0}, Slice{0xFF, 1}, Slice{0xFF, 2}, Slice{0xFF, 3}),
                         sliceName);

} // namespace
