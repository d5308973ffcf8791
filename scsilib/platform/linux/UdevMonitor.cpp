/*
 * Listens for udev announcements about scsi_generic nodes, so that a caller can wait on one
 * descriptor and then learn with one call whether any arrived.
 */
#include "scsilib/linux/UdevMonitor.h"

#include <libudev.h>

namespace VarnoScsiLib {

UdevMonitor::UdevMonitor()
{
    mUdev = udev_new();
    if (!mUdev)
        return;
    mMonitor = udev_monitor_new_from_netlink(mUdev, "udev");
    // The filter has to be in place before receiving is enabled; the null device type matches any
    // type.
    if (!mMonitor || udev_monitor_filter_add_match_subsystem_devtype(mMonitor, "scsi_generic", nullptr) < 0 ||
        udev_monitor_enable_receiving(mMonitor) < 0) {
        if (mMonitor)
            udev_monitor_unref(mMonitor);
        mMonitor = nullptr;
    }
}

UdevMonitor::~UdevMonitor()
{
    if (mMonitor)
        udev_monitor_unref(mMonitor);
    if (mUdev)
        udev_unref(mUdev);
}

int UdevMonitor::Descriptor() const
{
    return mMonitor ? udev_monitor_get_fd(mMonitor) : -1;
}

bool UdevMonitor::TakeChanges()
{
    if (!mMonitor)
        return false;
    // The socket does not block: this ends once every pending announcement is read.
    bool changed = false;
    while (udev_device* device = udev_monitor_receive_device(mMonitor)) {
        changed = true;
        // Each received device carries a reference that the receiver has to give back.
        udev_device_unref(device);
    }
    return changed;
}

} // namespace VarnoScsiLib
