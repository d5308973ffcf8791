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

// What a failed SG_IO request says about the drive: gone (the node or the device vanished, or
// the host lost it in the middle: DID_ERROR, DID_NO_CONNECT, DID_BAD_TARGET), not answering
// (DID_TIME_OUT, DID_ABORT, the driver's timeout), refused by the system before it reached the
// drive (any other errno, EINVAL for a transfer longer than the queue takes), or an error the
// drive answered with (Other). `sysError` is the errno of a failed call (0 when it returned).
ScsiCommandFailure ClassifySgFailure(int ioctlResult, int sysError, const sg_io_hdr_t& request);

// A connection over a SCSI generic node opened read-write. Only the opcodes registered on this
// connection are executed, as the extension does.
class SgConnection : public ScsiConnection {
public:
    SgConnection(int fd, SgIoFunction sgIo, unsigned timeoutMs);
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
    OpcodeSet mAllowed;
    ScsiCommandFailure mLastFailure;
};

// The reason for a failed open of a node with system error `sysError`.
ScsiAccessError::Code ClassifyOpenError(int sysError);

// Opens `node` read-write (without waiting for an exclusive holder). On failure `error` says why
// (a refused open of an existing node is PermissionDenied) and `connection` is untouched.
[[nodiscard]] bool OpenSgConnection(const std::string& node, const SgIoFunction& sgIo, unsigned timeoutMs,
                                    spScsiConnection& connection, ScsiAccessError& error);

} // namespace VarnoScsiLib
