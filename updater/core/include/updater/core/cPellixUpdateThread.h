#pragma once

#include "updater/core/cPellixThread.h"

// The firmware update: "LinuxKernel", "RootFS" and "LogOn" into their role partitions, then the
// package's version recorded on the disk and read back into mCurrentVersion. Every image to be
// written is checked before the first one is written, so a damaged or oversized image fails the
// update with nothing on the disk changed.
//
// Result codes: 0 success; -1 package version 255 or disk not opened (set at construction);
// -2 the version could not be written or read back; -3, -4, -5 the image of step 1, 2, 3 failed.
class cPellixUpdateThread : public cPellixThread {
    Q_OBJECT

public:
    struct Step {
        VarnoPellix::_partType role;
        const char* tag;
    };
    static constexpr int kStepCount = 3;
    static const Step kSteps[kStepCount];
    // The tags of kSteps: the images an update may write (CheckImagesOnce takes them).
    static std::vector<const char*> Tags();

    static constexpr int kVersionFailed = -2;
    // Result code of step k (1 to 3) failing.
    static constexpr int stepError(int k) { return -2 - k; }

    // Built as every worker is: on a drive, or on a block device with the image file's path.
    using cPellixThread::cPellixThread;
    // Waits for run() to end first.
    ~cPellixUpdateThread() override;

protected:
    void run() override;
    std::vector<const char*> CheckedTags() const override;
};
