#pragma once

#include "pellix/PellixFactory.h"
#include "updater/core/cPellixThread.h"

// The settings reset: users cleared, default network settings, the default device name, and
// the package's "ConfLog" image rewritten (forced). "ConfLog" is checked before the first step
// changes anything, so a damaged or oversized image fails the reset with the disk untouched.
//
// Result codes: 0 success; -1 package version 255 or disk not opened (set at construction);
// -2 users, -3 network settings, -4 device name, -5 "ConfLog" failed.
class cPellixResetThread : public cPellixThread {
    Q_OBJECT

public:
    static constexpr int kUsersFailed = -2;
    static constexpr int kNetworkFailed = -3;
    static constexpr int kNameFailed = -4;
    static constexpr int kConfLogFailed = -5;

    // What a reset writes: the factory settings.
    static constexpr const char* kDefaultName = VarnoPellix::kFactoryDeviceName;
    static constexpr const char* kDefaultAddress = VarnoPellix::kFactoryAddress;
    static constexpr const char* kDefaultNetmask = VarnoPellix::kFactoryNetmask;
    static constexpr const char* kDefaultGateway = VarnoPellix::kFactoryGateway;
    static constexpr const char* kDefaultWins = VarnoPellix::kFactoryWins;

    // Built as every worker is: on a drive, or on a block device with the image file's path.
    using cPellixThread::cPellixThread;
    // Waits for run() to end first.
    ~cPellixResetThread() override;

protected:
    void run() override;
    std::vector<const char*> CheckedTags() const override { return {"ConfLog"}; }
};
