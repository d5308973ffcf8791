#pragma once

// The attached Pellix disks as both programs find them: discovery over the process's drives,
// and each Pellix disk that no other program holds opened once to read its name, MAC address,
// version and whether its layout is sound. Whether an operation on it was interrupted is read
// from the operation history by the callers, with the name and MAC address found here. The window lists
// the disks that opened; pellixctl lists every one, with the reason when it did not open.

#include <cstdint>
#include <string>
#include <vector>

#include "scsilib/DriveInfo.h"
#include "pellix/PellixDrive.h"
#include "scsilib/ScsiDrivesManager.h"

struct InventoryDisk {
    VarnoScsiLib::spDriveInfo drive;
    std::string node;           // device name of the drive, e.g. "sdb" or "emu0"
    std::string uniqueID;
    bool identified = false;    // answered its identification as a Pellix drive; false: it did not
                                //   answer it at all (its node could not be opened, say)
    bool notAnswering = false;  // its commands timed out: the drive is there but does not answer
    bool busy = false;          // another program holds the disk's lock: it was not opened, so
                                //   that no command of ours comes between that program's
    bool opened = false;        // opened as a Pellix disk, name and MAC address read
    bool layoutSound = true;    // once opened: its layout leaves no area outside the disk or
                                //   overlapping another
    VarnoPellix::openFailure_e openFailure = VarnoPellix::openFailure_e::None; // when it did not open
    std::string name;           // the disk's own name
    std::string mac;
    uint8_t version = 0;
    bool versionKnown = false;
};

struct DiskInventory {
    // Discovery went through every drive; false when the last drive did not answer (the drives
    // found are listed all the same).
    bool complete = false;
    std::vector<InventoryDisk> disks; // in discovery order; drives of other kinds are left out
};

// Takes the inventory of the drives `manager` serves. Runs SCSI commands, so it may take as
// long as the drives take to answer; it touches nothing but the manager and the drives.
DiskInventory takeDiskInventory(VarnoScsiLib::ScsiDrivesManager& manager);
