#pragma once

#include <QString>

// A disk and a package to show the whole flow without hardware: a factory disk image at
// firmware 1.2 with two users, and an update package at 1.3 holding "LinuxKernel", "RootFS",
// "LogOn" and "ConfLog". Small enough to make in a moment and to update in a few seconds.
struct DemoFiles {
    QString disk;    // disk image file, to attach as an emulated drive
    QString package; // update package file
};

constexpr uint8_t kDemoDiskVersion = 0x12;
constexpr uint8_t kDemoPackageVersion = 0x13;

// Makes both files in `directory` (which must exist). False, with `problem` set to a short
// description, when either cannot be made.
bool makeDemoFiles(const QString& directory, DemoFiles& files, QString& problem);
