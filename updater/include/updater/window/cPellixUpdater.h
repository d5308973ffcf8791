#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include <QFont>
#include <QMetaType>
#include <QString>
#include <QWidget>

#include "scsilib/DriveInfo.h"
#include "updater/core/PackageTrust.h"
#include "scsilib/ScsiDrivesManager.h"
#include "updater/core/UpdaterRules.h"
#include "package/cPellixPkg.h"
#include "updater/window/ui_cPellixUpdater.h"

class DiskInventoryRunner;
class DiskLock;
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
    // Waits for a running worker before anything it uses goes away.
    ~cPellixUpdater() override;

    bool isPackageLoaded() const { return mPackageLoaded; }
    // The verdict on the package's signature (valid, unsigned, or why it was refused).
    const PackageTrust& packageTrust() const { return mPackageTrust; }
    uint8_t packageVersion() const { return mPackageVersion; }
    uint8_t resetUntilVersion() const { return mResetUntilVersion; }
    const QString& titleTemplate() const { return mTitleTemplate; }
    bool deviceIsNewer() const { return mDeviceIsNewer; }
    bool isBusy() const { return mThread != nullptr; }
    bool isQuitPending() const { return mQuitPending; }
    // Whether the program is ending at a termination signal: nothing more is asked or written.
    bool isEnding() const { return mEnding; }

    // Where a window of `window` size is centred in an available area of `available` size
    // (the area's origin is not added).
    static QPoint centredPosition(const QSize& available, const QSize& window);
    // The window's font, family "Lucida Grande", at `points` as laid out (see the layout).
    static QFont windowFont(int points);
    // The width a window needs for `title` to show whole in its title bar.
    static int titleWidth(const QString& title);

    // Rebuilds the device list and the state of the controls; always true. The inventory is
    // taken on a thread of its own: meanwhile the list says "Looking for Pellix disks…" and
    // neither action can be chosen. The selected disk stays selected when it is found again.
    bool UpdateDeviceList();
    // Whether an inventory for the list is still running.
    bool isLookingForDisks() const { return mLooking; }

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

private:
    // Lays the window out for its present texts and title, growing it where they need room.
    void fitToContents();
    // Fills the list from a fresh inventory.
    void fillDeviceList(const DiskInventory& inventory);
    // A disk came or went: the list is taken afresh, at once or, during an operation, once it
    // has ended.
    void onDrivesChanged();
    // The end of an operation that never ran its worker (refused or declined).
    void leaveOperation();
    // Opens the worker's disk on a thread of its own while this one keeps handling events.
    // False when the program was asked to end meanwhile (the open has ended all the same).
    bool openWorkerDisk(cPellixThread& worker);
    // What identifies the selected entry's disk across inventories; empty when none.
    QString selectedDiskKey() const;
    bool LoadPackage(const QString& packagePath);
    // The error box for a package whose signature is refused.
    void reportRefusedSignature(const SignaturePolicy& policy);
    void EnableControls(bool enable);
    // Whether the selected entry is a disk that cannot be acted on: another program holds it,
    // or it does not answer.
    bool SelectedIsBusy() const;
    // Lets the worker go, and with it the disk's lock.
    void ReleaseWorker();
    // The two actions' common steps: build the worker on the selected drive (reporting at once
    // a disk that does not open), then ask both questions and start it, or let it go.
    template <class Worker> Worker* buildWorker(void (cPellixUpdater::*finished)());
    void askAndStart(cPellixThread* worker, const AlertTexts& question,
                     const AlertTexts& confirmation, void (cPellixUpdater::*finished)());
    // Shows the result of the ended worker, rebuilds the list and lets the worker go; quits
    // when a quit was asked for during the operation.
    template <class Worker> void finishOperation(void (cPellixUpdater::*report)(Worker&));
    void reportUpdate(class cPellixUpdateThread& worker);
    void reportReset(class cPellixResetThread& worker);
    // Defers a quit until the running worker has ended.
    void requestQuitAfterWorker();
    QString currentVerb() const;

    Ui_cPellixUpdaterClass ui;
    VarnoScsiLib::spScsiRegistry mRegistry; // empty: the process's
    DiskInventoryRunner* mInventory = nullptr;
    bool mLooking = false;       // an inventory for the list runs
    bool mEnableAfterFill = false; // the controls were enabled while the list was being filled
    bool mOperating = false;     // from the click on an action to the end of its operation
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
    PackageTrust mPackageTrust;
    cPellixThread* mThread = nullptr;
    std::unique_ptr<DiskLock> mLock; // the disk of mThread, held while the worker lives
    bool mDeviceIsNewer = false;
    bool mPackageLoaded = false;
    bool mQuitPending = false;
    bool mWriting = false;       // a worker was started and its result not yet taken
    bool mEnding = false;        // the program ends now: nothing more is asked, listed or written
    bool mEndAfterWrite = false; // the session ended during a write: end when it is over
};
