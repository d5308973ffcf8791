#include "cPellixUpdater.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QPalette>
#include <QScreen>

#include "PellixDrive.h"
#include "QVarnoMessageBox.h"
#include "UpdatePackage.h"
#include "UpdaterRules.h"
#include "cPellixResetThread.h"
#include "cPellixUpdateThread.h"

namespace {

const char* const kPellixVendor = "Varno   ";
const char* const kPellixProduct = "Pel lix         ";

void registerDriveInfoType()
{
    static const int id = qRegisterMetaType<VarnoScsiLib::spDriveInfo>("VarnoScsiLib::spDriveInfo");
    (void)id;
}

VarnoScsiLib::ScsiDrivesManager makeManager(const VarnoScsiLib::spScsiRegistry& registry)
{
    return registry ? VarnoScsiLib::ScsiDrivesManager(registry) : VarnoScsiLib::ScsiDrivesManager();
}

} // namespace

cPellixUpdater::cPellixUpdater(QWidget* parent, const QString& packagePath,
                               const VarnoScsiLib::spScsiRegistry& registry, const SignatureSettings& signatures)
    : QWidget(parent), ui(), mDrivesManager(makeManager(registry))
{
    registerDriveInfoType();

    if (!LoadPackage(packagePath)) {
        QVarnoMessageBox::messagebox(tr("Pellix updater error..."), tr("The package cannot be loaded."),
                                     tr("The package seems to be corrupted. Please reinstall the updater."),
                                     QMessageBox::Critical, 1);
        return;
    }
    // The package stays open and the workers read this very file: what is checked here is what
    // reaches the disk, whatever is put under its name later.
    const SignaturePolicy policy = resolveSignaturePolicy(signatures);
    mPackageTrust = checkPackageTrust(mPackage, mPackageFile, policy);
    if (!mPackageTrust.accepted) {
        reportRefusedSignature(policy);
        return;
    }
    mPackageLoaded = true;

    ui.setupUi(this);
    QString title = packageTitle(mTitleTemplate, mPackageVersion);
    if (mPackageTrust.isSigned())
        title += tr(" - signed by %1").arg(signerText(mPackageTrust.check.signer));
    setWindowTitle(title);
    if (mPackageTrust.isUnsigned())
        ui.label->setText(Ui_cPellixUpdaterClass::richText(
            QT_TRANSLATE_NOOP("cPellixUpdaterClass", "Unsigned package - back up your data before you update."),
            false));
    ui.statusPB->setValue(0);

    ui.label->setFont(windowFont(10));
    ui.infoGRP->setFont(windowFont(11));
    for (QWidget* widget : {static_cast<QWidget*>(ui.pellixListCB), static_cast<QWidget*>(ui.versionLBL),
                            static_cast<QWidget*>(ui.updateBtn), static_cast<QWidget*>(ui.resetBtn),
                            static_cast<QWidget*>(ui.quitBtn)})
        widget->setFont(windowFont(12));

    QPalette white = palette();
    white.setBrush(QPalette::Window, QBrush(Qt::white));
    setPalette(white);

    UpdateDeviceList();

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(centredPosition(screen->availableGeometry().size(), size()));
}

cPellixUpdater::~cPellixUpdater()
{
    // The worker reads the package and writes the disk: it must end before either goes.
    if (mThread) {
        mThread->wait();
        delete mThread;
        mThread = nullptr;
    }
}

QFont cPellixUpdater::windowFont(int points)
{
    // The window's fixed geometry was laid out where a point is a pixel (72 dpi). Sized in
    // points on a 96-dpi desktop the texts would grow by a third and be cut off by their
    // widgets, so the size is given in pixels: the texts look as they were laid out.
    QFont font(QStringLiteral("Lucida Grande"));
    font.setPixelSize(points);
    return font;
}

QPoint cPellixUpdater::centredPosition(const QSize& available, const QSize& window)
{
    return QPoint((available.width() - window.width()) / 2, (available.height() - window.height()) / 2);
}

bool cPellixUpdater::LoadPackage(const QString& packagePath)
{
    if (!openUpdatePackage(mPackage, packagePath, &mPackageFile))
        return false;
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

void cPellixUpdater::reportRefusedSignature(const SignaturePolicy& policy)
{
    QString text;
    QString informative;
    if (mPackageTrust.isUnsigned()) {
        text = tr("The package is not signed.");
        informative = policy.configUnreadable
                          ? tr("The updater's settings cannot be read, so only signed packages are accepted.")
                          : tr("Only signed packages are accepted on this computer.");
    } else {
        text = tr("The package's signature is not valid.");
        QString reason = signatureReasonText(mPackageTrust.check.status);
        if (!reason.isEmpty())
            reason[0] = reason[0].toUpper();
        // The signer is not named: a refused certificate's names are anybody's words, and the
        // box would take markup in them as its own.
        informative = reason + QLatin1Char('.');
    }
    informative += QLatin1Char(' ') + tr("No update is offered: nothing will be written to the disk.");
    QVarnoMessageBox::messagebox(tr("Pellix updater error..."), text, informative, QMessageBox::Critical, 1);
}

void cPellixUpdater::EnableControls(bool enable)
{
    ui.updateBtn->setEnabled(enable);
    ui.resetBtn->setEnabled(enable);
    ui.pellixListCB->setEnabled(enable);
}

bool cPellixUpdater::UpdateDeviceList()
{
    const QIcon icon = Ui_cPellixUpdaterClass::sharpIcon(QStringLiteral(":/images/Resources/USBHD.png"));
    ui.pellixListCB->clear();
    mDrives.clear();

    if (mDrivesManager.Enumerate())
        mDrives = mDrivesManager.GetDrivesList(kPellixVendor, kPellixProduct);

    for (const VarnoScsiLib::spDriveInfo& record : mDrives) {
        VarnoPellix::PellixDrive drive(record);
        std::string name;
        std::string mac;
        if (drive.openDevice() && drive.getName(name) && drive.getMACAddress(mac)) {
            ui.pellixListCB->addItem(icon, QStringLiteral("%1 - %2").arg(QString::fromStdString(name),
                                                                       QString::fromStdString(mac)),
                                     QVariant::fromValue(record));
        }
        drive.closeDevice();
    }

    if (ui.pellixListCB->count() == 0) {
        ui.pellixListCB->addItem(tr("<No Pellix detected>"));
        on_pellixListCB_activated(-1);
        ui.resetBtn->setEnabled(false);
        ui.pellixListCB->setEnabled(false);
        ui.updateBtn->setEnabled(false);
    } else {
        ui.pellixListCB->setCurrentIndex(0);
        ui.pellixListCB->setEnabled(true);
        on_pellixListCB_activated(0);
        ui.resetBtn->setEnabled(true);
    }
    return true;
}

void cPellixUpdater::on_pellixListCB_activated(int index)
{
    if (index < 0 || ui.pellixListCB->count() == 0) {
        ui.versionLBL->clear();
        ui.updateBtn->setEnabled(false);
        return;
    }

    const VarnoScsiLib::spDriveInfo record =
        ui.pellixListCB->itemData(index).value<VarnoScsiLib::spDriveInfo>();
    uint8_t version = 0;
    mDeviceIsNewer = false;
    QString label;
    bool known = false;
    if (record) {
        VarnoPellix::PellixDrive drive(record);
        known = drive.openDevice() && drive.getVersion(&version);
        if (!known)
            version = 0;
        drive.closeDevice();
    }
    if (known) {
        label = QStringLiteral("%1 %2.%3").arg(tr("Version:")).arg(version >> 4).arg(version & 0xF);
        if (version < mPackageVersion) {
            label += QStringLiteral("&nbsp;&nbsp;<i>(<b><font color=red>%1</font></b>)</i>")
                         .arg(tr("should be updated"));
        } else {
            mDeviceIsNewer = version > mPackageVersion;
        }
    } else {
        label = tr("Version:");
    }
    ui.versionLBL->setText(label);
    ui.updateBtn->setText(verbText(updateVerb(version, mPackageVersion)));
    ui.updateBtn->setEnabled(true);
}

QString cPellixUpdater::currentVerb() const
{
    return ui.updateBtn->text();
}

template <class Worker>
Worker* cPellixUpdater::buildWorker(void (cPellixUpdater::*finished)())
{
    const int index = ui.pellixListCB->currentIndex();
    if (index < 0 || mThread)
        return nullptr;
    EnableControls(false);

    const VarnoScsiLib::spDriveInfo record =
        ui.pellixListCB->itemData(index).value<VarnoScsiLib::spDriveInfo>();
    auto* worker = new Worker(this, record, mPackage);
    mThread = worker;
    if (!worker->IsDiskOpen()) {
        // Unplugged since the list was filled, say: reported as the operation's failure.
        (this->*finished)();
        return nullptr;
    }
    return worker;
}

void cPellixUpdater::askAndStart(cPellixThread* worker, const AlertTexts& question,
                                 const AlertTexts& confirmation, void (cPellixUpdater::*finished)())
{
    if (QVarnoMessageBox::messagebox(question.caption, question.text, question.informative,
                                     QMessageBox::Question, 0x103, 0x204) != 3
        || QVarnoMessageBox::messagebox(confirmation.caption, confirmation.text, confirmation.informative,
                                        QMessageBox::Warning, 0x101, 0x202) != 1) {
        // Declined: the worker never runs; let it go now, which closes its disk.
        delete worker;
        mThread = nullptr;
        EnableControls(true);
        return;
    }

    connect(worker, &cPellixThread::signal_SetMessage, this, &cPellixUpdater::on_set_message);
    connect(worker, &cPellixThread::signal_SetProgress, this, &cPellixUpdater::on_set_progess);
    connect(worker, &QThread::finished, this, finished);
    worker->start(QThread::InheritPriority);
}

void cPellixUpdater::on_updateBtn_clicked()
{
    auto* worker = buildWorker<cPellixUpdateThread>(&cPellixUpdater::on_update_finished);
    if (!worker)
        return;
    // A downgrade writes every image whatever its version.
    worker->mForce = mDeviceIsNewer;
    const QString verb = currentVerb();
    askAndStart(worker, updateQuestion(verb),
                updateConfirmation(verb, QString::fromStdString(worker->mDeviceName)),
                &cPellixUpdater::on_update_finished);
}

void cPellixUpdater::on_resetBtn_clicked()
{
    auto* worker = buildWorker<cPellixResetThread>(&cPellixUpdater::on_reset_finished);
    if (!worker)
        return;
    askAndStart(worker, resetQuestion(), resetConfirmation(QString::fromStdString(worker->mDeviceName)),
                &cPellixUpdater::on_reset_finished);
}

void cPellixUpdater::reportUpdate(cPellixUpdateThread& worker)
{
    const QString verb = currentVerb();
    if (worker.mError == 0) {
        ui.statusPB->setValue(100);
        const AlertTexts success =
            updateSuccess(verb, worker.mCurrentVersion, worker.mInitialVersion, mResetUntilVersion);
        QVarnoMessageBox::messagebox(success.caption, success.text, success.informative,
                                     QMessageBox::Information, 1);
    } else if (worker.mError < 0) {
        const AlertTexts failure = updateFailure(verb, worker.mError);
        QVarnoMessageBox::messagebox(failure.caption, failure.text, failure.informative,
                                     QMessageBox::Critical, 1);
    }
}

void cPellixUpdater::reportReset(cPellixResetThread& worker)
{
    if (worker.mError == 0) {
        ui.statusPB->setValue(100);
        const AlertTexts success = resetSuccess();
        QVarnoMessageBox::messagebox(success.caption, success.text, success.informative,
                                     QMessageBox::Information, 1);
    } else if (worker.mError < 0) {
        const AlertTexts failure = resetFailure(worker.mError);
        QVarnoMessageBox::messagebox(failure.caption, failure.text, failure.informative,
                                     QMessageBox::Critical, 1);
    }
}

template <class Worker>
void cPellixUpdater::finishOperation(void (cPellixUpdater::*report)(Worker&))
{
    auto* worker = qobject_cast<Worker*>(mThread);
    if (!worker)
        return;
    // The finished signal may arrive while run() is still returning; the worker's members are
    // read only once its thread has ended.
    worker->wait();
    (this->*report)(*worker);

    ui.statusPB->setValue(0);
    UpdateDeviceList();
    EnableControls(true);
    delete worker;
    mThread = nullptr;

    if (mQuitPending)
        QCoreApplication::quit();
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
    if (mQuitPending)
        text = tr("%1 (quitting when done)").arg(text);
    ui.versionLBL->setText(text);
}

void cPellixUpdater::on_set_progess(int value)
{
    ui.statusPB->setValue(value);
}

void cPellixUpdater::requestQuitAfterWorker()
{
    mQuitPending = true;
    ui.quitBtn->setEnabled(false);
    ui.versionLBL->setText(tr("Quitting when the operation ends..."));
}

void cPellixUpdater::on_quitBtn_clicked()
{
    // Ending the process while a worker writes could leave a half-written firmware image.
    if (mThread) {
        requestQuitAfterWorker();
        return;
    }
    QCoreApplication::quit();
}

void cPellixUpdater::closeEvent(QCloseEvent* event)
{
    if (mThread) {
        event->ignore();
        requestQuitAfterWorker();
        return;
    }
    QWidget::closeEvent(event);
}
