// The fault matrix: an update and a reset on an emulated drive, with every command of a clean
// run failed in turn, separately with the drive pulled out before each command, and with each
// data write of a clean run acknowledged and never stored. Whatever the command, the operation
// ends with the code of the step it belongs to, changes no byte outside what the steps reached
// own, and records the new version only after all three images were written; a write the disk
// did not keep, image or record, fails its step, and a rerun then leaves the disk as a clean
// run does.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>


#include "FaultBench.h"

namespace {

struct MatrixCase {
    Operation op;
    FaultKind kind;
};

void PrintTo(const MatrixCase& c, std::ostream* os)
{
    *os << operationName(c.op) << ", " << faultName(c.kind);
}

std::string caseName(const ::testing::TestParamInfo<MatrixCase>& info)
{
    return std::string(operationName(info.param.op)) + "_" + faultName(info.param.kind);
}

class FaultMatrix : public ::testing::TestWithParam<MatrixCase> {
protected:
    void SetUp() override
    {
        testCoreApp();
        ASSERT_TRUE(bench.ready());
    }

    FaultBench bench;
};

TEST_P(FaultMatrix, EveryCommandFailsCleanly)
{
    const Operation op = GetParam().op;
    const FaultKind kind = GetParam().kind;

    // The clean run: its code, what it changed, and where each step's commands end.
    const Outcome clean = bench.run(op, VarnoEmulator::FaultPlan());
    ASSERT_EQ(clean.code, 0);
    ASSERT_TRUE(clean.compared);
    ASSERT_TRUE(within(clean.changed, bench.allowedChanges(op, 0))) << describe(clean.changed);
    ASSERT_FALSE(clean.changed.empty());
    const CommandMarks& marks = clean.marks;
    ASSERT_GT(marks.opened, 0u);
    ASSERT_GT(marks.total, marks.opened + marks.closing);
    if (op == Operation::Update) {
        ASSERT_EQ(clean.version, FaultBench::kPackageVersion);
        ASSERT_TRUE(marks.opened < marks.updateStepEnd(0) && marks.updateStepEnd(0) < marks.updateStepEnd(1) &&
                    marks.updateStepEnd(1) < marks.updateStepEnd(2));
    } else {
        ASSERT_EQ(clean.version, FaultBench::kDiskVersion);
        ASSERT_TRUE(marks.opened < marks.at(30) && marks.at(30) < marks.at(60) && marks.at(60) < marks.at(70));
    }
    RecordProperty("commands", std::to_string(marks.total));

    // Every step owns at least one command, so the matrix reaches every code.
    std::set<int> codesSeen;

    // A dropped write is counted among the data writes alone.
    const bool dropping = kind == FaultKind::DropWrite;
    const CommandMarks& counted = dropping ? clean.writeMarks : marks;
    if (dropping) {
        ASSERT_GT(counted.total, 3u);
    }

    for (uint64_t k = 1; k <= counted.total; ++k) {
        SCOPED_TRACE(std::string(operationName(op)) + ", " + faultName(kind) + " at " +
                     (dropping ? "write " : "command ") + std::to_string(k) + " of " + std::to_string(counted.total));
        const Outcome outcome = bench.run(op, faultAt(kind, k));
        const int expected = FaultBench::expectedCode(op, counted, k);
        EXPECT_EQ(outcome.code, expected);
        codesSeen.insert(outcome.code);
        // The record names the step of the code and what the drive did: its sense for a failed
        // command (hardware error, internal target failure), or its absence.
        if (expected == 0) {
            EXPECT_FALSE(outcome.failure.failed()) << outcome.failure.step.toStdString();
        } else {
            EXPECT_EQ(outcome.failure.step, FaultBench::expectedStep(op, expected));
            if (kind == FaultKind::DropWrite) {
                // The detail names the record, or for an image the block alone.
                EXPECT_EQ(causeName(outcome.failure.cause), QStringLiteral("read-back-differs"));
                const bool users = op == Operation::Reset && expected == -2;
                const bool image = outcome.failure.step.startsWith(QStringLiteral("write:"));
                const QString where = users ? QStringLiteral("user database, block ")
                                      : image ? QStringLiteral("block ")
                                              : QStringLiteral("network record, block ");
                EXPECT_TRUE(outcome.failure.detail.startsWith(where)) << outcome.failure.detail.toStdString();
            } else if (kind == FaultKind::Unplug) {
                EXPECT_EQ(causeName(outcome.failure.cause), QStringLiteral("unplugged"));
            } else {
                EXPECT_EQ(causeName(outcome.failure.cause), QStringLiteral("command-failed"));
                EXPECT_EQ(outcome.failure.detail, QStringLiteral("sense key 0x04, ASC 0x44, ASCQ 0x00"));
            }
        }
        EXPECT_EQ(outcome.started, dropping || k > marks.opened);

        ASSERT_TRUE(outcome.compared);
        EXPECT_TRUE(within(outcome.changed, bench.allowedChanges(op, outcome.code)))
            << "changed: " << describe(outcome.changed);
        if (outcome.code == 0) {
            EXPECT_EQ(outcome.changed, clean.changed) << "a successful run must leave the disk as a clean one";
        }

        // Whatever happened, the disk still opens, and its version moved only with a whole update.
        EXPECT_TRUE(outcome.diskOpens);
        // Only the read-back of the version record, the last command before the disk closes,
        // fails after the new version is on the disk; then the step says it failed all the same.
        const bool versionWritten =
            !dropping && op == Operation::Update && outcome.code == -2 && k == marks.total - marks.closing;
        const bool updated = op == Operation::Update && (outcome.code == 0 || versionWritten);
        EXPECT_EQ(outcome.version, updated ? FaultBench::kPackageVersion : FaultBench::kDiskVersion);
        if (outcome.version == FaultBench::kPackageVersion) {
            for (size_t i = 0; i < 3; ++i) {
                const ByteRange& r = bench.imageRange(i);
                EXPECT_EQ(readRange(bench.diskPath(), r.first, r.end - r.first), bench.image(i).bytes())
                    << "the version was recorded without image " << i;
            }
        }

        // The disk did not keep a write: run again without faults, it ends as a clean run.
        if (dropping) {
            const Outcome rerun = bench.run(op, VarnoEmulator::FaultPlan(), false);
            EXPECT_EQ(rerun.code, 0);
            ASSERT_TRUE(rerun.compared);
            EXPECT_EQ(rerun.changed, clean.changed) << describe(rerun.changed);
        }
    }
    // Opening the disk writes nothing, so no dropped write fails it.
    const std::set<int> allCodes = dropping ? std::set<int>{-2, -3, -4, -5} : std::set<int>{-1, -2, -3, -4, -5};
    for (int code : allCodes)
        EXPECT_EQ(codesSeen.count(code), 1u) << "no command fell in the step of code " << code;
    std::fprintf(stderr, "%s, %s: %llu commands, %llu to open, %llu to close\n", operationName(op), faultName(kind),
                 (unsigned long long)marks.total, (unsigned long long)marks.opened, (unsigned long long)marks.closing);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultMatrix,
                         ::testing::Values(MatrixCase{Operation::Update, FaultKind::FailCommand},
                                           MatrixCase{Operation::Update, FaultKind::Unplug},
                                           MatrixCase{Operation::Update, FaultKind::DropWrite},
                                           MatrixCase{Operation::Reset, FaultKind::FailCommand},
                                           MatrixCase{Operation::Reset, FaultKind::Unplug},
                                           MatrixCase{Operation::Reset, FaultKind::DropWrite}),
                         caseName);

} // namespace
