#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "emulator/EmulatedChangeSignal.h"
#include "emulator/EmulatedDrive.h"
#include "scsilib/ScsiPlatform.h"

namespace VarnoEmulator {

// The extension's user client in front of an emulated drive: the opcode list is decoded with
// the shared mask, and a command whose opcode this connection did not register is refused
// before it reaches the drive, as is a command longer than the drive's path carries
// (FaultPlan::maxTransferLength, as usb-storage refuses it with EINVAL). The verdict is the one
// every backend gives, and a failure is told apart as the kernel tells it: a drive that is gone,
// one that does not answer, one that answered with an error.
class EmulatedConnection : public VarnoScsiLib::ScsiConnection {
public:
    explicit EmulatedConnection(const spEmulatedDrive& drive);
    ~EmulatedConnection() override;

    [[nodiscard]] bool RegisterOpcodes(const VarnoScsiLib::_ClientOpcodeList& record) override;
    [[nodiscard]] bool Release() override;
    [[nodiscard]] bool Execute(const VarnoScsiLib::_ClientCommand& command, void* data,
                               VarnoScsiLib::_ClientResult& result) override;
    [[nodiscard]] bool Close() override;
    VarnoScsiLib::ScsiCommandFailure LastFailure() const override { return mLastFailure; }

private:
    spEmulatedDrive mDrive;
    VarnoScsiLib::OpcodeSet mAllowed;
    bool mOpen;
    VarnoScsiLib::ScsiCommandFailure mLastFailure;
};

// The emulated drives as the process's drives of the extension. Emulated drives have no
// mounted volumes. Drives may be attached and detached at any time, from any thread, as disks
// are plugged in and out: each is named after the lowest number free when it came ("emu0",
// "emu1", ..., as the kernel numbers its nodes), keeps its name while attached, and is listed
// in the order of those numbers. Every attach and detach is told to the monitors that
// WatchDrives made.
class EmulatorRegistry : public VarnoScsiLib::ScsiRegistry {
public:
    EmulatorRegistry();
    ~EmulatorRegistry() override;

    // Attaches an image as a drive, with the fault plan set by setFaultPlanForNewDrives. False
    // with the system error when the image cannot be used.
    [[nodiscard]] bool attachImage(const std::string& imagePath, int& sysError);
    void addDrive(const spEmulatedDrive& drive);
    // Pulls out the drive attached from `imagePath`: it fails every later open and command, as
    // a drive whose cable is pulled. False when no drive is attached from there.
    [[nodiscard]] bool detachImage(const std::string& imagePath);

    // Takes the drives from `folder` as well: every file in it whose name does not start with
    // a dot is a drive, attached when it appears and pulled out when it goes. The folder is
    // looked at whenever the drives are listed, and watched from then on by a thread of the
    // registry's own, so that a drive whose file is removed (or moved out) is pulled out at
    // once, in the middle of an operation too: its commands fail from then on as an unplugged
    // disk's do. WatchDrives tells of both.
    void takeDrivesFrom(const std::string& folder);
    // The fault plan every drive attached from now on gets.
    void setFaultPlanForNewDrives(const FaultPlan& plan);

    // The drives attached now, in the order they are listed.
    std::vector<spEmulatedDrive> drives() const;
    // The device name of the drive numbered `index`.
    static std::string driveName(size_t index);

    [[nodiscard]] bool MatchDrives(std::vector<VarnoScsiLib::spScsiService>& drives) override;
    [[nodiscard]] bool ReadMountTable(std::vector<VarnoScsiLib::MountRecord>& records) override;
    [[nodiscard]] bool QuerySpace(const std::string& mountPoint, VarnoScsiLib::FileSystemSpace& space) override;
    [[nodiscard]] bool Unmount(const std::string& device, const std::string& mountPoint) override;
    VarnoScsiLib::spScsiChangeMonitor WatchDrives() override;

private:
    struct Slot {
        spEmulatedDrive drive;
        size_t number = 0;       // of its name
        std::string folderEntry; // the file in the folder it came from; empty otherwise
    };
    [[nodiscard]] bool attachLocked(const std::string& imagePath, const std::string& folderEntry, int& sysError);
    void insertLocked(const spEmulatedDrive& drive, const std::string& folderEntry);
    // Brings the drives from the folder in line with what it holds now.
    void followFolderLocked();
    // The folder's entries now (sorted paths); false when it cannot be read.
    bool folderEntriesLocked(std::vector<std::string>& present) const;
    // Pulls out the drives whose entries are not among `present`; true when there were any.
    bool dropGoneLocked(const std::vector<std::string>& present);
    // The watching thread's body: pulls out what leaves the folder until mStopWatch is signalled.
    void watchFolder(int inotify);

    mutable std::mutex mMutex;
    std::vector<Slot> mSlots;   // by number
    std::optional<FaultPlan> mNewDrivePlan;
    std::string mFolder;
    std::shared_ptr<EmulatedChangeSignal> mChanges;
    std::thread mWatcher; // while a folder is followed
    int mStopWatch = -1;  // an eventfd that ends mWatcher
};
typedef VarnoSDK::SmartPtr<EmulatorRegistry> spEmulatorRegistry;

// Splits a PELLIX_EMULATE value at its colons, dropping empty parts.
std::vector<std::string> splitImageList(const std::string& value);

// Why an image could not be attached.
struct AttachFailure {
    std::string image;
    int sysError = 0;
    // Set instead when PELLIX_EMULATE_FAULTS could not be read; `image` is then empty.
    std::string faultPlanError;
    // Set instead when PELLIX_EMULATE_RATE is not a positive whole number; `image` is then empty.
    std::string rateError;
    // Set instead when PELLIX_EMULATE_DIR names no folder; `image` is then empty.
    std::string folderError;
    // The variable faultPlanError or rateError came from, when it was one drive's own
    // (PELLIX_EMULATE_FAULTS_EMU1, say); empty for the common one.
    std::string setting;
};

// The failure in a user's words, naming the setting or the image; bytes that are not printable
// ASCII are written as \xNN.
std::string describeAttachFailure(const AttachFailure& failure);

// A fault plan written as text, for tests that run whole programs: items separated by commas,
//   fail-command=N          the Nth command fails
//   fail-opcode=OP:N        the Nth command with opcode OP (decimal or 0x hexadecimal) fails
//   unplug-after=N          after N commands the drive is gone
//   short-answers           data commands move only half their length
//   corrupt-reads           read answers come back with one byte changed (the middle byte
//                           of each transfer)
//   drop-write=N            the Nth data write (WRITE(10) or WRITE V) is acknowledged and
//                           never stored
//   refuse-raw              switching raw mode on is refused
//   bandwidth=N             N bytes per second through the bus
//   max-transfer=N          commands longer than N bytes are refused on the way (default
//                           120 KiB, as on USB 2.0; 0: no limit)
//   stop-answering-after=N  after N commands the drive answers nothing
//   unplug-at=OP:N          the drive is pulled out as the Nth command with opcode OP arrives
//   stop-answering-at=OP:N  the drive falls silent at the Nth command with opcode OP
//   replug-after-ms=N       with unplug-after: plugged back in N ms later (USB front)
//   delay=MS                every command is held MS milliseconds (1 to 600000) first
// Commands count from 1, from the moment the drive is attached. An empty text is no fault.
// False with the offending item in `error` when the text is malformed.
[[nodiscard]] bool parseFaultPlan(const std::string& text, FaultPlan& plan, std::string& error);

// The fault plan and the bus rate that PELLIX_EMULATE_FAULTS and PELLIX_EMULATE_RATE give an
// emulated drive (both optional), for a drive served to another machine. False, with `plan`
// untouched and `failure` filled, when either cannot be read.
[[nodiscard]] bool planFromEnvironment(FaultPlan& plan, AttachFailure* failure = nullptr);

// The one choice of backend, made at start: the images named in the environment variable
// PELLIX_EMULATE (colon-separated) and in `extraImages` are attached as emulated drives, which
// then serve the whole process; with none named, the Linux backend serves. PELLIX_EMULATE_DIR
// names a folder whose files are emulated drives too, attached and pulled out at run time as
// they are put in and taken out (see EmulatorRegistry::takeDrivesFrom); it chooses the
// emulated drives even while empty. The fault plan in
// PELLIX_EMULATE_FAULTS (see parseFaultPlan), when set, is given to every emulated drive, so
// that a test can make a whole program meet a failing disk; real drives never see it.
// PELLIX_EMULATE_RATE, a number of bytes per second, is the bus rate of every emulated drive
// (FaultPlan::bandwidth: read and written bytes share it, as on a USB 2.0 bus) and the rate of
// its medium (FaultPlan::writeRate), for benchmarks. False, with nothing installed and
// `failure` filled, when a named image cannot be attached or the fault plan or the rate cannot
// be read. `defaultWriteRate`, when not 0, is that rate for every drive when
// PELLIX_EMULATE_RATE is not set (the demo's USB 2.0-like pace).
// PELLIX_EMULATE_FAULTS_EMUN and PELLIX_EMULATE_RATE_EMUN, when set, take the place of the common
// two for the drive named emuN alone (the Nth image named, counting from 0), so that one of
// several drives can fail or be paced on its own.
[[nodiscard]] bool installPlatformFromEnvironment(const std::vector<std::string>& extraImages,
                                                  AttachFailure* failure = nullptr, uint64_t defaultWriteRate = 0);

} // namespace VarnoEmulator
