/*
 * Turns versions, error codes and layout damage into the translated texts the updater shows.
 * updateVerb picks a verb by comparing two versions, verbText words it, and the update alerts take
 * that word as an argument. For damage, describeLayoutDamage and describeLayoutCollision build
 * sentences from the fragments of areaText and doubtText, and areaText gets its block numbers from
 * blocksText. The English texts are also the lookup keys in the context "cPellixUpdater", so
 * rewording one loses its translation until the translation files follow.
 */
#include "updater/core/UpdaterRules.h"

#include <QCoreApplication>

// A version is one byte, major in the high four bits and minor in the low four, so each part runs
// from 0 to 15: 0x23 gives "2.3" and 0x1A gives "1.10".
QString versionText(uint8_t version)
{
    return QStringLiteral("%1.%2").arg(version >> 4).arg(version & 0xF);
}

// The packed bytes compare correctly as plain integers because the major part sits in the high
// bits: 0x1F (1.15) is below 0x20 (2.0). The value 255, which cPellixThread takes as "no version",
// gets no special treatment here and counts as the newest.
UpdateVerb updateVerb(uint8_t diskVersion, uint8_t packageVersion)
{
    if (diskVersion == packageVersion)
        return UpdateVerb::Restore;
    return diskVersion < packageVersion ? UpdateVerb::Update : UpdateVerb::Downgrade;
}

QString verbText(UpdateVerb verb)
{
    switch (verb) {
    case UpdateVerb::Restore: return QCoreApplication::translate("cPellixUpdater", "Restore");
    case UpdateVerb::Downgrade: return QCoreApplication::translate("cPellixUpdater", "Downgrade");
    // Update leaves the switch for the final return, which also words a value outside the enum, so
    // the function returns a text for any input.
    case UpdateVerb::Update: break;
    }
    return QCoreApplication::translate("cPellixUpdater", "Update");
}

// The verb goes in exactly as given, so it must already be translated, as verbText returns it.
AlertTexts updateQuestion(const QString& verb)
{
    return {QCoreApplication::translate("cPellixUpdater", "%1 Pellix ...").arg(verb), QString(),
            QCoreApplication::translate("cPellixUpdater", "Do you really want to %1 the selected Pellix?").arg(verb)};
}

AlertTexts updateConfirmation(const QString& verb, const QString& deviceName)
{
    // Both values go in through one arg() call, which replaces them in a single pass. With chained
    // calls, a device name containing "%1" or the like could be taken for a placeholder.
    return {QCoreApplication::translate("cPellixUpdater", "%1 Pellix...").arg(verb), QCoreApplication::translate("cPellixUpdater", "You are about to %1 device '%2'").arg(verb, deviceName),
            QCoreApplication::translate("cPellixUpdater", "Press OK if you are sure you want to proceed.")};
}

AlertTexts updateSuccess(const QString& verb, uint8_t currentVersion, uint8_t initialVersion,
                         uint8_t resetUntilVersion)
{
    // Same split as versionText, but with both placeholders inside the translated sentence; 0x23
    // reads "2.3".
    QString message = QCoreApplication::translate("cPellixUpdater", "Pellix's version is now %1.%2.")
                          .arg(currentVersion >> 4)
                          .arg(currentVersion & 0xF);
    // The test takes the version the disk had before the operation; currentVersion is already the
    // one reported as new and would give the wrong comparison.
    if (needsSettingsReset(resetUntilVersion, initialVersion))
        message += QStringLiteral("\n\n") + QCoreApplication::translate("cPellixUpdater", "N.B.: In order to finalize update, you need to reset settings.");
    return {QCoreApplication::translate("cPellixUpdater", "%1 Pellix...").arg(verb), QCoreApplication::translate("cPellixUpdater", "Operation complete"), message};
}

AlertTexts updateFailure(const QString& verb, int code)
{
    // The code is made a string first because the arg() overload that fills several placeholders
    // in one pass takes strings only.
    return {QCoreApplication::translate("cPellixUpdater", "%1 Pellix...").arg(verb), QCoreApplication::translate("cPellixUpdater", "Operation failed"),
            QCoreApplication::translate("cPellixUpdater", "The error %1 occured during the %2 operation").arg(QString::number(code), verb)};
}

AlertTexts resetQuestion()
{
    return {QCoreApplication::translate("cPellixUpdater", "Reset settings..."), QString(),
            QCoreApplication::translate("cPellixUpdater", "Do you really want to reset settings to factory default?")};
}

AlertTexts resetConfirmation(const QString& deviceName)
{
    return {QCoreApplication::translate("cPellixUpdater", "Reset settings..."), QCoreApplication::translate("cPellixUpdater", "You are about to reset settings of '%1'.").arg(deviceName),
            QCoreApplication::translate("cPellixUpdater", "Press OK if you are sure you want to proceed.")};
}

AlertTexts resetSuccess()
{
    return {QCoreApplication::translate("cPellixUpdater", "Reset settings..."), QCoreApplication::translate("cPellixUpdater", "Operation complete"),
            QCoreApplication::translate("cPellixUpdater", "Settings have been restored to factory default.")};
}

QString backupOutcome(bool ok)
{
    return ok ? QCoreApplication::translate("cPellixUpdater", "Backup complete")
              : QCoreApplication::translate("cPellixUpdater", "Backup failed");
}

QString restoreOutcome(bool ok)
{
    return ok ? QCoreApplication::translate("cPellixUpdater", "Restore complete")
              : QCoreApplication::translate("cPellixUpdater", "Restore failed");
}

AlertTexts resetFailure(int code)
{
    return {QCoreApplication::translate("cPellixUpdater", "Reset settings..."), QCoreApplication::translate("cPellixUpdater", "Operation failed"),
            QCoreApplication::translate("cPellixUpdater", "An error %1 occured during the reset operation").arg(code)};
}

namespace {

// Names the first and last block, both included: start 100 with 8 blocks gives "blocks 100 to
// 107". A count of 0 is worded like a single block, since subtracting 1 from it would give no
// valid last block.
QString blocksText(const VarnoPellix::blockRange_t& range)
{
    if (range.nbBlocks <= 1)
        return QCoreApplication::translate("cPellixUpdater", "block %1").arg(range.startBlock);
    return QCoreApplication::translate("cPellixUpdater", "blocks %1 to %2").arg(range.startBlock).arg(range.startBlock + (range.nbBlocks - 1));
}

// Returns a fragment, with no capital or full stop, to be set inside a larger sentence. The role
// is looked at only when the kind is akRole; the other kinds return from the first switch.
QString areaText(const VarnoPellix::layoutArea_t& area)
{
    using VarnoPellix::layoutArea_t;
    switch (area.kind) {
    case layoutArea_t::akExtendedRecord:
        // Only the start block is named here; the range's length is not used.
        return QCoreApplication::translate("cPellixUpdater", "the extended boot record at block %1").arg(area.range.startBlock);
    case layoutArea_t::akOtherPartition:
        return QCoreApplication::translate("cPellixUpdater", "the partition at %1").arg(blocksText(area.range));
    case layoutArea_t::akDiskEnd:
        return QCoreApplication::translate("cPellixUpdater", "the end of the disk");
    case layoutArea_t::akNone:
        return QString();
    case layoutArea_t::akRole:
        break;
    }
    const QString where = blocksText(area.range);
    switch (area.role) {
    case VarnoPellix::partMBR: return QCoreApplication::translate("cPellixUpdater", "the master boot record (%1)").arg(where);
    case VarnoPellix::partMap: return QCoreApplication::translate("cPellixUpdater", "the map sector (%1)").arg(where);
    case VarnoPellix::partNetConf: return QCoreApplication::translate("cPellixUpdater", "the network configuration area (%1)").arg(where);
    case VarnoPellix::partUserDB: return QCoreApplication::translate("cPellixUpdater", "the user database area (%1)").arg(where);
    case VarnoPellix::partDos1: return QCoreApplication::translate("cPellixUpdater", "the first partition (%1)").arg(where);
    case VarnoPellix::partKernel: return QCoreApplication::translate("cPellixUpdater", "the kernel partition (%1)").arg(where);
    case VarnoPellix::partRootFS: return QCoreApplication::translate("cPellixUpdater", "the root file system partition (%1)").arg(where);
    case VarnoPellix::partConfLog: return QCoreApplication::translate("cPellixUpdater", "the ConfLog partition (%1)").arg(where);
    case VarnoPellix::partLogOn: return QCoreApplication::translate("cPellixUpdater", "the LogOn partition (%1)").arg(where);
    case VarnoPellix::partDos6: return QCoreApplication::translate("cPellixUpdater", "the data partition (%1)").arg(where);
    }
    // Reached for a role with no name above: the bare block range still tells the reader where the
    // area lies.
    return where;
}

// How a table that reads two ways does.
QString doubtText(VarnoFS::tableDoubt_e doubt)
{
    using VarnoFS::tableDoubt_e;
    // Each phrase is a clause that the callers place after a colon, so it has to read on from
    // there and leave the closing punctuation to them.
    switch (doubt) {
    case tableDoubt_e::OtherLabel:
        return QCoreApplication::translate("cPellixUpdater", "it also reads as another kind of partition label (GPT, LDM, SGI or AIX) or as the boot sector of a file system");
    case tableDoubt_e::NestedTable:
        return QCoreApplication::translate("cPellixUpdater", "a partition on it holds a partition table of its own (BSD, Minix, UnixWare or Solaris)");
    case tableDoubt_e::ExtendedType:
        return QCoreApplication::translate("cPellixUpdater", "it links to an extended boot record with a type other than 0x05, which Linux follows");
    case tableDoubt_e::EntryShape:
        return QCoreApplication::translate("cPellixUpdater", "an entry is empty by its type but not by its size, or the reverse");
    case tableDoubt_e::ChainShape:
        return QCoreApplication::translate("cPellixUpdater", "Linux walks its chain of extended boot records otherwise (two extended partitions or links, a loop, a record outside the extended partition, or too long a chain)");
    case tableDoubt_e::OutsideExtended:
        return QCoreApplication::translate("cPellixUpdater", "a logical partition lies outside its extended partition");
    // None shares the general wording, so a table doubt reported without a more precise reason
    // still ends in a complete sentence.
    case tableDoubt_e::Disagree:
    case tableDoubt_e::None:
        break;
    }
    return QCoreApplication::translate("cPellixUpdater", "Linux would read other partitions from it");
}

} // namespace

// Gives a whole sentence, or an empty string when there is no damage. Which fields of the damage
// count depends on the problem: `other` is read for ldOutsideDisk and ldOverlap, `doubt` only for
// ldTableDoubt.
QString describeLayoutDamage(const VarnoPellix::layoutDamage_t& damage)
{
    using VarnoPellix::layoutDamage_t;
    switch (damage.problem) {
    case layoutDamage_t::ldNone:
        return QString();
    case layoutDamage_t::ldEmpty:
        return QCoreApplication::translate("cPellixUpdater", "The disk's layout is damaged: %1 is empty.").arg(areaText(damage.area));
    case layoutDamage_t::ldOutsideDisk:
        // The disk's size is taken from the start block of `other`, so for this problem `other`
        // must hold the end of the disk: a start block of 1000 is shown as "1000 blocks".
        return QCoreApplication::translate("cPellixUpdater", "The disk's layout is damaged: %1 reaches past the end of the disk (%2 blocks).")
            .arg(areaText(damage.area))
            .arg(damage.other.range.startBlock);
    case layoutDamage_t::ldTableDoubt:
        return QCoreApplication::translate("cPellixUpdater", "The disk's layout is damaged: its partition table, at %1, does not read the same to every reader: %2.")
            .arg(areaText(damage.area), doubtText(damage.doubt));
    case layoutDamage_t::ldOverlap:
        break;
    }
    // Overlap is the one problem that names two areas, and the damaged one comes first.
    return QCoreApplication::translate("cPellixUpdater", "The disk's layout is damaged: %1 overlaps %2.").arg(areaText(damage.area), areaText(damage.other));
}

// Same cases as describeLayoutDamage, without the opening words or the full stop, so that the
// result can stand inside another sentence. A new problem kind needs a case in both functions, and
// its two texts are translated separately.
QString describeLayoutCollision(const VarnoPellix::layoutDamage_t& damage)
{
    using VarnoPellix::layoutDamage_t;
    switch (damage.problem) {
    case layoutDamage_t::ldNone:
        return QString();
    case layoutDamage_t::ldEmpty:
        return QCoreApplication::translate("cPellixUpdater", "%1 is empty").arg(areaText(damage.area));
    case layoutDamage_t::ldOutsideDisk:
        return QCoreApplication::translate("cPellixUpdater", "%1 reaches past the end of the disk (%2 blocks)")
            .arg(areaText(damage.area))
            .arg(damage.other.range.startBlock);
    case layoutDamage_t::ldTableDoubt:
        return QCoreApplication::translate("cPellixUpdater", "its partition table, at %1, does not read the same to every reader: %2")
            .arg(areaText(damage.area), doubtText(damage.doubt));
    case layoutDamage_t::ldOverlap:
        break;
    }
    // A problem value with no case above would also be worded as an overlap, so a new one must
    // return before this line.
    return QCoreApplication::translate("cPellixUpdater", "%1 overlaps %2").arg(areaText(damage.area), areaText(damage.other));
}

// Expects real damage: for ldNone the description is empty and the last text would begin with the
// joining space. Its closing words promise that nothing was written, so it fits only a refusal
// made before the first write, as when cPellixThread::openDisk finds the layout unsound.
AlertTexts layoutRefusal(const VarnoPellix::layoutDamage_t& damage)
{
    return {QCoreApplication::translate("cPellixUpdater", "Pellix updater error..."), QCoreApplication::translate("cPellixUpdater", "This disk cannot be written safely."),
            describeLayoutDamage(damage) + QLatin1Char(' ') + QCoreApplication::translate("cPellixUpdater", "Nothing was written to the disk.")};
}

AlertTexts busyRefusal()
{
    return {QCoreApplication::translate("cPellixUpdater", "Pellix updater error..."), QCoreApplication::translate("cPellixUpdater", "The disk is busy."),
            QCoreApplication::translate("cPellixUpdater", "Another program is updating this disk. Wait until it has finished, then try again.")};
}

// The reason is set between a colon and a full stop, so it should be a clause without its own
// closing punctuation.
AlertTexts unlockableRefusal(const QString& reason)
{
    return {QCoreApplication::translate("cPellixUpdater", "Pellix updater error..."),
            QCoreApplication::translate("cPellixUpdater", "The disk cannot be locked."),
            QCoreApplication::translate("cPellixUpdater",
                                        "Without its lock another program could write to it at the same time, so "
                                        "nothing was written: %1.")
                .arg(reason)};
}
