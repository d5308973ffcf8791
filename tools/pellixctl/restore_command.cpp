// pellixctl restore: the system areas of a backup written back to the disk it came from.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>

#include "updater/core/DiskLock.h"
#include "iodevice/FileIODevice.h"
#include "updater/core/OperationHistory.h"
#include "pellix/PellixDrive.h"
#include "updater/core/OperationRecord.h"
#include "updater/core/Restore.h"
#include "updater/core/UpdatePackage.h"
#include "updater/core/UpdaterRules.h"
#include "pellixctl/backup_file.h"
#include "pellixctl/operation_support.h"
#include "pellixctl/disk_report.h"
#include "pellixctl/exit_status.h"
#include "pellixctl/parse.h"
#include "pellixctl/signature_report.h"
#include "pellixctl/update_all.h"
#include "pellixctl/progress_display.h"
#include "pellixctl/output.h"
#include "sdk/printable.h"

namespace pellixctl {

namespace {

using VarnoPellix::blockRange_t;

// The last block is named inclusively: 4 blocks from block 8 read "blocks 8 to 11".
std::string blocksText(const blockRange_t& range)
{
    // An empty range has no last block; the sum below would name the block before its start.
    if (range.nbBlocks == 0)
        return say(Words::tr("no blocks at block %1"), std::to_string(range.startBlock));
    return say(Words::tr("blocks %1 to %2"), std::to_string(range.startBlock),
               std::to_string(range.startBlock + range.nbBlocks - 1));
}

// Why the backup would write into the disk's data area, in words.
std::string conflictWords(const restoreConflict_t& conflict)
{
    // The words are a clause, set into restoreDisk's sentence after a colon, so they carry no
    // capital and no full stop.
    switch (conflict.kind) {
    case restoreConflict_t::ExtraPartitions:
        return say(Words::tr("its partition table holds %1 partitions where a Pellix disk has six (one more at %2)"),
                   std::to_string(conflict.count), blocksText(conflict.area));
    case restoreConflict_t::DataMoved:
        // The backup may have no data partition at all; then there is no area to print and "none"
        // stands in its place.
        return say(Words::tr("its data partition (%1) is not where the disk's is (%2): its partition table would move "
                             "the owner's files"),
                   conflict.hasArea ? blocksText(conflict.area) : say(Words::tr("none", "a backup's data partition")),
                   blocksText(conflict.data));
    case restoreConflict_t::AreaInData:
        return say(Words::tr("its %1 area (%2) lies inside the disk's data partition (%3)", "%1 is a role's name"),
                   roleName(conflict.role), blocksText(conflict.area), blocksText(conflict.data));
    case restoreConflict_t::RecordInData:
        // A record is a single block, so its start says it all.
        return say(Words::tr("a record of its partition table (block %1) lies inside the disk's data partition (%2)"),
                   std::to_string(conflict.area.startBlock), blocksText(conflict.data));
    case restoreConflict_t::None:
        break;
    }
    // Reached for None, which has nothing to say.
    return std::string();
}

// Says one reason to doubt that disk and backup belong together. restoreDisk prints it as it
// stands when it refuses, and after "warning:" when --force lets the restore go on.
std::string differenceWords(const restoreDifference_t& difference)
{
    switch (difference.kind) {
    case restoreDifference_t::RecordUnreadable:
        return say(Words::tr("the disk's own record cannot be read, so nothing says it is the disk of the backup"));
    case restoreDifference_t::LayoutUnreadable:
        return say(Words::tr("the disk's own layout cannot be read, so nothing says it is the disk of the backup"));
    // Both values were read from a disk or a backup's description, so they go through printable
    // before they reach the terminal.
    case restoreDifference_t::MacDiffers:
        return say(Words::tr("MAC address %1 on the disk, %2 in the backup"), printable(difference.disk),
                   printable(difference.backup));
    case restoreDifference_t::UniqueIdDiffers:
        return say(Words::tr("unique ID %1 on the disk, %2 in the backup"), printable(difference.disk),
                   printable(difference.backup));
    }
    return std::string();
}

// Draws the copy's progress: a bar on a terminal, a line every tenth otherwise.
struct RestoreProgress {
    // Held by reference: the display must outlive the copy that calls this.
    ProgressDisplay& display;
    int lastTenth = 0; // the first line is the status itself
    void operator()(uint64_t written, uint64_t total)
    {
        // Taking at least 1 as the total avoids a division by zero when there is nothing to write.
        // 300 of 1200 bytes give 25.
        const int percent = int(written * 100 / std::max<uint64_t>(total, 1));
        display.setProgress(percent);
        // A bar is redrawn at each call. Otherwise a line appears only when the tenth changes: 19
        // percent adds none after 10, and 20 does.
        if (display.drawsBar() || percent / 10 != lastTenth) {
            lastTenth = percent / 10;
            display.setStatus(say(Words::tr("Restoring (%1%)"), std::to_string(percent)));
        }
    }
};

// pellixctl restore: the system areas of the backup `from` onto the disk. The rules are the
// core's (Restore.h); this front reads the description, asks and says what happened.
// Every way out after the usage checks leaves its record in `failure`.
int restoreDisk(const GlobalOptions& options, const std::string& diskName, const std::string& from, bool yes,
                bool force, const std::string& packageFile, const TrustOptions& trust, operationFailure_t& failure)
{
    // The backup refused before anything was written; `why` is the record's detail.
    const auto refuseBackup = [&failure](const char* why) {
        // The detail is fixed English for the record; the user's translated message has been
        // reported before this is called.
        failure = {failureStep::kCheckBackup, failureCause_e::BackupRefused, QString::fromLatin1(why)};
        return kExitBackup;
    };
    // This and the next check return before anything is recorded, so `failure` stays as the caller
    // made it.
    if (!options.image.empty()) {
        report(say(Words::tr("restore writes an attached disk; to try it on an image, attach it with --emulate IMAGE")));
        return kExitUsage;
    }
    // Asked this early so that a script without --yes hears of it at once, not after the backup
    // has been copied and checked.
    if (!yes && ::isatty(STDIN_FILENO) != 1) {
        report(say(Words::tr("%1 asks for confirmation on a terminal and standard input is not one: "
                             "add --yes to go ahead without questions"),
                   std::string("restore")));
        return kExitUsage;
    }
    // Kept in a variable so that it lives until the function returns; an unnamed result would be
    // destroyed on this line.
    const std::unique_ptr<QCoreApplication> application = makeApplication();

    // The backup first: nothing is locked or asked before it is known to be whole.
    const std::string label = say(Words::tr("backup %1"), printable(from));
    BackupDescription backup;
    std::string why;
    // Missing and Unusable are told apart because the remedy differs: a missing description may
    // only have been left behind when the image was moved.
    switch (readDescription(from, backup, why)) {
    case DescriptionRead::Missing:
        report(say(Words::tr("%1 is incomplete: its description %2 is missing (a backup is the image and that "
                             "file together); nothing was written"),
                   label, printable(descriptionPath(from))));
        return refuseBackup("its description is missing");
    case DescriptionRead::Unusable:
        report(say(Words::tr("%1: its description cannot be used: %2; nothing was written"), label, why));
        return refuseBackup("its description cannot be used");
    case DescriptionRead::Read:
        break;
    }
    // Read once into a private copy: what is checked below and what is written are its bytes,
    // whatever becomes of the file meanwhile.
    SealedBackup sealed;
    // The description goes in with the path because it says how large the image has to be; on a
    // mismatch that size is named in the message.
    if (const SealedBackup::Result copied = sealed.seal(from, backup); !copied) {
        // These three problems are put down to the backup and end with kExitBackup. The others
        // concern making the private copy, say for lack of room, and end with kExitFailure, as the
        // backup itself may be good.
        switch (copied.error) {
        case SealedBackup::Problem::CannotOpen:
        case SealedBackup::Problem::NotAFile:
        case SealedBackup::Problem::Truncated:
            report(say(Words::tr("%1 is truncated or is not the image its description names (%2 bytes expected); "
                                 "nothing was written"),
                       label, std::to_string(backup.capacity)));
            return refuseBackup("it is truncated");
        default:
            break;
        }
        // A system error of 0 means there is no errno to explain, so a general sentence is used.
        const std::string reason = sealed.systemError() != 0 ? std::strerror(sealed.systemError())
                                                             : say(Words::tr("the file could not be read or written"));
        report(say(Words::tr("%1 cannot be read into a private copy in %2: %3; nothing was written"), label,
                   printable(sealed.folder().toStdString()), reason));
        failure = {failureStep::kCheckBackup, failureCause_e::FileError,
                   QStringLiteral("no private copy of the backup: ") + QString::fromStdString(reason)};
        return kExitFailure;
    }
    // One object carries the findings from step to step, and the steps build on each other:
    // checkBackup, then checkDisk, then holdFirmware where it applies, and only then the plan is
    // read.
    RestoreCheck check(backup, sealed);
    switch (check.checkBackup()) {
    case RestoreCheck::Verdict::BackupNoLayout:
        report(say(Words::tr("%1 does not hold a readable Pellix layout: %2; nothing was written"), label,
                   describeOpenFailure(check.backupOpenFailure())));
        return refuseBackup("it holds no readable Pellix layout");
    case RestoreCheck::Verdict::BackupLayoutDamaged:
        report(say(Words::tr("%1: %2 Nothing was written."), label,
                   describeLayoutDamage(check.backupLayout().getLayoutDamage()).toStdString()));
        // Filled in by hand, as the detail is put together here and refuseBackup takes only a
        // fixed text.
        failure = {failureStep::kCheckBackup, failureCause_e::BackupRefused,
                   QStringLiteral("its layout is damaged: ") + describeLayoutCollision(check.backupLayout().getLayoutDamage())};
        return kExitBackup;
    case RestoreCheck::Verdict::BackupDamaged:
        report(say(Words::tr("%1 is damaged: its bytes are not those that were copied; nothing was written"), label));
        return refuseBackup("its bytes are not those that were copied");
    // Other verdicts do not stop the restore here; the disk is looked at next.
    default:
        break;
    }

    // Under a policy that requires signatures, the firmware partitions are written only where
    // they are the images of a package that verifies under it; the package is checked before
    // the disk is touched.
    const bool holdFirmware = !packageFile.empty() || signaturePolicy(trust).requireSignature;
    // Without --package both stay empty, and the empty path later tells that there is no package
    // to compare with.
    cPellixPkg package;
    std::string packagePath;
    if (!packageFile.empty()) {
        UpdatePackageInfo info;
        // Any status but 0 ends the restore, and `failure` is handed over so that the reason is
        // recorded where it is found.
        if (const int status = openTrustedPackage(packageFile, trust, package, info, packagePath, failure))
            return status;
    }

    WholeDisk target;
    // The disk is opened only after backup and package have passed, so a bad one is refused
    // without touching it.
    if (const int status = target.open(options, diskName, Words::tr("%1 cannot be written: %2"), exitStatusForResult(-1))) {
        failure = target.failure();
        return status;
    }
    // Both are references into `target`, which therefore has to stay open and in place until the
    // writes are done.
    const AttachedDisk& disk = target.disk();
    const std::string& diskLabel = target.label();
    // Compares the opened disk with the backup. `force` goes in because a disk without a usable
    // partition table may still be accepted with it; the data partition is then placed from the
    // backup, which dataAreaFromBackup tells further down.
    switch (check.checkDisk(target.opened().raw(), target.opened().model(), target.opened().layoutRead(), disk.drive,
                            target.failureMark(), disk.uniqueID, force)) {
    case RestoreCheck::Verdict::Go:
        break;
    case RestoreCheck::Verdict::DiskFault:
        // The disk's own fault, said as the disk's, as an update says it: no advice to force.
        failure = check.failure();
        report(say(Words::tr("%1 cannot be written: %2"), diskLabel,
                   VarnoSDK::printableUtf8Text(causeText(failure).toStdString())));
        // The status of a failed disk operation, not kExitBackup: the backup is not to blame.
        return exitStatusForResult(-1);
    // No --force is offered here, since it would not make the disk the right size.
    case RestoreCheck::Verdict::OtherSize:
        report(say(Words::tr("%1 is of another disk: %2 holds %3 bytes, the backup %4; nothing was written"), label,
                   diskLabel, std::to_string(check.diskSize()), std::to_string(backup.capacity)));
        return refuseBackup("it is of a disk of another size");
    case RestoreCheck::Verdict::NoDiskTable:
        report(say(Words::tr("%1 has no readable partition table, so nothing says where its data partition "
                             "lies: give --force to take it from the backup; nothing was written"),
                   diskLabel));
        // The record puts this down to the disk's layout, although the exit status is the one
        // shared by refused backups.
        failure = {failureStep::kLayout, failureCause_e::DiskUnreadable, QStringLiteral("no readable partition table")};
        return kExitBackup;
    case RestoreCheck::Verdict::DoubtfulDiskTable:
        report(say(Words::tr("%1 has a partition table that Linux would read otherwise, so nothing says where its "
                             "data partition lies: give --force to take it from the backup; nothing was written"),
                   diskLabel));
        failure = {failureStep::kLayout, failureCause_e::LayoutDamaged,
                   QStringLiteral("its partition table does not read the same to every reader")};
        return kExitBackup;
    // Once this verdict is given the restore ends, whatever `force` says; writing over the owner's
    // files is not left to an option.
    case RestoreCheck::Verdict::Conflict:
        report(say(Words::tr("%1 would write into the data partition of %2: %3; nothing was written"), label,
                   diskLabel, conflictWords(check.conflict())));
        return refuseBackup("it would write into the disk's data partition");
    case RestoreCheck::Verdict::PartitionsElsewhere:
        report(say(Words::tr("%1 is of another disk: its partitions lie elsewhere than those of %2; nothing "
                             "was written"),
                   label, diskLabel));
        return refuseBackup("its partitions lie elsewhere");
    case RestoreCheck::Verdict::BackupDataElsewhere:
        report(say(Words::tr("%1: its description puts the data partition elsewhere than the disk's table does; "
                             "nothing was written"),
                   label));
        return refuseBackup("its description puts the data partition elsewhere");
    // Not refused here: the differences are listed first, and then `force` decides.
    case RestoreCheck::Verdict::MayBeOtherDisk:
    default:
        break;
    }
    // Said even though --force was given, because from here on the bounds of the data partition
    // rest on the backup's word and not on the disk's.
    if (check.dataAreaFromBackup())
        report(say(Words::tr("warning: %1 has no readable partition table: its data partition is taken to be "
                             "the backup's"),
                   diskLabel));
    // All differences are told before the refusal, so that the user can weigh them together before
    // giving --force.
    for (const restoreDifference_t& difference : check.differences())
        report(force ? say(Words::tr("warning: %1"), differenceWords(difference)) : differenceWords(difference));
    if (!check.differences().empty() && !force) {
        report(say(Words::tr("%1 may be of another disk: give --force to write it anyway; nothing was written"), label));
        return refuseBackup("it may be of another disk");
    }

    // Skipped when no package was given and no signature is required; the firmware partitions are
    // then written like the other areas.
    if (holdFirmware) {
        // A null package means that nothing can vouch for the backup's bytes. The policy can bring
        // this about by requiring signatures while no --package was given.
        if (check.holdFirmware(packagePath.empty() ? nullptr : &package, target.opened().raw(), disk.drive,
                               target.failureMark())
            != RestoreCheck::Verdict::Go) {
            failure = check.failure();
            report(say(Words::tr("%1 cannot be written: %2"), diskLabel,
                       VarnoSDK::printableUtf8Text(causeText(failure).toStdString())));
            return exitStatusForResult(-1);
        }
        // Each firmware partition is accounted for, since one left as it is means the disk will
        // not match the backup in full. What is written goes to standard output, what is left to
        // standard error.
        for (const firmwareArea_t& area : check.firmware()) {
            const std::string which = say(Words::tr("firmware partition %1 (%2)"),
                                          std::string(area.tag), blocksText(area.partition));
            if (area.vouched)
                std::printf("%s\n", say(Words::tr("%1: written, the backup holds the image of %2"), which,
                                        printable(packagePath))
                                        .c_str());
            else if (packagePath.empty())
                report(say(Words::tr("%1: left as it is, since signatures are required and no trusted signer "
                                     "vouched for the backup's bytes (give --package FILE with the package whose "
                                     "images it holds)"),
                           which));
            else
                report(say(Words::tr("%1: left as it is, since the backup's bytes are not the image of %2"), which,
                           printable(packagePath)));
        }
    }
    // Read after holdFirmware, so that what was decided about the firmware partitions comes before
    // the plan. It is a reference into `check`, which must live until the writes end.
    const std::vector<blockRange_t>& areas = check.plan();
    const std::string& name = check.diskName();
    // The ranges count blocks of 512 bytes: 2048 blocks are 1048576 bytes.
    const uint64_t bytes = blocksIn(areas) * 512;
    // Printed with --yes as well, so that a log shows which disk got which backup.
    std::printf("%s\n", say(Words::tr("%1: '%2'; %3, made %4 of '%5' (%6, firmware %7): %8 bytes of system areas "
                                      "to write, the data partition left as it is"),
                            diskLabel, printable(name), label, printable(backup.time), printable(backup.name),
                            printable(backup.mac), formatVersion(backup.firmware), std::to_string(bytes))
                            .c_str());
    // The questions and error messages may go out another way; without the flush they could appear
    // before the summary they refer to.
    std::fflush(stdout);
    if (!yes) {
        const AlertTexts question{QString(), QString(),
                                  Words::tr("Do you really want to restore the system areas of this disk from "
                                            "the backup made %1?")
                                      .arg(QString::fromStdString(printable(backup.time)))};
        const AlertTexts confirmation{
            QString(),
            Words::tr("You are about to overwrite the firmware, settings and partition table of '%1' with "
                      "those of the backup %2.")
                .arg(QString::fromStdString(printable(name)), QString::fromStdString(printable(from))),
            Words::tr("Press OK if you are sure you want to proceed.")};
        // A refused first question ends it: the second is then not asked. Up to here nothing has
        // been written.
        if (!ask(question, yesAnswers()) || !ask(confirmation, okAnswers())) {
            std::fprintf(stderr, "%s\n", say(Words::tr("Nothing was changed.")).c_str());
            // The cause Declined keeps the subcommand's callback from printing a failure line, as
            // the user's own answer needs no explanation.
            failure = {failureStep::kConfirm, failureCause_e::Declined, QString()};
            return kExitDeclined;
        }
    }

    OperationHistory::DiskIdentity identity = OperationHistory::driveIdentity(disk.drive);
    // The name and MAC address come from what the check found on the disk, and not from the
    // backup, which may differ under --force.
    identity.name = QString::fromStdString(name);
    identity.mac = QString::fromStdString(check.diskMac());
    OperationHistory::Start start;
    start.program = QStringLiteral("pellixctl");
    start.disk = identity;
    start.operation = QStringLiteral("restore");
    // The version found on the disk before the restore.
    start.diskVersion = check.diskVersion();
    // The backup takes the place of an update's package in the history. The path is made absolute,
    // as a relative one means nothing once the working directory is another.
    start.packageFile = QFileInfo(QString::fromStdString(from)).absoluteFilePath();
    start.packageVersion = backup.firmware;
    // The same inhibitor and history as an update's, around the writes.
    const std::unique_ptr<OperationRecord> record =
        beginRecord(start, QStringLiteral("Restoring the Pellix disk '%1' (%2) from a backup").arg(identity.name, identity.device));

    ProgressDisplay display(stdout, false);
    // Gives the time estimate its starting point and draws the empty bar. The status that follows
    // prints the line for 0 percent, which is why RestoreProgress starts with lastTenth at 0.
    display.setProgress(0);
    display.setStatus(say(Words::tr("Restoring")));
    // Passed along to be counted up, so that the failure message too can say how far the copy
    // came.
    uint64_t written = 0;
    // Reads from the sealed copy, the same bytes that were checked, and replaces `failure` with
    // the outcome, which on success is one that has not failed.
    failure = writeRestoreAreas(*sealed.image(), target.opened().raw(), disk.drive, areas,
                                RestoreProgress{display}, written);
    const bool ok = !failure.failed();
    // Ends the bar's line, so that the messages below start on a fresh one.
    display.finish();
    OperationHistory::End end;
    end.result = ok ? 0 : -1;
    end.words = ok ? QStringLiteral("Restore complete") : QStringLiteral("Restore failed");
    end.diskVersion = backup.firmware;
    end.failure = failure;
    // The record is closed on success and on failure alike, before either branch returns, so that
    // the history shows how the operation ended.
    record->end(end);
    // Unlike the refusals above, the disk may have been changed by now, hence the advice to run
    // the restore again and a status other than kExitBackup.
    if (!ok) {
        std::fprintf(stderr, "%s\n", say(Words::tr("Restore failed")).c_str());
        report(say(Words::tr("%1 did not take the backup after %2 bytes: it may hold part of it; run the restore again"),
                   diskLabel, std::to_string(written)));
        return kExitFailure;
    }
    std::printf("%s\n%s\n", say(Words::tr("Restore complete")).c_str(),
                say(Words::tr("%1 bytes written and read back; the data partition was left as it was."),
                    std::to_string(written))
                    .c_str());
    return kExitSuccess;
}

} // namespace

} // namespace pellixctl

using namespace pellixctl;

// Declares the subcommand and its options; nothing is restored until the command line is parsed
// and the callback runs. `options` and `exitStatus` are captured by reference and must outlive
// that parsing.
void addRestoreCommands(CLI::App& app, GlobalOptions& options, int& exitStatus)
{
    struct RestoreArgs {
        std::string disk;
        std::string from;
        bool yes = false;
        bool force = false;
        std::string package;
        TrustOptions trust;
    };
    // The options write into these fields when the command line is parsed, after this function has
    // returned. The callback holds a copy of the pointer, which keeps them alive until then.
    auto restore = std::make_shared<RestoreArgs>();
    auto* restoreCmd = app.add_subcommand(
        "restore", pellixctl::say(pellixctl::Words::tr("Write the system areas of a backup back to its disk (never the data partition)")));
    // Not marked as required: left out, it reaches restoreDisk as an empty name, and choosing the
    // disk is up to the code that opens it.
    restoreCmd->add_option("DISK", restore->disk, say(QCoreApplication::translate("Words", kDiskHelp)));
    // Being required, it is checked by the parser, so restoreDisk does not run without it.
    restoreCmd->add_option("--from", restore->from, pellixctl::say(pellixctl::Words::tr("The backup image (FILE.json must lie beside it)")))
        ->type_name("FILE")
        ->required();
    restoreCmd->add_option("--package", restore->package,
                           pellixctl::say(pellixctl::Words::tr("The update package whose images the backup's firmware partitions must be: only "
                                                               "those are written (where signatures are required, none without it)")))
        ->type_name("FILE");
    addTrustOptions(restoreCmd, restore->trust, false);
    restoreCmd->add_flag("-y,--yes", restore->yes, say(QCoreApplication::translate("Words", kYesHelp)));
    restoreCmd->add_flag("--force", restore->force,
                         pellixctl::say(pellixctl::Words::tr("Write a backup whose MAC address or unique ID differs from the disk's, or onto a disk "
                         "whose layout cannot be read")));
    // The exit statuses are spelled out as text here; a new or changed return in restoreDisk has
    // to be carried over by hand.
    restoreCmd->footer(pellixctl::say(pellixctl::Words::tr("The backup must be whole (its description present, its bytes those that were copied), "
                       "of a disk of the same size and layout, and its layout must pass the layout check. "
                       "Every chunk written is read back and compared. The data partition is never written, even "
                       "with --force: where it lies is read from the disk's own partition table, never from "
                       "the backup. Where the administrator requires signatures (RequireSignature=true), no byte "
                       "reaches a firmware partition (kernel, root file system, ConfLog, LogOn) unless a trusted "
                       "signer vouched for it: each is written only where the backup holds the image of the "
                       "package given with --package, which must verify; the others are left as they are.\n\n"
                       "Exit status:\n"
                       "  0  success\n"
                       "  1  writing failed part way (run the restore again)\n"
                       "  2  usage error (also: no --yes while standard input is not a terminal)\n"
                       "  3  a question was declined; nothing was changed\n"
                       "  4  no disk attached, or DISK names none or several\n"
                       "  5  the package given with --package is missing or unreadable\n"
                       "  7  the disk is busy: another program is updating it, or its lock cannot be taken\n"
                       "  8  the package's signature was refused\n"
                       "  9  the backup was refused: incomplete, damaged, of another disk, its layout is "
                       "damaged, or it would write into the disk's data partition; nothing was written\n"
                       "  11 the disk could not be opened\n")));
    // A callback returns nothing, so the status goes out through `exitStatus`.
    restoreCmd->callback([restore, &options, &exitStatus] {
        operationFailure_t failure;
        exitStatus = restoreDisk(options, restore->disk, restore->from, restore->yes, restore->force, restore->package,
                                 restore->trust, failure);
        // Whatever stopped it, the last line says where and why.
        if (failure.cause != failureCause_e::Declined)
            printFailure(operationKind_e::Restore, failure);
    });
}
