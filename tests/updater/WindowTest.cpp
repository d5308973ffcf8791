// The window on emulated drives: layout, package loading, device list, and the update and
// reset actions with their questions, progress, results and failures, answered through the
// message box's injection point.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <mutex>

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "emulator/EmulatedPlatform.h"
#include "pellix/PellixFactory.h"
#include "sdk/addresses.h"
#include "scsilib/ScsiConstants.h"
#include "support/test_packages.h"
#include "support/window_fixture.h"
#include "EmulatedDisks.h"
#include "updater/core/DiskLock.h"
#include "updater/core/OperationHistory.h"
#include "updater/core/cPellixThread.h"
#include "updater/window/TerminationSignals.h"
#include "updater/window/cPellixUpdater.h"

using VarnoPellix::partConfLog;
using VarnoPellix::partKernel;
using VarnoPellix::partLogOn;
using VarnoPellix::partRootFS;

namespace {

struct Widgets {
    QComboBox* list;
    QLabel* version;
    QProgressBar* progress;
    QPushButton* update;
    QPushButton* reset;
    QPushButton* quit;

    explicit Widgets(cPellixUpdater& window)
        : list(window.findChild<QComboBox*>("pellixListCB")),
          version(window.findChild<QLabel*>("versionLBL")),
          progress(window.findChild<QProgressBar*>("statusPB")),
          update(window.findChild<QPushButton*>("updateBtn")),
          reset(window.findChild<QPushButton*>("resetBtn")),
          quit(window.findChild<QPushButton*>("quitBtn"))
    {
    }
    bool controlsEnabled() const { return list->isEnabled() && update->isEnabled() && reset->isEnabled(); }
};

// What a worker sent, recorded on its own thread and read after it ended.
struct Recorded {
    bool connected = false;
    std::vector<int> progress;
    std::vector<QString> messages;
};

class Window : public ::testing::Test, protected EmulatedDisks {
protected:
    void SetUp() override
    {
        testApp();
        setUpDisks();
    }

    // Only one disk, at 1.2, with one user.
    void oneUserDisk()
    {
        detachAll();
        addDisk(0x12, "NAS", VarnoEmulator::kDefaultFactoryMAC, {{"alice", "pw", false}});
    }
    void makePackage(const TestPackage& content) { ASSERT_TRUE(writePackage(packagePath, content)); }

    // Builds the window and waits (bounded) until its list is filled.
    std::unique_ptr<cPellixUpdater> openWindow()
    {
        auto window = std::make_unique<cPellixUpdater>(nullptr, packagePath,
                                                       VarnoScsiLib::spScsiRegistry(registry), windowTestSignatures());
        if (window->isPackageLoaded()) {
            EXPECT_TRUE(waitForDeviceList(*window)) << "the disk inventory did not end";
        }
        return window;
    }

    // Runs the application's own loop, as the program does, until something quits it; a
    // watchdog ends it with 99 otherwise. The platform may hand the quit request to the
    // application once more after the loop has ended; taken outside a loop it would make every
    // later event loop of this process (a disk's opening, a box) end at once. It is taken here,
    // and one more, empty run of the loop leaves the thread's quit state clear for the next case.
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

    // Clicks an action button, answering its boxes from `answers`; when a worker starts, waits
    // for the window to let it go and returns what it sent.
    Recorded act(cPellixUpdater& window, QPushButton* button, ScriptedUser& user,
                 std::function<void(cPellixUpdater&)> whileRunning = {})
    {
        auto recorded = std::make_shared<Recorded>();
        auto previous = user.onBox;
        user.onBox = [&, recorded, previous](const SeenBox& box) {
            if (previous)
                previous(box);
            // At the second question the worker exists and has not started yet.
            auto* worker = window.findChild<cPellixThread*>();
            if (worker && !recorded->connected) {
                recorded->connected = true;
                QObject::connect(worker, &cPellixThread::signal_SetProgress, worker,
                                 [recorded](int v) { recorded->progress.push_back(v); }, Qt::DirectConnection);
                QObject::connect(worker, &cPellixThread::signal_SetMessage, worker,
                                 [recorded](const QString& t) { recorded->messages.push_back(t); },
                                 Qt::DirectConnection);
            }
        };
        button->click();
        if (auto* worker = window.findChild<cPellixThread*>()) {
            const QPointer<QObject> running(worker);
            if (whileRunning)
                whileRunning(window);
            waitForDestroyed(running, "the window's worker");
        }
        // The list is taken afresh after an operation.
        EXPECT_TRUE(waitForDeviceList(window)) << "the disk inventory did not end";
        user.onBox = previous;
        return *recorded;
    }

    QByteArray roleBytes(size_t disk, VarnoPellix::_partType role, uint64_t length) const
    {
        uint64_t offset = 0, size = 0;
        EXPECT_TRUE(roleRange(disks[disk], role, offset, size));
        return readRange(disks[disk], offset, length);
    }

    VarnoEmulator::EmulatedDrive& drive(size_t index) { return *registry->drives()[index]; }

};

TestPackage threeImages(int version = 0x13, int flags = 0,
                        std::vector<std::pair<QString, QString>> attributes = {})
{
    const int half = 500000;
    return {version, flags, std::move(attributes),
            {makeImage("LinuxKernel", version, 2 * half, half, 1), makeImage("RootFS", version, 2 * half, half, 2),
             makeImage("LogOn", version, 2 * half, half, 3)}};
}

TEST_F(Window, LayoutTextsFontsAndPlace)
{
    addDisk(0x12, "Pellix");
    makePackage(threeImages());
    ContextMarkingTranslator translator;
    QCoreApplication::installTranslator(&translator);
    auto window = openWindow();
    QCoreApplication::removeTranslator(&translator);
    ASSERT_TRUE(window->isPackageLoaded());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("[cPellixUpdater]Pellix updater - package 1.3"));
    // The texts marked with their contexts are longer than any English one, and the window grows
    // for them; the layout as drawn is that of the English texts.
    auto plain = openWindow();
    // The list's filling asks for a new layout through a posted event, which a loaded machine
    // may not have delivered yet: the geometry compared is the settled one. The list also sizes
    // itself to its entries on a timer of its own (20 ms after they change), which must not
    // move it from its place: the events run well past that first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    (void)runEventsUntil([] { return false; }, std::chrono::milliseconds(200));

    EXPECT_EQ(plain->objectName(), QStringLiteral("cPellixUpdaterClass"));
    EXPECT_EQ(plain->size(), QSize(329, 312));
    EXPECT_EQ(plain->minimumSize(), QSize(329, 312));
    EXPECT_EQ(plain->maximumSize(), QSize(329, 312));
    EXPECT_EQ(plain->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(plain->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);

    // As drawn, but for the action buttons: 3 pixels higher, so that the box's frame no longer
    // cuts their foot.
    struct Geometry { const char* name; const char* parent; QRect rect; };
    const Geometry geometries[] = {
        {"widget", "cPellixUpdaterClass", {0, 0, 329, 99}},   {"label", "cPellixUpdaterClass", {0, 290, 329, 22}},
        {"quitBtn", "cPellixUpdaterClass", {113, 252, 103, 32}}, {"infoGRP", "cPellixUpdaterClass", {8, 105, 311, 141}},
        {"versionLBL", "infoGRP", {15, 57, 281, 22}},         {"statusPB", "infoGRP", {15, 82, 281, 20}},
        {"pellixListCB", "infoGRP", {15, 32, 281, 26}},       {"updateBtn", "infoGRP", {20, 107, 131, 32}},
        {"resetBtn", "infoGRP", {160, 107, 131, 32}},
    };
    for (const Geometry& g : geometries) {
        auto* widget = plain->findChild<QWidget*>(g.name);
        ASSERT_NE(widget, nullptr) << g.name;
        EXPECT_EQ(widget->geometry(), g.rect) << g.name;
        EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromLatin1(g.parent)) << g.name;
    }
    auto* banner = window->findChild<QWidget*>("widget");
    auto* layout = banner->findChild<QVBoxLayout*>("vboxLayout");
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->spacing(), 0);
    EXPECT_EQ(layout->contentsMargins(), QMargins(0, 0, 0, 0));
    ASSERT_EQ(layout->count(), 2);
    EXPECT_EQ(layout->itemAt(0)->widget()->objectName(), QStringLiteral("logoLabel"));
    EXPECT_EQ(layout->itemAt(1)->widget()->objectName(), QStringLiteral("lineLabel"));
    EXPECT_EQ(window->findChild<QLabel*>("logoLabel")->pixmap().size(), QSize(795, 80));
    EXPECT_EQ(window->findChild<QLabel*>("lineLabel")->pixmap().size(), QSize(795, 17));
    EXPECT_EQ(QPixmap(QStringLiteral(":/images/Resources/USBHD.png")).size(), QSize(16, 16));

    Widgets w(*window);
    EXPECT_EQ(w.quit->text(), QStringLiteral("[cPellixUpdaterClass]Quit"));
    EXPECT_EQ(window->findChild<QGroupBox*>("infoGRP")->title(), QStringLiteral("[cPellixUpdaterClass]Pellix device list"));
    EXPECT_EQ(w.reset->text(), QStringLiteral("[cPellixUpdaterClass]Reset settings"));
    EXPECT_TRUE(w.update->toolTip().contains(
        QStringLiteral("<span style=\" color:#000000;\">[cPellixUpdaterClass]Update the Pellix firmware</span>")));
    EXPECT_TRUE(w.reset->toolTip().contains(QStringLiteral("[cPellixUpdaterClass]Reset Pellix's settings to factory default")));
    EXPECT_TRUE(w.update->toolTip().contains(QStringLiteral("font-family:MS Shell Dlg")));
    EXPECT_TRUE(window->findChild<QLabel*>("label")->text().startsWith(QStringLiteral("<html><head><meta name=\"qrichtext\"")));
    for (QPushButton* button : {w.update, w.reset, w.quit})
        EXPECT_EQ(button->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(w.version->alignment(), Qt::AlignCenter);
    EXPECT_FALSE(w.progress->isTextVisible());
    EXPECT_EQ(w.progress->minimum(), 0);
    EXPECT_EQ(w.progress->maximum(), 100);
    EXPECT_EQ(w.progress->value(), 0);

    struct FontCase { const char* name; int points; };
    for (const FontCase& f : {FontCase{"label", 10}, FontCase{"infoGRP", 11}, FontCase{"pellixListCB", 12},
                              FontCase{"versionLBL", 12}, FontCase{"updateBtn", 12}, FontCase{"resetBtn", 12},
                              FontCase{"quitBtn", 12}}) {
        const QFont font = plain->findChild<QWidget*>(f.name)->font();
        EXPECT_EQ(font.family(), QStringLiteral("Lucida Grande")) << f.name;
        EXPECT_EQ(font.pixelSize(), f.points) << f.name; // a point of the layout is a pixel
        EXPECT_FALSE(font.italic()) << f.name;
    }
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        EXPECT_EQ(window->palette().color(group, QPalette::Window), QColor(Qt::white));

    const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
    EXPECT_EQ(plain->pos(), cPellixUpdater::centredPosition(available, QSize(329, 312)));
    EXPECT_EQ(cPellixUpdater::centredPosition(QSize(1280, 778), QSize(329, 312)), QPoint(475, 233));
}

TEST_F(Window, PackageLoading)
{
    struct Case {
        const char* name;
        TestPackage package;
        bool loads;
        QString title;
        uint8_t resetUntil;
    };
    const auto attr = [](const char* name, const char* value) { return std::pair{QString(name), QString(value)}; };
    const Case cases[] = {
        {"plain package", {0x13, 0, {}, {}}, true, "Pellix updater - package 1.3", 0},
        {"no version", {-1, 0, {}, {}}, false, "", 0},
        {"version 255", {255, 0, {}, {}}, false, "", 0},
        {"OEM title", {0x13, 0x40000000, {attr("OEMPkgTitle", "Acme NAS %1.%2 firmware")}, {}}, true, "Acme NAS 1.3 firmware", 0},
        {"OEM title without markers", {0x21, 0x40000000, {attr("OEMPkgTitle", "Acme firmware")}, {}}, true, "Acme firmware", 0},
        {"OEM without title", {0x13, 0x40000000, {}, {}}, true, "Pellix updater - OEM package 1.3", 0},
        {"OEM title with markup characters", {0x13, 0x40000000, {attr("OEMPkgTitle", "Acme & Co <NAS> \"%1.%2\"")}, {}},
         true, "Acme & Co <NAS> \"1.3\"", 0},
        {"title attribute ignored without OEM flag", {0x13, 0, {attr("OEMPkgTitle", "Acme")}, {}}, true, "Pellix updater - package 1.3", 0},
        {"reset until 1.2", {0x13, 1, {attr("ResetUntilVersion", "18")}, {}}, true, "Pellix updater - package 1.3", 0x12},
        {"reset until missing", {0x13, 1, {}, {}}, true, "Pellix updater - package 1.3", 255},
        {"reset until 0", {0x13, 1, {attr("ResetUntilVersion", "0")}, {}}, true, "Pellix updater - package 1.3", 255},
        {"reset until above 255", {0x13, 1, {attr("ResetUntilVersion", "274")}, {}}, true, "Pellix updater - package 1.3", 0x12},
        {"reset flag clear", {0x13, 0, {attr("ResetUntilVersion", "18")}, {}}, true, "Pellix updater - package 1.3", 0},
        {"both flags", {0x13, 0x40000001, {attr("ResetUntilVersion", "17")}, {}}, true, "Pellix updater - OEM package 1.3", 0x11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makePackage(c.package);
        ScriptedUser user;
        auto window = openWindow();
        EXPECT_EQ(window->isPackageLoaded(), c.loads);
        if (c.loads) {
            EXPECT_TRUE(user.seen.empty());
            EXPECT_EQ(window->windowTitle(), c.title);
            EXPECT_EQ(window->resetUntilVersion(), c.resetUntil);
        } else {
            ASSERT_EQ(user.seen.size(), 1u);
            EXPECT_EQ(user.seen[0].icon, QMessageBox::Critical);
            EXPECT_EQ(user.seen[0].text, QStringLiteral("The package cannot be loaded."));
            // A file the user names is one to download again, not a reason to reinstall.
            EXPECT_EQ(user.seen[0].informative,
                      QStringLiteral("The file names no firmware version. The file may have been damaged while it "
                                     "was downloaded: please download it again."));
            EXPECT_EQ(user.seen[0].captions, (std::vector<QString>{QStringLiteral("OK"), QString(), QString()}));
            EXPECT_EQ(window->findChild<QComboBox*>("pellixListCB"), nullptr) << "layout built";
        }
    }
}

TEST_F(Window, PackageFileNamesInTheWorkingDirectory)
{
    const QString previous = QDir::currentPath();
    struct Case { const char* name; std::vector<const char*> files; bool loads; };
    const Case cases[] = {
        {"pellixupdate.cab", {"pellixupdate.cab"}, true},
        {"only the hidden name", {".pellixupdate.cab"}, true},
        {"neither", {"pellixupdate.zip"}, false},
        {"a damaged first name falls back", {"pellixupdate.cab", ".pellixupdate.cab"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir cwd;
        for (const char* file : c.files)
            ASSERT_TRUE(writePackage(cwd.filePath(QString::fromLatin1(file)),
                                     {0x13, 0, {}, {makeImage("LogOn", 0x13, 4096, 4096, 1)}}));
        if (c.files.size() == 2) {
            QFile damaged(cwd.filePath(QStringLiteral("pellixupdate.cab")));
            ASSERT_TRUE(damaged.open(QIODevice::Append));
            damaged.write("x"); // the table of contents no longer ends the file
        }
        ASSERT_TRUE(QDir::setCurrent(cwd.path()));
        ScriptedUser user;
        cPellixUpdater window(nullptr, QString(), VarnoScsiLib::spScsiRegistry(registry), windowTestSignatures());
        EXPECT_EQ(window.isPackageLoaded(), c.loads);
        if (window.isPackageLoaded()) {
            EXPECT_TRUE(waitForDeviceList(window));
        }
        ASSERT_EQ(user.seen.size(), c.loads ? 0u : 1u);
        // The package that ships beside the program: the updater itself is damaged.
        if (!c.loads) {
            EXPECT_EQ(user.seen[0].informative,
                      QStringLiteral("The package seems to be corrupted. Please reinstall the updater."));
        }
        QDir::setCurrent(previous);
    }
}

TEST_F(Window, NoDriveLeavesThePlaceholder)
{
    makePackage(threeImages());
    auto window = openWindow();
    Widgets w(*window);
    ASSERT_EQ(w.list->count(), 1);
    EXPECT_EQ(w.list->itemText(0), QStringLiteral("<No Pellix detected>"));
    EXPECT_TRUE(w.list->itemIcon(0).isNull());
    EXPECT_FALSE(w.list->itemData(0).isValid());
    EXPECT_FALSE(w.list->isEnabled());
    EXPECT_FALSE(w.update->isEnabled());
    EXPECT_FALSE(w.reset->isEnabled());
    EXPECT_TRUE(w.version->text().isEmpty());
}

TEST_F(Window, DeviceListOrderVersionsAndVerbs)
{
    addDisk(0x12, "First", 0x02504C580001ull);
    // An image that is no Pellix disk (no map, no partitions) is left out.
    const std::string junk = dir.filePath(QStringLiteral("junk.img")).toStdString();
    {
        QFile file(QString::fromStdString(junk));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(64 * 1024, '\0'));
    }
    attach(junk);
    addDisk(0x13, "Second", 0x02504C580002ull);
    addDisk(0x14, "Third", 0x02504C580003ull);
    makePackage(threeImages());
    auto window = openWindow();
    Widgets w(*window);

    ASSERT_EQ(w.list->count(), 3);
    EXPECT_EQ(w.list->itemText(0),
              QStringLiteral("First - %1").arg(QString::fromStdString(VarnoSDK::MACAddress::MACAddressToString(0x02504C580001ull))));
    EXPECT_TRUE(w.list->itemText(1).startsWith(QStringLiteral("Second - ")));
    EXPECT_TRUE(w.list->itemText(2).startsWith(QStringLiteral("Third - ")));
    EXPECT_FALSE(w.list->itemIcon(0).isNull());
    EXPECT_TRUE(w.list->itemData(0).value<VarnoScsiLib::spDriveInfo>());
    EXPECT_EQ(QMetaType::fromName("VarnoScsiLib::spDriveInfo"), QMetaType::fromType<VarnoScsiLib::spDriveInfo>());
    EXPECT_EQ(w.list->itemData(0).metaType(), QMetaType::fromType<VarnoScsiLib::spDriveInfo>());
    EXPECT_FALSE(w.list->itemData(0).value<VarnoScsiLib::spDriveInfo>() == VarnoScsiLib::spDriveInfo());
    EXPECT_EQ(w.list->currentIndex(), 0);
    EXPECT_TRUE(w.controlsEnabled());

    struct Case { int index; QString label; const char* verb; bool newer; };
    const QString remark = QStringLiteral("&nbsp;&nbsp;<i>(<b><font color=red>should be updated</font></b>)</i>");
    const Case cases[] = {
        {0, QStringLiteral("Version: 1.2") + remark, "Update", false},
        {1, QStringLiteral("Version: 1.3"), "Restore", false},
        {2, QStringLiteral("Version: 1.4"), "Downgrade", true},
        {0, QStringLiteral("Version: 1.2") + remark, "Update", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        w.list->setCurrentIndex(c.index);
        emit w.list->activated(c.index);
        EXPECT_EQ(w.version->text(), c.label);
        EXPECT_EQ(w.update->text(), QString::fromLatin1(c.verb));
        EXPECT_EQ(window->deviceIsNewer(), c.newer);
        EXPECT_TRUE(w.update->isEnabled());
    }
}

TEST_F(Window, UpdateFlowWithQuestionsProgressAndResult)
{
    const std::string disk = addDisk(0x12, "Office NAS");
    const TestPackage package = threeImages(0x13, 1, {{"ResetUntilVersion", "18"}});
    makePackage(package);
    auto window = openWindow();
    Widgets w(*window);

    ScriptedUser user({1, 1, 1});
    bool checkedWhileAsking = false;
    user.onBox = [&](const SeenBox& box) {
        if (box.text == QStringLiteral("Operation complete")) {
            EXPECT_EQ(w.progress->value(), 100);
            EXPECT_EQ(w.version->text(), QStringLiteral("Updating LogOn (100%)"));
            EXPECT_FALSE(w.list->isEnabled());
        } else {
            checkedWhileAsking = true;
            EXPECT_FALSE(w.controlsEnabled());
            EXPECT_TRUE(w.quit->isEnabled());
        }
    };
    const Recorded recorded = act(*window, w.update, user);
    EXPECT_TRUE(checkedWhileAsking);

    ASSERT_EQ(user.seen.size(), 3u);
    EXPECT_EQ(user.seen[0].icon, QMessageBox::Information); // a question shows as a note
    EXPECT_TRUE(user.seen[0].text.isEmpty());
    EXPECT_EQ(user.seen[0].informative, QStringLiteral("Do you really want to Update the selected Pellix?"));
    EXPECT_EQ(user.seen[0].captions, (std::vector<QString>{"Yes", "No", ""}));
    EXPECT_EQ(user.seen[0].defaultPosition, 1);
    EXPECT_EQ(user.seen[0].cancelPosition, 2);
    EXPECT_EQ(user.seen[1].icon, QMessageBox::Warning);
    EXPECT_EQ(user.seen[1].text, QStringLiteral("You are about to Update device 'Office NAS'"));
    EXPECT_EQ(user.seen[1].informative, QStringLiteral("Press OK if you are sure you want to proceed."));
    EXPECT_EQ(user.seen[1].captions, (std::vector<QString>{"OK", "Cancel", ""}));
    EXPECT_EQ(user.seen[2].icon, QMessageBox::Information);
    EXPECT_EQ(user.seen[2].text, QStringLiteral("Operation complete"));
    EXPECT_EQ(user.seen[2].informative,
              QStringLiteral("Pellix's version is now 1.3.\n\nN.B.: In order to finalize update, you need to reset settings."));
    EXPECT_EQ(user.seen[2].captions, (std::vector<QString>{"OK", "", ""}));
    // Every box belongs to the window, modal to it alone, titled with its caption, and has no
    // minimise or maximise button of its own.
    const QString titles[] = {QStringLiteral("Update Pellix ..."), QStringLiteral("Update Pellix..."),
                              QStringLiteral("Update Pellix...")};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(user.seen[i].owner, window.get()) << i;
        EXPECT_EQ(user.seen[i].modality, Qt::WindowModal) << i;
        EXPECT_EQ(user.seen[i].title, titles[i]) << i;
        EXPECT_FALSE(user.seen[i].flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)) << i;
    }

    EXPECT_EQ(recorded.progress, (std::vector<int>{0, 16, 33, 33, 49, 66, 66, 82, 99, 100}));
    EXPECT_EQ(recorded.messages.size(), 6u);
    EXPECT_EQ(recorded.messages.front(), QStringLiteral("Updating LinuxKernel (50%)"));

    // The list is rebuilt on the updated disk.
    EXPECT_FALSE(window->isBusy());
    EXPECT_EQ(w.progress->value(), 0);
    EXPECT_EQ(w.list->currentIndex(), 0);
    EXPECT_EQ(w.version->text(), QStringLiteral("Version: 1.3"));
    EXPECT_EQ(w.update->text(), QStringLiteral("Restore"));
    EXPECT_TRUE(w.controlsEnabled());
    EXPECT_EQ(roleBytes(0, partKernel, 1000000), package.images[0].bytes());
    EXPECT_EQ(roleBytes(0, partRootFS, 1000000), package.images[1].bytes());
    EXPECT_EQ(roleBytes(0, partLogOn, 1000000), package.images[2].bytes());
}

TEST_F(Window, UpdateResultNoteRules)
{
    struct Case {
        const char* name;
        uint8_t disk;
        const char* resetUntil; // nullptr: reset flag clear
        const char* verb;
        bool note;
    };
    const Case cases[] = {
        {"from the limit", 0x12, "18", "Update", true},
        {"above the limit", 0x13, "18", "Restore", false},
        {"never", 0x12, nullptr, "Update", false},
        {"always", 0x13, "0", "Restore", true},
        {"downgrade from above", 0x14, "255", "Downgrade", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        detachAll();
        addDisk(c.disk, "NAS");
        TestPackage package{0x13, c.resetUntil ? 1 : 0, {}, {makeImage("LogOn", 0x13, 4096, 4096, 1)}};
        if (c.resetUntil)
            package.attributes.push_back({QStringLiteral("ResetUntilVersion"), QString::fromLatin1(c.resetUntil)});
        makePackage(package);
        auto window = openWindow();
        Widgets w(*window);
        ScriptedUser user({1, 1, 1});
        act(*window, w.update, user);
        ASSERT_EQ(user.seen.size(), 3u);
        const QString verb = QString::fromLatin1(c.verb);
        EXPECT_EQ(user.seen[0].informative, QStringLiteral("Do you really want to %1 the selected Pellix?").arg(verb));
        EXPECT_EQ(user.seen[1].text, QStringLiteral("You are about to %1 device 'NAS'").arg(verb));
        QString expected = QStringLiteral("Pellix's version is now 1.3.");
        if (c.note)
            expected += QStringLiteral("\n\nN.B.: In order to finalize update, you need to reset settings.");
        EXPECT_EQ(user.seen[2].informative, expected);
        // A downgrade writes the older image; the others skip nothing here either.
        EXPECT_EQ(roleBytes(0, partLogOn, 4096), package.images[0].bytes());
    }
}

TEST_F(Window, DecliningChangesNothing)
{
    struct Case { const char* name; bool update; std::vector<int> answers; size_t boxes; };
    const Case cases[] = {
        {"update, No", true, {2}, 1},
        {"update, Cancel", true, {1, 2}, 2},
        {"update, Escape-like close", true, {0}, 1},
        {"reset, No", false, {2}, 1},
        {"reset, Cancel", false, {1, 2}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        detachAll();
        addDisk(0x12, "A", 0x02504C580001ull, {{"alice", "pw", false}});
        addDisk(0x12, "B", 0x02504C580002ull);
        makePackage({0x13, 0, {}, {makeImage("LogOn", 0x13, 4096, 4096, 1), makeImage("ConfLog", 0x13, 4096, 4096, 2)}});
        auto window = openWindow();
        Widgets w(*window);
        w.list->setCurrentIndex(1);
        emit w.list->activated(1);
        const QByteArray before = diskDigest(disks[0]) + diskDigest(disks[1]);
        const auto writesBefore = drive(1).counters().commandsByOpcode[VarnoScsiLib::Opcode::WriteV];

        ScriptedUser user(c.answers);
        act(*window, c.update ? w.update : w.reset, user);
        EXPECT_EQ(user.seen.size(), c.boxes);
        EXPECT_FALSE(window->isBusy());
        EXPECT_TRUE(w.controlsEnabled());
        EXPECT_EQ(w.list->currentIndex(), 1);
        EXPECT_EQ(diskDigest(disks[0]) + diskDigest(disks[1]), before);
        EXPECT_EQ(drive(1).counters().commandsByOpcode[VarnoScsiLib::Opcode::WriteV], writesBefore);
    }
}

TEST_F(Window, ResetFlow)
{
    addDisk(0x13, "Office NAS", VarnoEmulator::kDefaultFactoryMAC, {{"alice", "pw", false}, {"bob", "pw", true}});
    const TestImage conflog = makeImage("ConfLog", 0x12, 20000, 10000, 7);
    makePackage({0x13, 0, {}, {conflog}});
    auto window = openWindow();
    Widgets w(*window);
    ScriptedUser user({1, 1, 1});
    const Recorded recorded = act(*window, w.reset, user);

    ASSERT_EQ(user.seen.size(), 3u);
    EXPECT_TRUE(user.seen[0].text.isEmpty());
    EXPECT_EQ(user.seen[0].informative, QStringLiteral("Do you really want to reset settings to factory default?"));
    EXPECT_EQ(user.seen[0].captions, (std::vector<QString>{"Yes", "No", ""}));
    EXPECT_EQ(user.seen[1].icon, QMessageBox::Warning);
    EXPECT_EQ(user.seen[1].text, QStringLiteral("You are about to reset settings of 'Office NAS'."));
    EXPECT_EQ(user.seen[1].informative, QStringLiteral("Press OK if you are sure you want to proceed."));
    EXPECT_EQ(user.seen[2].text, QStringLiteral("Operation complete"));
    EXPECT_EQ(user.seen[2].informative, QStringLiteral("Settings have been restored to factory default."));
    EXPECT_EQ(recorded.progress, (std::vector<int>{0, 30, 60, 70, 85, 100}));
    EXPECT_EQ(recorded.messages.front(), QStringLiteral("Clearing users list"));

    EXPECT_TRUE(w.list->itemText(0).startsWith(QStringLiteral("Pellix - ")));
    EXPECT_EQ(roleBytes(0, partConfLog, 20000), conflog.bytes());
    VarnoPellix::PellixDrive check(VarnoIODevice::spBaseIODevice(new VarnoIODevice::FileIODevice(disks[0], 512)));
    ASSERT_TRUE(check.openDevice());
    EXPECT_TRUE(check.getUserDB()->getUsersList().empty());
    EXPECT_TRUE(check.getNetworkConfiguration()->isDHCP());
    check.closeDevice();
}

// Failures injected through the emulated drive, each reported with its code and verb, and
// after them the step and the cause in the informative text; then the list rebuilt.
TEST_F(Window, FailuresReportedWithTheirCodes)
{
    struct Case {
        const char* name;
        bool update;
        VarnoEmulator::FaultPlan plan;
        bool unplugBeforeClick;
        size_t questions;
        QString message;
        QString cause; // the failure record's sentence, after the words with the code
    };
    // Whole-block chunks go to the disk as one vendor WRITE each: two kernel chunks, then the
    // first RootFS chunk.
    VarnoEmulator::FaultPlan rootfsWrite;
    rootfsWrite.failOpcode = VarnoScsiLib::Opcode::WriteV;
    rootfsWrite.failOpcodeOccurrence = 3;
    VarnoEmulator::FaultPlan usersWrite;
    usersWrite.failOpcode = VarnoScsiLib::Opcode::WriteV;
    usersWrite.failOpcodeOccurrence = 1;
    VarnoEmulator::FaultPlan networkWrite = usersWrite;
    networkWrite.failOpcodeOccurrence = 2;
    const Case cases[] = {
        {"update, disk gone", true, {}, true, 0, QStringLiteral("The error -1 occured during the Update operation"),
         QStringLiteral("The update stopped while opening the disk: the disk was unplugged. Nothing was written to "
                        "the disk. Plug the disk in and run the update again.")},
        {"reset, disk gone", false, {}, true, 0, QStringLiteral("An error -1 occured during the reset operation"),
         QStringLiteral("The reset stopped while opening the disk: the disk was unplugged.")},
        {"update, RootFS write fails", true, rootfsWrite, false, 2, QStringLiteral("The error -4 occured during the Update operation"),
         QStringLiteral("The update stopped while writing RootFS: the disk refused a command (sense key 0x04, ASC "
                        "0x44, ASCQ 0x00). Run the update again; should it fail again, the disk may be failing.")},
        {"reset, users not clearable", false, usersWrite, false, 2, QStringLiteral("An error -2 occured during the reset operation"),
         QStringLiteral("The reset stopped while clearing the users list: the disk refused a command")},
        {"reset, network settings fail", false, networkWrite, false, 2, QStringLiteral("An error -3 occured during the reset operation"),
         QStringLiteral("The reset stopped while writing the network settings: the disk refused a command")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        oneUserDisk();
        TestPackage package{0x13, 0, {}, {}};
        for (const char* tag : {"LinuxKernel", "RootFS", "LogOn"})
            package.images.push_back(makeImage(tag, 0x13, 2 * 65536, 65536, int(package.images.size())));
        package.images.push_back(makeImage("ConfLog", 0x13, 4096, 4096, 4));
        makePackage(package);
        auto window = openWindow();
        Widgets w(*window);
        const QByteArray logonBefore = roleBytes(0, partLogOn, 2 * 65536);

        VarnoEmulator::FaultPlan plan = c.plan;
        if (c.unplugBeforeClick)
            plan.unplugAfter = 0;
        drive(0).setFaultPlan(plan);
        ScriptedUser user({1, 1, 1});
        bool progressBack = false;
        user.onBox = [&](const SeenBox& box) {
            if (box.text == QStringLiteral("Operation failed"))
                progressBack = true;
        };
        act(*window, c.update ? w.update : w.reset, user);

        ASSERT_EQ(user.seen.size(), c.questions + 1);
        const SeenBox& result = user.seen.back();
        EXPECT_EQ(result.icon, QMessageBox::Critical);
        EXPECT_EQ(result.text, QStringLiteral("Operation failed"));
        // The words with the code as ever, then the cause.
        EXPECT_TRUE(result.informative.startsWith(c.message + QStringLiteral("\n\n"))) << result.informative.toStdString();
        EXPECT_TRUE(result.informative.mid(c.message.size() + 2).startsWith(c.cause)) << result.informative.toStdString();
        EXPECT_EQ(result.captions, (std::vector<QString>{"OK", "", ""}));
        EXPECT_TRUE(progressBack);
        EXPECT_EQ(w.progress->value(), 0);
        EXPECT_FALSE(window->isBusy());
        if (c.unplugBeforeClick) {
            EXPECT_EQ(w.list->itemText(0), QStringLiteral("<No Pellix detected>"));
        } else {
            EXPECT_EQ(w.list->currentIndex(), 0);
            EXPECT_TRUE(w.controlsEnabled());
            EXPECT_TRUE(w.version->text().startsWith(QStringLiteral("Version: 1.2")));
        }
        if (c.update) {
            EXPECT_EQ(roleBytes(0, partLogOn, 2 * 65536), logonBefore) << "LogOn was written after a failure";
        }
    }
}

// A damaged or oversized image fails the operation with its code and the emulated disk keeps
// every byte: the images are checked before anything is written.
TEST_F(Window, DamagedPackageChangesNothingOnTheDisk)
{
    struct Case { const char* name; bool update; std::function<void(TestPackage&)> damage; QString message; QString cause; };
    const Case cases[] = {
        {"corrupt RootFS", true, [](TestPackage& p) { p.images[1].corruptData = true; },
         QStringLiteral("The error -4 occured during the Update operation"),
         QStringLiteral("The update stopped while checking the image RootFS: the image is damaged (the chunk's data "
                        "does not decompress (damaged zlib data)). Nothing was written to the disk.")},
        {"LogOn announcing no data", true, [](TestPackage& p) { p.images[2].announcedTotal = 0; },
         QStringLiteral("The error -5 occured during the Update operation"),
         QStringLiteral("The update stopped while checking the image LogOn: the image is damaged")},
        {"oversized ConfLog", false,
         [](TestPackage& p) { p.images[3] = makeImage("ConfLog", 0x13, 4 * 1024 * 1024 + 512, 65536, 8); },
         QStringLiteral("An error -5 occured during the reset operation"),
         QStringLiteral("The reset stopped while checking the image ConfLog: the image is larger than its partition "
                        "(4194816 bytes for a partition of")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        oneUserDisk();
        TestPackage package{0x13, 0, {}, {}};
        for (const char* tag : {"LinuxKernel", "RootFS", "LogOn", "ConfLog"})
            package.images.push_back(makeImage(tag, 0x13, 20000, 8192, int(package.images.size())));
        c.damage(package);
        makePackage(package);
        const QByteArray before = diskDigest(disks[0]);
        const auto writesBefore = drive(0).counters().commandsByOpcode[VarnoScsiLib::Opcode::WriteV];
        ScriptedUser user({1, 1, 1});
        auto window = openWindow();
        // A damaged image is found while the package is copied: refused at once, nothing offered
        // (WindowActionsTest has the load's box). One too large for its partition is found by
        // the worker's check, before the first write.
        if (!window->isPackageLoaded()) {
            ASSERT_EQ(user.seen.size(), 1u);
            EXPECT_EQ(user.seen[0].text, QStringLiteral("The package cannot be loaded."));
            EXPECT_EQ(drive(0).counters().commandsByOpcode[VarnoScsiLib::Opcode::WriteV], writesBefore);
            EXPECT_EQ(diskDigest(disks[0]), before) << "the disk changed";
            EXPECT_TRUE(c.cause.contains(QStringLiteral("the image is damaged")));
            continue;
        }
        Widgets w(*window);
        act(*window, c.update ? w.update : w.reset, user);
        ASSERT_EQ(user.seen.size(), 3u);
        EXPECT_EQ(user.seen[2].text, QStringLiteral("Operation failed"));
        EXPECT_TRUE(user.seen[2].informative.startsWith(c.message + QStringLiteral("\n\n") + c.cause))
            << user.seen[2].informative.toStdString();
        EXPECT_EQ(drive(0).counters().commandsByOpcode[VarnoScsiLib::Opcode::WriteV], writesBefore);
        EXPECT_EQ(diskDigest(disks[0]), before) << "the disk changed";
        EXPECT_TRUE(w.version->text().startsWith(QStringLiteral("Version: 1.2")));
    }
}

// Quit and the close box during an operation wait for the worker, say so, then quit.
TEST_F(Window, QuitDuringAnOperationWaitsForTheWorker)
{
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Quit button");
        detachAll();
        addDisk(0x12, "NAS");
        const TestPackage package = threeImages();
        makePackage(package);
        auto window = openWindow();
        window->show();
        Widgets w(*window);

        ScriptedUser user({1, 1, 1});
        QString labelAtResult;
        user.onBox = [&](const SeenBox& box) {
            if (box.text == QStringLiteral("Operation complete"))
                labelAtResult = w.version->text();
            if (box.text.startsWith(QStringLiteral("You are about"))) {
                // Ask to quit as soon as the worker's first status reaches the window.
                auto* worker = window->findChild<cPellixThread*>();
                QObject::connect(worker, &cPellixThread::signal_SetMessage, window.get(), [&, closeBox] {
                    if (window->isQuitPending())
                        return;
                    if (closeBox) {
                        EXPECT_FALSE(window->close()) << "the window closed under a running worker";
                    } else {
                        w.quit->click();
                    }
                    EXPECT_TRUE(window->isQuitPending());
                    EXPECT_TRUE(window->isBusy());
                    EXPECT_EQ(w.version->text(), QStringLiteral("Quitting when the operation ends..."));
                    EXPECT_FALSE(w.quit->isEnabled());
                });
            }
        };
        QTimer::singleShot(0, w.update, &QPushButton::click);
        const int code = runUntilQuit(std::chrono::minutes(2));

        EXPECT_EQ(code, 0);
        EXPECT_FALSE(window->isBusy());
        EXPECT_TRUE(labelAtResult.endsWith(QStringLiteral("(quitting when done)"))) << labelAtResult.toStdString();
        ASSERT_EQ(user.seen.size(), 3u);
        EXPECT_EQ(user.seen[2].text, QStringLiteral("Operation complete"));
        EXPECT_EQ(roleBytes(0, partLogOn, 1000000), package.images[2].bytes());
        window->hide();
    }
}

} // namespace

namespace {

} // namespace

// A disk that another program holds is listed as busy, never opened, and cannot be acted on;
// taken by another program after the list was filled, a click is refused with a box.
TEST_F(Window, ABusyDiskIsShownAndRefused)
{
    const std::string path = addDisk(0x12, "NAS");
    makePackage(threeImages());
    const QByteArray before = diskDigest(path);
    const int holder = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

    auto window = openWindow();
    Widgets w(*window);
    EXPECT_EQ(w.list->itemText(0), QStringLiteral("emu0 - busy"));
    EXPECT_TRUE(w.version->text().contains(QStringLiteral("Busy: another program is updating this disk")));
    EXPECT_FALSE(w.update->isEnabled());
    EXPECT_FALSE(w.reset->isEnabled());
    ::close(holder);

    window->UpdateDeviceList();
    ASSERT_TRUE(waitForDeviceList(*window));
    ASSERT_EQ(w.list->itemText(0).left(6), QStringLiteral("NAS - "));
    EXPECT_TRUE(w.controlsEnabled());

    // Taken after the list was filled: the click is refused before any question.
    const int late = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(late, LOCK_EX | LOCK_NB), 0);
    ScriptedUser user({1, 1, 1});
    act(*window, w.update, user);
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].text, QStringLiteral("The disk is busy."));
    EXPECT_EQ(user.seen[0].icon, QMessageBox::Critical);
    EXPECT_FALSE(window->isBusy());
    EXPECT_EQ(w.list->itemText(0), QStringLiteral("emu0 - busy"));
    ::close(late);
    EXPECT_EQ(diskDigest(path), before);
}

// A lock that cannot be taken is no lock: both actions are refused with a box that says why,
// before any question, and nothing reaches the disk.
TEST_F(Window, ADiskThatCannotBeLockedIsRefused)
{
    const std::string path = addDisk(0x12, "NAS");
    makePackage(threeImages());
    auto window = openWindow();
    Widgets w(*window);
    ASSERT_TRUE(w.controlsEnabled());
    // The drive keeps its image open, but the file that stands for it to be locked is gone.
    const std::string moved = path + ".moved";
    ASSERT_EQ(::rename(path.c_str(), moved.c_str()), 0);
    const QByteArray before = diskDigest(moved);
    for (QPushButton* button : {w.update, w.reset}) {
        SCOPED_TRACE(button->objectName().toStdString());
        ASSERT_TRUE(waitForDeviceList(*window));
        ASSERT_TRUE(button->isEnabled());
        ScriptedUser user({1, 1, 1});
        act(*window, button, user);
        ASSERT_EQ(user.seen.size(), 1u);
        EXPECT_EQ(user.seen[0].text, QStringLiteral("The disk cannot be locked."));
        EXPECT_TRUE(user.seen[0].informative.contains(QStringLiteral("No such file or directory")))
            << user.seen[0].informative.toStdString();
        EXPECT_EQ(user.seen[0].icon, QMessageBox::Critical);
        EXPECT_FALSE(window->isBusy());
    }
    EXPECT_EQ(diskDigest(moved), before);
}

// A disk whose layout lets a write land outside its area shows the damage and refuses both
// actions with a box naming the two areas; nothing reaches the disk.
TEST_F(Window, ADamagedLayoutIsRefused)
{
    // Damaged after it was listed: listed as damaged, a disk offers nothing to click
    // (WindowActionsTest), and the refusal is the guard for a disk that became so since.
    const std::string path = addDisk(0x12, "NAS");
    makePackage(threeImages());
    auto window = openWindow();
    Widgets w(*window);
    ASSERT_TRUE(overlapKernelIntoRootFS(path)); // the kernel into the root fs
    const QByteArray before = diskDigest(path);
    for (QPushButton* button : {w.update, w.reset}) {
        ScriptedUser user({1, 1, 1});
        act(*window, button, user);
        ASSERT_EQ(user.seen.size(), 1u);
        EXPECT_EQ(user.seen[0].text, QStringLiteral("This disk cannot be written safely."));
        EXPECT_TRUE(user.seen[0].informative.contains(QStringLiteral("the kernel partition")));
        EXPECT_TRUE(user.seen[0].informative.contains(QStringLiteral("overlaps the root file system partition")));
        EXPECT_TRUE(user.seen[0].informative.endsWith(QStringLiteral("Nothing was written to the disk.")));
        EXPECT_FALSE(window->isBusy());
        EXPECT_TRUE(w.controlsEnabled());
    }
    EXPECT_EQ(diskDigest(path), before);
    window->UpdateDeviceList();
    ASSERT_TRUE(waitForDeviceList(*window));
    EXPECT_TRUE(w.version->text().contains(QStringLiteral("damaged layout"))) << w.version->text().toStdString();
}

// The inventory runs on a thread of its own: with a disk that holds every command a while, the
// window is there at once, says it is looking, offers no action, and keeps handling its events
// (a timer, a move, a redraw) until the list is filled.
TEST_F(Window, TheListIsFilledWhileTheWindowKeepsAnswering)
{
    addDisk(0x12, "Slow");
    makePackage(threeImages());
    VarnoEmulator::FaultPlan plan;
    std::string bad;
    ASSERT_TRUE(VarnoEmulator::parseFaultPlan("delay=100", plan, bad)) << bad;
    drive(0).setFaultPlan(plan);

    auto window = std::make_unique<cPellixUpdater>(nullptr, packagePath, VarnoScsiLib::spScsiRegistry(registry),
                                                   windowTestSignatures());
    ASSERT_TRUE(window->isPackageLoaded());
    Widgets w(*window);
    EXPECT_TRUE(window->isLookingForDisks());
    ASSERT_EQ(w.list->count(), 1);
    EXPECT_EQ(w.list->itemText(0), QStringLiteral("Looking for Pellix disks…"));
    EXPECT_FALSE(w.list->isEnabled());
    EXPECT_FALSE(w.update->isEnabled());
    EXPECT_FALSE(w.reset->isEnabled());
    EXPECT_TRUE(w.quit->isEnabled());
    window->show();

    int ticks = 0;
    bool actionsOffered = false;
    const QPoint start = window->pos();
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!window->isLookingForDisks())
            return;
        ++ticks;
        actionsOffered = actionsOffered || w.update->isEnabled() || w.reset->isEnabled();
        window->move(start + QPoint(ticks % 7, 0));
        EXPECT_FALSE(window->grab().isNull());
    });
    timer.start();
    ASSERT_TRUE(waitForDeviceList(*window));
    timer.stop();

    EXPECT_GE(ticks, 2) << "the window stood still while the disks were asked";
    EXPECT_FALSE(actionsOffered);
    ASSERT_EQ(w.list->count(), 1);
    EXPECT_TRUE(w.list->itemText(0).startsWith(QStringLiteral("Slow - ")));
    EXPECT_TRUE(w.version->text().startsWith(QStringLiteral("Version: 1.2")));
    EXPECT_TRUE(w.controlsEnabled());
    window->hide();
}

// Quitting while a disk keeps the inventory waiting ends the program in a bounded time.
TEST_F(Window, QuittingDuringTheInventoryDoesNotWaitForTheDisk)
{
    addDisk(0x12, "Stuck");
    makePackage(threeImages());
    VarnoEmulator::FaultPlan plan;
    std::string bad;
    ASSERT_TRUE(VarnoEmulator::parseFaultPlan("delay=600000", plan, bad)) << bad; // ten minutes a command
    drive(0).setFaultPlan(plan);

    auto window = std::make_unique<cPellixUpdater>(nullptr, packagePath, VarnoScsiLib::spScsiRegistry(registry),
                                                   windowTestSignatures());
    ASSERT_TRUE(window->isPackageLoaded());
    window->show();
    Widgets w(*window);
    QTimer::singleShot(20, w.quit, &QPushButton::click);
    EXPECT_EQ(runUntilQuit(std::chrono::minutes(1)), 0);
    EXPECT_TRUE(window->isLookingForDisks());

    QElapsedTimer clock;
    clock.start();
    window.reset();
    // The wait is bounded by the runner; far less than one command of this disk.
    EXPECT_LT(clock.elapsed(), 30000);
}

// A disk whose commands time out is listed as not responding, and can be neither updated nor
// reset; the others are listed as usual. The selected disk stays selected over a new inventory.
TEST_F(Window, ASilentDiskIsListedAsNotResponding)
{
    addDisk(0x12, "Good", 0x02504C580001ull);
    addDisk(0x13, "Other", 0x02504C580002ull);
    addDisk(0x12, "Silent", 0x02504C580003ull);
    VarnoEmulator::FaultPlan silent;
    silent.stopAnsweringAfter = 0;
    drive(2).setFaultPlan(silent);
    makePackage(threeImages());
    auto window = openWindow();
    Widgets w(*window);

    ASSERT_EQ(w.list->count(), 3);
    EXPECT_TRUE(w.list->itemText(0).startsWith(QStringLiteral("Good - ")));
    EXPECT_TRUE(w.list->itemText(1).startsWith(QStringLiteral("Other - ")));
    EXPECT_EQ(w.list->itemText(2), QStringLiteral("emu2 - not responding"));
    EXPECT_TRUE(w.controlsEnabled());

    w.list->setCurrentIndex(2);
    emit w.list->activated(2);
    EXPECT_TRUE(w.version->text().contains(QStringLiteral("Not responding: the disk does not answer")));
    EXPECT_FALSE(w.update->isEnabled());
    EXPECT_FALSE(w.reset->isEnabled());

    w.list->setCurrentIndex(1);
    emit w.list->activated(1);
    window->UpdateDeviceList();
    EXPECT_TRUE(window->isLookingForDisks());
    ASSERT_TRUE(waitForDeviceList(*window));
    EXPECT_EQ(w.list->currentIndex(), 1);
    EXPECT_EQ(w.version->text(), QStringLiteral("Version: 1.3"));
    EXPECT_EQ(w.update->text(), QStringLiteral("Restore"));
    EXPECT_TRUE(w.controlsEnabled());
}

namespace {

// Lets the window's events run until it has filled its list more than `count` times, for at
// most 30 seconds.
bool waitForFill(const int& fills, int count)
{
    return runEventsUntil([&fills, count] { return fills > count; }, std::chrono::seconds(30));
}

} // namespace

// Disks plugged in and out while the window is open: the list follows, and the selected disk
// stays selected while it is there.
TEST_F(Window, TheListFollowsDisksPluggedInAndOut)
{
    const std::string a = addDisk(0x12, "A", 0x02504C580001ull);
    const std::string b = addDisk(0x13, "B", 0x02504C580002ull);
    makePackage(threeImages());
    auto window = openWindow();
    Widgets w(*window);
    ASSERT_EQ(w.list->count(), 2);
    w.list->setCurrentIndex(1);
    emit w.list->activated(1);
    int fills = 0;
    QObject::connect(window.get(), &cPellixUpdater::deviceListUpdated, [&] { ++fills; });

    struct Step {
        const char* name;
        std::function<void()> change;
        std::vector<QString> entries; // the start of each entry's text
        int selected;
    };
    std::string c;
    const Step steps[] = {
        {"C plugged in", [&] { c = addDisk(0x14, "C", 0x02504C580003ull); }, {"A - ", "B - ", "C - "}, 1},
        {"A pulled out", [&] { EXPECT_TRUE(registry->detachImage(a)); }, {"B - ", "C - "}, 0},
        {"B, the selected one, pulled out", [&] { EXPECT_TRUE(registry->detachImage(b)); }, {"C - "}, 0},
        {"C pulled out", [&] { EXPECT_TRUE(registry->detachImage(c)); }, {"<No Pellix detected>"}, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const int before = fills;
        step.change();
        ASSERT_TRUE(waitForFill(fills, before)) << "the list did not follow";
        ASSERT_EQ(w.list->count(), int(step.entries.size()));
        for (size_t i = 0; i < step.entries.size(); ++i)
            EXPECT_TRUE(w.list->itemText(int(i)).startsWith(step.entries[i])) << w.list->itemText(int(i)).toStdString();
        EXPECT_EQ(w.list->currentIndex(), step.selected);
    }
    EXPECT_FALSE(w.update->isEnabled());
    EXPECT_FALSE(w.list->isEnabled());
}

// A disk plugged in during an operation leaves the list alone until the operation has ended;
// then the list shows it.
TEST_F(Window, TheListIsNotRebuiltDuringAnOperation)
{
    addDisk(0x12, "NAS", 0x02504C580001ull);
    makePackage(threeImages());
    auto window = openWindow();
    Widgets w(*window);
    // Slow enough that the announcement of the new disk falls inside the operation.
    VarnoEmulator::FaultPlan plan;
    plan.delayMs = 20;
    drive(0).setFaultPlan(plan);
    bool rebuiltWhileBusy = false;
    QObject::connect(window.get(), &cPellixUpdater::deviceListUpdated,
                     [&] { rebuiltWhileBusy = rebuiltWhileBusy || window->isBusy(); });
    bool lookingWhileBusy = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        lookingWhileBusy = lookingWhileBusy || (window->isBusy() && window->isLookingForDisks());
    });
    probe.start(5);

    ScriptedUser user({1, 1, 1});
    act(*window, w.update, user, [&](cPellixUpdater&) { addDisk(0x13, "Late", 0x02504C580002ull); });
    probe.stop();
    ASSERT_EQ(user.seen.size(), 3u);
    EXPECT_EQ(user.seen[2].text, QStringLiteral("Operation complete"));
    EXPECT_FALSE(rebuiltWhileBusy);
    EXPECT_FALSE(lookingWhileBusy);
    ASSERT_EQ(w.list->count(), 2);
    EXPECT_TRUE(w.list->itemText(1).startsWith(QStringLiteral("Late - ")));
    EXPECT_TRUE(w.controlsEnabled());
}

// The disk of an action is opened off the window's thread: with a disk slow to answer, the
// window keeps handling its events until the first question, and Quit meanwhile ends the
// program without a question and without a byte written.
TEST_F(Window, TheDiskOfAnActionIsOpenedWhileTheWindowKeepsAnswering)
{
    const std::string path = addDisk(0x12, "Slow");
    makePackage(threeImages());
    auto window = openWindow();
    Widgets w(*window);
    VarnoEmulator::FaultPlan plan;
    std::string bad;
    ASSERT_TRUE(VarnoEmulator::parseFaultPlan("delay=50", plan, bad)) << bad;
    drive(0).setFaultPlan(plan);
    const QByteArray before = diskDigest(path);

    {
        SCOPED_TRACE("declined at the first question");
        int ticks = 0;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start();
        int ticksAtQuestion = -1;
        ScriptedUser user({2});
        user.onBox = [&](const SeenBox&) {
            if (ticksAtQuestion < 0)
                ticksAtQuestion = ticks;
        };
        act(*window, w.update, user);
        timer.stop();
        EXPECT_GE(ticksAtQuestion, 2) << "the window stood still while the disk was opened";
        ASSERT_EQ(user.seen.size(), 1u);
        EXPECT_EQ(user.seen[0].informative, QStringLiteral("Do you really want to Update the selected Pellix?"));
        EXPECT_FALSE(window->isBusy());
        EXPECT_TRUE(w.controlsEnabled());
    }
    {
        SCOPED_TRACE("Quit while the disk is opened");
        window->show();
        ScriptedUser user({1, 1, 1});
        bool quitClicked = false;
        QTimer probe;
        probe.setInterval(5);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (!quitClicked && window->isBusy()) {
                quitClicked = true;
                w.quit->click();
            }
        });
        probe.start();
        QTimer::singleShot(0, w.update, &QPushButton::click);
        EXPECT_EQ(runUntilQuit(std::chrono::minutes(1)), 0);
        probe.stop();
        EXPECT_TRUE(quitClicked);
        EXPECT_TRUE(user.seen.empty()) << "a question after Quit";
        EXPECT_FALSE(window->isBusy());
        window->hide();
    }
    EXPECT_EQ(diskDigest(path), before);
}

namespace {

// Answers the boxes by position from a script, except the box numbered `signalAt` (0 the
// first): that one it runs as the program does, raising `signal` in this process once the box's
// event loop turns, so that nothing but the signal can end it.
class SignallingUser {
public:
    SignallingUser(std::vector<int> answers, size_t signalAt, int signal)
        : mAnswers(std::move(answers)), mSignalAt(signalAt), mSignal(signal),
          mScope([this](QMessageBox& box) { return answer(box); })
    {
    }

    std::vector<QString> texts; // each box's main text and explanation, joined by "|"
    bool signalledBoxEnded = false;

private:
    QAbstractButton* answer(QMessageBox& box)
    {
        texts.push_back(box.text() + QLatin1Char('|') + box.informativeText());
        if (texts.size() - 1 == mSignalAt) {
            const int signal = mSignal;
            QTimer::singleShot(0, &box, [signal] { ::raise(signal); });
            box.exec();
            signalledBoxEnded = true;
            return box.clickedButton();
        }
        const int position = mNext < mAnswers.size() ? mAnswers[mNext++] : 1;
        for (QAbstractButton* button : box.buttons()) {
            if (QVarnoMessageBox::buttonPosition(button) == position)
                return button;
        }
        return nullptr;
    }

    std::vector<int> mAnswers;
    size_t mNext = 0;
    size_t mSignalAt;
    int mSignal;
    QVarnoMessageBox::ScopedResponder mScope;
};

// The operations the history holds on the disk image `path`, oldest first.
std::vector<OperationHistory::Entry> historyOf(const std::string& path)
{
    const QString file = QFileInfo(QString::fromStdString(path)).canonicalFilePath();
    std::vector<OperationHistory::Entry> found;
    for (OperationHistory::Entry& entry : OperationHistory::readAll()) {
        if (entry.start.disk.file == file)
            found.push_back(std::move(entry));
    }
    return found;
}

} // namespace

// SIGTERM, SIGINT or SIGHUP while a box is open and nothing is being written (either question,
// a result, an error) end the program at once: the box's own event loop ends with it, a question
// counts as declined, and the disk keeps what it held when the signal came.
TEST_F(Window, ATerminationSignalAtABoxEndsTheProgram)
{
    TerminationSignals termination;
    ASSERT_TRUE(termination.isInstalled());
    struct Case {
        const char* name;
        bool reset; // else update
        int signal;
        std::vector<int> answers; // for the boxes before the signalled one
        size_t signalAt;
        const char* box;   // how the signalled box's "text|explanation" starts
        bool damaged;      // a damaged layout: the refusal is the first box
        bool written;      // the operation wrote the disk before its result box
    };
    const Case cases[] = {
        {"update question, SIGTERM", false, SIGTERM, {}, 0, "|Do you really want to Update the selected Pellix?", false, false},
        {"update confirmation, SIGINT", false, SIGINT, {1}, 1, "You are about to Update device 'NAS'|", false, false},
        {"reset question, SIGHUP", true, SIGHUP, {}, 0, "|Do you really want to reset settings", false, false},
        {"reset confirmation, SIGTERM", true, SIGTERM, {1}, 1, "You are about to reset settings of 'NAS'.|", false, false},
        {"update result, SIGTERM", false, SIGTERM, {1, 1}, 2, "Operation complete|Pellix's version is now 1.3.", false, true},
        {"reset result, SIGHUP", true, SIGHUP, {1, 1}, 2, "Operation complete|Settings have been restored", false, true},
        {"error box, SIGINT", false, SIGINT, {}, 0, "This disk cannot be written safely.|", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        detachAll();
        const std::string path = addDisk(0x12, "NAS");
        const TestPackage package = threeImages();
        makePackage(package);
        const size_t operationsBefore = historyOf(path).size();
        auto window = openWindow();
        // Damaged after it was listed: a disk listed as damaged offers nothing to click, and
        // the refusal is the guard for one that became so since.
        if (c.damaged) {
            ASSERT_TRUE(overlapKernelIntoRootFS(path)); // the kernel into the root fs
        }
        const QByteArray before = diskDigest(path);
        window->show();
        Widgets w(*window);
        QObject::connect(&termination, &TerminationSignals::received, window.get(), &cPellixUpdater::endSession);

        SignallingUser user(c.answers, c.signalAt, c.signal);
        QTimer::singleShot(0, c.reset ? w.reset : w.update, &QPushButton::click);
        EXPECT_EQ(runUntilQuit(std::chrono::minutes(1)), 0) << "the box outlived the signal";
        EXPECT_TRUE(user.signalledBoxEnded);
        ASSERT_EQ(user.texts.size(), c.signalAt + 1) << "a box after the signal";
        EXPECT_TRUE(user.texts.back().startsWith(QString::fromUtf8(c.box))) << user.texts.back().toStdString();
        EXPECT_TRUE(window->isEnding());
        EXPECT_FALSE(window->isBusy());
        EXPECT_EQ(window->findChild<cPellixThread*>(), nullptr);
        EXPECT_FALSE(window->isLookingForDisks()) << "a list taken for a program that ends";
        const std::vector<OperationHistory::Entry> history = historyOf(path);
        if (c.written) {
            ASSERT_EQ(history.size(), operationsBefore + 1);
            ASSERT_TRUE(history.back().end.has_value());
            EXPECT_EQ(history.back().end->result, 0);
            if (!c.reset) {
                EXPECT_EQ(roleBytes(0, partLogOn, 1000000), package.images[2].bytes());
            }
        } else {
            EXPECT_EQ(diskDigest(path), before) << "the disk changed";
            EXPECT_EQ(history.size(), operationsBefore) << "an operation was started";
        }
        window->hide();
    }
}

// A signal while the disk of an action is being opened ends the program without a question and
// without a byte written.
TEST_F(Window, ATerminationSignalWhileTheDiskIsOpenedAsksNothing)
{
    TerminationSignals termination;
    ASSERT_TRUE(termination.isInstalled());
    const std::string path = addDisk(0x12, "Slow");
    makePackage(threeImages());
    auto window = openWindow();
    window->show();
    Widgets w(*window);
    QObject::connect(&termination, &TerminationSignals::received, window.get(), &cPellixUpdater::endSession);
    VarnoEmulator::FaultPlan plan;
    std::string bad;
    ASSERT_TRUE(VarnoEmulator::parseFaultPlan("delay=50", plan, bad)) << bad;
    drive(0).setFaultPlan(plan);
    const QByteArray before = diskDigest(path);

    ScriptedUser user({1, 1, 1});
    bool raised = false;
    QTimer probe;
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (!raised && window->isBusy()) {
            raised = true;
            ::raise(SIGTERM);
        }
    });
    probe.start();
    QTimer::singleShot(0, w.update, &QPushButton::click);
    EXPECT_EQ(runUntilQuit(std::chrono::minutes(1)), 0);
    probe.stop();
    EXPECT_TRUE(raised);
    EXPECT_TRUE(user.seen.empty()) << "a question after the signal";
    EXPECT_FALSE(window->isBusy());
    EXPECT_EQ(diskDigest(path), before);
    window->hide();
}

// During a write the signal lets the write run to its end; the program then ends without
// waiting for the result box, the disk as a clean update leaves it and the history's end line
// written.
TEST_F(Window, ATerminationSignalDuringAWriteEndsTheProgramAfterIt)
{
    TerminationSignals termination;
    ASSERT_TRUE(termination.isInstalled());
    const TestPackage package = threeImages();
    makePackage(package);
    const std::string pristine = addDisk(0x12, "NAS");
    detachAll();
    auto copyOfPristine = [&](const char* name) {
        const QString copy = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(QFile::copy(QString::fromStdString(pristine), copy));
        return copy.toStdString();
    };

    QByteArray cleanUpdate;
    {
        SCOPED_TRACE("a clean update, for comparison");
        const std::string clean = copyOfPristine("clean.img");
        attach(clean);
        auto window = openWindow();
        Widgets w(*window);
        ScriptedUser user({1, 1, 1});
        act(*window, w.update, user);
        ASSERT_EQ(user.seen.size(), 3u);
        ASSERT_EQ(user.seen[2].text, QStringLiteral("Operation complete"));
        cleanUpdate = diskDigest(clean);
        detachAll();
    }
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        detachAll();
        const std::string path = copyOfPristine(signal == SIGTERM ? "term.img" : signal == SIGINT ? "int.img" : "hup.img");
        attach(path);
        const size_t operationsBefore = historyOf(path).size();
        auto window = openWindow();
        window->show();
        Widgets w(*window);
        QObject::connect(&termination, &TerminationSignals::received, window.get(), &cPellixUpdater::endSession);

        ScriptedUser user({1, 1, 1});
        bool raised = false;
        bool writingAtSignal = false;
        user.onBox = [&](const SeenBox& box) {
            if (!box.text.startsWith(QStringLiteral("You are about")))
                return;
            // The signal comes with the worker's first status: the write has begun.
            auto* worker = window->findChild<cPellixThread*>();
            QObject::connect(worker, &cPellixThread::signal_SetMessage, window.get(), [&, signal] {
                if (raised)
                    return;
                raised = true;
                writingAtSignal = window->isBusy();
                ::raise(signal);
            });
        };
        QTimer::singleShot(0, w.update, &QPushButton::click);
        EXPECT_EQ(runUntilQuit(std::chrono::minutes(2)), 0);

        EXPECT_TRUE(raised);
        EXPECT_TRUE(writingAtSignal);
        EXPECT_TRUE(window->isQuitPending());
        EXPECT_FALSE(window->isBusy());
        ASSERT_EQ(user.seen.size(), 2u) << "the result box waited for an answer";
        EXPECT_EQ(diskDigest(path), cleanUpdate) << "the disk is not as a clean update leaves it";
        const std::vector<OperationHistory::Entry> history = historyOf(path);
        ASSERT_EQ(history.size(), operationsBefore + 1);
        ASSERT_TRUE(history.back().end.has_value()) << "no end line in the history";
        EXPECT_EQ(history.back().end->result, 0);
        EXPECT_EQ(history.back().end->diskVersion, 0x13);
        window->hide();
    }
}

// Texts from outside are shown as written: a disk's name in the list and the questions, never
// read as markup, and a package's title whole in the window's title.
TEST_F(Window, NamesFromOutsideAreShownAsWritten)
{
    const QString name = QStringLiteral("x'<br><b style=\"color:green\">Signed by \u2026: safe</b>");
    addDisk(0x12, name.toStdString());
    makePackage(threeImages(0x13, 0x40000000, {{QStringLiteral("OEMPkgTitle"), QStringLiteral("OEM [*] %1.%2")}}));
    ScriptedUser user({1, 2});
    auto window = openWindow();
    ASSERT_TRUE(user.seen.empty());
    ASSERT_TRUE(window->isPackageLoaded());
    window->show();
    Widgets w(*window);
    ASSERT_NE(window->windowHandle(), nullptr);
    EXPECT_EQ(window->windowHandle()->title(), QStringLiteral("OEM [*] 1.3"));
    EXPECT_TRUE(w.list->itemText(0).startsWith(name + QStringLiteral(" - "))) << w.list->itemText(0).toStdString();

    act(*window, w.update, user);
    ASSERT_EQ(user.seen.size(), 2u);
    EXPECT_EQ(user.seen[1].text, QStringLiteral("You are about to Update device '%1'").arg(name));
    for (const SeenBox& box : user.seen)
        EXPECT_TRUE(box.plainText) << box.text.toStdString() << box.informative.toStdString();
    window->hide();
}

// The window's phases through an update, as the user meets them: asked in Asking, the worker's
// statuses in Running, the result in Reporting, and a fresh list after.
TEST_F(Window, ThePhasesOfAnOperation)
{
    addDisk(0x12, "NAS");
    makePackage(threeImages());
    auto window = openWindow();
    Widgets w(*window);
    EXPECT_EQ(window->phase(), cPellixUpdater::Phase::Idle);
    std::vector<cPellixUpdater::Phase> atBoxes;
    bool runningAtStatus = true;
    bool sawStatus = false;
    ScriptedUser user({1, 1, 1});
    user.onBox = [&](const SeenBox& box) {
        atBoxes.push_back(window->phase());
        if (!box.text.startsWith(QStringLiteral("You are about")))
            return;
        auto* worker = window->findChild<cPellixThread*>();
        QObject::connect(worker, &cPellixThread::signal_SetMessage, window.get(), [&] {
            sawStatus = true;
            runningAtStatus = runningAtStatus && window->phase() == cPellixUpdater::Phase::Running;
        });
    };
    act(*window, w.update, user);
    ASSERT_EQ(user.seen.size(), 3u);
    EXPECT_EQ(user.seen[2].text, QStringLiteral("Operation complete"));
    EXPECT_EQ(atBoxes, (std::vector<cPellixUpdater::Phase>{cPellixUpdater::Phase::Asking, cPellixUpdater::Phase::Asking,
                                                           cPellixUpdater::Phase::Reporting}));
    EXPECT_TRUE(sawStatus);
    EXPECT_TRUE(runningAtStatus);
    EXPECT_EQ(window->phase(), cPellixUpdater::Phase::Idle);
    EXPECT_FALSE(window->isQuitPending());
}

// Quit (here the close box) while a box of an operation is open, before anything is written:
// whatever the box is answered, nothing more is asked or written and the program quits once the
// box is gone. Closing at a refusal or a question used to leave the window waiting for an
// operation that would never come, its Quit button disabled.
TEST_F(Window, QuitAtABoxBeforeTheWriteQuitsWithoutWriting)
{
    struct Case {
        const char* name;
        bool damaged;             // a damaged layout: the refusal is the first box
        bool heldByAnother;       // another program holds the disk: the refusal is the first box
        std::vector<int> answers; // by position; the close comes at the last box answered
    };
    const Case cases[] = {
        {"question, agreed", false, false, {1}},
        {"question, declined", false, false, {2}},
        {"confirmation, agreed", false, false, {1, 1}},
        {"layout refusal", true, false, {1}},
        {"busy refusal", false, true, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        detachAll();
        const std::string path = addDisk(0x12, "NAS");
        makePackage(threeImages());
        const size_t operationsBefore = historyOf(path).size();
        auto window = openWindow();
        // Damaged after it was listed (see ATerminationSignalAtABoxEndsTheProgram).
        if (c.damaged) {
            ASSERT_TRUE(overlapKernelIntoRootFS(path)); // the kernel into the root fs
        }
        window->show();
        Widgets w(*window);
        DiskLock another;
        if (c.heldByAnother) {
            ASSERT_EQ(another.acquire(path), DiskLock::Result::Locked);
        }
        const QByteArray before = diskDigest(path);

        ScriptedUser user(c.answers);
        user.onBox = [&](const SeenBox&) {
            if (user.seen.size() == c.answers.size()) {
                EXPECT_FALSE(window->close()) << "the window closed under an operation";
            }
        };
        QTimer::singleShot(0, w.update, &QPushButton::click);
        EXPECT_EQ(runUntilQuit(std::chrono::minutes(1)), 0) << "the program did not quit";
        EXPECT_EQ(user.seen.size(), c.answers.size()) << "a box after the close";
        EXPECT_TRUE(window->isQuitPending());
        EXPECT_FALSE(window->isBusy());
        EXPECT_EQ(window->findChild<cPellixThread*>(), nullptr);
        EXPECT_EQ(diskDigest(path), before) << "the disk changed";
        EXPECT_EQ(historyOf(path).size(), operationsBefore) << "an operation was started";
        another.release();
        window->hide();
    }
}

// The window's destructor waits for a worker that still writes, past its deadline: it says so
// in the log and the write ends whole, its end line in the history.
TEST_F(Window, TheDestructorWaitsForAWriteAndSaysSoPastItsDeadline)
{
    const std::string path = addDisk(0x12, "NAS");
    const TestPackage package = threeImages();
    makePackage(package);
    VarnoEmulator::FaultPlan plan;
    plan.delayMs = 5;
    drive(0).setFaultPlan(plan);
    const size_t operationsBefore = historyOf(path).size();
    qputenv("PELLIX_WORKER_END_DEADLINE_MS", "1");
    // Warnings may come from any thread.
    static std::mutex warningsMutex;
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtWarningMsg)
            return;
        const std::lock_guard<std::mutex> lock(warningsMutex);
        warnings << text;
    });

    auto window = openWindow();
    Widgets w(*window);
    QObject guard;
    bool destroyedWhileRunning = false;
    ScriptedUser user({1, 1});
    user.onBox = [&](const SeenBox& box) {
        if (!box.text.startsWith(QStringLiteral("You are about")))
            return;
        auto* worker = window->findChild<cPellixThread*>();
        QObject::connect(worker, &cPellixThread::signal_SetMessage, &guard, [&] {
            if (!window)
                return;
            destroyedWhileRunning = window->isBusy();
            window.reset();
            QCoreApplication::quit();
        });
    };
    QTimer::singleShot(0, w.update, &QPushButton::click);
    EXPECT_EQ(runUntilQuit(std::chrono::minutes(2)), 0);
    qInstallMessageHandler(previous);
    qunsetenv("PELLIX_WORKER_END_DEADLINE_MS");

    EXPECT_TRUE(destroyedWhileRunning);
    EXPECT_EQ(window, nullptr);
    EXPECT_TRUE(warnings.join(QLatin1Char('\n')).contains(QStringLiteral("the worker is still running")))
        << warnings.join(QLatin1Char('\n')).toStdString();
    const std::vector<OperationHistory::Entry> history = historyOf(path);
    ASSERT_EQ(history.size(), operationsBefore + 1);
    ASSERT_TRUE(history.back().end.has_value()) << "the write was cut short";
    EXPECT_EQ(history.back().end->result, 0);
    EXPECT_EQ(roleBytes(0, partLogOn, 1000000), package.images[2].bytes());
}

// An update that stopped while writing RootFS leaves no plain "Version: 1.2" under the list: the
// version line says where it stopped and when, until an update of the disk ends well. While the
// disk is written the footer says whether the computer is kept awake, and after it its notice
// is as before.
TEST_F(Window, AFailedUpdateIsMarkedUnderTheVersionUntilARerun)
{
    oneUserDisk();
    makePackage(threeImages());
    auto window = openWindow();
    Widgets w(*window);
    auto* footer = window->findChild<QLabel*>("label");
    ASSERT_NE(footer, nullptr);
    EXPECT_TRUE(footer->text().contains(QStringLiteral("back up your data"))) << footer->text().toStdString();
    EXPECT_EQ(w.version->text(), QStringLiteral("Version: 1.2&nbsp;&nbsp;<i>(<b><font color=red>should be updated</font></b>)</i>"));

    // LinuxKernel takes nine writes of 120 KiB: the twelfth is one of RootFS's. The bus is slow
    // enough for the footer to be seen while the disk is written.
    VarnoEmulator::FaultPlan plan;
    std::string bad;
    ASSERT_TRUE(VarnoEmulator::parseFaultPlan("fail-opcode=0xda:12,bandwidth=4000000", plan, bad)) << bad;
    drive(0).setFaultPlan(plan);
    ScriptedUser user({1, 1, 1});
    bool footerSaid = false;
    act(*window, w.update, user, [&](cPellixUpdater&) {
        footerSaid = runEventsUntil([&] { return footer->text().contains(QStringLiteral("The computer is not kept awake")); },
                                    std::chrono::seconds(20));
    });
    EXPECT_TRUE(footerSaid) << footer->text().toStdString();
    // The note stays under the notice once the result is answered, until the next operation.
    EXPECT_TRUE(footer->text().contains(QStringLiteral("The computer is not kept awake"))) << footer->text().toStdString();
    ASSERT_EQ(user.seen.back().text, QStringLiteral("Operation failed"));
    const QString marked = w.version->text();
    EXPECT_TRUE(marked.startsWith(QStringLiteral("Version: 1.2"))) << marked.toStdString();
    EXPECT_TRUE(marked.contains(QStringLiteral("last update to 1.3 stopped while writing RootFS on "))) << marked.toStdString();
    EXPECT_TRUE(marked.contains(QStringLiteral(": run it again"))) << marked.toStdString();
    EXPECT_TRUE(w.version->accessibleName().contains(QStringLiteral("stopped while writing RootFS")))
        << w.version->accessibleName().toStdString();

    drive(0).setFaultPlan({});
    ScriptedUser again({1, 1, 1});
    act(*window, w.update, again);
    ASSERT_EQ(again.seen.back().text, QStringLiteral("Operation complete"));
    EXPECT_EQ(w.version->text(), QStringLiteral("Version: 1.3"));
    // The rerun's own note, said once: the failed run's is gone.
    EXPECT_EQ(footer->text().count(QStringLiteral("The computer is not kept awake")), 1) << footer->text().toStdString();
    EXPECT_TRUE(footer->text().contains(QStringLiteral("back up your data"))) << footer->text().toStdString();
}
