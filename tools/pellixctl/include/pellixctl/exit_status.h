#pragma once

// The exit statuses of pellixctl's disk commands, as its manual page and --help list them, so
// that a script can tell what happened without reading the messages.

namespace pellixctl {

enum ExitStatus : int {
    kExitSuccess = 0,
    kExitFailure = 1,      // any failure not listed below
    kExitUsage = 2,        // bad or missing arguments; no --yes without a terminal
    kExitDeclined = 3,     // the user declined a question; nothing was changed
    kExitNoDisk = 4,       // no disk attached, or DISK names none or several
    kExitPackage = 5,      // the update package is missing, unreadable or without a version
    kExitOutputExists = 6, // backup: the output file exists and --force was not given
    kExitBusy = 7,         // another program holds the disk (an update, reset or backup runs)
    kExitSignature = 8,    // the package's signature was refused (invalid, or absent where required)
    kExitBackup = 9,       // restore: the backup is incomplete, damaged, of another disk or badly laid out
    kExitDiffers = 10,     // verify: the disk does not hold the package (an image or the version differs)
};

// An update or reset that ended with the result code `code` (0, or -1 to -5) exits with
// 10 - code: 11 to 15 (above kExitDiffers, which no result code gives). A code outside that range (none is defined) is a plain failure.
constexpr int exitStatusForResult(int code)
{
    if (code == 0)
        return kExitSuccess;
    return code < 0 && code >= -89 ? 10 - code : kExitFailure;
}

} // namespace pellixctl
