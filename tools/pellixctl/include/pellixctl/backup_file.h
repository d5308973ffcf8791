#pragma once

// What a backup made by pellixctl backup is: a plain disk image of the disk's full size (sparse
// where nothing was copied) and, beside it, FILE.json saying which disk it came from, when, and
// which areas it holds, with a digest of those bytes so that a damaged or truncated copy is
// known before anything is written back.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "iodevice/BaseIODevice.h"
#include "pellix/PellixLayout.h"
#include "updater/core/Backup.h"
#include "updater/core/Restore.h"

namespace pellixctl {

// The description, the area arithmetic and restore's rules are the core's (Restore.h).
using ::BackupDescription;
using ::kBackupChunkBlocks;
using ::areasLess;
using ::areasOutside;
using ::blocksIn;
using ::dataPartitionOf;
using ::digestAreas;

// FILE.json for the image FILE.
std::string descriptionPath(const std::string& image);

nlohmann::json descriptionJson(const BackupDescription& description);
// False with a reason when the text is not a description this program wrote, or its areas
// do not lie inside its capacity.
bool parseDescription(const std::string& text, BackupDescription& description, std::string& why);

// What reading the description of the backup `image` found.
enum class DescriptionRead { Missing, Unusable, Read };
// Reads and parses FILE.json of `image`; `why` says what is wrong with an unusable one.
DescriptionRead readDescription(const std::string& image, BackupDescription& description, std::string& why);

} // namespace pellixctl
