// The window reads whole, to every user, in every shipped language: no text wider or taller than
// the widget that shows it, no control cut by its group box or its window, and an accessible
// tree in which every object a screen reader meets has a name, in plain text, for the window and
// for each of its boxes. CTest runs this suite at a scale of 1 and again at QT_SCALE_FACTOR=2.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cmath>

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTranslator>

#include "emulator/EmulatedPlatform.h"
#include "support/test_packages.h"
#include "support/window_fixture.h"
#include "updater/core/Translations.h"
#include "updater/core/cPellixThread.h"
#include "updater/window/DriverCheck.h"
#include "updater/window/PackageChooser.h"
#include "updater/window/cPellixUpdater.h"

namespace {

// The languages the program ships: English (no translation) and its two catalogues.
const char* const kLanguages[] = {"en", "de", "fr"};

// Installs the catalogue of a language for its lifetime (none for English).
class Speaking {
public:
    explicit Speaking(const char* language)
    {
        if (QLatin1String(language) != QLatin1String("en")) {
            EXPECT_TRUE(mTranslator.load(translationResource(QLatin1String(language)))) << language;
            QCoreApplication::installTranslator(&mTranslator);
            mInstalled = true;
        }
    }
    ~Speaking()
    {
        if (mInstalled)
            QCoreApplication::removeTranslator(&mTranslator);
    }

private:
    QTranslator mTranslator;
    bool mInstalled = false;
};

QString describe(const QWidget* widget)
{
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

// The room a label's text takes, measured as the label draws it: rich text as a document
// without margin, plain text line by line.
QSize labelTextSize(const QLabel& label)
{
    const bool rich = label.textFormat() == Qt::RichText
                      || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
    if (rich) {
        QTextDocument document;
        document.setDefaultFont(label.font());
        document.setDocumentMargin(0);
        document.setHtml(label.text());
        return QSize(int(std::ceil(document.idealWidth())), int(std::ceil(document.size().height())));
    }
    return label.fontMetrics().boundingRect(QRect(0, 0, 100000, 100000), int(Qt::TextExpandTabs | label.alignment()),
                                            label.text()).size();
}

// How the style lays out a group box: its frame and its title.
QStyleOptionGroupBox groupBoxOption(const QGroupBox& box)
{
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.text = box.title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.textAlignment = box.alignment();
    return option;
}

// Every visible text under `root` that does not fit its widget, and every visible widget that
// its parent (its window, or the frame of its group box) cuts.
QStringList clippedTexts(QWidget* root)
{
    QStringList problems;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        if (!widget->isVisibleTo(root) || widget->isWindow())
            continue;
        const QString name = describe(widget);
        QWidget* parent = widget->parentWidget();
        // What a scroll area scrolls is meant to be larger than the part of it in sight.
        const auto* scrolling = qobject_cast<const QScrollArea*>(parent->parentWidget());
        const bool scrolled = scrolling && scrolling->widget() == widget;
        if (!scrolled && !parent->rect().contains(widget->geometry()))
            problems << QStringLiteral("%1 sticks out of %2").arg(name, describe(parent));
        if (auto* box = qobject_cast<QGroupBox*>(parent)) {
            const QStyleOptionGroupBox option = groupBoxOption(*box);
            const QRect frame = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, box);
            // Inside the frame's line, not over it.
            if (!frame.adjusted(1, 1, -1, -1).contains(widget->geometry()))
                problems << QStringLiteral("%1 is cut by the frame of %2").arg(name, describe(box));
        }

        if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (label->text().isEmpty() || !label->pixmap().isNull())
                continue;
            const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                              -label->margin());
            if (label->wordWrap()) {
                if (label->heightForWidth(label->width()) > label->height())
                    problems << QStringLiteral("%1 \"%2\" is cut at its foot").arg(name, label->text());
                continue;
            }
            const QSize need = labelTextSize(*label);
            if (need.width() > room.width() || need.height() > room.height())
                problems << QStringLiteral("%1 \"%2\" needs %3x%4, has %5x%6")
                                .arg(name, label->text())
                                .arg(need.width()).arg(need.height()).arg(room.width()).arg(room.height());
        } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            QString shown = button->text();
            shown.remove(QLatin1Char('&'));
            const QFontMetrics metrics = button->fontMetrics();
            if (metrics.horizontalAdvance(shown) > room.width() || metrics.height() > room.height())
                problems << QStringLiteral("%1 \"%2\" needs %3, has %4")
                                .arg(name, shown)
                                .arg(metrics.horizontalAdvance(shown))
                                .arg(room.width());
        } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
            const QStyleOptionGroupBox option = groupBoxOption(*box);
            const QRect title = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
            if (title.width() < box->fontMetrics().horizontalAdvance(box->title()) || title.right() >= box->width())
                problems << QStringLiteral("%1's title \"%2\" is cut").arg(name, box->title());
        } else if (auto* list = qobject_cast<QComboBox*>(widget)) {
            // Whichever entry is chosen must show whole.
            for (int i = 0; i < list->count(); ++i) {
                QStyleOptionComboBox option;
                option.initFrom(list);
                option.currentText = list->itemText(i);
                option.currentIcon = list->itemIcon(i);
                option.iconSize = list->iconSize();
                option.frame = true;
                const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                                  QStyle::SC_ComboBoxEditField, list);
                const int icon = option.currentIcon.isNull() ? 0 : option.iconSize.width() + 4;
                if (icon + list->fontMetrics().horizontalAdvance(option.currentText) > field.width())
                    problems << QStringLiteral("%1 entry \"%2\" is cut").arg(name, option.currentText);
            }
        }
    }
    return problems;
}

bool looksLikeMarkup(const QString& text)
{
    return text.contains(QLatin1String("qrichtext")) || text.contains(QLatin1String("<html"))
           || text.contains(QLatin1String("<span")) || text.contains(QLatin1String("<b>"))
           || text.contains(QLatin1String("<font")) || text.contains(QLatin1String("&nbsp;"));
}

// Walks the accessible tree as a screen reader does (what is not visible is not announced):
// every object it meets has a name, no text is markup, every label is named by the words it
// shows, and nothing is a nameless filler.
void walkAccessible(QAccessibleInterface* node, const QString& path, QStringList& problems)
{
    if (!node || node->state().invisible)
        return;
    const QString name = node->text(QAccessible::Name);
    const QString here = path + QLatin1Char('/') + QString::number(int(node->role()), 16) + QLatin1Char('"') + name
                         + QLatin1Char('"');
    if (name.trimmed().isEmpty())
        problems << here + QStringLiteral(" has no name");
    for (const QAccessible::Text kind : {QAccessible::Name, QAccessible::Description, QAccessible::Value}) {
        if (looksLikeMarkup(node->text(kind)))
            problems << here + QStringLiteral(" reads markup: ") + node->text(kind);
    }
    if (auto* label = qobject_cast<QLabel*>(node->object()); label && label->pixmap().isNull()
                                                              && !label->text().isEmpty()) {
        const QString shown = label->textFormat() == Qt::PlainText ? label->text()
                                                                   : Ui_cPellixUpdaterClass::plainText(label->text());
        if (name != shown)
            problems << here + QStringLiteral(" is named otherwise than it reads: ") + shown;
    }
    for (int i = 0; i < node->childCount(); ++i)
        walkAccessible(node->child(i), here, problems);
}

QStringList accessibleProblems(QWidget* window)
{
    QStringList problems;
    walkAccessible(QAccessible::queryAccessibleInterface(window), QString(), problems);
    return problems;
}

// Answers every box by position from a script, after looking at it shown: its texts must fit,
// its accessible tree be named, and it must be titled.
class LookingUser {
public:
    explicit LookingUser(std::vector<int> answers)
        : mAnswers(std::move(answers)), mScope([this](QMessageBox& box) { return answer(box); })
    {
    }
    QStringList problems;
    std::vector<QString> titles;

private:
    QAbstractButton* answer(QMessageBox& box)
    {
        box.show();
        QCoreApplication::processEvents();
        titles.push_back(box.windowTitle());
        const QString which = box.text().isEmpty() ? box.informativeText().left(40) : box.text();
        if (box.windowTitle().isEmpty())
            problems << which + QStringLiteral(": untitled box");
        for (const QString& problem : clippedTexts(&box))
            problems << which + QStringLiteral(": ") + problem;
        for (const QString& problem : accessibleProblems(&box))
            problems << which + QStringLiteral(": ") + problem;
        box.hide();
        const int position = mNext < mAnswers.size() ? mAnswers[mNext++] : 1;
        for (QAbstractButton* button : box.buttons()) {
            if (QVarnoMessageBox::buttonPosition(button) == position)
                return button;
        }
        return nullptr;
    }

    std::vector<int> mAnswers;
    size_t mNext = 0;
    QVarnoMessageBox::ScopedResponder mScope;
};

class WindowFit : public ::testing::Test {
protected:
    void SetUp() override
    {
        testApp();
        ASSERT_TRUE(dir.isValid());
        // The scale CTest asked for is the one the window is drawn at.
        const QByteArray scale = qgetenv("QT_SCALE_FACTOR");
        if (!scale.isEmpty()) {
            ASSERT_EQ(qApp->devicePixelRatio(), scale.toDouble());
        }
        registry = VarnoEmulator::spEmulatorRegistry(new VarnoEmulator::EmulatorRegistry);
        packagePath = dir.filePath(QStringLiteral("package.cab"));
        const int size = 64 * 1024;
        ASSERT_TRUE(writePackage(packagePath, {0x13, 1, {{QStringLiteral("ResetUntilVersion"), QStringLiteral("18")}},
                                               {makeImage(QStringLiteral("LinuxKernel"), 0x13, size, size, 1),
                                                makeImage(QStringLiteral("RootFS"), 0x13, size, size, 2),
                                                makeImage(QStringLiteral("LogOn"), 0x13, size, size, 3)}}));
    }

    std::string addDisk(uint8_t version, const std::string& name)
    {
        const std::string path = dir.filePath(QStringLiteral("disk%1.img").arg(disks++)).toStdString();
        EXPECT_TRUE(makeDiskImage(path, version, name));
        int error = 0;
        EXPECT_TRUE(registry->attachImage(path, error)) << error;
        return path;
    }

    std::unique_ptr<cPellixUpdater> openWindow()
    {
        auto window = std::make_unique<cPellixUpdater>(nullptr, packagePath, VarnoScsiLib::spScsiRegistry(registry),
                                                       windowTestSignatures());
        EXPECT_TRUE(window->isPackageLoaded());
        window->show();
        EXPECT_TRUE(waitForDeviceList(*window));
        return window;
    }

    // The window as it is now: its texts fit and its accessible tree is named.
    static void expectWhole(cPellixUpdater& window, const std::string& when)
    {
        QCoreApplication::processEvents();
        for (const QString& problem : clippedTexts(&window))
            ADD_FAILURE() << when << ": " << problem.toStdString();
        for (const QString& problem : accessibleProblems(&window))
            ADD_FAILURE() << when << ": " << problem.toStdString();
        QAccessibleInterface* top = QAccessible::queryAccessibleInterface(&window);
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->role(), QAccessible::Window) << when;
        EXPECT_EQ(top->text(QAccessible::Name), window.windowTitle()) << when;
        // The title bar has room for the whole title.
        EXPECT_GE(window.width(), std::min(cPellixUpdater::titleWidth(window.windowTitle()),
                                           window.screen()->availableGeometry().width()))
            << when;
    }

    QTemporaryDir dir;
    VarnoEmulator::spEmulatorRegistry registry;
    QString packagePath;
    int disks = 0;
};

// Every state of the window a user sees, in each language: the list being taken, each verb of
// the update button, an older disk's remark, a busy disk, each status of a running operation,
// and no disk at all.
TEST_F(WindowFit, EveryTextShowsWholeInEveryLanguage)
{
    for (const char* language : kLanguages) {
        SCOPED_TRACE(language);
        Speaking speaking(language);
        registry = VarnoEmulator::spEmulatorRegistry(new VarnoEmulator::EmulatorRegistry);
        addDisk(0x12, "Office NAS");
        addDisk(0x13, "Pellix");
        addDisk(0x14, "Pellix of the second floor");
        const std::string busy = addDisk(0x12, "Busy");
        const int holder = ::open(busy.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

        auto window = openWindow();
        const QSize first = window->size();
        auto* list = window->findChild<QComboBox*>("pellixListCB");
        ASSERT_EQ(list->count(), 4);
        for (int i = 0; i < list->count(); ++i) {
            list->setCurrentIndex(i);
            ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "on_pellixListCB_activated", Q_ARG(int, i)));
            expectWhole(*window, std::string(language) + " entry " + std::to_string(i));
        }
        // What a running operation says, with the longest image name.
        const char* statuses[][2] = {{"cPellixThread", "Updating %1 (%2%)"},
                                     {"cPellixThread", "Clearing users list"},
                                     {"cPellixThread", "Reset network settings"},
                                     {"cPellixThread", "Reset device name"},
                                     {"cPellixUpdater", "Quitting when the operation ends..."}};
        for (const auto& status : statuses) {
            QString text = QCoreApplication::translate(status[0], status[1]);
            if (text.contains(QLatin1String("%2")))
                text = text.arg(QStringLiteral("LinuxKernel"), QStringLiteral("100"));
            ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "on_set_message", Q_ARG(QString, text)));
            expectWhole(*window, std::string(language) + " status " + status[1]);
            const QString quitting = QCoreApplication::translate("cPellixUpdater", "%1 (quitting when done)").arg(text);
            ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "on_set_message", Q_ARG(QString, quitting)));
            expectWhole(*window, std::string(language) + " quitting " + status[1]);
        }
        // The list being taken afresh.
        window->UpdateDeviceList();
        expectWhole(*window, std::string(language) + " looking");
        EXPECT_TRUE(waitForDeviceList(*window));
        ::close(holder);
        // The window grew where it had to, and never shrank.
        EXPECT_GE(window->width(), first.width());
        EXPECT_GE(window->height(), first.height());
        EXPECT_GE(window->width(), Ui_cPellixUpdaterClass::kWindowWidth);
        EXPECT_GE(window->height(), Ui_cPellixUpdaterClass::kWindowHeight);

        registry = VarnoEmulator::spEmulatorRegistry(new VarnoEmulator::EmulatorRegistry);
        auto empty = openWindow();
        expectWhole(*empty, std::string(language) + " no disk");
    }
}

// "Update all" in each language: the button beside Update, the rows of a run with every status
// they show, its confirmation and its result box.
TEST_F(WindowFit, UpdateAllShowsWholeInEveryLanguage)
{
    for (const char* language : kLanguages) {
        SCOPED_TRACE(language);
        Speaking speaking(language);
        registry = VarnoEmulator::spEmulatorRegistry(new VarnoEmulator::EmulatorRegistry);
        addDisk(0x12, "Office NAS");
        addDisk(0x11, "Pellix of the second floor");
        addDisk(0x13, "Pellix");
        auto window = openWindow();
        auto* all = window->findChild<QPushButton*>("updateAllBtn");
        ASSERT_NE(all, nullptr);
        ASSERT_TRUE(all->isVisible());
        expectWhole(*window, std::string(language) + " update all offered");

        LookingUser user({1, 1});
        int checked = 0;
        all->click();
        ASSERT_TRUE(window->isUpdatingAll());
        // Each state of the rows seen while the run goes on, the first (every disk waiting for the
        // package's check) included.
        QString seen;
        ASSERT_TRUE(runEventsUntil(
            [&, language] {
                auto* rows = window->findChild<QWidget*>("allProgress");
                if (window->isUpdatingAll() && rows->isVisible()) {
                    QString now;
                    for (QLabel* row : rows->findChildren<QLabel*>())
                        now += row->text();
                    if (now != seen) {
                        seen = now;
                        expectWhole(*window, std::string(language) + " rows: " + now.toStdString());
                        ++checked;
                    }
                }
                return !window->isBusy() && !window->isLookingForDisks();
            },
            std::chrono::minutes(2)));
        EXPECT_GT(checked, 0);
        EXPECT_EQ(user.titles.size(), 2u);
        for (const QString& problem : user.problems)
            ADD_FAILURE() << problem.toStdString();
        expectWhole(*window, std::string(language) + " after update all");
    }
}

// The layout as drawn, with the English texts at a scale of 1: the window keeps its size.
TEST_F(WindowFit, EnglishKeepsTheWindowAsDrawn)
{
    addDisk(0x12, "Office NAS");
    auto window = openWindow();
    EXPECT_EQ(window->size(), QSize(329, 312));
    EXPECT_EQ(window->findChild<QWidget*>("infoGRP")->geometry(), QRect(8, 105, 311, 141));
    // A window of fixed size offers no maximise button.
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowCloseButtonHint);
    // And the subtitle, drawn as text over the banner, reads in the window's language.
    auto* subtitle = window->findChild<QLabel*>("subtitleLabel");
    ASSERT_NE(subtitle, nullptr);
    EXPECT_EQ(subtitle->text(), QStringLiteral("FIRMWARE UPDATER"));
    EXPECT_EQ(subtitle->parentWidget(), window->findChild<QLabel*>("logoLabel"));
    for (const char* language : {"de", "fr"}) {
        Speaking speaking(language);
        auto translated = openWindow();
        const QString text = translated->findChild<QLabel*>("subtitleLabel")->text();
        EXPECT_NE(text, QStringLiteral("FIRMWARE UPDATER")) << language;
        EXPECT_FALSE(text.isEmpty()) << language;
    }
}

// Each box the window asks or tells, in each language, shown and looked at by a screen reader:
// the questions and the result of an update, a reset's questions and failure, the package error
// and the first-run boxes shown before the window.
TEST_F(WindowFit, EveryBoxShowsWholeAndIsNamedInEveryLanguage)
{
    for (const char* language : kLanguages) {
        SCOPED_TRACE(language);
        Speaking speaking(language);
        registry = VarnoEmulator::spEmulatorRegistry(new VarnoEmulator::EmulatorRegistry);
        addDisk(0x12, "Office NAS");
        auto window = openWindow();
        {
            // Update: Yes, OK, then the result; reset: Yes, OK, then its failure (the package has
            // no settings image).
            LookingUser user({1, 1, 1, 1, 1, 1});
            for (const char* button : {"updateBtn", "resetBtn"}) {
                window->findChild<QPushButton*>(button)->click();
                if (auto* worker = window->findChild<cPellixThread*>())
                    waitForDestroyed(QPointer<QObject>(worker), "the window's worker");
                ASSERT_TRUE(waitForDeviceList(*window));
            }
            EXPECT_EQ(user.titles.size(), 6u);
            for (const QString& problem : user.problems)
                ADD_FAILURE() << problem.toStdString();
        }
        {
            // The package error, for a file the user chose.
            LookingUser user({1});
            QFile junk(dir.filePath(QStringLiteral("junk.cab")));
            ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
            junk.write("not a package");
            junk.close();
            PackageSearch search;
            search.given = junk.fileName();
            search.workingDirectory = dir.path();
            PackageDialog::ScopedResponder dialog([](const QString&, const QString&) { return QString(); });
            EXPECT_EQ(findUpdatePackage(search), std::nullopt);
            EXPECT_EQ(user.titles.size(), 1u);
            for (const QString& problem : user.problems)
                ADD_FAILURE() << problem.toStdString();
        }
        {
            // The first run, declined.
            LookingUser user({2, 1});
            DriverCheckSettings settings;
            settings.installedRules = dir.filePath(QStringLiteral("etc/60-varno-scsi.rules"));
            settings.packagedRules = dir.filePath(QStringLiteral("lib/60-varno-scsi.rules"));
            settings.componentDirectory = dir.filePath(QStringLiteral("component"));
            settings.launcher = [](const QString&, const QStringList&) { return InstallerRun(); };
            EXPECT_FALSE(CheckForScsiDriver(settings));
            EXPECT_EQ(user.titles.size(), 2u);
            for (const QString& problem : user.problems)
                ADD_FAILURE() << problem.toStdString();
        }
    }
}

} // namespace
