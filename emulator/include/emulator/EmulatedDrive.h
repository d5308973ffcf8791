#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "iodevice/FileIODevice.h"
#include "scsilib/ScsiRecords.h"
#include "sdk/smartpointer"

namespace VarnoEmulator {

// The longest transfer one command may carry on the emulated path to the drive, as usb-storage
// allows a USB 2.0 high-speed disk (120 KiB); a longer command is refused before it reaches the
// drive.
constexpr uint64_t kDefaultMaxTransferLength = 120 * 1024;

// Faults a test can make the drive show, and the limits of the path to it. Command numbers
// count from 1, over the commands that reach the drive since the plan was set.
struct FaultPlan {
    uint64_t failCommand = 0;            // the Nth command fails (CHECK CONDITION); 0: none
    uint8_t failOpcode = 0;              // with failOpcodeOccurrence: the Nth command with
    uint64_t failOpcodeOccurrence = 0;   //   this opcode fails; 0: none
    uint8_t failSenseKey = 0x04;         // the sense those failures answer with: HARDWARE
    uint8_t failAsc = 0x44;              //   ERROR, INTERNAL TARGET FAILURE unless said
    uint8_t failAscq = 0x00;             //   otherwise (a kernel may retry that one itself)
    std::optional<uint64_t> unplugAfter; // after N commands the drive is gone: every later
                                         //   open and command fails
    uint64_t replugAfterMs = 0;          // with unplugAfter: a front that can show it (USB)
                                         //   plugs the drive back in after this many ms; 0: never
    std::optional<uint64_t> stopAnsweringAfter; // after N commands the drive answers nothing
    uint8_t unplugOpcode = 0;            // with unplugOpcodeOccurrence: the drive is pulled out
    uint64_t unplugOpcodeOccurrence = 0; //   as the Nth command with this opcode arrives; 0: none
    uint8_t silentOpcode = 0;            // with silentOpcodeOccurrence: the drive stops answering
    uint64_t silentOpcodeOccurrence = 0; //   at the Nth command with this opcode; 0: none
    uint64_t maxTransferLength = kDefaultMaxTransferLength; // bytes per command on the path;
                                                            //   0: no limit
    bool shortAnswers = false;           // data commands move only half their length
    bool corruptReadData = false;        // read answers come back with one byte changed
    uint64_t dropWrite = 0;              // the Nth data write (WRITE(10) or WRITE V) is
                                         //   acknowledged and never stored; 0: none
    bool refuseRawMode = false;          // switching raw mode on is refused
    uint64_t bandwidth = 0;              // bytes per second through the bus, read and
                                         //   written bytes on one budget
                                         //   (PELLIX_EMULATE_RATE); 0: unlimited
    uint64_t delayMs = 0;                // every command is held this long before it is taken
                                         //   up: a disk slow to answer (at most 10 minutes)
    uint64_t writeRate = 0;              // bytes per second the drive writes to its medium;
                                         //   0: unlimited. Writes wait for room in the drive's
                                         //   write cache (kWriteCacheSize); reads are not held
                                         //   back
};

// What the drive and its connections have seen.
struct DriveCounters {
    uint64_t connectionsOpened = 0;
    uint64_t connectionsRefused = 0; // opens of an unplugged drive
    uint64_t connectionsClosed = 0;
    uint64_t registrations = 0;
    uint64_t releases = 0;
    uint64_t commands = 0;        // commands that reached the drive
    uint64_t refusedCommands = 0; // commands a connection refused (opcode not registered, bad record)
    uint64_t unansweredCommands = 0; // commands that met a silent drive: each costs the host a timeout
    std::map<uint8_t, uint64_t> commandsByOpcode;
    uint64_t bytesRead = 0;
    uint64_t bytesWritten = 0;
    uint32_t longestTransfer = 0; // the most bytes one command that reached the drive carried
    std::chrono::nanoseconds busTime{0}; // bus time the transfers were given (bandwidth)
};

// The answer to one command.
struct CdbAnswer {
    uint8_t status = VarnoScsiLib::kStatusGood;
    uint8_t sense[VarnoScsiLib::kSenseSize] = {};
    uint32_t transferred = 0; // bytes moved
    bool answered = true;     // false: the drive never answers this command (nor any later one)
};

enum class DataDirection { None, FromDevice, ToDevice };

class SenseNexus;

// The Pellix disk's firmware over a disk image file. In standard mode the disk shows its data
// partition (the partition with the highest first block); in raw mode the vendor capacity,
// read and write commands address the whole image. Thread-safe: commands are served one at a
// time, as a bus would.
class EmulatedDrive {
public:
    EmulatedDrive(const std::string& imagePath, const std::string& serialNumber);
    ~EmulatedDrive();

    // The serial number (and so the unique ID) an image's emulated disk carries: "PLXEMU" and 14
    // hexadecimal digits of the digest of the image's canonical path. The same image file has the
    // same one in every run and whatever else is attached; two image files have two, so that the
    // history of operations never takes one image for another.
    static std::string serialFor(const std::string& imagePath);

    EmulatedDrive(const EmulatedDrive&) = delete;
    EmulatedDrive& operator=(const EmulatedDrive&) = delete;

    // Opens the image read-write. False with the system error (EINVAL for an image smaller than
    // one block) when it cannot be used.
    [[nodiscard]] bool attach(int& sysError);

    // Executes one CDB with `length` bytes of data moving in `direction` (to or from `data`).
    // This is the whole firmware; the connection and any other transport sit on top of it.
    // The command comes from the host's own connections (one path for all of them, as the
    // kernel's sg nodes of one disk are).
    CdbAnswer executeCdb(const uint8_t* cdb, size_t cdbLength, DataDirection direction,
                         uint8_t* data, uint32_t length);
    // The same from the initiator whose path is `nexus`: a CHECK CONDITION's sense stays there
    // for that path's REQUEST SENSE. REQUEST SENSE is the path's own business: it reaches no
    // command count and no fault of the plan, so that a plan hits the same command whether
    // the sense travels with the status or is asked for after it.
    CdbAnswer executeCdb(const uint8_t* cdb, size_t cdbLength, DataDirection direction,
                         uint8_t* data, uint32_t length, SenseNexus& nexus);

    // The extension's side: a connection is opened (false when unplugged), registers, releases
    // and closes; refused commands are counted here too.
    [[nodiscard]] bool noteConnectionOpened();
    void noteConnectionClosed();
    void noteRegistration();
    void noteRelease();
    void noteRefusedCommand();

    void setFaultPlan(const FaultPlan& plan);
    FaultPlan faultPlan() const;
    DriveCounters counters() const;
    void resetCounters();

    bool isUnplugged() const;
    // True once the drive has stopped answering (FaultPlan::stopAnsweringAfter).
    bool isSilent() const;
    // Plugs the drive back in: raw mode off, as after power-up, answering again.
    void replug();
    // Pulls the drive out: every later open and command fails as on a drive that is gone.
    void unplug();

    bool rawMode() const;
    uint8_t cartridge() const;
    uint8_t volumeState() const;

    const std::string& imagePath() const { return mImagePath; }
    const std::string& serialNumber() const { return mSerialNumber; }
    // Blocks of the whole image.
    uint64_t rawBlocks() const;
    // The data partition as the standard commands see it; false without a partition table.
    [[nodiscard]] bool dataPartition(uint64_t& firstBlock, uint64_t& nbBlocks);
    // Number of partitions (primary and logical) in the image's table; false without a table.
    [[nodiscard]] bool partitionCount(size_t& count);

    static constexpr uint32_t kBlockSize = 512;
    // Written bytes the drive holds before they are on its medium: a small cache, as USB disks
    // have (theirs are larger).
    static constexpr uint64_t kWriteCacheSize = 1024 * 1024;

private:
    struct Window {
        uint64_t first = 0;
        uint64_t blocks = 0;
    };

    // executeCdb's work for every command but REQUEST SENSE; takes `lock` (of mMutex) and
    // returns with it held.
    CdbAnswer executeLocked(const uint8_t* cdb, size_t cdbLength, DataDirection direction, uint8_t* data,
                            uint32_t length, std::unique_lock<std::mutex>& lock);
    CdbAnswer execute(const uint8_t* cdb, size_t cdbLength, DataDirection direction, uint8_t* data,
                      uint32_t length);
    [[nodiscard]] bool readPartitions(std::vector<Window>& partitions);
    [[nodiscard]] bool findDataPartition(Window& window);
    CdbAnswer transfer(const Window& window, bool write, const uint8_t* cdb, DataDirection direction,
                       uint8_t* data, uint32_t length);
    CdbAnswer capacity(const Window& window, DataDirection direction, uint8_t* data, uint32_t length);
    CdbAnswer inquiry(const uint8_t* cdb, DataDirection direction, uint8_t* data, uint32_t length);
    bool injectedFailure(uint8_t opcode);
    // Holds the command for as long as its transfer takes on the bus (and the medium, for a
    // write); `arrival` is when the command reached the drive.
    void paceBus(uint32_t bytes, bool written, std::chrono::steady_clock::time_point arrival,
                 std::unique_lock<std::mutex>& lock);

    mutable std::mutex mMutex;
    std::string mImagePath;
    std::string mSerialNumber;
    VarnoSDK::SmartPtr<VarnoIODevice::FileIODevice> mImage;
    uint64_t mRawBlocks;
    std::optional<Window> mDataPartition; // cached until a raw write changes the disk
    bool mRawMode;
    uint8_t mCartridge;
    uint8_t mState; // volume-info state bits other than raw mode
    bool mUnplugged;
    bool mSilent;
    FaultPlan mPlan;
    uint64_t mPlanCommands;
    uint64_t mPlanWrites = 0; // data writes since the plan was set (FaultPlan::dropWrite)
    std::map<uint8_t, uint64_t> mPlanOpcodeCommands;
    DriveCounters mCounters;
    std::chrono::steady_clock::time_point mBusFreeAt;
    std::chrono::steady_clock::time_point mMediumFreeAt; // when the last write is on the medium
    std::chrono::steady_clock::duration mSleepOvershoot{0}; // how late the last paced command woke
    std::unique_ptr<SenseNexus> mHostNexus; // the path of executeCdb without a nexus
};

typedef VarnoSDK::SmartPtr<EmulatedDrive> spEmulatedDrive;

} // namespace VarnoEmulator
