#pragma once

#include "cPellixThread.h"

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

    // What a reset writes.
    static constexpr const char* kDefaultName = "Pellix";
    static constexpr const char* kDefaultAddress = "192.168.1.100";
    static constexpr const char* kDefaultNetmask = "255.255.255.0";
    static constexpr const char* kDefaultGateway = "192.168.1.1";
    static constexpr const char* kDefaultWins = "0.0.0.0";

    cPellixResetThread(QObject* parent, const VarnoScsiLib::spDriveInfo& drive, cPellixPkg& package);
    cPellixResetThread(QObject* parent, const VarnoIODevice::spBaseIODevice& device, cPellixPkg& package);
    // Waits for run() to end first.
    ~cPellixResetThread() override;

protected:
    void run() override;
};
