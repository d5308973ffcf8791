#pragma once

#include "scsilib/ScsiChangeMonitor.h"

struct udev;
struct udev_monitor;

namespace VarnoScsiLib {

// The kernel's SCSI generic nodes coming and going, as udev announces them once its rules have
// run (so a node announced here already has its access rights).
class UdevMonitor : public ScsiChangeMonitor {
public:
    UdevMonitor();
    ~UdevMonitor() override;
    UdevMonitor(const UdevMonitor&) = delete;
    UdevMonitor& operator=(const UdevMonitor&) = delete;

    int Descriptor() const override;
    [[nodiscard]] bool TakeChanges() override;

private:
    udev* mUdev = nullptr;
    udev_monitor* mMonitor = nullptr;
};

} // namespace VarnoScsiLib
