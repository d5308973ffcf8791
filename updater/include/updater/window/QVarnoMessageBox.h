#pragma once

#include <functional>

#include <QMessageBox>
#include <QString>

class QAbstractButton;
class QWidget;

// Standard caption of a button code (low byte: 1 OK, 2 Cancel, 3 Yes, 4 No), translated in the
// context "QObject"; any other code gives "error: untranslated button text N".
QString varnodlgtranslate(int button);

// Every question and result of the application goes through messagebox. A button argument is a
// code in its low byte plus the flags 0x100 (default button, answers Return) and 0x200 (cancel
// button, answers Escape); 0 leaves the position empty.
class QVarnoMessageBox {
public:
    // Shows a modal alert and returns the code (low byte, without flags) of the button pressed.
    // `text` and `informativeText` are plain text, shown character for character: markup in
    // them is not interpreted, so they may carry any name from outside. A box ended without a
    // button (its event loop ended, as at the session's end) returns the code of `button1`.
    // `caption` is the box's title. An empty button caption selects the code's standard
    // caption; a given caption is used verbatim. This box belongs to no window (it is modal to
    // the application): for the boxes shown before any window is.
    static int messagebox(const QString& caption, const QString& text,
                          const QString& informativeText, QMessageBox::Icon icon, int button0,
                          int button1 = 0, int button2 = 0, QString button0Text = QString(),
                          QString button1Text = QString(), QString button2Text = QString());
    // The same box belonging to `parent`'s window: transient for it and modal to it alone (null:
    // as above).
    static int messagebox(QWidget* parent, const QString& caption, const QString& text,
                          const QString& informativeText, QMessageBox::Icon icon, int button0,
                          int button1 = 0, int button2 = 0, QString button0Text = QString(),
                          QString button1Text = QString(), QString button2Text = QString());

    // How a box is modal: to its window alone, where it has one, except on Wayland, where Qt's
    // client draws no title bar on a window-modal box (seen under weston): there the box is
    // modal to the application, which for this program's one window is the same, and keeps its
    // title bar. `platform` is the platform plugin's name (QGuiApplication::platformName()).
    static Qt::WindowModality boxModality(bool hasParent, const QString& platform);

    // What a screen reader calls the icon of a box of that class ("Warning", "Error"...); empty
    // for NoIcon.
    static QString iconName(QMessageBox::Icon icon);

    // The icon that an icon class is shown with: a question shows as a note, like any value
    // outside the known classes.
    static QMessageBox::Icon alertIcon(QMessageBox::Icon icon);

    // Alert position (1 default, 2 cancel, 3 other) of a button that messagebox made; 0 for
    // anything else.
    static int buttonPosition(const QAbstractButton* button);

    // What a user needs beside a box's fixed words (the disk's versions, what is written, how
    // long it takes; who signed a refused package): while one lives, the boxes shown carry its
    // text as their detailed text, plain text behind the box's own "Show Details..." button.
    // The boxes' own arguments stay as they are.
    class DetailedText {
    public:
        explicit DetailedText(QString text);
        ~DetailedText();
        DetailedText(const DetailedText&) = delete;
        DetailedText& operator=(const DetailedText&) = delete;

    private:
        QString mPrevious;
    };

    // The one injection point for tests: while a Responder is installed, messagebox builds the
    // box completely, hands it to the responder instead of running it, and treats the button
    // returned as the one pressed (nullptr: the box was closed without a button).
    using Responder = std::function<QAbstractButton*(QMessageBox& box)>;

    // Installs a responder for its own lifetime and puts the previous one back afterwards.
    class ScopedResponder {
    public:
        explicit ScopedResponder(Responder responder);
        ~ScopedResponder();
        ScopedResponder(const ScopedResponder&) = delete;
        ScopedResponder& operator=(const ScopedResponder&) = delete;

    private:
        Responder mPrevious;
    };

private:
    static Responder& responder();
    static QString& detailedText();
};
