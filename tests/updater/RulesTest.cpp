// The rules and words shared by the window and pellixctl, and the contexts their texts are
// translated in.
#include <gtest/gtest.h>

#include "support/window_fixture.h"
#include "updater/core/UpdaterRules.h"

namespace {

TEST(UpdaterRules, VersionsVerbsAndForce)
{
    struct Case { uint8_t disk; uint8_t package; UpdateVerb verb; const char* text; bool force; };
    const Case cases[] = {
        {0x12, 0x13, UpdateVerb::Update, "Update", false},
        {0x13, 0x13, UpdateVerb::Restore, "Restore", false},
        {0x14, 0x13, UpdateVerb::Downgrade, "Downgrade", true},
        {0x00, 0x13, UpdateVerb::Update, "Update", false},
        {0x13, 0x00, UpdateVerb::Downgrade, "Downgrade", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(updateVerb(c.disk, c.package), c.verb) << int(c.disk);
        EXPECT_EQ(verbText(c.verb), QString::fromLatin1(c.text));
        EXPECT_EQ(forceImages(c.disk, c.package), c.force) << int(c.disk);
    }
    EXPECT_EQ(versionText(0x13), QStringLiteral("1.3"));
    EXPECT_EQ(versionText(0xAF), QStringLiteral("10.15"));
    EXPECT_EQ(versionText(0x00), QStringLiteral("0.0"));
}

TEST(UpdaterRules, SettingsResetNote)
{
    struct Case { uint8_t until; uint8_t initial; bool note; };
    const Case cases[] = {
        {0x12, 0x12, true}, {0x12, 0x11, true}, {0x12, 0x13, false},
        {0, 0x00, false},   {0, 0x12, false},   {255, 0x14, true}, {255, 0xFF, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.until) << " " << int(c.initial));
        EXPECT_EQ(needsSettingsReset(c.until, c.initial), c.note);
        const AlertTexts success = updateSuccess(QStringLiteral("Update"), 0x13, c.initial, c.until);
        EXPECT_EQ(success.informative.endsWith(
                      QStringLiteral("\n\nN.B.: In order to finalize update, you need to reset settings.")),
                  c.note);
        EXPECT_TRUE(success.informative.startsWith(QStringLiteral("Pellix's version is now 1.3.")));
    }
}

TEST(UpdaterRules, TextsGoThroughTheWindowsContext)
{
    testApp();
    ContextMarkingTranslator translator;
    QCoreApplication::installTranslator(&translator);
    const AlertTexts failure = updateFailure(verbText(UpdateVerb::Restore), -4);
    const AlertTexts question = updateConfirmation(QStringLiteral("Update"), QStringLiteral("NAS %1 '%2'"));
    const AlertTexts reset = resetFailure(-3);
    QCoreApplication::removeTranslator(&translator);

    EXPECT_EQ(failure.caption, QStringLiteral("[cPellixUpdater]%1 Pellix...").arg(QStringLiteral("[cPellixUpdater]Restore")));
    EXPECT_EQ(failure.text, QStringLiteral("[cPellixUpdater]Operation failed"));
    EXPECT_EQ(failure.informative,
              QStringLiteral("[cPellixUpdater]The error -4 occured during the [cPellixUpdater]Restore operation"));
    // A device name is put in as it stands, markers and quotes included.
    EXPECT_EQ(question.text, QStringLiteral("[cPellixUpdater]You are about to Update device 'NAS %1 '%2''"));
    EXPECT_EQ(reset.informative, QStringLiteral("[cPellixUpdater]An error -3 occured during the reset operation"));
}

} // namespace
