// pellixctl backup: the disk's system areas (or the whole disk) into an image file of the disk's
// size that opens with --image and --emulate, and its description beside it.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDateTime>
#include <QFileInfo>

#include "iodevice/BaseIODevice.h"
#include "pellix/PellixDrive.h"
#include "updater/core/OperationHistory.h"
#include "updater/core/OperationRecord.h"
#include "sdk/printable.h"
#include "pellixctl/backup_file.h"
#include "pellixctl/operation_support.h"
#include "pellixctl/disk_report.h"
#include "pellixctl/exit_status.h"
#include "pellixctl/output.h"
#include "pellixctl/progress_display.h"

namespace pellixctl {

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
constexpr double kUsb2BytesPerSecond = 35e6;    // what a USB 2.0 disk delivers in practice

std::string mib(uint64_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", double(bytes) / double(kMiB));
    return text;
}

bool exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Copies the areas of the open raw device into the open file at the same offsets (the core's
// copyBackupAreas), with the progress on the display: a bar on a terminal, a line per tenth
// otherwise.
operationFailure_t copyAreas(VarnoIODevice::BaseIODevice& raw, OutputFile& file,
                             const std::vector<VarnoPellix::blockRange_t>& areas, ProgressDisplay& display,
                             const std::string& what, std::string& sha256, const VarnoScsiLib::spDriveInfo& drive)
{
    int lastTenth = 0; // the first line is the status itself
    display.setProgress(0);
    display.setStatus(what);
    const operationFailure_t failure = copyBackupAreas(
        raw, file.descriptor(), areas, drive,
        [&](uint64_t done, uint64_t total) {
            const int percent = int(done * 100 / std::max<uint64_t>(total, 1));
            display.setProgress(percent);
            if (display.drawsBar())
                display.setStatus(say(Words::tr("%1: %2 of %3 MiB"), what, std::to_string(done * 512 / kMiB),
                                      std::to_string((total * 512 + kMiB - 1) / kMiB)));
            else if (percent / 10 != lastTenth) {
                lastTenth = percent / 10;
                display.setStatus(what);
            }
        },
        sha256);
    if (!failure.failed())
        display.finish();
    return failure;
}

// pellixctl backup: the disk's system areas (or with `wholeDisk` every byte) into `output`,
// under a temporary name until complete, and the backup's description beside it.
// Every way out after the usage checks leaves its record in `failure`.
int backupDisk(const GlobalOptions& options, const std::string& diskName, const std::string& output,
               bool wholeDisk, bool force, operationFailure_t& failure)
{
    if (!options.image.empty()) {
        report(say(Words::tr("backup copies an attached disk; an image given with --image is a file already")));
        return kExitUsage;
    }
    const std::string descriptionFile = descriptionPath(output);
    if (!force && (exists(output) || exists(descriptionFile))) {
        report(say(Words::tr("%1 exists: give --force to replace it"), printable(exists(output) ? output : descriptionFile)));
        return kExitOutputExists;
    }
    WholeDisk source;
    if (const int status = source.open(options, diskName, Words::tr("%1 cannot be read: %2"), kExitFailure)) {
        failure = source.failure();
        return status;
    }
    const AttachedDisk& disk = source.disk();
    const std::string& label = source.label();
    // The disk model makes the raw device (raw mode, whole disk) of the drive. A disk whose
    // layout does not decode is still copied, whole: that is when a copy is most wanted.
    const VarnoPellix::pellixResult_t layoutRead = source.opened().layoutRead();
    VarnoPellix::PellixDrive& model = source.opened().model();
    VarnoIODevice::BaseIODevice& raw = source.opened().raw();

    uint64_t size = 0;
    if (!raw.getSize(size) || size == 0 || size % 512 != 0) {
        report(say(Words::tr("%1 cannot be read: its size is unknown"), label));
        failure = diskFailure(failureStep::kBackup, disk.drive, source.failureMark());
        return kExitFailure;
    }

    BackupDescription description;
    description.uniqueID = disk.uniqueID;
    description.drive = disk.node;
    if (!planBackup(model, layoutRead, size, wholeDisk, description))
        report(say(Words::tr("warning: the disk's layout cannot be read (%1): the whole disk is copied"),
                   describeDriveOpenFailure(layoutRead.error)));
    const uint64_t toRead = blocksIn(description.areas) * 512;

    OutputFile file;
    std::string why;
    // What the file's side of the copy refuses: the reason reported, and recorded.
    const auto fileFailure = [&failure](const std::string& reason) {
        report(reason);
        failure = {failureStep::kBackup, failureCause_e::FileError, QString::fromStdString(reason)};
    };
    if (!file.begin(output, why)) {
        fileFailure(why);
        return kExitFailure;
    }
    struct statvfs space {};
    if (::fstatvfs(file.descriptor(), &space) == 0 && uint64_t(space.f_bavail) * space.f_frsize < toRead) {
        fileFailure(say(Words::tr("not enough space for %1: the copy needs up to %2, %3 are free"), printable(output),
                        mib(toRead), mib(uint64_t(space.f_bavail) * space.f_frsize)));
        return kExitFailure;
    }
    // An image of the disk's full size: what is not copied stays a hole.
    if (::ftruncate(file.descriptor(), off_t(size)) != 0) {
        fileFailure(say(Words::tr("cannot size %1: %2"), printable(output), std::strerror(errno)));
        return kExitFailure;
    }

    const std::string seconds = std::to_string(std::llround(std::max(1.0, double(toRead) / kUsb2BytesPerSecond)));
    if (description.wholeDisk)
        std::printf("%s\n", say(Words::tr("Reading the whole disk, %1: about %2 s at USB 2.0 speed (35 MB/s)"),
                                mib(toRead), seconds)
                                .c_str());
    else
        std::printf("%s\n", say(Words::tr("Reading %1 of %2, the system areas (the data partition, %3 with the owner's "
                                          "files, is left out): about %4 s at USB 2.0 speed (35 MB/s)"),
                                mib(toRead), mib(size), mib(description.dataPartition.nbBlocks * 512), seconds)
                                .c_str());
    std::fflush(stdout);

    // A copy that sleep cuts short is no copy; the history tells when the disk was copied.
    OperationHistory::DiskIdentity identity = OperationHistory::driveIdentity(disk.drive);
    identity.name = QString::fromStdString(description.name);
    identity.mac = QString::fromStdString(description.mac);
    OperationHistory::Start start;
    start.program = QStringLiteral("pellixctl");
    start.disk = identity;
    start.operation = operationName(operationKind_e::Backup);
    start.diskVersion = description.name.empty() ? 255 : description.firmware;
    start.packageFile = QFileInfo(QString::fromStdString(output)).absoluteFilePath();
    start.packageVersion = 255;
    const std::unique_ptr<OperationRecord> record =
        beginRecord(start, QStringLiteral("Backing up the Pellix disk '%1' (%2)").arg(identity.name, identity.device));

    ProgressDisplay display(stdout, false);
    failure = copyAreas(raw, file, description.areas, display, say(Words::tr("Backing up %1"), label),
                        description.sha256, disk.drive);
    OperationHistory::End end;
    end.result = failure.failed() ? -1 : 0;
    end.words = failure.failed() ? QStringLiteral("Backup failed") : QStringLiteral("Backup complete");
    end.diskVersion = start.diskVersion;
    end.failure = failure;
    record->end(end);
    if (failure.failed()) {
        display.finish();
        const std::string access = describeAccessProblem(disk.drive);
        report(say(Words::tr("backup of %1 failed: %2; no file was left behind"), label,
                   access.empty() ? VarnoSDK::printableUtf8Text(causeText(failure).toStdString()) : access));
        return kExitFailure;
    }
    // The copy holds the users' passwords: readable by its owner only.
    if (!file.commit(why, force, 0600)) {
        const bool appeared = !force && exists(output);
        fileFailure(why);
        return appeared ? kExitOutputExists : kExitFailure;
    }
    // The description last: a backup without it is known to be incomplete.
    description.time = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
    OutputFile json;
    const std::string text = descriptionJson(description).dump(2) + "\n";
    if (!json.begin(descriptionFile, why) || !json.write(text.data(), text.size(), why) || !json.commit(why, true, 0600)) {
        fileFailure(say(Words::tr("%1; the image %2 is there but without its description it cannot be restored"), why,
                        printable(output)));
        return kExitFailure;
    }

    struct stat st {};
    ::stat(output.c_str(), &st);
    std::printf("%s\n%s\n",
                say(Words::tr("Backed up %1 to %2: %3 bytes copied; the file's apparent size is %4 bytes, %5 allocated"),
                    label, printable(output), std::to_string(toRead), std::to_string(st.st_size),
                    mib(uint64_t(st.st_blocks) * 512))
                    .c_str(),
                say(Words::tr("Its description: %1"), printable(descriptionFile)).c_str());
    return kExitSuccess;
}

} // namespace

} // namespace pellixctl

using namespace pellixctl;

void addBackupCommands(CLI::App& app, GlobalOptions& options, int& exitStatus)
{
    struct BackupArgs {
        std::string disk;
        std::string output;
        bool wholeDisk = false;
        bool force = false;
    };
    auto backup = std::make_shared<BackupArgs>();
    auto* backupCmd = app.add_subcommand(
        "backup", pellixctl::say(pellixctl::Words::tr("Copy a disk's system areas (everything but the owner's files) into an image file")));
    backupCmd->add_option("DISK", backup->disk, say(QCoreApplication::translate("Words", kDiskHelp)));
    backupCmd->add_option("-o,--output", backup->output, pellixctl::say(pellixctl::Words::tr("Image file to write")))
        ->type_name("FILE")
        ->required();
    backupCmd->add_flag("--whole-disk", backup->wholeDisk, pellixctl::say(pellixctl::Words::tr("Copy every byte, the data partition too")));
    backupCmd->add_flag("--force", backup->force, pellixctl::say(pellixctl::Words::tr("Replace an existing file")));
    backupCmd->footer(pellixctl::say(pellixctl::Words::tr("By default every sector outside the data partition is copied (the partition table, "
                      "the map, the settings, the users and every firmware partition); the data partition, "
                      "which holds the owner's files, stays a hole in the image: back those files up over the "
                      "network as usual. The image has the disk's full size and opens with --image FILE and "
                      "--emulate FILE; FILE.json beside it says which disk it came from. It holds the disk's "
                      "users and passwords, so both are readable by their owner only. pellixctl restore "
                      "writes it back.\n\n"
                      "Exit status:\n"
                      "  0  success\n"
                      "  1  the disk could not be read or the file written (no file is left)\n"
                      "  2  usage error\n"
                      "  4  no disk attached, or DISK names none or several\n"
                      "  6  the output file exists and --force was not given\n"
                      "  7  the disk is busy: another program is updating it, or its lock cannot be "
                      "taken\n")));
    backupCmd->callback([backup, &options, &exitStatus] {
        operationFailure_t failure;
        exitStatus = backupDisk(options, backup->disk, backup->output, backup->wholeDisk, backup->force, failure);
        // Whatever stopped it, the last line says where and why.
        printFailure(operationKind_e::Backup, failure);
    });
}
