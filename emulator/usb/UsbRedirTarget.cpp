/*
 * Emulates a USB mass storage device over usbredir: a guest's QEMU connects to a Unix socket and
 * sees a Bulk-Only disk backed by the emulated drive. BulkOnlyDevice is the state machine; it
 * takes a command block, then data, then gives a status, and passes each command to ScsiFront.
 * UsbRedirTarget owns the socket and the parser, whose callbacks turn packets into calls on the
 * device and queue the replies. Bulk-in requests wait in mPendingIn until the device has something
 * for them. One thread in run() does all of it, so nothing is locked, and listen() must succeed
 * before serve().
 */
#include "emulator/usb/UsbRedirTarget.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <usbredirfilter.h>
#include <usbredirparser.h>

#include "sdk/byteorder.h"

namespace VarnoEmulator {

namespace {

constexpr uint32_t kCbwSignature = 0x43425355; // "USBC"
constexpr uint32_t kCswSignature = 0x53425355; // "USBS"
// Layout as read by bulkOut(): signature at 0, tag at 4, data length at 8, direction flag at 12,
// unit at 13, command length at 14, command at 15. 15 + 16 command bytes make 31.
constexpr size_t kCbwSize = 31;
// Signature, tag and residue of 4 bytes each, then one status byte: 4 + 4 + 4 + 1 = 13.
constexpr size_t kCswSize = 13;
constexpr uint8_t kCswPassed = 0;
constexpr uint8_t kCswFailed = 1;
// Tells the host that the two sides disagree about the transfer itself, unlike kCswFailed, which
// reports a command that failed in an orderly exchange.
constexpr uint8_t kCswPhaseError = 2;
// The most one command block may ask to move: what a 10-byte command can count, with room.
constexpr uint32_t kMaxCommandData = Iscsi::kMaxTransferLength;

void storeLE16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

// Low byte first whatever the machine's own order: 0x53425355 becomes 55 53 42 53, the letters
// "USBS" on the wire.
void appendLE32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// A stall carries no data. This reply alone leaves mHaltIn and mHaltOut as they are, so a caller
// that wants the endpoint to stay halted sets the flag itself.
BulkOnlyDevice::Reply stall()
{
    BulkOnlyDevice::Reply reply;
    reply.status = usb_redir_stall;
    return reply;
}

// Cuts the answer to what the host asked for. A host may first request 9 bytes of the 32-byte
// configuration, read the total length from them, and then ask again for 32.
BulkOnlyDevice::Reply withData(std::vector<uint8_t> bytes, uint16_t length)
{
    BulkOnlyDevice::Reply reply;
    reply.status = usb_redir_success;
    if (bytes.size() > length)
        bytes.resize(length);
    reply.data = std::move(bytes);
    return reply;
}

} // namespace

// Turns the fault plan's byte limit into blocks, where a limit of 0 means none. With 512-byte
// blocks, 65536 bytes give 128 blocks and no limit gives 65535; a limit smaller than one block
// would divide to 0 and is raised to 1.
BulkOnlyDevice::BulkOnlyDevice(const spEmulatedDrive& drive, const std::string& serialNumber)
    : mDrive(drive),
      // usb-storage carries at most this much per command on a high-speed port; the block
      // limits page says the same to whoever asks.
      mFront(drive, uint32_t(std::max<uint64_t>(1, std::min<uint64_t>(
                        Iscsi::kMaxTransferBlocks,
                        (drive->faultPlan().maxTransferLength ? drive->faultPlan().maxTransferLength
                                                              : uint64_t(Iscsi::kMaxTransferBlocks) * 512) /
                            EmulatedDrive::kBlockSize)))),
      mSerialNumber(serialNumber)
{
}

// The descriptors are written out whole, byte by byte: growing a vector by pushes and inserts
// makes GCC 12 at -O3 see reads past a buffer that are not there (-Wstringop-overread,
// -Warray-bounds), and the release build keeps warnings as errors.
std::vector<uint8_t> BulkOnlyDevice::deviceDescriptor()
{
    // The first byte is the descriptor's own length, so it must stay equal to the 18 bytes listed.
    // The string numbers 1, 2 and 3 near the end are the indexes that stringDescriptor() answers.
    return {18, 1,
            0x00, 0x02,             // USB 2.0
            0x00, 0x00, 0x00,       // class given by the interface
            64,                     // endpoint 0 packet size
            uint8_t(kUsbVendorId), uint8_t(kUsbVendorId >> 8),
            uint8_t(kUsbProductId), uint8_t(kUsbProductId >> 8),
            0x00, 0x01,             // device release 1.0
            1, 2, 3, 1};            // manufacturer, product, serial number; one configuration
}

std::vector<uint8_t> BulkOnlyDevice::configurationDescriptor()
{
    // The 32 is the total of all four parts, 9 + 9 + 7 + 7, and must change with them. The
    // configuration value that follows the interface count is 1, the one onSetConfiguration()
    // accepts besides 0. The 250 counts units of 2 mA, so 500 mA.
    return {9, 2, 32, 0, 1, 1, 0, 0x80, 250,
            // One interface: mass storage, SCSI transparent command set, Bulk-Only Transport.
            9, 4, 0, 0, 2, 0x08, 0x06, 0x50, 0,
            7, 5, kBulkInEndpoint, 0x02, uint8_t(kBulkMaxPacket), uint8_t(kBulkMaxPacket >> 8), 0,
            7, 5, kBulkOutEndpoint, 0x02, uint8_t(kBulkMaxPacket), uint8_t(kBulkMaxPacket >> 8), 0};
}

std::vector<uint8_t> BulkOnlyDevice::stringDescriptor(uint8_t index) const
{
    std::string text;
    switch (index) {
    case 0:
        return {4, 3, 0x09, 0x04}; // English (United States)
    case 1:
        text = "Varno";
        break;
    case 2:
        text = "Pellix";
        break;
    case 3:
        text = mSerialNumber;
        break;
    default:
        return {};
    }
    // The length byte holds 2 + 2 * characters: 126 characters give 254, while 127 would give 256
    // and wrap to 0.
    text.resize(std::min<size_t>(text.size(), 126));
    // "Varno" gives a length of 2 + 2 * 5 = 12. Each byte of the text then becomes one 16-bit unit
    // with a zero high byte.
    std::vector<uint8_t> d = {uint8_t(2 + 2 * text.size()), 3};
    for (char c : text)
        storeLE16(d, uint8_t(c));
    return d;
}

// Requests are sorted by the request type byte, which combines direction, class and recipient. A
// case that does not recognise its request breaks out to the stall at the end, which is how a
// device refuses a control request.
BulkOnlyDevice::Reply BulkOnlyDevice::control(uint8_t requestType, uint8_t request, uint16_t value,
                                              uint16_t index, uint16_t length, const uint8_t*, size_t)
{
    switch (requestType) {
    case 0x80:
        if (request == 0x06) { // GET_DESCRIPTOR
            const uint8_t type = uint8_t(value >> 8);
            std::vector<uint8_t> d;
            if (type == 1)
                d = deviceDescriptor();
            else if (type == 2 && (value & 0xFF) == 0)
                d = configurationDescriptor();
            else if (type == 3)
                d = stringDescriptor(uint8_t(value));
            else if (type == 6) // device qualifier: the same device at full speed
                d = {10, 6, 0x00, 0x02, 0, 0, 0, 64, 1, 0};
            // An empty vector stands for a descriptor this device does not have, such as an
            // unknown type or string index.
            if (d.empty())
                return stall();
            return withData(d, length);
        }
        if (request == 0x00) // GET_STATUS of the device: bus powered, no remote wakeup
            return withData({0, 0}, length);
        break;
    case 0x81:
        if (request == 0x00)
            return withData({0, 0}, length);
        break;
    case 0x82:
        if (request == 0x00) {
            const uint8_t endpoint = uint8_t(index);
            // Reports the halt flags themselves, so during reset recovery the host still reads 1
            // after a clear request that had no effect.
            const bool halted = (endpoint == kBulkInEndpoint && mHaltIn) || (endpoint == kBulkOutEndpoint && mHaltOut);
            return withData({uint8_t(halted ? 1 : 0), 0}, length);
        }
        break;
    case 0x02:
        if (request == 0x01 && value == 0) { // CLEAR_FEATURE(ENDPOINT_HALT)
            // After a command block that was not valid both endpoints stay halted until the
            // reset recovery: the host must not take the next bytes for a status.
            if (!mAwaitingResetRecovery) {
                if (uint8_t(index) == kBulkInEndpoint)
                    mHaltIn = false;
                else if (uint8_t(index) == kBulkOutEndpoint)
                    mHaltOut = false;
            }
            return withData({}, 0);
        }
        if (request == 0x03) // SET_FEATURE(ENDPOINT_HALT)
            return withData({}, 0);
        break;
    case 0x21:
        // Puts the state machine back to waiting for a command block, but leaves both halt flags
        // set. The host clears them afterwards with CLEAR_FEATURE, which takes effect again
        // because mAwaitingResetRecovery is now false.
        if (request == 0xFF && value == 0 && length == 0) { // Bulk-Only Mass Storage Reset
            mAwaitingResetRecovery = false;
            mPhase = Phase::Command;
            mData.clear();
            return withData({}, 0);
        }
        break;
    case 0xA1:
        // The answer is the highest unit number, not a count, so 0 means that just unit 0 exists.
        if (request == 0xFE && value == 0 && length == 1) // GET_MAX_LUN: one logical unit
            return withData({0}, length);
        break;
    case 0x00:
        if (request == 0x09 || request == 0x01 || request == 0x03) // configuration, features
            return withData({}, 0);
        break;
    default:
        break;
    }
    return stall();
}

// Takes one bulk-out packet, as a command block or as data depending on mPhase. The reply says
// whether the packet was accepted; the outcome of the command itself goes to the host later, in
// the status that bulkIn() builds.
BulkOnlyDevice::Reply BulkOnlyDevice::bulkOut(const uint8_t* data, size_t size)
{
    Reply taken;
    taken.status = usb_redir_success;
    if (mHaltOut)
        return stall();
    switch (mPhase) {
    case Phase::Command: {
        // The size is tested first, so a short or empty packet is not read. A command length of 1
        // to 16 keeps the copy below inside the 31 bytes received and inside mCdb.
        const bool valid = size == kCbwSize && VarnoSDK::loadLE32(data) == kCbwSignature &&
                           (data[13] & 0xF0) == 0 && (data[14] & 0x1F) >= 1 && (data[14] & 0x1F) <= 16;
        if (!valid) {
            // Both endpoints halt here, and CLEAR_FEATURE cannot release them until the mass
            // storage reset drops this flag.
            mAwaitingResetRecovery = true;
            mHaltIn = mHaltOut = true;
            return stall();
        }
        mTag = VarnoSDK::loadLE32(data + 4);
        mExpected = VarnoSDK::loadLE32(data + 8);
        mToHost = (data[12] & 0x80) != 0;
        mLun = data[13] & 0x0F;
        // Zeroed first so that a 6- or 10-byte command is not followed by bytes of the previous,
        // longer one.
        std::memset(mCdb, 0, sizeof mCdb);
        std::memcpy(mCdb, data + 15, data[14] & 0x1F);
        mData.clear();
        mDataOffset = 0;
        // The length comes from the host, so it is checked before any buffer is sized from it.
        // Exactly 32 MiB still passes.
        if (mExpected > kMaxCommandData) {
            // More than any command of this disk moves: refused as a phase error.
            enterStatus(kCswPhaseError, mExpected);
            (mToHost ? mHaltIn : mHaltOut) = true;
            return taken;
        }
        if (mLun != 0) {
            // The command is not run, so the whole announced length is the residue. The halt tells
            // a host about to move data that it must go straight to the status.
            enterStatus(kCswFailed, mExpected);
            if (mExpected > 0)
                (mToHost ? mHaltIn : mHaltOut) = true;
            return taken;
        }
        // Data for the device has to be complete before the drive sees the command. Commands
        // without data, and those that read, run at once.
        if (mExpected > 0 && !mToHost) {
            mData.reserve(mExpected);
            mPhase = Phase::DataOut;
            return taken;
        }
        execute();
        return taken;
    }
    case Phase::DataOut: {
        // What the host may still send. With 4096 bytes announced and 3584 received the room is
        // 512; a packet of 1024 would overrun and is refused whole.
        const size_t room = mExpected - mData.size();
        if (size > room) {
            // The host sends more than its own command block announced.
            enterStatus(kCswPhaseError, mExpected);
            mHaltOut = true;
            return stall();
        }
        mData.insert(mData.end(), data, data + size);
        // The command runs just when the announced count is reached. Until then bulkIn() leaves
        // the host's read requests waiting.
        if (mData.size() == mExpected)
            execute();
        return taken;
    }
    case Phase::DataIn:
    case Phase::Status:
        // Data out while the device has data or a status for the host: the host is out of step.
        mHaltOut = true;
        return stall();
    }
    return stall();
}

// Runs the command held in mCdb and chooses the next phase: DataIn when there are bytes to send,
// Status when there are none, and no change when the drive stays silent.
void BulkOnlyDevice::execute()
{
    const DataDirection direction = mExpected == 0 ? DataDirection::None
                                    : mToHost      ? DataDirection::FromDevice
                                                   : DataDirection::ToDevice;
    // The front gets a buffer of exactly mExpected bytes, zeroed so that nothing from an earlier
    // command remains in it.
    if (mToHost)
        mData.assign(mExpected, 0);
    // Unit 0 in the 8-byte form the front takes; bulkOut() has already refused the others.
    const uint8_t lun[8] = {};
    CdbAnswer answer = mFront.execute(lun, mCdb, direction, mData.empty() ? nullptr : mData.data(), mExpected, mSense);
    if (!answer.answered) {
        // From here bulkIn() answers nothing, so the host's requests hang until it cancels them.
        // The flag is looked at again when reset() asks the drive.
        mSilent = true;
        return;
    }
    // Keeps the resize within the buffer and the residue from wrapping below zero.
    answer.transferred = std::min(answer.transferred, mExpected);
    const uint8_t status = answer.status == VarnoScsiLib::kStatusGood ? kCswPassed : kCswFailed;
    if (mToHost && mExpected > 0) {
        // A host that expects 255 bytes and gets 36 has a residue of 219. The residue and the
        // status are stored now and sent once the data has gone out.
        mData.resize(answer.transferred);
        mDataOffset = 0;
        mResidue = mExpected - answer.transferred;
        mCswStatus = status;
        mPhase = Phase::DataIn;
        if (mData.empty()) {
            // Nothing to send for a host that expects data: the bulk-in endpoint stalls, the
            // host clears it and reads the status.
            mHaltIn = true;
            mPhase = Phase::Status;
        }
        return;
    }
    // What reaches this line is a command without data or one that wrote. A write of 4096 bytes
    // that took all of them leaves residue 0; one that took 1024 leaves 3072.
    enterStatus(status, mExpected - (mToHost ? 0 : answer.transferred));
}

void BulkOnlyDevice::enterStatus(uint8_t status, uint32_t residue)
{
    mCswStatus = status;
    mResidue = residue;
    mPhase = Phase::Status;
}

// Answers one bulk-in request of at most `length` data bytes. An empty optional means "not yet":
// the caller keeps the request queued and asks again after later packets.
std::optional<BulkOnlyDevice::Reply> BulkOnlyDevice::bulkIn(uint32_t length)
{
    if (mSilent)
        return std::nullopt;
    // A stall does not move the phase on, so the data or status is still there once the host has
    // cleared the halt.
    if (mHaltIn)
        return stall();
    Reply reply;
    reply.status = usb_redir_success;
    switch (mPhase) {
    case Phase::Command:
    case Phase::DataOut:
        return std::nullopt; // the request waits for a command to answer
    case Phase::DataIn: {
        // Large answers go out in pieces: 4096 bytes read with requests of 1024 take four calls,
        // with mDataOffset at 1024, 2048, 3072 and 4096.
        const size_t n = std::min<size_t>(length, mData.size() - mDataOffset);
        reply.data.assign(mData.begin() + long(mDataOffset), mData.begin() + long(mDataOffset + n));
        mDataOffset += n;
        // The last byte has gone, so the next request gets the status. If 512 of 4096 expected
        // bytes exist, a request for 4096 ends short by itself, while a request for 512 comes back
        // full and needs the halt to end the transfer.
        if (mDataOffset == mData.size()) {
            mPhase = Phase::Status;
            // Less data than the host expects ends with a short packet; a full one would leave
            // the host waiting for more, so the endpoint stalls instead.
            if (mResidue > 0 && n == length && n % kBulkMaxPacket == 0)
                mHaltIn = true;
        }
        return reply;
    }
    case Phase::Status: {
        std::vector<uint8_t> csw;
        csw.reserve(kCswSize);
        appendLE32(csw, kCswSignature);
        // The host matches the status to its command by this tag, so it is returned exactly as
        // received.
        appendLE32(csw, mTag);
        appendLE32(csw, mResidue);
        csw.push_back(mCswStatus);
        reply.data = std::move(csw);
        // A new command block is accepted only once the status has been handed over; until then
        // bulkOut() treats a packet as out of step.
        mPhase = Phase::Command;
        mData.clear();
        return reply;
    }
    }
    return std::nullopt;
}

// A bus reset goes further than the class reset in control(): it also clears both halts and the
// stored sense, and asks the drive again whether it is silent.
void BulkOnlyDevice::reset()
{
    mPhase = Phase::Command;
    mHaltIn = mHaltOut = false;
    mAwaitingResetRecovery = false;
    mSilent = mDrive->isSilent();
    mData.clear();
    mSense.clear();
}

// ---- usbredir -------------------------------------------------------------------------------

namespace {

UsbRedirTarget* self(void* priv)
{
    // startParser() stores the target in the parser's priv field, which comes back as the first
    // argument of each callback.
    return static_cast<UsbRedirTarget*>(priv);
}

// The parser calls every callback without checking: each one is set, most do nothing here.
void logNothing(void*, int, const char*) {}
int readCb(void* priv, uint8_t* data, int count) { return self(priv)->readSocket(data, count); }
int writeCb(void* priv, uint8_t* data, int count) { return self(priv)->writeSocket(data, count); }
void helloCb(void* priv, usb_redir_hello_header*) { self(priv)->onHello(); }
void deviceConnectCb(void*, usb_redir_device_connect_header*) {}
void deviceDisconnectCb(void*) {}
void resetCb(void* priv) { self(priv)->onReset(); }
void interfaceInfoCb(void*, usb_redir_interface_info_header*) {}
void epInfoCb(void*, usb_redir_ep_info_header*) {}
void setConfigurationCb(void* priv, uint64_t id, usb_redir_set_configuration_header* h)
{
    self(priv)->onSetConfiguration(id, h->configuration);
}
void getConfigurationCb(void* priv, uint64_t id) { self(priv)->onGetConfiguration(id); }
void configurationStatusCb(void*, uint64_t, usb_redir_configuration_status_header*) {}
void setAltSettingCb(void* priv, uint64_t id, usb_redir_set_alt_setting_header* h)
{
    self(priv)->onSetAltSetting(id, h->interface, h->alt);
}
void getAltSettingCb(void* priv, uint64_t id, usb_redir_get_alt_setting_header* h)
{
    self(priv)->onGetAltSetting(id, h->interface);
}
void altSettingStatusCb(void*, uint64_t, usb_redir_alt_setting_status_header*) {}
void startIsoCb(void*, uint64_t, usb_redir_start_iso_stream_header*) {}
void stopIsoCb(void*, uint64_t, usb_redir_stop_iso_stream_header*) {}
void isoStatusCb(void*, uint64_t, usb_redir_iso_stream_status_header*) {}
void startInterruptCb(void*, uint64_t, usb_redir_start_interrupt_receiving_header*) {}
void stopInterruptCb(void*, uint64_t, usb_redir_stop_interrupt_receiving_header*) {}
void interruptStatusCb(void*, uint64_t, usb_redir_interrupt_receiving_status_header*) {}
void allocStreamsCb(void*, uint64_t, usb_redir_alloc_bulk_streams_header*) {}
void freeStreamsCb(void*, uint64_t, usb_redir_free_bulk_streams_header*) {}
void streamsStatusCb(void*, uint64_t, usb_redir_bulk_streams_status_header*) {}
void cancelCb(void* priv, uint64_t id) { self(priv)->onCancel(id); }
void filterRejectCb(void*) {}
// The callback owns the rule array it is given and must free it, although the rules are not used.
void filterFilterCb(void*, usbredirfilter_rule* rules, int) { usbredirfilter_free(rules); }
void disconnectAckCb(void*) {}
void startBulkReceivingCb(void*, uint64_t, usb_redir_start_bulk_receiving_header*) {}
void stopBulkReceivingCb(void*, uint64_t, usb_redir_stop_bulk_receiving_header*) {}
void bulkReceivingStatusCb(void*, uint64_t, usb_redir_bulk_receiving_status_header*) {}
void controlCb(void* priv, uint64_t id, usb_redir_control_packet_header* h, uint8_t* data, int size)
{
    self(priv)->onControl(id, h, data, size);
}
void bulkCb(void* priv, uint64_t id, usb_redir_bulk_packet_header* h, uint8_t* data, int size)
{
    self(priv)->onBulk(id, h, data, size);
}
// Packets of kinds this device has no endpoint for: their data is given back.
void isoCb(void* priv, uint64_t, usb_redir_iso_packet_header*, uint8_t* data, int) { self(priv)->freeData(data); }
void interruptCb(void* priv, uint64_t, usb_redir_interrupt_packet_header*, uint8_t* data, int)
{
    self(priv)->freeData(data);
}
void bufferedBulkCb(void* priv, uint64_t, usb_redir_buffered_bulk_packet_header*, uint8_t* data, int)
{
    self(priv)->freeData(data);
}

// Whether the process at the other end of a Unix socket may reach the drive: the user who
// serves it, or root.
bool peerAllowed(int fd)
{
    // The kernel supplies these credentials for the connected peer; nothing the peer sends can
    // change them. If they cannot be read, the peer is refused.
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer)
        return false;
    return peer.uid == ::geteuid() || peer.uid == 0;
}

} // namespace

UsbRedirTarget::UsbRedirTarget(const spEmulatedDrive& drive, const UsbTargetSettings& settings)
    : mDrive(drive), mSettings(settings), mDevice(drive, settings.serialNumber)
{
    mStopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

UsbRedirTarget::~UsbRedirTarget()
{
    // The connection goes first, because its parser still points at this object.
    closeConnection();
    if (mListenFd >= 0)
        ::close(mListenFd);
    removeSocket();
    if (mStopFd >= 0)
        ::close(mStopFd);
}

bool UsbRedirTarget::listen(UsbListenError& error)
{
    error = UsbListenError();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string& path = mSettings.socketPath;
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The length test leaves room for the terminating zero. A path ending in "/" has an empty last
    // part and is refused with "." and "..", since the name must be that of a file in the folder.
    if (path.empty() || path.size() >= sizeof address.sun_path || path.find('\0') != std::string::npos ||
        name.empty() || name == "." || name == "..") {
        error.code = UsbListenError::BadPath;
        return false;
    }
    const auto fail = [&error](UsbListenError::Code code, int sysError) {
        error.code = code;
        error.sysError = sysError;
        return false;
    };

    // The folder is held by its descriptor from here on: the socket is made in it, given its
    // mode and removed from it through that descriptor, so that nothing a user renames or links
    // in under the folder's name afterwards is ever touched. It must be the serving user's
    // alone, or another user could swap what lies inside it.
    const int folder = mSettings.folderFd >= 0
                           ? ::fcntl(mSettings.folderFd, F_DUPFD_CLOEXEC, 0)
                           : ::open(slash == std::string::npos ? "."
                                    : slash == 0               ? "/"
                                                               : path.substr(0, slash).c_str(),
                                    O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return fail(UsbListenError::SystemError, errno);
    struct stat info;
    // Others may read or enter the folder but not write in it: mode 0755 passes, 0775 does not.
    if (::fstat(folder, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        ::close(folder);
        return fail(UsbListenError::UnsafeFolder, 0);
    }
    // bind() takes a path: the folder's own entry under /proc/self/fd names the folder held,
    // not whatever its name leads to by now.
    const std::string held = "/proc/self/fd/" + std::to_string(folder) + "/" + name;
    // The rewritten path can be longer than the configured one. A bare name of 100 characters
    // passes the first test, but with "/proc/self/fd/7/" before it has 116 and does not fit
    // Linux's 108-byte field.
    if (held.size() >= sizeof address.sun_path) {
        ::close(folder);
        return fail(UsbListenError::BadPath, 0);
    }
    std::memcpy(address.sun_path, held.c_str(), held.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        // Saved before the descriptor is closed, because close() may overwrite errno.
        const int sysError = errno;
        ::close(folder);
        return fail(UsbListenError::SystemError, sysError);
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        const int sysError = errno;
        ::close(fd);
        ::close(folder);
        return fail(UsbListenError::SystemError, sysError);
    }
    // From here removeSocket() can undo the bind, so later failures call it instead of closing the
    // folder themselves.
    mFolderFd = folder;
    mSocketName = name;
    mBound = true;
    if (mSettings.afterBind)
        mSettings.afterBind();
    // The mode is given to the socket file found in the held folder, never to a link: the
    // folder keeps others out from the start; the mode is the second fence.
    const int node = ::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    int sysError = node < 0 ? errno : 0;
    if (node >= 0) {
        struct stat socketInfo;
        // With O_PATH and O_NOFOLLOW a link is opened as the link itself, and this test rejects
        // it. The mode is then set through /proc, since fchmod() does not accept an O_PATH
        // descriptor.
        if (::fstat(node, &socketInfo) != 0 || !S_ISSOCK(socketInfo.st_mode))
            sysError = ENOTSOCK;
        else if (::chmod(("/proc/self/fd/" + std::to_string(node)).c_str(), 0600) != 0)
            sysError = errno;
        ::close(node);
    }
    // Done after the mode is set: until this call the socket refuses connections, so nobody gets
    // in while the file has its first mode.
    if (sysError == 0 && ::listen(fd, 4) != 0)
        sysError = errno;
    if (sysError != 0) {
        ::close(fd);
        removeSocket();
        return fail(UsbListenError::SystemError, sysError);
    }
    mListenFd = fd;
    return true;
}

// May be called repeatedly: serve() and the destructor both do so, and the two reset fields make
// the later call do nothing. The entry is removed relative to the held folder, whatever its path
// means by then.
void UsbRedirTarget::removeSocket()
{
    if (mBound)
        ::unlinkat(mFolderFd, mSocketName.c_str(), 0);
    mBound = false;
    if (mFolderFd >= 0)
        ::close(mFolderFd);
    mFolderFd = -1;
}

void UsbRedirTarget::stop()
{
    // The eventfd is not read anywhere here, so it stays readable and a stop requested before
    // serve() still ends it. A failed write can be ignored when the counter is full, as the
    // descriptor is readable then too.
    const uint64_t one = 1;
    if (mStopFd >= 0)
        (void)!::write(mStopFd, &one, sizeof one);
}

// Builds a fresh parser for each connection, since it holds half-read packets and queued output of
// one stream. Returns false when the parser cannot be created.
bool UsbRedirTarget::startParser()
{
    mParser = usbredirparser_create();
    if (!mParser)
        return false;
    usbredirparser* p = mParser;
    p->priv = this;
    p->log_func = logNothing;
    p->read_func = readCb;
    p->write_func = writeCb;
    p->device_connect_func = deviceConnectCb;
    p->device_disconnect_func = deviceDisconnectCb;
    p->reset_func = resetCb;
    p->interface_info_func = interfaceInfoCb;
    p->ep_info_func = epInfoCb;
    p->set_configuration_func = setConfigurationCb;
    p->get_configuration_func = getConfigurationCb;
    p->configuration_status_func = configurationStatusCb;
    p->set_alt_setting_func = setAltSettingCb;
    p->get_alt_setting_func = getAltSettingCb;
    p->alt_setting_status_func = altSettingStatusCb;
    p->start_iso_stream_func = startIsoCb;
    p->stop_iso_stream_func = stopIsoCb;
    p->iso_stream_status_func = isoStatusCb;
    p->start_interrupt_receiving_func = startInterruptCb;
    p->stop_interrupt_receiving_func = stopInterruptCb;
    p->interrupt_receiving_status_func = interruptStatusCb;
    p->alloc_bulk_streams_func = allocStreamsCb;
    p->free_bulk_streams_func = freeStreamsCb;
    p->bulk_streams_status_func = streamsStatusCb;
    p->cancel_data_packet_func = cancelCb;
    p->control_packet_func = controlCb;
    p->bulk_packet_func = bulkCb;
    p->iso_packet_func = isoCb;
    p->interrupt_packet_func = interruptCb;
    p->alloc_lock_func = nullptr; // one thread: no locking
    p->lock_func = nullptr;
    p->unlock_func = nullptr;
    p->free_lock_func = nullptr;
    p->hello_func = helloCb;
    p->filter_reject_func = filterRejectCb;
    p->filter_filter_func = filterFilterCb;
    p->device_disconnect_ack_func = disconnectAckCb;
    p->start_bulk_receiving_func = startBulkReceivingCb;
    p->stop_bulk_receiving_func = stopBulkReceivingCb;
    p->bulk_receiving_status_func = bulkReceivingStatusCb;
    p->buffered_bulk_packet_func = bufferedBulkCb;
    uint32_t caps[USB_REDIR_CAPS_SIZE] = {};
    // QEMU's xHCI takes the device only with these three.
    usbredirparser_caps_set_cap(caps, usb_redir_cap_ep_info_max_packet_size);
    usbredirparser_caps_set_cap(caps, usb_redir_cap_64bits_ids);
    // Without this capability a bulk length has 16 bits; with it, the length_high halves used in
    // onBulk() and sendBulk() count.
    usbredirparser_caps_set_cap(caps, usb_redir_cap_32bits_bulk_length);
    usbredirparser_caps_set_cap(caps, usb_redir_cap_connect_device_version);
    // The flag marks this end as the one that has the device. Initialising also queues the hello
    // packet, so run() has something to write before the peer has sent anything.
    usbredirparser_init(p, "pellix-emulator", caps, USB_REDIR_CAPS_SIZE, usbredirparser_fl_usb_host);
    return true;
}

// Callable in any state, even with no connection. mReplugAt is left alone, so a drive that was
// pulled out still returns on time for the next guest. Waiting requests are dropped because their
// ids belong to the old stream.
void UsbRedirTarget::closeConnection()
{
    if (mParser) {
        usbredirparser_destroy(mParser);
        mParser = nullptr;
    }
    if (mConnectionFd >= 0) {
        ::close(mConnectionFd);
        mConnectionFd = -1;
    }
    mHelloSeen = false;
    mConnected = false;
    mConnectionBroken = false;
    mPendingIn.clear();
}

void UsbRedirTarget::freeData(uint8_t* data)
{
    if (data)
        usbredirparser_free_packet_data(mParser, data);
}

// The parser takes 0 as "nothing now, try later" and a negative value as an error. recv() returns
// 0 at end of stream, so that case must not be passed on as it is.
int UsbRedirTarget::readSocket(uint8_t* data, int count)
{
    const ssize_t n = ::recv(mConnectionFd, data, size_t(count), MSG_DONTWAIT);
    if (n > 0)
        return int(n);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return 0;
    // Just noted here: this runs inside usbredirparser_do_read(), and closing the connection now
    // would destroy the parser under its own call. run() closes it afterwards.
    mConnectionBroken = true; // closed by the peer, or failed
    return -1;
}

int UsbRedirTarget::writeSocket(const uint8_t* data, int count)
{
    // A partial count is passed back, and the parser keeps the rest for the next round.
    // MSG_NOSIGNAL turns a vanished peer into an error instead of a SIGPIPE that would end the
    // process.
    const ssize_t n = ::send(mConnectionFd, data, size_t(count), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0)
        return int(n);
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return 0;
    mConnectionBroken = true;
    return -1;
}

// Called when the guest's hello arrives, or on replug if the hello was seen before. Either way the
// device starts afresh, without old requests or a half-finished command.
void UsbRedirTarget::announce()
{
    // What a guest needs before the device: its interface, its endpoints, then the device.
    usb_redir_interface_info_header interfaces;
    std::memset(&interfaces, 0, sizeof interfaces);
    interfaces.interface_count = 1;
    interfaces.interface_class[0] = 0x08;
    interfaces.interface_subclass[0] = 0x06;
    interfaces.interface_protocol[0] = 0x50;
    usbredirparser_send_interface_info(mParser, &interfaces);

    usb_redir_ep_info_header endpoints;
    std::memset(&endpoints, 0, sizeof endpoints);
    // Marks all 32 slots as unused before the control and bulk endpoints are filled in.
    std::memset(endpoints.type, usb_redir_type_invalid, sizeof endpoints.type);
    // Outgoing endpoints use slots 0 to 15 and incoming ones 16 to 31: 0x02 maps to 2, and 0x81 to
    // 16 | 1 = 17.
    auto slot = [](uint8_t ep) { return ((ep & 0x80) >> 3) | (ep & 0x0F); };
    endpoints.type[0] = endpoints.type[16] = usb_redir_type_control;
    endpoints.max_packet_size[0] = endpoints.max_packet_size[16] = 64;
    for (uint8_t ep : {kBulkInEndpoint, kBulkOutEndpoint}) {
        endpoints.type[slot(ep)] = usb_redir_type_bulk;
        endpoints.max_packet_size[slot(ep)] = kBulkMaxPacket;
    }
    usbredirparser_send_ep_info(mParser, &endpoints);

    usb_redir_device_connect_header device;
    std::memset(&device, 0, sizeof device);
    device.speed = usb_redir_speed_high;
    device.vendor_id = kUsbVendorId;
    device.product_id = kUsbProductId;
    device.device_version_bcd = 0x0100;
    usbredirparser_send_device_connect(mParser, &device);
    mConnected = true;
    mPendingIn.clear();
    mDevice.reset();
}

void UsbRedirTarget::onHello()
{
    mHelloSeen = true;
    // With the drive pulled out the guest is told of no device yet; run() announces it when the
    // replug time comes, which is why mHelloSeen is recorded.
    if (!mDrive->isUnplugged())
        announce();
}

void UsbRedirTarget::onReset()
{
    mDevice.reset();
}

void UsbRedirTarget::onSetConfiguration(uint64_t id, uint8_t configuration)
{
    usb_redir_configuration_status_header status{};
    // Accepts 0, which means unconfigured, and 1, the sole configuration. After a refusal the
    // reply still carries the value in force.
    status.status = configuration <= 1 ? usb_redir_success : usb_redir_stall;
    if (configuration <= 1)
        mConfiguration = configuration;
    status.configuration = mConfiguration;
    usbredirparser_send_configuration_status(mParser, id, &status);
}

void UsbRedirTarget::onGetConfiguration(uint64_t id)
{
    usb_redir_configuration_status_header status{};
    status.status = usb_redir_success;
    status.configuration = mConfiguration;
    usbredirparser_send_configuration_status(mParser, id, &status);
}

void UsbRedirTarget::onSetAltSetting(uint64_t id, uint8_t interface, uint8_t alt)
{
    usb_redir_alt_setting_status_header status{};
    // The one interface has the single setting 0, so there is nothing to store and the reply
    // reports 0.
    status.status = interface == 0 && alt == 0 ? usb_redir_success : usb_redir_inval;
    status.interface = interface;
    status.alt = 0;
    usbredirparser_send_alt_setting_status(mParser, id, &status);
}

void UsbRedirTarget::onGetAltSetting(uint64_t id, uint8_t interface)
{
    usb_redir_alt_setting_status_header status{};
    status.status = interface == 0 ? usb_redir_success : usb_redir_inval;
    status.interface = interface;
    status.alt = 0;
    usbredirparser_send_alt_setting_status(mParser, id, &status);
}

void UsbRedirTarget::sendBulk(uint64_t id, uint8_t endpoint, uint8_t status, const std::vector<uint8_t>& data)
{
    usb_redir_bulk_packet_header header{};
    header.endpoint = endpoint;
    header.status = status;
    // The length travels in two halves: 70000 bytes give a low half of 4464 and a high half of 1,
    // as 65536 + 4464 = 70000.
    header.length = uint16_t(data.size());
    header.length_high = uint16_t(data.size() >> 16);
    usbredirparser_send_bulk_packet(mParser, id, &header,
                                    data.empty() ? nullptr : const_cast<uint8_t*>(data.data()),
                                    int(data.size()));
}

// An id that is not in the queue was answered already, so nothing is sent for it and the guest
// does not get two replies.
void UsbRedirTarget::onCancel(uint64_t id)
{
    for (auto it = mPendingIn.begin(); it != mPendingIn.end(); ++it) {
        if (it->id == id) {
            // Copied because erasing the entry invalidates the iterator.
            const PendingIn cancelled = *it;
            mPendingIn.erase(it);
            sendBulk(cancelled.id, cancelled.endpoint, usb_redir_cancelled, {});
            return;
        }
    }
}

void UsbRedirTarget::onControl(uint64_t id, const void* header, const uint8_t* data, int size)
{
    // The reply starts as a copy of the request, so the fields not changed below go back as they
    // came.
    usb_redir_control_packet_header reply = *static_cast<const usb_redir_control_packet_header*>(header);
    const BulkOnlyDevice::Reply answer =
        mDevice.control(reply.requesttype, reply.request, reply.value, reply.index, reply.length,
                        data, size_t(std::max(size, 0)));
    if (data)
        usbredirparser_free_packet_data(mParser, const_cast<uint8_t*>(data));
    reply.status = answer.status;
    const bool toHost = (reply.requesttype & 0x80) != 0;
    // Towards the host the length is what is really sent, which may be less than was asked.
    // Towards the device it is the accepted count: the full length on success, 0 after a stall.
    reply.length = toHost ? uint16_t(answer.data.size()) : (answer.status == usb_redir_success ? reply.length : 0);
    usbredirparser_send_control_packet(mParser, id, &reply,
                                       toHost && !answer.data.empty() ? const_cast<uint8_t*>(answer.data.data()) : nullptr,
                                       toHost ? int(answer.data.size()) : 0);
    pump();
}

// A bulk-out packet is answered at once; a bulk-in request is queued and answered by pump(). The
// packet data belongs to this method, so each path frees it.
void UsbRedirTarget::onBulk(uint64_t id, const void* header, const uint8_t* data, int size)
{
    const auto* bulk = static_cast<const usb_redir_bulk_packet_header*>(header);
    const uint32_t length = uint32_t(bulk->length) | uint32_t(bulk->length_high) << 16;
    const uint8_t endpoint = bulk->endpoint;
    if (!mConnected) {
        // Sent before the guest learnt that the device was gone: nothing answers it.
        if (data)
            usbredirparser_free_packet_data(mParser, const_cast<uint8_t*>(data));
        sendBulk(id, endpoint, usb_redir_ioerror, {});
        return;
    }
    if (endpoint & 0x80) {
        if (data)
            usbredirparser_free_packet_data(mParser, const_cast<uint8_t*>(data));
        if (endpoint != kBulkInEndpoint) {
            sendBulk(id, endpoint, usb_redir_inval, {});
            return;
        }
        // Queued even when an answer is ready, so that requests are served strictly in the order
        // they came.
        mPendingIn.push_back({id, endpoint, length});
        pump();
        return;
    }
    if (endpoint != kBulkOutEndpoint) {
        if (data)
            usbredirparser_free_packet_data(mParser, const_cast<uint8_t*>(data));
        sendBulk(id, endpoint, usb_redir_inval, {});
        return;
    }
    // The data is freed after this call and not before, because the device reads it during the
    // call.
    const BulkOnlyDevice::Reply answer = mDevice.bulkOut(data, size_t(std::max(size, 0)));
    if (data)
        usbredirparser_free_packet_data(mParser, const_cast<uint8_t*>(data));
    usb_redir_bulk_packet_header reply = *bulk;
    reply.status = answer.status;
    // A packet is taken whole or not at all, so the count is either its full size or 0.
    const uint32_t taken = answer.status == usb_redir_success ? uint32_t(std::max(size, 0)) : 0;
    reply.length = uint16_t(taken);
    reply.length_high = uint16_t(taken >> 16);
    usbredirparser_send_bulk_packet(mParser, id, &reply, nullptr, 0);
    // Must come before pump(): if the command made the drive unplug, the waiting reads have to
    // vanish with the device instead of being answered.
    afterCommand();
    pump();
}

void UsbRedirTarget::afterCommand()
{
    if (!mConnected || !mDrive->isUnplugged())
        return;
    // Pulled out: the guest sees the device vanish with whatever it was waiting for.
    usbredirparser_send_device_disconnect(mParser);
    mConnected = false;
    mPendingIn.clear();
    // With 0 no timer is set, and the device stays away as far as this loop is concerned.
    const uint64_t replugMs = mDrive->faultPlan().replugAfterMs;
    if (replugMs != 0)
        mReplugAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(replugMs);
}

void UsbRedirTarget::pump()
{
    // One command can satisfy several waiting requests, for instance the first with data and the
    // second with the status. The loop ends at the first request the device cannot answer yet.
    while (mConnected && !mPendingIn.empty()) {
        const PendingIn request = mPendingIn.front();
        const std::optional<BulkOnlyDevice::Reply> answer = mDevice.bulkIn(request.length);
        if (!answer)
            return;
        // Removed only after an answer exists; until then the request keeps its place at the
        // front.
        mPendingIn.pop_front();
        sendBulk(request.id, request.endpoint, answer->status, answer->data);
    }
}

// Takes over the descriptor, replacing any current connection, and closes it if the parser cannot
// be created. mAccepted counts such a failure too.
bool UsbRedirTarget::adopt(int fd)
{
    closeConnection();
    mConnectionFd = fd;
    ++mAccepted;
    if (startParser())
        return true;
    closeConnection();
    return false;
}

// Serves one connection handed in by the caller, without a listening socket. The descriptor is
// closed on return.
void UsbRedirTarget::serveConnection(int fd)
{
    if (adopt(fd))
        run(-1, false);
    closeConnection();
}

// Blocks until a stop. Afterwards the listening socket is closed and its file removed, so a second
// call returns false unless listen() succeeds again.
bool UsbRedirTarget::serve(int wakeFd)
{
    if (mListenFd < 0)
        return false;
    run(wakeFd, true);
    closeConnection();
    if (mListenFd >= 0) {
        ::close(mListenFd);
        mListenFd = -1;
    }
    removeSocket();
    return true;
}

// The event loop behind serve() and serveConnection(). Each round waits, then handles a stop, a
// due replug, a new connection, and the current connection's input and output, in that order.
void UsbRedirTarget::run(int wakeFd, bool listening)
{
    for (;;) {
        if (!listening && mConnectionFd < 0)
            return;
        // Room for the most there can be: stop, wake, listening and connection. The later
        // positions shift when wakeFd or the listener is absent, so their indexes are recorded as
        // the array fills.
        pollfd fds[4];
        nfds_t count = 0;
        fds[count++] = {mStopFd, POLLIN, 0};
        if (wakeFd >= 0)
            fds[count++] = {wakeFd, POLLIN, 0};
        const nfds_t listenSlot = count;
        if (listening)
            fds[count++] = {mListenFd, POLLIN, 0};
        const nfds_t connectionSlot = count;
        if (mConnectionFd >= 0) {
            short events = POLLIN;
            // Asked for only while output is queued; a socket with free buffer space is writable
            // nearly all the time, and poll() would return at once in each round.
            if (mParser && usbredirparser_has_data_to_write(mParser))
                events |= POLLOUT;
            fds[count++] = {mConnectionFd, events, 0};
        }
        int timeout = -1;
        // Wakes the loop when the drive is due back even if no descriptor stirs. A time already
        // past gives 0 rather than a negative value, which poll() would take as "wait for ever".
        if (mReplugAt) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*mReplugAt - std::chrono::steady_clock::now());
            timeout = int(std::max<int64_t>(0, left.count()));
        }
        const int ready = ::poll(fds, count, timeout);
        // An interrupted wait goes on with the zeroed event fields, so the round handles just the
        // timer and queued output.
        if (ready < 0 && errno != EINTR)
            return;
        if ((fds[0].revents & POLLIN) || (wakeFd >= 0 && (fds[1].revents & POLLIN)))
            return;

        if (mReplugAt && std::chrono::steady_clock::now() >= *mReplugAt) {
            mReplugAt.reset();
            mDrive->replug();
            // A peer whose hello has not arrived yet is not told here; onHello() does it when the
            // packet comes.
            if (mParser && mHelloSeen)
                announce();
        }
        if (listening && (fds[listenSlot].revents & POLLIN)) {
            const int fd = ::accept4(mListenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0 && !peerAllowed(fd)) {
                ::close(fd); // another user's process: it never reaches the drive
            } else if (fd >= 0) {
                // One guest at a time: a reconnecting QEMU replaces the connection it lost.
                (void)adopt(fd);
                continue; // the new connection is polled from the next round
            }
        }
        if (mConnectionFd >= 0 && count > connectionSlot) {
            const short revents = fds[connectionSlot].revents;
            // A hangup or error is also followed by a read, so that bytes sent before the close
            // are still taken and recv() then reports the end.
            if (revents & (POLLIN | POLLHUP | POLLERR))
                if (usbredirparser_do_read(mParser) == usbredirparser_read_io_error)
                    mConnectionBroken = true;
        }
        // Replies queued by the read above go out in this same round. What the socket does not
        // take stays queued, and the next round polls for POLLOUT.
        if (mParser && usbredirparser_has_data_to_write(mParser))
            if (usbredirparser_do_write(mParser) == usbredirparser_write_io_error)
                mConnectionBroken = true;
        // The one place where a broken connection is dropped, after the parser calls have
        // returned. A listening loop then waits for the next guest; otherwise the next round
        // returns.
        if (mConnectionBroken)
            closeConnection();
    }
}

} // namespace VarnoEmulator
