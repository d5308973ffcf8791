// The rules and words shared by the window and pellixctl, and the contexts their texts are
// translated in.
#include <gtest/gtest.h>

#include "support/window_fixture.h"
#include "updater/core/UpdaterRules.h"
#include "updater/core/OperationFailure.h"
#include "scsilib/ScsiGeneric.h"
#include "scsilib/ScsiRecords.h"
#include "../scsilib/scripted_drive.h"

#include <cerrno>
#include <cstring>
#include <set>

namespace {

// A version is one byte with the major number in the high four bits and the minor in the low four,
// each printed in decimal: 0xAF gives 10 and 15, hence "10.15".
TEST(UpdaterRules, VersionsVerbsAndForce)
{
    struct Case { uint8_t disk; uint8_t package; UpdateVerb verb; const char* text; bool force; };
    // The verb follows from comparing the two bytes: a lower disk version is an update, an equal
    // one a restore, a higher one a downgrade, and only the downgrade rows force the images. Zero
    // gets no special treatment on either side: 0x00 against 0x13 is an ordinary update, and 0x13
    // against 0x00 an ordinary downgrade.
    const Case cases[] = {
        {0x12, 0x13, UpdateVerb::Update, "Update", false},
        {0x13, 0x13, UpdateVerb::Restore, "Restore", false},
        {0x14, 0x13, UpdateVerb::Downgrade, "Downgrade", true},
        {0x00, 0x13, UpdateVerb::Update, "Update", false},
        {0x13, 0x00, UpdateVerb::Downgrade, "Downgrade", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(updateVerb(c.disk, c.package), c.verb) << int(c.disk);
        EXPECT_EQ(verbText(c.verb), QString::fromLatin1(c.text));
        EXPECT_EQ(forceImages(c.disk, c.package), c.force) << int(c.disk);
    }
    EXPECT_EQ(versionText(0x13), QStringLiteral("1.3"));
    EXPECT_EQ(versionText(0xAF), QStringLiteral("10.15"));
    EXPECT_EQ(versionText(0x00), QStringLiteral("0.0"));
}

TEST(UpdaterRules, SettingsResetNote)
{
    // The note is due when the initial version is not above until, so 0x12 covers 0x12 and 0x11
    // but not 0x13. An until of 0 switches the note off, even for initial version 0x00, where the
    // comparison alone would ask for it; 255 covers even 0xFF.
    struct Case { uint8_t until; uint8_t initial; bool note; };
    const Case cases[] = {
        {0x12, 0x12, true}, {0x12, 0x11, true}, {0x12, 0x13, false},
        {0, 0x00, false},   {0, 0x12, false},   {255, 0x14, true}, {255, 0xFF, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.until) << " " << int(c.initial));
        EXPECT_EQ(needsSettingsReset(c.until, c.initial), c.note);
        const AlertTexts success = updateSuccess(QStringLiteral("Update"), 0x13, c.initial, c.until);
        // Comparing endsWith with the expected flag tests both directions: the note must close the
        // text when due, and must not close it otherwise.
        EXPECT_EQ(success.informative.endsWith(
                      QStringLiteral("\n\nN.B.: In order to finalize update, you need to reset settings.")),
                  c.note);
        EXPECT_TRUE(success.informative.startsWith(QStringLiteral("Pellix's version is now 1.3.")));
    }
}

TEST(UpdaterRules, TextsGoThroughTheWindowsContext)
{
    // The application object has to exist before a translator can be installed on it.
    testApp();
    ContextMarkingTranslator translator;
    QCoreApplication::installTranslator(&translator);
    const AlertTexts failure = updateFailure(verbText(UpdateVerb::Restore), -4);
    // The verb is passed here as a plain literal, so it appears unmarked in the question, unlike
    // the one from verbText above, which was already translated when it was put in.
    const AlertTexts question = updateConfirmation(QStringLiteral("Update"), QStringLiteral("NAS %1 '%2'"));
    const AlertTexts reset = resetFailure(-3);
    // Removed before the first expectation, so later tests in this process see untranslated texts;
    // the results above are already finished strings.
    QCoreApplication::removeTranslator(&translator);

    // Two marks are expected because the caption's pattern and the verb inside it are looked up
    // separately, both in the same context.
    EXPECT_EQ(failure.caption, QStringLiteral("[cPellixUpdater]%1 Pellix...").arg(QStringLiteral("[cPellixUpdater]Restore")));
    EXPECT_EQ(failure.text, QStringLiteral("[cPellixUpdater]Operation failed"));
    EXPECT_EQ(failure.informative,
              QStringLiteral("[cPellixUpdater]The error -4 occured during the [cPellixUpdater]Restore operation"));
    // A device name is put in as it stands, markers and quotes included.
    EXPECT_EQ(question.text, QStringLiteral("[cPellixUpdater]You are about to Update device 'NAS %1 '%2''"));
    EXPECT_EQ(reset.informative, QStringLiteral("[cPellixUpdater]An error -3 occured during the reset operation"));
}

} // namespace

namespace {

// What the drive's path said of a failed command becomes the record's cause, with the sense a
// drive answered with as its detail; every cause has a name that reads back as itself.
TEST(FailureRecord, CommandFailuresBecomeCausesAndNamesRoundTrip)
{
    using F = VarnoScsiLib::ScsiCommandFailure;
    F checkCondition;
    checkCondition.code = F::Other;
    checkCondition.hasSense = true;
    checkCondition.senseKey = 0x03;
    checkCondition.asc = 0x11;
    checkCondition.ascq = 0x00;
    F gone;
    gone.code = F::Unplugged;
    F silent;
    silent.code = F::NotAnswering;
    F rejected;
    rejected.code = F::Rejected;
    // Three failures share the code Rejected and differ only in the system error. EINVAL stays a
    // failed command, while EACCES and EPERM become AccessDenied, so the mapping cannot go by the
    // code alone.
    rejected.sysError = EINVAL;
    F refusedAccess;
    refusedAccess.code = F::Rejected;
    refusedAccess.sysError = EACCES;
    F notPermitted;
    notPermitted.code = F::Rejected;
    notPermitted.sysError = EPERM;
    F bare;
    bare.code = F::Other;
    // usb-storage's word for a command refused without sense, on a disk still plugged in.
    F hostError;
    hostError.code = F::Other;
    // Only the host status is set; the driver status keeps its default, which the expected detail
    // prints as 0x00.
    hostError.hostStatus = 0x07;
    struct Case { const char* name; F failure; failureCause_e cause; QString detail; };
    const Case cases[] = {
        {"sense", checkCondition, failureCause_e::CommandFailed, QStringLiteral("sense key 0x03, ASC 0x11, ASCQ 0x00")},
        {"unplugged", gone, failureCause_e::Unplugged, QString()},
        {"silent", silent, failureCause_e::NotAnswering, QString()},
        {"rejected", rejected, failureCause_e::CommandFailed, QString::fromLocal8Bit(std::strerror(EINVAL))},
        {"no sense", bare, failureCause_e::CommandFailed, QString()},
        // Refused by the system for this user: an access problem, not a failing disk.
        {"access", refusedAccess, failureCause_e::AccessDenied, QString::fromLocal8Bit(std::strerror(EACCES))},
        {"not permitted", notPermitted, failureCause_e::AccessDenied, QString::fromLocal8Bit(std::strerror(EPERM))},
        {"host error", hostError, failureCause_e::CommandFailed, QStringLiteral("host status 0x07, driver status 0x00")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The step is handed through unchanged; only the cause and detail are derived from the
        // failure.
        const operationFailure_t record = commandFailure(QStringLiteral("write:RootFS"), c.failure);
        EXPECT_EQ(record.step, QStringLiteral("write:RootFS"));
        EXPECT_EQ(record.cause, c.cause);
        EXPECT_EQ(record.detail, c.detail);
    }

    std::set<QString> names;
    // Starts at 1 to leave out None, whose name is empty, and runs up to ReadsDisagree. A cause
    // added after that one is not covered until this bound moves with it.
    for (int i = 1; i <= int(failureCause_e::ReadsDisagree); ++i) {
        const auto cause = failureCause_e(i);
        const QString name = causeName(cause);
        EXPECT_FALSE(name.isEmpty()) << i;
        EXPECT_EQ(causeFromName(name), cause) << name.toStdString();
        // insert reports false for a name already in the set, which catches two causes that share
        // one; such a pair could not both read back as themselves.
        EXPECT_TRUE(names.insert(name).second) << "two causes named " << name.toStdString();
        // Every cause is worded, and the sentence names it.
        const operationFailure_t record{QStringLiteral("write:RootFS"), cause, QString()};
        EXPECT_TRUE(failureSentence(operationKind_e::Update, record).contains(causeText(record)))
            << name.toStdString();
        EXPECT_FALSE(causeText(record).isEmpty()) << name.toStdString();
    }
    // An unknown name reads as None instead of failing, so a record holding a cause this program
    // does not know can still be read.
    EXPECT_EQ(causeFromName(QStringLiteral("a-cause-of-a-later-version")), failureCause_e::None);
    EXPECT_EQ(causeName(failureCause_e::None), QString());
}

// The sentence: the operation, the step in words, the cause with its detail, and what to do;
// a failure before the first write says that nothing was written.
TEST(FailureRecord, OneSentenceNamesStepCauseAndAdvice)
{
    // The part of the step after the colon names the image, and it has to appear in the sentence
    // the user sees.
    const QString unplugged =
        failureSentence(operationKind_e::Update, {QStringLiteral("write:RootFS"), failureCause_e::Unplugged, QString()});
    EXPECT_FALSE(unplugged.isEmpty());
    EXPECT_TRUE(unplugged.contains(QStringLiteral("RootFS")));
    const QString damaged = failureSentence(
        operationKind_e::Reset, {QStringLiteral("check:ConfLog"), failureCause_e::ImageDamaged, QStringLiteral("why")});
    EXPECT_TRUE(damaged.contains(QStringLiteral("ConfLog")));
    EXPECT_TRUE(damaged.contains(QStringLiteral("why")));
    // A check step comes before any writing, so the sentence may promise an untouched disk. The
    // version step below must not make that promise.
    EXPECT_TRUE(damaged.contains(QStringLiteral("Nothing was written to the disk.")));
    const QString version = failureSentence(
        operationKind_e::Update, {QStringLiteral("version"), failureCause_e::CommandFailed, QString()});
    EXPECT_FALSE(version.contains(QStringLiteral("Nothing was written to the disk.")));
    // A default record means no failure, and it gives an empty sentence rather than one with
    // blanks in it.
    EXPECT_EQ(failureSentence(operationKind_e::Update, operationFailure_t()), QString());
}

// Sense data in either format gives its key, code and qualifier; anything else none.
TEST(FailureRecord, SenseInBothFormats)
{
    uint8_t fixed[VarnoScsiLib::kSenseSize];
    VarnoScsiLib::BuildFixedSense(0x04, 0x44, 0x01, fixed);
    // In descriptor format the key, code and qualifier sit in bytes 1 to 3, so this header alone
    // decodes to 0x03, 0x11 and 0x02 without any descriptors after it.
    const uint8_t descriptor[8] = {0x72, 0x03, 0x11, 0x02, 0, 0, 0, 0};
    const uint8_t other[18] = {0x00};
    // The length is part of each case because the decoder must respect it. Fixed format keeps its
    // code and qualifier in bytes 12 and 13, so the same valid buffer cut to 8 bytes must be
    // refused rather than read past its end.
    struct Case { const char* name; const uint8_t* data; size_t length; bool decoded; uint8_t key, asc, ascq; };
    const Case cases[] = {
        {"fixed", fixed, sizeof fixed, true, 0x04, 0x44, 0x01},
        {"descriptor", descriptor, sizeof descriptor, true, 0x03, 0x11, 0x02},
        {"no sense", other, sizeof other, false, 0, 0, 0},
        {"fixed, cut short", fixed, 8, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, so values from the previous one cannot pass as a result; a refused
        // buffer must leave zeros here.
        uint8_t key = 0, asc = 0, ascq = 0;
        EXPECT_EQ(VarnoScsiLib::DecodeSense(c.data, c.length, key, asc, ascq), c.decoded);
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(asc, c.asc);
        EXPECT_EQ(ascq, c.ascq);
    }
}


// A drive whose node lets this user open it but not send the command: the operation's failure
// names the node and ends with how to get access, not with a failing disk.
TEST(UpdaterRules, APermissionRefusalSaysHowToGetAccess)
{
    // Both errors have to lead to the same advice, since either can be how the system turns a user
    // away.
    for (const int error : {EACCES, EPERM}) {
        SCOPED_TRACE(error);
        ScriptedDrive scripted;
        scripted.node = "/dev/sg7";
        scripted.refuseCommandsWith = error;
        const VarnoScsiLib::spDriveInfo drive = makeScriptedDriveInfo(scripted);
        // Taken before the command is sent and handed to diskFailure afterwards, so that the
        // refusal in between counts as this operation's failure.
        const uint64_t mark = commandFailureMark(drive);
        VarnoScsiLib::_InquiryData inquiry{};
        // The command has to fail first: the refusal it leaves on the drive is what diskFailure
        // turns into a record.
        ASSERT_FALSE(VarnoScsiLib::ScsiGeneric(drive).Inquiry(inquiry));
        const operationFailure_t failure = diskFailure(QStringLiteral("write:RootFS"), drive, mark);
        EXPECT_EQ(failure.cause, failureCause_e::AccessDenied);
        EXPECT_TRUE(failure.detail.startsWith(QStringLiteral("/dev/sg7: "))) << failure.detail.toStdString();
        const QString sentence = failureSentence(operationKind_e::Update, failure);
        EXPECT_TRUE(sentence.contains(QStringLiteral("/dev/sg7"))) << sentence.toStdString();
        // The sentence must offer each of the three ways to get access, not just one of them.
        for (const char* way : {"access rule", "group", "sudo"})
            EXPECT_TRUE(sentence.contains(QLatin1String(way))) << way << ": " << sentence.toStdString();
        // Advice about a failing disk would send the user to replace hardware over a missing
        // permission.
        EXPECT_FALSE(sentence.contains(QStringLiteral("may be failing"))) << sentence.toStdString();
    }
}

} // namespace
