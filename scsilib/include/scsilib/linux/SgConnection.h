#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <scsi/sg.h>

#include "scsilib/ScsiPlatform.h"

namespace VarnoScsiLib {

// The SG_IO call, replaceable so that tests can answer it.
using SgIoFunction = std::function<int(int fd, sg_io_hdr_t& request)>;

// ::ioctl(fd, SG_IO, &request).
[[nodiscard]] int SystemSgIo(int fd, sg_io_hdr_t& request);

// Long enough for any command of this system on a slow USB disk (the kernel's own disk driver
// allows 30 s), short enough that a drive which stops answering ends an update in bounded time.
constexpr unsigned kDefaultSgTimeoutMs = 30000;
constexpr size_t kSgSenseBufferSize = 64;

// True when an SG_IO request that returned `ioctlResult` executed the command completely:
// the call succeeded, host and driver report no error, the SCSI status is GOOD and the command
// moved the data it asked for (IsCompleteTransfer). A CHECK CONDITION or a short transfer is a
// failed command.
[[nodiscard]] bool SgRequestSucceeded(int ioctlResult, const sg_io_hdr_t& request, uint8_t opcode);

// What a failed SG_IO request says about the drive, from the request alone: gone (the node or
// the device vanished: ENODEV, ENXIO, ENOENT; the host lost it: DID_NO_CONNECT), not answering
// (DID_TIME_OUT, DID_ABORT, the driver's timeout), refused by the system before it reached the
// drive (any other errno, EINVAL for a transfer longer than the queue takes), or an error on
// the way to the drive or from it (Other, with the host and driver status the kernel gave).
// Any other host verdict is Other too: usb-storage also reports DID_ERROR for a command the
// disk refused without saying why, so only the device's absence tells an unplug from it (see
// SgPresence). `sysError` is the errno of a failed call (0 when it returned).
ScsiCommandFailure ClassifySgFailure(int ioctlResult, int sysError, const sg_io_hdr_t& request);

// Whether the device behind a connection is still there: its node, and its SCSI device in
// sysfs. A host error without sense is an unplug only when the device is gone; the kernel
// takes it away a moment after the failed command of a disk pulled out, so the answer is
// waited for up to `graceMs`.
struct SgPresence {
    std::function<bool()> present; // none: always there
    unsigned graceMs = 0;
};

// How long a pulled-out disk's node and SCSI device may take to go after its last command
// failed (usb-storage's reset attempt, then the hub's disconnect).
constexpr unsigned kDefaultGoneGraceMs = 3000;

// True when `failure` (ClassifySgFailure's) is one that an unplug also causes, a host or driver
// error without the drive's own answer, so that the device's presence decides it.
[[nodiscard]] bool MayMeanUnplugged(const ScsiCommandFailure& failure);

// Settles a failure that MayMeanUnplugged: Unplugged when `presence` finds the device gone
// within its grace, unchanged otherwise.
void SettleByPresence(ScsiCommandFailure& failure, const SgPresence& presence);

// A connection over a SCSI generic node opened read-write. Only the opcodes registered on this
// connection are executed, as the extension does.
class SgConnection : public ScsiConnection {
public:
    SgConnection(int fd, SgIoFunction sgIo, unsigned timeoutMs, SgPresence presence = SgPresence());
    ~SgConnection() override;

    [[nodiscard]] bool RegisterOpcodes(const _ClientOpcodeList& record) override;
    [[nodiscard]] bool Release() override;
    [[nodiscard]] bool Execute(const _ClientCommand& command, void* data, _ClientResult& result) override;
    [[nodiscard]] bool Close() override;
    ScsiCommandFailure LastFailure() const override { return mLastFailure; }

    bool IsRegistered(uint8_t opcode) const { return mAllowed.test(opcode); }

private:
    int mFd;
    SgIoFunction mSgIo;
    unsigned mTimeoutMs;
    SgPresence mPresence;
    OpcodeSet mAllowed;
    ScsiCommandFailure mLastFailure;
};

// The reason for a failed open of a node with system error `sysError`.
ScsiAccessError::Code ClassifyOpenError(int sysError);

// Opens `node` read-write (without waiting for an exclusive holder). On failure `error` says why
// (a refused open of an existing node is PermissionDenied) and `connection` is untouched.
// `presence` tells the connection's failures an unplug from a refusal.
[[nodiscard]] bool OpenSgConnection(const std::string& node, const SgIoFunction& sgIo, unsigned timeoutMs,
                                    spScsiConnection& connection, ScsiAccessError& error,
                                    const SgPresence& presence = SgPresence());

} // namespace VarnoScsiLib
