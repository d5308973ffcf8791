#pragma once

// How a backup is made, for pellixctl backup and the window's "Back up…" alike: what it copies
// of a disk opened raw, the copy itself into an image file of the disk's size (sparse where
// nothing was copied, or where the disk holds zeros), and the description written beside it
// (FILE.json) that restore reads. The fronts take the disk's lock, choose the file, say what
// happens and record it in the history.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "iodevice/BaseIODevice.h"
#include "pellix/PellixDrive.h"
#include "scsilib/DriveInfo.h"
#include "updater/core/OperationFailure.h"
#include "updater/core/Restore.h"

// What FILE.json says it is.
inline constexpr const char* kBackupFormat = "pellix-backup";
inline constexpr int kBackupFormatVersion = 1;

// FILE.json for the image FILE.
std::string backupDescriptionPath(const std::string& image);

// What a backup of the disk copies, filled into `description` (its records, its capacity of
// `diskBytes`, the areas): every block outside the data partition, or with `wholeDisk` every
// block. `layoutRead` is the model's open. False when the disk's records do not read: the whole
// disk is then copied, as a copy is most wanted of a disk whose layout does not decode. The
// unique ID and the drive's node are the caller's to fill.
bool planBackup(VarnoPellix::PellixDrive& model, const VarnoPellix::pellixResult_t& layoutRead, uint64_t diskBytes,
                bool wholeDisk, BackupDescription& description);

// Copies the areas of the open raw device into the open file `fd` at the same offsets. Chunks of
// zeros are not written, so that they stay holes; the digest (`sha256`, set once the copy is
// complete) covers every byte copied. Stops at the first chunk that fails, with why (nothing
// failed otherwise). `progress` gets the blocks copied so far and in all after each chunk.
operationFailure_t copyBackupAreas(VarnoIODevice::BaseIODevice& raw, int fd,
                                   const std::vector<VarnoPellix::blockRange_t>& areas,
                                   const VarnoScsiLib::spDriveInfo& drive,
                                   const std::function<void(uint64_t done, uint64_t total)>& progress,
                                   std::string& sha256);

// The description as FILE.json holds it.
nlohmann::json backupDescriptionJson(const BackupDescription& description);

// Why a description is not one this program wrote, or does not fit its capacity.
enum class descriptionProblem_e {
    None = 0,
    NotJson,      // the text is not JSON
    NotABackup,   // it does not describe a Pellix backup (its format)
    BadField,     // a field is missing or has the wrong type
    BadCapacity,  // its capacity is not a whole number of blocks
    AreasOutside, // its areas are out of order, overlap or do not lie inside its capacity
    NoAreas,      // it lists no areas or no digest
};
// Reads the text of FILE.json into `description` (left as it was unless it parses).
descriptionProblem_e parseBackupDescription(const std::string& text, BackupDescription& description);

// What reading the description of a backup image found.
enum class BackupDescriptionRead { Missing, Unusable, Read };
// Reads and parses FILE.json of `image`; `problem` says what is wrong with an unusable one.
BackupDescriptionRead readBackupDescription(const std::string& image, BackupDescription& description,
                                            descriptionProblem_e& problem);
