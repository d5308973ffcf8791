// One percentage beside each bar: the status line shows the whole operation's percentage, as its
// bar does; during "Update all" each row shows its bar's and the window's bar the whole run; and
// what a worker could not do beside its steps (the computer not kept awake) is said in the window.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTimer>

#include "WindowCase.h"
#include "support/core_application.h"

namespace {

class WindowProgress : public WindowCase {
protected:
    void slowDisks()
    {
        for (const auto& drive : registry->drives()) {
            VarnoEmulator::FaultPlan slow;
            slow.delayMs = 1; // the steps are seen while the writes run
            drive->setFaultPlan(slow);
        }
    }
    // The percentage a status shows; -1 for a status without one.
    static int shownPercent(const QString& text)
    {
        static const QRegularExpression percent(QStringLiteral("\\((\\d+)%\\)$"));
        const QRegularExpressionMatch match = percent.match(text);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    }
};

TEST_F(WindowProgress, TheStatusShowsItsBarsPercentageAndTheNotesAreShown)
{
    addDisk(0x12, "NAS");
    makePackage();
    slowDisks();
    auto window = openWindow();
    auto* bar = child<QProgressBar>(*window, "statusPB");
    int seen = 0, differing = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, window.get(), [&] {
        if (window->phase() != cPellixUpdater::Phase::Running)
            return;
        const int shown = shownPercent(version(*window)->text());
        if (shown < 0)
            return;
        ++seen;
        if (shown != bar->value())
            ++differing;
    });
    watch.start(0);
    ScriptedUser user({1, 1, 1});
    button(*window, "updateBtn")->click();
    ASSERT_TRUE(runEventsUntil([&] { return user.seen.size() == 3 && !window->isBusy() && !window->isLookingForDisks(); },
                               std::chrono::seconds(60)));
    EXPECT_GT(seen, 3);
    EXPECT_EQ(differing, 0) << "of " << seen;
    // The tests have no system bus: the computer could not be kept awake, and the window says so.
    EXPECT_TRUE(child<QLabel>(*window, "label")->accessibleName().contains(
        QStringLiteral("The computer is not kept awake during the write")))
        << child<QLabel>(*window, "label")->accessibleName().toStdString();
}

TEST_F(WindowProgress, UpdateAllShowsEachRowsBarAndTheWholeOnTheWindowsBar)
{
    addDisk(0x12, "One", 0x02504C580001ull);
    addDisk(0x12, "Two", 0x02504C580002ull);
    makePackage();
    slowDisks();
    auto window = openWindow();
    auto* bar = child<QProgressBar>(*window, "statusPB");
    int rows = 0, differing = 0, whole = 0, wholeWrong = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, window.get(), [&] {
        if (window->phase() != cPellixUpdater::Phase::Running)
            return;
        auto* progress = child<QWidget>(*window, "allProgress");
        const QList<QLabel*> labels = progress->findChildren<QLabel*>();
        const QList<QProgressBar*> bars = progress->findChildren<QProgressBar*>();
        if (labels.size() != 2 || bars.size() != 2)
            return;
        int sum = 0;
        for (int i = 0; i < 2; ++i) {
            sum += bars[i]->value();
            const int shown = shownPercent(labels[i]->text());
            if (shown < 0)
                continue;
            ++rows;
            if (shown != bars[i]->value())
                ++differing;
        }
        whole = std::max(whole, bar->value());
        if (bar->value() != sum / 2)
            ++wholeWrong;
    });
    watch.start(0);
    ScriptedUser user({1, 1});
    button(*window, "updateAllBtn")->click();
    ASSERT_TRUE(runEventsUntil([&] { return user.seen.size() == 2 && !window->isBusy() && !window->isLookingForDisks(); },
                               std::chrono::seconds(60)));
    EXPECT_GT(rows, 3);
    EXPECT_EQ(differing, 0) << "of " << rows;
    EXPECT_GT(whole, 0) << "the window's bar stayed empty";
    EXPECT_EQ(wholeWrong, 0);
}

} // namespace
