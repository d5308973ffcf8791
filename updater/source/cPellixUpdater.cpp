#include "updater/window/cPellixUpdater.h"

#include <atomic>
#include <cmath>
#include <future>
#include <thread>
#include <utility>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFontMetrics>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPalette>
#include <QScreen>
#include <QTextDocument>
#include <QTimer>
#include <QRegularExpression>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSettings>
#include <QToolTip>

#include "updater/core/DiskInventory.h"
#include "updater/window/DesktopNotifier.h"
#include "updater/window/DiskDetailsDialog.h"
#include "updater/window/DiskInventoryRunner.h"
#include "updater/window/PackageChooser.h"
#include "updater/core/DiskLock.h"
#include "updater/core/DiskOperation.h"
#include "updater/core/DriveWatcher.h"
#include "updater/core/OperationHistory.h"
#include "pellix/PellixDrive.h"
#include "updater/window/QVarnoMessageBox.h"
#include "scsilib/ScsiConstants.h"
#include "updater/core/UpdatePackage.h"
#include "updater/core/UpdaterRules.h"
#include "updater/core/cPellixResetThread.h"
#include "updater/core/cPellixUpdateThread.h"
#include "updater/core/WorkerWait.h"

namespace {

// What a device-list entry carries besides its drive record.
constexpr int kBusyRole = Qt::UserRole + 1;   // why the disk cannot be acted on (red), empty when it can
constexpr int kRemarkRole = Qt::UserRole + 2; // what the owner must know: an interrupted update
constexpr int kVersionRole = Qt::UserRole + 3; // the firmware version the inventory read, absent when unknown
constexpr int kKeyRole = Qt::UserRole + 4;    // the disk's unique ID, else its device name
constexpr int kNodeRole = Qt::UserRole + 5;   // the disk's node ("sdb", "emu0")
constexpr int kLayoutDamagedRole = Qt::UserRole + 6; // true: its layout lets a write land outside its area
constexpr int kLockPathRole = Qt::UserRole + 7; // a busy disk: the file whose lock the other program holds

// What a window manager's title bar and frame take at least, before the window is shown and its
// frame known.
constexpr int kFrameAllowance = 32;

// What a USB 2.0 disk carries in practice, reads and writes together: the estimate the questions give.
constexpr double kUsb2BytesPerSecond = 35e6;

// How often the lock of a disk listed as busy is looked at: a look is one open and one flock.
constexpr int kBusyWatchMs = 500;

// A title shown as written: "[*]" would otherwise be taken as the place of the modified mark
// and vanish; doubled, the toolkit shows it once. Titles are never read as markup.
QString literalTitle(QString title)
{
    return title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

// A tooltip shown as written: tooltips guess their format from the text, so a plain text is
// handed over as the rich-text paragraph that shows it character for character.
QString literalToolTip(const QString& text)
{
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

// The window is a window to a screen reader: a plain widget would be announced as a filler.
QAccessibleInterface* windowAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("cPellixUpdater") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

// The window's words for the failure record: the result box keeps its sentence with the code,
// and the step and cause follow it in the informative text, which the box shows as plain text
// (the detail may come from a package or a certificate).
AlertTexts withCause(AlertTexts box, operationKind_e kind, const operationFailure_t& failure)
{
    const QString cause = failureSentence(kind, failure);
    if (!cause.isEmpty())
        box.informative += QStringLiteral("\n\n") + cause;
    return box;
}

// The user's own folder of trusted certificates, as the trust policy reads it.
QString userTrustFolder()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/pellix-updater/trusted");
}

void registerDriveInfoType()
{
    static const int id = qRegisterMetaType<VarnoScsiLib::spDriveInfo>("VarnoScsiLib::spDriveInfo");
    (void)id;
}

} // namespace

// "Update all": one listed disk's part, from its lock to its outcome.
struct AllDisksJob {
    enum class Outcome { Pending, Skipped, Succeeded, Failed };
    QString node;  // its node ("sdb")
    QString label; // how the boxes name it: the list's entry, then, once open, its name and MAC
    QString row;   // how its row names it: its name and node
    std::unique_ptr<cPellixPkg> package;       // its own descriptor of the private copy
    std::unique_ptr<DiskOperation> operation;  // declared after the package: gone before it
    Outcome outcome = Outcome::Pending;
    QString why;   // why it is left as it is, in words
    uint8_t from = 0;
    AlertTexts result; // the single flow's result box for this disk
    operationFailure_t failure;
    QLabel* status = nullptr; // its row, while the run is shown
    QProgressBar* progress = nullptr;
    QString step; // the image its worker writes now, shown with its bar's percentage
    QString text; // what its worker says now, before the time left
    TimeLeft timeLeft; // the time its own write has left, from its own rate
    TimeLeftShown timeLeftShown;
};

// "Update all" as a whole. Members are destroyed in reverse: every disk's worker and lock
// first, then the shared check of the images, then the descriptor that check reads.
struct AllDisksRun {
    cPellixPkg checkedPackage;
    std::shared_ptr<cPellixThread::AheadCheck> check;
    std::vector<std::unique_ptr<AllDisksJob>> jobs;
    size_t running = 0;
};

cPellixUpdater::cPellixUpdater(QWidget* parent, const QString& packagePath,
                               const VarnoScsiLib::spScsiRegistry& registry, const SignatureSettings& signatures)
    : QWidget(parent), ui(), mRegistry(registry)
{
    registerDriveInfoType();
    static const bool accessibleWindow = (QAccessible::installFactory(&windowAccessible), true);
    (void)accessibleWindow;

    mSignatures = signatures;
    if (!admitPackage(packagePath))
        return;
    mPackageLoaded = true;
    buildWindow();
}

cPellixUpdater::cPellixUpdater(QWidget* parent, NoPackage, const VarnoScsiLib::spScsiRegistry& registry,
                               const SignatureSettings& signatures)
    : QWidget(parent), ui(), mRegistry(registry), mSignatures(signatures)
{
    registerDriveInfoType();
    static const bool accessibleWindow = (QAccessible::installFactory(&windowAccessible), true);
    (void)accessibleWindow;
    buildWindow();
}

void cPellixUpdater::showPackage()
{
    if (!mPackageLoaded) {
        mTitleNeed = 0;
        ui.retranslateUi(this);
        setAccessibleDescription(QString());
        ui.openBtn->show();
        ui.showNotice(tr("No update package is open: open one to update or reset a disk (Ctrl+O).").toHtmlEscaped());
        return;
    }
    ui.openBtn->hide();
    QString title = packageTitle(mTitleTemplate, mPackageVersion);
    // The window grows for the package's title, not for its signer's names, which may be as
    // long as a certificate allows: the title bar cuts them, and the whole title is the window's
    // description for a screen reader.
    mTitleNeed = titleWidth(literalTitle(title));
    if (mPackageTrust.isSigned())
        title += tr(" - signed by %1").arg(signerText(mPackageTrust.check.signer));
    // The template comes from the package and the signer's name from its certificate.
    setWindowTitle(literalTitle(title));
    setAccessibleDescription(title);
    ui.showNotice(Ui_cPellixUpdaterClass::richText(
        mPackageTrust.isUnsigned()
            ? QT_TRANSLATE_NOOP("cPellixUpdaterClass", "Unsigned package - back up your data before you update.")
            : QT_TRANSLATE_NOOP("cPellixUpdaterClass", "Back up your data before you update your Pellix."),
        false));
}

bool cPellixUpdater::openPackageFile(const QString& path)
{
    // The package is the workers' while an operation runs; the list's inventory does not read it.
    if (!mBuilt || (mPhase != Phase::Idle && mPhase != Phase::Looking))
        return false;
    (void)mPackage.Close(true); // opened for reading: closing cannot fail
    mPackageLoaded = false;
    mPackageFile.clear();
    mLoadProblem.clear();
    mLoadError = packageError_t::None;
    mDamagedImage.clear();
    mImageDamage = packageError_t::None;
    mAnotherPackageWanted = false;
    mPackageTrust = PackageTrust();
    mPackageVersion = 255;
    mResetUntilVersion = 0;
    clearNotes();
    mPackageLoaded = admitPackage(path);
    if (mPackageLoaded) {
        QSettings settings(QStringLiteral("Varno"), QStringLiteral("Pellix updater"));
        settings.setValue(QLatin1String(kPackageFolderKey), QFileInfo(path).absolutePath());
    }
    showPackage();
    // The list says again what each disk would become with this package.
    if (mPhase == Phase::Idle)
        UpdateDeviceList();
    fitToContents();
    return mPackageLoaded;
}

void cPellixUpdater::on_openBtn_clicked()
{
    if (mPhase != Phase::Idle && mPhase != Phase::Looking)
        return;
    QSettings settings(QStringLiteral("Varno"), QStringLiteral("Pellix updater"));
    PackageSearch search;
    search.downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    search.home = QDir::homePath();
    search.settings = &settings;
    const QString chosen = PackageDialog::ask(packageDialogFolder(search),
                                              tr("Pellix update packages") + QStringLiteral(" (*.cab)"));
    if (!chosen.isEmpty())
        openPackageFile(chosen);
}

bool cPellixUpdater::admitPackage(const QString& packagePath)
{
    const bool chosen = !packagePath.isEmpty() && !isShippedPackage(packagePath, QDir::currentPath());
    if (!LoadPackage(packagePath)) {
        // A package that could not be copied is not a damaged one: the box says what failed. A
        // damaged file the user chose is to be downloaded again; only the package that ships
        // beside the program calls for reinstalling the updater.
        QString informative = tr("The package seems to be corrupted. Please reinstall the updater.");
        if (mLoadProblem.isEmpty() && chosen)
            informative = chosenPackageProblem(mLoadError, mLoadError == packageError_t::None);
        if (!mLoadProblem.isEmpty()) {
            informative = mLoadProblem;
            informative[0] = informative[0].toUpper();
            informative += QStringLiteral(". ") + tr("Nothing will be written to the disk.");
        }
        QVarnoMessageBox::messagebox(tr("Pellix updater error..."), tr("The package cannot be loaded."), informative,
                                     QMessageBox::Critical, 1);
        return false;
    }
    // The package stays open and the workers read this very file: what is checked here is what
    // reaches the disk, whatever is put under its name later.
    const SignaturePolicy policy = resolveSignaturePolicy(mSignatures);
    mPackageTrust = checkPackageTrust(mPackage, mPackageFile, policy);
    if (!mPackageTrust.accepted) {
        reportRefusedSignature(policy);
        return false;
    }
    // Every image was read through while the private copy was made (after the signature, which
    // says more of a package changed since it was signed): a damaged one is refused now, before
    // a question is asked, rather than after both were answered.
    if (findDamagedImage()) {
        mAnotherPackageWanted = chosen;
        const QString advice =
            chosen ? tr("The file may have been damaged while it was downloaded: please download it again.")
                   : tr("The package seems to be corrupted. Please reinstall the updater.");
        const QString informative = tr("The image %1 of the package is damaged (%2).")
                                        .arg(mDamagedImage, QString::fromStdString(describePackageError(mImageDamage)))
                                    + QLatin1Char(' ') + advice + QLatin1Char(' ')
                                    + tr("Nothing will be written to the disk.");
        QVarnoMessageBox::messagebox(tr("Pellix updater error..."), tr("The package cannot be loaded."), informative,
                                     QMessageBox::Critical, 1);
        return false;
    }
    return true;
}

void cPellixUpdater::buildWindow()
{
    mBuilt = true;
    ui.setupUi(this);
    showPackage();
    // A window of fixed size is not maximised: its title bar offers only what applies.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    ui.statusPB->setValue(0);

    setPalette(whitePalette(palette()));
    // The two actions' tooltips are black by the layout: on a theme whose tooltips are dark,
    // they are given the light tooltip that goes with black.
    if (QToolTip::palette().color(QPalette::ToolTipBase).lightness() < 128) {
        QPalette tips = QToolTip::palette();
        tips.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xdc));
        tips.setColor(QPalette::ToolTipText, Qt::black);
        QToolTip::setPalette(tips);
    }

    mNotifier = new DesktopNotifier(this);
    mInventory = new DiskInventoryRunner(mRegistry, this);
    connect(mInventory, &DiskInventoryRunner::finished, this, &cPellixUpdater::fillDeviceList);
    auto* watcher = new DriveWatcher(mRegistry, this);
    connect(watcher, &DriveWatcher::drivesChanged, this, &cPellixUpdater::onDrivesChanged);
    // A disk another program holds shows no change the watcher would see when that program
    // lets it go: its lock is looked at while it is listed as busy.
    mBusyWatch = new QTimer(this);
    mBusyWatch->setInterval(kBusyWatchMs);
    connect(mBusyWatch, &QTimer::timeout, this, &cPellixUpdater::lookAtBusyDisks);
    auto* refresh = new QAction(tr("Look for disks again"), this);
    refresh->setObjectName(QStringLiteral("refreshAction"));
    refresh->setShortcut(QKeySequence::Refresh);
    connect(refresh, &QAction::triggered, this, &cPellixUpdater::refreshDeviceList);
    addAction(refresh);
    // Ctrl+Q is Quit: during a write it waits for the write's end, as the button does.
    auto* quit = new QAction(tr("Quit"), this);
    quit->setObjectName(QStringLiteral("quitAction"));
    // Ctrl+Q whatever the platform's own bindings say (some have none for Quit).
    QList<QKeySequence> quitKeys{QKeySequence(Qt::CTRL | Qt::Key_Q)};
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Quit))
        if (!quitKeys.contains(key))
            quitKeys << key;
    quit->setShortcuts(quitKeys);
    // At a question too: the question then counts as declined, as after Quit.
    quit->setShortcutContext(Qt::ApplicationShortcut);
    connect(quit, &QAction::triggered, this, &cPellixUpdater::on_quitBtn_clicked);
    addAction(quit);
    auto* open = new QAction(tr("Open package…"), this);
    open->setObjectName(QStringLiteral("openAction"));
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(open, &QAction::triggered, this, &cPellixUpdater::on_openBtn_clicked);
    addAction(open);
    // "Details…" (Ctrl+I): what the selected disk says of itself, its history, and the jobs that
    // only read it, in a dialog of its own, modal to the window; offered while nothing else happens.
    auto* details = new QAction(tr("Details…"), this);
    details->setObjectName(QStringLiteral("detailsAction"));
    details->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    connect(details, &QAction::triggered, this, [this] {
        const int index = ui.pellixListCB->currentIndex();
        const VarnoScsiLib::spDriveInfo record =
            index >= 0 ? ui.pellixListCB->itemData(index).value<VarnoScsiLib::spDriveInfo>() : VarnoScsiLib::spDriveInfo();
        if (!record || isBusy() || isLookingForDisks() || isEnding())
            return;
        // Where signatures are required, a restore writes firmware only as the package brings it.
        auto* dialog = new DiskDetailsDialog(record, mPackageLoaded ? &mPackage : nullptr, this,
                                             resolveSignaturePolicy(mSignatures).requireSignature);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &DiskDetailsDialog::diskWritten, this, &cPellixUpdater::refreshDeviceList);
        dialog->open();
    });
    addAction(details);
    // The window's actions are offered on its context menu too, with their keys.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    // The keyboard starts on the list, not on Quit, which a Space at start would press; until
    // the list can take it, the window holds it.
    mFocusBack = ui.pellixListCB;
    setFocus(Qt::OtherFocusReason);
    UpdateDeviceList();
    fitToContents();

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(centredPosition(screen->availableGeometry().size(), size()));
}

cPellixUpdater::~cPellixUpdater()
{
    // The worker reads the package and writes the disk: it must end before either goes, however
    // long past its deadline that takes.
    if (mOperation && mOperation->hasWorker())
        (void)waitForWorkerEnd(mOperation->worker(), "pellix-updater");
    if (mAllRun) {
        for (const std::unique_ptr<AllDisksJob>& job : mAllRun->jobs) {
            if (job->operation && job->operation->hasWorker())
                (void)waitForWorkerEnd(job->operation->worker(), "pellix-updater");
        }
    }
    ReleaseWorker();
}

void cPellixUpdater::ReleaseWorker()
{
    mOperation.reset();
    // Each disk's worker and lock, then the shared check, then the package it read.
    mAllRun.reset();
}

bool cPellixUpdater::allowedTransition(Phase from, Phase to)
{
    if (to == Phase::Ending)
        return from != Phase::Running; // a write runs to its end: the session's end waits for it
    switch (from) {
    case Phase::Looking:
        return to == Phase::Idle;
    case Phase::Idle:
        return to == Phase::Looking || to == Phase::Opening;
    case Phase::Opening: // refused, declined on the way, or a disk that did not open (its result)
        return to == Phase::Asking || to == Phase::Reporting || to == Phase::Looking || to == Phase::Idle;
    case Phase::Asking:
        return to == Phase::Running || to == Phase::Looking || to == Phase::Idle;
    case Phase::Running:
        return to == Phase::Reporting;
    case Phase::Reporting:
        return to == Phase::Looking || to == Phase::Idle;
    case Phase::Ending:
        return false;
    }
    return false;
}

void cPellixUpdater::enterPhase(Phase next)
{
    // Taking the list again while it is being taken starts the inventory afresh.
    if (next == mPhase)
        return;
    // Nothing leads out of the end: whatever was under way when the session ended winds up
    // without asking, listing or writing anything more.
    if (mPhase == Phase::Ending)
        return;
    if (!allowedTransition(mPhase, next)) {
        qWarning("pellix-updater: the window went from phase %d to phase %d", int(mPhase), int(next));
        Q_ASSERT_X(false, "cPellixUpdater::enterPhase", "a change of phase the window does not allow");
    }
    mPhase = next;
}

QPalette cPellixUpdater::whitePalette(QPalette palette)
{
    // The window's body is white whatever the theme; its texts are drawn on that white, so they
    // take the dark colours that go with it, also under a theme whose text is light. The
    // controls keep the theme's own colours, each on its own background.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setBrush(group, QPalette::Window, QBrush(Qt::white));
        palette.setColor(group, QPalette::WindowText,
                         group == QPalette::Disabled ? QColor(0x6d, 0x6d, 0x6d) : QColor(0x1a, 0x1a, 0x1a));
    }
    return palette;
}

QFont cPellixUpdater::windowFont(int points)
{
    return Ui_cPellixUpdaterClass::windowFont(points);
}

int cPellixUpdater::titleWidth(const QString& title)
{
    // The title bar is drawn by the window manager, or, on Wayland, by the toolkit's own
    // decoration in the application's font, centred over the whole window and clipped at the
    // three buttons on its right: there the title needs the buttons' room on both sides. A
    // window manager leaves less room to its buttons.
    const bool ownDecoration = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    const int buttons = ownDecoration ? 2 * 80 : 2 * 50;
    return QFontMetrics(QGuiApplication::font()).horizontalAdvance(title) + buttons;
}

void cPellixUpdater::fitToContents()
{
    int need = mTitleNeed > 0 ? mTitleNeed : titleWidth(windowTitle());
    int room = 0;
    // A title longer than the screen is wide does not widen the window past the screen, and the
    // window, its frame included, is never taller than the screen's room: the rows scroll.
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        need = std::min(need, screen->availableGeometry().width());
        const int frame = isVisible() ? frameGeometry().height() - height() : 0;
        room = screen->availableGeometry().height() - std::max(frame, kFrameAllowance);
    }
    ui.fitToContents(this, need, room);
    // Grown where it stands, the window is moved up as far as it must to stay on the screen.
    if (const QScreen* screen = this->screen(); screen && isVisible()) {
        const QRect available = screen->availableGeometry();
        const QRect frame = frameGeometry();
        if (frame.bottom() > available.bottom())
            move(x(), std::max(available.top() + (y() - frame.top()), y() - (frame.bottom() - available.bottom())));
    }
}

QPoint cPellixUpdater::centredPosition(const QSize& available, const QSize& window)
{
    return QPoint((available.width() - window.width()) / 2, (available.height() - window.height()) / 2);
}

bool cPellixUpdater::LoadPackage(const QString& packagePath)
{
    PackageCopyFailure why;
    if (const packageCopyResult_t opened = openUpdatePackage(mPackage, packagePath, &mPackageFile, &why); !opened) {
        // A file missing or damaged keeps the window's own words; the copy's failures are new.
        if (opened != packageCopyError_t::NotAPackage && opened != packageCopyError_t::CannotOpen
            && opened != packageCopyError_t::NotAFile)
            mLoadProblem = packageCopyErrorText(opened, why);
        mLoadError = opened == packageCopyError_t::NotAPackage ? why.packageError : packageError_t::FileOpenFailed;
        return false;
    }
    UpdatePackageInfo info;
    if (!readUpdatePackageInfo(mPackage, info)) {
        mPackageVersion = info.version;
        return false;
    }
    mPackageVersion = info.version;
    mResetUntilVersion = info.resetUntilVersion;
    mTitleTemplate = info.titleTemplate;
    return true;
}

bool cPellixUpdater::findDamagedImage()
{
    for (const packageImage_t& image : mPackage.GetImages()) {
        packageResult_t verdict;
        unsigned long long total = 0;
        if (image.offset >= 0 && mPackage.CopiedStreamVerdict(uint64_t(image.offset), verdict, total) && !verdict) {
            mDamagedImage = image.tag;
            mImageDamage = verdict.error;
            return true;
        }
    }
    return false;
}

void cPellixUpdater::reportRefusedSignature(const SignaturePolicy& policy)
{
    const auto sentence = [](QString clause) {
        if (!clause.isEmpty())
            clause[0] = clause[0].toUpper();
        return clause + QLatin1Char('.');
    };
    QString text;
    QStringList informative;
    if (mPackageTrust.isUnsigned()) {
        text = tr("The package is not signed.");
        if (!policy.administratorOnly)
            informative << tr("Only signed packages are accepted on this computer.");
    } else {
        text = tr("The package's signature is not valid.");
        // The signer is not named: a refused certificate's names are anybody's words, and the
        // box would take markup in them as its own.
        informative << sentence(signatureReasonText(mPackageTrust.check.status));
    }
    // Under the administrator's rule the user's own certificates do not count: the box says so.
    if (policy.administratorOnly) {
        informative << sentence(administratorPolicyText(policy));
        if (policy.storeCheck.problem != trustStoreProblem_t::None)
            informative << sentence(trustStoreProblemText(policy));
    }
    informative << tr("No update is offered: nothing will be written to the disk.");
    // Who signed it and how an administrator comes to trust that signer. The names are the
    // certificate's own words: the box shows them as plain text.
    QStringList details;
    const PackageSignature::signerIdentity_t& signer = mPackageTrust.check.signer;
    if (!mPackageTrust.isUnsigned() && signer.known) {
        details << tr("Signed by: %1").arg(signerText(signer))
                << tr("Certificate fingerprint (SHA-256): %1").arg(QString::fromStdString(signer.fingerprint))
                << tr("Refused: %1.").arg(signatureReasonText(mPackageTrust.check.status));
    }
    if (!mPackageTrust.isUnsigned()) {
        details << tr("To trust this signer, an administrator puts its certificate, or the certificate of the "
                      "authority that issued it, as a PEM file into %1, for example with: sudo install -D -m 644 "
                      "signer.pem %1/signer.pem")
                       .arg(policy.administratorStore);
        if (!policy.administratorOnly)
            details << tr("Where the administrator does not require signed packages, a user may put it into %1 "
                          "instead.")
                           .arg(userTrustFolder());
    }
    const QVarnoMessageBox::DetailedText detailed(details.join(QLatin1Char('\n')));
    QVarnoMessageBox::messagebox(tr("Pellix updater error..."), text, informative.join(QLatin1Char(' ')),
                                 QMessageBox::Critical, 1);
}

void cPellixUpdater::EnableControls(bool enable)
{
    // A disk that another program holds, or that does not answer, can be neither updated nor
    // reset from here; nothing can be chosen before the list is filled. Enabling asked for
    // while the list is being filled is done once the list is there, as if it had been filled
    // at once.
    const bool looking = mPhase == Phase::Looking;
    mEnableAfterFill = enable && looking;
    const bool usable = enable && !looking && SelectedCanBeWritten();
    ui.updateBtn->setEnabled(usable);
    ui.resetBtn->setEnabled(usable);
    ui.pellixListCB->setEnabled(enable && !looking && listedDiskCount() > 0);
    // "Update all" needs no chosen disk: each listed disk is taken or named as left alone.
    ui.updateAllBtn->setEnabled(enable && !looking && mPackageLoaded && listedDiskCount() > 1);
}

bool cPellixUpdater::SelectedIsBusy() const
{
    const int index = ui.pellixListCB->currentIndex();
    return index >= 0 && !ui.pellixListCB->itemData(index, kBusyRole).toString().isEmpty();
}

bool cPellixUpdater::SelectedCanBeWritten() const
{
    // Whatever led to the list (a start, an operation's end, a disk gone): an action is offered
    // only on an entry that is a disk, free, answering and of a sound layout.
    const int index = ui.pellixListCB->currentIndex();
    if (!mPackageLoaded || index < 0 || !ui.pellixListCB->itemData(index).value<VarnoScsiLib::spDriveInfo>())
        return false;
    return !SelectedIsBusy() && !ui.pellixListCB->itemData(index, kLayoutDamagedRole).toBool();
}

void cPellixUpdater::refreshDeviceList()
{
    // Only while nothing happens: during an operation the list is taken at its end anyway.
    if (mPhase == Phase::Idle)
        UpdateDeviceList();
}

void cPellixUpdater::lookAtBusyDisks()
{
    if (mPhase != Phase::Idle)
        return;
    for (int i = 0; i < ui.pellixListCB->count(); ++i) {
        const QString path = ui.pellixListCB->itemData(i, kLockPathRole).toString();
        if (!path.isEmpty() && !DiskLock::isBusy(path.toStdString())) {
            UpdateDeviceList();
            return;
        }
    }
}

QString cPellixUpdater::selectedDiskKey() const
{
    const int index = ui.pellixListCB->currentIndex();
    return index >= 0 ? ui.pellixListCB->itemData(index, kKeyRole).toString() : QString();
}

bool cPellixUpdater::UpdateDeviceList()
{
    // The program is ending: no inventory is started for a list nobody will see.
    if (mPhase == Phase::Ending)
        return true;
    if (mPhase != Phase::Looking)
        mWantedSelection = selectedDiskKey();
    rememberFocus();
    enterPhase(Phase::Looking);
    ui.pellixListCB->clear();
    mDrives.clear();
    ui.pellixListCB->addItem(tr("Looking for Pellix disks…"));
    ui.showVersion(QString(), Qt::PlainText);
    ui.versionLBL->setToolTip(QString());
    ui.pellixListCB->setEnabled(false);
    ui.updateBtn->setEnabled(false);
    ui.resetBtn->setEnabled(false);
    // Kept in its place while the list is taken, so that the window does not jump twice.
    ui.updateAllBtn->setEnabled(false);
    fitToContents();
    mInventory->start();
    return true;
}

void cPellixUpdater::fillDeviceList(const DiskInventory& inventory)
{
    // A list that comes after the session ended is shown to nobody.
    if (mPhase != Phase::Looking)
        return;
    const QIcon icon = Ui_cPellixUpdaterClass::sharpIcon(QStringLiteral(":/images/Resources/USBHD.png"));
    enterPhase(Phase::Idle);
    ui.pellixListCB->clear();
    mDrives.clear();

    // The window lists nothing from a discovery that did not go through every drive, unless
    // what stopped it is a drive that does not answer: that one is listed as such.
    const bool complete = inventory.complete || (!inventory.disks.empty() && inventory.disks.back().notAnswering);
    const std::vector<OperationHistory::Entry> history = OperationHistory::readAll();
    for (const InventoryDisk& disk : inventory.disks) {
        if (!complete || !(disk.identified || disk.notAnswering))
            continue;
        const VarnoScsiLib::spDriveInfo& record = disk.drive;
        const QString node = QString::fromStdString(disk.node);
        const QString key = disk.uniqueID.empty() ? node : QString::fromStdString(disk.uniqueID);
        QString blocked;
        if (disk.busy) {
            // Opening it would put our commands between those of the program that writes it.
            ui.pellixListCB->addItem(icon, tr("%1 - busy").arg(node), QVariant::fromValue(record));
            blocked = tr("Busy: another program is updating this disk");
            ui.pellixListCB->setItemData(ui.pellixListCB->count() - 1,
                                         QString::fromStdString(DiskLock::pathFor(record)), kLockPathRole);
        } else if (disk.notAnswering) {
            ui.pellixListCB->addItem(icon, tr("%1 - not responding").arg(node), QVariant::fromValue(record));
            blocked = tr("Not responding: the disk does not answer");
        } else if (disk.opened) {
            ui.pellixListCB->addItem(icon, QStringLiteral("%1 - %2").arg(QString::fromStdString(disk.name),
                                                                       QString::fromStdString(disk.mac)),
                                     QVariant::fromValue(record));
            OperationHistory::DiskIdentity identity = OperationHistory::driveIdentity(record);
            identity.name = QString::fromStdString(disk.name);
            identity.mac = QString::fromStdString(disk.mac);
            QString remark;
            if (const auto interrupted = OperationHistory::interruptedOperation(history, identity))
                remark = OperationHistory::describeInterruption(*interrupted);
            else if (!disk.layoutSound)
                remark = tr("damaged layout: it cannot be updated or reset");
            const int entry = ui.pellixListCB->count() - 1;
            ui.pellixListCB->setItemData(entry, remark, kRemarkRole);
            ui.pellixListCB->setItemData(entry, !disk.layoutSound, kLayoutDamagedRole);
            if (disk.versionKnown)
                ui.pellixListCB->setItemData(entry, int(disk.version), kVersionRole);
        } else {
            continue;
        }
        mDrives.push_back(record);
        ui.pellixListCB->setItemData(ui.pellixListCB->count() - 1, blocked, kBusyRole);
        ui.pellixListCB->setItemData(ui.pellixListCB->count() - 1, key, kKeyRole);
        ui.pellixListCB->setItemData(ui.pellixListCB->count() - 1, node, kNodeRole);
    }

    if (ui.pellixListCB->count() == 0) {
        ui.pellixListCB->addItem(tr("<No Pellix detected>"));
        on_pellixListCB_activated(-1);
        ui.resetBtn->setEnabled(false);
        ui.pellixListCB->setEnabled(false);
        ui.updateBtn->setEnabled(false);
    } else {
        int selected = mWantedSelection.isEmpty() ? -1 : ui.pellixListCB->findData(mWantedSelection, kKeyRole);
        if (selected < 0)
            selected = 0;
        ui.pellixListCB->setCurrentIndex(selected);
        ui.pellixListCB->setEnabled(true);
        on_pellixListCB_activated(selected);
        ui.resetBtn->setEnabled(SelectedCanBeWritten());
    }
    bool anyBusy = false;
    for (int i = 0; i < ui.pellixListCB->count(); ++i)
        anyBusy = anyBusy || !ui.pellixListCB->itemData(i, kLockPathRole).toString().isEmpty();
    if (anyBusy)
        mBusyWatch->start();
    else
        mBusyWatch->stop();
    ui.updateAllBtn->setVisible(listedDiskCount() > 1);
    ui.updateAllBtn->setEnabled(mPackageLoaded && listedDiskCount() > 1);
    if (std::exchange(mEnableAfterFill, false))
        EnableControls(true);
    fitToContents();
    restoreFocus();
    emit deviceListUpdated();
}

void cPellixUpdater::rememberFocus()
{
    // The controls about to be disabled would hand the keyboard to Quit.
    QWidget* focused = focusWidget();
    if (!mFocusBack && focused && focused != ui.quitBtn && isAncestorOf(focused))
        mFocusBack = focused;
}

void cPellixUpdater::restoreFocus()
{
    if (mPhase != Phase::Idle || !mFocusBack)
        return;
    QWidget* back = mFocusBack;
    mFocusBack = nullptr;
    if (!back->isEnabled() || !back->isVisible())
        back = ui.pellixListCB->isEnabled() ? static_cast<QWidget*>(ui.pellixListCB) : this;
    back->setFocus(Qt::OtherFocusReason);
}

void cPellixUpdater::onDrivesChanged()
{
    if (isBusy()) {
        mChangedMeanwhile = true;
        return;
    }
    UpdateDeviceList();
}

void cPellixUpdater::leaveOperation(bool listAfresh)
{
    // The disk is let go first, so that a fresh list sees it free.
    ReleaseWorker();
    clearAllProgress();
    const bool changed = std::exchange(mChangedMeanwhile, false);
    if (mPhase == Phase::Ending) {
        // Ends the main loop too when the session's end waited for a write.
        QCoreApplication::exit(0);
        return;
    }
    if (mAfterwards == Afterwards::Quit) {
        enterPhase(Phase::Idle);
        QCoreApplication::quit();
        return;
    }
    if (listAfresh || changed) {
        UpdateDeviceList();
    } else {
        enterPhase(Phase::Idle);
    }
    EnableControls(true);
    restoreFocus();
}

void cPellixUpdater::on_pellixListCB_activated(int index)
{
    if (index < 0 || ui.pellixListCB->count() == 0) {
        ui.showVersion(QString(), Qt::PlainText);
        ui.updateBtn->setEnabled(false);
        fitToContents();
        return;
    }

    mDeviceIsNewer = false;
    const QString blocked = ui.pellixListCB->itemData(index, kBusyRole).toString();
    if (!blocked.isEmpty()) {
        ui.showVersion(QStringLiteral("<b><font color=red>%1</font></b>").arg(blocked.toHtmlEscaped()), Qt::RichText);
        ui.versionLBL->setToolTip(QString());
        ui.updateBtn->setEnabled(false);
        ui.resetBtn->setEnabled(false);
        fitToContents();
        return;
    }
    // The version the inventory read a moment ago: no command reaches the disk from this
    // thread, which must keep answering however slow the disk is. The list is taken afresh
    // after every operation and whenever a disk comes or goes.
    const QVariant known = ui.pellixListCB->itemData(index, kVersionRole);
    const uint8_t version = known.isValid() ? uint8_t(known.toInt()) : 0;
    // A disk that cannot be written is not one that "should be updated": it is shown as damaged.
    const bool damaged = ui.pellixListCB->itemData(index, kLayoutDamagedRole).toBool();
    QString label;
    if (known.isValid()) {
        label = QStringLiteral("%1 %2.%3").arg(tr("Version:")).arg(version >> 4).arg(version & 0xF);
        if (damaged || !mPackageLoaded) {
            mDeviceIsNewer = false;
        } else if (version < mPackageVersion) {
            label += QStringLiteral("&nbsp;&nbsp;<i>(<b><font color=red>%1</font></b>)</i>")
                         .arg(tr("should be updated"));
        } else {
            mDeviceIsNewer = version > mPackageVersion;
        }
    } else {
        label = tr("Version:");
    }
    QString remark = ui.pellixListCB->itemData(index, kRemarkRole).toString();
    const QString damage = tr("damaged layout: it cannot be updated or reset");
    if (damaged && remark != damage)
        remark = remark.isEmpty() ? damage : remark + QLatin1Char('\n') + damage;
    // Without a package the actions say what they need.
    if (!mPackageLoaded)
        remark = remark.isEmpty() ? tr("Open an update package to update or reset this disk (Ctrl+O).")
                                  : remark + QLatin1Char('\n') + tr("Open an update package to update or reset this disk (Ctrl+O).");
    if (!remark.isEmpty())
        label += QStringLiteral("<br><b><font color=red>%1</font></b>")
                     .arg(remark.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
    ui.versionLBL->setToolTip(literalToolTip(remark));
    ui.showVersion(label, Qt::RichText);
    ui.updateBtn->setText(verbText(mPackageLoaded ? updateVerb(version, mPackageVersion) : UpdateVerb::Update));
    ui.updateBtn->setEnabled(SelectedCanBeWritten());
    ui.resetBtn->setEnabled(ui.pellixListCB->isEnabled() && SelectedCanBeWritten());
    fitToContents();
}

QString cPellixUpdater::currentVerb() const
{
    return ui.updateBtn->text();
}

template <class Worker>
Worker* cPellixUpdater::buildWorker(operationKind_e kind, void (cPellixUpdater::*finished)())
{
    const int index = ui.pellixListCB->currentIndex();
    if (index < 0 || mPhase != Phase::Idle)
        return nullptr;
    // The keyboard goes back to the action once its boxes are answered.
    mFocusBack = kind == operationKind_e::Reset ? ui.resetBtn : ui.updateBtn;
    clearNotes();
    mStatusStep.clear();
    EnableControls(false);
    enterPhase(Phase::Opening);

    const VarnoScsiLib::spDriveInfo record =
        ui.pellixListCB->itemData(index).value<VarnoScsiLib::spDriveInfo>();
    mOperation = std::make_unique<DiskOperation>(kind, DiskOperation::Target{record, std::string()}, mPackage,
                                                 mPackageFile);
    // The lock comes first, before any command reaches the disk, and stays with the operation.
    // A lock that cannot be taken is no lock: another program could write at the same time.
    if (!mOperation->lock()) {
        const AlertTexts refusal = mOperation->lockResult() == DiskLock::Result::Busy
                                       ? busyRefusal()
                                       : unlockableRefusal(QString::fromStdString(mOperation->lockProblem()));
        ReleaseWorker();
        enterPhase(Phase::Asking);
        QVarnoMessageBox::messagebox(this, refusal.caption, refusal.text, refusal.informative, QMessageBox::Critical, 1);
        leaveOperation(true);
        return nullptr;
    }
    // Built here, so that this thread owns the worker; only its disk is opened elsewhere.
    mOperation->buildWorker(this);
    auto* worker = static_cast<Worker*>(&mOperation->worker());
    if (!openOperationDisk() || mPhase == Phase::Ending || mAfterwards != Afterwards::Stay) {
        // Quit while the disk was being opened: nothing is asked and nothing written.
        leaveOperation(false);
        return nullptr;
    }
    if (worker->LayoutDamage().problem != VarnoPellix::layoutDamage_t::ldNone) {
        // Nothing is written: the owner is told which two areas collide.
        const AlertTexts refusal = layoutRefusal(worker->LayoutDamage());
        enterPhase(Phase::Asking);
        QVarnoMessageBox::messagebox(this, refusal.caption, refusal.text, refusal.informative, QMessageBox::Critical, 1);
        leaveOperation(false);
        return nullptr;
    }
    if (!worker->IsDiskOpen()) {
        // Unplugged since the list was filled, say: reported as the operation's failure.
        (this->*finished)();
        return nullptr;
    }
    return worker;
}

bool cPellixUpdater::openOperationDisk()
{
    return openDisks({mOperation.get()});
}

bool cPellixUpdater::openDisks(const std::vector<DiskOperation*>& operations)
{
    // The disks answer as slowly as they like; meanwhile the window is redrawn, moved and can be
    // asked to quit, its actions disabled, as while an operation runs.
    QEventLoop loop;
    std::atomic<size_t> left{operations.size()};
    std::vector<std::promise<void>> done(operations.size());
    std::vector<std::future<void>> opened;
    std::vector<std::thread> openers;
    for (size_t i = 0; i < operations.size(); ++i) {
        opened.push_back(done[i].get_future());
        DiskOperation* operation = operations[i];
        std::promise<void>* finished = &done[i];
        openers.emplace_back([operation, finished, &loop, &left] {
            // Its outcome is read from the worker once this thread is joined.
            (void)operation->open();
            finished->set_value();
            if (left.fetch_sub(1) == 1)
                QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    }
    if (!operations.empty())
        loop.exec();
    // Left early only when the program is asked to end; the opens are waited for all the same,
    // as an operation is, and the workers' fields are read only after them. A disk that falls
    // silent ends its open within the worker's deadline; past it the wait is said in the log
    // and goes on, since the open uses the worker and the lock this thread would let go.
    bool whole = true;
    for (std::future<void>& one : opened) {
        if (one.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            continue;
        whole = false;
        const std::chrono::milliseconds deadline = workerEndDeadline();
        if (one.wait_for(deadline) != std::future_status::ready)
            reportWorkerOverrun("pellix-updater (opening a disk)", deadline);
    }
    for (std::thread& opener : openers)
        opener.join();
    return whole;
}

void cPellixUpdater::askAndStart(cPellixThread* worker, const AlertTexts& question,
                                 const AlertTexts& confirmation, void (cPellixUpdater::*finished)(),
                                 const QString& details)
{
    enterPhase(Phase::Asking);
    // Beside the questions' fixed words, what the user needs to decide.
    const QVarnoMessageBox::DetailedText detailed(details);
    // A box ended by the session's end counts as declined, whatever it answers; so does one
    // answered after Quit or the close box was asked for: nothing is written on the way out.
    const auto goOn = [this] { return mPhase != Phase::Ending && mAfterwards == Afterwards::Stay; };
    const bool agreed = goOn()
                        && QVarnoMessageBox::messagebox(this, question.caption, question.text, question.informative,
                                                        QMessageBox::Question, 0x103, 0x204) == 3
                        && goOn()
                        && QVarnoMessageBox::messagebox(this, confirmation.caption, confirmation.text,
                                                        confirmation.informative, QMessageBox::Warning, 0x101, 0x202) == 1
                        && goOn();
    if (!agreed) {
        // Declined: the worker never runs; let it go now, which closes its disk.
        leaveOperation(false);
        return;
    }

    connect(worker, &cPellixThread::signal_SetMessage, this, &cPellixUpdater::on_set_message);
    connect(worker, &cPellixThread::signal_SetProgress, this, &cPellixUpdater::on_set_progess);
    connect(worker, &QThread::finished, this, finished);
    connect(worker, &cPellixThread::signal_Note, this, &cPellixUpdater::showNote);
    startTimeLeft();
    enterPhase(Phase::Running);
    worker->start(QThread::InheritPriority);
}

QString cPellixUpdater::updateDetails(const cPellixUpdateThread& worker) const
{
    QStringList images;
    unsigned long long bytes = 0;
    const std::vector<packageImage_t> inPackage = mPackage.GetImages();
    for (const char* tag : cPellixUpdateThread::Tags()) {
        // As the worker decides: an image older than the disk's firmware is left, unless the
        // disk is downgraded.
        const uint8_t version = mPackage.GetFileVersion(tag);
        if (version == 255 || (!worker.mForce && worker.mInitialVersion > version))
            continue;
        images << QString::fromLatin1(tag);
        for (const packageImage_t& image : inPackage) {
            packageResult_t verdict;
            unsigned long long total = 0;
            if (image.tag == QLatin1String(tag) && image.offset >= 0
                && mPackage.CopiedStreamVerdict(uint64_t(image.offset), verdict, total))
                bytes += total;
        }
    }
    // Every byte goes to the disk and is read back, over a bus shared by both ways.
    const long long seconds = std::max<long long>(1, std::llround(2.0 * double(bytes) / kUsb2BytesPerSecond));
    QStringList lines;
    lines << tr("From version %1 to version %2.").arg(versionText(worker.mInitialVersion), versionText(mPackageVersion))
          << tr("Images written: %1.").arg(images.join(QStringLiteral(", ")))
          << tr("Keep the disk plugged in and the computer awake until the operation has finished.")
          << tr("It takes about %1 s at USB 2.0 speed (35 MB/s): every image is written and read back.").arg(seconds);
    QString details = lines.join(QLatin1Char('\n'));
    const QString notes = releaseNotesDetails();
    if (!notes.isEmpty())
        details += QStringLiteral("\n\n") + notes;
    return details;
}

QString cPellixUpdater::releaseNotesDetails() const
{
    // What the release changes, in the reader's language when the package has it. The notes
    // come from the package: they go to the box's detailed text, a plain text field that shows
    // every character as written and scrolls, so that notes of the largest size the package
    // allows are shown whole. The reader's languages are the program's locale's: the system's,
    // unless the program was given another.
    QString text = mPackage.GetReleaseNotesFor(QLocale().uiLanguages()).text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    if (text.isEmpty())
        return QString();
    return tr("Release notes:") + QLatin1Char('\n') + text;
}

QString cPellixUpdater::resetDetails() const
{
    return tr("The reset erases the disk's users, its network settings and its name: they return to the factory's.")
           + QLatin1Char('\n')
           + tr("Keep the disk plugged in and the computer awake until the operation has finished.");
}

void cPellixUpdater::on_updateBtn_clicked()
{
    auto* worker = buildWorker<cPellixUpdateThread>(operationKind_e::Update, &cPellixUpdater::on_update_finished);
    if (!worker)
        return;
    // A downgrade writes every image whatever its version.
    worker->mForce = mDeviceIsNewer;
    const QString verb = currentVerb();
    askAndStart(worker, updateQuestion(verb),
                updateConfirmation(verb, QString::fromStdString(worker->mDeviceName)),
                &cPellixUpdater::on_update_finished, updateDetails(*worker));
}

void cPellixUpdater::on_resetBtn_clicked()
{
    auto* worker = buildWorker<cPellixResetThread>(operationKind_e::Reset, &cPellixUpdater::on_reset_finished);
    if (!worker)
        return;
    askAndStart(worker, resetQuestion(), resetConfirmation(QString::fromStdString(worker->mDeviceName)),
                &cPellixUpdater::on_reset_finished, resetDetails());
}

void cPellixUpdater::on_updateAllBtn_clicked()
{
    if (mPhase != Phase::Idle || listedDiskCount() < 2)
        return;
    mFocusBack = ui.updateAllBtn;
    clearNotes();
    EnableControls(false);
    enterPhase(Phase::Opening);
    mAllRun = std::make_unique<AllDisksRun>();
    AllDisksRun& run = *mAllRun;

    // Every listed disk has a part: taken (its lock, its own descriptor of the package), or
    // named with the reason it is left as it is. A disk the list shows as busy or silent is not
    // touched at all: opening a silent one would only wait for its deadline.
    const packageResult_t shared = run.checkedPackage.OpenSharing(mPackage);
    const bool checkable = bool(shared);
    const QString packageProblem = tr("the package cannot be read for several disks at once (%1)")
                                       .arg(QString::fromStdString(describePackageError(shared.error)));
    std::vector<DiskOperation*> opening;
    for (int i = 0; i < ui.pellixListCB->count(); ++i) {
        const VarnoScsiLib::spDriveInfo record = ui.pellixListCB->itemData(i).value<VarnoScsiLib::spDriveInfo>();
        if (!record)
            continue;
        auto job = std::make_unique<AllDisksJob>();
        job->node = ui.pellixListCB->itemData(i, kNodeRole).toString();
        job->label = ui.pellixListCB->itemText(i);
        if (!job->label.startsWith(job->node))
            job->label = QStringLiteral("%1 (%2)").arg(job->label, job->node);
        const QString blocked = ui.pellixListCB->itemData(i, kBusyRole).toString();
        if (!blocked.isEmpty()) {
            job->outcome = AllDisksJob::Outcome::Skipped;
            job->why = blocked;
        } else if (!checkable) {
            job->outcome = AllDisksJob::Outcome::Skipped;
            job->why = packageProblem;
        } else {
            job->package = std::make_unique<cPellixPkg>();
            if (const packageResult_t opened = job->package->OpenSharing(mPackage); !opened) {
                job->outcome = AllDisksJob::Outcome::Skipped;
                job->why = tr("the package cannot be read for several disks at once (%1)")
                               .arg(QString::fromStdString(describePackageError(opened.error)));
                job->package.reset();
            } else {
                job->operation = std::make_unique<DiskOperation>(
                    operationKind_e::Update, DiskOperation::Target{record, std::string()}, *job->package, mPackageFile);
                // The lock first, before any command reaches the disk; a lock that cannot be
                // taken is no lock, and the disk is left as it is.
                if (!job->operation->lock()) {
                    job->outcome = AllDisksJob::Outcome::Skipped;
                    job->why = causeText(job->operation->failure());
                    job->operation.reset();
                    job->package.reset();
                }
            }
        }
        run.jobs.push_back(std::move(job));
    }
    for (const std::unique_ptr<AllDisksJob>& job : run.jobs) {
        if (!job->operation)
            continue;
        // The images are read through once for every disk, before the first write to any.
        if (!run.check)
            run.check = cPellixThread::CheckImagesOnce(run.checkedPackage, cPellixUpdateThread::Tags(), &mPackage);
        job->operation->shareImageCheck(run.check);
        // Built here, so that this thread owns the worker; only its disk is opened elsewhere.
        job->operation->buildWorker(this);
        opening.push_back(job->operation.get());
    }
    if (!openDisks(opening) || mPhase == Phase::Ending || mAfterwards != Afterwards::Stay) {
        // Quit while the disks were being opened: nothing is asked and nothing written.
        leaveOperation(false);
        return;
    }

    // What each opened disk is, and whether this update is one for it: a disk at the package's
    // version or newer is left as it is, as pellixctl update --all does without --force; chosen
    // alone in the list it can be restored or downgraded with the usual two questions.
    for (const std::unique_ptr<AllDisksJob>& job : run.jobs) {
        if (!job->operation)
            continue;
        auto& worker = static_cast<cPellixUpdateThread&>(job->operation->worker());
        QString why;
        if (worker.LayoutDamage().problem != VarnoPellix::layoutDamage_t::ldNone) {
            why = causeText(job->operation->failure());
        } else if (!worker.IsDiskOpen()) {
            why = tr("does not open: %1").arg(causeText(job->operation->failure()));
        } else {
            job->from = worker.mInitialVersion;
            job->label = QStringLiteral("%1 - %2 (%3)").arg(QString::fromStdString(worker.mDeviceName),
                                                         QString::fromStdString(worker.mMACAddress), job->node);
            job->row = QStringLiteral("%1 (%2)").arg(QString::fromStdString(worker.mDeviceName), job->node);
            switch (updateVerb(worker.mInitialVersion, mPackageVersion)) {
            case UpdateVerb::Update:
                worker.mForce = false;
                break;
            case UpdateVerb::Restore:
                why = tr("its firmware is %1 already; choose it alone in the list to restore it")
                          .arg(versionText(worker.mInitialVersion));
                break;
            case UpdateVerb::Downgrade:
                why = tr("its firmware %1 is newer than the package's %2; choose it alone in the list to downgrade it")
                          .arg(versionText(worker.mInitialVersion), versionText(mPackageVersion));
                break;
            }
        }
        if (!why.isEmpty()) {
            job->outcome = AllDisksJob::Outcome::Skipped;
            job->why = why;
            // Its disk closed and its lock released now: nothing will be written to it.
            job->operation.reset();
            job->package.reset();
        }
    }

    enterPhase(Phase::Asking);
    if (!confirmAllDisks()) {
        // Declined, or nothing to update: every worker let go unstarted, every lock released.
        leaveOperation(false);
        return;
    }

    showAllProgress();
    for (const std::unique_ptr<AllDisksJob>& job : run.jobs) {
        if (!job->operation)
            continue;
        cPellixThread& worker = job->operation->worker();
        AllDisksJob* const one = job.get();
        connect(&worker, &cPellixThread::signal_SetMessage, job->status, [this, one](const QString& text) {
            one->step = imageStep(text);
            one->text = one->step.isEmpty() ? text : stepStatus(one->step, one->progress->value());
            showRowProgress(*one);
            fitToContents();
        });
        connect(&worker, &cPellixThread::signal_SetProgress, job->progress, [this, one](int value) {
            one->progress->setValue(value);
            // Each disk's own rate: a slow one does not make the others' estimates longer.
            const TimeLeft::Clock::time_point now = TimeLeft::Clock::now();
            one->timeLeft.note(uint64_t(std::max(value, 0)), 100, now);
            const auto before = one->timeLeftShown.shown();
            one->timeLeftShown.update(one->timeLeft.secondsLeft(now), now);
            if (!one->step.isEmpty())
                one->text = stepStatus(one->step, value);
            showRowProgress(*one);
            if (before.has_value() != one->timeLeftShown.shown().has_value())
                fitToContents();
            showAllDisksProgress();
        });
        connect(&worker, &QThread::finished, this, [this, one] { allDiskFinished(one); });
        connect(&worker, &cPellixThread::signal_Note, this, &cPellixUpdater::showNote);
    }
    startTimeLeft();
    enterPhase(Phase::Running);
    for (const std::unique_ptr<AllDisksJob>& job : run.jobs) {
        if (!job->operation)
            continue;
        ++run.running;
        job->operation->worker().start(QThread::InheritPriority);
    }
}

bool cPellixUpdater::confirmAllDisks()
{
    const AllDisksRun& run = *mAllRun;
    QStringList going;
    QStringList left;
    for (const std::unique_ptr<AllDisksJob>& job : run.jobs) {
        if (job->operation)
            going << tr("%1: from %2 to %3").arg(job->label, versionText(job->from), versionText(mPackageVersion));
        else
            left << tr("%1: %2").arg(job->label, job->why);
    }
    const QString caption = tr("Update all Pellix disks...");
    QString leftText;
    if (!left.isEmpty())
        leftText = tr("Left as they are:") + QLatin1Char('\n') + left.join(QLatin1Char('\n'));
    // A box ended by the session's end counts as declined, whatever it answers; so does one
    // answered after Quit or the close box was asked for: nothing is written on the way out.
    const auto goOn = [this] { return mPhase != Phase::Ending && mAfterwards == Afterwards::Stay; };
    if (going.isEmpty()) {
        if (goOn())
            QVarnoMessageBox::messagebox(this, caption, tr("No disk of the list is to be updated."), leftText,
                                         QMessageBox::Information, 1);
        return false;
    }
    QString informative = tr("To be updated:") + QLatin1Char('\n') + going.join(QLatin1Char('\n'));
    if (!leftText.isEmpty())
        informative += QStringLiteral("\n\n") + leftText;
    informative += QStringLiteral("\n\n")
                   + tr("Keep every disk plugged in and the computer on until all have finished.")
                   + QLatin1Char(' ') + tr("Press OK if you are sure you want to proceed.");
    // The release notes once, whatever the number of disks, behind the box's details.
    const QVarnoMessageBox::DetailedText notes(releaseNotesDetails());
    // The names come from the disks: the box shows them as plain text.
    return goOn()
           && QVarnoMessageBox::messagebox(this, caption, tr("You are about to update these Pellix disks at once."),
                                           informative, QMessageBox::Warning, 0x101, 0x202) == 1
           && goOn();
}

void cPellixUpdater::showAllProgress()
{
    clearAllProgress();
    for (const std::unique_ptr<AllDisksJob>& job : mAllRun->jobs) {
        if (!job->operation)
            continue;
        job->status = new QLabel(ui.allProgress);
        job->status->setTextFormat(Qt::PlainText);
        job->status->setFont(windowFont(11));
        // Room for the glyphs' whole height, which may reach past the font's line height.
        job->status->setMinimumHeight(job->status->fontMetrics().height() + 4);
        showRowStatus(*job, tr("waiting for the package's check"));
        job->progress = new QProgressBar(ui.allProgress);
        job->progress->setRange(0, 100);
        job->progress->setValue(0);
        job->progress->setTextVisible(false);
        job->progress->setFixedHeight(Ui_cPellixUpdaterClass::kProgressHeight);
        job->progress->setAccessibleName(tr("Progress of %1").arg(job->row));
        job->progress->setAccessibleDescription(tr("Progress of the update of %1").arg(job->row));
        ui.allProgressLayout->addWidget(job->status);
        ui.allProgressLayout->addWidget(job->progress);
    }
    ui.allProgress->show();
    ui.showVersion(tr("Updating every disk of the list..."), Qt::PlainText);
    fitToContents();
}

void cPellixUpdater::showAllDisksProgress()
{
    // The window's own bar shows the whole run: every disk being updated counts alike.
    int sum = 0, count = 0;
    for (const std::unique_ptr<AllDisksJob>& job : mAllRun->jobs) {
        if (!job->progress)
            continue;
        sum += job->outcome == AllDisksJob::Outcome::Failed ? 100 : job->progress->value();
        ++count;
    }
    ui.statusPB->setValue(count > 0 ? sum / count : 0);
}

void cPellixUpdater::showRowStatus(const AllDisksJob& job, const QString& text)
{
    // Statuses are sentences, shown as written (the row is plain text) and read out the same.
    const QString line = tr("%1: %2").arg(job.row, text);
    job.status->setText(line);
    job.status->setAccessibleName(line);
}

void cPellixUpdater::showRowProgress(const AllDisksJob& job)
{
    if (!job.status || job.outcome != AllDisksJob::Outcome::Pending)
        return;
    const std::optional<roundedTimeLeft_t> left = job.timeLeftShown.shown();
    showRowStatus(job, left ? withTimeLeft(job.text, *left) : job.text);
}

void cPellixUpdater::clearAllProgress()
{
    if (ui.allProgress->isHidden() && ui.allProgressLayout->count() == 0)
        return;
    ui.allProgress->hide();
    while (QLayoutItem* item = ui.allProgressLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    fitToContents();
}

void cPellixUpdater::allDiskFinished(AllDisksJob* job)
{
    if (!mAllRun || mPhase != Phase::Running || !job->operation || !job->operation->hasWorker())
        return;
    auto& worker = static_cast<cPellixUpdateThread&>(job->operation->worker());
    // The finished signal may arrive while run() is still returning; the worker's members are
    // read only once its thread has ended.
    (void)waitForWorkerEnd(worker, "pellix-updater");
    const QString verb = verbText(UpdateVerb::Update);
    if (worker.mError == 0) {
        job->outcome = AllDisksJob::Outcome::Succeeded;
        job->result = updateSuccess(verb, worker.mCurrentVersion, worker.mInitialVersion, mResetUntilVersion);
        job->progress->setValue(100);
        showAllDisksProgress();
    } else {
        job->outcome = AllDisksJob::Outcome::Failed;
        job->result = updateFailure(verb, worker.mError);
        job->failure = job->operation->failure();
    }
    showRowStatus(*job, job->result.text);
    // Its disk closed and its lock released now, not when the others end.
    job->operation.reset();
    job->package.reset();
    if (--mAllRun->running > 0)
        return;

    mTimeLeftTick->stop();
    enterPhase(Phase::Reporting);
    // Ended by the session during the writes: the history has the results, nobody is there to
    // answer a box.
    if (mAfterwards == Afterwards::EndSilently)
        enterPhase(Phase::Ending);
    else
        reportAllDisks();
    // The list is taken afresh now in any case, which covers a disk that came or went meanwhile.
    leaveOperation(true);
}

void cPellixUpdater::reportAllDisks()
{
    int updated = 0;
    int tried = 0;
    QStringList blocks;
    for (const std::unique_ptr<AllDisksJob>& job : mAllRun->jobs) {
        QString block = job->label + QLatin1Char('\n');
        switch (job->outcome) {
        case AllDisksJob::Outcome::Succeeded:
            ++updated;
            ++tried;
            block += QString(job->result.informative).replace(QStringLiteral("\n\n"), QStringLiteral("\n"));
            break;
        case AllDisksJob::Outcome::Failed: {
            ++tried;
            // The words of the single flow's failure box: the code, then the step and cause.
            block += job->result.informative;
            const QString cause = failureSentence(operationKind_e::Update, job->failure);
            if (!cause.isEmpty())
                block += QLatin1Char('\n') + cause;
            break;
        }
        case AllDisksJob::Outcome::Skipped:
        case AllDisksJob::Outcome::Pending:
            block += tr("Not updated: %1").arg(job->why);
            break;
        }
        blocks << block;
    }
    const bool allWell = updated == tried;
    const QString text = (allWell ? tr("Operation complete: %1 of %2 disks updated.")
                                  : tr("Operation failed: %1 of %2 disks updated."))
                             .arg(updated)
                             .arg(tried);
    announceResult(text, blocks.join(QStringLiteral("\n\n")), allWell);
    QVarnoMessageBox::messagebox(this, tr("Update all Pellix disks..."), text, blocks.join(QStringLiteral("\n\n")),
                                 allWell ? QMessageBox::Information : QMessageBox::Critical, 1);
}

void cPellixUpdater::reportUpdate(cPellixUpdateThread& worker)
{
    const QString verb = currentVerb();
    const QString disk = QString::fromStdString(worker.mDeviceName);
    if (worker.mError == 0) {
        ui.statusPB->setValue(100);
        const AlertTexts success =
            updateSuccess(verb, worker.mCurrentVersion, worker.mInitialVersion, mResetUntilVersion);
        announceResult(tr("%1: %2").arg(disk, success.text), success.informative, true);
        QVarnoMessageBox::messagebox(this, success.caption, success.text, success.informative,
                                     QMessageBox::Information, 1);
    } else if (worker.mError < 0) {
        const AlertTexts failure = withCause(updateFailure(verb, worker.mError), operationKind_e::Update, worker.Failure());
        announceResult(tr("%1: %2").arg(disk, failure.text), failure.informative, false);
        QVarnoMessageBox::messagebox(this, failure.caption, failure.text, failure.informative,
                                     QMessageBox::Critical, 1);
    }
}

void cPellixUpdater::reportReset(cPellixResetThread& worker)
{
    const QString disk = QString::fromStdString(worker.mDeviceName);
    if (worker.mError == 0) {
        ui.statusPB->setValue(100);
        const AlertTexts success = resetSuccess();
        announceResult(tr("%1: %2").arg(disk, success.text), success.informative, true);
        QVarnoMessageBox::messagebox(this, success.caption, success.text, success.informative,
                                     QMessageBox::Information, 1);
    } else if (worker.mError < 0) {
        const AlertTexts failure = withCause(resetFailure(worker.mError), operationKind_e::Reset, worker.Failure());
        announceResult(tr("%1: %2").arg(disk, failure.text), failure.informative, false);
        QVarnoMessageBox::messagebox(this, failure.caption, failure.text, failure.informative,
                                     QMessageBox::Critical, 1);
    }
}

void cPellixUpdater::announceResult(const QString& summary, const QString& body, bool succeeded)
{
    // A user looking at another window, or who minimised this one during a long write, learns
    // of the end from the desktop; one looking at the window sees the result box.
    if (!mNotifier || (isActiveWindow() && !isMinimized()))
        return;
    mNotifier->notify(summary, body, succeeded ? DesktopNotifier::Urgency::Normal : DesktopNotifier::Urgency::Critical);
}

template <class Worker>
void cPellixUpdater::finishOperation(void (cPellixUpdater::*report)(Worker&))
{
    // The result of a worker that ran, or of one whose disk did not open.
    if (!mOperation || !mOperation->hasWorker() || (mPhase != Phase::Running && mPhase != Phase::Opening))
        return;
    auto* worker = qobject_cast<Worker*>(&mOperation->worker());
    if (!worker)
        return;
    // The finished signal may arrive while run() is still returning; the worker's members are
    // read only once its thread has ended.
    (void)waitForWorkerEnd(*worker, "pellix-updater");
    if (mTimeLeftTick)
        mTimeLeftTick->stop();
    enterPhase(Phase::Reporting);
    // Ended by the session during the write: the history has the result, nobody is there to
    // answer a box.
    if (mAfterwards == Afterwards::EndSilently)
        enterPhase(Phase::Ending);
    else
        (this->*report)(*worker);

    ui.statusPB->setValue(0);
    // The list is taken afresh now in any case, which covers a disk that came or went meanwhile.
    leaveOperation(true);
}

void cPellixUpdater::on_update_finished()
{
    finishOperation<cPellixUpdateThread>(&cPellixUpdater::reportUpdate);
}

void cPellixUpdater::on_reset_finished()
{
    finishOperation<cPellixResetThread>(&cPellixUpdater::reportReset);
}

void cPellixUpdater::on_set_message(QString text)
{
    // An image's step is shown with the bar's percentage, the whole operation's, not the
    // image's own: one number beside one bar.
    mStatusStep = imageStep(text);
    if (!mStatusStep.isEmpty())
        text = stepStatus(mStatusStep, ui.statusPB->value());
    mStatusText = text;
    showStatus();
    fitToContents();
}

void cPellixUpdater::on_set_progess(int value)
{
    ui.statusPB->setValue(value);
    if (mPhase != Phase::Running)
        return;
    // The time passed in is the steady clock's: the estimate follows the readings as they
    // arrive here, whatever the wall clock does meanwhile.
    const TimeLeft::Clock::time_point now = TimeLeft::Clock::now();
    mTimeLeft.note(uint64_t(std::max(value, 0)), 100, now);
    const auto before = mTimeLeftShown.shown();
    mTimeLeftShown.update(mTimeLeft.secondsLeft(now), now);
    if (!mStatusStep.isEmpty())
        mStatusText = stepStatus(mStatusStep, value);
    if (!mStatusText.isEmpty())
        showStatus();
    if (before.has_value() != mTimeLeftShown.shown().has_value())
        fitToContents();
}

void cPellixUpdater::startTimeLeft()
{
    mTimeLeft.reset();
    mTimeLeftShown = TimeLeftShown();
    mStatusText.clear();
    if (!mTimeLeftTick) {
        mTimeLeftTick = new QTimer(this);
        mTimeLeftTick->setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(TimeLeftShown::kInterval));
        connect(mTimeLeftTick, &QTimer::timeout, this, &cPellixUpdater::tickTimeLeft);
    }
    mTimeLeftTick->start();
}

void cPellixUpdater::tickTimeLeft()
{
    // Between readings too: a write that stalls sees its time left grow rather than stand.
    if (mPhase != Phase::Running)
        return;
    const TimeLeft::Clock::time_point now = TimeLeft::Clock::now();
    if (mAllRun) {
        for (const std::unique_ptr<AllDisksJob>& job : mAllRun->jobs) {
            if (!job->status || job->outcome != AllDisksJob::Outcome::Pending)
                continue;
            const auto before = job->timeLeftShown.shown();
            if (job->timeLeftShown.update(job->timeLeft.secondsLeft(now), now) != before)
                showRowProgress(*job);
        }
        return;
    }
    const auto before = mTimeLeftShown.shown();
    if (mTimeLeftShown.update(mTimeLeft.secondsLeft(now), now) != before && !mStatusText.isEmpty())
        showStatus();
}

void cPellixUpdater::showStatus()
{
    QString text = mStatusText;
    if (const std::optional<roundedTimeLeft_t> left = mTimeLeftShown.shown(); left && mPhase == Phase::Running)
        text = withTimeLeft(text, *left);
    if (isQuitPending())
        text = tr("%1 (quitting when done)").arg(text);
    // Statuses are sentences, shown as written and never read as markup.
    ui.showVersion(text, Qt::PlainText);
}

QString cPellixUpdater::withTimeLeft(const QString& status, const roundedTimeLeft_t& left)
{
    return left.unit == roundedTimeLeft_t::Unit::Minutes ? tr("%1, about %2 min left").arg(status).arg(left.count)
                                                         : tr("%1, about %2 s left").arg(status).arg(left.count);
}

QString cPellixUpdater::imageStep(const QString& status)
{
    // The worker's words for an image being written, in whatever language it speaks them.
    const QString format = QCoreApplication::translate("cPellixThread", "Updating %1 (%2%)");
    const int tag = format.indexOf(QLatin1String("%1")), percent = format.indexOf(QLatin1String("%2"));
    if (tag < 0 || percent < 0)
        return QString();
    const bool tagFirst = tag < percent;
    const int first = std::min(tag, percent), second = std::max(tag, percent);
    const QString pattern = QLatin1Char('^') + QRegularExpression::escape(format.left(first))
                            + (tagFirst ? QStringLiteral("(.+?)") : QStringLiteral("\\d+"))
                            + QRegularExpression::escape(format.mid(first + 2, second - first - 2))
                            + (tagFirst ? QStringLiteral("\\d+") : QStringLiteral("(.+?)"))
                            + QRegularExpression::escape(format.mid(second + 2)) + QLatin1Char('$');
    const QRegularExpressionMatch match = QRegularExpression(pattern).match(status);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString cPellixUpdater::stepStatus(const QString& tag, int percent)
{
    return QCoreApplication::translate("cPellixThread", "Updating %1 (%2%)").arg(tag).arg(percent);
}

void cPellixUpdater::showNote(const QString& note)
{
    // What the operation could not do beside its steps (the computer not kept awake, say) is
    // said in the window, under the footer's notice, as well as in the log.
    qInfo("%s", qPrintable(note));
    if (mNotes.contains(note))
        return;
    mNotes << note;
    const QString notice = Ui_cPellixUpdaterClass::plainText(mNotice.isEmpty() ? ui.label->text() : mNotice);
    if (mNotice.isEmpty())
        mNotice = ui.label->text();
    QStringList lines{notice.toHtmlEscaped()};
    for (const QString& one : mNotes)
        lines << QStringLiteral("<b>%1</b>").arg(one.toHtmlEscaped());
    ui.label->setWordWrap(true);
    ui.showNotice(lines.join(QStringLiteral("<br>")));
    fitToContents();
}

void cPellixUpdater::clearNotes()
{
    if (mNotes.isEmpty())
        return;
    mNotes.clear();
    ui.label->setWordWrap(false);
    ui.showNotice(mNotice);
    mNotice.clear();
    fitToContents();
}

void cPellixUpdater::requestQuitAfterWorker(Afterwards how)
{
    const bool first = mAfterwards == Afterwards::Stay;
    // Ending without the result box goes further than quitting after it; never back.
    if (how == Afterwards::EndSilently || first)
        mAfterwards = how;
    if (!first)
        return;
    ui.quitBtn->setEnabled(false);
    ui.showVersion(tr("Quitting when the operation ends..."), Qt::PlainText);
    fitToContents();
}

void cPellixUpdater::endSession()
{
    if (mPhase == Phase::Running) {
        // Stopping a write halfway would leave a half-written firmware image; the sleep
        // inhibitor the worker holds keeps the shutdown waiting meanwhile.
        requestQuitAfterWorker(Afterwards::EndSilently);
        return;
    }
    enterPhase(Phase::Ending);
    // Ends every event loop running now (a box's, the disk opening's, the main one) and makes
    // any started before the main loop returns end at once.
    QCoreApplication::exit(0);
}

void cPellixUpdater::on_quitBtn_clicked()
{
    // Ending the process while a worker writes could leave a half-written firmware image; one
    // being opened or asked about is let go first.
    if (isBusy()) {
        requestQuitAfterWorker(Afterwards::Quit);
        return;
    }
    QCoreApplication::quit();
}

void cPellixUpdater::closeEvent(QCloseEvent* event)
{
    if (isBusy()) {
        event->ignore();
        requestQuitAfterWorker(Afterwards::Quit);
        return;
    }
    QWidget::closeEvent(event);
}
