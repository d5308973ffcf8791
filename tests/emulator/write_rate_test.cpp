// The emulated drive's write rate, its bus rate, and PELLIX_EMULATE_RATE, which sets the bus rate
// for a whole program.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "scsilib/ScsiIODevice.h"
#include "support/emulated_fixture.h"

using namespace VarnoEmulator;
using namespace VarnoScsiLib;

namespace {

using WriteRate = EmulatedPellix;

// Writes four adjacent runs of 64 blocks under a write rate, then checks them in three ways: read
// back through the device, compared with the image behind the drive, and counted in bytes.
TEST_F(WriteRate, WritesThroughARateLimitArriveIntactAndReadsAreServed)
{
    FaultPlan plan;
    plan.writeRate = 1ull << 30; // fast enough for a test, slow enough to be booked
    emulated->setFaultPlan(plan);
    VarnoIODevice::ScsiVendorIODevice device(drive);
    ASSERT_TRUE(device.openDevice());
    std::vector<uint8_t> written(64 * 512);
    // The cast keeps the low eight bits: byte 0 is 3, byte 1 is 10, and byte 37 (262) wraps to 6.
    for (size_t i = 0; i < written.size(); ++i)
        written[i] = uint8_t(i * 7 + 3);
    const uint64_t block = 20000;
    for (int round = 0; round < 4; ++round) {
        uint32_t done = 0;
        ASSERT_TRUE(device.writeBlocks(block + uint64_t(round) * 64, 64, written.data(), &done));
        EXPECT_EQ(done, 64u);
    }
    std::vector<uint8_t> read(written.size());
    uint32_t done = 0;
    // Reads the last run, which starts at block 20000 + 3 * 64 = 20192; the image comparison after
    // the close looks at the first run, at 20000.
    ASSERT_TRUE(device.readBlocks(block + 3 * 64, 64, read.data(), &done));
    EXPECT_EQ(read, written);
    device.closeDevice();
    EXPECT_EQ(imageBytes(block, 64), written);
    // 4 * 32768 = 131072 bytes exactly, so opening and closing the device must not add any written
    // bytes of their own.
    EXPECT_EQ(emulated->counters().bytesWritten, 4u * written.size());
}

// Holds the two variables for one scope. They belong to the whole process, so the destructor
// unsets them even when an ASSERT leaves the test early; values from before are not put back.
struct Environment {
    Environment(const char* faults, const char* rate)
    {
        set("PELLIX_EMULATE_FAULTS", faults);
        set("PELLIX_EMULATE_RATE", rate);
    }
    ~Environment()
    {
        ::unsetenv("PELLIX_EMULATE_FAULTS");
        ::unsetenv("PELLIX_EMULATE_RATE");
        // Replaces whatever registry the case installed, so that later tests in this process do
        // not find its drives.
        SetPlatformRegistry(spScsiRegistry());
    }
    static void set(const char* name, const char* value)
    {
        // Null unsets the variable while "" sets it to an empty text; the cases need both, since
        // an unset rate is accepted and an empty one refused.
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
};

TEST_F(WriteRate, ReadsAndWritesShareOneBusBudget)
{
    // Booked bus time, not measured time: each transfer costs its bytes at the bus rate,
    // whichever way it goes.
    FaultPlan plan;
    plan.bandwidth = 1ull << 30;
    emulated->setFaultPlan(plan);
    VarnoIODevice::ScsiVendorIODevice device(drive);
    ASSERT_TRUE(device.openDevice());
    // Drops what opening the device cost, because the running total below starts at zero.
    emulated->resetCounters();
    struct Step {
        const char* name;
        bool write;
        uint32_t blocks;
    } steps[] = {{"write", true, 128}, {"read back", false, 128}, {"read", false, 200}, {"write", true, 64}};
    // Sized for the largest step, 200 blocks; the contents do not matter, as only the counters are
    // checked.
    std::vector<uint8_t> buffer(200 * 512, 0x3C);
    uint64_t bytes = 0;
    for (const Step& step : steps) {
        uint32_t done = 0;
        ASSERT_TRUE(step.write ? device.writeBlocks(30000, step.blocks, buffer.data(), &done)
                               : device.readBlocks(30000, step.blocks, buffer.data(), &done))
            << step.name;
        // The total grows over the steps: 65536, 131072, 233472, then 266240 bytes.
        bytes += uint64_t(step.blocks) * 512;
        const DriveCounters counters = emulated->counters();
        EXPECT_EQ(counters.bytesRead + counters.bytesWritten, bytes) << step.name;
        // Each command's bytes are booked whole (to the nanosecond, rounded down).
        const auto booked = std::chrono::nanoseconds(bytes * 1000000000ull / plan.bandwidth);
        // Rounding each command down can never sum to more than rounding the whole total down
        // once. After the first step the bound is 65536 * 10^9 / 2^30, which is 61035 ns.
        EXPECT_LE(counters.busTime, booked) << step.name;
        // Each command loses less than 1 ns to rounding, so 8 ns covers the four steps with room
        // for a few split into more commands.
        EXPECT_GE(counters.busTime, booked - std::chrono::nanoseconds(8)) << step.name;
    }
    device.closeDevice();
}

TEST(EmulateRate, EnvironmentSetsTheBusRateOfEveryDrive)
{
    TempDir dir;
    const std::string first = dir.file("first.img");
    const std::string second = dir.file("second.img");
    ASSERT_EQ(makeFactoryImage(first, FactorySettings()), frOk);
    ASSERT_EQ(makeFactoryImage(second, FactorySettings()), frOk);

    // A rate may be decimal or hexadecimal ("0x100" is 256). Leaving it unset gives 0 in the plan,
    // yet "0" as a text is refused, like a word, a negative number or one too large for 64 bits.
    struct Case {
        const char* faults;
        const char* rate;
        bool installed;
        uint64_t busRate;
        bool shortAnswers;
    } cases[] = {
        {nullptr, "40000000", true, 40000000, false},
        {nullptr, "0x100", true, 256, false},
        {"short-answers", "1000", true, 1000, true},
        {"short-answers", nullptr, true, 0, true},
        {nullptr, nullptr, true, 0, false},
        {nullptr, "0", false, 0, false},
        {nullptr, "fast", false, 0, false},
        {nullptr, "-5", false, 0, false},
        {nullptr, "", false, 0, false},
        {nullptr, "99999999999999999999999", false, 0, false},
    };
    for (const Case& c : cases) {
        Environment environment(c.faults, c.rate);
        // Starts from an empty registry, so that finding no emulator after a refused case shows
        // that the failed call installed none.
        SetPlatformRegistry(spScsiRegistry());
        AttachFailure failure;
        // Building a std::string from a null pointer is undefined, hence the substitute text.
        const std::string label = std::string(c.rate ? c.rate : "(unset)");
        ASSERT_EQ(installPlatformFromEnvironment({first, second}, &failure), c.installed) << label;
        auto* registry = dynamic_cast<EmulatorRegistry*>(GetImpl(GetPlatformRegistry()));
        if (!c.installed) {
            EXPECT_EQ(registry, nullptr) << label;
            // Every refused case has a non-null rate, which this comparison with a C string
            // depends on.
            EXPECT_EQ(failure.rateError, c.rate) << label;
            EXPECT_TRUE(failure.image.empty()) << label;
            continue;
        }
        ASSERT_NE(registry, nullptr) << label;
        // Without this check an empty drive list would skip the loop and pass.
        ASSERT_EQ(registry->drives().size(), 2u);
        for (const spEmulatedDrive& drive : registry->drives()) {
            // One budget for reads and writes on the bus, and a medium as fast as the bus.
            EXPECT_EQ(drive->faultPlan().bandwidth, c.busRate) << label;
            EXPECT_EQ(drive->faultPlan().writeRate, c.busRate) << label;
            EXPECT_EQ(drive->faultPlan().shortAnswers, c.shortAnswers) << label;
        }
    }
}


TEST(EmulateAttach, FailuresInAUsersWords)
{
    // The failure's fields are filled by position: image, errno value, fault text, rate text,
    // folder, and the variable to name. When the last is empty, the general variable name is used.
    struct Case {
        AttachFailure failure;
        const char* words;
    } cases[] = {
        {{"", 0, "fail-sometimes", "", "", ""},
         "PELLIX_EMULATE_FAULTS: cannot read \"fail-sometimes\" (see pellixctl(1) for the fault items)"},
        {{"", 0, "", "fast", "", ""}, "PELLIX_EMULATE_RATE: \"fast\" is not a positive number of bytes per second"},
        {{"", ENOTDIR, "", "", "/tmp/disk.img", ""}, "PELLIX_EMULATE_DIR: \"/tmp/disk.img\" is not a folder (Not a directory)"},
        {{"/tmp/disk.img", EINVAL, "", "", "", ""}, "cannot attach \"/tmp/disk.img\" as an emulated drive: not a disk image file"},
        {{"/tmp/gone.img", ENOENT, "", "", "", ""}, "cannot attach \"/tmp/gone.img\" as an emulated drive: No such file or directory"},
        {{"a\x1b[2Jb\"", ENOENT, "", "", "", ""}, "cannot attach \"a\\x1b[2Jb\\x22\" as an emulated drive: No such file or directory"},
        // One drive's own setting is named as such.
        {{"", 0, "", "slow", "", "PELLIX_EMULATE_RATE_EMU1"},
         "PELLIX_EMULATE_RATE_EMU1: \"slow\" is not a positive number of bytes per second"},
        {{"", 0, "bogus", "", "", "PELLIX_EMULATE_FAULTS_EMU0"},
         "PELLIX_EMULATE_FAULTS_EMU0: cannot read \"bogus\" (see pellixctl(1) for the fault items)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describeAttachFailure(c.failure), c.words);
}

} // namespace
