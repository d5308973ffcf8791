#pragma once

// What the window tests share: the one QApplication of the process, a scripted user who answers
// every box, a translator that shows which context a text went through, and a bounded wait for
// the window's list of disks. Suites that include it test the window and link it.

#include <chrono>
#include <functional>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QTranslator>

#include "updater/window/QVarnoMessageBox.h"
#include "updater/window/cPellixUpdater.h"
#include "support/core_application.h"

// The one application object of a test process (tests run one per process under CTest, several
// in one when the binary is run by hand).
inline QApplication& testApp()
{
    static int argc = 1;
    static char name[] = "updater-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        auto* created = new QApplication(argc, argv);
        // The window's worker slots follow the on_object_signal naming without a matching object.
        QLoggingCategory::setFilterRules(QStringLiteral("qt.core.qmetaobject.connectslotsbyname=false"));
        return created;
    }();
    return *app;
}

// The administrator's policy as the window tests see it: a settings file and a trust store in
// a folder of the tests' own state that holds neither, never /etc/pellix-updater, so that a
// machine whose administrator requires signatures runs the window tests as any other. A test
// about the policy names its own files.
inline SignatureSettings windowTestSignatures()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty())
        state = QDir::tempPath();
    SignatureSettings settings;
    settings.configFile = state + QStringLiteral("/machine/updater.conf");
    settings.systemTrustDirectory = state + QStringLiteral("/machine/trusted");
    return settings;
}

// One box as the user saw it.
struct SeenBox {
    QMessageBox::Icon icon;
    QString text;
    QString informative;
    QString detailed; // the box's detailed text, behind its "Show Details..." button
    std::vector<QString> captions; // by position 1..3, empty where there is no button
    int defaultPosition = 0;
    int cancelPosition = 0;
    bool plainText = false; // every text of the box is shown as written, none read as markup
    QString title;          // the box's window title
    const QWidget* owner = nullptr; // the window the box belongs to; none for a free box
    Qt::WindowModality modality = Qt::NonModal;
    Qt::WindowFlags flags;
};

// Answers every box by alert position (1 default, 2 cancel, 3 other, 0: closed without a
// button) from a script, and records what each box showed.
class ScriptedUser {
public:
    explicit ScriptedUser(std::vector<int> answers = {})
        : mAnswers(std::move(answers)),
          mScope([this](QMessageBox& box) { return answer(box); })
    {
    }

    std::vector<SeenBox> seen;
    // Called with each box before it is answered, while the window is in its waiting state.
    std::function<void(const SeenBox&)> onBox;

private:
    QAbstractButton* answer(QMessageBox& box)
    {
        SeenBox record;
        record.icon = box.icon();
        record.text = box.text();
        record.informative = box.informativeText();
        record.detailed = box.detailedText();
        record.captions.assign(3, QString());
        QAbstractButton* byPosition[4] = {nullptr, nullptr, nullptr, nullptr};
        for (QAbstractButton* button : box.buttons()) {
            const int position = QVarnoMessageBox::buttonPosition(button);
            if (position >= 1 && position <= 3) {
                record.captions[position - 1] = button->text();
                byPosition[position] = button;
            }
        }
        record.plainText = true;
        for (const QLabel* label : box.findChildren<QLabel*>()) {
            if (!label->text().isEmpty() && label->textFormat() != Qt::PlainText)
                record.plainText = false;
        }
        record.title = box.windowTitle();
        record.owner = box.parentWidget() ? box.parentWidget()->window() : nullptr;
        record.modality = box.windowModality();
        record.flags = box.windowFlags();
        record.defaultPosition = QVarnoMessageBox::buttonPosition(box.defaultButton());
        record.cancelPosition = QVarnoMessageBox::buttonPosition(box.escapeButton());
        seen.push_back(record);
        if (onBox)
            onBox(record);
        const int position = mNext < mAnswers.size() ? mAnswers[mNext++] : record.defaultPosition;
        return position >= 1 && position <= 3 ? byPosition[position] : nullptr;
    }

    std::vector<int> mAnswers;
    size_t mNext = 0;
    QVarnoMessageBox::ScopedResponder mScope;
};

// Marks every translated text with its context, so a test sees which context a text went
// through: "[cPellixThread]Clearing users list".
class ContextMarkingTranslator : public QTranslator {
public:
    QString translate(const char* context, const char* sourceText, const char* = nullptr,
                      int = -1) const override
    {
        return QStringLiteral("[%1]%2").arg(QString::fromUtf8(context), QString::fromUtf8(sourceText));
    }
    bool isEmpty() const override { return false; }
};

// Lets the window's event loop run until its disk inventory has filled the list, for at most
// `limit`. True when the list is filled.
inline bool waitForDeviceList(cPellixUpdater& window, std::chrono::milliseconds limit = std::chrono::seconds(60))
{
    return runEventsUntil([&window] { return !window.isLookingForDisks(); }, limit);
}
