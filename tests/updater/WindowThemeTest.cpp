// The window under a dark theme: its body stays white and every text on it takes the dark
// colour that goes with white, every control keeps the theme's text on the theme's background,
// and the tooltips (black by the layout) are shown on a light tooltip.
#include <gtest/gtest.h>

#include <cmath>

#include <QApplication>
#include <QGroupBox>
#include <QToolTip>

#include "WindowCase.h"

namespace {

// The relative luminance and contrast ratio of the Web Content Accessibility Guidelines.
double luminance(const QColor& colour)
{
    const auto channel = [](double value) {
        value /= 255.0;
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) + 0.0722 * channel(colour.blue());
}
double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A dark theme as a platform theme gives it (Adwaita-dark's colours): light text on dark.
QPalette darkTheme()
{
    QPalette dark;
    const QColor window(0x24, 0x24, 0x24), text(0xf6, 0xf5, 0xf4), base(0x1e, 0x1e, 0x1e);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        dark.setColor(group, QPalette::Window, window);
        dark.setColor(group, QPalette::WindowText, group == QPalette::Disabled ? QColor(0x91, 0x91, 0x91) : text);
        dark.setColor(group, QPalette::Base, base);
        dark.setColor(group, QPalette::Text, text);
        dark.setColor(group, QPalette::Button, QColor(0x30, 0x30, 0x30));
        dark.setColor(group, QPalette::ButtonText, group == QPalette::Disabled ? QColor(0x91, 0x91, 0x91) : text);
        dark.setColor(group, QPalette::ToolTipBase, QColor(0x10, 0x10, 0x10));
        dark.setColor(group, QPalette::ToolTipText, text);
        dark.setColor(group, QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
        dark.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    return dark;
}

class WindowTheme : public WindowCase {
protected:
    void SetUp() override
    {
        WindowCase::SetUp();
        previous = QApplication::palette();
        previousTips = QToolTip::palette();
        QApplication::setPalette(darkTheme());
        QToolTip::setPalette(darkTheme());
    }
    void TearDown() override
    {
        QApplication::setPalette(previous);
        QToolTip::setPalette(previousTips);
    }
    QPalette previous, previousTips;
};

TEST_F(WindowTheme, EveryTextIsReadableUnderADarkTheme)
{
    addDisk(0x12, "One", 0x02504C580001ull);
    addDisk(0x13, "Two", 0x02504C580002ull);
    makePackage();
    auto window = openWindow();
    window->show();
    // The body as drawn.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        EXPECT_EQ(window->palette().color(group, QPalette::Window), QColor(Qt::white));

    // Every text drawn on the body: the labels (the subtitle sits on the banner's picture, in a
    // colour chosen for it) and the group box's title.
    int checked = 0;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->objectName() == QLatin1String("subtitleLabel"))
            continue;
        if (!qobject_cast<QLabel*>(widget) && !qobject_cast<QGroupBox*>(widget))
            continue;
        const QLabel* label = qobject_cast<QLabel*>(widget);
        if (label && label->text().isEmpty())
            continue; // a picture
        const QPalette::ColorGroup group = widget->isEnabled() ? QPalette::Active : QPalette::Disabled;
        const QColor background = widget->autoFillBackground() ? widget->palette().color(group, widget->backgroundRole())
                                                               : window->palette().color(group, QPalette::Window);
        const double ratio = contrast(widget->palette().color(group, widget->foregroundRole()), background);
        EXPECT_GE(ratio, 4.5) << widget->objectName().toStdString() << ": " << ratio;
        ++checked;
    }
    EXPECT_GE(checked, 3) << "the group box, the version line and the footer at least";

    // The controls keep the theme: its text on its own background.
    for (const char* name : {"updateBtn", "resetBtn", "updateAllBtn", "quitBtn", "pellixListCB"}) {
        QWidget* control = child<QWidget>(*window, name);
        ASSERT_NE(control, nullptr) << name;
        const double ratio = contrast(control->palette().color(QPalette::Active, QPalette::ButtonText),
                                      control->palette().color(QPalette::Active, QPalette::Button));
        EXPECT_GE(ratio, 4.5) << name << ": " << ratio;
    }
    // The tooltips' words are black by the layout: their tooltip is light.
    EXPECT_TRUE(button(*window, "updateBtn")->toolTip().contains(QStringLiteral("color:#000000")));
    EXPECT_GE(contrast(Qt::black, QToolTip::palette().color(QPalette::ToolTipBase)), 4.5);
    EXPECT_GE(contrast(QToolTip::palette().color(QPalette::ToolTipText), QToolTip::palette().color(QPalette::ToolTipBase)),
              4.5);
}

} // namespace
