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
#include "updater/core/UpdaterRules.h"
#include "pellixctl/backup_file.h"
#include "pellixctl/operation_support.h"
#include "pellixctl/disk_report.h"
#include "pellixctl/exit_status.h"
#include "pellixctl/parse.h"
#include "pellixctl/progress_display.h"
#include "pellixctl/output.h"
#include "sdk/printable.h"

namespace pellixctl {

namespace {

using VarnoPellix::blockRange_t;


// True when both layouts hold the same roles at the same places. The loop looks only for the roles
// of the first, so the size comparison is what catches an additional role in the second.
bool sameRanges(const VarnoPellix::PellixDrive::layout_t& a, const VarnoPellix::PellixDrive::layout_t& b)
{
    if (a.size() != b.size())
        return false;
    for (const auto& [role, range] : a) {
        const auto it = b.find(role);
        if (it == b.end() || it->second.startBlock != range.startBlock || it->second.nbBlocks != range.nbBlocks)
            return false;
    }
    return true;
}

// Reduces a MAC address to its lower-case hexadecimal digits, so that 02-00-00-AB-CD-EF and
// 02:00:00:ab:cd:ef compare equal. The casts are needed because the character functions are
// undefined for negative char values.
std::string lowerMac(std::string mac)
{
    std::string out;
    for (char c : mac)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            out += char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Copies the areas from the backup image onto the disk's raw device, every chunk read back and
// compared. Stops at the first chunk that fails, with why (nothing failed otherwise).
operationFailure_t writeAreas(VarnoIODevice::BaseIODevice& image, VarnoIODevice::BaseIODevice& disk,
                              const VarnoScsiLib::spDriveInfo& drive, const std::vector<blockRange_t>& areas,
                              ProgressDisplay& display, uint64_t& written)
{
    // Taken before the first command goes to the disk, and handed to diskFailure with any write or
    // read that fails below.
    const uint64_t mark = commandFailureMark(drive);
    const QString step = failureStep::kRestore;
    // The base of the percentage. With no areas the loop never reaches the division, and the
    // function succeeds with `written` untouched.
    const uint64_t total = blocksIn(areas);
    std::vector<char> data(size_t(kBackupChunkBlocks) * 512);
    // Separate from `data`, so that the bytes read back are compared with what was meant to be
    // written.
    std::vector<char> back(data.size());
    uint64_t done = 0;
    int lastTenth = 0; // the first line is the status itself
    display.setProgress(0);
    display.setStatus(say(Words::tr("Restoring")));
    for (const blockRange_t& area : areas) {
        // There is no step in the loop header: `at` advances at the end of the body, once the
        // chunk has been written and compared.
        for (uint64_t at = area.startBlock; at < area.startBlock + area.nbBlocks;) {
            // The last chunk of an area is cut to what remains: with chunks of 4 blocks, an area
            // of 10 would go as 4, 4 and 2. The minimum is taken in 64 bits, and only the result,
            // no larger than a chunk, is narrowed.
            const uint32_t count = uint32_t(std::min<uint64_t>(kBackupChunkBlocks, area.startBlock + area.nbBlocks - at));
            uint32_t moved = 0;
            // The same block number serves the image and the disk, because the image has the
            // disk's full size and each area lies at its own place in it. A short transfer counts
            // as a failure, here and in both disk calls below.
            if (!image.readBlocks(at, count, data.data(), &moved) || moved != count)
                return {step, failureCause_e::FileError, QStringLiteral("the backup could not be read at block %1").arg(at)};
            if (!disk.writeBlocks(at, count, data.data(), &moved) || moved != count)
                return diskFailure(step, drive, mark);
            // Reading back into the second buffer catches a write that reported success but left
            // other bytes on the disk.
            if (!disk.readBlocks(at, count, back.data(), &moved) || moved != count)
                return diskFailure(step, drive, mark);
            if (std::memcmp(data.data(), back.data(), size_t(count) * 512) != 0) {
                // Names the first block that differs. If the chunk starts at block 2048 and byte
                // 1300 is the first difference, 1300 / 512 = 2 gives block 2050.
                const auto differs = std::mismatch(data.begin(), data.begin() + ptrdiff_t(count) * 512, back.begin());
                return {step, failureCause_e::ReadBackDiffers,
                        QStringLiteral("block %1").arg(at + uint64_t(differs.first - data.begin()) / 512)};
            }
            at += count;
            done += count;
            // Updated only after the comparison, so after a failure it holds the bytes confirmed.
            // The failed chunk is not counted, although part of it may be on the disk.
            written = done * 512;
            // Rounded down, so 100 appears only once the last block has been confirmed.
            const int percent = int(done * 100 / total);
            display.setProgress(percent);
            // A bar takes a new text with each chunk. Plain lines get one only when the tenth
            // changes: 10 % prints a line, 11 to 19 % print none, and nothing below 10 % follows
            // the opening status.
            if (display.drawsBar() || percent / 10 != lastTenth) {
                lastTenth = percent / 10;
                display.setStatus(say(Words::tr("Restoring (%1%)"), std::to_string(percent)));
            }
        }
    }
    // Reached only on success. After an early return the bar's line is still open, and restoreDisk
    // ends it before reporting.
    display.finish();
    // An empty failure stands for success; restoreDisk tests it with failed().
    return {};
}

// pellixctl restore: the system areas of the backup `from` onto the disk.
// Every way out after the usage checks leaves its record in `failure`.
int restoreDisk(const GlobalOptions& options, const std::string& diskName, const std::string& from, bool yes,
                bool force, operationFailure_t& failure)
{
    // The backup refused before anything was written; `why` is the record's detail.
    const auto refuseBackup = [&failure](const char* why) {
        // Records the refusal and returns the exit status in one step. The message for the user is
        // printed by the caller beforehand, since it is worded and translated separately from this
        // fixed detail.
        failure = {failureStep::kCheckBackup, failureCause_e::BackupRefused, QString::fromLatin1(why)};
        return kExitBackup;
    };
    if (!options.image.empty()) {
        report(say(Words::tr("restore writes an attached disk; to try it on an image, attach it with --emulate IMAGE")));
        return kExitUsage;
    }
    // Checked before the backup is read, so that a script without --yes fails at once and not
    // after the whole digest has been computed.
    if (!yes && ::isatty(STDIN_FILENO) != 1) {
        report(say(Words::tr("%1 asks for confirmation on a terminal and standard input is not one: "
                             "add --yes to go ahead without questions"),
                   std::string("restore")));
        return kExitUsage;
    }
    const std::unique_ptr<QCoreApplication> application = makeApplication();

    // The backup first: nothing is locked or asked before it is known to be whole.
    const std::string label = say(Words::tr("backup %1"), printable(from));
    BackupDescription backup;
    std::string why;
    // The description supplies the capacity, areas and digest that the checks below compare
    // against, so nothing can go on without it.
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
    struct stat st {};
    // The size must match exactly, so a longer file is refused as well as a shorter one. This
    // costs little and comes before the digest, which has to read all the copied areas.
    if (::stat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) != backup.capacity) {
        report(say(Words::tr("%1 is truncated or is not the image its description names (%2 bytes expected); "
                             "nothing was written"),
                   label, std::to_string(backup.capacity)));
        return refuseBackup("it is truncated");
    }
    // The smart pointer on the next line takes over the device. The raw pointer is kept only to
    // ask for lastError() if the open fails, and must not be deleted.
    auto* imageFile = new VarnoIODevice::FileIODevice(from, 512);
    const VarnoIODevice::spBaseIODevice image(imageFile);
    VarnoPellix::PellixDrive imageModel(image);
    if (const VarnoPellix::pellixResult_t opened = imageModel.openDevice(); !opened) {
        report(say(Words::tr("%1 does not hold a readable Pellix layout: %2; nothing was written"), label,
                   describeImageOpenFailure(opened.error, imageFile->lastError())));
        return refuseBackup("it holds no readable Pellix layout");
    }
    // Closes the image model on each of the many returns below. It is created only after the open
    // has succeeded, and it is destroyed before the model it refers to.
    struct ImageCloser {
        VarnoPellix::PellixDrive& model;
        ~ImageCloser() { model.closeDevice(); }
    } imageCloser{imageModel};
    // A layout that can be read may still be damaged. It is refused here whatever --force says,
    // because the partition positions used further down come from it.
    if (!imageModel.isLayoutSound()) {
        report(say(Words::tr("%1: %2 Nothing was written."), label,
                   describeLayoutDamage(imageModel.getLayoutDamage()).toStdString()));
        // Filled in by hand because refuseBackup takes only a fixed text, while this detail
        // describes the damage found.
        failure = {failureStep::kCheckBackup, failureCause_e::BackupRefused,
                   QStringLiteral("its layout is damaged: ") + describeLayoutCollision(imageModel.getLayoutDamage())};
        return kExitBackup;
    }
    std::string digest;
    // Covers all areas of the description, including any that are left out of the writing later,
    // since the digest was made over everything that was copied.
    if (!digestAreas(*image, backup.areas, digest) || digest != backup.sha256) {
        report(say(Words::tr("%1 is damaged: its bytes are not those that were copied; nothing was written"), label));
        return refuseBackup("its bytes are not those that were copied");
    }

    WholeDisk target;
    // A nonzero status means the disk could not be taken, and `target` then holds the reason. Once
    // opened, it has to stay in scope until the writes are over, because `disk`, `model` and `raw`
    // are references into it.
    if (const int status = target.open(options, diskName, Words::tr("%1 cannot be written: %2"), exitStatusForResult(-1))) {
        failure = target.failure();
        return status;
    }
    const AttachedDisk& disk = target.disk();
    const std::string& diskLabel = target.label();
    // Kept and not acted on yet: a disk whose layout cannot be read is still accepted further
    // down, but then needs --force.
    const VarnoPellix::pellixResult_t diskOpened = target.opened().layoutRead();
    VarnoPellix::PellixDrive& model = target.opened().model();
    VarnoIODevice::BaseIODevice& raw = target.opened().raw();
    // Starts at 0 so that the message has a defined number to show when the size cannot be read.
    uint64_t size = 0;
    if (!raw.getSize(size) || size != backup.capacity) {
        report(say(Words::tr("%1 is of another disk: %2 holds %3 bytes, the backup %4; nothing was written"), label,
                   diskLabel, std::to_string(size), std::to_string(backup.capacity)));
        return refuseBackup("it is of a disk of another size");
    }
    // Where the owner's files are is the disk's word as it reads now, never the backup's: a
    // backup's table is a file anyone can write, and its digest anyone can recompute.
    DiskDataArea dataArea;
    const bool dataKnown = readDiskDataArea(raw, dataArea);
    if (!dataKnown) {
        // Without a partition table the position of the data partition would be a guess, so the
        // user has to accept the backup's word for it explicitly.
        if (!force) {
            report(say(Words::tr("%1 has no readable partition table, so nothing says where its data partition "
                                 "lies: give --force to take it from the backup; nothing was written"),
                       diskLabel));
            failure = {failureStep::kLayout, failureCause_e::DiskUnreadable,
                       QStringLiteral("no readable partition table")};
            return kExitBackup;
        }
        // The fallback takes the partDos6 range of the backup's layout. If the backup has no such
        // entry, `data` stays as it was.
        const auto data = imageModel.getLayout().find(VarnoPellix::partDos6);
        if (data != imageModel.getLayout().end())
            dataArea.data = {data->second.startBlock, data->second.nbBlocks};
        // `kept` is what areasLess later removes from the areas to write, so it must be set here
        // along with `data`.
        dataArea.kept = {dataArea.data};
        report(say(Words::tr("warning: %1 has no readable partition table: its data partition is taken to be "
                             "the backup's"),
                   diskLabel));
    }
    // An empty answer means there is no objection. This check also applies when the data area was
    // just taken from the backup, and --force does not lift it.
    if (const std::string refusal = restoreRefusal(imageModel.getLayoutFacts(), dataArea); !refusal.empty()) {
        report(say(Words::tr("%1 would write into the data partition of %2: %3; nothing was written"), label,
                   diskLabel, refusal));
        return refuseBackup("it would write into the disk's data partition");
    }
    // A disk whose layout no longer reads is what a restore is for, but then nothing says it is
    // the disk of the backup.
    std::vector<std::string> differences;
    std::string name, mac;
    // Partitions that lie elsewhere are refused outright, because the backup's blocks would land
    // in the wrong places. A different or unreadable identity is only collected as a difference,
    // which --force can override.
    if (diskOpened) {
        if (!sameRanges(model.getLayout(), imageModel.getLayout())) {
            report(say(Words::tr("%1 is of another disk: its partitions lie elsewhere than those of %2; nothing "
                                 "was written"),
                       label, diskLabel));
            return refuseBackup("its partitions lie elsewhere");
        }
        // The name is read first, so it may be known even when the MAC address is not. Both stay
        // empty when the layout could not be read, and the messages and the history entry below
        // then show them empty.
        if (!model.getName(name) || !model.getMACAddress(mac))
            differences.push_back(
                say(Words::tr("the disk's own record cannot be read, so nothing says it is the disk of the backup")));
        else if (lowerMac(mac) != lowerMac(backup.mac))
            differences.push_back(say(Words::tr("MAC address %1 on the disk, %2 in the backup"), printable(mac),
                                      printable(backup.mac)));
    } else {
        // This alone fills the list, so a disk with an unreadable layout is never written without
        // --force.
        differences.push_back(
            say(Words::tr("the disk's own layout cannot be read, so nothing says it is the disk of the backup")));
    }
    // Compared only when both sides have an ID; a missing one is not held against the backup.
    if (!disk.uniqueID.empty() && !backup.uniqueID.empty() && disk.uniqueID != backup.uniqueID)
        differences.push_back(say(Words::tr("unique ID %1 on the disk, %2 in the backup"), printable(disk.uniqueID),
                                  printable(backup.uniqueID)));
    // Every difference is shown before the decision, as a warning if --force lets the restore go
    // on and as a reason if it does not.
    for (const std::string& difference : differences)
        report(force ? say(Words::tr("warning: %1"), difference) : difference);
    // --force lifts this refusal and the one for a missing partition table. It does not lift the
    // checks of size, digest, layout soundness, partition positions or the data partition.
    if (!differences.empty() && !force) {
        report(say(Words::tr("%1 may be of another disk: give --force to write it anyway; nothing was written"), label));
        return refuseBackup("it may be of another disk");
    }

    // Whatever the backup holds of the data partition (a whole-disk backup holds all of it) is
    // left out.
    const std::vector<blockRange_t> areas = areasLess(backup.areas, dataArea.kept);
    // Counted after the data partition has been taken out, so the user is told what will really be
    // written.
    const uint64_t bytes = blocksIn(areas) * 512;
    std::printf("%s\n", say(Words::tr("%1: '%2'; %3, made %4 of '%5' (%6, firmware %7): %8 bytes of system areas "
                                      "to write, the data partition left as it is"),
                            diskLabel, printable(name), label, printable(backup.time), printable(backup.name),
                            printable(backup.mac), formatVersion(backup.firmware), std::to_string(bytes))
                            .c_str());
    // Flushed so that the summary is on screen before the questions, which may be written another
    // way.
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
        // Both questions must be accepted, and the second is not asked once the first has been
        // declined. Up to this point nothing has been written, so declining leaves the disk as it
        // was.
        if (!ask(question, yesAnswers()) || !ask(confirmation, okAnswers())) {
            std::fprintf(stderr, "%s\n", say(Words::tr("Nothing was changed.")).c_str());
            failure = {failureStep::kConfirm, failureCause_e::Declined, QString()};
            return kExitDeclined;
        }
    }

    OperationHistory::DiskIdentity identity = OperationHistory::driveIdentity(disk.drive);
    // Overrides the name and MAC address with those read from the disk itself; the backup's are
    // not used, since the entry is about the disk being written.
    identity.name = QString::fromStdString(name);
    identity.mac = QString::fromStdString(mac);
    OperationHistory::Start start;
    start.program = QStringLiteral("pellixctl");
    start.disk = identity;
    start.operation = QStringLiteral("restore");
    uint8_t version = 255;
    // Set back to 255 in case the failed call left something in the variable. A disk whose layout
    // did not open is not asked at all and keeps 255.
    if (diskOpened && !model.getVersion(&version))
        version = 255; // not known
    start.diskVersion = version;
    // Made absolute so that the entry still names the file when read from another working
    // directory.
    start.packageFile = QFileInfo(QString::fromStdString(from)).absoluteFilePath();
    start.packageVersion = backup.firmware;
    // The same inhibitor and history as an update's, around the writes.
    const std::unique_ptr<OperationRecord> record =
        beginRecord(start, QStringLiteral("Restoring the Pellix disk '%1' (%2) from a backup").arg(identity.name, identity.device));

    // Opens the image for the block reads of writeAreas and must stay in scope until they are
    // done.
    VarnoIODevice::DeviceOpener imageOpen(*image);
    // Without JSON, so this shows a bar on a terminal and plain lines elsewhere.
    ProgressDisplay display(stdout, false);
    uint64_t written = 0;
    // Set on success as well, to an empty failure. If the image cannot be opened, writeAreas is
    // not called and `written` stays 0.
    failure =
        imageOpen.opened() ? writeAreas(*image, raw, disk.drive, areas, display, written)
                           : operationFailure_t{failureStep::kRestore, failureCause_e::FileError,
                                                QStringLiteral("the backup could not be opened")};
    const bool ok = !failure.failed();
    OperationHistory::End end;
    end.result = ok ? 0 : -1;
    end.words = ok ? QStringLiteral("Restore complete") : QStringLiteral("Restore failed");
    end.diskVersion = backup.firmware;
    end.failure = failure;
    // The record is closed on both outcomes, before the result is printed and before the function
    // returns.
    record->end(end);
    if (!ok) {
        // Ends a bar's line that writeAreas left open when it stopped early, so the error text
        // starts on a line of its own.
        display.finish();
        std::fprintf(stderr, "%s\n", say(Words::tr("Restore failed")).c_str());
        // The number counts only bytes that were read back and matched. A new run starts from the
        // first area again, since no position is saved.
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

// Registers the restore subcommand with its options; the work itself happens in the callback, when
// the command line is parsed.
void addRestoreCommands(CLI::App& app, GlobalOptions& options, int& exitStatus)
{
    struct RestoreArgs {
        std::string disk;
        std::string from;
        bool yes = false;
        bool force = false;
    };
    // Shared because parsing happens after this function has returned: the options write into this
    // object, and the callback's copy of the pointer keeps it alive. `options` and `exitStatus`
    // are captured by reference, so the caller must keep them alive until then.
    auto restore = std::make_shared<RestoreArgs>();
    auto* restoreCmd = app.add_subcommand(
        "restore", pellixctl::say(pellixctl::Words::tr("Write the system areas of a backup back to its disk (never the data partition)")));
    restoreCmd->add_option("DISK", restore->disk, say(QCoreApplication::translate("Words", kDiskHelp)));
    restoreCmd->add_option("--from", restore->from, pellixctl::say(pellixctl::Words::tr("The backup image (FILE.json must lie beside it)")))
        ->type_name("FILE")
        ->required();
    restoreCmd->add_flag("-y,--yes", restore->yes, say(QCoreApplication::translate("Words", kYesHelp)));
    restoreCmd->add_flag("--force", restore->force,
                         pellixctl::say(pellixctl::Words::tr("Write a backup whose MAC address or unique ID differs from the disk's, or onto a disk "
                         "whose layout cannot be read")));
    restoreCmd->footer(pellixctl::say(pellixctl::Words::tr("The backup must be whole (its description present, its bytes those that were copied), "
                       "of a disk of the same size and layout, and its layout must pass the layout check. "
                       "Every chunk written is read back and compared. The data partition is never written, even "
                       "with --force: where it lies is read from the disk's own partition table, never from "
                       "the backup.\n\n"
                       "Exit status:\n"
                       "  0  success\n"
                       "  1  writing failed part way (run the restore again)\n"
                       "  2  usage error (also: no --yes while standard input is not a terminal)\n"
                       "  3  a question was declined; nothing was changed\n"
                       "  4  no disk attached, or DISK names none or several\n"
                       "  7  the disk is busy: another program is updating it, or its lock cannot be taken\n"
                       "  9  the backup was refused: incomplete, damaged, of another disk, its layout is "
                       "damaged, or it would write into the disk's data partition; nothing was written\n"
                       "  11 the disk could not be opened\n")));
    restoreCmd->callback([restore, &options, &exitStatus] {
        operationFailure_t failure;
        // Only a declined question skips printFailure. After a success or a usage error it is
        // called too, with `failure` empty.
        exitStatus = restoreDisk(options, restore->disk, restore->from, restore->yes, restore->force, failure);
        // Whatever stopped it, the last line says where and why.
        if (failure.cause != failureCause_e::Declined)
            printFailure(operationKind_e::Restore, failure);
    });
}
