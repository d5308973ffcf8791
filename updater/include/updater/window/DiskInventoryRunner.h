#pragma once

#include <chrono>
#include <memory>

#include <QObject>

#include "updater/core/DiskInventory.h"
#include "scsilib/ScsiPlatform.h"

// Takes the disk inventory on a thread of its own, so that the window keeps answering while
// the drives take their time (a disk that does not answer holds each command until its
// timeout). The result comes back on the thread that owns the runner.
class DiskInventoryRunner : public QObject {
    Q_OBJECT

public:
    // Inventories of the drives of `registry` (the process's registry when empty).
    explicit DiskInventoryRunner(const VarnoScsiLib::spScsiRegistry& registry, QObject* parent = nullptr);
    // Waits a short while for a running inventory; one that takes longer is left to end on its
    // own, and its result is dropped.
    ~DiskInventoryRunner() override;

    // Starts an inventory. While one runs, the request is kept and a single fresh inventory
    // follows it, so that a change seen meanwhile is not missed.
    void start();
    bool isRunning() const { return static_cast<bool>(mJob); }

    // How long the destructor waits for a running inventory.
    static constexpr std::chrono::milliseconds kEndWait{1000};

signals:
    // A fresh inventory, on the owner's thread.
    void finished(const DiskInventory& inventory);

private:
    struct Job;
    void collect();

    VarnoScsiLib::spScsiRegistry mRegistry;
    std::shared_ptr<Job> mJob; // the running inventory, empty when none runs
    bool mAgain = false;       // asked for while one ran
};
