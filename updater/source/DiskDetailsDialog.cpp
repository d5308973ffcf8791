#include "updater/window/DiskDetailsDialog.h"

#include <QDialogButtonBox>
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
#include "updater/core/DiskLock.h"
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

// What a job found, handed from its thread to the dialog's once the thread has ended.
struct DiskDetailsDialog::Job {
    DiskLock::Result locked = DiskLock::Result::Locked;
    std::string lockProblem;
    operationFailure_t failure;
    VarnoPellix::layoutDamage_t damage;
    bool damaged = false;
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
    mCloseButton->setEnabled(idle);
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
