#pragma once

#include <string>

#include "commands.h"
#include "signature_report.h"

namespace pellixctl {

// pellixctl info DISK on an attached (or emulated) drive: the disk's report, its drive and
// unique ID, and the verb an update with the package would show, with the package's signature
// checked against the trust folders of `trust`. The exit status.
int showDriveInfo(const GlobalOptions& options, const std::string& disk, const std::string& package,
                  const TrustOptions& trust);

} // namespace pellixctl
