#pragma once

// The details of one disk, as pellixctl info shows them (its records, its users without their
// passwords, its role partitions, the damage of its layout) with its history, and the jobs that
// only read it: "Verify" (whether it holds the window's package) and "Back up…" (its system areas
// into an image and its description, the files pellixctl backup writes), and "Restore…" of such
// a backup. Whatever talks to the disk runs on a thread of its own, under the disk's lock, while
// the dialog keeps handling events; the dialog is modal to its window, so that no update or reset
// starts meanwhile.

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include <QDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include "scsilib/DriveInfo.h"
#include "updater/core/DiskFacts.h"
#include "updater/core/DiskVerify.h"
#include "updater/core/OperationHistory.h"

class cPellixPkg;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QThread;
class QTreeWidget;

// The file dialogs of "Back up…" and "Restore…", with one injection point for tests in the manner
// of the message boxes': while a Responder is installed, ask() hands it the purpose and the
// suggested file instead of showing a dialog and returns its answer (empty: cancelled).
class BackupFileDialog {
public:
    enum class Purpose {
        Backup,  // the image to write (an existing one is replaced only when the user agrees)
        Restore, // a backup image to read, its description beside it
    };
    static QString ask(QWidget* parent, Purpose purpose, const QString& suggested);

    using Responder = std::function<QString(Purpose purpose, const QString& suggested)>;
    class ScopedResponder {
    public:
        explicit ScopedResponder(Responder responder);
        ~ScopedResponder();
        ScopedResponder(const ScopedResponder&) = delete;
        ScopedResponder& operator=(const ScopedResponder&) = delete;

    private:
        Responder mPrevious;
    };

private:
    static Responder& responder();
};

class DiskDetailsDialog : public QDialog {
    Q_OBJECT

public:
    // The details of `drive`'s disk. `package` is the window's package, open for as long as the
    // dialog is (null when the window has none: "Verify" is then not offered). The disk is read
    // at once, on a thread of its own.
    // `holdFirmware`: signatures are required, so a restore writes a firmware partition only
    // where the backup holds the image of `package` (a package admitted under that rule), and
    // leaves every other as it is.
    DiskDetailsDialog(const VarnoScsiLib::spDriveInfo& drive, cPellixPkg* package, QWidget* parent,
                      bool holdFirmware = false);
    // Stops a verification under way at its next read and waits for the thread.
    ~DiskDetailsDialog() override;

    // Whether a job (the reading of the details, a verification) is under way.
    bool isWorking() const { return mThread != nullptr; }
    // Whether the details were read (false while they are read, or when the disk did not open).
    bool hasDetails() const { return mHaveFacts; }
    const DiskFacts& facts() const { return mFacts; }
    // The operations of this disk in the history, oldest first.
    const std::vector<OperationHistory::Entry>& history() const { return mHistory; }
    // The last verification's answer, once it has ended.
    const diskCheck_t& lastCheck() const { return mCheck; }

    // The words a verification's answer is given in, as pellixctl verify gives them.
    static QString imageLine(const imageCheck_t& image);
    static QString versionLine(const diskCheck_t& check);
    static QString verdictLine(const diskCheck_t& check);

public slots:
    // "Verify": the disk compared with the package, on a thread of its own with progress.
    void verify();
    // "Back up…": the file dialog, then the disk's system areas into that image and its
    // description beside it, as pellixctl backup writes them, under the disk's lock with
    // progress; the result, or what refused it and why, in a box.
    void backUp();
    // "Restore…": the file dialog, then the backup held to every rule pellixctl restore holds it
    // to (whole, of this disk, its layout sound, nothing written into the data partition), the
    // two questions, and its system areas written under the disk's lock, each chunk read back.
    // What refused it, and why, in a box.
    void restore();
    // Nothing closes the dialog while a job runs: the disk's lock is held until it ends.
    void reject() override;

signals:
    // A job has ended and its answer is shown.
    void jobFinished();
    // A restore wrote the disk: its name and version may be others now.
    void diskWritten();

private:
    struct Job;
    struct RestoreSession;
    void restoreChecked(const std::shared_ptr<RestoreSession>& session);
    void restoreWritten(const std::shared_ptr<RestoreSession>& session);
    // A restore refused: the box with its reason, nothing written.
    void refuseRestore(const QString& reason);
    void buildLayout();
    // Runs `work` on a thread of its own; `done` on this thread once it has ended.
    void runJob(std::function<void()> work, std::function<void()> done);
    void jobEnded();
    void readDetails();
    void showDetails(bool read, const QString& problem);
    void showHistory();
    void showCheck(const QString& problem);
    void setProgress(const QString& status, int percent);
    void enableButtons();
    // A box belonging to the dialog: a result, or a refusal with its reason.
    void tell(QMessageBox::Icon icon, const QString& text, const QString& informative);

    VarnoScsiLib::spDriveInfo mDrive;
    cPellixPkg* mPackage = nullptr;
    OperationHistory::DiskIdentity mIdentity;
    DiskFacts mFacts;
    bool mHaveFacts = false;
    std::vector<OperationHistory::Entry> mHistory;
    QString mInterruption;
    diskCheck_t mCheck;

    QThread* mThread = nullptr;
    std::function<void()> mDone;
    std::atomic<bool> mCancel{false};

    QLabel* mProblem = nullptr;
    QLabel* mFactsLabels[13] = {};
    QLabel* mUsers = nullptr;
    QLabel* mDamage = nullptr;
    QLabel* mWarning = nullptr;
    QTableWidget* mLayout = nullptr;
    QTreeWidget* mHistoryList = nullptr;
    QProgressBar* mProgress = nullptr;
    QLabel* mStatus = nullptr;
    QLabel* mVerifyResult = nullptr;
    QPushButton* mVerifyButton = nullptr;
    QPushButton* mBackupButton = nullptr;
    QPushButton* mRestoreButton = nullptr;
    bool mHoldFirmware = false;
    QPushButton* mCloseButton = nullptr;
};
