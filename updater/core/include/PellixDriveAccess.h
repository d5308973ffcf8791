#pragma once

#include "DriveInfo.h"
#include "PellixDrive.h"

// The disk model of an attached drive reaches it through the drive's cartridge command set:
// its raw device is a ScsiVendorIODevice over a ScsiCartridge, and closing the disk ends the
// cartridge's connection.
VarnoPellix::spPellixCommandSet makePellixCommandSet(const VarnoScsiLib::spDriveInfo& drive);
