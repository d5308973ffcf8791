#pragma once

// pellixctl update --all: every chosen disk updated at the same time, each on its own
// DiskOperation (its lock, its worker, its history lines and read-back), the package opened,
// its signature checked and its images read through once for all of them.

#include <string>

#include <CLI/CLI.hpp>

#include "updater/core/OperationFailure.h"
#include "pellixctl/commands.h"
#include "pellixctl/signature_report.h"

class cPellixPkg;
struct UpdatePackageInfo;

namespace pellixctl {

struct UpdateAllArgs {
    bool all = false;         // --all: every attached disk
    std::string disks;        // --disks A,B,...: the disks named, as list names them
    unsigned jobs = 0;        // --jobs N: at most N written at once; 0: all
    bool requested() const { return all || !disks.empty(); }
};

// Adds --all, --disks and --jobs to the update command.
void addUpdateAllOptions(CLI::App* update, UpdateAllArgs& args);

// The options update shares with update --all.
struct UpdateCommon {
    std::string disk; // the DISK argument, refused beside --all and --disks
    std::string package;
    bool force = false;
    bool yes = false;
    TrustOptions trust;
};

// Runs update --all; the exit status: 0 when every chosen disk ended well, otherwise the status
// of the first one (in the list's order) that did not.
int runUpdateAll(const GlobalOptions& options, const UpdateAllArgs& args, const UpdateCommon& common);

// The package given, or the one the window would find in the working directory, opened as a
// private copy and read as an update package: kExitSuccess, or the exit status with the reason
// reported and the failure in `refusal` (update_commands.cpp).
int openPackage(const std::string& given, cPellixPkg& package, UpdatePackageInfo& info, std::string& path,
                operationFailure_t& refusal);
// openPackage, then its signature under the signature policy (the administrator's, then
// `trust`): the one way both update commands take a package. kExitSuccess, or the exit status
// with the reason reported and the failure in `refusal`.
int openTrustedPackage(const std::string& given, const TrustOptions& trust, cPellixPkg& package,
                       UpdatePackageInfo& info, std::string& path, operationFailure_t& refusal);

} // namespace pellixctl
