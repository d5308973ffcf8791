#include "emulator/iscsi/IscsiConnection.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "scsilib/ScsiConstants.h"
#include "scsilib/ScsiRecords.h"
#include "sdk/byteorder.h"
#include "emulator/Sense.h"

namespace VarnoEmulator::Iscsi {

using VarnoScsiLib::BuildFixedSense;
using VarnoScsiLib::kSenseSize;
using VarnoScsiLib::kStatusCheckCondition;
using VarnoScsiLib::kStatusGood;

namespace {

// Login and text requests are a few hundred bytes; this bounds what one may pile up.
constexpr size_t kMaxTextLength = 64 * 1024;
// Before the login says otherwise, PDUs carry at most this much data.
constexpr uint32_t kLoginDataLimit = 8192;

// The sense of a write whose data came out of sequence: ABORTED COMMAND, protocol service CRC
// error (a Data-Out missing in the sequence is one whose digest failed).
constexpr uint8_t kAscScsiParityError = 0x47;
constexpr uint8_t kAscqProtocolServiceCrcError = 0x05;

// The bytes a block transfer's CDB asks to move, for the commands whose length the CDB fixes
// (READ(10), WRITE(10) and the vendor's raw pair); nullopt for every other command, whose
// allocation length the firmware weighs against the buffer itself.
std::optional<uint32_t> blockTransferLength(const uint8_t (&cdb)[16], bool& toDevice)
{
    switch (cdb[0]) {
    case VarnoScsiLib::Opcode::Read10:
    case VarnoScsiLib::Opcode::ReadV:
        toDevice = false;
        break;
    case VarnoScsiLib::Opcode::Write10:
    case VarnoScsiLib::Opcode::WriteV:
        toDevice = true;
        break;
    default:
        return std::nullopt;
    }
    return uint32_t(VarnoSDK::loadBE16(cdb + 7)) * EmulatedDrive::kBlockSize;
}

// Task management functions and their responses.
enum : uint8_t {
    kAbortTask = 1,
    kAbortTaskSet = 2,
    kClearAca = 3,
    kClearTaskSet = 4,
    kLogicalUnitReset = 5,
    kTargetWarmReset = 6,
    kTargetColdReset = 7,
    kTaskReassign = 8,
};
enum : uint8_t {
    kFunctionComplete = 0,
    kTaskDoesNotExist = 1,
    kReassignNotSupported = 4,
    kFunctionNotSupported = 5,
};

} // namespace

// ---- Channel ---------------------------------------------------------------------------------

Channel::Result Channel::waitFor(short events)
{
    // Blocks until the socket can make progress, the stop descriptor becomes readable or the
    // deadline passes. Without a deadline it waits without limit.
    for (;;) {
        int timeout = -1;
        if (mDeadline) {
            // Rounded up: with 0.4 ms left, rounding down would give 0 and report the timeout too
            // early.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*mDeadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return TimedOut;
            // The cap keeps the value within an int. A longer deadline is waited for in slices:
            // 150 s become 60, 60 and 30 s.
            timeout = int(std::min<int64_t>(left.count(), 60000));
        }
        // Without a stop descriptor poll gets just the first entry.
        pollfd fds[2] = {{mSocket, events, 0}, {mStopFd, POLLIN, 0}};
        const int ready = ::poll(fds, mStopFd >= 0 ? 2 : 1, timeout);
        if (ready == 0)
            continue; // the deadline is looked at again above
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return Closed;
        }
        // Looked at before the socket, so that a peer that keeps sending cannot hold off a stop.
        if (mStopFd >= 0 && (fds[1].revents & POLLIN))
            return Stopped;
        // Hang-ups and errors count as ready too: the recv or send that follows then finds out
        // what happened, and data that arrived before a hang-up can still be read.
        if (fds[0].revents & (events | POLLHUP | POLLERR | POLLNVAL))
            return Ok;
    }
}

// Fills the whole buffer from as many recv calls as it takes. The deadline is one point in time
// for all of them, so a peer that trickles bytes does not extend it. An end of stream is Closed,
// even in the middle of a PDU.
Channel::Result Channel::readExact(uint8_t* buffer, size_t length)
{
    size_t done = 0;
    while (done < length) {
        const Result waited = waitFor(POLLIN);
        if (waited != Ok)
            return waited;
        const ssize_t got = ::recv(mSocket, buffer + done, length - done, 0);
        if (got == 0)
            return Closed;
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            return Closed;
        }
        done += size_t(got);
    }
    return Ok;
}

// Reads the fixed header first, because it tells the lengths of the rest. Both lengths are checked
// before memory is reserved for them. After TooLong the header is in `pdu` but the rest is still
// unread in the stream, so the caller cannot go on to another PDU.
Channel::Result Channel::readPdu(Pdu& pdu, uint32_t maxData)
{
    pdu.ahs.clear();
    pdu.data.clear();
    Result result = readExact(pdu.bhs, kBhsSize);
    if (result != Ok)
        return result;
    const size_t ahs = pdu.ahsLength();
    const uint32_t length = pdu.dataSegmentLength();
    if (length > maxData || ahs > maxData)
        return TooLong;
    pdu.ahs.resize(ahs);
    if (ahs > 0 && (result = readExact(pdu.ahs.data(), ahs)) != Ok)
        return result;
    // Data is padded to a multiple of four on the wire: a segment of 5 bytes is read as 8, then
    // cut back to 5 so that handlers do not see the padding.
    pdu.data.resize(length + paddingOf(length));
    if (!pdu.data.empty() && (result = readExact(pdu.data.data(), pdu.data.size())) != Ok)
        return result;
    pdu.data.resize(length);
    return Ok;
}

// Sends the encoded PDU completely or returns false; after a false, part of it may be on the wire,
// so the connection cannot be used further.
bool Channel::writePdu(const Pdu& pdu)
{
    if (!encodePdu(pdu, mWire))
        return false;
    size_t done = 0;
    while (done < mWire.size()) {
        if (waitFor(POLLOUT) != Ok)
            return false;
        // MSG_NOSIGNAL turns a write to a closed peer into an error here; otherwise SIGPIPE would
        // by default end the process.
        const ssize_t sent = ::send(mSocket, mWire.data() + done, mWire.size() - done, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            return false;
        }
        done += size_t(sent);
    }
    return true;
}

// ---- Connection ------------------------------------------------------------------------------

Connection::Connection(int socket, int stopFd, const ConnectionContext& context)
    : mChannel(socket, stopFd), mContext(context), mNegotiation(context.offer)
{
}

void Connection::run()
{
    if (login())
        fullFeaturePhase();
}

// The highest CmdSN the initiator may send now; it shrinks as tasks wait. With mExpCmdSN 100, a
// window of 8 and 3 tasks queued it is 100 + 5 - 1 = 104; with 8 queued it is 99, below the
// expected number, which closes the window. Immediate commands can push the queue past the window,
// and the min keeps the subtraction from wrapping then.
uint32_t Connection::maxCmdSN() const
{
    const uint32_t queued = uint32_t(std::min<size_t>(mQueue.size(), kCommandWindow));
    return mExpCmdSN + (kCommandWindow - queued) - 1;
}

// Fills in StatSN, ExpCmdSN and MaxCmdSN. A PDU that carries no status shows the next StatSN
// without using it up. The values are those of this moment, so changes to the queue that the
// initiator should see have to come first.
void Connection::stampSequence(Pdu& pdu, bool advancesStatSN)
{
    pdu.put32(24, advancesStatSN ? mStatSN++ : mStatSN);
    pdu.put32(28, mExpCmdSN);
    pdu.put32(32, maxCmdSN());
}

// False means the number is outside the window, and the callers that drop the PDU then do so
// without an answer. Immediate PDUs use up no number. The comparisons are serial ones, so they
// hold when the counter wraps from 0xFFFFFFFF to 0.
bool Connection::acceptCmdSN(const Pdu& pdu)
{
    if (pdu.immediate())
        return true;
    const uint32_t cmdSN = pdu.get32(24);
    if (serialBefore(cmdSN, mExpCmdSN) || serialBefore(maxCmdSN(), cmdSN))
        return false;
    // One connection delivers in order, so a gap would never fill: go on from this number.
    mExpCmdSN = cmdSN + 1;
    return true;
}

// Answers one login request. The session handle goes out with a success status, 0 otherwise. The
// status is split into class and detail: 0x0201 becomes the bytes 2 and 1.
bool Connection::sendLoginResponse(const Pdu& request, uint8_t flags, uint16_t status,
                                   const TextKeys& keys)
{
    Pdu response = makePdu(kLoginResponse, flags);
    response.bhs[2] = 0x00; // version-max
    response.bhs[3] = 0x00; // version-active
    std::memcpy(response.bhs + 8, request.bhs + 8, 6); // ISID
    response.put16(14, status == kLoginSuccess ? mContext.tsih : 0);
    response.put32(16, request.itt());
    stampSequence(response, true);
    response.bhs[36] = uint8_t(status >> 8);
    response.bhs[37] = uint8_t(status);
    response.data = encodeTextKeys(keys);
    return mChannel.writePdu(response);
}

bool Connection::login()
{
    // A peer that holds a connection without logging in must not keep it for ever.
    mChannel.setDeadline(std::chrono::steady_clock::now() + mContext.loginTimeout);
    // The deadline spans the whole exchange, not one PDU. It has to be lifted afterwards, or it
    // would cut off the established session.
    const bool loggedIn = loginExchange();
    mChannel.setDeadline(std::nullopt);
    return loggedIn;
}

// Takes login requests until the full feature phase is reached or a check fails. `status` keeps
// the first failure: later checks run only while it is still success, and a failure is sent once
// and ends the login.
bool Connection::loginExchange()
{
    // Stays set while the first text is still being continued, because checkIdentity needs the
    // complete text.
    bool first = true;
    uint8_t stage = kSecurityNegotiation;
    std::vector<uint8_t> text;
    for (;;) {
        Pdu request;
        if (mChannel.readPdu(request, kLoginDataLimit) != Channel::Ok)
            return false;
        if (request.opcode() != kLoginRequest)
            return false; // nothing else may come before the login ends
        const uint8_t flags = request.flags();
        const bool transit = (flags & kTransitBit) != 0;
        const bool more = (flags & kContinueBit) != 0;
        const uint8_t csg = (flags >> 2) & 0x03;
        const uint8_t nsg = flags & 0x03;

        uint16_t status = kLoginSuccess;
        // The initiator chooses where both counters start. It may also skip the security stage and
        // begin with operational negotiation; whether that is enough is decided below by
        // authenticated().
        if (first) {
            mStatSN = request.get32(28);
            mExpCmdSN = request.get32(24);
            if (request.bhs[3] > 0x00) // version-min above the only version there is
                status = kLoginUnsupportedVersion;
            else if (request.get16(14) != 0) // joining an existing session
                status = kLoginSessionDoesNotExist;
            else if (csg == kOperationalNegotiation)
                stage = csg;
        }
        // The request must be in the stage the login has reached, must not both continue its text
        // and ask to move on, and may only move forward; 2 is not a stage. Flags 0x87 ask to go
        // from stage 1 to 3 and pass; 0x84 would go from 1 to 0 and is refused.
        if (status == kLoginSuccess &&
            (csg != stage || (transit && more) ||
             (transit && (nsg <= csg || nsg == 2))))
            status = kLoginInvalidRequest;

        text.insert(text.end(), request.data.begin(), request.data.end());
        if (status == kLoginSuccess && text.size() > kMaxTextLength)
            status = kLoginInitiatorError;
        if (status == kLoginSuccess && more) {
            // The initiator's text goes on in the next request: acknowledge and wait for it.
            if (!sendLoginResponse(request, uint8_t(csg << 2), kLoginSuccess, {}))
                return false;
            continue;
        }

        TextKeys keys, answers;
        if (status == kLoginSuccess && !parseTextKeys(text, keys))
            status = kLoginInitiatorError;
        // The collected text is used up here; the next request starts a new one.
        text.clear();
        // The keys have to be negotiated before the identity check, which judges what they
        // brought.
        if (status == kLoginSuccess)
            status = mNegotiation.negotiate(keys, csg, answers);
        if (status == kLoginSuccess && first)
            status = mNegotiation.checkIdentity();
        first = false;
        // Nobody leaves the security stage without the proof it asks for; an initiator in the
        // middle of the exchange is answered without the transit and goes on with it.
        bool leaving = transit;
        if (status == kLoginSuccess && csg != kSecurityNegotiation && !mNegotiation.authenticated())
            status = kLoginAuthenticationFailure;
        if (status == kLoginSuccess && transit && !mNegotiation.authenticated()) {
            if (csg == kSecurityNegotiation && mNegotiation.authenticating())
                leaving = false;
            else
                status = kLoginAuthenticationFailure;
        }
        // Asked last, so that a login refused for another reason does not reach admit. Without an
        // admit function there is no such check.
        if (status == kLoginSuccess && leaving && nsg == kFullFeaturePhase && mContext.admit && !mContext.admit())
            status = kLoginOutOfResources;
        if (status != kLoginSuccess) {
            // The login ends here whether or not the refusal got out.
            (void)sendLoginResponse(request, uint8_t(csg << 2), status, {});
            return false;
        }

        // A jump from security straight to the full feature phase still has to learn this
        // target's receive limit.
        mNegotiation.declare(leaving && nsg == kFullFeaturePhase ? uint8_t(kOperationalNegotiation) : csg,
                             answers);
        // Leaving stage 1 for stage 3 gives 0x80 | 0x04 | 0x03 = 0x87. When the login stays, the
        // transit bit and the next stage are both 0.
        const uint8_t responseFlags =
            uint8_t((leaving ? kTransitBit : 0) | (csg << 2) | (leaving ? nsg : 0));
        if (!sendLoginResponse(request, responseFlags, kLoginSuccess, answers))
            return false;
        // The stage moves on only after the response is out, and the negotiated parameters are
        // taken over at the end, when no more keys can change them.
        if (leaving) {
            stage = nsg;
            if (stage == kFullFeaturePhase) {
                mParameters = mNegotiation.parameters();
                return true;
            }
        }
    }
}

// The main loop: one PDU is read and handed to its handler, then the queue is run. Returning from
// here ends the connection.
void Connection::fullFeaturePhase()
{
    const uint32_t limit = mContext.offer.maxRecvDataSegmentLength;
    for (;;) {
        Pdu pdu;
        const Channel::Result got = mChannel.readPdu(pdu, limit);
        // The oversized data is still in the stream, so the start of the next PDU cannot be found.
        if (got == Channel::TooLong) {
            (void)reject(pdu, kRejectProtocolError); // the connection ends after it either way
            return;
        }
        if (got != Channel::Ok)
            return;

        bool keepGoing = true;
        // A discovery session has no drive to talk to: commands, their data and task management
        // are protocol errors in it, while text, NOPs and logout are served.
        const bool discovery = mParameters.discovery;
        switch (pdu.opcode()) {
        case kNopOut:
            keepGoing = onNopOut(pdu);
            break;
        case kScsiCommand:
            keepGoing = discovery ? reject(pdu, kRejectProtocolError) : onCommand(pdu);
            break;
        case kDataOut:
            keepGoing = discovery ? reject(pdu, kRejectProtocolError) : onDataOut(pdu);
            break;
        case kTaskManagementRequest:
            keepGoing = discovery ? reject(pdu, kRejectProtocolError) : onTaskManagement(pdu);
            break;
        case kTextRequest:
            keepGoing = onText(pdu);
            break;
        case kLogoutRequest:
            (void)onLogout(pdu); // the connection ends after a logout whether the answer got out or not
            return;
        case kLoginRequest:
            (void)reject(pdu, kRejectProtocolError); // the connection ends after it either way
            return;
        case kSnackRequest: // no recovery at error recovery level 0
            keepGoing = reject(pdu, kRejectProtocolError);
            break;
        default:
            keepGoing = reject(pdu, kRejectCommandNotSupported);
            break;
        }
        // Handlers only change the queue; tasks are run here. That is why a Data-Out that
        // completes a write, or an abort that removes the task in front, gets the waiting tasks
        // going.
        if (!keepGoing || !processQueue())
            return;
    }
}

// Sends back the header of the offending PDU. The result tells the caller whether to go on: false
// after a protocol error or a failed send, true after other reasons.
bool Connection::reject(const Pdu& pdu, uint8_t reason)
{
    Pdu response = makePdu(kReject, kFinalBit);
    response.bhs[2] = reason;
    response.put32(16, kReservedTag);
    stampSequence(response, true);
    response.data.assign(pdu.bhs, pdu.bhs + kBhsSize);
    // A protocol error leaves the connection in an unknown state: it ends after the Reject.
    return mChannel.writePdu(response) && reason != kRejectProtocolError;
}

bool Connection::onNopOut(const Pdu& pdu)
{
    if (pdu.itt() == kReservedTag)
        return true; // needs no answer
    if (!acceptCmdSN(pdu))
        return true;
    Pdu response = makePdu(kNopIn, kFinalBit);
    std::memcpy(response.bhs + 8, pdu.bhs + 8, 8); // LUN
    response.put32(16, pdu.itt());
    response.put32(20, kReservedTag);
    stampSequence(response, true);
    // The echo is cut to what the initiator said it can receive in one PDU.
    const size_t echo = std::min<size_t>(pdu.data.size(), mParameters.initiatorMaxRecvDataSegmentLength);
    response.data.assign(pdu.data.begin(), pdu.data.begin() + echo);
    return mChannel.writePdu(response);
}

// Queues a command without running it. Breaches of the negotiated rules are rejected and end the
// connection; a command that is merely unacceptable gets a verdict, which is sent as its SCSI
// answer when its turn comes, so answers keep the order of the queue.
bool Connection::onCommand(const Pdu& pdu)
{
    if (!acceptCmdSN(pdu))
        return true;
    // Numbered commands are already stopped by acceptCmdSN once kCommandWindow tasks wait, so only
    // immediate ones can get this far.
    if (mQueue.size() >= 2 * kCommandWindow)
        return reject(pdu, kRejectProtocolError); // immediate commands past any sane depth

    Task task;
    task.itt = pdu.itt();
    std::memcpy(task.lun, pdu.bhs + 8, 8);
    std::memcpy(task.cdb, pdu.bhs + 32, 16);
    task.read = (pdu.flags() & kReadBit) != 0;
    task.write = (pdu.flags() & kWriteBit) != 0;
    task.expectedLength = pdu.get32(20);
    const uint32_t immediate = uint32_t(pdu.data.size());

    if (immediate > 0 && (!mParameters.immediateData || immediate > mParameters.firstBurstLength))
        return reject(pdu, kRejectProtocolError);
    // The length check matters for memory: expectedLength comes from the initiator and later sizes
    // the task's buffer. A task with a verdict gets no buffer.
    if (task.read && task.write)
        task.verdict = checkCondition(kSenseIllegalRequest, kAscInvalidField); // no bidirectional commands
    else if (immediate > 0 && (!task.write || immediate > task.expectedLength))
        task.verdict = checkCondition(kSenseAbortedCommand, kAscDataPhaseError, kAscqTooMuchWriteData);
    else if ((task.read || task.write) && task.expectedLength > kMaxTransferLength)
        task.verdict = checkCondition(kSenseIllegalRequest, kAscInvalidField);
    else if (task.write)
        task.immediate = pdu.data;
    task.received = task.verdict ? 0 : immediate;
    mQueue.push_back(std::move(task));
    return true;
}

bool Connection::onDataOut(const Pdu& pdu)
{
    const uint32_t ttt = pdu.get32(20);
    if (ttt == kReservedTag)
        return reject(pdu, kRejectProtocolError); // unsolicited data was not negotiated
    if (mQueue.empty() || mQueue.front().itt != pdu.itt())
        return true; // data of an aborted task
    Task& task = mQueue.front();
    const uint32_t offset = pdu.get32(40);
    const uint32_t length = uint32_t(pdu.data.size());
    if (!task.r2tOutstanding || ttt != task.r2tTag)
        return reject(pdu, kRejectProtocolError);
    // A Data-Out numbered out of sequence means one before it was lost (its digest failed):
    // the task ends with CHECK CONDITION once the initiator has sent the rest of this R2T's
    // data, and nothing of it is written. The connection goes on.
    if (!task.sequenceBroken && pdu.get32(36) != task.r2tDataSN) {
        task.sequenceBroken = true;
        task.verdict = checkCondition(kSenseAbortedCommand, kAscScsiParityError, kAscqProtocolServiceCrcError);
    }
    if (task.sequenceBroken) {
        // The rest arrives in any order: only the R2T's bounds are held to.
        if (offset < task.r2tOffset || length > task.r2tOffset + task.r2tLength - offset)
            return reject(pdu, kRejectProtocolError);
        if (pdu.flags() & kFinalBit)
            task.r2tOutstanding = false;
        return true;
    }
    // Data of one R2T comes in order, numbered from 0, without gaps or excess.
    if (offset != task.r2tOffset + task.r2tReceived || length > task.r2tLength - task.r2tReceived)
        return reject(pdu, kRejectProtocolError);
    if (length > 0) // an empty Data-Out carries no buffer to copy from
        std::memcpy(task.buffer.data() + offset, pdu.data.data(), length);
    task.r2tReceived += length;
    task.received += length;
    ++task.r2tDataSN;
    if (pdu.flags() & kFinalBit) {
        if (task.r2tReceived != task.r2tLength)
            return reject(pdu, kRejectProtocolError);
        task.r2tOutstanding = false;
    }
    return true;
}

bool Connection::onTaskManagement(const Pdu& pdu)
{
    const uint32_t windowStart = mExpCmdSN;
    if (!acceptCmdSN(pdu))
        return true;
    const uint8_t function = pdu.flags() & 0x7F;
    uint8_t response = kFunctionComplete;
    switch (function) {
    case kAbortTask: {
        const uint32_t referenced = pdu.get32(20);
        if (std::erase_if(mQueue, [referenced](const Task& t) { return t.itt == referenced; }) != 0)
            break; // aborted before its answer: none will come
        // Not here: a task already answered (its CmdSN behind the window) does not exist any
        // more; one whose command never arrived (its CmdSN still ahead in the window, before
        // this request's) is taken as received and so aborted.
        const uint32_t refCmdSN = pdu.get32(32);
        const bool neverArrived = !serialBefore(refCmdSN, windowStart) &&
                                  !serialBefore(maxCmdSN(), refCmdSN) && serialBefore(refCmdSN, pdu.get32(24));
        response = neverArrived ? kFunctionComplete : kTaskDoesNotExist;
        break;
    }
    case kAbortTaskSet:
    case kClearTaskSet:
    case kLogicalUnitReset:
    case kTargetWarmReset:
    case kTargetColdReset:
        mQueue.clear();
        break;
    case kClearAca:
        break;
    case kTaskReassign:
        response = kReassignNotSupported;
        break;
    default:
        response = kFunctionNotSupported;
        break;
    }
    Pdu answer = makePdu(kTaskManagementResponse, kFinalBit);
    answer.bhs[2] = response;
    answer.put32(16, pdu.itt());
    stampSequence(answer, true);
    if (!mChannel.writePdu(answer))
        return false;
    return function != kTargetColdReset; // a cold reset drops the connection
}

// Collects text over several requests in mTextRequest and answers when the last part is there. The
// size limit covers the sum of the parts, not one PDU.
bool Connection::onText(const Pdu& pdu)
{
    if (!acceptCmdSN(pdu))
        return true;
    mTextRequest.insert(mTextRequest.end(), pdu.data.begin(), pdu.data.end());
    if (mTextRequest.size() > kMaxTextLength)
        return reject(pdu, kRejectProtocolError);
    Pdu response = makePdu(kTextResponse, 0);
    response.put32(16, pdu.itt());
    if (pdu.flags() & kContinueBit) {
        // More of the request follows; an empty answer asks for it.
        response.put32(20, mNextTag++);
        stampSequence(response, true);
        return mChannel.writePdu(response);
    }
    TextKeys keys, answers;
    const bool parsed = parseTextKeys(mTextRequest, keys);
    mTextRequest.clear();
    if (!parsed)
        return reject(pdu, kRejectProtocolError);
    // SendTargets is the one key served. A name that is not this target's, or an empty value in a
    // discovery session, adds nothing to the answer.
    for (const auto& [key, value] : keys) {
        if (key == "SendTargets") {
            const std::string& name = mContext.offer.targetName;
            // "All" lists every target; a name (or nothing, in a normal session) only that one.
            if (value == "All" || value == name ||
                (value.empty() && !mParameters.discovery)) {
                answers.emplace_back("TargetName", name);
                answers.emplace_back("TargetAddress", mContext.portal + "," +
                                                          std::to_string(mContext.offer.portalGroupTag));
            }
        } else {
            answers.emplace_back(key, "NotUnderstood");
        }
    }
    // The response was made without the final bit for the case of a continued request; here the
    // exchange is complete.
    response.bhs[1] = kFinalBit;
    response.put32(20, kReservedTag);
    stampSequence(response, true);
    response.data = encodeTextKeys(answers);
    return mChannel.writePdu(response);
}

// Reasons 0 (close the session) and 1 (close the connection) are answered with 0, others with 2.
bool Connection::onLogout(const Pdu& pdu)
{
    // Answered even outside the command window: the connection ends after it anyway.
    (void)acceptCmdSN(pdu);
    const uint8_t reason = pdu.flags() & 0x7F;
    Pdu response = makePdu(kLogoutResponse, kFinalBit);
    // Closing the session or this connection is done; recovery is not offered.
    response.bhs[2] = reason <= 1 ? 0 : 2;
    response.put32(16, pdu.itt());
    stampSequence(response, true);
    mQueue.clear();
    return mChannel.writePdu(response);
}

bool Connection::processQueue()
{
    while (!mQueue.empty()) {
        Task& task = mQueue.front();
        if (task.sequenceBroken && task.r2tOutstanding)
            return true; // the rest of the broken sequence first
        if (!task.verdict && task.write && task.received < task.expectedLength) {
            if (task.buffer.empty()) {
                task.buffer.resize(task.expectedLength);
                std::copy(task.immediate.begin(), task.immediate.end(), task.buffer.begin());
                task.immediate.clear();
                task.immediate.shrink_to_fit();
            }
            return task.r2tOutstanding || sendR2T(task);
        }
        Task done = std::move(task);
        mQueue.pop_front();
        if (!complete(done))
            return false;
    }
    return true;
}

// Asks for the next stretch of a write, at most one burst. With 1 MiB expected, 64 KiB received as
// immediate data and bursts of 256 KiB, the R2Ts start at 64, 320, 576 and 832 KiB, and the last
// asks for 192 KiB.
bool Connection::sendR2T(Task& task)
{
    task.r2tOutstanding = true;
    task.r2tTag = mNextTag++;
    // The reserved tag is skipped because onDataOut takes it as the mark of unsolicited data.
    if (task.r2tTag == kReservedTag)
        task.r2tTag = mNextTag++;
    task.r2tOffset = task.received;
    task.r2tLength = std::min(mParameters.maxBurstLength, task.expectedLength - task.received);
    task.r2tReceived = 0;
    task.r2tDataSN = 0;

    Pdu r2t = makePdu(kReadyToTransfer, kFinalBit);
    std::memcpy(r2t.bhs + 8, task.lun, 8);
    r2t.put32(16, task.itt);
    r2t.put32(20, task.r2tTag);
    stampSequence(r2t, false);
    // Numbers the task's R2Ts from 0; the final count goes into the response to the write.
    r2t.put32(36, task.r2tCount++);
    r2t.put32(40, task.r2tOffset);
    r2t.put32(44, task.r2tLength);
    return mChannel.writePdu(r2t);
}

bool Connection::complete(Task& task)
{
    if (task.verdict)
        return sendResponse(task, *task.verdict, Residual::of(task, 0), 0);

    const bool moves = (task.read || task.write) && task.expectedLength > 0;
    bool toDevice = false;
    const std::optional<uint32_t> fixed = blockTransferLength(task.cdb, toDevice);
    // A block transfer whose CDB asks for another length than the initiator expects, or for
    // data its flags do not carry (a read flagged as a write: it expects none in), runs as its
    // CDB says within what came or can go: a read moves what the initiator takes, a write
    // whole blocks of what it sent. The difference is the residual.
    if (fixed && (*fixed != ((toDevice ? task.write : task.read) ? task.expectedLength : 0) ||
                  (toDevice ? task.read : task.write)))
        return completeMismatched(task, *fixed, toDevice);

    const DataDirection direction = !moves      ? DataDirection::None
                                    : task.read ? DataDirection::FromDevice
                                                : DataDirection::ToDevice;
    const uint32_t length = moves ? task.expectedLength : 0;
    if (task.read && moves)
        task.buffer.assign(length, 0);
    else if (task.write && moves && task.buffer.empty())
        task.buffer = std::move(task.immediate); // everything came as immediate data
    CdbAnswer answer = mContext.front->execute(task.lun, task.cdb, direction,
                                               moves ? task.buffer.data() : nullptr, length, mSense);
    answer.transferred = std::min(answer.transferred, length);
    // A drive that fell silent answers nothing: the initiator's own timeout has to end the task.
    if (!answer.answered)
        return true;
    return finish(task, answer, Residual::of(task, answer.transferred), answer.transferred);
}

bool Connection::completeMismatched(Task& task, uint32_t cdbLength, bool toDevice)
{
    const uint32_t expected = (toDevice ? task.write : task.read) ? task.expectedLength : 0;
    CdbAnswer answer;
    Residual residual;
    uint32_t sent = 0;
    if (!toDevice) {
        std::vector<uint8_t> whole(cdbLength);
        answer = mContext.front->execute(task.lun, task.cdb,
                                         cdbLength ? DataDirection::FromDevice : DataDirection::None,
                                         cdbLength ? whole.data() : nullptr, cdbLength, mSense);
        if (!answer.answered)
            return true;
        const uint32_t produced = std::min(answer.transferred, cdbLength);
        sent = std::min(produced, expected);
        task.buffer.assign(whole.begin(), whole.begin() + sent);
        residual = produced > expected ? Residual{kOverflowBit, produced - expected}
                                       : Residual::of(task, sent);
    } else {
        if (task.buffer.empty())
            task.buffer = std::move(task.immediate);
        // Only whole blocks of what both the CDB and the initiator's data cover are written.
        const uint32_t blocks = std::min(cdbLength, expected) / EmulatedDrive::kBlockSize;
        uint8_t cdb[16];
        std::memcpy(cdb, task.cdb, sizeof cdb);
        VarnoSDK::storeBE16(cdb + 7, uint16_t(blocks));
        const uint32_t length = blocks * EmulatedDrive::kBlockSize;
        answer = mContext.front->execute(task.lun, cdb, length ? DataDirection::ToDevice : DataDirection::None,
                                         length ? task.buffer.data() : nullptr, length, mSense);
        if (!answer.answered)
            return true;
        residual = cdbLength > expected ? Residual{kOverflowBit, cdbLength - expected}
                                        : Residual{kUnderflowBit, expected - cdbLength};
        if (answer.status != kStatusGood)
            residual = Residual{kUnderflowBit, expected - std::min(answer.transferred, expected)};
        if (residual.count == 0)
            residual.flag = 0;
    }
    if (answer.status != kStatusGood && !toDevice)
        residual = Residual::of(task, sent);
    return finish(task, answer, residual, sent);
}

bool Connection::finish(Task& task, const CdbAnswer& answer, const Residual& residual, uint32_t dataIn)
{
    if (task.read && dataIn > 0) {
        uint32_t dataInCount = 0;
        if (!sendDataIn(task, answer, residual, dataIn, dataInCount))
            return false;
        if (answer.status == kStatusGood)
            return true; // the status went with the last Data-In
        return sendResponse(task, answer, residual, dataInCount);
    }
    return sendResponse(task, answer, residual, task.write ? task.r2tCount : 0);
}

Connection::Residual Connection::Residual::of(const Task& task, uint32_t moved)
{
    const bool moves = (task.read || task.write) && task.expectedLength > 0;
    if (moves && moved < task.expectedLength)
        return Residual{kUnderflowBit, task.expectedLength - moved};
    return Residual();
}

bool Connection::sendDataIn(Task& task, const CdbAnswer& answer, const Residual& residual, uint32_t total,
                            uint32_t& dataInCount)
{
    const uint32_t segment = mParameters.initiatorMaxRecvDataSegmentLength;
    const uint32_t burst = mParameters.maxBurstLength;
    const bool withStatus = answer.status == kStatusGood;
    uint32_t offset = 0;
    while (offset < total) {
        const uint32_t burstLeft = burst - offset % burst;
        const uint32_t length = std::min({segment, burstLeft, total - offset});
        const bool last = offset + length == total;
        const bool endOfBurst = last || length == burstLeft;
        uint8_t flags = endOfBurst ? kFinalBit : 0;
        Pdu pdu = makePdu(kDataIn, 0);
        pdu.put32(16, task.itt);
        pdu.put32(20, kReservedTag);
        if (last && withStatus) {
            flags |= kStatusBit | residual.flag;
            pdu.bhs[3] = answer.status;
            pdu.put32(44, residual.count);
        }
        pdu.bhs[1] = flags;
        stampSequence(pdu, last && withStatus);
        pdu.put32(36, dataInCount++);
        pdu.put32(40, offset);
        pdu.data.assign(task.buffer.begin() + offset, task.buffer.begin() + offset + length);
        if (!mChannel.writePdu(pdu))
            return false;
        offset += length;
    }
    return true;
}

bool Connection::sendResponse(const Task& task, const CdbAnswer& answer, const Residual& residual,
                              uint32_t expDataSN)
{
    Pdu pdu = makePdu(kScsiResponse, kFinalBit);
    pdu.bhs[2] = 0x00; // command completed at the target
    pdu.bhs[3] = answer.status;
    pdu.put32(16, task.itt);
    stampSequence(pdu, true);
    pdu.put32(36, expDataSN);
    pdu.bhs[1] |= residual.flag;
    pdu.put32(44, residual.count);
    if (answer.status == kStatusCheckCondition) {
        pdu.data = {0x00, uint8_t(kSenseSize)};
        pdu.data.insert(pdu.data.end(), answer.sense, answer.sense + kSenseSize);
    }
    return mChannel.writePdu(pdu);
}

} // namespace VarnoEmulator::Iscsi
