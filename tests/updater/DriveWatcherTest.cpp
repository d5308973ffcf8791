// Drives coming and going: the debounce that makes one action of a burst of announcements, on
// a clock of the test's own, and the watcher on emulated drives.
#include <gtest/gtest.h>

#include <functional>

#include <QTemporaryDir>

#include "updater/core/Debounce.h"
#include "updater/core/DriveWatcher.h"
#include "emulator/EmulatedPlatform.h"
#include "emulator/factory.h"
#include "support/core_application.h"

namespace {

using std::chrono::milliseconds;

TEST(Debounce, ABurstMakesOneActionOnceQuietOrAfterTheLongestWait)
{
    struct Case {
        const char* name;
        std::vector<int> events;          // ms after the start
        std::vector<int> polls;           // ms after the start, in order
        std::vector<int> due;             // the polls at which the action is taken
    };
    // Quiet 300 ms, longest wait 2000 ms.
    const Case cases[] = {
        {"no event, no action", {}, {0, 500, 5000}, {}},
        {"one event, due 300 ms later", {0}, {100, 299, 300, 301, 900}, {300}},
        {"a burst counts from its last event", {0, 100, 250}, {300, 549, 550, 600}, {550}},
        {"a burst that never pauses is served after the longest wait",
         {0, 200, 400, 600, 800, 1000, 1200, 1400, 1600, 1800, 1999}, {1999, 2000, 2001}, {2000}},
        {"two bursts, two actions", {0, 1000}, {300, 400, 1299, 1300}, {300, 1300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Debounce debounce(milliseconds(300), milliseconds(2000));
        const Debounce::Clock::time_point start{};
        std::vector<int> taken;
        // Events and polls in time order; an event at the same moment as a poll comes first.
        size_t e = 0;
        for (int poll : c.polls) {
            while (e < c.events.size() && c.events[e] <= poll)
                debounce.note(start + milliseconds(c.events[e++]));
            if (debounce.takeDue(start + milliseconds(poll)))
                taken.push_back(poll);
        }
        EXPECT_EQ(taken, c.due);
    }
}

TEST(Debounce, TheDueMomentMovesWithEachEventUpToTheLongestWait)
{
    Debounce debounce(milliseconds(300), milliseconds(1000));
    const Debounce::Clock::time_point start{};
    EXPECT_FALSE(debounce.pending());
    debounce.note(start);
    EXPECT_TRUE(debounce.pending());
    EXPECT_EQ(debounce.dueAt(), start + milliseconds(300));
    debounce.note(start + milliseconds(200));
    EXPECT_EQ(debounce.dueAt(), start + milliseconds(500));
    debounce.note(start + milliseconds(900));
    EXPECT_EQ(debounce.dueAt(), start + milliseconds(1000));
    EXPECT_TRUE(debounce.takeDue(start + milliseconds(1000)));
    EXPECT_FALSE(debounce.pending());
    EXPECT_FALSE(debounce.takeDue(start + milliseconds(5000)));
}

// Lets events run until `done`, for at most 30 seconds; whether `done`.
bool runUntil(const std::function<bool()>& done)
{
    return runEventsUntil(done, std::chrono::seconds(30));
}

TEST(DriveWatcher, SeveralAttachesAndDetachesMakeOneChange)
{
    testCoreApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    VarnoEmulator::spEmulatorRegistry registry(new VarnoEmulator::EmulatorRegistry);
    DriveWatcher watcher{VarnoScsiLib::spScsiRegistry(registry)};
    ASSERT_TRUE(watcher.isWatching());
    int changes = 0;
    QObject::connect(&watcher, &DriveWatcher::drivesChanged, [&] { ++changes; });

    std::vector<std::string> images;
    for (int i = 0; i < 3; ++i) {
        images.push_back(dir.filePath(QStringLiteral("d%1.img").arg(i)).toStdString());
        ASSERT_EQ(VarnoEmulator::makeFactoryImage(images.back(), VarnoEmulator::FactorySettings()), VarnoEmulator::frOk);
    }
    int error = 0;
    for (const std::string& image : images)
        ASSERT_TRUE(registry->attachImage(image, error));
    ASSERT_TRUE(registry->detachImage(images[1]));
    ASSERT_TRUE(runUntil([&] { return changes > 0; }));
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(watcher.isPending()) << "another change would follow";

    ASSERT_TRUE(registry->detachImage(images[0]));
    ASSERT_TRUE(runUntil([&] { return changes > 1; }));
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(watcher.isPending());
}

} // namespace
