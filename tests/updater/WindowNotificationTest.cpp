// An operation that ends while the window is not the one in use is said on the desktop, through
// a stand-in notification service on a private session bus; while the window is active, only
// its result box says it; without the service, the operation ends as ever.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>

#include "WindowCase.h"
#include "support/core_application.h"
#include "support/private_bus.h"
#include "updater/window/DesktopNotifier.h"

namespace {

class WindowNotification : public WindowCase {
protected:
    // The notifications the stand-in received, in order.
    static std::vector<std::string> notices(const PrivateBus& bus)
    {
        std::vector<std::string> lines;
        std::istringstream log(bus.log());
        for (std::string line; std::getline(log, line);)
            if (line.rfind("notify ", 0) == 0)
                lines.push_back(line.substr(7));
        return lines;
    }
    // One update of the first disk, failing at its first write when `fail`; the result box seen.
    std::string update(cPellixUpdater& window, bool fail)
    {
        VarnoEmulator::FaultPlan plan;
        std::string bad;
        EXPECT_TRUE(VarnoEmulator::parseFaultPlan(fail ? "fail-opcode=0xda:1" : "", plan, bad)) << bad;
        registry->drives().front()->setFaultPlan(plan);
        ScriptedUser user({1, 1, 1});
        button(window, "updateBtn")->click();
        EXPECT_TRUE(runEventsUntil([&] { return user.seen.size() == 3 && !window.isBusy() && !window.isLookingForDisks(); },
                                   std::chrono::seconds(60)));
        return user.seen.empty() ? std::string() : user.seen.back().text.toStdString();
    }
};

TEST_F(WindowNotification, AnUnseenEndIsSaidOnTheDesktopAndASeenOneIsNot)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.startWith(dir.path().toStdString(), FAKE_NOTIFICATIONS_PATH, "notifications.log"));
    // Read once, by the process's first use of the session bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(bus.address()));
    addDisk(0x12, "Office NAS");
    makePackage();
    auto window = openWindow();

    // Looked at: the result box alone.
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_EQ(update(*window, false), "Operation complete");

    // Minimised, then not shown at all: the desktop is told, success and failure alike.
    window->showMinimized();
    ASSERT_TRUE(runEventsUntil([&] { return window->isMinimized(); }, std::chrono::seconds(10)));
    EXPECT_EQ(update(*window, false), "Operation complete");
    ASSERT_TRUE(runEventsUntil([&] { return notices(bus).size() >= 1; }, std::chrono::seconds(20))) << bus.log();
    window->hide();
    EXPECT_EQ(update(*window, true), "Operation failed");
    ASSERT_TRUE(runEventsUntil([&] { return notices(bus).size() >= 2; }, std::chrono::seconds(20))) << bus.log();

    // The calls arrive in order: the looked-at update, had it been said, would come first.
    const std::vector<std::string> seen = notices(bus);
    ASSERT_EQ(seen.size(), 2u) << bus.log();
    EXPECT_EQ(seen[0].rfind("Pellix updater|pellix-updater|Office NAS: Operation complete|Pellix's version is now 1.3.", 0), 0u)
        << seen[0];
    EXPECT_EQ(seen[0].substr(seen[0].size() - 2), "|1") << seen[0];
    EXPECT_EQ(seen[1].rfind("Pellix updater|pellix-updater|Office NAS: Operation failed|", 0), 0u) << seen[1];
    EXPECT_EQ(seen[1].substr(seen[1].size() - 2), "|2") << seen[1];
}

// A session bus without the service, and no session bus at all (the tests' own setting): the
// operation ends as ever and the notice costs no wait.
TEST_F(WindowNotification, WithoutTheServiceNothingIsSaidAndNothingWaits)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.startWith(dir.path().toStdString(), std::string(), "none.log"));
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(bus.address()));
    DesktopNotifier notifier;
    QElapsedTimer sent;
    sent.start();
    notifier.notify(QStringLiteral("summary"), QStringLiteral("body"));
    // A call waited for would take the bus's timeout of 25 s, a blocking one at least a round trip.
    EXPECT_LT(sent.elapsed(), 2000);

    addDisk(0x12, "Office NAS");
    makePackage();
    auto window = openWindow();
    EXPECT_EQ(update(*window, false), "Operation complete");
    EXPECT_EQ(update(*window, true), "Operation failed");
}

} // namespace
