#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "scsilib/ScsiChangeMonitor.h"
#include "scsilib/ScsiRecords.h"
#include "sdk/smartpointer"

// The platform layer under the command sets: what the kernel extension's user client and the
// I/O registry are to the rest of the library. Each backend implements these interfaces in its
// own files (the Linux SCSI generic driver and sysfs; the emulated drive).
namespace VarnoScsiLib {

// Why a connection could not be opened, for the caller to put into words.
struct ScsiAccessError {
    enum Code {
        None = 0,
        NotADrive,        // the registry object is not a drive of the extension
        PermissionDenied, // the node exists but this user may not open it read-write
        NoDevice,         // the node is gone (unplugged) or never existed
        Busy,             // someone else holds the device exclusively
        Other,            // any other system error (see sysError)
    };
    Code code = None;
    int sysError = 0;  // errno of the failed open, 0 when none
    std::string node;  // what was opened, e.g. "/dev/sg2"
};

// Why a command that was sent did not succeed, as far as the path to the drive can tell: a
// drive that is gone is not a drive that answered with an error.
struct ScsiCommandFailure {
    enum Code {
        None = 0,
        Unplugged,    // the drive went away during the command, or before it
        NotAnswering, // the drive did not answer within the time allowed
        Rejected,     // the system refused the command before it reached the drive (sysError)
        Other,        // the drive answered with an error, or the transfer came up short
    };
    Code code = None;
    int sysError = 0;        // errno of the failed call, 0 when none
    unsigned hostStatus = 0; // the host adapter's verdict (SG_IO host_status), 0 when none
    unsigned driverStatus = 0; // the low-level driver's (SG_IO driver_status), 0 when none
    // What the drive said when it answered with CHECK CONDITION (code Other): its sense key,
    // additional sense code and qualifier, decoded from fixed or descriptor sense data.
    bool hasSense = false;
    uint8_t senseKey = 0;
    uint8_t asc = 0;
    uint8_t ascq = 0;
};

// An open connection to one drive: the three calls of the user client and the close.
class ScsiConnection {
public:
    virtual ~ScsiConnection() = default;

    // Selector 0: the opcodes this connection may send, as the masked 35-byte record.
    // False when the record does not decode; the previous set is then kept.
    [[nodiscard]] virtual bool RegisterOpcodes(const _ClientOpcodeList& record) = 0;

    // Selector 1: ends the registration. False on failure.
    [[nodiscard]] virtual bool Release() = 0;

    // Selector 2: executes one command. `data` is the buffer whose low address half the record
    // carries (nullptr when none). `result` receives status and sense whenever the command
    // reached the device. True only when the command was allowed, reached the device, ended
    // GOOD and moved its whole length (see IsCompleteTransfer).
    [[nodiscard]] virtual bool Execute(const _ClientCommand& command, void* data, _ClientResult& result) = 0;

    // Why the last Execute failed (code None after a success, and for connections that cannot
    // tell).
    virtual ScsiCommandFailure LastFailure() const { return ScsiCommandFailure(); }

    // Ends the connection. False when the system refuses; the connection is closed anyway.
    // Destroying a connection that was not closed releases what it holds without counting a close.
    [[nodiscard]] virtual bool Close() = 0;
};
typedef VarnoSDK::SmartPtr<ScsiConnection> spScsiConnection;

class ScsiService;
typedef VarnoSDK::SmartPtr<ScsiService> spScsiService;

// A registry object: a drive of the extension or one of its partitions.
class ScsiService {
public:
    virtual ~ScsiService() = default;

    // True for a drive of the extension, on which connections can be opened.
    virtual bool IsScsiDriver() const = 0;

    // Opens a connection. On failure `connection` is left as it was and LastAccessError says why.
    [[nodiscard]] virtual bool OpenConnection(spScsiConnection& connection) = 0;

    // Outcome of the last OpenConnection (code None after a success).
    virtual ScsiAccessError LastAccessError() const = 0;

    // The whole disk's device name (e.g. "sdb"), searched through the drive's descendants.
    [[nodiscard]] virtual bool WholeDiskName(std::string& name) const = 0;

    // Identities searched upwards through the drive's ancestors.
    [[nodiscard]] virtual bool UsbSerialNumber(std::string& serial) const = 0;
    [[nodiscard]] virtual bool Guid(long long& guid) const = 0;

    // For a drive: its partitions in registry order. False when the walk cannot start.
    [[nodiscard]] virtual bool Partitions(std::vector<spScsiService>& partitions) const = 0;

    // For a partition: its device name without a path (e.g. "sdb1"); false when it has none.
    [[nodiscard]] virtual bool PartitionName(std::string& name) const = 0;

    // The longest data transfer, in bytes, that one command may carry on the way to the drive
    // (the host's queue and the drive's own block limits, whichever is smaller), for blocks of
    // `blockSize` bytes. False when nothing is known: the command's own limits then apply.
    [[nodiscard]] virtual bool MaxTransferLength(uint32_t blockSize, uint64_t& bytes)
    {
        (void)blockSize;
        (void)bytes;
        return false;
    }

    // The failure of the last command sent to the drive through any of its connections, kept
    // for whoever puts an operation's failure into words. Safe from any thread.
    void NoteCommandFailure(const ScsiCommandFailure& failure)
    {
        std::lock_guard<std::mutex> lock(mFailureMutex);
        mLastFailure = failure;
        if (failure.code != ScsiCommandFailure::None) {
            mLatestFailure = failure;
            ++mFailureCount;
        }
    }
    ScsiCommandFailure LastCommandFailure() const
    {
        std::lock_guard<std::mutex> lock(mFailureMutex);
        return mLastFailure;
    }
    // How many commands have failed so far, and the latest of them, which later successes do
    // not clear: an operation that marks the count when it begins knows whether the failure it
    // meets came from a command of its own (closing a disk after a failed read sends commands).
    uint64_t CommandFailureCount(ScsiCommandFailure* latest = nullptr) const
    {
        std::lock_guard<std::mutex> lock(mFailureMutex);
        if (latest)
            *latest = mLatestFailure;
        return mFailureCount;
    }

    // The file that stands for the drive when programs take turns with it (an flock on it
    // keeps a second program away): the SCSI generic node, or what backs an emulated drive.
    // False when there is none.
    [[nodiscard]] virtual bool LockPath(std::string& path) const
    {
        (void)path;
        return false;
    }

private:
    mutable std::mutex mFailureMutex;
    ScsiCommandFailure mLastFailure;
    ScsiCommandFailure mLatestFailure;
    uint64_t mFailureCount = 0;
};

// A partition as a registry object: a device name, and no connection to open.
class PartitionService : public ScsiService {
public:
    explicit PartitionService(const std::string& name);

    bool IsScsiDriver() const override;
    [[nodiscard]] bool OpenConnection(spScsiConnection& connection) override;
    ScsiAccessError LastAccessError() const override;
    [[nodiscard]] bool WholeDiskName(std::string& name) const override;
    [[nodiscard]] bool UsbSerialNumber(std::string& serial) const override;
    [[nodiscard]] bool Guid(long long& guid) const override;
    [[nodiscard]] bool Partitions(std::vector<spScsiService>& partitions) const override;
    [[nodiscard]] bool PartitionName(std::string& name) const override;

private:
    std::string mName;
};

// One line of the mount table.
struct MountRecord {
    std::string device;     // mounted from, e.g. "/dev/sdb1"
    std::string mountPoint; // directory
};

// Sizes of a mounted file system.
struct FileSystemSpace {
    uint64_t blockSize = 0;
    uint64_t totalBlocks = 0;
    uint64_t freeBlocks = 0;
};

// The drives of the extension and the mount table.
class ScsiRegistry {
public:
    virtual ~ScsiRegistry() = default;

    // The extension's drives in registry order. False when the lookup cannot be made.
    [[nodiscard]] virtual bool MatchDrives(std::vector<spScsiService>& drives) = 0;

    // The mounted file systems; false when the table cannot be read.
    [[nodiscard]] virtual bool ReadMountTable(std::vector<MountRecord>& records) = 0;

    // Sizes of the file system mounted on `mountPoint`; false when it cannot be asked.
    [[nodiscard]] virtual bool QuerySpace(const std::string& mountPoint, FileSystemSpace& space) = 0;

    // Unmounts the volume `device` mounted on `mountPoint`. False when it stays mounted.
    [[nodiscard]] virtual bool Unmount(const std::string& device, const std::string& mountPoint) = 0;

    // A new monitor of drives coming and going; empty when this registry cannot tell.
    virtual spScsiChangeMonitor WatchDrives() { return spScsiChangeMonitor(); }
};
typedef VarnoSDK::SmartPtr<ScsiRegistry> spScsiRegistry;

// The registry that serves this process. Chosen once at start (SetPlatformRegistry); when
// nothing was chosen, the Linux backend with its default settings.
spScsiRegistry GetPlatformRegistry();
void SetPlatformRegistry(const spScsiRegistry& registry);

} // namespace VarnoScsiLib
