// The time a write has left, in the status line once the rate is measured (never at its start),
// and in each row of "Update all" from that disk's own rate.
#include <gtest/gtest.h>

#include <set>

#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>

#include "WindowCase.h"
#include "support/core_application.h"

namespace {

class WindowTimeLeft : public WindowCase {
protected:
    // A bus slow enough for the three images (written and read back) to take four seconds or so:
    // the estimate needs its first seconds.
    void slowBus(size_t index, const char* bandwidth = "bandwidth=2700000")
    {
        VarnoEmulator::FaultPlan plan;
        std::string bad;
        ASSERT_TRUE(VarnoEmulator::parseFaultPlan(bandwidth, plan, bad)) << bad;
        registry->drives()[index]->setFaultPlan(plan);
    }
    // Three images of many writes each (a write carries at most 120 KiB): the progress moves
    // every few writes, often enough for the estimate's readings.
    void makeSeveralWritesPackage()
    {
        TestPackage package = threeImages();
        int seed = 1;
        for (TestImage& image : package.images)
            image = makeImage(image.tag, image.version, 2000000, 50000, seed++);
        makePackage(package);
    }
    static bool saysTimeLeft(const QString& text)
    {
        static const QRegularExpression left(QStringLiteral(", about \\d+ (s|min) left$"));
        return left.match(text).hasMatch();
    }
};

TEST_F(WindowTimeLeft, TheStatusShowsTheTimeLeftOnceTheRateIsKnown)
{
    addDisk(0x12, "NAS");
    makeSeveralWritesPackage();
    slowBus(0);
    auto window = openWindow();
    QStringList shown; // every status seen while the worker ran, in order, once each
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, window.get(), [&] {
        if (window->phase() != cPellixUpdater::Phase::Running)
            return;
        const QString text = version(*window)->text();
        if (shown.isEmpty() || shown.back() != text)
            shown << text;
    });
    watch.start(0);
    ScriptedUser user({1, 1, 1});
    button(*window, "updateBtn")->click();
    ASSERT_TRUE(runEventsUntil([&] { return user.seen.size() == 3 && !window->isBusy() && !window->isLookingForDisks(); },
                               std::chrono::seconds(60)));
    ASSERT_EQ(user.seen.back().text, QStringLiteral("Operation complete"));
    ASSERT_GT(shown.size(), 3);
    EXPECT_FALSE(saysTimeLeft(shown.front())) << shown.front().toStdString();
    const auto withTime = std::find_if(shown.begin(), shown.end(), saysTimeLeft);
    ASSERT_NE(withTime, shown.end()) << shown.join(QLatin1Char('\n')).toStdString();
    // Beside the step and its percentage, as written.
    EXPECT_TRUE(withTime->startsWith(QStringLiteral("Updating "))) << withTime->toStdString();
    // Once the operation is over the status is the disk's version again.
    EXPECT_FALSE(saysTimeLeft(version(*window)->text())) << version(*window)->text().toStdString();
}

// Each row its own estimate: the rows of two disks show theirs.
TEST_F(WindowTimeLeft, EachRowOfUpdateAllShowsItsOwnTimeLeft)
{
    addDisk(0x12, "NAS one", 0x0000c0ffee01);
    addDisk(0x12, "NAS two", 0x0000c0ffee02);
    makeSeveralWritesPackage();
    slowBus(0);
    slowBus(1);
    auto window = openWindow();
    ASSERT_EQ(list(*window)->count(), 2);
    std::set<QString> rowsWithTime;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, window.get(), [&] {
        if (window->phase() != cPellixUpdater::Phase::Running)
            return;
        for (const QLabel* row : child<QScrollArea>(*window, "allProgressScroll")->findChildren<QLabel*>()) {
            if (saysTimeLeft(row->text()))
                rowsWithTime.insert(row->text().section(QLatin1Char(':'), 0, 0));
        }
    });
    watch.start(0);
    ScriptedUser user({1, 1});
    button(*window, "updateAllBtn")->click();
    ASSERT_TRUE(runEventsUntil([&] { return user.seen.size() == 2 && !window->isBusy() && !window->isLookingForDisks(); },
                               std::chrono::seconds(60)));
    EXPECT_TRUE(user.seen.back().text.startsWith(QStringLiteral("Operation complete"))) << user.seen.back().text.toStdString();
    EXPECT_EQ(rowsWithTime, (std::set<QString>{QStringLiteral("NAS one (emu0)"), QStringLiteral("NAS two (emu1)")}));
}

} // namespace
