// pellixctl verify: whether a disk holds an update package, each image's partition read back and
// compared with the package's image, and the version record with the package's version.
// Nothing is written to the disk.
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "iodevice/FileIODevice.h"
#include "updater/core/DiskVerify.h"
#include "updater/core/UpdatePackage.h"
#include "updater/core/UpdaterRules.h"
#include "sdk/printable.h"
#include "pellixctl/disk_report.h"
#include "pellixctl/exit_status.h"
#include "pellixctl/operation_support.h"
#include "pellixctl/output.h"
#include "pellixctl/parse.h"
#include "pellixctl/progress_display.h"
#include "pellixctl/signature_report.h"
#include "pellixctl/update_all.h"

namespace pellixctl {

namespace {

struct VerifyArgs {
    std::string disk;
    std::string package;
    TrustOptions trust;
};

const char* matchName(imageMatch_e match)
{
    switch (match) {
    case imageMatch_e::Matches: return "matches";
    case imageMatch_e::Differs: return "differs";
    case imageMatch_e::NotInPackage: return "not-in-package";
    case imageMatch_e::TooLarge: return "too-large";
    }
    return "differs";
}

std::string imageLine(const imageCheck_t& image)
{
    const std::string tag = image.tag.toStdString();
    switch (image.match) {
    case imageMatch_e::Matches: return say(Words::tr("%1: matches"), tag);
    case imageMatch_e::Differs:
        return say(Words::tr("%1: differs from block %2 of the disk (block %3 of its partition)"), tag,
                   image.firstBlock, image.partitionBlock);
    case imageMatch_e::NotInPackage: return say(Words::tr("%1: not in the package"), tag);
    case imageMatch_e::TooLarge:
        return say(Words::tr("%1: the package's image (%2 bytes) is larger than its partition (%3 bytes)"), tag,
                   image.bytes, image.partitionBytes);
    }
    return tag;
}

std::string versionLine(const diskCheck_t& check)
{
    if (check.versionMatches())
        return say(Words::tr("Version: %1, as in the package"), formatVersion(check.diskVersion));
    return say(Words::tr("Version: %1; the package's is %2"), formatVersion(check.diskVersion),
               formatVersion(check.packageVersion));
}

// The last line: the verdict, with what keeps the disk from holding the package.
std::string verdictLine(const diskCheck_t& check)
{
    const std::string version = formatVersion(check.packageVersion);
    if (check.holdsPackage())
        return say(Words::tr("The disk holds package %1."), version);
    std::vector<std::string> reasons;
    for (const imageCheck_t& image : check.images) {
        if (image.match == imageMatch_e::Differs)
            reasons.push_back(say(Words::tr("%1 differs"), image.tag.toStdString()));
        else if (image.match == imageMatch_e::TooLarge)
            reasons.push_back(say(Words::tr("%1 is larger than its partition"), image.tag.toStdString()));
    }
    if (!check.versionMatches())
        reasons.push_back(say(Words::tr("its version record says %1"), formatVersion(check.diskVersion)));
    std::string joined;
    for (const std::string& reason : reasons)
        joined += (joined.empty() ? "" : ", ") + reason;
    return say(Words::tr("The disk does not hold package %1: %2."), version, joined);
}

nlohmann::ordered_json versionJson(uint8_t version)
{
    return version == 255 ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(formatVersion(version));
}

// --json: one object, the whole answer.
void printJson(const std::string& disk, const std::string& name, const std::string& packagePath,
               const diskCheck_t& check, bool opened, const operationFailure_t& failure, int exitStatus)
{
    nlohmann::ordered_json out;
    out["operation"] = "verify";
    out["disk"] = disk;
    out["name"] = opened ? nlohmann::ordered_json(name) : nlohmann::ordered_json(nullptr);
    out["package"] = packagePath;
    nlohmann::ordered_json versions;
    versions["disk"] = opened ? versionJson(check.diskVersion) : nlohmann::ordered_json(nullptr);
    versions["diskByte"] = opened ? nlohmann::ordered_json(check.diskVersion) : nlohmann::ordered_json(nullptr);
    versions["package"] = versionJson(check.packageVersion);
    versions["packageByte"] = check.packageVersion;
    versions["matches"] = opened && check.versionMatches();
    out["version"] = versions;
    nlohmann::ordered_json images = nlohmann::ordered_json::array();
    for (const imageCheck_t& image : check.images) {
        nlohmann::ordered_json entry;
        entry["tag"] = image.tag.toStdString();
        entry["result"] = matchName(image.match);
        entry["version"] = versionJson(image.version);
        entry["versionByte"] = image.version;
        if (image.match != imageMatch_e::NotInPackage) {
            entry["bytes"] = image.bytes;
            entry["partitionStartBlock"] = image.partitionStart;
            entry["partitionBytes"] = image.partitionBytes;
        }
        if (image.match == imageMatch_e::Differs) {
            // Counted from the start of the disk, as every block in pellixctl's details.
            entry["firstDifferingBlock"] = image.firstBlock;
            entry["firstDifferingPartitionBlock"] = image.partitionBlock;
        }
        images.push_back(entry);
    }
    out["images"] = images;
    // The verdict only where the check ran to its end; any other status is a failure to know.
    out["holdsPackage"] = exitStatus == kExitSuccess;
    out["result"] = exitStatus == kExitSuccess ? "holds" : exitStatus == kExitDiffers ? "differs" : "failure";
    if (failure.failed()) {
        out["step"] = failure.step.toStdString();
        out["cause"] = causeName(failure.cause).toStdString();
        out["detail"] = failure.detail.toStdString();
    }
    out["exit_status"] = exitStatus;
    std::printf("%s\n", jsonLine(out).c_str());
    std::fflush(stdout);
}

struct VerifyRun {
    std::string disk;      // --json's "disk": the unique ID of a drive, the path of an image
    std::string name;      // the disk's own name, as it reads
    std::string package;
    bool opened = false;
    diskCheck_t check;
    operationFailure_t failure;
};

int verify(const GlobalOptions& options, const VerifyArgs& args, VerifyRun& run)
{
    cPellixPkg package;
    UpdatePackageInfo info;
    if (const int status = openTrustedPackage(args.package, args.trust, package, info, run.package, run.failure))
        return status;
    run.check.packageVersion = info.version;

    // The disk: an attached drive, or with --image an image file read as one (read-only, as
    // nothing is written).
    std::string label;
    std::string lockPath;
    VarnoScsiLib::spDriveInfo drive;
    VarnoIODevice::FileIODevice* imageFile = nullptr;
    std::unique_ptr<VarnoPellix::PellixDrive> disk;
    if (!options.image.empty()) {
        if (const int status = pickImage(options, args.disk, label))
            return status;
        lockPath = options.image;
        run.disk = options.image;
        imageFile = new VarnoIODevice::FileIODevice(options.image, 512, VarnoIODevice::FileIODevice::Access::ReadOnly);
        disk = std::make_unique<VarnoPellix::PellixDrive>(VarnoIODevice::spBaseIODevice(imageFile));
    } else {
        AttachedDisk attached;
        if (const int status = pickDisk(options, args.disk, attached))
            return status;
        label = diskLabel(attached);
        drive = attached.drive;
        lockPath = DiskLock::pathFor(drive);
        run.disk = attached.uniqueID;
        disk = std::make_unique<VarnoPellix::PellixDrive>(drive);
    }

    // A reader's lock: other readers may look at the same time, no update or restore may write.
    DiskLock lock;
    if (const DiskLock::Result locked = lock.acquireShared(lockPath); locked != DiskLock::Result::Locked) {
        run.failure = lockFailure(locked, lockPath, lock.problem());
        reportLockRefusal(locked, lockPath, lock.lastError(), lock.problem());
        return kExitBusy;
    }
    struct Closer {
        VarnoPellix::PellixDrive& disk;
        ~Closer() { disk.closeDevice(); }
    } closer{*disk};
    const uint64_t mark = commandFailureMark(drive);
    disk->holdConnection(true);
    const VarnoPellix::pellixResult_t opened = disk->openDevice();
    if (!opened) {
        std::string why = drive ? describeAccessProblem(drive) : std::string();
        if (why.empty())
            why = drive ? describeDriveOpenFailure(opened.error)
                        : describeImageOpenFailure(opened.error, imageFile->lastError());
        run.failure = openFailure(drive, opened.error, mark);
        report(say(Words::tr("%1 does not open: %2"), label, why));
        return exitStatusForResult(-1);
    }
    if (!disk->getName(run.name) || !disk->getVersion(&run.check.diskVersion)) {
        run.failure = diskFailure(failureStep::kOpen, drive, mark);
        report(say(Words::tr("%1 does not open: %2"), label, say(Words::tr("its records do not read"))));
        return exitStatusForResult(-1);
    }
    run.opened = true;
    if (!disk->isLayoutSound()) {
        // Its partitions cannot be told apart safely: what a role's range holds says nothing.
        run.failure = layoutFailure(disk->getLayoutDamage());
        report(label + ": " + layoutRefusal(disk->getLayoutDamage()).informative.toStdString());
        return exitStatusForResult(-1);
    }

    if (!options.json) {
        std::printf("%s\n", say(Words::tr("%1: '%2', firmware %3; package %4, version %5"), label,
                                printable(run.name), formatVersion(run.check.diskVersion), printable(run.package),
                                formatVersion(info.version))
                                .c_str());
        std::fflush(stdout);
    }

    {
        // A bar on a terminal only: in a script the answer is the lines below, or the object.
        ProgressDisplay display(stdout, options.json);
        const bool bar = display.drawsBar();
        const QString statusFormat = Words::tr("Reading %1 back (%2%)");
        run.check = verifyDisk(*disk, package, drive, [&](const QString& tag, int percent, int overall) {
            if (!bar || tag.isEmpty())
                return;
            display.setProgress(overall);
            display.setImageStatus(tag.toStdString(), percent, say(statusFormat, tag.toStdString(), percent));
        });
        display.finish();
    }
    run.failure = run.check.failure;

    if (!options.json) {
        for (const imageCheck_t& image : run.check.images)
            std::printf("%s\n", imageLine(image).c_str());
        if (!run.failure.failed()) {
            std::printf("%s\n%s\n", versionLine(run.check).c_str(), verdictLine(run.check).c_str());
        }
        std::fflush(stdout);
    }
    if (run.failure.failed()) {
        // A damaged image is the package's; anything else the disk's.
        if (run.failure.cause == failureCause_e::ImageDamaged)
            return kExitPackage;
        const std::string access = drive ? describeAccessProblem(drive) : std::string();
        if (!access.empty())
            report(say(Words::tr("%1 cannot be read: %2"), label, access));
        return kExitFailure;
    }
    return run.check.holdsPackage() ? kExitSuccess : kExitDiffers;
}

} // namespace

} // namespace pellixctl

using namespace pellixctl;

void addVerifyCommand(CLI::App& app, GlobalOptions& options, int& exitStatus)
{
    auto args = std::make_shared<VerifyArgs>();
    auto* cmd = app.add_subcommand(
        "verify", say(Words::tr("Check that a disk holds an update package: its images and its version, read back")));
    cmd->add_option("DISK", args->disk, say(QCoreApplication::translate("Words", kDiskHelp)));
    cmd->add_option("--package", args->package,
                    say(Words::tr("Update package (default: pellixupdate.cab or .pellixupdate.cab in the working directory)")))
        ->type_name("FILE");
    addTrustOptions(cmd, args->trust, true);
    cmd->footer(say(Words::tr(
        "Each image of the package (LinuxKernel, RootFS, LogOn) is compared with what its partition holds, "
        "byte for byte up to the image's end, and the disk's version record with the package's version. "
        "A block named is counted from the start of the disk. Nothing is written to the disk; other "
        "programs may read it meanwhile, none may write it.\n\n"
        "Exit status:\n"
        "  0   the disk holds the package: every image it brings matches, and the version\n"
        "  1   the disk could not be read (the reason is the disk's)\n"
        "  2   usage error\n"
        "  4   no disk attached, or DISK names none or several\n"
        "  5   update package missing, unreadable or without a version, or one of its images damaged\n"
        "  7   the disk is busy: another program is updating it, or its lock cannot be taken\n"
        "  8   the package's signature was refused (invalid, or absent where required)\n"
        "  10  the disk does not hold the package: an image or the version differs\n"
        "  11  the disk did not open or its layout is damaged\n")));
    cmd->callback([args, &options, &exitStatus] {
        const std::unique_ptr<QCoreApplication> application = makeApplication();
        VerifyRun run;
        exitStatus = verify(options, *args, run);
        if (options.json)
            printJson(run.disk, run.name, run.package, run.check, run.opened, run.failure, exitStatus);
        else
            printFailure(operationKind_e::Verify, run.failure);
    });
}
