/*
 * Sends command records to a drive through SG_IO on a SCSI generic node and turns each outcome
 * into a verdict and a reason. OpenSgConnection opens the node and hands the descriptor to an
 * SgConnection, which owns it until Close or destruction. Opcodes have to be registered before
 * Execute, because each record is checked against that set; Release and Close empty it. A failed
 * request is first classified from its own fields, then, where those are ambiguous, by waiting to
 * see whether the device disappears.
 */
#include "scsilib/linux/SgConnection.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace VarnoScsiLib {

namespace {
// Only the low four bits of driver_status are compared, so 0x16 counts as 0x06, a timeout.
constexpr unsigned kDriverStatusMask = 0x0F;
constexpr unsigned kDriverSense = 0x08; // sense data came back; judged by the SCSI status
constexpr unsigned kDriverTimeout = 0x06;

// Host adapter verdicts (the kernel's DID_* values).
constexpr unsigned kDidNoConnect = 0x01;
constexpr unsigned kDidTimeOut = 0x03;
constexpr unsigned kDidAbort = 0x05;

// How often a vanishing device is looked for within its grace.
constexpr auto kPresencePoll = std::chrono::milliseconds(50);
} // namespace

ScsiCommandFailure ClassifySgFailure(int ioctlResult, int sysError, const sg_io_hdr_t& request)
{
    ScsiCommandFailure failure;
    // When the call itself failed, host and driver status stay 0 in the failure and only errno
    // decides.
    if (ioctlResult != 0) {
        failure.sysError = sysError;
        switch (sysError) {
        case ENODEV:
        case ENXIO:
        case ENOENT:
            failure.code = ScsiCommandFailure::Unplugged;
            break;
        default:
            failure.code = ScsiCommandFailure::Rejected;
            break;
        }
        return failure;
    }
    failure.hostStatus = request.host_status;
    failure.driverStatus = request.driver_status;
    // The host's verdict outranks the driver's, which is recorded but not judged once the host
    // reports an error.
    switch (request.host_status) {
    case 0:
        break;
    case kDidNoConnect:
        failure.code = ScsiCommandFailure::Unplugged;
        return failure;
    case kDidTimeOut:
    case kDidAbort:
        failure.code = ScsiCommandFailure::NotAnswering;
        return failure;
    default:
        failure.code = ScsiCommandFailure::Other;
        return failure;
    }
    // With no host error, a CHECK CONDITION and a short transfer both end up as Other.
    if ((request.driver_status & kDriverStatusMask) == kDriverTimeout)
        failure.code = ScsiCommandFailure::NotAnswering;
    else
        failure.code = ScsiCommandFailure::Other;
    return failure;
}

bool MayMeanUnplugged(const ScsiCommandFailure& failure)
{
    if (failure.code != ScsiCommandFailure::Other)
        return false;
    const unsigned driver = failure.driverStatus & kDriverStatusMask;
    // Host status 0x07 gives true; host 0 with driver 0x08 gives false, since returned sense data
    // shows that the drive answered.
    return failure.hostStatus != 0 || (driver != 0 && driver != kDriverSense);
}

void SettleByPresence(ScsiCommandFailure& failure, const SgPresence& presence)
{
    if (!MayMeanUnplugged(failure) || !presence.present)
        return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(presence.graceMs);
    // Presence is asked before the deadline is tested, so a grace of 0 still asks once. The
    // calling thread is blocked meanwhile.
    for (;;) {
        if (!presence.present()) {
            failure.code = ScsiCommandFailure::Unplugged;
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= until)
            return;
        // The sleep is cut to the time left: with 20 ms remaining it lasts 20 ms, not 50, and one
        // last look follows.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kPresencePoll, until - now));
    }
}

int SystemSgIo(int fd, sg_io_hdr_t& request)
{
    return ::ioctl(fd, SG_IO, &request);
}

bool SgRequestSucceeded(int ioctlResult, const sg_io_hdr_t& request, uint8_t opcode)
{
    if (ioctlResult != 0)
        return false;
    if (request.status != kStatusGood || request.host_status != 0)
        return false;
    const unsigned driver = request.driver_status & kDriverStatusMask;
    if (driver != 0 && driver != kDriverSense)
        return false;
    // resid counts the bytes not moved. Outside 0 to dxfer_len, the unsigned subtraction below
    // would wrap to a huge count.
    if (request.resid < 0 || unsigned(request.resid) > request.dxfer_len)
        return false;
    // For 4096 bytes requested and a resid of 512, the moved length is 3584.
    return IsCompleteTransfer(opcode, request.dxfer_len, request.dxfer_len - unsigned(request.resid));
}

SgConnection::SgConnection(int fd, SgIoFunction sgIo, unsigned timeoutMs, SgPresence presence)
    : mFd(fd), mSgIo(std::move(sgIo)), mTimeoutMs(timeoutMs), mPresence(std::move(presence))
{
}

SgConnection::~SgConnection()
{
    if (mFd >= 0)
        ::close(mFd);
}

bool SgConnection::RegisterOpcodes(const _ClientOpcodeList& record)
{
    return mFd >= 0 && DecodeOpcodeSet(record, mAllowed);
}

bool SgConnection::Release()
{
    // The set is emptied even on a closed connection; the result only tells whether the descriptor
    // was still open.
    mAllowed.reset();
    return mFd >= 0;
}

bool SgConnection::Execute(const _ClientCommand& command, void* data, _ClientResult& result)
{
    // Cleared before any check, so an early return leaves no status or sense from a previous
    // command.
    FillClientResult(0, nullptr, 0, result);
    mLastFailure = ScsiCommandFailure();
    if (mFd < 0)
        return false;
    ClientCommandFields fields;
    if (!AcceptClientCommand(command, data, mAllowed, fields))
        return false;

    uint8_t sense[kSgSenseBufferSize] = {};
    sg_io_hdr_t request;
    // Fields not set below must be zero; a zero iovec_count makes dxferp a plain buffer.
    std::memset(&request, 0, sizeof request);
    request.interface_id = 'S';
    request.dxfer_direction = fields.direction == kDirectionNone       ? SG_DXFER_NONE
                              : fields.direction == kDirectionToDevice ? SG_DXFER_TO_DEV
                                                                       : SG_DXFER_FROM_DEV;
    request.cmd_len = fields.cdbLength;
    request.mx_sb_len = sizeof sense;
    request.dxfer_len = fields.length;
    request.dxferp = data;
    request.cmdp = fields.cdb;
    request.sbp = sense;
    request.timeout = mTimeoutMs;

    // A replacement mSgIo may fail without setting errno; clearing it first keeps an older error
    // from being reported.
    errno = 0;
    const int rc = mSgIo(mFd, request);
    const int sysError = rc != 0 ? errno : 0;
    // Done for failed commands too, so the caller gets the sense data of a CHECK CONDITION, cut to
    // 18 of the 64 bytes.
    if (rc == 0)
        FillClientResult(request.status, sense, kSenseSize, result);
    const bool succeeded = SgRequestSucceeded(rc, request, fields.cdb[0]);
    if (!succeeded) {
        mLastFailure = ClassifySgFailure(rc, sysError, request);
        // Can hold up the return of a failed command by the whole grace period.
        SettleByPresence(mLastFailure, mPresence);
    }
    return succeeded;
}

bool SgConnection::Close()
{
    mAllowed.reset();
    if (mFd < 0)
        return true;
    const int rc = ::close(mFd);
    // Forgotten even when close fails, because Linux has already freed the number and a second
    // close could hit another file. Later calls see -1.
    mFd = -1;
    return rc == 0;
}

ScsiAccessError::Code ClassifyOpenError(int sysError)
{
    switch (sysError) {
    case 0:
        return ScsiAccessError::None;
    case EACCES:
    case EPERM:
    case EROFS:
        return ScsiAccessError::PermissionDenied;
    case ENOENT:
    case ENXIO:
    case ENODEV:
        return ScsiAccessError::NoDevice;
    case EBUSY:
        return ScsiAccessError::Busy;
    default:
        return ScsiAccessError::Other;
    }
}

bool OpenSgConnection(const std::string& node, const SgIoFunction& sgIo, unsigned timeoutMs,
                      spScsiConnection& connection, ScsiAccessError& error, const SgPresence& presence)
{
    error = ScsiAccessError();
    error.node = node;
    // Vendor opcodes pass an sg node only when it is open for writing. O_NONBLOCK keeps the
    // open from waiting on another process's exclusive hold; SG_IO itself still blocks.
    const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error.sysError = errno;
        error.code = ClassifyOpenError(errno);
        return false;
    }
    // The descriptor belongs to the connection from here; a return added before this line would
    // have to close it.
    connection = spScsiConnection(new SgConnection(fd, sgIo, timeoutMs, presence));
    return true;
}

} // namespace VarnoScsiLib
