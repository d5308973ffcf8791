#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "emulator/EmulatedDrive.h"
#include "emulator/iscsi/ScsiFront.h"

struct usbredirparser;

// An emulated Pellix drive as a USB 2.0 high-speed mass-storage device (SCSI transparent,
// Bulk-Only Transport), handed to a virtual machine over the usbredir protocol: the program on
// the host side of QEMU's usb-redir device ("usb-host" role). The guest's own xHCI, usbcore and
// usb-storage drivers then reach the drive as they reach a real Pellix disk.
namespace VarnoEmulator {

struct UsbTargetSettings {
    // The Unix socket QEMU's usb-redir chardev connects to. It is made with mode 0600 and should
    // lie in a folder only its owner can reach: whoever connects can rewrite the image. A
    // connecting process of another user (root aside) is closed at once.
    std::string socketPath;
    // The folder socketPath lies in, when the caller holds it open (a descriptor the target
    // duplicates); -1: the target opens the folder itself. Either way it must belong to the
    // serving user and be writable by nobody else, and the socket is made, given its mode and
    // removed through the folder's descriptor, never through its name.
    int folderFd = -1;
    // For tests: called once the socket is bound, before its mode is set.
    std::function<void()> afterBind;
    // The serial number string of the USB device: the disk's unique ID on the host.
    std::string serialNumber = "PLXUSB0001";
};

// Why the target could not start listening.
struct UsbListenError {
    // UnsafeFolder: the socket's folder belongs to another user, or others may change it.
    enum Code { None = 0, BadPath, SystemError, UnsafeFolder };
    Code code = None;
    int sysError = 0;
};

// The USB identity: Varno's vendor and the Pellix product.
constexpr uint16_t kUsbVendorId = 0x2C7A;
constexpr uint16_t kUsbProductId = 0x0150;
constexpr uint8_t kBulkInEndpoint = 0x81;
constexpr uint8_t kBulkOutEndpoint = 0x02;
constexpr uint16_t kBulkMaxPacket = 512;

// The Bulk-Only Transport of one USB device, independent of how packets travel: command blocks
// and data from the host's bulk-out endpoint, data and status for its bulk-in requests, the
// control requests of endpoint 0, and the fault plan's unplug and silence.
class BulkOnlyDevice {
public:
    BulkOnlyDevice(const spEmulatedDrive& drive, const std::string& serialNumber);

    struct Reply {
        uint8_t status = 0; // usbredir status: success, stall, ...
        std::vector<uint8_t> data;
    };

    // A control transfer on endpoint 0 (setup fields and, for host-to-device, its data).
    Reply control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                  uint16_t length, const uint8_t* data, size_t size);
    // A bulk-out packet; the reply's data is empty, its status says whether it was taken.
    Reply bulkOut(const uint8_t* data, size_t size);
    // A bulk-in request for up to `length` bytes: an answer now, or nothing while the device
    // has nothing to send yet (the request waits) or has fallen silent.
    std::optional<Reply> bulkIn(uint32_t length);
    // Port reset or a new connection: the transport starts over, halts cleared.
    void reset();

    // True once the drive behind it has gone (the fault plan's unplug).
    bool unplugged() const { return mDrive->isUnplugged(); }

    // Descriptors, for tests.
    static std::vector<uint8_t> deviceDescriptor();
    static std::vector<uint8_t> configurationDescriptor();

private:
    enum class Phase { Command, DataOut, DataIn, Status };

    void execute();
    void enterStatus(uint8_t status, uint32_t residue);
    std::vector<uint8_t> stringDescriptor(uint8_t index) const;

    spEmulatedDrive mDrive;
    Iscsi::ScsiFront mFront;
    SenseNexus mSense; // the host's path: usb-storage asks for a failed command's sense next
    std::string mSerialNumber;
    Phase mPhase = Phase::Command;
    bool mHaltIn = false;
    bool mHaltOut = false;
    bool mAwaitingResetRecovery = false; // after a command block that was not valid
    bool mSilent = false;
    uint32_t mTag = 0;
    uint32_t mExpected = 0; // dCBWDataTransferLength
    bool mToHost = false;
    uint8_t mCdb[16] = {};
    uint8_t mLun = 0;
    std::vector<uint8_t> mData;
    size_t mDataOffset = 0;
    uint32_t mResidue = 0;
    uint8_t mCswStatus = 0;
};

class UsbRedirTarget {
public:
    UsbRedirTarget(const spEmulatedDrive& drive, const UsbTargetSettings& settings);
    ~UsbRedirTarget();

    UsbRedirTarget(const UsbRedirTarget&) = delete;
    UsbRedirTarget& operator=(const UsbRedirTarget&) = delete;

    // Binds and listens. False with the reason when the path does not fit a Unix socket
    // address, its folder is not the serving user's alone, or the socket cannot be bound (a
    // file of that name exists already, say).
    [[nodiscard]] bool listen(UsbListenError& error);

    // Serves one virtual machine's connection at a time (a new one replaces the previous),
    // until stop() is called or `wakeFd` (when not -1) becomes readable; then closes everything.
    // False when listen() has not succeeded.
    [[nodiscard]] bool serve(int wakeFd = -1);

    // Serves one stream already connected (the fuzz target's), without listening, until it ends
    // or stop() is called. The descriptor is the target's from then on and closed by it.
    void serveConnection(int fd);

    // Asks serve() to return. Safe from any thread and from a signal handler.
    void stop();

    // Connections accepted so far; refused ones (another user's) are not counted.
    uint64_t acceptedConnections() const { return mAccepted.load(); }

    // The parser's callbacks, on serve()'s thread.
    void onHello();
    void onReset();
    void onSetConfiguration(uint64_t id, uint8_t configuration);
    void onGetConfiguration(uint64_t id);
    void onSetAltSetting(uint64_t id, uint8_t interface, uint8_t alt);
    void onGetAltSetting(uint64_t id, uint8_t interface);
    void onCancel(uint64_t id);
    void onControl(uint64_t id, const void* header, const uint8_t* data, int size);
    void onBulk(uint64_t id, const void* header, const uint8_t* data, int size);
    [[nodiscard]] int readSocket(uint8_t* data, int count);
    void freeData(uint8_t* data);
    [[nodiscard]] int writeSocket(const uint8_t* data, int count);

private:
    struct PendingIn {
        uint64_t id;
        uint8_t endpoint;
        uint32_t length;
    };

    [[nodiscard]] bool startParser();
    [[nodiscard]] bool adopt(int fd);
    void run(int wakeFd, bool listening);
    void closeConnection();
    // Removes the socket file from the held folder, if this target made it, and lets the folder go.
    void removeSocket();
    void announce();
    void pump();
    void afterCommand();
    void sendBulk(uint64_t id, uint8_t endpoint, uint8_t status, const std::vector<uint8_t>& data);

    spEmulatedDrive mDrive;
    UsbTargetSettings mSettings;
    BulkOnlyDevice mDevice;
    int mListenFd = -1;
    int mStopFd = -1;
    int mConnectionFd = -1;
    bool mConnectionBroken = false;
    bool mBound = false; // the socket file is ours to remove
    int mFolderFd = -1;  // the socket's folder, held from listen() on
    std::string mSocketName;
    usbredirparser* mParser = nullptr;
    bool mHelloSeen = false;
    bool mConnected = false; // the device is plugged in on the guest's side
    uint8_t mConfiguration = 0;
    std::deque<PendingIn> mPendingIn;
    std::optional<std::chrono::steady_clock::time_point> mReplugAt;
    std::atomic<uint64_t> mAccepted{0};
};

} // namespace VarnoEmulator
