#include "updater/window/QVarnoMessageBox.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

#include <utility>

namespace {

constexpr int kDefaultFlag = 0x100;
constexpr int kCancelFlag = 0x200;
const char* const kPositionProperty = "varnoAlertPosition";

// The alert's positions are laid out by role: the default position where a dialog's accept
// button goes, the cancel position where its reject button goes, the third beside them.
QMessageBox::ButtonRole roleOfPosition(int position)
{
    switch (position) {
    case 1: return QMessageBox::AcceptRole;
    case 2: return QMessageBox::RejectRole;
    default: return QMessageBox::ActionRole;
    }
}

} // namespace

QString varnodlgtranslate(int button)
{
    switch (button & 0xFF) {
    case 1: return QCoreApplication::translate("QObject", "OK");
    case 2: return QCoreApplication::translate("QObject", "Cancel");
    case 3: return QCoreApplication::translate("QObject", "Yes");
    case 4: return QCoreApplication::translate("QObject", "No");
    default: return QStringLiteral("error: untranslated button text %1").arg(button & 0xFF);
    }
}

QMessageBox::Icon QVarnoMessageBox::alertIcon(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::NoIcon:
    case QMessageBox::Warning:
    case QMessageBox::Critical:
        return icon;
    default:
        return QMessageBox::Information;
    }
}

QString QVarnoMessageBox::iconName(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Warning: return QCoreApplication::translate("QVarnoMessageBox", "Warning");
    case QMessageBox::Critical: return QCoreApplication::translate("QVarnoMessageBox", "Error");
    case QMessageBox::Question: return QCoreApplication::translate("QVarnoMessageBox", "Question");
    case QMessageBox::Information: return QCoreApplication::translate("QVarnoMessageBox", "Information");
    default: return QString();
    }
}

int QVarnoMessageBox::buttonPosition(const QAbstractButton* button)
{
    return button ? button->property(kPositionProperty).toInt() : 0;
}

QVarnoMessageBox::Responder& QVarnoMessageBox::responder()
{
    static Responder installed;
    return installed;
}

QString& QVarnoMessageBox::detailedText()
{
    static QString current;
    return current;
}

QVarnoMessageBox::DetailedText::DetailedText(QString text)
    : mPrevious(std::exchange(QVarnoMessageBox::detailedText(), std::move(text)))
{
}

QVarnoMessageBox::DetailedText::~DetailedText()
{
    QVarnoMessageBox::detailedText() = std::move(mPrevious);
}

QVarnoMessageBox::ScopedResponder::ScopedResponder(Responder responder)
    : mPrevious(std::exchange(QVarnoMessageBox::responder(), std::move(responder)))
{
}

QVarnoMessageBox::ScopedResponder::~ScopedResponder()
{
    QVarnoMessageBox::responder() = std::move(mPrevious);
}

int QVarnoMessageBox::messagebox(const QString& caption, const QString& text,
                                 const QString& informativeText, QMessageBox::Icon icon,
                                 int button0, int button1, int button2, QString button0Text,
                                 QString button1Text, QString button2Text)
{
    return messagebox(nullptr, caption, text, informativeText, icon, button0, button1, button2,
                      std::move(button0Text), std::move(button1Text), std::move(button2Text));
}

Qt::WindowModality QVarnoMessageBox::boxModality(bool hasParent, const QString& platform)
{
    if (!hasParent || platform.startsWith(QLatin1String("wayland")))
        return Qt::ApplicationModal;
    return Qt::WindowModal;
}

int QVarnoMessageBox::messagebox(QWidget* parent, const QString& caption, const QString& text,
                                 const QString& informativeText, QMessageBox::Icon icon,
                                 int button0, int button1, int button2, QString button0Text,
                                 QString button1Text, QString button2Text)
{
    const int buttons[3] = {button0, button1, button2};
    const QString captions[3] = {button0Text, button1Text, button2Text};

    // A box belongs to the window it speaks for: the window manager keeps it above that window,
    // centred on it and modal to it alone, and the box carries its own caption as its title. It
    // is neither minimised nor maximised on its own.
    QMessageBox box(parent);
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    box.setWindowModality(boxModality(parent != nullptr, QGuiApplication::platformName()));
    box.setWindowTitle(caption);
    box.setIcon(alertIcon(icon));
    // The texts carry names from outside (a disk's, a file's, a certificate's): markup in them
    // is shown as written, never obeyed. QMessageBox guesses the format of each text from the
    // text itself, and of the informative text whatever it is told, so every label is set.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setInformativeText(informativeText);
    if (!detailedText().isEmpty())
        box.setDetailedText(detailedText()); // a plain text field of its own
    for (QLabel* label : box.findChildren<QLabel*>()) {
        if (label->pixmap().isNull()) {
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            // A box with only the explanatory text shows no empty line above it, and a screen
            // reader meets no nameless label.
            if (label->text().isEmpty())
                label->hide();
        } else {
            // The icon says what kind of message this is: a screen reader says it too.
            label->setAccessibleName(iconName(box.icon()));
        }
    }

    // The row of buttons is a group of its own to a screen reader: it is named too.
    if (auto* row = box.findChild<QDialogButtonBox*>())
        row->setAccessibleName(QCoreApplication::translate("QVarnoMessageBox", "Answers"));

    QPushButton* made[3] = {nullptr, nullptr, nullptr};
    for (int i = 0; i < 3; ++i) {
        if (buttons[i] == 0)
            continue;
        const QString label = captions[i].isEmpty() ? varnodlgtranslate(buttons[i]) : captions[i];
        made[i] = box.addButton(label, roleOfPosition(i + 1));
        made[i]->setProperty(kPositionProperty, i + 1);
    }

    // The first position flagged default is the default; without a flag, position 1.
    int defaultPosition = 1;
    for (int i = 0; i < 3; ++i) {
        if (buttons[i] & kDefaultFlag) {
            defaultPosition = i + 1;
            break;
        }
    }
    // A button flagged both default and cancel is only the default.
    int cancelPosition = 0;
    for (int i = 0; i < 3; ++i) {
        if ((buttons[i] & kCancelFlag) && !(buttons[i] & kDefaultFlag)) {
            cancelPosition = i + 1;
            break;
        }
    }
    if (made[defaultPosition - 1])
        box.setDefaultButton(made[defaultPosition - 1]);
    if (cancelPosition && made[cancelPosition - 1])
        box.setEscapeButton(made[cancelPosition - 1]);

    QAbstractButton* pressed = nullptr;
    if (const Responder& answer = responder()) {
        pressed = answer(box);
    } else {
        box.exec();
        pressed = box.clickedButton();
    }

    switch (buttonPosition(pressed)) {
    case 1: return button0 & 0xFF;
    case 3: return button2 & 0xFF;
    default: return button1 & 0xFF;
    }
}
