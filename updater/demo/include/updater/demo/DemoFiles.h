#pragma once

#include <QString>

// A disk and a package to show the whole flow without hardware: a factory disk image at
// firmware 1.2 with two users, and an update package at 1.3 holding "LinuxKernel", "RootFS",
// "LogOn" and "ConfLog". The package is large enough (about 100 MB of firmware) that an update
// at the demo's write rate takes a few seconds, so that its progress can be followed, yet its
// content repeats closely enough to be compressed in a moment.
struct DemoFiles {
    QString disk;    // disk image file, to attach as an emulated drive
    QString package; // update package file
};

constexpr uint8_t kDemoDiskVersion = 0x12;
constexpr uint8_t kDemoPackageVersion = 0x13;
// Bytes per second the demo disk takes written data in: a USB 2.0 disk's pace.
constexpr uint64_t kDemoWriteRate = 25'000'000;

// Makes both files in `directory` (which must exist). False, with `problem` set to a short
// description, when either cannot be made.
bool makeDemoFiles(const QString& directory, DemoFiles& files, QString& problem);
