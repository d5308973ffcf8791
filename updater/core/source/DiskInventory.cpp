/*
 * Lists the Pellix disks that the drives manager finds, along with drives that report neither
 * vendor nor product. An identified disk that is not busy is opened just long enough to read its
 * name, MAC address, version and layout state. Its lock is probed but not kept, so the answer can
 * be out of date by the time the caller acts on it.
 */
#include "updater/core/DiskInventory.h"

#include "updater/core/DiskLock.h"
#include "scsilib/ScsiConstants.h"

DiskInventory takeDiskInventory(VarnoScsiLib::ScsiDrivesManager& manager)
{
    DiskInventory inventory;
    inventory.complete = manager.Enumerate();
    for (int i = 0; i < manager.GetNbDrives(); ++i) {
        const VarnoScsiLib::spDriveInfo drive = manager[i];
        const bool pellix = drive->vendor == VarnoScsiLib::kPellixVendor && drive->product == VarnoScsiLib::kPellixProduct;
        const bool unidentified = drive->vendor.empty() && drive->product.empty();
        if (!pellix && !unidentified)
            continue; // another kind of drive

        InventoryDisk disk;
        disk.drive = drive;
        disk.node = drive->entry ? drive->entry->GetDeviceName() : "";
        disk.uniqueID = drive->uniqueID;
        disk.identified = pellix;
        // isBusy() also answers false when the lock file cannot be opened, so such a disk is still
        // opened below.
        disk.busy = pellix && DiskLock::isBusy(DiskLock::pathFor(drive));
        if (pellix && !disk.busy) {
            VarnoPellix::PellixDrive model(drive);
            if (const VarnoPellix::pellixResult_t opened = model.openDevice()) {
                // A failed name read skips the MAC address and leaves opened false, yet the
                // version is still tried.
                disk.opened = model.getName(disk.name) && model.getMACAddress(disk.mac);
                disk.versionKnown = model.getVersion(&disk.version);
                if (!disk.versionKnown)
                    disk.version = 0;
                disk.layoutSound = model.isLayoutSound();
            } else {
                disk.openFailure = opened.error;
            }
            model.closeDevice();
        }
        // Asked last, so that a drive that fell silent while it was being opened counts too.
        disk.notAnswering = !disk.opened && !disk.busy &&
                            VarnoScsiLib::GetLastCommandFailure(drive).code == VarnoScsiLib::ScsiCommandFailure::NotAnswering;
        inventory.disks.push_back(disk);
    }
    return inventory;
}
