// The details of a disk, opened from the window's "Details…" on emulated disks: what the disk
// says of itself without a password, its history (and no other disk's), and "Verify" against the
// window's package on a disk that holds it and on one changed in one place.
#include <gtest/gtest.h>

#include <cstdlib>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <QAction>
#include <QFile>
#include <QProcess>
#include <QTranslator>
#include <QTableWidget>
#include <QTreeWidget>

#include "WindowCase.h"
#include "iodevice/FileIODevice.h"
#include "support/core_application.h"
#include "updater/core/DiskLock.h"
#include "updater/core/OperationHistory.h"
#include "updater/core/Translations.h"
#include "updater/core/UpdaterRules.h"
#include "updater/window/DiskDetailsDialog.h"

namespace {

// Drives the details dialog of a window built on emulated disks and compares what it shows, writes
// and refuses with the disk image file itself and with what pellixctl does. A test attaches a
// disk, opens the window, opens the dialog through the window's action and then presses the
// dialog's buttons. Work started by a button ends while events run, so the helpers wait, up to
// this limit, until the dialog is no longer working before anything is read. Disk changes are made
// straight in the image file under disks[0], behind the window's back. The operation history goes
// to a directory of the test's own, which the pellixctl child process shares.
constexpr auto kLimit = std::chrono::seconds(30);

// Keeps the helpers for pressing the dialog's buttons and for reading and changing files. The
// ASSERT checks inside the void helpers leave just the helper, not the test that called it, so a
// test goes on after such a failure and should check its own result as well.
class WindowDetails : public WindowCase {
protected:
    // Points XDG_STATE_HOME into the test's directory through the real process environment,
    // because a QProcess child inherits it: what pellixctl records then lands beside what the
    // window records, and not in the history of whoever runs the tests.
    void SetUp() override
    {
        WindowCase::SetUp();
        // The history of this test alone.
        if (const char* old = std::getenv("XDG_STATE_HOME"))
            mOldState = old;
        ::setenv("XDG_STATE_HOME", dir.filePath(QStringLiteral("state")).toLocal8Bit().constData(), 1);
    }
    // A variable that was not set before is left behind as an empty one, since mOldState is then
    // empty.
    void TearDown() override { ::setenv("XDG_STATE_HOME", mOldState.c_str(), 1); }

    // A factory disk at 1.2 with the package's images written into their partitions and the
    // version record set to the package's, as an update leaves it; attached as the next drive.
    std::string updatedDisk(const TestPackage& content, const std::string& name)
    {
        // The number is the count of disks attached so far, so the first image is disk0.img and a
        // second one cannot overwrite it.
        const std::string path = dir.filePath(QStringLiteral("disk%1.img").arg(disks.size())).toStdString();
        VarnoEmulator::FactorySettings settings;
        settings.version = 0x12;
        settings.deviceName = name;
        EXPECT_EQ(VarnoEmulator::makeFactoryImage(path, settings, true), VarnoEmulator::frOk);
        // The image is opened as a drive with blocks of 512 bytes, so that the partition starts
        // come from the layout on the disk and not from numbers written into the test.
        VarnoPellix::PellixDrive drive(VarnoIODevice::spBaseIODevice(new VarnoIODevice::FileIODevice(path, 512)));
        EXPECT_TRUE(bool(drive.openDevice()));
        const std::map<QString, VarnoPellix::_partType> roles{{QStringLiteral("LinuxKernel"), VarnoPellix::partKernel},
                                                              {QStringLiteral("RootFS"), VarnoPellix::partRootFS},
                                                              {QStringLiteral("LogOn"), VarnoPellix::partLogOn}};
        // The images are written through a second handle on the same file, past the drive, which
        // here supplies just the layout and later the version record.
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        for (const TestImage& image : content.images) {
            // A tag that is not in roles makes at() throw, so a package with another image needs
            // an entry there first. The start is kept in blocks, for tests that change a byte at a
            // known place.
            rolesStart[image.tag] = drive.getLayout().at(roles.at(image.tag)).startBlock;
            EXPECT_TRUE(file.seek(qint64(rolesStart[image.tag] * 512)));
            // The chunks follow one another without a gap from the first byte of the partition, as
            // the seek is made once for each image.
            for (const QByteArray& chunk : image.chunks)
                EXPECT_EQ(file.write(chunk), chunk.size());
        }
        // QFile buffers what it writes; closing it here puts the image bytes into the file before
        // the drive writes the version record.
        file.close();
        EXPECT_TRUE(bool(drive.setVersion(uint8_t(content.version))));
        drive.closeDevice();
        // Attached only when the image is finished and both handles on it are closed, so the
        // window finds the final contents.
        attach(path);
        return path;
    }

    // "Details…" on the selected disk, and the dialog once it has read the disk.
    DiskDetailsDialog* openDetails(cPellixUpdater& window)
    {
        QAction* action = window.findChild<QAction*>(QStringLiteral("detailsAction"));
        // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot stand in a
        // function that returns a pointer. The caller gets null and has to check it.
        EXPECT_NE(action, nullptr);
        if (!action)
            return nullptr;
        EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
        // On the window's context menu, beside "Look for disks again" and "Open package…".
        EXPECT_TRUE(window.actions().contains(action));
        EXPECT_EQ(window.contextMenuPolicy(), Qt::ActionsContextMenu);
        action->trigger();
        // The dialog is looked up as soon as trigger() returns, so the action has to open it
        // without blocking. A nested exec() there would keep the test from getting any further.
        auto* dialog = window.findChild<DiskDetailsDialog*>();
        EXPECT_NE(dialog, nullptr);
        if (dialog) {
            EXPECT_TRUE(runEventsUntil([dialog] { return !dialog->isWorking(); }, kLimit));
        }
        return dialog;
    }
    // A missing label gives a text that names it, so a failed comparison tells which label was not
    // found instead of crashing on a null pointer.
    static QString labelText(DiskDetailsDialog& dialog, const char* name)
    {
        const QLabel* label = dialog.findChild<QLabel*>(QLatin1String(name));
        return label ? label->text() : QStringLiteral("<no label %1>").arg(QLatin1String(name));
    }
    // Every text the dialog shows: labels, the layout's cells and the history's.
    static QString everyText(DiskDetailsDialog& dialog)
    {
        QStringList texts;
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            texts << label->text();
        for (const QTableWidget* table : dialog.findChildren<QTableWidget*>())
            for (int row = 0; row < table->rowCount(); ++row)
                for (int column = 0; column < table->columnCount(); ++column)
                    if (table->item(row, column))
                        texts << table->item(row, column)->text();
        for (const QTreeWidget* tree : dialog.findChildren<QTreeWidget*>())
            for (int row = 0; row < tree->topLevelItemCount(); ++row)
                for (int column = 0; column < tree->columnCount(); ++column)
                    texts << tree->topLevelItem(row)->text(column);
        return texts.join(QLatin1Char('\n'));
    }
    // Presses "Verify", waits for the end and returns the text of the result label. It can be
    // called again on the same dialog; the label then holds the result of the latest check.
    QString verifyResult(DiskDetailsDialog& dialog)
    {
        QPushButton* verify = dialog.findChild<QPushButton*>(QStringLiteral("verifyBtn"));
        // A click on a disabled button does nothing and would leave an older result in the label,
        // so the button's state is checked first.
        EXPECT_TRUE(verify && verify->isEnabled());
        if (!verify)
            return {};
        verify->click();
        // The wait needs isWorking() to be true by the time click() returns; if the start were put
        // off, the wait could end at once on the text from before.
        EXPECT_TRUE(runEventsUntil([&dialog] { return !dialog.isWorking(); }, kLimit));
        return labelText(dialog, "verifyResult");
    }

    // "Back up…" into `path`, its boxes answered by `user`.
    static void backUp(DiskDetailsDialog& dialog, const QString& path)
    {
        // Stands in for the file dialog as long as it is in scope, so it has to outlive the click.
        // The check of the purpose catches a button that opens the wrong kind of dialog.
        BackupFileDialog::ScopedResponder chooser([path](BackupFileDialog::Purpose purpose, const QString&) {
            EXPECT_EQ(purpose, BackupFileDialog::Purpose::Backup);
            return path;
        });
        QPushButton* backup = dialog.findChild<QPushButton*>(QStringLiteral("backupBtn"));
        ASSERT_TRUE(backup && backup->isEnabled());
        backup->click();
        ASSERT_TRUE(runEventsUntil([&dialog] { return !dialog.isWorking(); }, kLimit));
    }
    // "Restore…" from `path`, its boxes answered by the ScriptedUser in scope.
    static void restoreFrom(DiskDetailsDialog& dialog, const QString& path)
    {
        BackupFileDialog::ScopedResponder chooser([path](BackupFileDialog::Purpose purpose, const QString&) {
            EXPECT_EQ(purpose, BackupFileDialog::Purpose::Restore);
            return path;
        });
        QPushButton* restore = dialog.findChild<QPushButton*>(QStringLiteral("restoreBtn"));
        ASSERT_TRUE(restore && restore->isEnabled());
        restore->click();
        ASSERT_TRUE(runEventsUntil([&dialog] { return !dialog.isWorking(); }, kLimit));
    }
    // Flips one byte of the file at `offset`.
    static void flipByte(const QString& path, qint64 offset)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Reading the byte moves the position on by one, so a second seek is needed to write over
        // the same byte. XOR with a value other than zero always changes the byte, and flipping it
        // a second time would bring the old one back.
        ASSERT_TRUE(file.seek(offset));
        char byte = 0;
        ASSERT_EQ(file.read(&byte, 1), 1);
        byte = char(byte ^ 0x5a);
        ASSERT_TRUE(file.seek(offset));
        ASSERT_EQ(file.write(&byte, 1), 1);
    }
    static QByteArray contents(const QString& path)
    {
        // An unreadable file gives a marker instead of an error. Two unreadable files would
        // therefore compare equal, so a test that compares two files should also check that one
        // has real contents.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
    // pellixctl with the disk image attached as its emulated drive.
    int pellixctl(const QStringList& arguments, QString& output)
    {
        // The two output channels are merged so that error messages also appear in the text a
        // failed test prints.
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(PELLIXCTL_PATH),
                      QStringList{QStringLiteral("--emulate"), QString::fromStdString(disks[0])} + arguments);
        // Past 30 seconds this check fails, and the exit code returned below then says nothing
        // about the command.
        EXPECT_TRUE(process.waitForFinished(30000));
        output = QString::fromLocal8Bit(process.readAll());
        return process.exitCode();
    }

    // First block of each image's partition, by the image's tag, in blocks of 512 bytes. Filled by
    // updatedDisk(); a second call replaces the values with those of the newer disk.
    std::map<QString, uint64_t> rolesStart;
    std::string mOldState;
};

// Sets the dialog's labels against the factory settings of the disk, the drive entry in the
// window's list and the facts the dialog itself has read, then searches all shown text for the
// passwords.
TEST_F(WindowDetails, ShowWhatTheDiskSaysOfItselfWithoutAPassword)
{
    // A name that would be markup, and users with passwords that must not be shown.
    const std::string name = "B\xc3\xbcro <b>NAS</b>";
    // The last field of a user marks read-only access: bob has it set, and the list below shows
    // him as read-only while alice has no such note.
    addDisk(0x12, name, VarnoEmulator::kDefaultFactoryMAC,
            {{"alice", "s3cr3t-alice", false}, {"bob", "hunter2-bob", true}});
    makePackage();
    auto window = openWindow();
    DiskDetailsDialog* dialog = openDetails(*window);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->hasDetails()) << labelText(*dialog, "problemLabel").toStdString();
    EXPECT_TRUE(dialog->isModal() || dialog->windowModality() == Qt::WindowModal);

    EXPECT_EQ(labelText(*dialog, "nameValue"), QString::fromStdString(name));
    EXPECT_EQ(labelText(*dialog, "macValue").toStdString(), dialog->facts().mac);
    // Without this the comparison above would also pass with an empty label and an empty address.
    EXPECT_FALSE(dialog->facts().mac.empty());
    EXPECT_EQ(labelText(*dialog, "firmwareValue"), QStringLiteral("1.2"));
    const VarnoScsiLib::spDriveInfo drive = list(*window)->itemData(0).value<VarnoScsiLib::spDriveInfo>();
    // value() gives a null pointer when the list entry holds no drive, so this is checked before
    // the drive is used.
    ASSERT_TRUE(drive);
    EXPECT_EQ(labelText(*dialog, "uniqueIdValue"),
              drive->uniqueID.empty() ? QStringLiteral("none") : QString::fromStdString(drive->uniqueID));
    // The number is formatted with the default locale, as the digit grouping depends on it.
    EXPECT_TRUE(labelText(*dialog, "capacityValue").contains(QLocale().toString(qulonglong(drive->capacity))))
        << labelText(*dialog, "capacityValue").toStdString();
    EXPECT_EQ(labelText(*dialog, "usersValue"), QStringLiteral("2"));
    EXPECT_EQ(labelText(*dialog, "usersList"), QStringLiteral("alice\nbob (read-only)"));
    EXPECT_FALSE(labelText(*dialog, "addressValue").isEmpty());

    // The ten role partitions, as the disk model reads them.
    const auto* layout = dialog->findChild<QTableWidget*>(QStringLiteral("layoutTable"));
    ASSERT_NE(layout, nullptr);
    ASSERT_EQ(layout->rowCount(), 10);
    // Row 6 of the table and entry 6 of the facts are the same partition: column 1 is its name,
    // column 2 its first block.
    EXPECT_EQ(layout->item(6, 1)->text(), QStringLiteral("rootfs"));
    EXPECT_EQ(layout->item(6, 2)->text(), QString::number(dialog->facts().layout[6].firstBlock));
    // isVisibleTo() asks whether the label would show if the dialog did, so the answer does not
    // depend on the dialog being on the screen.
    EXPECT_FALSE(dialog->findChild<QLabel*>(QStringLiteral("damageLabel"))->isVisibleTo(dialog));

    const QString shown = everyText(*dialog);
    for (const char* password : {"s3cr3t-alice", "hunter2-bob"})
        EXPECT_FALSE(shown.contains(QLatin1String(password))) << password;
    // Every text from outside is shown as it is, never read as markup.
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
        if (!label->objectName().isEmpty()) {
            // QLabel's default format guesses whether a text is markup, and the disk name with its
            // <b> would then be drawn in bold with the tags gone. Labels without an object name
            // are passed over.
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
        }
    }
}

// Writes two records into the history by hand, one for the listed disk and one for another, before
// the dialog is opened, and expects just the first to be shown.
TEST_F(WindowDetails, ShowTheDisksOwnHistoryInTheReadersWords)
{
    addDisk(0x13, "NAS");
    makePackage();
    auto window = openWindow();
    const VarnoScsiLib::spDriveInfo drive = list(*window)->itemData(0).value<VarnoScsiLib::spDriveInfo>();
    ASSERT_TRUE(drive);

    OperationHistory::Start start;
    start.program = QStringLiteral("pellixctl");
    // The identity is taken from the very drive in the window's list, so the dialog's lookup for
    // that drive has to find this record.
    start.disk = OperationHistory::driveIdentity(drive);
    start.disk.name = QStringLiteral("NAS");
    start.operation = QStringLiteral("update");
    start.diskVersion = 0x12;
    start.packageVersion = 0x13;
    const QString id = OperationHistory::recordStart(start);
    ASSERT_FALSE(id.isEmpty());
    OperationHistory::End end;
    end.result = 0;
    // Stored words that must not turn up: the outcome shown is put together by describeEnd() from
    // the record, so that it can appear in the reader's language.
    end.words = QStringLiteral("words of old that are not shown");
    end.diskVersion = 0x13;
    OperationHistory::recordEnd(id, end);
    // Another disk's operation is not this disk's history.
    OperationHistory::Start other = start;
    other.disk.uniqueID = QStringLiteral("ANOTHER-DISK");
    other.disk.device = QStringLiteral("sdz");
    other.disk.file = QStringLiteral("/dev/sg9");
    other.operation = QStringLiteral("reset");
    ASSERT_FALSE(OperationHistory::recordStart(other).isEmpty());

    DiskDetailsDialog* dialog = openDetails(*window);
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->history().size(), 1u);
    const auto* history = dialog->findChild<QTreeWidget*>(QStringLiteral("historyList"));
    ASSERT_NE(history, nullptr);
    ASSERT_EQ(history->topLevelItemCount(), 1);
    EXPECT_EQ(history->topLevelItem(0)->text(1), QStringLiteral("Update"));
    const QString outcome = OperationHistory::describeEnd(dialog->history()[0]);
    EXPECT_FALSE(outcome.isEmpty());
    EXPECT_EQ(history->topLevelItem(0)->text(2), outcome);
    // Both the package version and the disk's version after the update are 0x13, which reads as
    // 1.3; the disk started from 0x12.
    EXPECT_TRUE(outcome.contains(QStringLiteral("1.3"))) << outcome.toStdString();
    EXPECT_FALSE(everyText(*dialog).contains(QStringLiteral("words of old")));
}

// Verify on a disk that holds the package, on one with a byte changed inside RootFS, and on one
// whose version record is another's: the same lines as pellixctl verify's.
TEST_F(WindowDetails, VerifySaysWhetherTheDiskHoldsThePackage)
{
    const TestPackage content = threeImages();
    makePackage(content);
    // The version record is 1.3 and the three partitions hold the package's bytes, so the first
    // check has to find no difference.
    updatedDisk(content, "NAS");
    auto window = openWindow();
    DiskDetailsDialog* dialog = openDetails(*window);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->hasDetails());

    QString result = verifyResult(*dialog);
    EXPECT_TRUE(result.contains(QStringLiteral("LinuxKernel: matches\nRootFS: matches\nLogOn: matches\n")))
        << result.toStdString();
    EXPECT_TRUE(result.endsWith(QStringLiteral("Version: 1.3, as in the package\nThe disk holds package 1.3.")))
        << result.toStdString();
    EXPECT_TRUE(dialog->lastCheck().holdsPackage());

    // One byte changed in the third block of RootFS.
    {
        QFile file(QString::fromStdString(disks[0]));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Blocks count from 0, so the third one is start + 2, and the changed byte lies 2 * 512 +
        // 17 = 1041 bytes into the partition. The message below names the same block twice: as
        // start + 2 on the disk and as 2 within the partition.
        const qint64 at = qint64((rolesStart[QStringLiteral("RootFS")] + 2) * 512 + 17);
        ASSERT_TRUE(file.seek(at));
        char byte = 0;
        ASSERT_EQ(file.read(&byte, 1), 1);
        byte = char(byte ^ 0x5a);
        ASSERT_TRUE(file.seek(at));
        ASSERT_EQ(file.write(&byte, 1), 1);
    }
    // The dialog stays open between the two checks, so "Verify" has to read the disk again and
    // must not repeat what it found before.
    result = verifyResult(*dialog);
    const QString differs = QStringLiteral("RootFS: differs from block %1 of the disk (block 2 of its partition)")
                                .arg(rolesStart[QStringLiteral("RootFS")] + 2);
    EXPECT_TRUE(result.contains(differs)) << result.toStdString();
    EXPECT_TRUE(result.contains(QStringLiteral("LinuxKernel: matches"))) << result.toStdString();
    // The version record still says 1.3; the verdict has to follow the images and not the version
    // alone.
    EXPECT_TRUE(result.endsWith(QStringLiteral("The disk does not hold package 1.3: RootFS differs.")))
        << result.toStdString();
    EXPECT_FALSE(dialog->lastCheck().holdsPackage());
    // The dialog closes once nothing runs.
    dialog->reject();
    EXPECT_FALSE(dialog->isVisible());
}

// In the reader's language, with the window's word for the disk.
TEST_F(WindowDetails, VerifySpeaksTheReadersLanguage)
{
    const TestPackage content = threeImages();
    makePackage(content);
    updatedDisk(content, "NAS");
    struct Case {
        const char* language;
        QString verify;
        QString matches;
        QString verdict;
    };
    const Case cases[] = {
        {"de", QStringLiteral("Prüfen"), QStringLiteral("RootFS: stimmt überein"), QStringLiteral("Die Platte enthält das Paket 1.3.")},
        {"fr", QStringLiteral("Vérifier"), QStringLiteral("RootFS : identique"), QStringLiteral("Le disque contient le paquet 1.3.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        QTranslator translator;
        ASSERT_TRUE(translator.load(translationResource(QLatin1String(c.language))));
        // Installed before the window is built, so that the texts set during construction are
        // translated too.
        QCoreApplication::installTranslator(&translator);
        auto window = openWindow();
        DiskDetailsDialog* dialog = openDetails(*window);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("verifyBtn"))->text(), c.verify);
        const QString result = verifyResult(*dialog);
        EXPECT_TRUE(result.contains(c.matches)) << result.toStdString();
        EXPECT_TRUE(result.endsWith(c.verdict)) << result.toStdString();
        // Destroys the window while its language is still installed, and the dialog with it as its
        // child; the dialog pointer must not be used after this. The next round then builds a new
        // window in its own language.
        window.reset();
        QCoreApplication::removeTranslator(&translator);
    }
}

// The details come from the disk alone and are complete without a package; just the comparison
// needs one.
TEST_F(WindowDetails, VerifyIsNotOfferedWithoutAPackage)
{
    addDisk(0x13, "NAS");
    auto window = std::make_unique<cPellixUpdater>(nullptr, cPellixUpdater::NoPackage{},
                                                   VarnoScsiLib::spScsiRegistry(registry), windowTestSignatures());
    // openWindow() would do this wait but builds the window on a package path, so it is done here.
    // The details need a disk in the list.
    ASSERT_TRUE(waitForDeviceList(*window));
    DiskDetailsDialog* dialog = openDetails(*window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->hasDetails());
    EXPECT_FALSE(dialog->findChild<QPushButton*>(QStringLiteral("verifyBtn"))->isEnabled());
}

// "Back up…" writes what pellixctl backup writes: the same image, byte for byte, the same
// description but for the time it was made, both readable by their owner only.
TEST_F(WindowDetails, BackUpWritesTheBackupPellixctlWrites)
{
    addDisk(0x12, "NAS", VarnoEmulator::kDefaultFactoryMAC, {{"alice", "s3cr3t", false}});
    makePackage();
    const QString fromWindow = dir.filePath(QStringLiteral("window.img"));
    const QString fromPellixctl = dir.filePath(QStringLiteral("pellixctl.img"));
    {
        // The block ends the life of the window and its dialog before pellixctl opens the same
        // disk image.
        auto window = openWindow();
        DiskDetailsDialog* dialog = openDetails(*window);
        ASSERT_NE(dialog, nullptr);
        ScriptedUser user;
        backUp(*dialog, fromWindow);
        ASSERT_EQ(user.seen.size(), 1u);
        EXPECT_EQ(user.seen[0].text, QStringLiteral("Backup complete")) << user.seen[0].informative.toStdString();
        EXPECT_TRUE(user.seen[0].plainText);
        EXPECT_EQ(user.seen[0].owner, dialog);

        // A second backup into the same file asks first; declined, the file stays as it was.
        const QByteArray before = contents(fromWindow + QStringLiteral(".json"));
        // This user takes over from the one above for the rest of the block, and the answer 2
        // declines the question about the existing file.
        ScriptedUser declines({2});
        backUp(*dialog, fromWindow);
        ASSERT_EQ(declines.seen.size(), 1u);
        EXPECT_EQ(declines.seen[0].text, QStringLiteral("%1 exists.").arg(fromWindow));
        // The description is compared because it holds the time of the backup. The disk has not
        // changed, so a second image would have the same bytes and could not show that the file
        // was written again.
        EXPECT_EQ(contents(fromWindow + QStringLiteral(".json")), before);
    }
    QString output;
    ASSERT_EQ(pellixctl({QStringLiteral("backup"), QStringLiteral("-o"), fromPellixctl}, output), 0)
        << output.toStdString();

    EXPECT_EQ(contents(fromWindow), contents(fromPellixctl));
    // Rules out that the files were equal because neither could be read: the marker from
    // contents() is just 12 bytes long.
    EXPECT_GT(contents(fromWindow).size(), 1024);
    nlohmann::json window = nlohmann::json::parse(contents(fromWindow + QStringLiteral(".json")).toStdString());
    nlohmann::json reference = nlohmann::json::parse(contents(fromPellixctl + QStringLiteral(".json")).toStdString());
    // The time is checked to be there before it is removed; the two backups were made at different
    // moments, so it is the one field that may differ.
    ASSERT_TRUE(window.contains("time"));
    window.erase("time");
    reference.erase("time");
    EXPECT_EQ(window, reference) << window.dump(2) << reference.dump(2);
    for (const QString& file : {fromWindow, fromWindow + QStringLiteral(".json")}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        // The mask drops the file type bits and keeps the permissions; 0600 is read and write for
        // the owner and nothing for group or others.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << file.toStdString();
    }
    // The history holds the backup.
    const std::vector<OperationHistory::Entry> history = OperationHistory::readAll();
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.back().start.operation, QStringLiteral("backup"));
}

// A disk another program holds is not copied: the box says why, and no file is written.
TEST_F(WindowDetails, BackUpOfABusyDiskIsRefused)
{
    addDisk(0x12, "NAS");
    makePackage();
    auto window = openWindow();
    DiskDetailsDialog* dialog = openDetails(*window);
    ASSERT_NE(dialog, nullptr);
    // Taken after the details were read, so it is the backup that meets the lock, and held until
    // the end of the test.
    DiskLock other;
    ASSERT_EQ(other.acquire(DiskLock::pathFor(list(*window)->itemData(0).value<VarnoScsiLib::spDriveInfo>())),
              DiskLock::Result::Locked);
    const QString path = dir.filePath(QStringLiteral("busy.img"));
    ScriptedUser user;
    backUp(*dialog, path);
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].text, busyRefusal().text);
    // The refusal has to come before either file is created, so that no empty image is left that
    // looks like a backup.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".json")));
}

// "Restore…" of a backup made by "Back up…" writes the disk back as it was when it was copied,
// after both questions; declined, nothing is written.
TEST_F(WindowDetails, RestoreWritesTheBackupBackAfterBothQuestions)
{
    addDisk(0x12, "NAS", VarnoEmulator::kDefaultFactoryMAC, {{"alice", "s3cr3t", false}});
    makePackage();
    const QString disk = QString::fromStdString(disks[0]);
    // The whole image is kept, so the comparison at the end also finds a byte that the restore
    // wrote in a wrong place.
    const QByteArray original = contents(disk);
    const QString backup = dir.filePath(QStringLiteral("backup.img"));
    auto window = openWindow();
    DiskDetailsDialog* dialog = openDetails(*window);
    ASSERT_NE(dialog, nullptr);
    {
        ScriptedUser user;
        backUp(*dialog, backup);
        ASSERT_EQ(user.seen.size(), 1u);
        ASSERT_EQ(user.seen[0].text, QStringLiteral("Backup complete"));
    }
    // Changed since: a byte of the kernel's partition and one of the settings' record.
    const qint64 kernel = qint64(dialog->facts().layout[VarnoPellix::partKernel].firstBlock * 512 + 100);
    const qint64 settings = qint64(dialog->facts().layout[VarnoPellix::partNetConf].firstBlock * 512 + 40);
    flipByte(disk, kernel);
    flipByte(disk, settings);
    // Makes sure the two flips reached the file; otherwise the restore would have nothing to put
    // back and the last comparison would prove nothing.
    ASSERT_NE(contents(disk), original);

    {
        ScriptedUser declines({1, 2}); // yes, then cancel
        restoreFrom(*dialog, backup);
        // The first question describes the backup and the second names its file; both were asked
        // and the second was declined.
        ASSERT_EQ(declines.seen.size(), 2u);
        EXPECT_TRUE(declines.seen[0].informative.contains(QStringLiteral("backup made"))) << declines.seen[0].informative.toStdString();
        EXPECT_TRUE(declines.seen[1].text.contains(backup)) << declines.seen[1].text.toStdString();
        EXPECT_NE(contents(disk), original);
    }
    ScriptedUser user; // both questions answered by their default: yes, OK
    restoreFrom(*dialog, backup);
    // Two questions and then the result, so the result is the third box.
    ASSERT_EQ(user.seen.size(), 3u);
    EXPECT_EQ(user.seen[2].text, QStringLiteral("Restore complete")) << user.seen[2].informative.toStdString();
    EXPECT_EQ(contents(disk), original);
    // The details are read afresh, and the history holds the restore.
    ASSERT_TRUE(runEventsUntil([&] { return !dialog->isWorking(); }, kLimit));
    EXPECT_TRUE(dialog->hasDetails());
    ASSERT_FALSE(dialog->history().empty());
    EXPECT_EQ(dialog->history().back().start.operation, QStringLiteral("restore"));
}

// What pellixctl restore refuses, the window refuses, with the reason in its box and nothing written.
TEST_F(WindowDetails, RestoreRefusesWhatPellixctlRefuses)
{
    struct Case {
        const char* name;
        // Damages the backup after it was made. An ASSERT inside such a function ends that
        // function alone, so the case would go on with an unspoiled backup.
        std::function<void(WindowDetails&, const QString& backup)> spoil;
        const char* reason;
    };
    const Case cases[] = {
        {"no description", [](WindowDetails&, const QString& backup) { QFile::remove(backup + QStringLiteral(".json")); },
         "is incomplete: its description"},
        {"damaged bytes", [](WindowDetails&, const QString& backup) { flipByte(backup, 700); },
         "is damaged: its bytes are not those that were copied"},
        {"truncated", [](WindowDetails&, const QString& backup) { QFile(backup).resize(4096); },
         "is truncated or is not the image its description names"},
        {"another disk's",
         [](WindowDetails&, const QString& backup) {
             // Just the MAC address in the description is changed. The image still fits its
             // description, so the refusal has to come from the comparison with the attached disk.
             QFile file(backup + QStringLiteral(".json"));
             ASSERT_TRUE(file.open(QIODevice::ReadOnly));
             nlohmann::json description = nlohmann::json::parse(file.readAll().toStdString());
             file.close();
             description["mac"] = "00:11:22:33:44:55";
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             file.write(QByteArray::fromStdString(description.dump(2)));
         },
         "may be of another disk: MAC address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with one new disk, which is then disks[0] again.
        detachAll();
        addDisk(0x12, "NAS");
        makePackage();
        const QString disk = QString::fromStdString(disks[0]);
        // The first three letters of the case name tell the files apart: "no ", "dam", "tru" and
        // "ano". A new case with the same beginning would meet the older file, and the backup
        // would ask about it first.
        const QString backup = dir.filePath(QStringLiteral("refused-%1.img").arg(QLatin1String(c.name).left(3)));
        auto window = openWindow();
        DiskDetailsDialog* dialog = openDetails(*window);
        ASSERT_NE(dialog, nullptr);
        {
            ScriptedUser user;
            backUp(*dialog, backup);
            ASSERT_EQ(user.seen.size(), 1u);
        }
        c.spoil(*this, backup);
        // The disk is made to differ from the backup; otherwise a restore that went ahead by
        // mistake could write the same bytes and pass unnoticed.
        flipByte(disk, qint64(dialog->facts().layout[VarnoPellix::partKernel].firstBlock * 512 + 100));
        const QByteArray before = contents(disk);
        ScriptedUser user;
        restoreFrom(*dialog, backup);
        // One box means that the backup was refused before either of the two questions was asked.
        ASSERT_EQ(user.seen.size(), 1u);
        EXPECT_EQ(user.seen[0].text, QStringLiteral("The backup cannot be restored."));
        EXPECT_TRUE(user.seen[0].informative.contains(QLatin1String(c.reason))) << user.seen[0].informative.toStdString();
        EXPECT_TRUE(user.seen[0].informative.endsWith(QStringLiteral("Nothing was written.")));
        EXPECT_EQ(contents(disk), before);
    }
}

} // namespace
