// The window offers an action only where it can act: no disk, a disk gone, a damaged layout, a
// damaged package and a busy disk each offer nothing that writes; a busy disk is listed again
// once its lock is let go, and F5 takes the list afresh.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QAction>
#include <QDir>
#include <QTemporaryDir>

#include "WindowCase.h"
#include "support/core_application.h"
#include "updater/core/cPellixThread.h"
#include "updater/window/PackageChooser.h"
#include "updater/window/UpdaterOptions.h"

namespace {

class WindowActions : public WindowCase {
protected:
    static void expectNothingOffered(cPellixUpdater& window)
    {
        EXPECT_FALSE(button(window, "updateBtn")->isEnabled());
        EXPECT_FALSE(button(window, "resetBtn")->isEnabled());
        EXPECT_FALSE(button(window, "updateAllBtn")->isEnabled());
    }
};

// However the list came to be empty, nothing is offered on the placeholder: after an update or
// a reset whose disk went away, as at start-up.
TEST_F(WindowActions, NothingIsOfferedOnceTheDiskHasGone)
{
    for (const char* action : {"updateBtn", "resetBtn"}) {
        SCOPED_TRACE(action);
        detachAll();
        addDisk(0x12, "NAS");
        makePackage();
        auto window = openWindow();
        ASSERT_TRUE(button(*window, action)->isEnabled());
        // Pulled out after it was listed: the action's disk does not open, the result box says so.
        VarnoEmulator::FaultPlan gone;
        gone.unplugAfter = 0;
        registry->drives()[0]->setFaultPlan(gone);
        ScriptedUser user;
        button(*window, action)->click();
        ASSERT_TRUE(runEventsUntil([&] { return !window->isBusy() && !window->isLookingForDisks(); },
                                   std::chrono::seconds(30)));
        ASSERT_EQ(user.seen.size(), 1u);
        EXPECT_EQ(user.seen[0].text, QStringLiteral("Operation failed"));
        EXPECT_EQ(list(*window)->itemText(0), QStringLiteral("<No Pellix detected>"));
        expectNothingOffered(*window);
        EXPECT_FALSE(list(*window)->isEnabled());
    }
}

// A damaged layout is shown as such, not as a disk that should be updated, and neither action
// is offered on it; a sound disk beside it keeps both.
TEST_F(WindowActions, ADamagedLayoutIsShownAsDamagedAndOffersNothingThatWrites)
{
    const std::string damaged = addDisk(0x12, "Broken", 0x02504C580001ull);
    ASSERT_TRUE(overlapKernelIntoRootFS(damaged));
    addDisk(0x12, "Sound", 0x02504C580002ull);
    makePackage();
    auto window = openWindow();
    ASSERT_EQ(list(*window)->count(), 2);
    ASSERT_TRUE(list(*window)->itemText(0).startsWith(QStringLiteral("Broken")));
    const QString label = version(*window)->accessibleName();
    EXPECT_TRUE(label.contains(QStringLiteral("damaged layout: it cannot be updated or reset"))) << label.toStdString();
    EXPECT_FALSE(label.contains(QStringLiteral("should be updated"))) << label.toStdString();
    EXPECT_FALSE(button(*window, "updateBtn")->isEnabled());
    EXPECT_FALSE(button(*window, "resetBtn")->isEnabled());

    // The user's choice goes through the list's activation.
    list(*window)->setCurrentIndex(1);
    QMetaObject::invokeMethod(list(*window), "activated", Q_ARG(int, 1));
    EXPECT_TRUE(button(*window, "updateBtn")->isEnabled());
    EXPECT_TRUE(button(*window, "resetBtn")->isEnabled());
    EXPECT_TRUE(version(*window)->accessibleName().contains(QStringLiteral("should be updated")));
    list(*window)->setCurrentIndex(0);
    QMetaObject::invokeMethod(list(*window), "activated", Q_ARG(int, 0));
    EXPECT_FALSE(button(*window, "updateBtn")->isEnabled());
    EXPECT_FALSE(button(*window, "resetBtn")->isEnabled());
}

// A package whose image fails the check made while it is copied is refused before anything is
// offered: the box names the image and its damage. A file the user chose is to be downloaded
// again and the program offers the file dialog again; the package beside the program calls for
// reinstalling the updater.
TEST_F(WindowActions, ADamagedPackageIsRefusedBeforeAnythingIsOffered)
{
    addDisk(0x12, "NAS");
    TestPackage damaged = threeImages();
    damaged.images[1].corruptData = true; // RootFS
    struct Case {
        const char* name;
        bool shipped;
        const char* advice;
    };
    const Case cases[] = {
        {"a file the user chose", false, "please download it again"},
        {"the package beside the program", true, "Please reinstall the updater."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir cwd;
        const QString previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(cwd.path()));
        const QString path = c.shipped ? cwd.filePath(QStringLiteral("pellixupdate.cab")) : packagePath;
        ASSERT_TRUE(writePackage(path, damaged));
        ScriptedUser user;
        auto window = openWindow(path);
        QDir::setCurrent(previous);
        EXPECT_FALSE(window->isPackageLoaded());
        EXPECT_EQ(list(*window), nullptr) << "something was offered";
        ASSERT_EQ(user.seen.size(), 1u);
        EXPECT_EQ(user.seen[0].icon, QMessageBox::Critical);
        EXPECT_EQ(user.seen[0].text, QStringLiteral("The package cannot be loaded."));
        const std::string informative = user.seen[0].informative.toStdString();
        EXPECT_TRUE(user.seen[0].informative.startsWith(QStringLiteral("The image RootFS of the package is damaged (")))
            << informative;
        EXPECT_TRUE(user.seen[0].informative.contains(QString::fromLatin1(c.advice))) << informative;
        EXPECT_TRUE(user.seen[0].informative.endsWith(QStringLiteral("Nothing will be written to the disk.")))
            << informative;
        EXPECT_EQ(window->wantsAnotherPackage(), !c.shipped);
    }
}

// The dialog offered again after the window refused a file opens at once, whatever was given.
TEST_F(WindowActions, AfterARefusedPackageTheDialogIsOfferedAtOnce)
{
    makePackage();
    QTemporaryDir home;
    PackageSearch search;
    search.given = packagePath;
    search.workingDirectory = home.path();
    search.home = home.path();
    search.askFirst = true;
    int asked = 0;
    PackageDialog::ScopedResponder dialog([&](const QString&, const QString&) {
        ++asked;
        return QString();
    });
    EXPECT_EQ(findUpdatePackage(search), std::nullopt);
    EXPECT_EQ(asked, 1);
}

// A disk that another program holds is listed as busy until that program lets it go; then it is
// listed as a disk without anybody asking. F5 takes the list afresh.
TEST_F(WindowActions, ABusyDiskIsListedAgainOnceItsLockIsLetGo)
{
    const std::string path = addDisk(0x12, "NAS");
    makePackage();
    const int holder = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    auto window = openWindow();
    ASSERT_EQ(list(*window)->itemText(0), QStringLiteral("emu0 - busy"));
    EXPECT_FALSE(button(*window, "updateBtn")->isEnabled());
    ::close(holder);
    EXPECT_TRUE(runEventsUntil([&] { return list(*window)->itemText(0).startsWith(QStringLiteral("NAS - ")); },
                               std::chrono::seconds(10)))
        << "still " << list(*window)->itemText(0).toStdString();
    EXPECT_TRUE(button(*window, "updateBtn")->isEnabled());

    auto* refresh = window->findChild<QAction*>(QStringLiteral("refreshAction"));
    ASSERT_NE(refresh, nullptr);
    EXPECT_EQ(refresh->shortcut(), QKeySequence(QKeySequence::Refresh));
    EXPECT_TRUE(window->actions().contains(refresh));
    refresh->trigger();
    EXPECT_TRUE(window->isLookingForDisks());
    EXPECT_TRUE(waitForDeviceList(*window));
    EXPECT_TRUE(list(*window)->itemText(0).startsWith(QStringLiteral("NAS - ")));
}

} // namespace

namespace {

// Without a package the disks are listed all the same; the actions that need a package say so
// and "Open package…" (Ctrl+O) opens one.
TEST_F(WindowActions, WithoutAPackageTheDisksAreShownAndAPackageCanBeOpened)
{
    addDisk(0x12, "NAS");
    makePackage();
    cPellixUpdater window(nullptr, cPellixUpdater::NoPackage{}, VarnoScsiLib::spScsiRegistry(registry),
                          windowTestSignatures());
    ASSERT_TRUE(window.isBuilt());
    EXPECT_FALSE(window.isPackageLoaded());
    ASSERT_TRUE(waitForDeviceList(window));
    EXPECT_TRUE(list(window)->itemText(0).startsWith(QStringLiteral("NAS - ")));
    EXPECT_TRUE(list(window)->isEnabled());
    expectNothingOffered(window);
    const QString label = version(window)->accessibleName();
    EXPECT_TRUE(label.startsWith(QStringLiteral("Version: 1.2"))) << label.toStdString();
    EXPECT_TRUE(label.contains(QStringLiteral("Open an update package to update or reset this disk (Ctrl+O).")))
        << label.toStdString();
    EXPECT_FALSE(label.contains(QStringLiteral("should be updated")));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Pellix updater"));
    EXPECT_FALSE(button(window, "openBtn")->isHidden());
    // The footer's sentence and the button beside Quit show whole.
    for (QWidget* whole : {static_cast<QWidget*>(child<QLabel>(window, "label")), static_cast<QWidget*>(button(window, "openBtn")),
                           static_cast<QWidget*>(button(window, "quitBtn"))}) {
        EXPECT_GE(whole->width(), whole->sizeHint().width()) << whole->objectName().toStdString();
        EXPECT_TRUE(window.rect().contains(whole->geometry())) << whole->objectName().toStdString();
    }
    EXPECT_FALSE(button(window, "openBtn")->geometry().intersects(button(window, "quitBtn")->geometry()));

    auto* open = window.findChild<QAction*>(QStringLiteral("openAction"));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    QString offeredFilter;
    PackageDialog::ScopedResponder dialog([&](const QString&, const QString& filter) {
        offeredFilter = filter;
        return packagePath;
    });
    ScriptedUser user;
    open->trigger();
    EXPECT_TRUE(offeredFilter.endsWith(QStringLiteral("(*.cab)")));
    EXPECT_TRUE(window.isPackageLoaded());
    ASSERT_TRUE(waitForDeviceList(window));
    EXPECT_TRUE(user.seen.empty());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Pellix updater - package 1.3"));
    EXPECT_TRUE(button(window, "openBtn")->isHidden());
    EXPECT_TRUE(button(window, "updateBtn")->isEnabled());
    EXPECT_TRUE(button(window, "resetBtn")->isEnabled());
    EXPECT_TRUE(version(window)->accessibleName().contains(QStringLiteral("should be updated")));

    // A damaged package opened later is refused with its box; the window is left without one.
    TestPackage damaged = threeImages();
    damaged.images[0].corruptData = true;
    ASSERT_TRUE(writePackage(packagePath, damaged));
    EXPECT_FALSE(window.openPackageFile(packagePath));
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].text, QStringLiteral("The package cannot be loaded."));
    EXPECT_FALSE(window.isPackageLoaded());
    ASSERT_TRUE(waitForDeviceList(window));
    expectNothingOffered(window);
    EXPECT_FALSE(button(window, "openBtn")->isHidden());
}

// A file named alone on the command line is the package, as a file manager gives it.
TEST(UpdaterCommandLine, AFileNamedAloneIsThePackage)
{
    struct Case {
        QStringList arguments;
        bool parses;
        QString package;
    };
    const Case cases[] = {
        {{"pellix-updater", "/tmp/pellix-1.3.cab"}, true, "/tmp/pellix-1.3.cab"},
        {{"pellix-updater", "--package", "/tmp/a.cab"}, true, "/tmp/a.cab"},
        {{"pellix-updater", "/tmp/a.cab", "/tmp/b.cab"}, false, ""},
        {{"pellix-updater", "--package", "/tmp/a.cab", "/tmp/b.cab"}, false, ""},
        {{"pellix-updater", "--package"}, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        UpdaterOptions options;
        QString problem;
        EXPECT_EQ(parseUpdaterOptions(c.arguments, options, problem), c.parses) << problem.toStdString();
        if (c.parses) {
            EXPECT_EQ(options.package, c.package);
        }
    }
}

} // namespace
