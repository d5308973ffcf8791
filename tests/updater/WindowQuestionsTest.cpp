// The questions keep their fixed words and carry, as their detailed text, what a user needs to
// decide: the versions, the images written, that the disk stays plugged in and the computer
// awake, about how long it takes; for a reset, what it erases. In English, German and French.
#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QXmlStreamReader>
#include <QTranslator>

#include "WindowCase.h"
#include "support/core_application.h"
#include "updater/core/Translations.h"
#include "updater/core/UpdaterRules.h"

namespace {

class WindowQuestions : public WindowCase {};

TEST_F(WindowQuestions, TheQuestionsSayWhatTheOperationDoes)
{
    addDisk(0x12, "NAS");
    makePackage();
    for (const char* language : {"en", "de", "fr"}) {
        SCOPED_TRACE(language);
        QTranslator translator;
        const bool english = QLatin1String(language) == QLatin1String("en");
        if (!english) {
            ASSERT_TRUE(translator.load(translationResource(QLatin1String(language))));
            QCoreApplication::installTranslator(&translator);
        }
        const auto tr = [](const char* source) { return QCoreApplication::translate("cPellixUpdater", source); };
        auto window = openWindow();
        const QString verb = button(*window, "updateBtn")->text();

        ScriptedUser update({1, 2}); // Yes, then Cancel: nothing is written
        button(*window, "updateBtn")->click();
        ASSERT_TRUE(runEventsUntil([&] { return !window->isBusy(); }, std::chrono::seconds(30)));
        ASSERT_EQ(update.seen.size(), 2u);
        // The fixed words, as ever.
        EXPECT_EQ(update.seen[0].informative, updateQuestion(verb).informative);
        EXPECT_EQ(update.seen[1].informative, updateConfirmation(verb, QStringLiteral("NAS")).informative);
        for (const SeenBox& box : update.seen) {
            const QString details = box.detailed;
            EXPECT_TRUE(details.contains(tr("From version %1 to version %2.").arg(QStringLiteral("1.2"), QStringLiteral("1.3"))))
                << details.toStdString();
            EXPECT_TRUE(details.contains(tr("Images written: %1.").arg(QStringLiteral("LinuxKernel, RootFS, LogOn"))))
                << details.toStdString();
            EXPECT_TRUE(details.contains(tr("Keep the disk plugged in and the computer awake until the operation has finished.")));
            // Three images of 100 kB, written and read back at 35 MB/s: about a second.
            EXPECT_TRUE(details.contains(
                tr("It takes about %1 s at USB 2.0 speed (35 MB/s): every image is written and read back.").arg(1)))
                << details.toStdString();
            EXPECT_EQ(details.contains(QStringLiteral("From version")), english);
        }

        ScriptedUser reset({1, 2});
        button(*window, "resetBtn")->click();
        ASSERT_TRUE(runEventsUntil([&] { return !window->isBusy(); }, std::chrono::seconds(30)));
        ASSERT_EQ(reset.seen.size(), 2u);
        EXPECT_EQ(reset.seen[0].informative, resetQuestion().informative);
        for (const SeenBox& box : reset.seen) {
            EXPECT_TRUE(box.detailed.contains(tr(
                "The reset erases the disk's users, its network settings and its name: they return to the factory's.")))
                << box.detailed.toStdString();
        }
        QCoreApplication::removeTranslator(&translator);
    }
}

// A disk at a newer version is downgraded: every image is written.
TEST_F(WindowQuestions, ADowngradeNamesEveryImage)
{
    addDisk(0x14, "NAS");
    TestPackage package = threeImages();
    package.images[0].version = 0x11; // an older kernel is left on an update, written on a downgrade
    makePackage(package);
    auto window = openWindow();
    ScriptedUser user({2});
    button(*window, "updateBtn")->click();
    ASSERT_TRUE(runEventsUntil([&] { return !window->isBusy(); }, std::chrono::seconds(30)));
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_TRUE(user.seen[0].detailed.contains(QStringLiteral("From version 1.4 to version 1.3.")));
    EXPECT_TRUE(user.seen[0].detailed.contains(QStringLiteral("Images written: LinuxKernel, RootFS, LogOn.")))
        << user.seen[0].detailed.toStdString();
}

} // namespace

namespace {

// One word for the disk in each language of the window: "Platte" in German, "disque" in
// French, whatever word the English source uses ("device", "drive" in the fixed words).
TEST(WindowWords, OneWordForTheDiskInEachLanguage)
{
    struct Case {
        const char* language;
        std::vector<const char*> others;
    };
    const Case cases[] = {{"de", {"Laufwerk", "Gerät", "Festplatte", "Datenträger"}},
                          {"fr", {"appareil", "lecteur", "périphérique"}}};
    for (const Case& c : cases) {
        QFile file(QStringLiteral(SOURCE_DIR "/updater/translations/pellix-updater_%1.ts").arg(QLatin1String(c.language)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.language;
        const QString catalogue = QString::fromUtf8(file.readAll());
        for (const char* other : c.others)
            EXPECT_FALSE(catalogue.contains(QString::fromUtf8(other), Qt::CaseInsensitive)) << c.language << ": " << other;
    }
}

} // namespace

namespace {

// The desktop entry and the AppStream data are named by one ID and speak German and French.
TEST(DesktopData, OneIdAndEveryLanguage)
{
    QFile desktop(QStringLiteral(SOURCE_DIR "/data/com.varno.pellixupdater.desktop"));
    QFile metainfo(QStringLiteral(SOURCE_DIR "/data/com.varno.pellixupdater.metainfo.xml"));
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    ASSERT_TRUE(metainfo.open(QIODevice::ReadOnly));
    const QString entry = QString::fromUtf8(desktop.readAll());
    const QString data = QString::fromUtf8(metainfo.readAll());
    EXPECT_TRUE(data.contains(QStringLiteral("<id>com.varno.pellixupdater</id>")));
    EXPECT_TRUE(data.contains(QStringLiteral("<launchable type=\"desktop-id\">com.varno.pellixupdater.desktop</launchable>")));
    for (const char* language : {"de", "fr"}) {
        for (const char* key : {"Name", "GenericName", "Comment", "Keywords"})
            EXPECT_TRUE(entry.contains(QStringLiteral("\n%1[%2]=").arg(QLatin1String(key), QLatin1String(language))))
                << key << "[" << language << "]";
        for (const char* element : {"name", "summary", "p", "caption"})
            EXPECT_TRUE(data.contains(QStringLiteral("<%1 xml:lang=\"%2\">").arg(QLatin1String(element), QLatin1String(language))))
                << element << " " << language;
    }
    EXPECT_TRUE(data.contains(QStringLiteral("<screenshot type=\"default\">")));
}

// The entry's name and comment and the AppStream name are the window's own words: their German
// and French are the catalogues' translations of them.
TEST(DesktopData, TheNamesAreTranslatedAsTheCataloguesTranslateThem)
{
    QFile desktop(QStringLiteral(SOURCE_DIR "/data/com.varno.pellixupdater.desktop"));
    QFile metainfo(QStringLiteral(SOURCE_DIR "/data/com.varno.pellixupdater.metainfo.xml"));
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    ASSERT_TRUE(metainfo.open(QIODevice::ReadOnly));
    QMap<QString, QString> entry;
    for (const QString& line : QString::fromUtf8(desktop.readAll()).split(QLatin1Char('\n'))) {
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            entry.insert(line.left(equals), line.mid(equals + 1));
    }
    const QString data = QString::fromUtf8(metainfo.readAll());
    for (const char* language : {"de", "fr"}) {
        SCOPED_TRACE(language);
        // source -> translation, every context of the window's catalogue.
        QMap<QString, QString> catalogue;
        QFile file(QStringLiteral(SOURCE_DIR "/updater/translations/pellix-updater_%1.ts").arg(QLatin1String(language)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        QString source;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("source"))
                source = xml.readElementText();
            else if (xml.name() == QLatin1String("translation"))
                catalogue.insert(source, xml.readElementText());
        }
        for (const char* key : {"Name", "Comment"}) {
            const QString english = entry.value(QLatin1String(key));
            ASSERT_TRUE(catalogue.contains(english)) << key << ": " << english.toStdString() << " is no text of the window";
            EXPECT_EQ(entry.value(QStringLiteral("%1[%2]").arg(QLatin1String(key), QLatin1String(language))), catalogue.value(english))
                << key;
        }
        EXPECT_TRUE(data.contains(QStringLiteral("<name>%1</name>").arg(entry.value(QStringLiteral("Name")))));
        EXPECT_TRUE(data.contains(QStringLiteral("<name xml:lang=\"%1\">%2</name>")
                                      .arg(QLatin1String(language), catalogue.value(entry.value(QStringLiteral("Name"))))));
    }
}

} // namespace
