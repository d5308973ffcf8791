#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include <QFont>
#include <QPalette>
#include <QMetaType>
#include <QPointer>
#include <QStringList>
#include <QString>
#include <QWidget>

#include "scsilib/DriveInfo.h"
#include "updater/core/PackageTrust.h"
#include "scsilib/ScsiDrivesManager.h"
#include "updater/core/UpdaterRules.h"
#include "updater/core/OperationFailure.h"
#include "updater/core/TimeLeft.h"
#include "package/cPellixPkg.h"
#include "updater/window/ui_cPellixUpdater.h"

class DesktopNotifier;
class DiskInventoryRunner;
class DiskOperation;
struct AllDisksJob; // "Update all": one disk's part, and the whole run (cPellixUpdater.cpp)
struct AllDisksRun;
class cPellixThread;
struct DiskInventory;
class QCloseEvent;

// Each entry of the device list carries its drive record.
Q_DECLARE_METATYPE(VarnoScsiLib::spDriveInfo)

// The application's only window: the update package (open for the window's whole life), the
// list of attached Pellix disks, and the update and reset actions run on a worker thread.
class cPellixUpdater : public QWidget {
    Q_OBJECT

public:
    // Loads the package (`packagePath`, or "pellixupdate.cab" / ".pellixupdate.cab" in the
    // working directory when empty) and builds the window on the drives of `registry` (the
    // process's registry when empty). Without a valid package the error box is shown, the
    // window is left unbuilt and isPackageLoaded() is false: the application then ends. The
    // same happens, with the reason named, when the package's signature is refused under
    // `signatures` (an invalid signature, or none where signatures are required).
    explicit cPellixUpdater(QWidget* parent = nullptr, const QString& packagePath = QString(),
                            const VarnoScsiLib::spScsiRegistry& registry = VarnoScsiLib::spScsiRegistry(),
                            const SignatureSettings& signatures = SignatureSettings());
    // The window without a package (the user closed the file dialog): it lists the disks, offers
    // no action that needs a package and says so, and offers "Open package…" (Ctrl+O).
    struct NoPackage {};
    cPellixUpdater(QWidget* parent, NoPackage, const VarnoScsiLib::spScsiRegistry& registry = VarnoScsiLib::spScsiRegistry(),
                   const SignatureSettings& signatures = SignatureSettings());
    // Waits for a running worker before anything it uses goes away (see WorkerWait.h: past its
    // deadline the wait is said in the log and goes on).
    ~cPellixUpdater() override;

    // Where the window is. The list is taken while nothing else happens; an operation goes from
    // Opening (its disk's lock taken and the disk opened off this thread) through Asking (a
    // refusal or the two questions) and Running (the worker writes) to Reporting (the result
    // box), and back to Looking, or to Idle when a declined or refused operation left the list as
    // it was. Ending is final: the session ended, nothing more is asked, listed or written.
    enum class Phase { Looking, Idle, Opening, Asking, Running, Reporting, Ending };
    // What the window does once the operation under way is over.
    enum class Afterwards {
        Stay,
        Quit,        // Quit or the close box during the operation: no more is asked, then quit
        EndSilently, // the session ended during a write: end without showing the result
    };
    Phase phase() const { return mPhase; }
    Afterwards afterwards() const { return mAfterwards; }

    bool isPackageLoaded() const { return mPackageLoaded; }
    // Whether the window is built (with a package, or without one on purpose): it can be shown.
    bool isBuilt() const { return mBuilt; }
    // Opens `path` as the window's package, as "Open package…" does once the file is chosen:
    // checked as at start-up (copy, signature, images), the refusal's box shown; without a
    // package afterwards when it is refused. Only while no operation runs; false when refused.
    bool openPackageFile(const QString& path);
    // A file the user chose (not the package beside the program) was refused for a damaged
    // image: the program offers the file dialog again.
    bool wantsAnotherPackage() const { return mAnotherPackageWanted; }
    // The verdict on the package's signature (valid, unsigned, or why it was refused).
    const PackageTrust& packageTrust() const { return mPackageTrust; }
    uint8_t packageVersion() const { return mPackageVersion; }
    uint8_t resetUntilVersion() const { return mResetUntilVersion; }
    const QString& titleTemplate() const { return mTitleTemplate; }
    bool deviceIsNewer() const { return mDeviceIsNewer; }
    // Whether an operation is under way, from its disk's opening to its result.
    bool isBusy() const { return mPhase >= Phase::Opening && mPhase <= Phase::Reporting; }
    bool isQuitPending() const { return mAfterwards != Afterwards::Stay; }
    // Whether the program is ending at a termination signal: nothing more is asked or written.
    bool isEnding() const { return mPhase == Phase::Ending; }

    // Where a window of `window` size is centred in an available area of `available` size
    // (the area's origin is not added).
    static QPoint centredPosition(const QSize& available, const QSize& window);
    // `palette` with the window's white body and the dark texts that go with it.
    static QPalette whitePalette(QPalette palette);
    // The window's font, family "Lucida Grande", at `points` as laid out (see the layout).
    static QFont windowFont(int points);
    // The width a window needs for `title` to show whole in its title bar.
    static int titleWidth(const QString& title);

    // Rebuilds the device list and the state of the controls; always true. The inventory is
    // taken on a thread of its own: meanwhile the list says "Looking for Pellix disks…" and
    // neither action can be chosen. The selected disk stays selected when it is found again.
    bool UpdateDeviceList();
    // Whether an inventory for the list is still running.
    bool isLookingForDisks() const { return mPhase == Phase::Looking; }
    // Whether the operation under way is "Update all": every listed disk updated at once, each
    // on its own DiskOperation, through the same phases as an operation on one disk.
    bool isUpdatingAll() const { return mAllRun != nullptr; }

public slots:
    // The session ends (SIGTERM, SIGINT or SIGHUP). While nothing is being written the program
    // ends at once: every event loop ends, the open box or question among them (a question
    // counts as declined) and nothing is written. During a write, the write runs to its end and
    // the program then ends without showing the result, which the history holds.
    void endSession();

signals:
    // The list has been filled from a fresh inventory.
    void deviceListUpdated();

protected:
    // The close box during an operation waits for the worker like Quit does.
    void closeEvent(QCloseEvent* event) override;

private slots:
    void on_pellixListCB_activated(int index);
    void on_updateBtn_clicked();
    void on_resetBtn_clicked();
    void on_quitBtn_clicked();
    void on_set_message(QString text);
    void on_set_progess(int value);
    void on_update_finished();
    void on_reset_finished();
    // Last, so that the slots above keep their numbering.
    void on_updateAllBtn_clicked();
    // "Open package…" and Ctrl+O: the file dialog, then openPackageFile.
    void on_openBtn_clicked();

private:
    // Lays the window out for its present texts and title, growing it where they need room.
    void fitToContents();
    // Fills the list from a fresh inventory.
    void fillDeviceList(const DiskInventory& inventory);
    // A disk came or went: the list is taken afresh, at once or, during an operation, once it
    // has ended.
    void onDrivesChanged();
    // Every change of phase goes through here; a change the phases do not allow is a fault of
    // this class (asserted in debug builds, ignored otherwise).
    void enterPhase(Phase next);
    static bool allowedTransition(Phase from, Phase to);
    // The end of an operation, its worker and lock let go: the program quits or ends when that
    // was asked for meanwhile; otherwise the list is taken afresh when `listAfresh` or a disk
    // came or went meanwhile, and the window is idle again.
    void leaveOperation(bool listAfresh);
    // Opens the operation's disk on a thread of its own while this one keeps handling events.
    // False when the program was asked to end meanwhile (the open has ended all the same).
    bool openOperationDisk();
    // The same for several operations at once, each disk on a thread of its own, so that a slow
    // one holds up none of the others.
    bool openDisks(const std::vector<DiskOperation*>& operations);
    // How many disks the list shows (busy and silent ones included).
    int listedDiskCount() const { return int(mDrives.size()); }
    // "Update all": one disk's worker ended; the run's result once every one has.
    void allDiskFinished(AllDisksJob* job);
    // The confirmation and result boxes of "Update all", and its rows of progress.
    bool confirmAllDisks();
    void reportAllDisks();
    void showAllProgress();
    void clearAllProgress();
    // A disk's row says `text`, after the disk's name.
    void showRowStatus(const AllDisksJob& job, const QString& text);
    // A disk's row while its worker runs: what it says, and the time its write has left.
    void showRowProgress(const AllDisksJob& job);
    // The time left of the write about to start (of every disk's, for "Update all"): measured
    // from the workers' progress, shown once known, and looked at again every second.
    void startTimeLeft();
    void tickTimeLeft();
    // The status line: the worker's words, the time left once it is known, and whether the
    // program quits afterwards.
    void showStatus();
    // A status with the time left after it.
    static QString withTimeLeft(const QString& status, const roundedTimeLeft_t& left);
    // What identifies the selected entry's disk across inventories; empty when none.
    QString selectedDiskKey() const;
    bool LoadPackage(const QString& packagePath);
    // The package loaded and its signature and images checked, or the refusal's box shown.
    bool admitPackage(const QString& packagePath);
    // Builds the layout and starts listing the disks.
    void buildWindow();
    // The title and footer for the package (or for its absence).
    void showPackage();
    // Whether the check made while the package was copied found an image damaged (the first one
    // in mDamagedImage, with its reason).
    bool findDamagedImage();
    // The error box for a package whose signature is refused.
    void reportRefusedSignature(const SignaturePolicy& policy);
    void EnableControls(bool enable);
    // Whether the selected entry is a disk that cannot be acted on: another program holds it,
    // or it does not answer.
    bool SelectedIsBusy() const;
    // Whether an update or a reset can act on the selected entry: a disk, free, answering, and
    // of a sound layout. Nothing that writes is offered otherwise.
    bool SelectedCanBeWritten() const;
    // The control that had the keyboard before the controls were disabled (the action whose
    // boxes are up, say) takes it again once they are enabled; the list when it has gone.
    void rememberFocus();
    void restoreFocus();
    // F5: the list taken afresh while nothing else happens.
    void refreshDeviceList();
    // A disk listed as busy whose lock has been let go: the list is taken afresh.
    void lookAtBusyDisks();
    // Lets the operation go: its worker, which closes the disk, then the disk's lock (every
    // disk's, for "Update all").
    void ReleaseWorker();
    // The two actions' common steps: the selected disk's lock and the worker opened on it
    // (reporting at once a disk that is busy, does not open or has a damaged layout), then ask
    // both questions and start it, or let it go.
    template <class Worker> Worker* buildWorker(operationKind_e kind, void (cPellixUpdater::*finished)());
    void askAndStart(cPellixThread* worker, const AlertTexts& question,
                     const AlertTexts& confirmation, void (cPellixUpdater::*finished)(), const QString& details);
    // What the questions add to their fixed words: the versions, the images written, that the
    // disk stays plugged in and the computer awake, how long it takes; what a reset erases.
    QString updateDetails(const class cPellixUpdateThread& worker) const;
    QString resetDetails() const;
    // The package's release notes in the reader's language first, as the questions add them;
    // empty when the package has none.
    QString releaseNotesDetails() const;
    // Shows the result of the ended worker, rebuilds the list and lets the worker go; quits
    // when a quit was asked for during the operation.
    template <class Worker> void finishOperation(void (cPellixUpdater::*report)(Worker&));
    void reportUpdate(class cPellixUpdateThread& worker);
    void reportReset(class cPellixResetThread& worker);
    // The result said on the desktop too when the window is not the one in use (another is
    // active, or it is minimised): `summary` and `body` as plain text.
    void announceResult(const QString& summary, const QString& body, bool succeeded);
    // Defers a quit, or the session's end, until the operation under way is over.
    void requestQuitAfterWorker(Afterwards how);
    QString currentVerb() const;
    // The image a worker's status says it writes ("Updating RootFS (83%)"); empty for any other.
    static QString imageStep(const QString& status);
    // That status with `percent` instead.
    static QString stepStatus(const QString& tag, int percent);
    // "Update all": the window's bar shows the whole run.
    void showAllDisksProgress();
    // A worker's note (what it could not do beside its steps) shown under the footer's notice
    // until the next operation starts.
    void showNote(const QString& note);
    void clearNotes();

    Ui_cPellixUpdaterClass ui;
    VarnoScsiLib::spScsiRegistry mRegistry; // empty: the process's
    DiskInventoryRunner* mInventory = nullptr;
    DesktopNotifier* mNotifier = nullptr;
    Phase mPhase = Phase::Idle;
    Afterwards mAfterwards = Afterwards::Stay;
    bool mEnableAfterFill = false; // the controls were enabled while the list was being filled
    bool mChangedMeanwhile = false; // a disk came or went during the operation
    QString mWantedSelection;    // the disk to select again once the list is filled
    std::list<VarnoScsiLib::spDriveInfo> mDrives;
    cPellixPkg mPackage;
    uint8_t mPackageVersion = 255;
    uint8_t mResetUntilVersion = 0;
    QString mTitleTemplate;
    QString mPackageFile; // the file the package was opened from
    QString mLoadProblem; // why the package's private copy could not be made; empty otherwise
    packageError_t mLoadError = packageError_t::None; // why the file is no package; None: it names no version
    QString mDamagedImage; // the first image the check made while copying found damaged
    packageError_t mImageDamage = packageError_t::None;
    bool mAnotherPackageWanted = false; // a file the user chose was refused: the dialog is offered again
    class QTimer* mBusyWatch = nullptr;
    QString mStatusStep;  // the image the running worker writes, shown with the bar's percentage
    QString mStatusText;  // what the running worker says now, before the time left
    TimeLeft mTimeLeft;   // the running write's time left, from its measured rate
    TimeLeftShown mTimeLeftShown;
    class QTimer* mTimeLeftTick = nullptr;
    QStringList mNotes;   // the notes shown under the footer's notice
    QString mNotice;      // the notice itself, while notes are shown
    int mTitleNeed = 0; // the width the title bar needs for the package's title, without its signer
    QPointer<QWidget> mFocusBack; // where the keyboard goes once the window is idle again
    PackageTrust mPackageTrust;
    // From the click on an action to its end: the disk's lock and the worker on it.
    std::unique_ptr<DiskOperation> mOperation;
    // From the click on "Update all" to its end: the package's shared check and one job per disk.
    std::unique_ptr<AllDisksRun> mAllRun;
    bool mDeviceIsNewer = false;
    bool mPackageLoaded = false;
    bool mBuilt = false;
    SignatureSettings mSignatures;
};
