// The package's release notes beside the questions' fixed words: in the user's language first,
// as plain text (the notes come from the package), and once in "Update all"'s confirmation.
#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QScopeGuard>
#include <QTextEdit>

#include "WindowCase.h"
#include "support/core_application.h"
#include "updater/core/UpdaterRules.h"

namespace {

class WindowNotes : public WindowCase {
protected:
    // The three images of the window tests, written by the package writer with these notes
    // (language, UTF-8 text; an empty language for the default notes).
    void makeNotedPackage(const std::vector<std::pair<QString, QByteArray>>& notes)
    {
        cPellixPkg package;
        ASSERT_TRUE(package.Create(QFile::encodeName(packagePath).constData(), 0x13, 0));
        for (const TestImage& image : threeImages().images) {
            const QString file = dir.filePath(image.tag + QStringLiteral(".bin"));
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            ASSERT_EQ(out.write(image.bytes()), image.bytes().size());
            out.close();
            ASSERT_TRUE(package.AddFile(QFile::encodeName(file).constData(), image.tag.toLatin1().constData(),
                                        image.version, 0));
        }
        for (const auto& [language, text] : notes)
            ASSERT_TRUE(package.SetReleaseNotes(language, text)) << language.toStdString();
        ASSERT_TRUE(package.Close(false));
    }

    // One box as shown: its informative text, its detailed text, and what its details field
    // displays (the characters a user sees there).
    struct Shown {
        QString informative;
        QString detailed;
        QString displayed;
    };
    // Answers each box by alert position from `answers` and records it.
    static QVarnoMessageBox::ScopedResponder answering(std::vector<int> answers, std::vector<Shown>& seen)
    {
        return QVarnoMessageBox::ScopedResponder([answers, &seen](QMessageBox& box) -> QAbstractButton* {
            Shown shown{box.informativeText(), box.detailedText(), QString()};
            if (const QTextEdit* field = box.findChild<QTextEdit*>())
                shown.displayed = field->toPlainText();
            const int position = seen.size() < answers.size() ? answers[seen.size()] : 2;
            seen.push_back(shown);
            for (QAbstractButton* button : box.buttons())
                if (QVarnoMessageBox::buttonPosition(button) == position)
                    return button;
            return nullptr;
        });
    }
};

const QByteArray kEnglish = "Faster clock.\r\nQuieter fan: <b>not</b> bold & \"quoted\".\n";
const QByteArray kGerman = "Schnellere Uhr.\nLeiserer L\xC3\xBC" "fter.\n";

// The notes in the user's language, else the default ones, beside both questions' fixed words,
// shown character for character: markup in them is text.
TEST_F(WindowNotes, TheUpdateQuestionsCarryTheNotesInTheUsersLanguage)
{
    addDisk(0x12, "NAS");
    makeNotedPackage({{QString(), kEnglish}, {QStringLiteral("de"), kGerman}});
    struct Case {
        const char* language;
        QString notes; // as the details show them
        QString other; // the notes of the other language, not shown
    };
    const Case cases[] = {
        {"en_US", QStringLiteral("Faster clock.\nQuieter fan: <b>not</b> bold & \"quoted\"."), QString::fromUtf8(kGerman).trimmed()},
        {"de", QString::fromUtf8(kGerman).trimmed(), QStringLiteral("Faster clock.")},
        {"de_AT", QString::fromUtf8(kGerman).trimmed(), QStringLiteral("Faster clock.")},
        {"fr_FR", QStringLiteral("Faster clock.\nQuieter fan: <b>not</b> bold & \"quoted\"."), QStringLiteral("Schnellere")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // The program's locale, as the system's gives it at start.
        const QLocale before;
        QLocale::setDefault(QLocale(QString::fromLatin1(c.language)));
        const auto restore = qScopeGuard([&before] { QLocale::setDefault(before); });
        auto window = openWindow();
        const QString verb = button(*window, "updateBtn")->text();
        std::vector<Shown> seen;
        {
            const auto user = answering({1, 2}, seen); // Yes, then Cancel: nothing is written
            button(*window, "updateBtn")->click();
            ASSERT_TRUE(runEventsUntil([&] { return !window->isBusy(); }, std::chrono::seconds(30)));
        }
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].informative, updateQuestion(verb).informative);
        EXPECT_EQ(seen[1].informative, updateConfirmation(verb, QStringLiteral("NAS")).informative);
        for (const Shown& box : seen) {
            EXPECT_TRUE(box.detailed.contains(QStringLiteral("From version 1.2 to version 1.3."))) << box.detailed.toStdString();
            EXPECT_TRUE(box.detailed.endsWith(QStringLiteral("Release notes:\n") + c.notes)) << box.detailed.toStdString();
            EXPECT_FALSE(box.detailed.contains(c.other)) << box.detailed.toStdString();
            EXPECT_TRUE(box.displayed.endsWith(c.notes)) << box.displayed.toStdString();
        }
    }
}

// A package without notes: the details are as they were, without a heading for nothing.
TEST_F(WindowNotes, NoNotesNoHeading)
{
    addDisk(0x12, "NAS");
    makeNotedPackage({});
    auto window = openWindow();
    std::vector<Shown> seen;
    const auto user = answering({2}, seen);
    button(*window, "updateBtn")->click();
    ASSERT_TRUE(runEventsUntil([&] { return !window->isBusy(); }, std::chrono::seconds(30)));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].detailed.startsWith(QStringLiteral("From version 1.2"))) << seen[0].detailed.toStdString();
    EXPECT_FALSE(seen[0].detailed.contains(QStringLiteral("Release notes"))) << seen[0].detailed.toStdString();
}

// "Update all" asks once for every disk: the notes are shown once.
TEST_F(WindowNotes, UpdateAllsConfirmationCarriesTheNotesOnce)
{
    addDisk(0x12, "NAS one", 0x0000c0ffee01);
    addDisk(0x11, "NAS two", 0x0000c0ffee02);
    makeNotedPackage({{QString(), kEnglish}, {QStringLiteral("de"), kGerman}});
    auto window = openWindow();
    ASSERT_EQ(list(*window)->count(), 2);
    std::vector<Shown> seen;
    {
        const auto user = answering({2}, seen); // Cancel: nothing is written
        button(*window, "updateAllBtn")->click();
        ASSERT_TRUE(runEventsUntil([&] { return !window->isBusy(); }, std::chrono::seconds(30)));
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].informative.contains(QStringLiteral("NAS one"))) << seen[0].informative.toStdString();
    EXPECT_EQ(seen[0].detailed.count(QStringLiteral("Faster clock.")), 1) << seen[0].detailed.toStdString();
    EXPECT_EQ(seen[0].detailed.count(QStringLiteral("Release notes:")), 1) << seen[0].detailed.toStdString();
    EXPECT_TRUE(seen[0].displayed.contains(QStringLiteral("<b>not</b>"))) << seen[0].displayed.toStdString();
}

} // namespace
