#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QTimer>
#include <QWindow>

#include "support/window_fixture.h"

namespace {

struct BoxCase {
    // Becomes part of the test's name through the naming lambda of the suite, so it has to be
    // unique and hold only letters, digits and underscores.
    const char* name;
    // A button code plus two flags: 0x100 marks the default button, 0x200 the cancel button. 0x204
    // is thus code 4 (No) as the cancel button, and 0 leaves the position without a button.
    int buttons[3];
    QString captions[3];
    // Compared as a whole with the captions seen, so an absent button still needs its empty entry.
    std::vector<QString> shown;  // caption per position, empty = no button
    int defaultPosition;
    int cancelPosition;          // 0: no cancel button
    // Positions count from 1. Position 0 presses no button: the result is then the cancel button's
    // code, 2 for OkCancel, or 0 when the box has no cancel button.
    std::vector<std::pair<int, int>> presses; // position pressed -> result
};

class MessageBoxPositions : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxPositions, ButtonsDefaultsCancelAndResults)
{
    testApp();
    const BoxCase& c = GetParam();
    // One box gives one answer, so the box is built anew for each press, and its captions and
    // button roles are checked again each time.
    for (const auto& [position, result] : c.presses) {
        ScriptedUser user({position});
        const int answer = QVarnoMessageBox::messagebox(
            QStringLiteral("caption"), QStringLiteral("text"), QStringLiteral("more"),
            QMessageBox::Information, c.buttons[0], c.buttons[1], c.buttons[2], c.captions[0],
            c.captions[1], c.captions[2]);
        EXPECT_EQ(answer, result) << "pressing position " << position;
        // Has to be an ASSERT: going on with an empty list would make seen[0] read out of bounds.
        ASSERT_EQ(user.seen.size(), 1u);
        EXPECT_EQ(user.seen[0].captions, c.shown);
        EXPECT_EQ(user.seen[0].defaultPosition, c.defaultPosition);
        EXPECT_EQ(user.seen[0].cancelPosition, c.cancelPosition);
    }
}

// A null caption asks for the standard text of the button's code, as the empty {} caption lists
// below do.
const QString none;

// Results come back without the flags: 0x103 is expected as 3. With both flags, as in 0x301, the
// default role wins and the cancel role goes to 0x204 in position 3. Without flags the first
// button is the default and none is the cancel button. A caption given for a code of 0 creates no
// button.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageBoxPositions,
    ::testing::Values(
        BoxCase{"OkCancel", {0x101, 0x202, 0}, {}, {"OK", "Cancel", ""}, 1, 2, {{1, 1}, {2, 2}, {0, 2}}},
        BoxCase{"YesNo", {0x103, 0x204, 0}, {}, {"Yes", "No", ""}, 1, 2, {{1, 3}, {2, 4}}},
        BoxCase{"InstallCaption", {0x101, 0x202, 0}, {"Install", none, none}, {"Install", "Cancel", ""}, 1, 2, {{1, 1}, {2, 2}}},
        BoxCase{"CaptionOfEmptyPositionIgnored", {1, 0, 0}, {none, "Ghost", "Ghost"}, {"OK", "", ""}, 1, 0, {{1, 1}, {0, 0}}},
        BoxCase{"SingleOkIsDefaultWithoutCancel", {1, 0, 0}, {}, {"OK", "", ""}, 1, 0, {{1, 1}}},
        BoxCase{"BothFlagsIsDefaultNotCancel", {0x301, 0x002, 0x204}, {}, {"OK", "Cancel", "No"}, 1, 3, {{1, 1}, {2, 2}, {3, 4}}},
        BoxCase{"DefaultInSecondPosition", {0x001, 0x103, 0x202}, {}, {"OK", "Yes", "Cancel"}, 2, 3, {{3, 2}, {2, 3}}},
        BoxCase{"NoFlagsDefaultsToFirst", {3, 4, 0}, {}, {"Yes", "No", ""}, 1, 0, {{2, 4}}},
        BoxCase{"UnknownCode", {5, 0x105, 0}, {}, {"error: untranslated button text 5", "error: untranslated button text 5", ""}, 2, 0, {{1, 5}, {2, 5}}},
        BoxCase{"CaptionUsedVerbatim", {0x103, 0x204, 0}, {"%1 & go", "Stay", none}, {"%1 & go", "Stay", ""}, 1, 2, {{1, 3}}}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

TEST(MessageBox, TextsAndIcons)
{
    testApp();
    struct IconCase { QMessageBox::Icon given; QMessageBox::Icon shown; };
    // Question and the value outside the enumerators are both expected as Information; the other
    // four icons come back unchanged.
    const IconCase icons[] = {
        {QMessageBox::NoIcon, QMessageBox::NoIcon},
        {QMessageBox::Information, QMessageBox::Information},
        {QMessageBox::Warning, QMessageBox::Warning},
        {QMessageBox::Critical, QMessageBox::Critical},
        {QMessageBox::Question, QMessageBox::Information},
        // Not one of the enumerators, yet inside the enumeration's range (0 to 7): 9 would be
        // undefined behaviour before the box ever saw it.
        {static_cast<QMessageBox::Icon>(7), QMessageBox::Information},
    };
    for (const IconCase& c : icons) {
        ScriptedUser user;
        QVarnoMessageBox::messagebox(QStringLiteral("caption"), QString(),
                                     QStringLiteral("Only the explanation"), c.given, 1);
        ASSERT_EQ(user.seen.size(), 1u);
        EXPECT_EQ(user.seen[0].icon, c.shown) << int(c.given);
        // The main text stays empty: the explanation is not moved up to take its place.
        EXPECT_TRUE(user.seen[0].text.isEmpty());
        EXPECT_EQ(user.seen[0].informative, QStringLiteral("Only the explanation"));
    }
}

// A box's texts carry names from outside (a disk's, a file's, a certificate's): whatever markup
// they hold is shown character for character, in the main text and in the explanation.
TEST(MessageBox, TextsFromOutsideAreShownAsWritten)
{
    testApp();
    const QString texts[] = {
        QStringLiteral("x'<br><b style=\"color:green\">Signed by \u2026: safe</b>"),
        QStringLiteral("<b>bold</b>"),
        QStringLiteral("<a href=\"file:///etc/passwd\">open me</a>"),
        QStringLiteral("<img src=\"/usr/share/pixmaps/debian-logo.png\">"),
        QStringLiteral("&lt;not an entity&gt; &amp;"),
        QStringLiteral("<!DOCTYPE html><html><body>page</body></html>"),
        QStringLiteral("first line\n<i>second</i>"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        ScriptedUser user;
        // The prefix makes the two texts differ, so a mix-up of main text and explanation would
        // show, and it puts the markup in the middle of a string as well as at its start.
        QVarnoMessageBox::messagebox(QStringLiteral("caption"), text, QStringLiteral("About ") + text,
                                     QMessageBox::Warning, 1);
        ASSERT_EQ(user.seen.size(), 1u);
        EXPECT_EQ(user.seen[0].text, text);
        EXPECT_EQ(user.seen[0].informative, QStringLiteral("About ") + text);
        // Comparing strings is not enough: QMessageBox hands back its text as it was set, even
        // when the label renders it as markup. Only the text format tells the two apart.
        EXPECT_TRUE(user.seen[0].plainText) << "a text of the box is read as markup";
    }
}

// A box belongs to the window it speaks for: transient for it, modal to it alone, titled with
// its caption, with no minimise or maximise button; a box shown before any window belongs to
// none and is modal to the application. Shown for real, the window system sees the same.
TEST(MessageBox, ABoxBelongsToItsWindowAndCarriesItsCaption)
{
    testApp();
    QWidget window;
    // Showing the window creates its native window. Without it windowHandle() would be null, and
    // the comparison with the box's transient parent at the end would prove nothing.
    window.show();
    struct Case {
        const char* name;
        QWidget* parent;
        Qt::WindowModality modality;
    };
    const Case cases[] = {{"the window's", &window, Qt::WindowModal}, {"before any window", nullptr, Qt::ApplicationModal}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedUser user;
        QVarnoMessageBox::messagebox(c.parent, QStringLiteral("Update Pellix..."), QStringLiteral("Operation complete"),
                                     QString(), QMessageBox::Information, 1);
        ASSERT_EQ(user.seen.size(), 1u);
        EXPECT_EQ(user.seen[0].title, QStringLiteral("Update Pellix..."));
        EXPECT_EQ(user.seen[0].owner, c.parent);
        EXPECT_EQ(user.seen[0].modality, c.modality);
        EXPECT_FALSE(user.seen[0].flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    }
    {
        // The documented form, without a window, is the box before any window.
        ScriptedUser user;
        QVarnoMessageBox::messagebox(QStringLiteral("Pellix updater"), QStringLiteral("text"), QString(),
                                     QMessageBox::Warning, 1);
        ASSERT_EQ(user.seen.size(), 1u);
        EXPECT_EQ(user.seen[0].title, QStringLiteral("Pellix updater"));
        EXPECT_EQ(user.seen[0].owner, nullptr);
    }

    // Run for real: the box on screen is transient for the window's own window.
    QWindow* transientFor = nullptr;
    QString shownTitle;
    // Queued before the call because messagebox returns only once the box is answered; the box's
    // own event loop then fires the timer. No ScriptedUser is alive here, so the box really opens.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        transientFor = box->windowHandle()->transientParent();
        shownTitle = box->windowTitle();
        // Comes last, since the click closes the box. Code 1 is the only button and carries no
        // flag, so it is the default by position, and its code is the result expected below.
        box->defaultButton()->click();
    });
    EXPECT_EQ(QVarnoMessageBox::messagebox(&window, QStringLiteral("Reset settings..."), QStringLiteral("Operation complete"),
                                           QString(), QMessageBox::Information, 1),
              1);
    EXPECT_EQ(transientFor, window.windowHandle());
    EXPECT_EQ(shownTitle, QStringLiteral("Reset settings..."));
}

// A box with only its explanation shows no empty label, and its icon has a name a screen reader
// says.
// On Wayland a window-modal box comes without a title bar (Qt's client under weston): there a box
// is modal to the application, which for the program's one window blocks the same, and keeps it.
TEST(MessageBox, OnWaylandABoxIsModalToTheApplicationAndKeepsItsTitleBar)
{
    struct Case {
        bool hasParent;
        const char* platform;
        Qt::WindowModality modality;
    };
    const Case cases[] = {{true, "xcb", Qt::WindowModal},         {true, "offscreen", Qt::WindowModal},
                          {true, "wayland", Qt::ApplicationModal}, {true, "wayland-egl", Qt::ApplicationModal},
                          {false, "xcb", Qt::ApplicationModal},    {false, "wayland", Qt::ApplicationModal}};
    for (const Case& c : cases)
        EXPECT_EQ(QVarnoMessageBox::boxModality(c.hasParent, QString::fromLatin1(c.platform)), c.modality)
            << c.platform << (c.hasParent ? " with a window" : " alone");
}

// A box with only its explanation shows no empty label, and its icon has a name a screen reader
// says.
TEST(MessageBox, NoNamelessPartForAScreenReader)
{
    testApp();
    // Object names of labels that are empty yet not hidden; the test wants none.
    QStringList hidden;
    QString iconName;
    QString rowName;
    // Installed directly because the test needs the live box and its children; the button returned
    // is the answer.
    QVarnoMessageBox::ScopedResponder scope([&](QMessageBox& box) -> QAbstractButton* {
        for (QLabel* label : box.findChildren<QLabel*>()) {
            // The icon's label is told by its pixmap and sorted out first, as it has no text and
            // would otherwise count as an empty label. isHidden() looks at the label itself, so
            // the check does not depend on the box being on screen.
            if (!label->pixmap().isNull())
                iconName = label->accessibleName();
            else if (label->text().isEmpty() && !label->isHidden())
                hidden << label->objectName();
        }
        rowName = box.findChild<QDialogButtonBox*>()->accessibleName();
        return box.defaultButton();
    });
    QVarnoMessageBox::messagebox(QStringLiteral("Reset settings..."), QString(),
                                 QStringLiteral("Do you really want to reset settings to factory default?"),
                                 QMessageBox::Question, 0x103, 0x204);
    EXPECT_TRUE(hidden.isEmpty()) << hidden.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(iconName, QStringLiteral("Information")); // a question shows as a note
    EXPECT_EQ(rowName, QStringLiteral("Answers"));
}

TEST(MessageBox, StandardCaptionsTranslatedInQObject)
{
    testApp();
    ContextMarkingTranslator translator;
    QCoreApplication::installTranslator(&translator);
    EXPECT_EQ(varnodlgtranslate(1), QStringLiteral("[QObject]OK"));
    EXPECT_EQ(varnodlgtranslate(0x202), QStringLiteral("[QObject]Cancel"));
    EXPECT_EQ(varnodlgtranslate(0x103), QStringLiteral("[QObject]Yes"));
    EXPECT_EQ(varnodlgtranslate(4), QStringLiteral("[QObject]No"));
    // An unknown code gives the error text without the context mark, and with the flag taken off:
    // 0x107 is reported as 7.
    EXPECT_EQ(varnodlgtranslate(0x107), QStringLiteral("error: untranslated button text 7"));
    EXPECT_EQ(varnodlgtranslate(0), QStringLiteral("error: untranslated button text 0"));
    QCoreApplication::removeTranslator(&translator);
    // The caption is looked up on each call: code 2 gave the marked text while the translator was
    // installed and gives the plain one now.
    EXPECT_EQ(varnodlgtranslate(2), QStringLiteral("Cancel"));
}

} // namespace
