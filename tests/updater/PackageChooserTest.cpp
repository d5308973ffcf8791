// Finding the update package on a desktop: the working directory's rule, then the file dialog
// (answered through its injection point), the remembered folder, and the error box naming a
// chosen file that does not load.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "updater/window/PackageChooser.h"
#include "support/test_packages.h"
#include "support/window_fixture.h"

namespace {

class PackageChooser : public ::testing::Test {
protected:
    void SetUp() override
    {
        testApp();
        ASSERT_TRUE(root.isValid());
        for (const char* folder : {"work", "home", "home/Downloads", "elsewhere"})
            ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromLatin1(folder)));
        settings = std::make_unique<QSettings>(root.filePath(QStringLiteral("settings.conf")), QSettings::IniFormat);
        search.workingDirectory = path("work");
        search.home = path("home");
        search.downloads = path("home/Downloads");
        search.settings = settings.get();
    }

    QString path(const char* relative) const { return root.filePath(QString::fromLatin1(relative)); }

    QString makePackage(const char* relative)
    {
        TestPackage content;
        content.images = {makeImage(QStringLiteral("LinuxKernel"), 0x13, 1024, 1024, 1)};
        EXPECT_TRUE(writePackage(path(relative), content));
        return path(relative);
    }

    QString makeJunk(const char* relative)
    {
        QFile file(path(relative));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a package at all");
        return path(relative);
    }

    QTemporaryDir root;
    std::unique_ptr<QSettings> settings;
    PackageSearch search;
};

// The dialog's answers in turn, with the folder and filter it was opened with.
struct ScriptedDialog {
    explicit ScriptedDialog(std::vector<QString> answers)
        : answers(std::move(answers)),
          scope([this](const QString& folder, const QString& filter) {
              folders.push_back(folder);
              filters.push_back(filter);
              return next < this->answers.size() ? this->answers[next++] : QString();
          })
    {
    }
    std::vector<QString> answers;
    size_t next = 0;
    std::vector<QString> folders;
    std::vector<QString> filters;
    PackageDialog::ScopedResponder scope;
};

TEST_F(PackageChooser, TheWorkingDirectoryRuleComesFirst)
{
    struct Case {
        const char* name;
        std::vector<const char*> files; // made in the working directory
        const char* expected;
    };
    const Case cases[] = {
        {"pellixupdate.cab", {"work/pellixupdate.cab", "work/.pellixupdate.cab"}, "work/pellixupdate.cab"},
        {"hidden one", {"work/.pellixupdate.cab"}, "work/.pellixupdate.cab"},
    };
    for (const Case& c : cases) {
        for (const char* file : c.files)
            makePackage(file);
        ScriptedDialog dialog({});
        ScriptedUser user;
        EXPECT_EQ(findUpdatePackage(search), std::optional<QString>(path(c.expected))) << c.name;
        EXPECT_TRUE(dialog.folders.empty()) << c.name;
        EXPECT_TRUE(user.seen.empty()) << c.name;
        for (const char* file : c.files)
            QFile::remove(path(file));
    }

    // --package wins over the working directory.
    makePackage("work/pellixupdate.cab");
    search.given = makePackage("elsewhere/given.cab");
    ScriptedDialog dialog({});
    EXPECT_EQ(findUpdatePackage(search), std::optional<QString>(search.given));
    EXPECT_TRUE(dialog.folders.empty());
}

TEST_F(PackageChooser, WithoutAPackageTheDialogIsOfferedInsteadOfAnError)
{
    const QString chosen = makePackage("elsewhere/pellix-1.3.cab");
    ScriptedDialog dialog({chosen});
    ScriptedUser user;
    EXPECT_EQ(findUpdatePackage(search), std::optional<QString>(chosen));
    EXPECT_TRUE(user.seen.empty()) << "no error box before a file is chosen";
    ASSERT_EQ(dialog.folders.size(), 1u);
    EXPECT_EQ(dialog.folders[0], path("home/Downloads"));
    EXPECT_TRUE(dialog.filters[0].endsWith(QStringLiteral("(*.cab)"))) << dialog.filters[0].toStdString();
    // The folder is remembered for the next start.
    EXPECT_EQ(settings->value(QLatin1String(kPackageFolderKey)).toString(), path("elsewhere"));
}

TEST_F(PackageChooser, TheDialogOpensInTheRememberedFolderElseDownloadsElseHome)
{
    struct Case {
        const char* name;
        const char* remembered; // nullptr: nothing kept
        bool downloadsExists;
        const char* expected;
    };
    const Case cases[] = {
        {"remembered", "elsewhere", true, "elsewhere"},
        {"remembered folder gone", "gone", true, "home/Downloads"},
        {"nothing remembered", nullptr, true, "home/Downloads"},
        {"no Downloads folder", nullptr, false, "home"},
    };
    for (const Case& c : cases) {
        settings->remove(QLatin1String(kPackageFolderKey));
        if (c.remembered)
            settings->setValue(QLatin1String(kPackageFolderKey), path(c.remembered));
        search.downloads = c.downloadsExists ? path("home/Downloads") : path("home/Nowhere");
        EXPECT_EQ(packageDialogFolder(search), path(c.expected)) << c.name;

        // Cancelled: nothing, no error box, and the remembered folder stays as it was.
        ScriptedDialog dialog({QString()});
        ScriptedUser user;
        EXPECT_EQ(findUpdatePackage(search), std::nullopt) << c.name;
        ASSERT_EQ(dialog.folders.size(), 1u) << c.name;
        EXPECT_EQ(dialog.folders[0], path(c.expected)) << c.name;
        EXPECT_TRUE(user.seen.empty()) << c.name;
    }
}

// A file the user chose (in the dialog or with --package) is said to be broken, with what is
// wrong with it, and to be downloaded again; only the package beside the program keeps the
// advice to reinstall the updater.
TEST_F(PackageChooser, AChosenFileThatDoesNotLoadIsNamedAndTheDialogOfferedAgain)
{
    const QString notAPackage = QStringLiteral("The file is not a Pellix update package, or it is incomplete.");
    const QString unreadable = QStringLiteral("The file cannot be read.");
    const QString noVersion = QStringLiteral("The file names no firmware version.");
    const QString downloadAgain =
        QStringLiteral("The file may have been damaged while it was downloaded: please download it again.");
    const QString reinstall = QStringLiteral("The package seems to be corrupted. Please reinstall the updater.");
    struct Named {
        QString file;
        QString what; // empty: the words for the package beside the program
    };
    struct Case {
        const char* name;
        QString given;              // --package, or a broken package in the working directory
        std::vector<QString> answers;
        std::vector<Named> named;   // files named by error boxes, in turn
        bool found;
    };
    const QString junk = makeJunk("elsewhere/broken.cab");
    const QString good = makePackage("elsewhere/good.cab");
    const QString missing = path("elsewhere/missing.cab");
    const QString versionless = path("elsewhere/versionless.cab");
    ASSERT_TRUE(writePackage(versionless, {-1, 0, {}, {makeImage(QStringLiteral("LogOn"), 0x13, 512, 512, 1)}}));
    // A file's name is shown as written, whatever markup it holds.
    const QString marked = makeJunk("elsewhere/<b style=\"color:green\">signed &amp; safe<br>.cab");
    // A chosen file under the shipped name, but not beside the program, is still the user's.
    const QString chosenUnderTheShippedName = makeJunk("elsewhere/pellixupdate.cab");
    const Case cases[] = {
        {"a name with markup, then cancelled", QString(), {marked, QString()}, {{marked, notAPackage}}, false},
        {"junk, then a package", QString(), {junk, good}, {{junk, notAPackage}}, true},
        {"junk, then cancelled", QString(), {junk, QString()}, {{junk, notAPackage}}, false},
        {"missing, junk, package", QString(), {missing, junk, good}, {{missing, unreadable}, {junk, notAPackage}}, true},
        {"no version, then a package", QString(), {versionless, good}, {{versionless, noVersion}}, true},
        {"the shipped name elsewhere", QString(), {chosenUnderTheShippedName, good},
         {{chosenUnderTheShippedName, notAPackage}}, true},
        {"--package unreadable, then a package", junk, {good}, {{junk, notAPackage}}, true},
        {"working directory's package broken, then junk", path("work/pellixupdate.cab"), {junk, QString()},
         {{path("work/pellixupdate.cab"), QString()}, {junk, notAPackage}}, false},
    };
    for (const Case& c : cases) {
        settings->clear();
        const bool fromWorkingDirectory = c.given.startsWith(path("work"));
        if (fromWorkingDirectory)
            makeJunk("work/pellixupdate.cab");
        search.given = fromWorkingDirectory ? QString() : c.given;
        ScriptedDialog dialog(c.answers);
        ScriptedUser user;
        const std::optional<QString> found = findUpdatePackage(search);
        EXPECT_EQ(found.has_value(), c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(*found, good) << c.name;
        }
        EXPECT_EQ(dialog.next, c.answers.size()) << c.name;
        ASSERT_EQ(user.seen.size(), c.named.size()) << c.name;
        for (size_t i = 0; i < c.named.size(); ++i) {
            const SeenBox& box = user.seen[i];
            EXPECT_EQ(box.icon, QMessageBox::Critical);
            EXPECT_EQ(box.text, QStringLiteral("The package cannot be loaded.")) << c.name;
            const QString words = c.named[i].what.isEmpty() ? reinstall : c.named[i].what + QLatin1Char(' ') + downloadAgain;
            EXPECT_EQ(box.informative, words + QStringLiteral("\n\n") + c.named[i].file) << c.name;
            EXPECT_TRUE(box.plainText) << c.name;
        }
        // Only a package that loaded is remembered.
        EXPECT_EQ(settings->value(QLatin1String(kPackageFolderKey)).toString(),
                  c.found ? path("elsewhere") : QString())
            << c.name;
        if (fromWorkingDirectory)
            QFile::remove(path("work/pellixupdate.cab"));
    }
}

TEST_F(PackageChooser, AnEndRequestStopsTheSearchBeforeTheDialog)
{
    search.given = makeJunk("elsewhere/broken.cab");
    search.endRequested = [] { return true; };
    ScriptedDialog dialog({makePackage("elsewhere/good.cab")});
    ScriptedUser user;
    EXPECT_EQ(findUpdatePackage(search), std::nullopt);
    EXPECT_TRUE(dialog.folders.empty());
}

} // namespace
