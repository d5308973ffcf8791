// The window never grows past the screen's room: on a small screen with eight disks, and at a
// scale of 2 on a laptop's screen with three, the rows of "Update all" scroll and Quit stays in
// sight. Run on the offscreen platform's screens of tests/updater/screens (see CMakeLists.txt).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>

#include "WindowCase.h"
#include "support/core_application.h"

namespace {

class WindowRoom : public WindowCase {};

TEST_F(WindowRoom, UpdateAllScrollsItsRowsRatherThanLeaveTheScreen)
{
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    // Eight disks on the small screen; three where the scale halves the room.
    const int count = QGuiApplication::primaryScreen()->devicePixelRatio() > 1.5 ? 3 : 8;
    for (int i = 0; i < count; ++i)
        addDisk(0x12, "Disk " + std::to_string(i), 0x02504C580001ull + uint64_t(i));
    makePackage();
    for (const auto& drive : registry->drives()) {
        VarnoEmulator::FaultPlan slow;
        slow.delayMs = 2; // the rows are seen while the writes run
        drive->setFaultPlan(slow);
    }
    auto window = openWindow();
    window->show();
    auto* scroll = child<QScrollArea>(*window, "allProgressScroll");
    ASSERT_NE(scroll, nullptr);
    auto* quit = button(*window, "quitBtn");
    const int top = window->frameGeometry().top();

    int tallest = 0;
    int grown = 0; // the window's height without the rows, during the run
    int rowsNeed = 0;
    bool scrolled = false, quitInSight = true;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, window.get(), [&] {
        if (window->phase() != cPellixUpdater::Phase::Running)
            return;
        tallest = std::max(tallest, window->frameGeometry().height());
        grown = window->frameGeometry().height() - scroll->height();
        rowsNeed = std::max(rowsNeed, child<QWidget>(*window, "allProgress")->sizeHint().height());
        scrolled = scrolled || (scroll->isVisible() && scroll->height() < scroll->widget()->sizeHint().height());
        const QRect quitOnScreen(quit->mapToGlobal(QPoint(0, 0)), quit->size());
        quitInSight = quitInSight && room.contains(quitOnScreen);
    });
    watch.start(1);
    ScriptedUser user({1, 1});
    button(*window, "updateAllBtn")->click();
    ASSERT_TRUE(runEventsUntil([&] { return !window->isBusy() && !window->isLookingForDisks(); },
                               std::chrono::seconds(60)));
    ASSERT_GT(tallest, 0) << "the run was never seen";
    // Grown where it was placed, the window would leave the screen: the test is one that can fail.
    EXPECT_GT(top + window->frameGeometry().height() + rowsNeed, room.bottom());
    EXPECT_LE(tallest, room.height()) << "the window ran off the screen";
    // Where the rows cannot all fit, they scroll (eight disks on the small screen).
    if (count == 8) {
        EXPECT_GT(grown + rowsNeed, room.height());
        EXPECT_TRUE(scrolled) << "the rows did not scroll";
    }
    EXPECT_TRUE(quitInSight) << "Quit went below the screen";
    ASSERT_EQ(user.seen.size(), 2u);
    EXPECT_TRUE(user.seen[1].text.startsWith(QStringLiteral("Operation complete"))) << user.seen[1].text.toStdString();
}

} // namespace
