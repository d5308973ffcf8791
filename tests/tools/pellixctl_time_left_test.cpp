// The time left of a write through the built pellixctl on slow emulated buses: on a terminal's
// bar (English and German), in the JSON progress of an update, and per disk in update --all.
// The runs go at once, so that the test lasts as long as its slowest write.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <future>
#include <map>
#include <sstream>

#include "support/temp_dir.h"
#include "support/test_packages.h"
#include "terminal_run.h"

namespace {

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::vector<nlohmann::json> jsonLines(const std::string& out)
{
    std::vector<nlohmann::json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
        EXPECT_TRUE(object.is_object()) << line;
        lines.push_back(std::move(object));
    }
    return lines;
}

// The progress objects' "secondsLeft" (an object without it fails): unknown (null) first, then
// whole seconds, never unknown again, falling but for a second or two, and never far above what
// the whole write takes.
void expectSecondsLeftFalling(const std::vector<nlohmann::json>& progress, double longestWrite)
{
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(progress.front()["secondsLeft"].is_null()) << progress.front().dump();
    std::vector<long> numbers;
    for (const nlohmann::json& o : progress) {
        ASSERT_TRUE(o.contains("secondsLeft")) << o.dump();
        const nlohmann::json& left = o["secondsLeft"];
        if (left.is_null()) {
            EXPECT_TRUE(numbers.empty()) << "unknown again after " << numbers.size() << " figures: " << o.dump();
            continue;
        }
        ASSERT_TRUE(left.is_number_integer()) << o.dump();
        numbers.push_back(left.get<long>());
    }
    ASSERT_GE(numbers.size(), 3u) << "too few figures";
    for (size_t i = 1; i < numbers.size(); ++i)
        EXPECT_LE(numbers[i], numbers[i - 1] + 2) << "figure " << i;
    EXPECT_LT(numbers.back(), numbers.front());
    EXPECT_GE(numbers.back(), 0);
    EXPECT_LE(numbers.front(), long(longestWrite));
}

class PellixctlTimeLeft : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.path().empty());
        package = dir.file("update.cab");
        // One image of 2 MiB: written and read back, 4 MiB cross the bus, 120 KiB a command.
        TestPackage content;
        content.images = {makeImage(QStringLiteral("LinuxKernel"), 0x13, 2 * 1024 * 1024, 65536, 4)};
        ASSERT_TRUE(writePackage(QString::fromStdString(package), content));
    }

    std::string newDisk(const std::string& name)
    {
        const std::string path = dir.file(name + ".img");
        EXPECT_TRUE(makeDiskImage(path, 0x12, name));
        return path;
    }

    TempDir dir;
    std::string package;
};

} // namespace

TEST_F(PellixctlTimeLeft, ShownOnTheBarAndInJsonOnceTheRateIsKnown)
{
    // About 4.2 s a write at 1 MB/s (5.2 s at 800 kB/s): the first 3 s without a figure.
    const RunOptions slow{{"PELLIX_EMULATE_RATE=1000000"}, ""};
    const std::string single = newDisk("single");
    LiveRun json({"--json", "--emulate", single, "update", "--yes", "--package", package}, dir.file("json.err"), slow);
    const std::string first = newDisk("first");
    const std::string second = newDisk("second");
    LiveRun all({"--json", "--emulate", first, "--emulate", second, "update", "--all", "--yes", "--package", package},
                dir.file("all.err"), RunOptions{{"PELLIX_EMULATE_RATE_EMU0=1000000", "PELLIX_EMULATE_RATE_EMU1=800000"}, ""});
    const std::string german = newDisk("german");
    auto germanRun = std::async(std::launch::async, [&] {
        return runOnTerminal({"--emulate", german, "update", "--yes", "--package", package}, "",
                             RunOptions{{"PELLIX_EMULATE_RATE=1000000", "LANGUAGE=de"}, ""});
    });
    const std::string english = newDisk("english");
    const RunResult bar = runOnTerminal({"--emulate", english, "update", "--yes", "--package", package}, "", slow);
    const RunResult barDe = germanRun.get();

    // The bar: the figure beside the percentage once known, in the user's language; none at 100 %.
    ASSERT_EQ(bar.status, 0) << bar.out;
    EXPECT_TRUE(contains(bar.out, "%  about ")) << bar.out;
    EXPECT_TRUE(contains(bar.out, " s left  Updating LinuxKernel (")) << bar.out;
    EXPECT_FALSE(contains(bar.out, "100%  about")) << bar.out;
    EXPECT_FALSE(contains(bar.out, "] 100%  about")) << bar.out;
    ASSERT_EQ(barDe.status, 0) << barDe.out;
    EXPECT_TRUE(contains(barDe.out, "%  noch etwa ")) << barDe.out;
    EXPECT_FALSE(contains(barDe.out, " left")) << barDe.out;

    // A single update's JSON: every progress object keeps its fields, in their order, and gains
    // secondsLeft last.
    ASSERT_EQ(json.finish(), 0) << readWholeFile(dir.file("json.err"));
    std::vector<nlohmann::json> progress;
    std::istringstream lines(json.output());
    for (std::string line; std::getline(lines, line);) {
        const nlohmann::ordered_json o = nlohmann::ordered_json::parse(line, nullptr, false);
        if (!o.contains("status"))
            continue;
        std::vector<std::string> keys;
        for (const auto& item : o.items())
            keys.push_back(item.key());
        const std::vector<std::string> expected = o.contains("image")
            ? std::vector<std::string>{"status", "image", "percent", "progress", "secondsLeft"}
            : std::vector<std::string>{"status", "progress", "secondsLeft"};
        EXPECT_EQ(keys, expected) << o.dump();
        if (o.contains("image"))
            progress.push_back(nlohmann::json(o));
    }
    expectSecondsLeftFalling(progress, 6);

    // update --all: each disk its own figures, the slower disk's larger at its end than the
    // faster one's.
    ASSERT_EQ(all.finish(), 0) << readWholeFile(dir.file("all.err"));
    std::map<std::string, std::vector<nlohmann::json>> perDisk;
    for (const nlohmann::json& o : jsonLines(all.output())) {
        if (!o.contains("image") || !o.contains("disk"))
            continue;
        perDisk[o["disk"].get<std::string>()].push_back(o);
    }
    ASSERT_EQ(perDisk.size(), 2u) << all.output();
    for (const auto& [disk, objects] : perDisk) {
        SCOPED_TRACE(disk);
        expectSecondsLeftFalling(objects, 8);
    }
    // Where the faster disk (the first done) has ended, the slower one still has seconds to go.
    std::string fast;
    long slowAtFastEnd = -1;
    for (const nlohmann::json& o : jsonLines(all.output())) {
        if (!o.contains("image") || !o.contains("disk"))
            continue;
        if (fast.empty() && o["percent"] == 100)
            fast = o["disk"];
        else if (!fast.empty() && o["disk"] != fast && o["secondsLeft"].is_number_integer()) {
            slowAtFastEnd = o["secondsLeft"].get<long>();
            break;
        }
    }
    EXPECT_GE(slowAtFastEnd, 1) << all.output();
}
