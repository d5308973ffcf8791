#pragma once

// The disks of a window test: factory images in a folder of the test's own, each attached as the
// next emulated drive of a registry the test hands to the window, and where its package goes.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <QString>
#include <QTemporaryDir>

#include "emulator/EmulatedPlatform.h"
#include "emulator/factory.h"

struct EmulatedDisks {
    // From the fixture's SetUp.
    void setUpDisks()
    {
        ASSERT_TRUE(dir.isValid());
        packagePath = dir.filePath(QStringLiteral("package.cab"));
        registry = VarnoEmulator::spEmulatorRegistry(new VarnoEmulator::EmulatorRegistry);
    }

    // Attaches a factory disk image as the next emulated drive.
    std::string addDisk(uint8_t version, const std::string& name, uint64_t mac = VarnoEmulator::kDefaultFactoryMAC,
                        std::vector<VarnoEmulator::FactoryUser> users = {})
    {
        const std::string path = dir.filePath(QStringLiteral("disk%1.img").arg(disks.size())).toStdString();
        VarnoEmulator::FactorySettings settings;
        settings.version = version;
        settings.deviceName = name;
        settings.macAddress = mac;
        settings.users = std::move(users);
        EXPECT_EQ(VarnoEmulator::makeFactoryImage(path, settings, true), VarnoEmulator::frOk);
        attach(path);
        return path;
    }
    void attach(const std::string& path)
    {
        int error = 0;
        ASSERT_TRUE(registry->attachImage(path, error)) << error;
        disks.push_back(path);
    }
    // A new, empty set of emulated drives for the next case of a table.
    void detachAll()
    {
        registry = VarnoEmulator::spEmulatorRegistry(new VarnoEmulator::EmulatorRegistry);
        disks.clear();
    }

    QTemporaryDir dir;
    QString packagePath;
    VarnoEmulator::spEmulatorRegistry registry;
    std::vector<std::string> disks;
};
