// Packages whose chunks are far longer than one command may carry on a USB 2.0 path, through an
// emulated drive that refuses every longer command as usb-storage does; and a disk that goes
// away or falls silent in the middle of an image, reported as such with the step's code.
#include <gtest/gtest.h>

#include "FaultBench.h"
#include "scsilib/ScsiConstants.h"

namespace {

using VarnoScsiLib::ScsiCommandFailure;

// True when the file holds `bytes` at the start of `range`.
bool rangeHolds(const std::string& path, const ByteRange& range, const QByteArray& bytes)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly) || !file.seek(qint64(range.first)))
        return false;
    return file.read(bytes.size()) == bytes;
}

// Chunks of 700 KiB, 1 MiB, 300 KiB and 200 KiB, each image ending inside a block.
std::vector<TestImage> largeChunkImages()
{
    return {makeImage("LinuxKernel", FaultBench::kPackageVersion, 700 * 1024 + 300, 700 * 1024, 11),
            makeImage("RootFS", FaultBench::kPackageVersion, 2 * 1024 * 1024 + 1000, 1024 * 1024, 12),
            makeImage("LogOn", FaultBench::kPackageVersion, 300 * 1024 + 17, 300 * 1024, 13),
            makeImage("ConfLog", FaultBench::kPackageVersion, 200 * 1024, 200 * 1024, 14)};
}

class PathLimit : public ::testing::Test {
protected:
    void SetUp() override
    {
        testCoreApp();
        ASSERT_TRUE(bench.ready());
    }

    FaultBench bench{largeChunkImages()};
};

TEST_F(PathLimit, ChunksLongerThanThePathUpdateInCommandsThatFit)
{
    struct Case {
        const char* name;
        uint64_t limit; // bytes per command on the path; 0: none
    } cases[] = {{"USB 2.0 high speed", 120 * 1024}, {"64 KiB", 64 * 1024}, {"odd, not whole blocks", 100000}};
    for (const Case& c : cases) {
        VarnoEmulator::FaultPlan plan;
        plan.maxTransferLength = c.limit;
        const Outcome outcome = bench.run(Operation::Update, plan);
        EXPECT_EQ(outcome.code, 0) << c.name;
        EXPECT_EQ(outcome.counters.refusedCommands, 0u) << c.name;
        EXPECT_LE(outcome.counters.longestTransfer, c.limit) << c.name;
        EXPECT_GT(outcome.counters.longestTransfer, c.limit - 512) << c.name << ": commands as long as allowed";
        EXPECT_EQ(outcome.version, FaultBench::kPackageVersion) << c.name;
        for (size_t i = 0; i < 3; ++i)
            EXPECT_TRUE(rangeHolds(bench.diskPath(), bench.imageRange(i), bench.image(i).bytes())) << c.name << " image " << i;
    }
}

TEST(PathLimitCommands, ChunksAreGatheredIntoCommandsAsLongAsThePathAllowsOnOneConnection)
{
    testCoreApp();
    // The writer's 64 KiB chunks: each is about half of what one command may carry.
    FaultBench bench{{makeImage("LinuxKernel", FaultBench::kPackageVersion, 5 * 65536 + 1024, 65536, 21),
                      makeImage("RootFS", FaultBench::kPackageVersion, 9 * 65536, 65536, 22),
                      makeImage("LogOn", FaultBench::kPackageVersion, 65536 + 512, 65536, 23),
                      makeImage("ConfLog", FaultBench::kPackageVersion, 1000, 1000, 24)}};
    ASSERT_TRUE(bench.ready());
    for (bool ahead : {false, true}) {
        for (uint64_t limit : {uint64_t(120 * 1024), uint64_t(64 * 1024), uint64_t(0)}) {
            const std::string name = std::string(ahead ? "checked ahead, " : "") + "limit " + std::to_string(limit);
            VarnoEmulator::FaultPlan plan;
            plan.maxTransferLength = limit;
            bench.checkAhead = ahead;
            const Outcome outcome = bench.run(Operation::Update, plan);
            ASSERT_EQ(outcome.code, 0) << name;
            uint64_t writes = 0, imageBytes = 0;
            for (size_t i = 0; i < 3; ++i) {
                const uint64_t bytes = uint64_t(bench.image(i).bytes().size());
                // Without a limit of the path's own (the 16-bit count's 32 MiB), at most 1 MiB at once.
                const uint64_t perCommand = limit != 0 ? limit : 1024 * 1024;
                writes += (bytes + perCommand - 1) / perCommand;
                imageBytes += bytes;
                EXPECT_TRUE(rangeHolds(bench.diskPath(), bench.imageRange(i), bench.image(i).bytes())) << name;
            }
            // The images' commands, and the one that records the version.
            EXPECT_EQ(outcome.counters.commandsByOpcode.at(VarnoScsiLib::Opcode::WriteV), writes + 1) << name;
            // Every byte written is read back.
            EXPECT_GE(outcome.counters.bytesRead, imageBytes) << name;
            // One connection while the disk opens, one for the operation.
            EXPECT_EQ(outcome.counters.connectionsOpened, 2u) << name;
            EXPECT_EQ(outcome.counters.registrations, 2u) << name;
            EXPECT_EQ(outcome.counters.connectionsClosed, 2u) << name;
        }
    }
}

TEST_F(PathLimit, WithoutTheSplitTheSamePackageWouldFailHalfWritten)
{
    // The emulated path really refuses: a drive without a limit sees the long commands that a
    // limited one never gets.
    VarnoEmulator::FaultPlan unlimited;
    unlimited.maxTransferLength = 0;
    const Outcome outcome = bench.run(Operation::Update, unlimited);
    EXPECT_EQ(outcome.code, 0);
    EXPECT_GT(outcome.counters.longestTransfer, 120u * 1024);
}

TEST_F(PathLimit, AGoneOrSilentDiskIsReportedWithTheStepsCode)
{
    const Outcome clean = bench.run(Operation::Update, VarnoEmulator::FaultPlan());
    ASSERT_EQ(clean.code, 0);
    // A few commands into RootFS, the second step.
    const uint64_t intoRootFs = clean.marks.updateStepEnd(0) + 3;
    ASSERT_LT(intoRootFs, clean.marks.updateStepEnd(1));

    struct Case {
        const char* name;
        VarnoEmulator::FaultPlan plan;
        ScsiCommandFailure::Code failure;
        failureCause_e cause; // the worker's record
    };
    VarnoEmulator::FaultPlan unplugged;
    unplugged.unplugAfter = intoRootFs - 1;
    VarnoEmulator::FaultPlan silent;
    silent.stopAnsweringAfter = intoRootFs - 1;
    VarnoEmulator::FaultPlan failing;
    failing.failCommand = intoRootFs;
    const Case cases[] = {{"unplugged", unplugged, ScsiCommandFailure::Unplugged, failureCause_e::Unplugged},
                          {"stops answering", silent, ScsiCommandFailure::NotAnswering, failureCause_e::NotAnswering},
                          {"answers with an error", failing, ScsiCommandFailure::Other, failureCause_e::CommandFailed}};
    for (const Case& c : cases) {
        const Outcome outcome = bench.run(Operation::Update, c.plan);
        EXPECT_EQ(outcome.code, -4) << c.name;
        EXPECT_EQ(outcome.commandFailure.code, c.failure) << c.name;
        EXPECT_EQ(outcome.failure.step, QStringLiteral("write:RootFS")) << c.name;
        EXPECT_EQ(outcome.failure.cause, c.cause) << c.name;
        // A drive that fell silent costs the whole operation, its close included, at most two
        // timeouts: what follows is not sent.
        EXPECT_LE(outcome.counters.unansweredCommands, 2u) << c.name;
        EXPECT_EQ(outcome.version, FaultBench::kDiskVersion) << c.name;
    }
}

} // namespace
