// A few faults of the matrix driven through the window: for an update and a reset, a command
// in the middle of each step fails (and, separately, the drive is pulled out there). The window
// reports the step's code, and comes back idle with its controls enabled.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>

#include "FaultBench.h"
#include "support/window_fixture.h"
#include "updater/window/cPellixUpdater.h"

namespace {

struct WindowRun {
    CommandMarks marks;
    std::vector<SeenBox> boxes;
    bool idle = false;
    bool controlsEnabled = false;
    int progress = -1;
    QString firstEntry;
};

class FaultWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        testApp();
        ASSERT_TRUE(bench.ready());
    }

    // Clicks the operation's button on a fresh disk with `plan` set just before the click,
    // confirms both questions, and waits for the window to let the worker go.
    WindowRun run(Operation op, const VarnoEmulator::FaultPlan& plan)
    {
        WindowRun result;
        if (!bench.attachFreshDisk())
            return result;
        cPellixUpdater window(nullptr, bench.packagePath(), VarnoScsiLib::spScsiRegistry(bench.registry()),
                              windowTestSignatures());
        if (!waitForDeviceList(window))
            return result;
        auto* button = window.findChild<QPushButton*>(op == Operation::Update ? "updateBtn" : "resetBtn");
        if (!button)
            return result;

        CommandMarks* marks = &result.marks;
        bool connected = false;
        ScriptedUser user({1, 1, 1});
        user.onBox = [&](const SeenBox&) {
            auto* worker = window.findChild<cPellixThread*>();
            if (!worker || connected)
                return;
            connected = true;
            marks->opened = bench.commands();
            QObject::connect(worker, &cPellixThread::signal_SetProgress, worker,
                             [this, marks](int value) { marks->progress.emplace_back(value, bench.commands()); },
                             Qt::DirectConnection);
        };

        bench.drive().setFaultPlan(plan);
        bench.drive().resetCounters();
        button->click();
        waitForDestroyed(window.findChild<cPellixThread*>(), "the window's worker");
        // The list is taken afresh after the operation.
        if (!waitForDeviceList(window))
            return result;
        result.boxes = user.seen;
        result.idle = !window.isBusy();
        auto* list = window.findChild<QComboBox*>("pellixListCB");
        auto* reset = window.findChild<QPushButton*>("resetBtn");
        auto* update = window.findChild<QPushButton*>("updateBtn");
        auto* quit = window.findChild<QPushButton*>("quitBtn");
        result.controlsEnabled = list->isEnabled() && update->isEnabled() && reset->isEnabled() && quit->isEnabled();
        result.progress = window.findChild<QProgressBar*>("statusPB")->value();
        result.firstEntry = list->itemText(0);
        return result;
    }

    FaultBench bench;
};

QString failureText(Operation op, int code)
{
    return op == Operation::Update
               ? QStringLiteral("The error %1 occured during the Update operation").arg(code)
               : QStringLiteral("An error %1 occured during the reset operation").arg(code);
}

TEST_F(FaultWindow, FaultInEachStepReportedAndIdleAgain)
{
    for (const Operation op : {Operation::Update, Operation::Reset}) {
        const WindowRun clean = run(op, VarnoEmulator::FaultPlan());
        ASSERT_EQ(clean.boxes.size(), 3u) << operationName(op);
        ASSERT_NE(clean.boxes.back().text, QStringLiteral("Operation failed"));
        ASSERT_TRUE(clean.idle && clean.controlsEnabled);
        CommandMarks marks = clean.marks;
        bench.markUpdateSteps(marks);

        // The middle command of each step, by the clean run's marks.
        const std::vector<uint64_t> ends =
            op == Operation::Update ? std::vector<uint64_t>{marks.updateStepEnd(0), marks.updateStepEnd(1), marks.updateStepEnd(2)}
                                    : std::vector<uint64_t>{marks.at(30), marks.at(60), marks.at(70)};
        std::vector<uint64_t> picks;
        uint64_t start = marks.opened;
        for (uint64_t end : ends) {
            ASSERT_GT(end, start);
            picks.push_back(start + (end - start + 1) / 2);
            start = end;
        }
        picks.push_back(start + 1); // the first command after the images: version, or ConfLog
        // The end of the worker's run and the cost of closing come from the same clean run on
        // the workers' bench: the window's worker sends the same commands, after whatever the
        // window itself sent before building it.
        const CommandMarks direct = FaultBench().run(op, VarnoEmulator::FaultPlan()).marks;
        ASSERT_GE(marks.opened, direct.opened);
        const uint64_t shift = marks.opened - direct.opened;
        for (const int step : op == Operation::Update ? std::vector<int>{33, 66, 100} : std::vector<int>{30, 60, 70})
            ASSERT_EQ(marks.at(step), direct.at(step) + shift) << "step ending at progress " << step;
        marks.total = direct.total + shift;
        marks.closing = direct.closing;

        for (const FaultKind kind : {FaultKind::FailCommand, FaultKind::Unplug}) {
            for (uint64_t k : picks) {
                SCOPED_TRACE(std::string(operationName(op)) + ", " + faultName(kind) + " at command " + std::to_string(k));
                const WindowRun faulty = run(op, faultAt(kind, k));
                const int expected = FaultBench::expectedCode(op, marks, k);
                ASSERT_LT(expected, -1);
                ASSERT_EQ(faulty.boxes.size(), 3u);
                EXPECT_EQ(faulty.boxes.back().text, QStringLiteral("Operation failed"));
                // The code's words, then the step and the cause the worker recorded.
                const QString informative = faulty.boxes.back().informative;
                EXPECT_TRUE(informative.startsWith(failureText(op, expected) + QStringLiteral("\n\n")))
                    << informative.toStdString();
                const QString step = FaultBench::expectedStep(op, expected);
                const QString stepWords = step.startsWith(QLatin1String("write:"))
                                              ? QStringLiteral("while writing ") + step.mid(6)
                                              : QString();
                EXPECT_TRUE(stepWords.isEmpty() || informative.contains(stepWords)) << informative.toStdString();
                EXPECT_TRUE(informative.contains(kind == FaultKind::Unplug ? QStringLiteral("the disk was unplugged")
                                                                           : QStringLiteral("the disk refused a command")))
                    << informative.toStdString();
                EXPECT_TRUE(faulty.idle);
                // A pulled drive leaves the placeholder, on which nothing is offered.
                EXPECT_EQ(faulty.controlsEnabled, kind != FaultKind::Unplug);
                EXPECT_EQ(faulty.progress, 0);
                // The list is rebuilt: a pulled drive is gone, a drive that failed one command is back.
                if (kind == FaultKind::Unplug) {
                    EXPECT_EQ(faulty.firstEntry, QStringLiteral("<No Pellix detected>"));
                } else {
                    EXPECT_TRUE(faulty.firstEntry.endsWith(QStringLiteral("02:50:4c:58:00:01")))
                        << faulty.firstEntry.toStdString();
                }
            }
        }
    }
}

} // namespace
