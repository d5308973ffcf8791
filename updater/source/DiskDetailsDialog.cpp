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
#include "updater/window/QVarnoMessageBox.h"
#include "updater/core/OperationFailure.h"
#include "updater/core/UpdaterRules.h"

namespace {

// The rows of the details, in the order pellixctl info prints them.
enum Fact { Name, Mac, Firmware, UniqueId, Capacity, Dhcp, Address, Netmask, Gateway, Wins, Dns, Users, FactCount };

const char* const kFactNames[FactCount] = {"nameValue",    "macValue",    "firmwareValue", "uniqueIdValue",
                                           "capacityValue", "dhcpValue",  "addressValue",  "netmaskValue",
                                           "gatewayValue", "winsValue",   "dnsValue",      "usersValue"};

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
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setWordWrap(true);
    return label;
}

// What a lock refused says, in the words of the window's refusals.
QString lockProblem(DiskLock::Result result, const std::string& problem)
{
    if (result == DiskLock::Result::Busy)
        return busyRefusal().text + QLatin1Char(' ') + busyRefusal().informative;
    const AlertTexts refused = unlockableRefusal(fromDisk(problem));
    return refused.text + QLatin1Char(' ') + refused.informative;
}

} // namespace

BackupFileDialog::Responder& BackupFileDialog::responder()
{
    static Responder current;
    return current;
}

BackupFileDialog::ScopedResponder::ScopedResponder(Responder responder) : mPrevious(BackupFileDialog::responder())
{
    BackupFileDialog::responder() = std::move(responder);
}

BackupFileDialog::ScopedResponder::~ScopedResponder()
{
    BackupFileDialog::responder() = std::move(mPrevious);
}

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
    DiskLock::Result locked = DiskLock::Result::Locked;
    std::string lockProblem;
    operationFailure_t failure;
    VarnoPellix::layoutDamage_t damage;
    bool damaged = false;
    // A backup's: what it wrote, or what its files refused.
    BackupDescription description;
    bool wholeForced = false; // the disk's records did not read: the whole disk was copied
    VarnoPellix::openFailure_e layoutError = VarnoPellix::openFailure_e::None;
    QString fileProblem;
    QStringList notes;
};

DiskDetailsDialog::DiskDetailsDialog(const VarnoScsiLib::spDriveInfo& drive, cPellixPkg* package, QWidget* parent)
    : QDialog(parent), mDrive(drive), mPackage(package)
{
    setObjectName(QStringLiteral("diskDetailsDialog"));
    setWindowModality(Qt::WindowModal);
    mIdentity = OperationHistory::driveIdentity(drive);
    buildLayout();
    readDetails();
}

DiskDetailsDialog::~DiskDetailsDialog()
{
    mCancel = true;
    if (mThread) {
        mThread->wait();
        delete mThread;
    }
}

void DiskDetailsDialog::buildLayout()
{
    setWindowTitle(tr("Details of the disk"));
    auto* layout = new QVBoxLayout(this);

    mProblem = plainLabel(this, "problemLabel");
    mProblem->hide();
    layout->addWidget(mProblem);

    auto* facts = new QFormLayout;
    const QString labels[FactCount] = {tr("Name:"),    tr("MAC address:"), tr("Firmware:"), tr("Unique ID:"),
                                       tr("Capacity:"), tr("DHCP:"),       tr("Address:"),  tr("Netmask:"),
                                       tr("Gateway:"), tr("WINS:"),        tr("DNS servers:"), tr("Users:")};
    for (int i = 0; i < FactCount; ++i) {
        mFactsLabels[i] = plainLabel(this, kFactNames[i]);
        facts->addRow(labels[i], mFactsLabels[i]);
    }
    layout->addLayout(facts);
    mUsers = plainLabel(this, "usersList");
    layout->addWidget(mUsers);
    mDamage = plainLabel(this, "damageLabel");
    mDamage->hide();
    layout->addWidget(mDamage);
    mWarning = plainLabel(this, "warningLabel");
    mWarning->hide();
    layout->addWidget(mWarning);

    auto* roles = new QGroupBox(tr("Layout"), this);
    auto* rolesLayout = new QVBoxLayout(roles);
    mLayout = new QTableWidget(0, 4, roles);
    mLayout->setObjectName(QStringLiteral("layoutTable"));
    mLayout->setHorizontalHeaderLabels({tr("#"), tr("Role"), tr("First block"), tr("Blocks")});
    mLayout->verticalHeader()->hide();
    mLayout->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mLayout->horizontalHeader()->setStretchLastSection(true);
    rolesLayout->addWidget(mLayout);
    layout->addWidget(roles);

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
    mProgress->setRange(0, 100);
    mProgress->setValue(0);
    layout->addWidget(mProgress);
    mVerifyResult = plainLabel(this, "verifyResult");
    mVerifyResult->hide();
    layout->addWidget(mVerifyResult);

    auto* buttons = new QDialogButtonBox(this);
    mVerifyButton = buttons->addButton(tr("Verify"), QDialogButtonBox::ActionRole);
    mVerifyButton->setObjectName(QStringLiteral("verifyBtn"));
    connect(mVerifyButton, &QPushButton::clicked, this, &DiskDetailsDialog::verify);
    mBackupButton = buttons->addButton(tr("Back up…"), QDialogButtonBox::ActionRole);
    mBackupButton->setObjectName(QStringLiteral("backupBtn"));
    connect(mBackupButton, &QPushButton::clicked, this, &DiskDetailsDialog::backUp);
    mCloseButton = buttons->addButton(QDialogButtonBox::Close);
    mCloseButton->setObjectName(QStringLiteral("closeBtn"));
    connect(buttons, &QDialogButtonBox::rejected, this, &DiskDetailsDialog::reject);
    layout->addWidget(buttons);
    enableButtons();
}

void DiskDetailsDialog::reject()
{
    if (isWorking())
        return;
    QDialog::reject();
}

void DiskDetailsDialog::enableButtons()
{
    const bool idle = !isWorking();
    mVerifyButton->setEnabled(idle && mHaveFacts && mPackage != nullptr);
    mVerifyButton->setToolTip(mPackage ? QString() : tr("Open a package to verify the disk against it."));
    mBackupButton->setEnabled(idle);
    mCloseButton->setEnabled(idle);
}

void DiskDetailsDialog::tell(QMessageBox::Icon icon, const QString& text, const QString& informative)
{
    QVarnoMessageBox::messagebox(this, windowTitle(), text, informative, icon, 1);
}

void DiskDetailsDialog::runJob(std::function<void()> work, std::function<void()> done)
{
    mCancel = false;
    mDone = std::move(done);
    mThread = QThread::create(std::move(work));
    connect(mThread, &QThread::finished, this, &DiskDetailsDialog::jobEnded);
    enableButtons();
    mThread->start();
}

void DiskDetailsDialog::jobEnded()
{
    mThread->wait();
    delete mThread;
    mThread = nullptr;
    const std::function<void()> done = std::move(mDone);
    mDone = nullptr;
    if (done)
        done();
    enableButtons();
    emit jobFinished();
}

void DiskDetailsDialog::setProgress(const QString& status, int percent)
{
    mStatus->setText(status);
    mProgress->setValue(percent);
}

void DiskDetailsDialog::readDetails()
{
    // The disk is read under a reader's lock, as pellixctl reads it: no update or restore
    // writes it meanwhile. The history is read there too, off this thread.
    auto job = std::make_shared<Job>();
    auto facts = std::make_shared<DiskFacts>();
    auto read = std::make_shared<bool>(false);
    auto entries = std::make_shared<std::vector<OperationHistory::Entry>>();
    const VarnoScsiLib::spDriveInfo drive = mDrive;
    setProgress(tr("Reading the disk…"), 0);
    runJob(
        [job, facts, read, entries, drive] {
            *entries = OperationHistory::readAll();
            DiskLock lock;
            job->locked = lock.acquireShared(DiskLock::pathFor(drive));
            if (job->locked != DiskLock::Result::Locked) {
                job->lockProblem = lock.problem();
                return;
            }
            VarnoPellix::PellixDrive model(drive);
            const uint64_t mark = commandFailureMark(drive);
            const VarnoPellix::pellixResult_t opened = model.openDevice();
            if (!opened)
                job->failure = openFailure(drive, opened.error, mark);
            else if (!readDiskFacts(model, *facts))
                job->failure = diskFailure(failureStep::kOpen, drive, mark);
            else
                *read = true;
            model.closeDevice();
        },
        [this, job, facts, read, entries] {
            QString problem;
            if (job->locked != DiskLock::Result::Locked)
                problem = lockProblem(job->locked, job->lockProblem);
            else if (!*read)
                problem = tr("The disk cannot be read: %1").arg(causeText(job->failure));
            mFacts = *facts;
            mIdentity.name = fromDisk(mFacts.name);
            mIdentity.mac = fromDisk(mFacts.mac);
            // The operations of the disk attached now: by its unique ID where it has one (a name
            // passes from disk to disk), by what the history remembers of it otherwise.
            mHistory.clear();
            for (const OperationHistory::Entry& entry : *entries) {
                const bool ofDisk = !mIdentity.uniqueID.isEmpty()
                                        ? entry.start.disk.uniqueID == mIdentity.uniqueID
                                        : OperationHistory::sameDisk(mIdentity, entry.start.disk);
                if (ofDisk)
                    mHistory.push_back(entry);
            }
            const std::optional<OperationHistory::Entry> cut = OperationHistory::interruptedOperation(*entries, mIdentity);
            mInterruption = cut ? OperationHistory::describeInterruption(*cut) : QString();
            showDetails(*read, problem);
            showHistory();
        });
}

void DiskDetailsDialog::showDetails(bool read, const QString& problem)
{
    mHaveFacts = read;
    setProgress(QString(), 0);
    mProblem->setText(problem);
    mProblem->setVisible(!problem.isEmpty());
    const QString none = tr("none");
    const QLocale locale;
    QString values[FactCount];
    values[UniqueId] = mDrive && !mDrive->uniqueID.empty() ? fromDisk(mDrive->uniqueID) : none;
    if (mDrive && mDrive->capacity != 0)
        values[Capacity] = tr("%1 (%2 bytes)")
                               .arg(locale.formattedDataSize(qint64(mDrive->capacity)),
                                    locale.toString(qulonglong(mDrive->capacity)));
    if (read) {
        const DiskFacts& f = mFacts;
        values[Name] = fromDisk(f.name);
        values[Mac] = fromDisk(f.mac);
        values[Firmware] = f.version == 255 ? tr("unknown") : versionText(f.version);
        values[Dhcp] = f.dhcp ? tr("on") : tr("off");
        values[Address] = fromDisk(f.address);
        values[Netmask] = fromDisk(f.netmask);
        values[Gateway] = fromDisk(f.gateway);
        values[Wins] = fromDisk(f.wins);
        QStringList dns;
        for (const std::string& server : f.dns)
            dns << fromDisk(server);
        values[Dns] = dns.isEmpty() ? none : dns.join(QStringLiteral(", "));
        values[Users] = f.users.empty() ? none : locale.toString(qulonglong(f.users.size()));
    }
    for (int i = 0; i < FactCount; ++i)
        mFactsLabels[i]->setText(values[i]);

    // The users by name only: the disk's passwords are never read into the dialog.
    QStringList users;
    for (const DiskUser& user : mFacts.users)
        users << (user.readOnly ? tr("%1 (read-only)").arg(fromDisk(user.name)) : fromDisk(user.name));
    mUsers->setText(read ? users.join(QLatin1Char('\n')) : QString());
    mUsers->setVisible(read && !users.isEmpty());

    mLayout->setRowCount(read ? int(mFacts.layout.size()) : 0);
    for (int row = 0; read && row < int(mFacts.layout.size()); ++row) {
        const DiskRole& role = mFacts.layout[size_t(row)];
        const QString cells[4] = {QString::number(int(role.role)), QString::fromLatin1(diskRoleName(role.role)),
                                  QString::number(role.firstBlock), QString::number(role.blockCount)};
        for (int column = 0; column < 4; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            if (column != 1)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            mLayout->setItem(row, column, item);
        }
    }
    const bool damaged = read && mFacts.damage.problem != VarnoPellix::layoutDamage_t::ldNone;
    mDamage->setText(damaged ? tr("Layout damage: %1 Update and reset are refused.")
                                   .arg(describeLayoutDamage(mFacts.damage))
                             : QString());
    mDamage->setVisible(damaged);
    mWarning->setText(mInterruption.isEmpty() ? QString() : tr("Warning: %1").arg(mInterruption));
    mWarning->setVisible(!mInterruption.isEmpty());
}

void DiskDetailsDialog::showHistory()
{
    mHistoryList->clear();
    const QLocale locale;
    for (const OperationHistory::Entry& entry : mHistory) {
        QString operation = entry.start.operation;
        if (operation == QLatin1String("update"))
            operation = tr("Update");
        else if (operation == QLatin1String("reset"))
            operation = tr("Settings reset");
        else if (operation == QLatin1String("restore"))
            operation = tr("Restore");
        else if (operation == QLatin1String("backup"))
            operation = tr("Backup");
        QString outcome = OperationHistory::describeEnd(entry);
        if (!entry.end)
            outcome = tr("It did not end: it was cut short, or it is still running.");
        auto* item = new QTreeWidgetItem(
            mHistoryList, {locale.toString(entry.started.toLocalTime(), QLocale::ShortFormat), operation, outcome});
        item->setToolTip(2, outcome);
    }
    if (mHistory.empty())
        new QTreeWidgetItem(mHistoryList, {QString(), QString(), tr("No operation on this disk is recorded.")});
    mHistoryList->resizeColumnToContents(0);
    mHistoryList->resizeColumnToContents(1);
}

QString DiskDetailsDialog::imageLine(const imageCheck_t& image)
{
    switch (image.match) {
    case imageMatch_e::Matches: return tr("%1: matches").arg(image.tag);
    case imageMatch_e::Differs:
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

QString DiskDetailsDialog::versionLine(const diskCheck_t& check)
{
    if (check.versionMatches())
        return tr("Version: %1, as in the package").arg(versionText(check.diskVersion));
    return tr("Version: %1; the package's is %2").arg(versionText(check.diskVersion), versionText(check.packageVersion));
}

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

void DiskDetailsDialog::verify()
{
    if (isWorking() || !mPackage)
        return;
    mVerifyResult->hide();
    // A reader of its own on the window's copy of the package: the window's own reader is not
    // shared with another thread.
    auto package = std::make_shared<cPellixPkg>();
    if (const packageResult_t opened = package->OpenSharing(*mPackage); !opened) {
        mCheck = diskCheck_t();
        showCheck(tr("The package cannot be read: %1").arg(QString::fromStdString(describePackageError(opened.error))));
        emit jobFinished();
        return;
    }
    auto job = std::make_shared<Job>();
    auto check = std::make_shared<diskCheck_t>();
    const VarnoScsiLib::spDriveInfo drive = mDrive;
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
                int shown = -1;
                *check = verifyDisk(
                    disk, *package, drive,
                    [this, &shown, statusFormat](const QString& tag, int percent, int overall) {
                        if (tag.isEmpty() || overall == shown)
                            return;
                        shown = overall;
                        const QString status = statusFormat.arg(tag).arg(percent);
                        QMetaObject::invokeMethod(
                            this, [this, status, overall] { setProgress(status, overall); }, Qt::QueuedConnection);
                    },
                    &mCancel);
            }
            disk.closeDevice();
        },
        [this, job, check] {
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

bool exists(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

QString mib(uint64_t bytes)
{
    return QLocale().toString(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MiB");
}

} // namespace

void DiskDetailsDialog::backUp()
{
    if (isWorking())
        return;
    const QString suggested = QDir::home().filePath(
        QStringLiteral("pellix-backup-%1.img").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    const QString path = BackupFileDialog::ask(this, BackupFileDialog::Purpose::Backup, suggested);
    if (path.isEmpty())
        return;
    const QString descriptionFile = QFile::decodeName(backupDescriptionPath(QFile::encodeName(path).toStdString()).c_str());
    // pellixctl replaces a backup only with --force: here the user is asked, for both files.
    if (exists(path) || exists(descriptionFile)) {
        const int answer = QVarnoMessageBox::messagebox(
            this, windowTitle(), tr("%1 exists.").arg(exists(path) ? path : descriptionFile),
            tr("Replace it with the new backup?"), QMessageBox::Warning, 3, 0x104);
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
            job->locked = lock.acquire(DiskLock::pathFor(drive));
            if (job->locked != DiskLock::Result::Locked) {
                job->lockProblem = lock.problem();
                return;
            }
            const uint64_t mark = commandFailureMark(drive);
            VarnoPellix::PellixDrive model(drive);
            const VarnoPellix::pellixResult_t layoutRead = model.openDevice();
            const VarnoIODevice::spBaseIODevice raw = model.getDevice();
            const bool rawOpen = raw && raw->openDevice();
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
            if (!raw->getSize(size) || size == 0 || size % 512 != 0) {
                job->failure = diskFailure(failureStep::kBackup, drive, mark);
                if (job->failure.detail.isEmpty())
                    job->failure.detail = QStringLiteral("its size is unknown");
                return;
            }
            BackupDescription& description = job->description;
            description.uniqueID = drive->uniqueID;
            description.drive = drive->entry ? drive->entry->GetDeviceName() : std::string();
            job->wholeForced = !planBackup(model, layoutRead, size, false, description);
            job->layoutError = layoutRead.error;
            const uint64_t toRead = blocksIn(description.areas) * 512;

            const auto fileFailure = [&job](const QString& reason) {
                job->fileProblem = reason;
                job->failure = {failureStep::kBackup, failureCause_e::FileError, reason};
            };
            // Under a temporary name until complete, so that a failed copy leaves no file behind
            // and keeps the one it would have replaced. The copy holds the users' passwords:
            // readable by its owner only, from its first byte.
            QSaveFile file(path);
            file.setDirectWriteFallback(false);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
                fileFailure(tr("%1 cannot be written: %2").arg(path, file.errorString()));
                return;
            }
            ::fchmod(file.handle(), 0600);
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
            start.diskVersion = description.name.empty() ? 255 : description.firmware;
            start.packageFile = QFileInfo(path).absoluteFilePath();
            start.packageVersion = 255;
            OperationRecord record(start,
                                   QStringLiteral("Backing up the Pellix disk '%1' (%2)").arg(identity.name, identity.device),
                                   job->notes);
            int shown = -1;
            job->failure = copyBackupAreas(
                *raw, file.handle(), description.areas, drive,
                [this, &shown, progressFormat](uint64_t done, uint64_t total) {
                    const int percent = int(done * 100 / std::max<uint64_t>(total, 1));
                    if (percent == shown)
                        return;
                    shown = percent;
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
                file.cancelWriting();
                return;
            }
            if (!file.commit()) {
                fileFailure(tr("%1 cannot be written: %2").arg(path, file.errorString()));
                return;
            }
            // The description last: a backup without it is known to be incomplete.
            description.time = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
            const std::string text = backupDescriptionJson(description).dump(2) + "\n";
            QSaveFile json(descriptionFile);
            json.setDirectWriteFallback(false);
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
                const AlertTexts refused = job->locked == DiskLock::Result::Busy
                                               ? busyRefusal()
                                               : unlockableRefusal(QString::fromStdString(job->lockProblem));
                tell(QMessageBox::Critical, refused.text, refused.informative);
                return;
            }
            QStringList informative;
            if (job->wholeForced && job->failure.step != failureStep::kOpen)
                informative << tr("The disk's layout cannot be read (%1): the whole disk is copied.")
                                   .arg(QString::fromStdString(describeOpenFailure(job->layoutError)));
            informative << job->notes;
            if (job->failure.failed()) {
                if (job->fileProblem.isEmpty())
                    informative.prepend(failureSentence(operationKind_e::Backup, job->failure) + QLatin1Char(' ')
                                        + tr("No file was left behind."));
                else
                    informative.prepend(job->fileProblem);
                tell(QMessageBox::Critical, tr("Backup failed"), informative.join(QLatin1Char(' ')));
                return;
            }
            setProgress(QString(), 100);
            informative.prepend(tr("%1 bytes of the disk were copied into %2, and its description into %3. Both hold "
                                   "the disk's users and passwords: only you can read them.")
                                    .arg(QLocale().toString(qulonglong(blocksIn(job->description.areas) * 512)), path,
                                         descriptionFile));
            tell(QMessageBox::Information, tr("Backup complete"), informative.join(QLatin1Char(' ')));
        });
}
