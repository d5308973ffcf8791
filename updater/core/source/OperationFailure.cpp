/*
 * Turns a failed disk operation into a record of step, cause and detail, and turns that record
 * into words for the user. An operation such as verifyDisk takes commandFailureMark before it
 * touches the drive and hands the mark back when something fails, so that diskFailure can tell a
 * command that failed during the operation from an older one. writeFailure and openFailure first
 * settle the cases where the cause lies elsewhere and leave the rest to diskFailure.
 * failureSentence then joins the texts for the step, the cause and the advice. Nothing is stored
 * here: the failure count and the last access error are asked of VarnoScsiLib each time.
 */
#include "updater/core/OperationFailure.h"

#include <cerrno>
#include <cstring>

#include <QCoreApplication>

#include "package/PackageFormat.h"
#include "updater/core/UpdaterRules.h"

namespace {

// One row of the table that causeName and causeFromName both search, so a name written by one is
// read back by the other. The name points at a string literal, which lives as long as the program.
struct CauseName {
    // A cause without a row gets an empty name and cannot be read back. The compiler does not
    // check this, so a new cause needs its row added by hand. None has no row on purpose of the
    // lookups: it is what an unmatched name yields.
    failureCause_e cause;
    const char* name;
};

// The names are the record's interface to scripts and to the history: never renamed.
constexpr CauseName kCauseNames[] = {
    {failureCause_e::Unplugged, "unplugged"},
    {failureCause_e::NotAnswering, "not-answering"},
    {failureCause_e::CommandFailed, "command-failed"},
    {failureCause_e::ReadBackDiffers, "read-back-differs"},
    {failureCause_e::ImageDamaged, "image-damaged"},
    {failureCause_e::ImageTooLarge, "image-too-large"},
    {failureCause_e::Busy, "busy"},
    {failureCause_e::Unlockable, "unlockable"},
    {failureCause_e::LayoutDamaged, "layout-damaged"},
    {failureCause_e::SignatureRefused, "signature-refused"},
    {failureCause_e::PackageMissing, "package-missing"},
    {failureCause_e::Declined, "declined"},
    {failureCause_e::DiskUnreadable, "disk-unreadable"},
    {failureCause_e::AccessDenied, "access-denied"},
    {failureCause_e::DiskError, "disk-error"},
    {failureCause_e::BackupRefused, "backup-refused"},
    {failureCause_e::FileError, "file-error"},
    {failureCause_e::ReadsDisagree, "reads-disagree"},
};

// Pads to two digits so that codes line up with the way SCSI tables print them: 5 gives "0x05" and
// 17 gives "0x11". The digits come out in lower case.
QString hexByte(uint8_t value)
{
    return QStringLiteral("0x%1").arg(value, 2, 16, QLatin1Char('0'));
}

} // namespace

// Searches the table in order and gives an empty string for None, or for a value that has no row.
QString causeName(failureCause_e cause)
{
    for (const CauseName& entry : kCauseNames)
        if (entry.cause == cause)
            return QString::fromLatin1(entry.name);
    return QString();
}

// The comparison is exact and case-sensitive: "busy" gives Busy, while "Busy" or an empty string
// gives None. A caller therefore cannot tell an unknown name from the absence of a cause by the
// result alone.
failureCause_e causeFromName(const QString& name)
{
    for (const CauseName& entry : kCauseNames)
        if (name == QLatin1String(entry.name))
            return entry.cause;
    return failureCause_e::None;
}

// Tells whether a failure at this step came before anything was written, which adviceText turns
// into a promise to the user that the disk is untouched. A step that is not listed answers false,
// so forgetting a new early step only loses that sentence, while listing a step that runs after a
// write would make the promise untrue.
bool beforeFirstWrite(const QString& step)
{
    using namespace failureStep;
    // Any step with the "check:" prefix counts, whatever image follows it. This holds only as long
    // as an operation that writes checks its images before its first write.
    return step == kLock || step == kPackage || step == kSignature || step == kOpen || step == kLayout
           || step == kConfirm || step == kCheckBackup || step.startsWith(QLatin1String("check:"));
}

// Translates one failed SCSI command into a record. The failure's code picks the cause, and the
// detail is filled only from fields that carry a reason, so it can stay empty.
operationFailure_t commandFailure(const QString& step, const VarnoScsiLib::ScsiCommandFailure& failure)
{
    using VarnoScsiLib::ScsiCommandFailure;
    // CommandFailed is the starting value, and the branches below replace it only when they know
    // better. A rejection for a reason other than access, a failure of the kind Other and the code
    // None all keep it.
    operationFailure_t record{step, failureCause_e::CommandFailed, QString()};
    switch (failure.code) {
    case ScsiCommandFailure::Unplugged:
        record.cause = failureCause_e::Unplugged;
        break;
    case ScsiCommandFailure::NotAnswering:
        record.cause = failureCause_e::NotAnswering;
        break;
    case ScsiCommandFailure::Rejected:
        // The system refused the command for this user (a node opened without write access,
        // a command that needs a capability): nothing is wrong with the disk.
        if (failure.sysError == EACCES || failure.sysError == EPERM)
            record.cause = failureCause_e::AccessDenied;
        // Applies to every rejection with an error number, not just the access ones. EACCES, for
        // instance, gives the system's text for a denied permission, which diskFailure later puts
        // after the node's name. strerror answers in the local 8-bit encoding, hence the
        // conversion.
        if (failure.sysError != 0)
            record.detail = QString::fromLocal8Bit(std::strerror(failure.sysError));
        break;
    case ScsiCommandFailure::Other:
        // The drive's own sense data is preferred, because it says more than the transport's
        // status. Sense key 3 with ASC 0x11 and ASCQ 0 becomes "sense key 0x03, ASC 0x11, ASCQ
        // 0x00". Without sense data and with both status values zero, the detail stays empty.
        if (failure.hasSense)
            record.detail = QStringLiteral("sense key %1, ASC %2, ASCQ %3")
                                .arg(hexByte(failure.senseKey), hexByte(failure.asc), hexByte(failure.ascq));
        else if (failure.hostStatus != 0 || failure.driverStatus != 0)
            // What the kernel said of a command that came back without the drive's reason.
            record.detail = QStringLiteral("host status %1, driver status %2")
                                .arg(hexByte(uint8_t(failure.hostStatus)), hexByte(uint8_t(failure.driverStatus)));
        break;
    case ScsiCommandFailure::None:
        break;
    }
    return record;
}

// Take the mark before the first command of an operation and pass the same value to the functions
// below. They compare it with the later count: with a mark of 3, a count still at 3 means no new
// failure, and a count of 4 means one.
uint64_t commandFailureMark(const VarnoScsiLib::spDriveInfo& drive)
{
    const VarnoScsiLib::spScsiService service = VarnoScsiLib::GetDriveService(drive);
    // Without a service no commands can be counted, so the mark is 0, the lowest value a count can
    // be compared with.
    return service ? service->CommandFailureCount() : 0;
}

namespace {

// The latest command of `drive` that failed after `mark`, if one did.
bool failedSince(const VarnoScsiLib::spDriveInfo& drive, uint64_t mark, VarnoScsiLib::ScsiCommandFailure& latest)
{
    // Fetches the count and the latest failure in one call. If several commands failed after the
    // mark, it is the last one that gets reported. Without a service the answer is false and
    // `latest` is not touched.
    const VarnoScsiLib::spScsiService service = VarnoScsiLib::GetDriveService(drive);
    return service && service->CommandFailureCount(&latest) > mark;
}

} // namespace

// Finds the reason for a failure from what the drive has recorded, in order of preference: a
// command that failed after the mark, then an access error, then a bare CommandFailed. It always
// returns a failure, so call it only once something is known to have failed.
operationFailure_t diskFailure(const QString& step, const VarnoScsiLib::spDriveInfo& drive, uint64_t mark)
{
    // Without a drive there is no service and no node to ask, so only the general cause can be
    // given.
    if (!drive)
        return {step, failureCause_e::DiskError, QString()};
    VarnoScsiLib::ScsiCommandFailure latest;
    if (failedSince(drive, mark, latest)) {
        operationFailure_t record = commandFailure(step, latest);
        // Access is granted per node: the advice is about that node.
        if (record.cause == failureCause_e::AccessDenied) {
            // The lock's path is tried first and the drive entry's device name stands in when that
            // is empty. For the node /dev/sdb the detail then reads "/dev/sdb: " followed by the
            // system's error text. If neither gives a name, the error text stays alone.
            std::string node = DiskLock::pathFor(drive);
            if (node.empty() && drive->entry)
                node = drive->entry->GetDeviceName();
            if (!node.empty())
                record.detail = QString::fromStdString(node) + QStringLiteral(": ") + record.detail;
        }
        return record;
    }
    // Refused before any command was sent: the drive's node would not open.
    const VarnoScsiLib::ScsiAccessError access = VarnoScsiLib::GetLastAccessError(drive);
    // A missing device is reported as unplugged, so that the advice is to plug it in and not to
    // suspect the disk.
    if (access.code == VarnoScsiLib::ScsiAccessError::NoDevice)
        return {step, failureCause_e::Unplugged, QString()};
    if (access.code == VarnoScsiLib::ScsiAccessError::PermissionDenied)
        return {step, failureCause_e::AccessDenied, QString::fromStdString(access.node)};
    // Nothing recorded explains the failure, so the detail is left empty. verifyDisk relies on
    // that: it fills an empty detail with the number of the block where its read failed.
    return {step, failureCause_e::CommandFailed, QString()};
}

// Turns the outcome of a checked write into a record. Call it only for a write that failed: even
// verifyError_e::None ends in diskFailure, which returns a failure whatever it finds.
operationFailure_t writeFailure(const QString& step, const VarnoIODevice::writeCheck_t& written, uint64_t areaStart,
                                const QString& record, const VarnoScsiLib::spDriveInfo& drive, uint64_t mark)
{
    using VarnoIODevice::verifyError_e;
    // written.block counts from the start of the area, so adding areaStart gives the block on the
    // whole disk. With areaStart 2048 and block 5 the text is "block 2053", and a record name, if
    // there is one, goes in front with a comma.
    const QString where = (record.isEmpty() ? QString() : record + QStringLiteral(", "))
                          + QStringLiteral("block %1").arg(areaStart + written.block);
    switch (written.error) {
    // Here the commands succeeded and only the data was wrong, so the drive has no failed command
    // to explain it. The cause comes from the comparison itself, and the position is the useful
    // detail.
    case verifyError_e::ReadBackDiffers:
        return {step, failureCause_e::ReadBackDiffers, where};
    // This case and OthersChanged share one cause, because the advice is the same: suspect the
    // cable or adapter. Only the ending of the detail tells whether the reads disagreed before the
    // write or in the data beside it.
    case verifyError_e::ReadsDisagree:
        return {step, failureCause_e::ReadsDisagree, where + QStringLiteral(", before writing")};
    case verifyError_e::OthersChanged:
        return {step, failureCause_e::ReadsDisagree, where + QStringLiteral(", beside what was written")};
    // A command failed, so what the drive recorded since the mark says more than the position, and
    // diskFailure looks it up.
    case verifyError_e::WriteFailed:
    case verifyError_e::ReadFailed:
    case verifyError_e::None:
        break;
    }
    return diskFailure(step, drive, mark);
}

// Tells whether the drive itself explains a failure, by the same signs that diskFailure looks for:
// a command failed after the mark, or the last access error says the device is gone or access was
// denied. The mark limits only the counted commands; the access error is taken as last reported.
bool diskFailedSince(const VarnoScsiLib::spDriveInfo& drive, uint64_t mark)
{
    // With no drive there is nothing to blame on it, so openFailure goes on to report why the
    // opening failed.
    if (!drive)
        return false;
    VarnoScsiLib::ScsiCommandFailure latest;
    const VarnoScsiLib::ScsiAccessError::Code access = VarnoScsiLib::GetLastAccessError(drive).code;
    return failedSince(drive, mark, latest) || access == VarnoScsiLib::ScsiAccessError::NoDevice
           || access == VarnoScsiLib::ScsiAccessError::PermissionDenied;
}

// Asks diskFailedSince first because a drive that vanished halfway also makes the map or the
// partition table unreadable, and the user would then be told that it is not a Pellix disk. Since
// both functions look for the same signs, diskFailure has a specific reason to give when it is
// called from here.
operationFailure_t openFailure(const VarnoScsiLib::spDriveInfo& drive, VarnoPellix::openFailure_e why, uint64_t mark)
{
    // A drive that went away or refused a command is the reason, whatever read failed then.
    if (diskFailedSince(drive, mark))
        return diskFailure(failureStep::kOpen, drive, mark);
    // The drive answered, so its contents are the problem, and `why` names the part that could not
    // be used.
    return {failureStep::kOpen, failureCause_e::DiskUnreadable, QString::fromStdString(describeOpenFailure(why))};
}

operationFailure_t layoutFailure(const VarnoPellix::layoutDamage_t& damage)
{
    return {failureStep::kLayout, failureCause_e::LayoutDamaged, describeLayoutCollision(damage)};
}

// Maps the outcome of taking the lock to a record at the lock step. Locked gives a default record,
// with no step, cause or detail filled in. Busy carries no detail, since the cause says it all.
operationFailure_t lockFailure(DiskLock::Result result, const std::string& path, const std::string& problem)
{
    switch (result) {
    case DiskLock::Result::Locked:
        break;
    case DiskLock::Result::Busy:
        return {failureStep::kLock, failureCause_e::Busy, QString()};
    case DiskLock::Result::Unlockable:
        // An empty path means that there was no node to lock, so a fixed text replaces `problem`.
        // With a path, `problem` is passed on as it stands.
        return {failureStep::kLock, failureCause_e::Unlockable,
                QString::fromStdString(path.empty() ? std::string("nothing stands for it") : problem)};
    }
    return {};
}

// Serves both an image that does not open and one that fails while being decompressed. verifyDisk
// passes a "check:" step even when the damage shows up during the comparison, so the user reads
// that the image was being checked and not that the disk was being read.
operationFailure_t imageDamaged(const QString& step, packageError_t reason)
{
    return {step, failureCause_e::ImageDamaged, QString::fromStdString(describePackageError(reason))};
}

// Gives fixed words that are not translated, unlike the subjects failureSentence uses. Update
// leaves the switch and shares the last return, which also covers a value outside the enumeration.
QString operationName(operationKind_e kind)
{
    switch (kind) {
    case operationKind_e::Reset: return QStringLiteral("reset");
    case operationKind_e::Restore: return QStringLiteral("restore");
    case operationKind_e::Backup: return QStringLiteral("backup");
    case operationKind_e::Verify: return QStringLiteral("verify");
    case operationKind_e::Update: break;
    }
    return QStringLiteral("update");
}

// The phrases follow "stopped" in failureSentence's sentence, so each starts in lower case and has
// no full stop. The context and the text are repeated as literals in each call because Qt's
// lupdate collects translatable strings from the source and cannot follow variables.
QString failureStepText(const QString& step)
{
    using namespace failureStep;
    // The number given to mid() is the length of the prefix with its colon: 6 for "check:" and
    // "write:", 7 for "verify:". The step "verify:abc" thus becomes "while reading abc back".
    if (step.startsWith(QLatin1String("check:")))
        return QCoreApplication::translate("cPellixUpdater", "while checking the image %1").arg(step.mid(6));
    if (step.startsWith(QLatin1String("write:")))
        return QCoreApplication::translate("cPellixUpdater", "while writing %1").arg(step.mid(6));
    if (step.startsWith(QLatin1String("verify:")))
        return QCoreApplication::translate("cPellixUpdater", "while reading %1 back").arg(step.mid(7));
    if (step == kLock)
        return QCoreApplication::translate("cPellixUpdater", "before it began, at the disk's lock");
    if (step == kPackage)
        return QCoreApplication::translate("cPellixUpdater", "before it began, at the update package");
    if (step == kSignature)
        return QCoreApplication::translate("cPellixUpdater", "before it began, at the package's signature");
    if (step == kOpen)
        return QCoreApplication::translate("cPellixUpdater", "while opening the disk");
    if (step == kLayout)
        return QCoreApplication::translate("cPellixUpdater", "while checking the disk's layout");
    if (step == kConfirm)
        return QCoreApplication::translate("cPellixUpdater", "before it began, at the confirmation");
    if (step == kVersion)
        return QCoreApplication::translate("cPellixUpdater", "while recording the new version");
    if (step == kUsers)
        return QCoreApplication::translate("cPellixUpdater", "while clearing the users list");
    if (step == kNetwork)
        return QCoreApplication::translate("cPellixUpdater", "while writing the network settings");
    if (step == kName)
        return QCoreApplication::translate("cPellixUpdater", "while writing the device name");
    if (step == kRestore)
        return QCoreApplication::translate("cPellixUpdater", "while writing the backup to the disk");
    if (step == kBackup)
        return QCoreApplication::translate("cPellixUpdater", "while reading the disk");
    if (step == kCheckBackup)
        return QCoreApplication::translate("cPellixUpdater", "before it began, at the backup");
    // A step without a phrase of its own is shown by its raw name, so that a new or unknown step
    // still appears in the message.
    return QCoreApplication::translate("cPellixUpdater", "at the step %1").arg(step);
}

namespace {

QString stepText(const QString& step)
{
    return failureStepText(step);
}

// Adds the detail in brackets, and leaves no empty brackets when there is none. Both strings go
// into one arg() call, which replaces the markers in a single pass, so a "%1" inside a text from
// elsewhere is not taken for a marker.
QString withDetail(const QString& text, const QString& detail)
{
    return detail.isEmpty() ? text : QStringLiteral("%1 (%2)").arg(text, detail);
}

// What to do next, for `kind` (the object of "run ... again").
QString adviceText(operationKind_e kind, const operationFailure_t& failure)
{
    // Worded as the object of a sentence, in lower case, and translated apart from
    // failureSentence's subjects, because a language may need another form of the word here.
    QString again;
    switch (kind) {
    case operationKind_e::Update: again = QCoreApplication::translate("cPellixUpdater", "the update"); break;
    case operationKind_e::Reset: again = QCoreApplication::translate("cPellixUpdater", "the reset"); break;
    case operationKind_e::Restore: again = QCoreApplication::translate("cPellixUpdater", "the restore"); break;
    case operationKind_e::Backup: again = QCoreApplication::translate("cPellixUpdater", "the backup"); break;
    case operationKind_e::Verify: again = QCoreApplication::translate("cPellixUpdater", "the verification"); break;
    }
    QString advice;
    // Picks the advice by cause alone. Declined and None leave it empty, which the code after the
    // switch takes into account.
    switch (failure.cause) {
    case failureCause_e::Unplugged:
        advice = QCoreApplication::translate("cPellixUpdater", "Plug the disk in and run %1 again.").arg(again);
        break;
    case failureCause_e::NotAnswering:
        advice = QCoreApplication::translate("cPellixUpdater", "Unplug the disk, plug it in again and run %1 again.").arg(again);
        break;
    case failureCause_e::CommandFailed:
    case failureCause_e::ReadBackDiffers:
    case failureCause_e::DiskError:
        advice = QCoreApplication::translate("cPellixUpdater", "Run %1 again; should it fail again, the disk may be failing.").arg(again);
        break;
    case failureCause_e::ImageDamaged:
        advice = QCoreApplication::translate("cPellixUpdater", "Get the update package again: this copy is damaged.");
        break;
    case failureCause_e::ImageTooLarge:
        advice = QCoreApplication::translate("cPellixUpdater", "This package is not made for this disk.");
        break;
    case failureCause_e::Busy:
        advice = QCoreApplication::translate("cPellixUpdater", "Wait until the other program has finished, then try again.");
        break;
    case failureCause_e::Unlockable:
        advice = QCoreApplication::translate("cPellixUpdater", "Without its lock another program could write to the disk at the same time.");
        break;
    case failureCause_e::LayoutDamaged:
        advice = QCoreApplication::translate("cPellixUpdater", "This disk cannot be written safely.");
        break;
    case failureCause_e::SignatureRefused:
        advice = QCoreApplication::translate("cPellixUpdater", "Use a package signed by a trusted signer.");
        break;
    case failureCause_e::PackageMissing:
        advice = QCoreApplication::translate("cPellixUpdater", "Give an update package that opens.");
        break;
    case failureCause_e::DiskUnreadable:
        advice = QCoreApplication::translate("cPellixUpdater", "Check that it is a Pellix disk.");
        break;
    case failureCause_e::AccessDenied:
        advice = QCoreApplication::translate("cPellixUpdater", "To get access, install the Pellix access rule (the "
                                             "pellix-updater package installs it, the window offers it at start), join "
                                             "the group that owns the disk's node (usually \"disk\"), or run the "
                                             "command with sudo.");
        break;
    case failureCause_e::BackupRefused:
        advice = QCoreApplication::translate("cPellixUpdater", "Restore a whole backup made of this disk.");
        break;
    case failureCause_e::FileError:
        advice = QCoreApplication::translate("cPellixUpdater", "Make room or choose another place for the file, then run %1 again.").arg(again);
        break;
    case failureCause_e::ReadsDisagree:
        advice = QCoreApplication::translate("cPellixUpdater", "Check the disk's cable and adapter (try another port), then run %1 again.").arg(again);
        break;
    case failureCause_e::Declined:
    case failureCause_e::None:
        break;
    }
    // A copy or a comparison writes nothing to the disk at any step: saying so would tell nothing.
    const bool untouched = beforeFirstWrite(failure.step) && kind != operationKind_e::Backup
                           && kind != operationKind_e::Verify;
    // Must come before the test on `untouched`: a question declined at an early step would
    // otherwise be answered with the longer sentence about the disk. It also holds for a backup or
    // a verification.
    if (failure.cause == failureCause_e::Declined)
        return QCoreApplication::translate("cPellixUpdater", "Nothing was changed.");
    // Puts the reassurance before the advice. An update that finds the disk busy at the lock step
    // gives "Nothing was written to the disk. Wait until the other program has finished, then try
    // again." With no advice, the first sentence stands alone.
    if (untouched)
        advice = advice.isEmpty() ? QCoreApplication::translate("cPellixUpdater", "Nothing was written to the disk.")
                                  : QCoreApplication::translate("cPellixUpdater", "Nothing was written to the disk.") + QLatin1Char(' ') + advice;
    return advice;
}

} // namespace

// The phrases follow the colon in failureSentence's sentence, so they start in lower case and have
// no full stop. Unplugged, NotAnswering, Busy and Declined ignore the record's detail, so one set
// for them is never shown here. Details from describePackageError and describeOpenFailure appear
// in English even when the phrase around them is translated.
QString causeText(const operationFailure_t& failure)
{
    switch (failure.cause) {
    case failureCause_e::Unplugged: return QCoreApplication::translate("cPellixUpdater", "the disk was unplugged");
    case failureCause_e::NotAnswering: return QCoreApplication::translate("cPellixUpdater", "the disk stopped answering");
    case failureCause_e::CommandFailed: return withDetail(QCoreApplication::translate("cPellixUpdater", "the disk refused a command"), failure.detail);
    case failureCause_e::ReadBackDiffers:
        return withDetail(QCoreApplication::translate("cPellixUpdater", "the disk did not keep what was written"), failure.detail);
    case failureCause_e::ImageDamaged: return withDetail(QCoreApplication::translate("cPellixUpdater", "the image is damaged"), failure.detail);
    case failureCause_e::ImageTooLarge:
        return withDetail(QCoreApplication::translate("cPellixUpdater", "the image is larger than its partition"), failure.detail);
    case failureCause_e::Busy: return QCoreApplication::translate("cPellixUpdater", "another program is updating the disk");
    case failureCause_e::Unlockable: return withDetail(QCoreApplication::translate("cPellixUpdater", "the disk cannot be locked"), failure.detail);
    case failureCause_e::LayoutDamaged: return withDetail(QCoreApplication::translate("cPellixUpdater", "the disk's layout is damaged"), failure.detail);
    case failureCause_e::SignatureRefused:
        return withDetail(QCoreApplication::translate("cPellixUpdater", "the package's signature was refused"), failure.detail);
    case failureCause_e::PackageMissing: return withDetail(QCoreApplication::translate("cPellixUpdater", "there is no usable update package"), failure.detail);
    case failureCause_e::Declined: return QCoreApplication::translate("cPellixUpdater", "the question was declined");
    case failureCause_e::DiskUnreadable: return withDetail(QCoreApplication::translate("cPellixUpdater", "the disk does not read as a Pellix disk"), failure.detail);
    case failureCause_e::AccessDenied: return withDetail(QCoreApplication::translate("cPellixUpdater", "this user may not write to the disk"), failure.detail);
    case failureCause_e::DiskError: return withDetail(QCoreApplication::translate("cPellixUpdater", "the disk could not be read or written"), failure.detail);
    case failureCause_e::BackupRefused: return withDetail(QCoreApplication::translate("cPellixUpdater", "the backup was refused"), failure.detail);
    case failureCause_e::FileError: return withDetail(QCoreApplication::translate("cPellixUpdater", "the file could not be read or written"), failure.detail);
    case failureCause_e::ReadsDisagree:
        return withDetail(QCoreApplication::translate("cPellixUpdater", "the disk read the same bytes differently from one read to the next"), failure.detail);
    case failureCause_e::None: break;
    }
    return QString();
}

// Builds the whole message. A verification that fails at "verify:abc" with CommandFailed and the
// detail "block 2053" gives: "The verification stopped while reading abc back: the disk refused a
// command (block 2053). Run the verification again; should it fail again, the disk may be
// failing."
QString failureSentence(operationKind_e kind, const operationFailure_t& failure)
{
    if (!failure.failed())
        return QString();
    QString subject;
    switch (kind) {
    case operationKind_e::Update: subject = QCoreApplication::translate("cPellixUpdater", "The update"); break;
    case operationKind_e::Reset: subject = QCoreApplication::translate("cPellixUpdater", "The reset"); break;
    case operationKind_e::Restore: subject = QCoreApplication::translate("cPellixUpdater", "The restore"); break;
    case operationKind_e::Backup: subject = QCoreApplication::translate("cPellixUpdater", "The backup"); break;
    case operationKind_e::Verify: subject = QCoreApplication::translate("cPellixUpdater", "The verification"); break;
    }
    // All three parts go into one arg() call. Chained calls would search the inserted text again,
    // and a percent sign with a digit in a detail could then swallow a later part.
    QString sentence = QCoreApplication::translate("cPellixUpdater", "%1 stopped %2: %3.").arg(subject, stepText(failure.step), causeText(failure));
    const QString advice = adviceText(kind, failure);
    if (!advice.isEmpty())
        sentence += QLatin1Char(' ') + advice;
    return sentence;
}

namespace {

// The shift divides by 1048576 and drops the remainder, so 1572864 bytes give "1 MiB". This is
// exact only for limits that are whole mebibytes.
std::string mebibytesText(uint64_t bytes)
{
    return std::to_string(bytes >> 20) + " MiB";
}

} // namespace

// Each text is a phrase without a full stop, because imageDamaged passes it on as the detail that
// ends up in brackets. The switch has no default, so a compiler that warns about unhandled
// enumerators can point out a new error without a text.
std::string describePackageError(packageError_t error)
{
    switch (error) {
    case packageError_t::None: return "no error";
    case packageError_t::FileOpenFailed: return "the file cannot be opened (missing, unreadable or a folder)";
    // The header sizes in these texts (16, 24 and 12 bytes) are written out by hand, so a change
    // to the package format must be followed here. The limits further down are taken from
    // PackageFormat and follow by themselves.
    case packageError_t::HeaderShort: return "the file is shorter than the 16-byte package header";
    case packageError_t::MagicMismatch:
        return "the package header does not start with \"PPKG\": not an update package, or its length has "
               "changed (the scrambling key is derived from the file's length)";
    case packageError_t::TocNotAtEnd:
        return "the table of contents does not end exactly at the end of the file: bytes were added or removed";
    case packageError_t::TocOverlapsHeader: return "the table of contents would start inside the package header";
    case packageError_t::TocReadFailed: return "the table of contents cannot be read in full";
    case packageError_t::TocNotXml: return "the table of contents is not well-formed XML";
    case packageError_t::DoctypeMismatch:
        return "the table of contents lacks the document type declaration \"PellixPackage\"";
    case packageError_t::RootMissing: return "the table of contents has no \"PellixPackage\" root element";
    case packageError_t::NotOpen: return "no package is open";
    case packageError_t::TagNotFound: return "no image carries this tag (tags are case-sensitive)";
    case packageError_t::NoOffsetOrSize: return "the image's entry lacks its \"offset\" or \"size\"";
    case packageError_t::StreamOutsideLayout:
        return "the image's stream does not lie between the package header and the table of contents";
    case packageError_t::DeviceUnusable: return "the file is not open for this access";
    case packageError_t::OffsetBeyondDevice: return "the stream would start beyond the end of the file";
    case packageError_t::SeekFailed: return "positioning in the file failed";
    case packageError_t::StreamHeaderShort: return "the 24-byte stream header is cut short";
    case packageError_t::StreamMagicMismatch: return "the stream header does not start with \"QCST\"";
    case packageError_t::StoredLengthTooLong:
        return "the stream header's stored length runs past the table of contents";
    case packageError_t::ChunkHeaderPastEnd:
        return "the chunk header would run past the stream's stored length (more chunks counted than stored)";
    case packageError_t::ChunkHeaderShort: return "the 12-byte chunk header is cut short";
    case packageError_t::ChunkOutOfSequence: return "the chunk header carries the wrong chunk number";
    case packageError_t::ChunkDataPastEnd: return "the chunk's data runs past the end of the stream or the file";
    case packageError_t::ChunkSizeImplausible:
        return "the chunk header claims an uncompressed size its data cannot decompress to";
    case packageError_t::ChunkDataShort: return "the chunk's data is cut short";
    case packageError_t::ChunkDataCorrupt: return "the chunk's data does not decompress (damaged zlib data)";
    case packageError_t::ChunkSizeMismatch:
        return "the chunk decompresses to another length than its header says";
    case packageError_t::StreamInconsistent:
        return "the stream header's stored length or total size does not match its chunks";
    case packageError_t::WriteFailed: return "writing the package failed (disk full or not writable?)";
    case packageError_t::CompressFailed: return "compressing a chunk failed";
    case packageError_t::TooLarge: return "too large for the package format";
    case packageError_t::SourceOpenFailed: return "the image file cannot be opened";
    case packageError_t::SourceSizeUnknown: return "the image file's size cannot be read";
    case packageError_t::SourceReadFailed: return "reading the image file failed (did it change while being packed?)";
    case packageError_t::InvalidText: return "the text holds control characters XML cannot carry";
    case packageError_t::InvalidName: return "the name must be ASCII letters, digits and . _ : -";
    case packageError_t::TocUnreadable: return "the table of contents would not read back";
    case packageError_t::ScrambleFailed: return "scrambling the finished package failed";
    case packageError_t::OutOfMemory: return "not enough memory";
    case packageError_t::EndOfStream: return "the end of the stream";
    case packageError_t::NoSuchChunk: return "the stream has no chunk of that number";
    case packageError_t::ChunkTooLarge:
        return "a chunk holds or decompresses to more than " + mebibytesText(PackageFormat::kMaxChunkSize)
               + ", more than a reader keeps in memory (the package writer makes 64 KiB chunks)";
    case packageError_t::TocTooLarge:
        return "the table of contents is longer than " + mebibytesText(PackageFormat::kMaxTocLength);
    case packageError_t::TocTooDeep:
        return "the table of contents nests its elements more than " + std::to_string(PackageFormat::kMaxTocDepth)
               + " levels deep";
    case packageError_t::TocTooManyElements:
        return "the table of contents holds more than " + std::to_string(PackageFormat::kMaxTocElements)
               + " elements, attributes and texts, or an element with more than "
               + std::to_string(PackageFormat::kMaxTocAttributes) + " attributes";
    case packageError_t::TocValueTooLong:
        return "the table of contents holds a name, value or text longer than "
               + std::to_string(PackageFormat::kMaxTocValueLength) + " characters";
    }
    // Reached only by a value that has no case above; its number is kept so that the error can
    // still be traced.
    return "unknown error " + std::to_string(int(error));
}

// Gives the detail for openFailure's record, so each text is a phrase that fits in brackets after
// the cause.
std::string describeOpenFailure(VarnoPellix::openFailure_e why)
{
    switch (why) {
    // An opening can fail without a reason being given. The text is then the same general one as
    // for an unknown value at the end.
    case VarnoPellix::openFailure_e::None:
        return "it could not be opened";
    case VarnoPellix::openFailure_e::NoDevice:
        return "there is no device to open";
    case VarnoPellix::openFailure_e::DeviceOpen:
        return "the device could not be opened";
    case VarnoPellix::openFailure_e::BlockSize:
        return "its block size is not 512 bytes";
    case VarnoPellix::openFailure_e::MapUnreadable:
        return "block 1 (the map sector) cannot be read";
    case VarnoPellix::openFailure_e::MapSignature:
        // The four bytes at 508 to 511 are the last ones of the 512-byte block.
        return "block 1 has no map signature (00 00 6a a6 at byte 508): not a Pellix disk";
    case VarnoPellix::openFailure_e::PartitionTable:
        return "block 0 holds no valid DOS partition table";
    case VarnoPellix::openFailure_e::TooFewPartitions:
        return "the partition table holds fewer than six partitions";
    case VarnoPellix::openFailure_e::ConfigurationArea:
        return "a configuration area cannot be opened";
    case VarnoPellix::openFailure_e::NetworkRecord:
        return "the network configuration record cannot be read (the map places it beyond the disk, or "
               "its block is unreadable)";
    case VarnoPellix::openFailure_e::UserDB:
        return "the user database cannot be read (an unreadable block, or no end of the list inside its area)";
    }
    return "it could not be opened";
}

