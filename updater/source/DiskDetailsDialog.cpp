/*
 * Shows one disk's facts, layout and recorded operations, and verifies it against a package, backs
 * it up or restores it. Disk work runs as jobs: runJob starts one worker thread, and jobEnded
 * later runs the job's closing step on the dialog's thread, where the widgets may be touched. The
 * two sides share a heap-held Job or RestoreSession, which the worker fills and the closing step
 * reads once the thread has ended. Workers take the disk's lock before they open it, and report
 * progress through queued calls. A restore chains three jobs: the checks, the write after two
 * questions, and a fresh read of the details.
 */
#include "updater/window/DiskDetailsDialog.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "package/cPellixPkg.h"
#include "pellix/PellixDrive.h"
#include "updater/core/Backup.h"
#include "updater/core/DiskLock.h"
#include "updater/core/OperationRecord.h"
#include "updater/core/Restore.h"
#include "updater/window/QVarnoMessageBox.h"
#include "updater/core/OperationFailure.h"
#include "updater/core/UpdaterRules.h"

namespace {

// The rows of the details, in the order pellixctl info prints them.
enum Fact { Name, Mac, Firmware, UniqueId, Capacity, Dhcp, Address, Netmask, Gateway, Wins, Dns, Users, FactCount };

// Object names of the value labels, indexed by Fact. The labels array in buildLayout follows the
// same order, so a new fact needs its place in the enum and in both arrays.
const char* const kFactNames[FactCount] = {"nameValue",    "macValue",    "firmwareValue", "uniqueIdValue",
                                           "capacityValue", "dhcpValue",  "addressValue",  "netmaskValue",
                                           "gatewayValue", "winsValue",   "dnsValue",      "usersValue"};

// Decodes the bytes as UTF-8 with their explicit length, so a zero byte inside the text does not
// cut it short; bytes that are not valid UTF-8 become replacement characters.
QString fromDisk(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Every text in the dialog that came from the disk, the history or the package is shown as it
// is: none is read as markup.
QLabel* plainLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    // Selectable by mouse and keyboard, so that an address, an ID or an error can be copied out of
    // the dialog.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setWordWrap(true);
    return label;
}

// What a lock refused says, in the words of the window's refusals.
QString lockProblem(DiskLock::Result result, const std::string& problem)
{
    // A busy disk has fixed words; the other refusals carry the lock's own problem text, which
    // verify and readDetails show inside the dialog and restore uses as its refusal.
    if (result == DiskLock::Result::Busy)
        return busyRefusal().text + QLatin1Char(' ') + busyRefusal().informative;
    const AlertTexts refused = unlockableRefusal(fromDisk(problem));
    return refused.text + QLatin1Char(' ') + refused.informative;
}

} // namespace

// Holds the one process-wide responder in a function-local static and returns it by reference,
// since ScopedResponder reads and replaces it through this call. Until one is set it tests false,
// and ask() opens the real file dialogs.
BackupFileDialog::Responder& BackupFileDialog::responder()
{
    static Responder current;
    return current;
}

// The previous responder is copied in the initializer list, before the body overwrites it. Scopes
// may therefore nest: each puts back what it found.
BackupFileDialog::ScopedResponder::ScopedResponder(Responder responder) : mPrevious(BackupFileDialog::responder())
{
    BackupFileDialog::responder() = std::move(responder);
}

// Puts the earlier responder back, so scopes must end in the reverse order of their creation, as
// local variables do.
BackupFileDialog::ScopedResponder::~ScopedResponder()
{
    BackupFileDialog::responder() = std::move(mPrevious);
}

// Returns the chosen path, or an empty string when the user cancels; backUp and restore both take
// an empty path as the end of the operation. A responder, when set, answers in place of the
// dialogs and gets the same purpose and suggestion.
QString BackupFileDialog::ask(QWidget* parent, Purpose purpose, const QString& suggested)
{
    if (responder())
        return responder()(purpose, suggested);
    const QString filter = QCoreApplication::translate("DiskDetailsDialog", "Disk images (*.img);;All files (*)");
    if (purpose == Purpose::Backup)
        // Whether an existing backup is replaced is asked once for the image and its description.
        return QFileDialog::getSaveFileName(parent, QCoreApplication::translate("DiskDetailsDialog", "Back up the disk"),
                                            suggested, filter, nullptr, QFileDialog::DontConfirmOverwrite);
    return QFileDialog::getOpenFileName(parent,
                                        QCoreApplication::translate("DiskDetailsDialog", "Restore the disk from a backup"),
                                        suggested, filter);
}

// What a job found, handed from its thread to the dialog's once the thread has ended.
struct DiskDetailsDialog::Job {
    // The worker overwrites this with the result of its lock attempt. The closing step must test
    // it first, because nothing else in the job was filled in when the lock was refused.
    DiskLock::Result locked = DiskLock::Result::Locked;
    std::string lockProblem;
    operationFailure_t failure;
    VarnoPellix::layoutDamage_t damage;
    // Set by verify when the disk opened but its layout is unsound; damage then says how. It is
    // kept apart from failure because no command failed.
    bool damaged = false;
    // A backup's: what it wrote, or what its files refused.
    BackupDescription description;
    bool wholeForced = false; // the disk's records did not read: the whole disk was copied
    // Why the layout did not open, kept so that the closing step can explain a copy of the whole
    // disk.
    VarnoPellix::openFailure_e layoutError = VarnoPellix::openFailure_e::None;
    // Not empty when a file, rather than the disk, stopped the backup. The closing step then shows
    // this text in place of the sentence built from failure.
    QString fileProblem;
    QStringList notes;
};

// The widgets must exist before readDetails, which sets the status text and the buttons at once
// and then starts the first job. The identity begins with what the drive alone tells; the name and
// MAC address follow when that job ends.
DiskDetailsDialog::DiskDetailsDialog(const VarnoScsiLib::spDriveInfo& drive, cPellixPkg* package, QWidget* parent,
                                     bool holdFirmware)
    : QDialog(parent), mDrive(drive), mPackage(package), mHoldFirmware(holdFirmware)
{
    setObjectName(QStringLiteral("diskDetailsDialog"));
    setWindowModality(Qt::WindowModal);
    mIdentity = OperationHistory::driveIdentity(drive);
    buildLayout();
    readDetails();
}

// Workers capture this and post calls to it, so the thread must have ended before the members go.
// The cancel flag shortens a verify, the one job that is given it; a backup or a restore's write
// is waited for to its end. The closing step of a job ended this way does not run, as its queued
// signal is dropped with the dialog.
DiskDetailsDialog::~DiskDetailsDialog()
{
    mCancel = true;
    if (mThread) {
        mThread->wait();
        delete mThread;
    }
}

// Builds the widgets once, with the texts still empty. The problem, damage, warning and verify
// labels start hidden, and the methods that fill them also decide whether they show.
void DiskDetailsDialog::buildLayout()
{
    setWindowTitle(tr("Details of the disk"));
    auto* layout = new QVBoxLayout(this);

    mProblem = plainLabel(this, "problemLabel");
    mProblem->hide();
    layout->addWidget(mProblem);

    // The disk's facts beside its role partitions, its history under both.
    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* facts = new QFormLayout;
    // Indexed by Fact, in step with kFactNames: the loop below pairs labels[i] with the value
    // label i.
    const QString labels[FactCount] = {tr("Name:"),    tr("MAC address:"), tr("Firmware:"), tr("Unique ID:"),
                                       tr("Capacity:"), tr("DHCP:"),       tr("Address:"),  tr("Netmask:"),
                                       tr("Gateway:"), tr("WINS:"),        tr("DNS servers:"), tr("Users:")};
    for (int i = 0; i < FactCount; ++i) {
        mFactsLabels[i] = plainLabel(this, kFactNames[i]);
        facts->addRow(labels[i], mFactsLabels[i]);
    }
    left->addLayout(facts);
    mUsers = plainLabel(this, "usersList");
    left->addWidget(mUsers);
    left->addStretch(1);
    top->addLayout(left, 1);

    auto* roles = new QGroupBox(tr("Layout"), this);
    auto* rolesLayout = new QVBoxLayout(roles);
    // The four columns match the cells array in showDetails, which fills a row by column number.
    mLayout = new QTableWidget(0, 4, roles);
    mLayout->setObjectName(QStringLiteral("layoutTable"));
    mLayout->setHorizontalHeaderLabels({tr("#"), tr("Role"), tr("First block"), tr("Blocks")});
    mLayout->verticalHeader()->hide();
    mLayout->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mLayout->horizontalHeader()->setStretchLastSection(true);
    mLayout->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    rolesLayout->addWidget(mLayout);
    top->addWidget(roles, 1);
    layout->addLayout(top);
    mDamage = plainLabel(this, "damageLabel");
    mDamage->hide();
    layout->addWidget(mDamage);
    mWarning = plainLabel(this, "warningLabel");
    mWarning->hide();
    layout->addWidget(mWarning);

    auto* history = new QGroupBox(tr("History"), this);
    auto* historyLayout = new QVBoxLayout(history);
    mHistoryList = new QTreeWidget(history);
    mHistoryList->setObjectName(QStringLiteral("historyList"));
    mHistoryList->setRootIsDecorated(false);
    mHistoryList->setHeaderLabels({tr("Started"), tr("Operation"), tr("Outcome")});
    historyLayout->addWidget(mHistoryList);
    layout->addWidget(history);

    mStatus = plainLabel(this, "statusLabel");
    layout->addWidget(mStatus);
    mProgress = new QProgressBar(this);
    mProgress->setObjectName(QStringLiteral("progressBar"));
    // Percent: setProgress passes its number straight to the bar.
    mProgress->setRange(0, 100);
    mProgress->setValue(0);
    layout->addWidget(mProgress);
    mVerifyResult = plainLabel(this, "verifyResult");
    mVerifyResult->hide();
    layout->addWidget(mVerifyResult);

    auto* buttons = new QDialogButtonBox(this);
    // The action role keeps the dialog open on a click; verify, backUp and restore report inside
    // it or in a message over it.
    mVerifyButton = buttons->addButton(tr("Verify"), QDialogButtonBox::ActionRole);
    mVerifyButton->setObjectName(QStringLiteral("verifyBtn"));
    connect(mVerifyButton, &QPushButton::clicked, this, &DiskDetailsDialog::verify);
    mBackupButton = buttons->addButton(tr("Back up…"), QDialogButtonBox::ActionRole);
    mBackupButton->setObjectName(QStringLiteral("backupBtn"));
    connect(mBackupButton, &QPushButton::clicked, this, &DiskDetailsDialog::backUp);
    mRestoreButton = buttons->addButton(tr("Restore…"), QDialogButtonBox::ActionRole);
    mRestoreButton->setObjectName(QStringLiteral("restoreBtn"));
    connect(mRestoreButton, &QPushButton::clicked, this, &DiskDetailsDialog::restore);
    // The standard Close button has the reject role, so a click arrives at reject() through the
    // box's rejected signal.
    mCloseButton = buttons->addButton(QDialogButtonBox::Close);
    mCloseButton->setObjectName(QStringLiteral("closeBtn"));
    connect(buttons, &QDialogButtonBox::rejected, this, &DiskDetailsDialog::reject);
    layout->addWidget(buttons);
    // Sets the state before the first job: without facts read, Verify stays off.
    enableButtons();
    resize(760, 620);
}

// Keeps the dialog open while a job runs. The Escape key and the window's own close button come
// through here too, so they are held back like the Close button.
void DiskDetailsDialog::reject()
{
    if (isWorking())
        return;
    QDialog::reject();
}

// Verify needs both a package and facts that were read, while backup and restore need neither: a
// disk whose records do not read can still be copied or restored. It must be called after each
// change of mThread, mHaveFacts or the running state, as runJob and jobEnded do.
void DiskDetailsDialog::enableButtons()
{
    const bool idle = !isWorking();
    mVerifyButton->setEnabled(idle && mHaveFacts && mPackage != nullptr);
    mVerifyButton->setToolTip(mPackage ? QString() : tr("Open a package to verify the disk against it."));
    mBackupButton->setEnabled(idle);
    mRestoreButton->setEnabled(idle);
    mCloseButton->setEnabled(idle);
}

void DiskDetailsDialog::tell(QMessageBox::Icon icon, const QString& text, const QString& informative)
{
    QVarnoMessageBox::messagebox(this, windowTitle(), text, informative, icon, 1);
}

// Runs work on a new thread and keeps done for the dialog's thread. One job at a time: mThread and
// mDone are single slots, so callers reached from a button check isWorking() first. Work must not
// touch widgets; what it finds goes to done through an object that both lambdas share.
void DiskDetailsDialog::runJob(std::function<void()> work, std::function<void()> done)
{
    // Cleared before the thread starts, so that a cancel meant for an earlier job does not stop
    // this one.
    mCancel = false;
    mDone = std::move(done);
    mThread = QThread::create(std::move(work));
    // Connected before the start, so that even a job that ends at once is noticed. The dialog
    // lives on the window's thread, so the slot is queued there and does not run on the worker.
    connect(mThread, &QThread::finished, this, &DiskDetailsDialog::jobEnded);
    enableButtons();
    mThread->start();
}

// Ends a job on the dialog's thread: the thread object goes first, then the closing step runs,
// then the buttons follow the new state.
void DiskDetailsDialog::jobEnded()
{
    // The finished signal is sent while the thread is still winding down; deleting a QThread that
    // still runs would abort the program.
    mThread->wait();
    delete mThread;
    mThread = nullptr;
    // Taken out of the member before it is called, because the closing step may start the next job
    // and store a new mDone, as restoreChecked and restoreWritten do. Left in place, the running
    // function would be overwritten under itself.
    const std::function<void()> done = std::move(mDone);
    // A moved-from std::function has no specified content, so it is emptied explicitly.
    mDone = nullptr;
    if (done)
        done();
    // After the closing step, since that may have changed mHaveFacts or started another job, in
    // which case the buttons stay off.
    enableButtons();
    // Sent once per job, not once per operation: a restore that goes through sends it after its
    // checks, after its write and after the new read of the details, three times in all.
    emit jobFinished();
}

// Touches widgets, so it belongs to the dialog's thread; workers reach it through
// QMetaObject::invokeMethod with a queued connection.
void DiskDetailsDialog::setProgress(const QString& status, int percent)
{
    mStatus->setText(status);
    mProgress->setValue(percent);
}

// Started by the constructor and again by restoreWritten. The worker fills the facts and the
// history entries; the closing step copies them into the members and redraws both halves of the
// dialog.
void DiskDetailsDialog::readDetails()
{
    // The disk is read under a reader's lock, as pellixctl reads it: no update or restore
    // writes it meanwhile. The history is read there too, off this thread.
    auto job = std::make_shared<Job>();
    // Shared pointers, since the two lambdas live at different times: work fills these objects on
    // the worker, and done reads them after the thread is gone.
    auto facts = std::make_shared<DiskFacts>();
    auto read = std::make_shared<bool>(false);
    auto entries = std::make_shared<std::vector<OperationHistory::Entry>>();
    const VarnoScsiLib::spDriveInfo drive = mDrive;
    setProgress(tr("Reading the disk…"), 0);
    runJob(
        [job, facts, read, entries, drive] {
            *entries = OperationHistory::readAll();
            // By now the history has been read, so it can be shown even when the lock is refused.
            // The lock is declared before the model and is therefore destroyed after it, once the
            // disk is closed.
            DiskLock lock;
            // Shared, so other readers may hold the disk at the same time; the backup and the
            // restore take the exclusive lock instead.
            job->locked = lock.acquireShared(DiskLock::pathFor(drive));
            if (job->locked != DiskLock::Result::Locked) {
                job->lockProblem = lock.problem();
                return;
            }
            VarnoPellix::PellixDrive model(drive);
            // Taken before the disk is opened, because openFailure and diskFailure are handed this
            // mark when they explain what went wrong.
            const uint64_t mark = commandFailureMark(drive);
            const VarnoPellix::pellixResult_t opened = model.openDevice();
            if (!opened)
                job->failure = openFailure(drive, opened.error, mark);
            else if (!readDiskFacts(model, *facts))
                job->failure = diskFailure(failureStep::kOpen, drive, mark);
            else
                *read = true;
            // Reached on success and on both failures, so the device is closed while the lock is
            // still held.
            model.closeDevice();
        },
        [this, job, facts, read, entries] {
            QString problem;
            if (job->locked != DiskLock::Result::Locked)
                problem = lockProblem(job->locked, job->lockProblem);
            else if (!*read)
                problem = tr("The disk cannot be read: %1").arg(causeText(job->failure));
            // After a failed read these facts may be empty or partly filled; *read goes to
            // showDetails along with them and keeps them off the screen.
            mFacts = *facts;
            mIdentity.name = fromDisk(mFacts.name);
            mIdentity.mac = fromDisk(mFacts.mac);
            // The operations of the disk attached now: by its unique ID where it has one (a name
            // passes from disk to disk), by what the history remembers of it otherwise.
            mHistory.clear();
            for (const OperationHistory::Entry& entry : *entries) {
                // The unique ID decides alone where the attached disk has one: an entry with the
                // same name but another ID is left out. Without an ID, sameDisk compares the two
                // identities.
                const bool ofDisk = !mIdentity.uniqueID.isEmpty()
                                        ? entry.start.disk.uniqueID == mIdentity.uniqueID
                                        : OperationHistory::sameDisk(mIdentity, entry.start.disk);
                if (ofDisk)
                    mHistory.push_back(entry);
            }
            // Searches the full list, not the filtered mHistory, and must come before showDetails,
            // which shows the warning made from mInterruption.
            const std::optional<OperationHistory::Entry> cut = OperationHistory::interruptedOperation(*entries, mIdentity);
            mInterruption = cut ? OperationHistory::describeInterruption(*cut) : QString();
            showDetails(*read, problem);
            showHistory();
        });
}

// Fills the upper half from mFacts, mDrive and mInterruption. When read is false the unique ID and
// the capacity still show, since the drive supplies them, and the other facts, the users and the
// layout are blanked, so nothing from an earlier read stays on the screen.
void DiskDetailsDialog::showDetails(bool read, const QString& problem)
{
    // Decides whether Verify can be used; jobEnded updates the buttons after this returns.
    mHaveFacts = read;
    setProgress(QString(), 0);
    mProblem->setText(problem);
    mProblem->setVisible(!problem.isEmpty());
    const QString none = tr("none");
    const QLocale locale;
    // Starts as empty strings, so a fact that is not filled in below clears its label.
    QString values[FactCount];
    values[UniqueId] = mDrive && !mDrive->uniqueID.empty() ? fromDisk(mDrive->uniqueID) : none;
    // A capacity of zero counts as unknown and leaves the row blank. In an English locale
    // 1073741824 bytes read "1.00 GiB (1,073,741,824 bytes)".
    if (mDrive && mDrive->capacity != 0)
        values[Capacity] = tr("%1 (%2 bytes)")
                               .arg(locale.formattedDataSize(qint64(mDrive->capacity)),
                                    locale.toString(qulonglong(mDrive->capacity)));
    if (read) {
        const DiskFacts& f = mFacts;
        values[Name] = fromDisk(f.name);
        values[Mac] = fromDisk(f.mac);
        // 255 stands for a version that is not known; the verify and backup jobs use the same
        // value.
        values[Firmware] = f.version == 255 ? tr("unknown") : versionText(f.version);
        values[Dhcp] = f.dhcp ? tr("on") : tr("off");
        values[Address] = fromDisk(f.address);
        values[Netmask] = fromDisk(f.netmask);
        values[Gateway] = fromDisk(f.gateway);
        values[Wins] = fromDisk(f.wins);
        QStringList dns;
        for (const std::string& server : f.dns)
            dns << fromDisk(server);
        // An empty list reads "none", so it can be told from a row left blank because the disk was
        // not read.
        values[Dns] = dns.isEmpty() ? none : dns.join(QStringLiteral(", "));
        values[Users] = f.users.empty() ? none : locale.toString(qulonglong(f.users.size()));
    }
    for (int i = 0; i < FactCount; ++i)
        mFactsLabels[i]->setText(values[i]);

    // The users by name only: the disk's passwords are never read into the dialog.
    QStringList users;
    // One line per user, with read-only ones marked. The list is built even after a failed read,
    // but then neither the text nor the label is shown.
    for (const DiskUser& user : mFacts.users)
        users << (user.readOnly ? tr("%1 (read-only)").arg(fromDisk(user.name)) : fromDisk(user.name));
    mUsers->setText(read ? users.join(QLatin1Char('\n')) : QString());
    mUsers->setVisible(read && !users.isEmpty());

    // Zero rows after a failed read, which also removes the rows of an earlier one.
    mLayout->setRowCount(read ? int(mFacts.layout.size()) : 0);
    for (int row = 0; read && row < int(mFacts.layout.size()); ++row) {
        const DiskRole& role = mFacts.layout[size_t(row)];
        const QString cells[4] = {QString::number(int(role.role)), QString::fromLatin1(diskRoleName(role.role)),
                                  QString::number(role.firstBlock), QString::number(role.blockCount)};
        for (int column = 0; column < 4; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            // Column 1 is the role's name and keeps the default alignment; the other three are
            // numbers and align right.
            if (column != 1)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table takes ownership of the item and deletes the one it replaces, so repeated
            // reads do not pile up items.
            mLayout->setItem(row, column, item);
        }
    }
    mLayout->resizeColumnsToContents();
    // Damage is reported only for a disk that was read; without that the damage field says nothing
    // about it.
    const bool damaged = read && mFacts.damage.problem != VarnoPellix::layoutDamage_t::ldNone;
    mDamage->setText(damaged ? tr("Layout damage: %1 Update and reset are refused.")
                                   .arg(describeLayoutDamage(mFacts.damage))
                             : QString());
    mDamage->setVisible(damaged);
    // Does not depend on read: the warning comes from the history, which is there even when the
    // disk could not be opened.
    mWarning->setText(mInterruption.isEmpty() ? QString() : tr("Warning: %1").arg(mInterruption));
    mWarning->setVisible(!mInterruption.isEmpty());
}

// Rebuilds the list from mHistory, in the order readAll gave the entries. It runs after
// readDetails has filtered them to this disk.
void DiskDetailsDialog::showHistory()
{
    mHistoryList->clear();
    const QLocale locale;
    for (const OperationHistory::Entry& entry : mHistory) {
        // Starts as the recorded word, so an operation that none of the comparisons knows is shown
        // as it was written.
        QString operation = entry.start.operation;
        if (operation == QLatin1String("update"))
            operation = tr("Update");
        else if (operation == QLatin1String("reset"))
            operation = tr("Settings reset");
        else if (operation == QLatin1String("restore"))
            operation = tr("Restore");
        else if (operation == QLatin1String("backup"))
            operation = tr("Backup");
        // An entry without an end gets its own sentence below, since the record alone cannot tell
        // a job that was cut short from one that is still running.
        QString outcome = OperationHistory::describeEnd(entry);
        if (!entry.end)
            outcome = tr("It did not end: it was cut short, or it is still running.");
        auto* item = new QTreeWidgetItem(
            mHistoryList, {locale.toString(entry.started.toLocalTime(), QLocale::ShortFormat), operation, outcome});
        // The whole sentence on hover, for outcomes wider than the column.
        item->setToolTip(2, outcome);
    }
    // A placeholder row, so that an empty history does not look like a list that failed to load.
    if (mHistory.empty())
        new QTreeWidgetItem(mHistoryList, {QString(), QString(), tr("No operation on this disk is recorded.")});
    mHistoryList->resizeColumnToContents(0);
    mHistoryList->resizeColumnToContents(1);
}

// One sentence for one image's result. The switch covers the match values without a default; the
// return after it serves a value outside them and gives the bare tag.
QString DiskDetailsDialog::imageLine(const imageCheck_t& image)
{
    switch (image.match) {
    case imageMatch_e::Matches: return tr("%1: matches").arg(image.tag);
    case imageMatch_e::Differs:
        // Gives the same place twice, counted from the start of the disk and from the start of the
        // partition.
        return tr("%1: differs from block %2 of the disk (block %3 of its partition)")
            .arg(image.tag)
            .arg(image.firstBlock)
            .arg(image.partitionBlock);
    case imageMatch_e::NotInPackage: return tr("%1: not in the package").arg(image.tag);
    case imageMatch_e::TooLarge:
        return tr("%1: the package's image (%2 bytes) is larger than its partition (%3 bytes)")
            .arg(image.tag)
            .arg(image.bytes)
            .arg(image.partitionBytes);
    }
    return image.tag;
}

// Compares the version record on the disk with the package's version; when they agree, one number
// is enough.
QString DiskDetailsDialog::versionLine(const diskCheck_t& check)
{
    if (check.versionMatches())
        return tr("Version: %1, as in the package").arg(versionText(check.diskVersion));
    return tr("Version: %1; the package's is %2").arg(versionText(check.diskVersion), versionText(check.packageVersion));
}

// Collects every reason found rather than stopping at the first. If image A differs and the
// version record says another version, the sentence ends in "A differs, its version record says
// ...". An image that is not in the package is listed by imageLine but gives no reason here.
QString DiskDetailsDialog::verdictLine(const diskCheck_t& check)
{
    const QString version = versionText(check.packageVersion);
    if (check.holdsPackage())
        return tr("The disk holds package %1.").arg(version);
    QStringList reasons;
    for (const imageCheck_t& image : check.images) {
        if (image.match == imageMatch_e::Differs)
            reasons << tr("%1 differs").arg(image.tag);
        else if (image.match == imageMatch_e::TooLarge)
            reasons << tr("%1 is larger than its partition").arg(image.tag);
    }
    if (!check.versionMatches())
        reasons << tr("its version record says %1").arg(versionText(check.diskVersion));
    return tr("The disk does not hold package %1: %2.").arg(version, reasons.join(QStringLiteral(", ")));
}

// Compares the disk with the open package under a reader's lock. The package is opened first, on
// the dialog's thread, so an unreadable one ends the check before any thread or lock is involved.
void DiskDetailsDialog::verify()
{
    if (isWorking() || !mPackage)
        return;
    mVerifyResult->hide();
    // A reader of its own on the window's copy of the package: the window's own reader is not
    // shared with another thread.
    auto package = std::make_shared<cPellixPkg>();
    if (const packageResult_t opened = package->OpenSharing(*mPackage); !opened) {
        // Emptied so that showCheck prints the problem alone, without image lines from an earlier
        // check.
        mCheck = diskCheck_t();
        showCheck(tr("The package cannot be read: %1").arg(QString::fromStdString(describePackageError(opened.error))));
        // No job was started, so jobEnded will not send this; whoever waits for the end of a
        // verify still gets its signal.
        emit jobFinished();
        return;
    }
    auto job = std::make_shared<Job>();
    auto check = std::make_shared<diskCheck_t>();
    const VarnoScsiLib::spDriveInfo drive = mDrive;
    // Translated once here and filled in by the worker. The second number is the share of the
    // current image, while the bar shows the share of the whole check.
    const QString statusFormat = tr("Reading %1 back (%2%)");
    setProgress(tr("Verifying the disk…"), 0);
    runJob(
        [this, job, check, package, drive, statusFormat] {
            DiskLock lock;
            job->locked = lock.acquireShared(DiskLock::pathFor(drive));
            if (job->locked != DiskLock::Result::Locked) {
                job->lockProblem = lock.problem();
                return;
            }
            VarnoPellix::PellixDrive disk(drive);
            const uint64_t mark = commandFailureMark(drive);
            disk.holdConnection(true);
            const VarnoPellix::pellixResult_t opened = disk.openDevice();
            // The version and the name are read to prove that the disk's record can be read; their
            // values are not used further in this job.
            uint8_t version = 255;
            std::string name;
            if (!opened) {
                job->failure = openFailure(drive, opened.error, mark);
            } else if (!disk.getName(name) || !disk.getVersion(&version)) {
                job->failure = diskFailure(failureStep::kOpen, drive, mark);
            } else if (!disk.isLayoutSound()) {
                // Its partitions cannot be told apart safely: what a role's range holds says nothing.
                job->damaged = true;
                job->damage = disk.getLayoutDamage();
            } else {
                // Starts at -1, which no percentage equals, so the first report gets through even
                // at 0.
                int shown = -1;
                *check = verifyDisk(
                    disk, *package, drive,
                    [this, &shown, statusFormat](const QString& tag, int percent, int overall) {
                        // Reports without a tag, or with an unchanged overall percentage, are
                        // dropped. Reports of 0, 0 and 1 thus queue two updates instead of three,
                        // which keeps the dialog's event queue short.
                        if (tag.isEmpty() || overall == shown)
                            return;
                        shown = overall;
                        const QString status = statusFormat.arg(tag).arg(percent);
                        // Widgets belong to the dialog's thread, so the update is queued there.
                        // The inner lambda copies its values, because the worker's locals may be
                        // gone when it runs; with the dialog as context it is discarded if the
                        // dialog goes first.
                        QMetaObject::invokeMethod(
                            this, [this, status, overall] { setProgress(status, overall); }, Qt::QueuedConnection);
                    },
                    &mCancel);
            }
            // Common to all the branches above, so the disk is closed before the lock goes out of
            // scope.
            disk.closeDevice();
        },
        [this, job, check] {
            // The tests below follow the order of the worker's steps: the lock, the layout, the
            // opening, then the comparison. A job that stopped early leaves mCheck at its
            // defaults, so just the reason is shown.
            mCheck = *check;
            if (job->locked != DiskLock::Result::Locked)
                showCheck(lockProblem(job->locked, job->lockProblem));
            else if (job->damaged)
                showCheck(layoutRefusal(job->damage).informative);
            else if (job->failure.failed())
                showCheck(failureSentence(operationKind_e::Verify, job->failure));
            else if (mCheck.failure.failed())
                showCheck(failureSentence(operationKind_e::Verify, mCheck.failure));
            else
                showCheck(QString());
        });
}

// An empty problem means that the check ran to its end: the bar goes to 100 and the version and
// verdict lines appear. Otherwise the bar goes back to 0 and the problem closes the list of images
// in mCheck.
void DiskDetailsDialog::showCheck(const QString& problem)
{
    setProgress(QString(), problem.isEmpty() ? 100 : 0);
    // One line per image compared, then the version and the verdict, as pellixctl verify says
    // them; a check that stopped says why in place of the verdict.
    QStringList lines;
    for (const imageCheck_t& image : mCheck.images)
        lines << imageLine(image);
    if (problem.isEmpty())
        lines << versionLine(mCheck) << verdictLine(mCheck);
    else
        lines << problem;
    mVerifyResult->setText(lines.join(QLatin1Char('\n')));
    mVerifyResult->show();
}

namespace {

// Uses lstat, which does not follow links, so a symbolic link whose target is gone still counts as
// existing and the user is asked before it is replaced. A path that cannot be examined counts as
// absent.
bool exists(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// One decimal, in the user's number format: 1572864 bytes give "1.5 MiB" in an English locale.
QString mib(uint64_t bytes)
{
    return QLocale().toString(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MiB");
}

} // namespace

// Asks for a path and for leave to replace what is there, then copies the planned areas on a
// worker and writes the image followed by its description. The closing step words the outcome from
// the Job's lock result, fileProblem and failure.
void DiskDetailsDialog::backUp()
{
    if (isWorking())
        return;
    const QString suggested = QDir::home().filePath(
        QStringLiteral("pellix-backup-%1.img").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    const QString path = BackupFileDialog::ask(this, BackupFileDialog::Purpose::Backup, suggested);
    if (path.isEmpty())
        return;
    // The description's path is derived from the image's. It is computed on the file system's
    // encoded bytes and decoded again, so that names beyond ASCII survive the trip.
    const QString descriptionFile = QFile::decodeName(backupDescriptionPath(QFile::encodeName(path).toStdString()).c_str());
    // pellixctl replaces a backup only with --force: here the user is asked, for both files.
    if (exists(path) || exists(descriptionFile)) {
        const int answer = QVarnoMessageBox::messagebox(
            this, windowTitle(), tr("%1 exists.").arg(exists(path) ? path : descriptionFile),
            tr("Replace it with the new backup?"), QMessageBox::Warning, 3, 0x104);
        // Any answer but 3 ends here, before the disk is locked or a file is created.
        if (answer != 3)
            return;
    }

    auto job = std::make_shared<Job>();
    const VarnoScsiLib::spDriveInfo drive = mDrive;
    const QString progressFormat = tr("Backing up: %1 of %2 MiB");
    setProgress(tr("Backing up the disk…"), 0);
    runJob(
        [this, job, drive, path, descriptionFile, progressFormat] {
            // The whole copy under the disk's lock, as pellixctl takes it: a copy taken while
            // another program writes would be neither the old disk nor the new one.
            DiskLock lock;
            // The exclusive lock, unlike the shared one of readDetails and verify. It is declared
            // first in the job, so it is released last, after the files and the device are closed.
            job->locked = lock.acquire(DiskLock::pathFor(drive));
            if (job->locked != DiskLock::Result::Locked) {
                job->lockProblem = lock.problem();
                return;
            }
            const uint64_t mark = commandFailureMark(drive);
            VarnoPellix::PellixDrive model(drive);
            // A failure here does not end the backup: the result goes to planBackup, and a disk
            // without a readable layout can still be copied whole. What the backup cannot do
            // without is the raw device below.
            const VarnoPellix::pellixResult_t layoutRead = model.openDevice();
            const VarnoIODevice::spBaseIODevice raw = model.getDevice();
            const bool rawOpen = raw && raw->openDevice();
            // Closes the raw device and then the model on every way out of the job, including the
            // early returns below. It holds references, so it must stay declared after the objects
            // it names.
            struct Closer {
                VarnoPellix::PellixDrive& model;
                const VarnoIODevice::spBaseIODevice& raw;
                bool rawOpen;
                ~Closer()
                {
                    if (rawOpen)
                        raw->closeDevice();
                    model.closeDevice();
                }
            } closer{model, raw, rawOpen};
            if (!rawOpen) {
                job->failure = diskFailure(failureStep::kOpen, drive, mark);
                return;
            }
            uint64_t size = 0;
            // Areas are counted in blocks of 512 bytes, so a size of zero or one that is not a
            // whole number of blocks cannot be planned.
            if (!raw->getSize(size) || size == 0 || size % 512 != 0) {
                job->failure = diskFailure(failureStep::kBackup, drive, mark);
                // The size may be unusable without any command having failed; then diskFailure has
                // no detail to give, and this supplies one.
                if (job->failure.detail.isEmpty())
                    job->failure.detail = QStringLiteral("its size is unknown");
                return;
            }
            BackupDescription& description = job->description;
            description.uniqueID = drive->uniqueID;
            description.drive = drive->entry ? drive->entry->GetDeviceName() : std::string();
            // Fills the description with the areas to copy and returns false when it had to take
            // the whole disk. The name, MAC address and firmware used for the history below come
            // from the same description.
            job->wholeForced = !planBackup(model, layoutRead, size, false, description);
            job->layoutError = layoutRead.error;
            // In bytes: 2048 blocks make 1048576, or 1 MiB. It is the size of the areas, which can
            // be far less than that of the image.
            const uint64_t toRead = blocksIn(description.areas) * 512;

            // Sets both fields: failure makes the job count as failed, and fileProblem makes the
            // closing step show the file's own words.
            const auto fileFailure = [&job](const QString& reason) {
                job->fileProblem = reason;
                job->failure = {failureStep::kBackup, failureCause_e::FileError, reason};
            };
            // Under a temporary name until complete, so that a failed copy leaves no file behind
            // and keeps the one it would have replaced. The copy holds the users' passwords:
            // readable by its owner only, from its first byte.
            QSaveFile file(path);
            // Without the fallback, open() fails when no temporary file can be made beside the
            // target, instead of writing straight into an existing backup.
            file.setDirectWriteFallback(false);
            // Unbuffered, because the copy writes through the file's descriptor and not through
            // this object; a buffer of its own would get out of step with that.
            if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
                fileFailure(tr("%1 cannot be written: %2").arg(path, file.errorString()));
                return;
            }
            ::fchmod(file.handle(), 0600);
            // Counts the blocks open to ordinary users and compares them with the bytes to copy,
            // not with the size of the disk, because the holes take no space. If the file system
            // cannot be asked, the test is skipped and a full disk shows up as a write error.
            struct statvfs space {};
            if (::fstatvfs(file.handle(), &space) == 0 && uint64_t(space.f_bavail) * space.f_frsize < toRead) {
                fileFailure(tr("There is not enough space for %1: the copy needs up to %2, %3 are free.")
                                .arg(path, mib(toRead), mib(uint64_t(space.f_bavail) * space.f_frsize)));
                return;
            }
            // An image of the disk's full size: what is not copied stays a hole.
            if (!file.resize(qint64(size))) {
                fileFailure(tr("%1 cannot be written: %2").arg(path, file.errorString()));
                return;
            }

            // A copy that sleep cuts short is no copy; the history tells when the disk was copied.
            OperationHistory::DiskIdentity identity = OperationHistory::driveIdentity(drive);
            identity.name = QString::fromStdString(description.name);
            identity.mac = QString::fromStdString(description.mac);
            OperationHistory::Start start;
            start.program = QCoreApplication::applicationName();
            start.disk = identity;
            start.operation = operationName(operationKind_e::Backup);
            // An empty name means that the disk's record was not read, so its firmware number says
            // nothing and 255 is recorded.
            start.diskVersion = description.name.empty() ? 255 : description.firmware;
            start.packageFile = QFileInfo(path).absoluteFilePath();
            // A backup involves no package, so the version is unknown; the file recorded above is
            // the image being written.
            start.packageVersion = 255;
            OperationRecord record(start,
                                   QStringLiteral("Backing up the Pellix disk '%1' (%2)").arg(identity.name, identity.device),
                                   job->notes);
            int shown = -1;
            job->failure = copyBackupAreas(
                *raw, file.handle(), description.areas, drive,
                [this, &shown, progressFormat](uint64_t done, uint64_t total) {
                    // The maximum guards against a division by zero when there is nothing to copy.
                    // 50 of 200 blocks give 25.
                    const int percent = int(done * 100 / std::max<uint64_t>(total, 1));
                    if (percent == shown)
                        return;
                    shown = percent;
                    // Done is rounded down and the total up, so the status does not claim more
                    // than was copied: 1500 of 3000 blocks read "0 of 2 MiB".
                    const QString status = progressFormat.arg(done * 512 / (1024 * 1024))
                                               .arg((total * 512 + 1024 * 1024 - 1) / (1024 * 1024));
                    QMetaObject::invokeMethod(
                        this, [this, status, percent] { setProgress(status, percent); }, Qt::QueuedConnection);
                },
                description.sha256);
            OperationHistory::End end;
            end.result = job->failure.failed() ? -1 : 0;
            end.words = job->failure.failed() ? QStringLiteral("Backup failed") : QStringLiteral("Backup complete");
            end.diskVersion = start.diskVersion;
            end.failure = job->failure;
            record.end(end);
            if (job->failure.failed()) {
                // Drops the temporary file; a backup that already stood under this name stays as
                // it was.
                file.cancelWriting();
                return;
            }
            // Moves the complete image into place under its final name. A failure here is one of
            // the file's, so it goes through fileFailure.
            if (!file.commit()) {
                fileFailure(tr("%1 cannot be written: %2").arg(path, file.errorString()));
                return;
            }
            // The description last: a backup without it is known to be incomplete.
            description.time = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
            // Built after the copy, because the digest in it is filled in by copyBackupAreas.
            const std::string text = backupDescriptionJson(description).dump(2) + "\n";
            QSaveFile json(descriptionFile);
            json.setDirectWriteFallback(false);
            // Each step runs only if the one before it succeeded: the rights are narrowed before
            // any content is written, and a short write does not reach commit(), so the
            // description appears whole or not at all.
            const bool written = json.open(QIODevice::WriteOnly) && ::fchmod(json.handle(), 0600) == 0
                                 && json.write(text.data(), qint64(text.size())) == qint64(text.size()) && json.commit();
            if (!written)
                fileFailure(tr("%1 cannot be written: %2; the image %3 is there but without its description it "
                               "cannot be restored")
                                .arg(descriptionFile, json.errorString(), path));
        },
        [this, job, path, descriptionFile] {
            setProgress(QString(), 0);
            if (job->locked != DiskLock::Result::Locked) {
                // A refused lock has its own title and explanation, so it is told apart from a
                // backup that began and failed.
                const AlertTexts refused = job->locked == DiskLock::Result::Busy
                                               ? busyRefusal()
                                               : unlockableRefusal(QString::fromStdString(job->lockProblem));
                tell(QMessageBox::Critical, refused.text, refused.informative);
                return;
            }
            // The outcome is prepended further down, so the message reads in the order result,
            // remark about a whole copy, notes of the record.
            QStringList informative;
            if (job->wholeForced && job->failure.step != failureStep::kOpen)
                informative << tr("The disk's layout cannot be read (%1): the whole disk is copied.")
                                   .arg(QString::fromStdString(describeOpenFailure(job->layoutError)));
            informative << job->notes;
            // Two kinds of failure: one of the disk gets a sentence built from failure and the
            // remark that no file remains, while one of the files already has its full text in
            // fileProblem.
            if (job->failure.failed()) {
                if (job->fileProblem.isEmpty())
                    informative.prepend(failureSentence(operationKind_e::Backup, job->failure) + QLatin1Char(' ')
                                        + tr("No file was left behind."));
                else
                    informative.prepend(job->fileProblem);
                tell(QMessageBox::Critical, backupOutcome(false), informative.join(QLatin1Char(' ')));
                return;
            }
            setProgress(QString(), 100);
            informative.prepend(tr("%1 bytes of the disk were copied into %2, and its description into %3. Both hold "
                                   "the disk's users and passwords: only you can read them.")
                                    .arg(QLocale().toString(qulonglong(blocksIn(job->description.areas) * 512)), path,
                                         descriptionFile));
            tell(QMessageBox::Information, backupOutcome(true), informative.join(QLatin1Char(' ')));
        });
}

// A restore from its checks to its end: the backup's private copy and its checks, and the disk
// held under its lock and open raw from the checks through the questions to the last write.
struct DiskDetailsDialog::RestoreSession {
    QString path;
    BackupDescription description;
    SealedBackup sealed;
    // Made by the worker once the private copy exists, hence a pointer. It stays null when the
    // copy fails, so restoreChecked must look at refusal before using it.
    std::unique_ptr<RestoreCheck> check;
    std::shared_ptr<cPellixPkg> package; // the images a firmware partition may be written from
    // Declared before the disk: the disk closes before its lock goes.
    DiskLock lock;
    DiskLock::Result locked = DiskLock::Result::Locked;
    std::unique_ptr<VarnoPellix::PellixDrive> model;
    VarnoIODevice::spBaseIODevice raw;
    // Says whose turn it is to close raw: restoreWritten clears it after closing, so that the
    // destructor does not close the device a second time.
    bool rawOpen = false;
    uint64_t mark = 0;
    // What the checks found: empty when the restore may go ahead.
    QString refusal;
    // One sentence per firmware partition when firmware is held back; shown with the questions and
    // again after a successful write.
    QStringList warnings;
    // The write's.
    operationFailure_t failure;
    // Counted by the write as it goes, so that a failure can say how far it came.
    uint64_t written = 0;
    QStringList notes;

    // Closes the disk on the paths that do not reach restoreWritten: a refusal, a declined
    // question, or the dialog's end. The body runs before the members are destroyed, so the lock
    // is still held while the devices close.
    ~RestoreSession()
    {
        if (rawOpen)
            raw->closeDevice();
        if (model)
            model->closeDevice();
    }
};

namespace {

// The last block is inclusive: a range of 50 blocks from 100 reads "blocks 100 to 149". An empty
// range is worded apart, since the same sum would put its end before its start.
QString blocksText(const VarnoPellix::blockRange_t& range)
{
    if (range.nbBlocks == 0)
        return DiskDetailsDialog::tr("no blocks at block %1").arg(range.startBlock);
    return DiskDetailsDialog::tr("blocks %1 to %2").arg(range.startBlock).arg(range.startBlock + range.nbBlocks - 1);
}

// Why the backup would write into the disk's data area, in words.
QString conflictWords(const restoreConflict_t& conflict)
{
    // Each text completes the sentence "would write into the disk's data partition: ..." in
    // restore, so it starts in lower case and has no full stop.
    switch (conflict.kind) {
    case restoreConflict_t::ExtraPartitions:
        return DiskDetailsDialog::tr("its partition table holds %1 partitions where a Pellix disk has six (one more at %2)")
            .arg(conflict.count)
            .arg(blocksText(conflict.area));
    case restoreConflict_t::DataMoved:
        return DiskDetailsDialog::tr("its data partition (%1) is not where the disk's is (%2): its partition table "
                                     "would move the owner's files")
            .arg(conflict.hasArea ? blocksText(conflict.area) : DiskDetailsDialog::tr("none"), blocksText(conflict.data));
    case restoreConflict_t::AreaInData:
        return DiskDetailsDialog::tr("its %1 area (%2) lies inside the disk's data partition (%3)")
            .arg(QString::fromLatin1(diskRoleName(conflict.role)), blocksText(conflict.area), blocksText(conflict.data));
    case restoreConflict_t::RecordInData:
        return DiskDetailsDialog::tr("a record of its partition table (block %1) lies inside the disk's data partition (%2)")
            .arg(conflict.area.startBlock)
            .arg(blocksText(conflict.data));
    case restoreConflict_t::None:
        break;
    }
    return QString();
}

// One clause per difference, joined with semicolons in the refusal. The first two kinds have no
// values to compare, because the disk's own side could not be read.
QString differenceWords(const restoreDifference_t& difference)
{
    switch (difference.kind) {
    case restoreDifference_t::RecordUnreadable:
        return DiskDetailsDialog::tr("the disk's own record cannot be read, so nothing says it is the disk of the backup");
    case restoreDifference_t::LayoutUnreadable:
        return DiskDetailsDialog::tr("the disk's own layout cannot be read, so nothing says it is the disk of the backup");
    case restoreDifference_t::MacDiffers:
        return DiskDetailsDialog::tr("MAC address %1 on the disk, %2 in the backup")
            .arg(QString::fromStdString(difference.disk), QString::fromStdString(difference.backup));
    case restoreDifference_t::UniqueIdDiffers:
        return DiskDetailsDialog::tr("unique ID %1 on the disk, %2 in the backup")
            .arg(QString::fromStdString(difference.disk), QString::fromStdString(difference.backup));
    }
    return QString();
}

// The words fit after "cannot be used:" in restore. None gives an empty string, as does a value
// outside the enum.
QString descriptionProblemWords(descriptionProblem_e problem)
{
    switch (problem) {
    case descriptionProblem_e::None: break;
    case descriptionProblem_e::NotJson: return DiskDetailsDialog::tr("it is not JSON");
    case descriptionProblem_e::NotABackup: return DiskDetailsDialog::tr("it does not describe a Pellix backup");
    case descriptionProblem_e::BadField: return DiskDetailsDialog::tr("a field is missing or has the wrong type");
    case descriptionProblem_e::BadCapacity: return DiskDetailsDialog::tr("its capacity is not a whole number of blocks");
    case descriptionProblem_e::AreasOutside: return DiskDetailsDialog::tr("its list of areas does not fit the disk");
    case descriptionProblem_e::NoAreas: return DiskDetailsDialog::tr("it lists no areas or no digest");
    }
    return QString();
}

} // namespace

// Adds that nothing was written, so it may be called only before the write job starts; restore and
// restoreChecked both keep to that.
void DiskDetailsDialog::refuseRestore(const QString& reason)
{
    setProgress(QString(), 0);
    tell(QMessageBox::Critical, tr("The backup cannot be restored."),
         reason + QLatin1Char(' ') + tr("Nothing was written."));
}

// Reads the description on the dialog's thread, then starts a worker that seals a private copy of
// the image, checks it, locks and opens the disk, and checks the one against the other. Each step
// that refuses puts its reason into the session's refusal and returns; an empty refusal at the end
// means that the questions may be asked.
void DiskDetailsDialog::restore()
{
    if (isWorking())
        return;
    const QString path = BackupFileDialog::ask(this, BackupFileDialog::Purpose::Restore, QDir::homePath());
    if (path.isEmpty())
        return;
    // Shared by the checks, the questions and the write, so that the lock and the open disk pass
    // from one to the next without a gap.
    auto session = std::make_shared<RestoreSession>();
    session->path = path;
    const std::string image = QFile::encodeName(path).toStdString();
    // The backup first: nothing is locked or asked before it is known to be whole.
    descriptionProblem_e problem = descriptionProblem_e::None;
    switch (readBackupDescription(image, session->description, problem)) {
    case BackupDescriptionRead::Missing:
        refuseRestore(tr("%1 is incomplete: its description %2 is missing (a backup is the image and that file "
                         "together).")
                          .arg(path, QFile::decodeName(backupDescriptionPath(image).c_str())));
        return;
    case BackupDescriptionRead::Unusable:
        refuseRestore(tr("The description of %1 cannot be used: %2.").arg(path, descriptionProblemWords(problem)));
        return;
    case BackupDescriptionRead::Read:
        break;
    }
    // The package matters only when firmware is held back. If it cannot be opened the pointer is
    // reset, and the check of the firmware is then given null instead of a package.
    if (mHoldFirmware && mPackage) {
        session->package = std::make_shared<cPellixPkg>();
        if (!session->package->OpenSharing(*mPackage))
            session->package.reset();
    }
    const VarnoScsiLib::spDriveInfo drive = mDrive;
    // Copied so that the worker does not capture the dialog: it works on the session and on its
    // own copies.
    const bool holdFirmware = mHoldFirmware;
    setProgress(tr("Checking the backup…"), 0);
    runJob(
        [session, drive, image, holdFirmware] {
            RestoreSession& s = *session;
            const QString label = s.path;
            // Read once into a private copy: what is checked below and what is written are its
            // bytes, whatever becomes of the file meanwhile.
            if (const SealedBackup::Result copied = s.sealed.seal(image, s.description); !copied) {
                // A file that cannot be opened, is not a regular image or is too short gets one
                // common sentence with the expected size. The other problems fall through to the
                // message below, which names the folder of the private copy and the system's error
                // where there is one.
                switch (copied.error) {
                case SealedBackup::Problem::CannotOpen:
                case SealedBackup::Problem::NotAFile:
                case SealedBackup::Problem::Truncated:
                    s.refusal = tr("%1 is truncated or is not the image its description names (%2 bytes expected).")
                                    .arg(label)
                                    .arg(s.description.capacity);
                    return;
                default:
                    break;
                }
                s.refusal = tr("%1 cannot be read into a private copy in %2: %3.")
                                .arg(label, s.sealed.folder(),
                                     s.sealed.systemError() != 0 ? QString::fromLocal8Bit(std::strerror(s.sealed.systemError()))
                                                                 : tr("the file could not be read or written"));
                return;
            }
            s.check = std::make_unique<RestoreCheck>(s.description, s.sealed);
            RestoreCheck& check = *s.check;
            // The backup is judged by itself before the disk is locked, so a damaged one does not
            // keep other programs waiting.
            switch (check.checkBackup()) {
            case RestoreCheck::Verdict::BackupNoLayout:
                s.refusal = tr("%1 does not hold a readable Pellix layout: %2.")
                                .arg(label, QString::fromStdString(describeOpenFailure(check.backupOpenFailure())));
                return;
            case RestoreCheck::Verdict::BackupLayoutDamaged:
                s.refusal = label + QStringLiteral(": ") + describeLayoutDamage(check.backupLayout().getLayoutDamage());
                return;
            case RestoreCheck::Verdict::BackupDamaged:
                s.refusal = tr("%1 is damaged: its bytes are not those that were copied.").arg(label);
                return;
            default:
                break;
            }
            // The disk, locked against every other program from the checks to the last write,
            // and opened raw.
            s.locked = s.lock.acquire(DiskLock::pathFor(drive));
            if (s.locked != DiskLock::Result::Locked) {
                s.refusal = lockProblem(s.locked, s.lock.problem());
                return;
            }
            s.mark = commandFailureMark(drive);
            s.model = std::make_unique<VarnoPellix::PellixDrive>(drive);
            // A layout that does not open is no refusal yet: the result is passed to checkDisk,
            // which weighs it together with the raw device.
            const VarnoPellix::pellixResult_t layoutRead = s.model->openDevice();
            s.raw = s.model->getDevice();
            // Without the raw device nothing can be compared or written, so its opening decides
            // where the model's does not.
            s.rawOpen = s.raw && s.raw->openDevice();
            if (!s.rawOpen) {
                s.refusal = failureSentence(operationKind_e::Restore, diskFailure(failureStep::kOpen, drive, s.mark));
                return;
            }
            // Verdicts that rule the restore out return with their own sentence. Go and a possible
            // other disk continue to the list of differences below, which has the last word.
            switch (check.checkDisk(*s.raw, *s.model, layoutRead, drive, s.mark, drive->uniqueID, false)) {
            case RestoreCheck::Verdict::Go:
                break;
            case RestoreCheck::Verdict::DiskFault:
                // The disk's own fault, said as the disk's, as an update says it.
                s.refusal = failureSentence(operationKind_e::Restore, check.failure());
                return;
            case RestoreCheck::Verdict::OtherSize:
                s.refusal = tr("%1 is of another disk: the disk holds %2 bytes, the backup %3.")
                                .arg(label)
                                .arg(check.diskSize())
                                .arg(s.description.capacity);
                return;
            case RestoreCheck::Verdict::NoDiskTable:
                s.refusal = tr("The disk has no readable partition table, so nothing says where its data partition lies.");
                return;
            case RestoreCheck::Verdict::DoubtfulDiskTable:
                s.refusal = tr("The disk has a partition table that Linux would read otherwise, so nothing says where "
                               "its data partition lies.");
                return;
            case RestoreCheck::Verdict::Conflict:
                s.refusal = tr("%1 would write into the disk's data partition: %2.").arg(label, conflictWords(check.conflict()));
                return;
            case RestoreCheck::Verdict::PartitionsElsewhere:
                s.refusal = tr("%1 is of another disk: its partitions lie elsewhere than the disk's.").arg(label);
                return;
            case RestoreCheck::Verdict::BackupDataElsewhere:
                s.refusal = tr("%1: its description puts the data partition elsewhere than the disk's table does.").arg(label);
                return;
            case RestoreCheck::Verdict::MayBeOtherDisk:
            default:
                break;
            }
            // A backup that may be of another disk is written only by pellixctl restore --force.
            if (!check.differences().empty()) {
                QStringList differences;
                for (const restoreDifference_t& difference : check.differences())
                    differences << differenceWords(difference);
                s.refusal = tr("%1 may be of another disk: %2.").arg(label, differences.join(QStringLiteral("; ")));
                return;
            }
            if (holdFirmware) {
                // Decides for each firmware partition whether the backup's bytes may be written. A
                // result other than Go is a failure of this step and refuses the whole restore.
                if (check.holdFirmware(s.package.get(), *s.raw, drive, s.mark) != RestoreCheck::Verdict::Go) {
                    s.refusal = failureSentence(operationKind_e::Restore, check.failure());
                    return;
                }
                for (const firmwareArea_t& area : check.firmware()) {
                    const QString which = tr("The firmware partition %1 (%2)")
                                              .arg(QString::fromLatin1(area.tag), blocksText(area.partition));
                    // A vouched partition is written and an unvouched one is left alone; either
                    // way the user reads it before being asked.
                    if (area.vouched)
                        s.warnings << tr("%1 is written: the backup holds the image of the window's package.").arg(which);
                    else
                        s.warnings << tr("%1 is left as it is, since signatures are required and no trusted signer "
                                         "vouched for the backup's bytes of it.")
                                          .arg(which);
                }
            }
        },
        [this, session] { restoreChecked(session); });
}

// Runs on the dialog's thread while the session still holds the disk's lock. It either refuses,
// asks the two questions and starts the write, or returns when one is declined.
void DiskDetailsDialog::restoreChecked(const std::shared_ptr<RestoreSession>& session)
{
    RestoreSession& s = *session;
    if (!s.refusal.isEmpty()) {
        refuseRestore(s.refusal);
        return;
    }
    setProgress(QString(), 0);
    const RestoreCheck& check = *s.check;
    // The plan holds the areas that will be written, so this is the amount the user is asked
    // about, not the size of the image.
    const uint64_t bytes = blocksIn(check.plan()) * 512;
    const QString name = QString::fromStdString(check.diskName());
    const QString made = QString::fromStdString(s.description.time);
    // The two questions of every operation that writes, with what is written beside them.
    QString details = tr("%1 bytes of system areas to write from the backup made %2 of '%3' (%4, firmware %5); the "
                         "data partition is left as it is.")
                          .arg(QLocale().toString(qulonglong(bytes)), made, QString::fromStdString(s.description.name),
                               QString::fromStdString(s.description.mac), versionText(s.description.firmware));
    if (!s.warnings.isEmpty())
        details += QLatin1Char(' ') + s.warnings.join(QLatin1Char(' '));
    {
        // Lives for the inner block, which spans both questions, and is gone before the write
        // starts.
        const QVarnoMessageBox::DetailedText shown(details);
        // Both answers are needed: 3 to the first question and 1 to the second. The second is not
        // asked when the first is declined.
        if (QVarnoMessageBox::messagebox(this, windowTitle(), QString(),
                                         tr("Do you really want to restore the system areas of this disk from the "
                                            "backup made %1?")
                                             .arg(made),
                                         QMessageBox::Question, 0x103, 0x204)
                != 3
            || QVarnoMessageBox::messagebox(this, windowTitle(),
                                            tr("You are about to overwrite the firmware, settings and partition table "
                                               "of '%1' with those of the backup %2.")
                                                .arg(name, s.path),
                                            tr("Press OK if you are sure you want to proceed."), QMessageBox::Warning,
                                            0x101, 0x202)
                   != 1)
            return; // declined: the session goes, and with it the disk's lock; nothing was written
    }

    const VarnoScsiLib::spDriveInfo drive = mDrive;
    const QString progressFormat = tr("Restoring (%1%)");
    setProgress(tr("Restoring"), 0);
    runJob(
        [this, session, drive, progressFormat] {
            RestoreSession& s = *session;
            const RestoreCheck& check = *s.check;
            OperationHistory::DiskIdentity identity = OperationHistory::driveIdentity(drive);
            identity.name = QString::fromStdString(check.diskName());
            identity.mac = QString::fromStdString(check.diskMac());
            OperationHistory::Start start;
            start.program = QCoreApplication::applicationName();
            start.disk = identity;
            start.operation = operationName(operationKind_e::Restore);
            // The version on the disk before the write; the backup's firmware is recorded below in
            // the place of a package's version.
            start.diskVersion = check.diskVersion();
            start.packageFile = QFileInfo(s.path).absoluteFilePath();
            start.packageVersion = s.description.firmware;
            // The same inhibitor and history as an update's, around the writes.
            OperationRecord record(
                start, QStringLiteral("Restoring the Pellix disk '%1' (%2) from a backup").arg(identity.name, identity.device),
                s.notes);
            int shown = -1;
            // Writes the planned areas from the sealed copy through the raw device that the checks
            // left open, so no other program that respects the lock can have changed the disk in
            // between.
            s.failure = writeRestoreAreas(
                *s.sealed.image(), *s.raw, drive, check.plan(),
                [this, &shown, progressFormat](uint64_t written, uint64_t total) {
                    // Whole percents of the plan, as in backUp: 1 of 200 gives 0 and 2 of 200
                    // gives 1, and just a change is sent to the dialog.
                    const int percent = int(written * 100 / std::max<uint64_t>(total, 1));
                    if (percent == shown)
                        return;
                    shown = percent;
                    const QString status = progressFormat.arg(percent);
                    QMetaObject::invokeMethod(
                        this, [this, status, percent] { setProgress(status, percent); }, Qt::QueuedConnection);
                },
                s.written);
            OperationHistory::End end;
            end.result = s.failure.failed() ? -1 : 0;
            end.words = s.failure.failed() ? QStringLiteral("Restore failed") : QStringLiteral("Restore complete");
            end.diskVersion = s.description.firmware;
            end.failure = s.failure;
            record.end(end);
        },
        [this, session] { restoreWritten(session); });
}

// Takes the session apart by hand, in the order raw device, model, lock, before it reports. It
// does so after a failed write as well as after a good one.
void DiskDetailsDialog::restoreWritten(const std::shared_ptr<RestoreSession>& session)
{
    RestoreSession& s = *session;
    // The disk goes back to the window, and its details are read afresh.
    if (s.rawOpen)
        s.raw->closeDevice();
    // Cleared so that the session's destructor, which still runs later, skips the device closed
    // here.
    s.rawOpen = false;
    if (s.model)
        s.model->closeDevice();
    s.model.reset();
    // Released explicitly, because the session outlives this call: jobEnded still holds the
    // function that owns it while readDetails starts a job that asks for the same lock.
    s.lock.release();
    QStringList informative;
    if (s.failure.failed()) {
        informative << failureSentence(operationKind_e::Restore, s.failure)
                    << tr("The disk did not take the backup after %1 bytes: it may hold part of it; run the restore "
                          "again.")
                           .arg(QLocale().toString(qulonglong(s.written)));
        informative << s.notes;
        tell(QMessageBox::Critical, restoreOutcome(false), informative.join(QLatin1Char(' ')));
    } else {
        informative << tr("%1 bytes written and read back; the data partition was left as it was.")
                           .arg(QLocale().toString(qulonglong(s.written)));
        // The warnings say which firmware partitions were written or left, so they are repeated
        // beside the result.
        informative << s.warnings << s.notes;
        tell(QMessageBox::Information, restoreOutcome(true), informative.join(QLatin1Char(' ')));
    }
    // Sent after a failure too, since part of the backup may be on the disk, and after the
    // release, so that a listener finds the disk free.
    emit diskWritten();
    readDetails();
}
