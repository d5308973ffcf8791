// The window for keyboard and screen-reader users: Tab walks the controls in reading order, and
// the controls without a text of their own have accessible names and descriptions.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QComboBox>
#include <QIcon>
#include <QPixmap>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "support/window_fixture.h"
#include "updater/window/ui_cPellixUpdater.h"

namespace {

TEST(Accessibility, TabWalksTheControlsInReadingOrder)
{
    testApp();
    QWidget host;
    Ui_cPellixUpdaterClass ui;
    ui.setupUi(&host);
    // "Update all" stands between the two actions (where it is shown: more than one disk).
    ui.updateAllBtn->show();
    const std::vector<QWidget*> expected{ui.pellixListCB, ui.updateBtn, ui.updateAllBtn, ui.resetBtn, ui.quitBtn};
    // The focus chain from the list, keeping the widgets that take focus by Tab.
    std::vector<QWidget*> order;
    QWidget* widget = ui.pellixListCB;
    for (int steps = 0; steps < 64 && order.size() < expected.size(); ++steps) {
        if ((widget->focusPolicy() & Qt::TabFocus) != 0 &&
            std::find(expected.begin(), expected.end(), widget) != expected.end())
            order.push_back(widget);
        widget = widget->nextInFocusChain();
    }
    EXPECT_EQ(order, expected);
}

TEST(Accessibility, ControlsAndPicturesHaveNamesAndDescriptionsInPlainText)
{
    testApp();
    QWidget host;
    Ui_cPellixUpdaterClass ui;
    ui.setupUi(&host);
    struct Case {
        QWidget* widget;
        QString name;
        QString description;
    };
    const Case cases[] = {
        {ui.pellixListCB, QStringLiteral("Pellix disks"),
         QStringLiteral("The attached Pellix disks; the update and the reset act on the one chosen")},
        {ui.statusPB, QStringLiteral("Progress"), QStringLiteral("Progress of the running update or reset")},
        // The footer is named by the words it shows, as plain text.
        {ui.label, QStringLiteral("Back up your data before you update your Pellix."),
         QStringLiteral("Remarks on the package and the chosen disk")},
        // The action buttons are described by their tooltips' words, not their markup.
        {ui.updateBtn, QStringLiteral("Update now"), QStringLiteral("Update the Pellix firmware")},
        {ui.resetBtn, QStringLiteral("Reset settings"), QStringLiteral("Reset Pellix's settings to factory default")},
        {ui.updateAllBtn, QStringLiteral("Update all"), QStringLiteral("Update every Pellix disk of the list at once")},
        {ui.allProgress, QStringLiteral("Progress of each disk"), QString()},
        // The pictures of the header, and its subtitle drawn as text.
        {ui.logoLabel, QStringLiteral("Pellix logo"), QString()},
        {ui.lineLabel, QStringLiteral("Separator"), QString()},
        {ui.subtitleLabel, QStringLiteral("FIRMWARE UPDATER"), QString()},
    };
    for (const Case& c : cases) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(c.widget);
        ASSERT_NE(accessible, nullptr) << c.widget->objectName().toStdString();
        EXPECT_EQ(accessible->text(QAccessible::Name), c.name);
        EXPECT_EQ(accessible->text(QAccessible::Description), c.description);
    }
    // The buttons are named by their own texts.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(ui.quitBtn)->text(QAccessible::Name), QStringLiteral("Quit"));
}

// At a scale factor of 2 the pictures come from their twins drawn at twice the resolution: the
// same room on screen, twice the pixels.
TEST(SharpPictures, TwinsDrawnAtTwiceTheResolutionServeAScaleOfTwo)
{
    testApp();
    struct Case {
        const char* path;
        QSize size;
    };
    const Case cases[] = {{":/images/Resources/logo.bmp", {795, 80}},
                          {":/images/Resources/bg_horizontal.bmp", {795, 17}}};
    for (const Case& c : cases) {
        const QPixmap plain = Ui_cPellixUpdaterClass::sharpPixmap(QString::fromLatin1(c.path), 1.0);
        EXPECT_EQ(plain.size(), c.size) << c.path;
        EXPECT_EQ(plain.devicePixelRatio(), 1.0);
        const QPixmap sharp = Ui_cPellixUpdaterClass::sharpPixmap(QString::fromLatin1(c.path), 2.0);
        EXPECT_EQ(sharp.size(), c.size * 2) << c.path;
        EXPECT_EQ(sharp.devicePixelRatio(), 2.0);
        EXPECT_EQ(sharp.deviceIndependentSize().toSize(), c.size) << c.path;
    }
    // The list's icon holds both.
    const QIcon icon = Ui_cPellixUpdaterClass::sharpIcon(QStringLiteral(":/images/Resources/USBHD.png"));
    EXPECT_EQ(icon.pixmap(QSize(16, 16), 2.0).size(), QSize(32, 32));
    EXPECT_EQ(icon.pixmap(QSize(16, 16), 1.0).size(), QSize(16, 16));
}

} // namespace
