#pragma once

// What the window suites by concern share: the application, emulated disks, a package of three
// small images and the window built on them with the tests' own signature policy.

#include <gtest/gtest.h>

#include <memory>

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "EmulatedDisks.h"
#include "support/test_packages.h"
#include "support/window_fixture.h"
#include "updater/window/cPellixUpdater.h"

class WindowCase : public ::testing::Test, protected EmulatedDisks {
protected:
    void SetUp() override
    {
        testApp();
        setUpDisks();
    }

    static TestPackage threeImages(int version = 0x13)
    {
        const int half = 50000;
        return {version, 0, {},
                {makeImage(QStringLiteral("LinuxKernel"), version, 2 * half, half, 1),
                 makeImage(QStringLiteral("RootFS"), version, 2 * half, half, 2),
                 makeImage(QStringLiteral("LogOn"), version, 2 * half, half, 3)}};
    }
    void makePackage(const TestPackage& content = threeImages()) { ASSERT_TRUE(writePackage(packagePath, content)); }

    // Builds the window and waits (bounded) until its list is filled.
    std::unique_ptr<cPellixUpdater> openWindow(const QString& path)
    {
        auto window = std::make_unique<cPellixUpdater>(nullptr, path, VarnoScsiLib::spScsiRegistry(registry),
                                                       windowTestSignatures());
        if (window->isPackageLoaded()) {
            EXPECT_TRUE(waitForDeviceList(*window)) << "the disk inventory did not end";
        }
        return window;
    }
    std::unique_ptr<cPellixUpdater> openWindow() { return openWindow(packagePath); }

    template <class T> static T* child(cPellixUpdater& window, const char* name)
    {
        return window.findChild<T*>(QString::fromLatin1(name));
    }
    static QPushButton* button(cPellixUpdater& window, const char* name) { return child<QPushButton>(window, name); }
    static QComboBox* list(cPellixUpdater& window) { return child<QComboBox>(window, "pellixListCB"); }
    static QLabel* version(cPellixUpdater& window) { return child<QLabel>(window, "versionLBL"); }
};
