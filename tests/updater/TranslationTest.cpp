// The window's and pellixctl's texts in German and French: every text of the sources (as lupdate
// finds them now) has a finished translation with the same placeholders, the user's languages
// choose it, and English stays exactly as written.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>

#include "support/window_fixture.h"
#include "updater/core/Translations.h"
#include "updater/core/UpdaterRules.h"
#include "updater/window/cPellixUpdater.h"

namespace {

// `finished` starts as false, so a message without a <translation> element counts as unfinished.
struct Message {
    QString translation;
    bool finished = false;
};

// (context, source) -> translation, from a .ts file.
using Catalogue = std::map<std::pair<QString, QString>, Message>;

// Reads the file in one pass and adds its entries to `catalogue` without clearing it first, so
// calls on several files merge into one map. When two files hold the same context and source, the
// later one wins. Returns false if the file cannot be opened or its XML is broken; entries read
// before the error stay in the map.
bool readCatalogue(const QString& path, Catalogue& catalogue)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader xml(&file);
    // The context is named once, ahead of its messages, so it has to outlive the single message;
    // each stored key takes whatever name was read last.
    QString context;
    QString source;
    Message message;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("name"))
                context = xml.readElementText();
            else if (xml.name() == QLatin1String("message"))
                message = Message();
            else if (xml.name() == QLatin1String("source"))
                source = xml.readElementText();
            else if (xml.name() == QLatin1String("translation")) {
                // The attribute must be taken before readElementText(), which moves the reader on
                // to the end tag. A finished entry has no type; any value, such as "unfinished" or
                // "vanished", makes it count as not finished.
                const QString type = xml.attributes().value(QLatin1String("type")).toString();
                message.finished = type.isEmpty();
                message.translation = xml.readElementText();
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
            // Stored only at the end tag, when both the source and the translation of this message
            // have been read.
            catalogue[{context, source}] = message;
        }
    }
    // atEnd() is also true after a parse error, so the loop ends on broken XML too, and only
    // hasError() tells the two apart.
    return !xml.hasError();
}

// A multiset ignores the order but keeps the number of uses: "%1 of %2" equals "%2 / %1", while
// "%1 %1" differs from "%1".
std::multiset<QString> placeholders(const QString& text)
{
    static const QRegularExpression marker(QStringLiteral("%[0-9]+"));
    std::multiset<QString> found;
    for (auto it = marker.globalMatch(text); it.hasNext();)
        found.insert(it.next().captured());
    return found;
}

// Every text the sources hold now, found by lupdate into a fresh catalogue.
Catalogue sourceTexts()
{
    // The directory and the fresh file go when this function returns; by then the catalogue is
    // held in memory.
    QTemporaryDir dir;
    const QString fresh = dir.filePath(QStringLiteral("fresh_de.ts"));
    QProcess lupdate;
    // Error output is merged into the normal output, so that the readAll() below also sees
    // lupdate's warnings.
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    // Both source trees are scanned in one run, so the result must be compared with the window's
    // and pellixctl's catalogues taken together.
    lupdate.start(QStringLiteral(LUPDATE_PATH),
                  {QStringLiteral("-silent"), QStringLiteral("-no-obsolete"), QStringLiteral("-locations"),
                   QStringLiteral("none"), QStringLiteral(SOURCE_DIR "/updater"),
                   QStringLiteral(SOURCE_DIR "/tools/pellixctl"), QStringLiteral("-ts"), fresh});
    // The checks here are EXPECT and not ASSERT, because a fatal assertion can only be used in a
    // function returning void. After a failure the function still returns what it could read.
    EXPECT_TRUE(lupdate.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(lupdate.readAll());
    EXPECT_EQ(lupdate.exitCode(), 0) << output.toStdString();
    // A text lupdate cannot place in a context would never be translated.
    EXPECT_FALSE(output.contains(QStringLiteral("cannot be called without context"))) << output.toStdString();
    Catalogue catalogue;
    EXPECT_TRUE(readCatalogue(fresh, catalogue));
    return catalogue;
}

TEST(Translations, EveryTextHasAFinishedTranslationWithTheSamePlaceholders)
{
    const Catalogue texts = sourceTexts();
    // Stops with one clear message when the extraction went wrong; otherwise each entry of the
    // catalogues would be reported as obsolete below.
    ASSERT_GT(texts.size(), 40u) << "lupdate found almost nothing";
    for (const char* language : {"de", "fr"}) {
        // The window's catalogue and pellixctl's own together.
        Catalogue catalogue;
        // %1 takes the language, so "de" reads pellix-updater_de.ts and then pellixctl_de.ts into
        // the same map.
        for (const char* file : {"/updater/translations/pellix-updater_%1.ts", "/tools/pellixctl/translations/pellixctl_%1.ts"})
            ASSERT_TRUE(readCatalogue(QLatin1String(SOURCE_DIR) + QString::fromLatin1(file).arg(QLatin1String(language)),
                                      catalogue))
                << language << file;
        for (const auto& [key, unused] : texts) {
            const auto found = catalogue.find(key);
            const std::string where = std::string(language) + " [" + key.first.toStdString() + "] \"" +
                                      key.second.toStdString() + "\"";
            // Fatal, because the next checks dereference `found`.
            ASSERT_NE(found, catalogue.end()) << "missing: " << where;
            EXPECT_TRUE(found->second.finished) << "unfinished: " << where;
            EXPECT_FALSE(found->second.translation.trimmed().isEmpty()) << "empty: " << where;
            EXPECT_EQ(placeholders(found->second.translation), placeholders(key.second)) << where;
        }
        // And nothing left over that the sources no longer hold.
        for (const auto& [key, message] : catalogue)
            EXPECT_TRUE(texts.count(key)) << "obsolete in " << language << ": " << key.second.toStdString();
    }
}

TEST(Translations, TheUsersLanguagesChooseOne)
{
    testApp();
    struct Case {
        QStringList languages;
        QString chosen;
    };
    // The first language that is either English or has a translation decides. Italian before
    // French falls through to "fr", but English before German gives the empty string, which stands
    // for the texts as written in the sources.
    const Case cases[] = {
        {{QStringLiteral("de-DE")}, QStringLiteral("de")},
        {{QStringLiteral("fr")}, QStringLiteral("fr")},
        {{QStringLiteral("fr_CA")}, QStringLiteral("fr")},
        {{QStringLiteral("it-IT"), QStringLiteral("fr-FR")}, QStringLiteral("fr")},
        {{QStringLiteral("en-US"), QStringLiteral("de-DE")}, QString()},
        {{QStringLiteral("en")}, QString()},
        {{QStringLiteral("C")}, QString()},
        {{QStringLiteral("it")}, QString()},
        {{}, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseTranslation(c.languages), c.chosen) << c.languages.join(QLatin1Char(',')).toStdString();
}

// The window's title, buttons and questions in each language, and exactly the English texts
// without a translation.
TEST(Translations, TheWindowAndItsQuestionsSpeakTheLanguage)
{
    testApp();
    struct Case {
        const char* language; // nullptr: no translation installed
        QString quit;
        QString question;
    };
    // The expected texts are given for English only. The German and French runs leave them empty,
    // since they only check that the texts differ from the English ones.
    const Case cases[] = {
        {nullptr, QStringLiteral("Quit"), QStringLiteral("Do you really want to reset settings to factory default?")},
        {"de", QString(), QString()},
        {"fr", QString(), QString()},
    };
    for (const Case& c : cases) {
        QTranslator translator;
        if (c.language) {
            ASSERT_TRUE(translator.load(translationResource(QLatin1String(c.language)))) << c.language;
            QCoreApplication::installTranslator(&translator);
        }
        // Built after the translator is installed, because setupUi() looks the texts up while it
        // fills the widgets.
        QWidget host;
        Ui_cPellixUpdaterClass ui;
        ui.setupUi(&host);
        const QString quit = ui.quitBtn->text();
        // The rich texts are translated through a variable: lupdate sees them only where they
        // are marked, so they are checked here as shown.
        const bool englishRichTexts =
            ui.label->text().contains(QStringLiteral("Back up your data before you update your Pellix.")) &&
            ui.updateBtn->toolTip().contains(QStringLiteral("Update the Pellix firmware")) &&
            ui.resetBtn->toolTip().contains(QStringLiteral("Reset Pellix's settings to factory default"));
        // The negation of the flag above would not do for a translated run: it would be satisfied
        // by one translated text out of three. This one is true as soon as a single English
        // fragment is left.
        const bool anyEnglishRichText =
            ui.label->text().contains(QStringLiteral("Back up your data")) ||
            ui.updateBtn->toolTip().contains(QStringLiteral("Pellix firmware")) ||
            ui.resetBtn->toolTip().contains(QStringLiteral("factory default"));
        // Copied while the translator is still installed; the comparison below calls
        // resetQuestion() again after its removal.
        const QString question = resetQuestion().informative;
        const QString title = QCoreApplication::translate("cPellixUpdaterClass", "Pellix updater");
        if (c.language) {
            // Removed before the comparisons, so that the second call of resetQuestion() gives the
            // English text to compare with.
            QCoreApplication::removeTranslator(&translator);
            EXPECT_NE(quit, QStringLiteral("Quit")) << c.language;
            EXPECT_NE(question, resetQuestion().informative) << c.language;
            EXPECT_FALSE(quit.isEmpty());
            EXPECT_FALSE(question.isEmpty());
            EXPECT_FALSE(anyEnglishRichText) << c.language;
        } else {
            EXPECT_TRUE(englishRichTexts);
            EXPECT_EQ(quit, c.quit);
            EXPECT_EQ(question, c.question);
            EXPECT_EQ(title, QStringLiteral("Pellix updater"));
        }
    }
}

} // namespace
