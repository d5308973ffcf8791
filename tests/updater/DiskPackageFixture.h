#pragma once

#include <string>

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "iodevice/FileIODevice.h"
#include "package/cPellixPkg.h"
#include "support/core_application.h"

// A disk image file and an update package path in a temporary folder, for the worker tests:
// the tests make both, then run workers on the image as a 512-byte block device.
class DiskPackageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        testCoreApp();
        ASSERT_TRUE(dir.isValid());
        disk = dir.filePath(QStringLiteral("disk.img")).toStdString();
        packagePath = dir.filePath(QStringLiteral("pellixupdate.cab"));
    }

    bool openPackage() { return bool(package.Open(packagePath.toUtf8().constData())); }

    VarnoIODevice::spBaseIODevice device() const
    {
        return VarnoIODevice::spBaseIODevice(new VarnoIODevice::FileIODevice(disk, 512));
    }

    QTemporaryDir dir;
    std::string disk;
    QString packagePath;
    cPellixPkg package;
};
