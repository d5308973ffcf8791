// The window from the keyboard: focus starts on the list and comes back to the action whose boxes
// were answered, every button has a mnemonic of its own in every language, and Ctrl+Q is Quit.
#include <gtest/gtest.h>

#include <set>

#include <QAction>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include "WindowCase.h"
#include "support/core_application.h"
#include "updater/core/Translations.h"
#include "updater/window/MnemonicButton.h"

namespace {

class WindowKeyboard : public WindowCase {
protected:
    std::unique_ptr<cPellixUpdater> shownWindow()
    {
        auto window = openWindow();
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return window;
    }

    // Runs the application's loop until something quits it (0), or 99 after `limit`; then clears
    // the quit state, as the window tests' runUntilQuit does.
    static int runUntilQuit(std::chrono::milliseconds limit)
    {
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        watchdog.start(limit);
        const int code = QCoreApplication::exec();
        watchdog.stop();
        QCoreApplication::processEvents();
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        return code;
    }
};

TEST_F(WindowKeyboard, FocusStartsOnTheListAndComesBackToTheActionAfterItsBoxes)
{
    addDisk(0x12, "NAS");
    makePackage();
    auto window = shownWindow();
    EXPECT_EQ(QApplication::focusWidget(), list(*window))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");

    for (const char* action : {"updateBtn", "resetBtn"}) {
        SCOPED_TRACE(action);
        ScriptedUser user({2}); // No at the first question
        button(*window, action)->click();
        ASSERT_TRUE(runEventsUntil([&] { return !window->isBusy() && !window->isLookingForDisks(); },
                                   std::chrono::seconds(30)));
        ASSERT_EQ(user.seen.size(), 1u);
        EXPECT_EQ(QApplication::focusWidget(), button(*window, action))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
    }
    // After an operation's result the list is taken afresh; the keyboard is on the action again.
    ScriptedUser user({1, 1, 1});
    button(*window, "resetBtn")->click();
    ASSERT_TRUE(runEventsUntil([&] { return user.seen.size() == 3 && !window->isBusy() && !window->isLookingForDisks(); },
                               std::chrono::seconds(30)));
    EXPECT_EQ(QApplication::focusWidget(), button(*window, "resetBtn"));
}

// With no disk the keyboard is on no control at all: a Space at start presses nothing.
TEST_F(WindowKeyboard, WithoutADiskTheKeyboardIsNotOnQuit)
{
    makePackage();
    auto window = shownWindow();
    EXPECT_NE(QApplication::focusWidget(), button(*window, "quitBtn"));
    QTest::keyClick(window.get(), Qt::Key_Space);
    EXPECT_EQ(QTest::qWaitFor([] { return false; }, 50), false);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(WindowKeyboard, EveryButtonHasAMnemonicOfItsOwnInEveryLanguage)
{
    addDisk(0x12, "One", 0x02504C580001ull);
    addDisk(0x12, "Two", 0x02504C580002ull);
    makePackage();
    for (const char* language : {"en", "de", "fr"}) {
        SCOPED_TRACE(language);
        QTranslator translator;
        if (QLatin1String(language) != QLatin1String("en")) {
            ASSERT_TRUE(translator.load(translationResource(QLatin1String(language))));
            QCoreApplication::installTranslator(&translator);
        }
        auto window = shownWindow();
        std::set<int> keys;
        for (const char* name : {"updateBtn", "updateAllBtn", "resetBtn", "quitBtn"}) {
            auto* mnemonic = dynamic_cast<MnemonicButton*>(button(*window, name));
            ASSERT_NE(mnemonic, nullptr) << name;
            ASSERT_GE(mnemonic->mnemonicPosition(), 0) << name << " " << mnemonic->text().toStdString();
            const QKeyCombination key = mnemonic->shortcut()[0];
            EXPECT_EQ(key.keyboardModifiers(), Qt::AltModifier) << name;
            EXPECT_EQ(key.key(), MnemonicButton::letterKey(mnemonic->text().at(mnemonic->mnemonicPosition())));
            EXPECT_TRUE(keys.insert(key.key()).second) << name << ": its letter clashes";
            EXPECT_EQ(mnemonic->markedText().remove(QLatin1Char('&')), mnemonic->text());
        }
        // Alt and the reset's letter asks the reset's first question.
        ScriptedUser user({2});
        auto* reset = dynamic_cast<MnemonicButton*>(button(*window, "resetBtn"));
        QTest::keyClick(window.get(), reset->shortcut()[0].key(), Qt::AltModifier);
        ASSERT_TRUE(runEventsUntil([&] { return !user.seen.empty() && !window->isBusy(); }, std::chrono::seconds(30)));
        EXPECT_EQ(user.seen[0].informative, resetQuestion().informative);
        QCoreApplication::removeTranslator(&translator);
    }
}

// Ctrl+Q quits; at a question it quits as Quit does, the question counting as declined.
TEST_F(WindowKeyboard, ControlQQuitsAsQuitDoes)
{
    const std::string path = addDisk(0x12, "NAS");
    makePackage();
    auto window = shownWindow();
    auto* quit = window->findChild<QAction*>(QStringLiteral("quitAction"));
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

    QTimer::singleShot(0, window.get(), [&] { QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier); });
    EXPECT_EQ(runUntilQuit(std::chrono::seconds(20)), 0) << "Ctrl+Q did not quit";

    // During a write Ctrl+Q waits for the write's end and its result, then quits.
    ScriptedUser user({1, 1, 1});
    bool pressed = false;
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, window.get(), [&] {
        if (!pressed && window->phase() == cPellixUpdater::Phase::Running) {
            pressed = true;
            registry->drives()[0]->setFaultPlan(VarnoEmulator::FaultPlan());
            // The key reaches the action as above; the offscreen platform hands the activation
            // back to no window once a box has gone, so the action is triggered as the key would.
            quit->trigger();
        }
    });
    press.start(1);
    VarnoEmulator::FaultPlan slow;
    slow.delayMs = 20; // long enough for the key to come during the write
    registry->drives()[0]->setFaultPlan(slow);
    QTimer::singleShot(0, button(*window, "resetBtn"), &QPushButton::click);
    EXPECT_EQ(runUntilQuit(std::chrono::seconds(60)), 0) << "Ctrl+Q during the write did not quit after it";
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(window->isQuitPending());
    EXPECT_FALSE(window->isBusy());
    // The two questions, then the write's result, as after Quit; then the program quits.
    ASSERT_EQ(user.seen.size(), 3u);
    EXPECT_EQ(user.seen[2].text, QStringLiteral("Operation complete"));
    (void)path;
}

} // namespace
