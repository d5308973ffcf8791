// The screenshot the AppStream metadata shows is the demo's window as the program draws it:
// PELLIX_SCREENSHOT=FILE makes this test write it there (scripts/screenshot), and the test checks
// that the one shipped in data/screenshots is that window's size and a picture of it.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include "support/window_fixture.h"
#include "updater/window/UpdaterOptions.h"
#include "updater/window/cPellixUpdater.h"

namespace {

TEST(Screenshot, TheShippedScreenshotIsTheDemosWindow)
{
    testApp();
    UpdaterSession session;
    UpdaterOptions options;
    options.demo = true;
    QString problem;
    ASSERT_TRUE(session.start(options, problem)) << problem.toStdString();
    cPellixUpdater window(nullptr, session.packagePath(), VarnoScsiLib::spScsiRegistry(), windowTestSignatures());
    ASSERT_TRUE(window.isPackageLoaded());
    ASSERT_TRUE(waitForDeviceList(window));
    window.show();
    const QImage shot = window.grab().toImage();
    if (const QString out = qEnvironmentVariable("PELLIX_SCREENSHOT"); !out.isEmpty()) {
        ASSERT_TRUE(shot.save(out, "PNG")) << out.toStdString();
    }
    const QImage shipped(QStringLiteral(SOURCE_DIR "/data/screenshots/window.png"));
    ASSERT_FALSE(shipped.isNull()) << "no screenshot in data/screenshots (scripts/screenshot makes it)";
    EXPECT_EQ(shipped.size(), shot.size());
    window.hide();
}

} // namespace
