#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "iodevice/BaseIODevice.h"
#include "iodevice/ChunkIODevice.h"
#include "iodevice/VerifiedWrite.h"
#include "pellix/NetworkConfiguration.h"
#include "pellix/PellixLayout.h"
#include "pellix/PellixRoles.h"
#include "pellix/UserDB.h"
#include "sdk/result.h"
#include "sdk/smartpointer"

namespace VarnoScsiLib {
class DriveInfo;
}

namespace VarnoPellix {


// A window in blocks onto the disk's raw device, for one role.
class PellixPartition : public VarnoIODevice::ChunkIODevice {
public:
    PellixPartition(const VarnoIODevice::spBaseIODevice& parent, uint64_t startBlock,
                    uint64_t nbBlocks, _partType role);
    ~PellixPartition() override;

    _partType getRole() const { return mRole; }

private:
    _partType mRole;
};
typedef VarnoSDK::SmartPtr<PellixPartition> spPellixPartition;

// What a disk on an attached drive needs from the drive's command set: its raw device, made
// once at the first open, and the end of its connection when the disk closes.
class PellixCommandSet {
public:
    virtual ~PellixCommandSet();
    // The raw device over the command set; empty when it cannot be made.
    virtual VarnoIODevice::spBaseIODevice makeRawDevice() = 0;
    // Ends the connection, and any hold on it.
    virtual void closeTransport() = 0;
    // Keeps the connection open from command to command (true) or back to one per command.
    virtual void holdTransport(bool hold) { (void)hold; }
};
typedef VarnoSDK::SmartPtr<PellixCommandSet> spPellixCommandSet;

// Why a disk did not open. The numbers are fixed: a new reason is appended at the end.
enum class openFailure_e : int {
    None = 0,
    NoDevice,           // neither a device nor a command set that makes one
    DeviceOpen,         // the raw device did not open
    BlockSize,          // the raw device's blocks are not 512 bytes
    MapUnreadable,      // block 1 could not be read
    MapSignature,       // block 1 lacks the map signature
    PartitionTable,     // no readable DOS partition table
    TooFewPartitions,   // fewer than six partitions
    ConfigurationArea,  // a configuration window did not open
    NetworkRecord,      // the network configuration record could not be read
    UserDB,             // the user database could not be read
};

// The result of the library's operations that can say why they failed: opening a disk and the
// steps of that open. The library's other operations (the records, the map, the user database)
// answer a plain bool: a closed disk or a failed transfer is all there is to say.
using pellixResult_t = VarnoSDK::Result<openFailure_e>;

// One Pellix disk: its ten role ranges, its two configuration windows and the records read
// from them, on an attached drive or on any block device (a disk image file, say).
//
// An open disk holds three opens of the raw device: its own and one per configuration window;
// each window handed out by openPartition holds one more while it lives.
class PellixDrive {
public:
    typedef blockRange_t plxRange;
    typedef std::map<_partType, plxRange> layout_t;

    // A disk on an existing device, which should have 512-byte blocks. Not opened.
    explicit PellixDrive(const VarnoIODevice::spBaseIODevice& device);
    // A disk on an attached drive: the raw device is made from the command set at the first
    // open and kept for later opens. Not opened.
    explicit PellixDrive(const spPellixCommandSet& commandSet);
    // A disk on a discovered drive: a ScsiCartridge command set for the drive, whose raw device
    // is a ScsiVendorIODevice made at the first open. Not opened.
    explicit PellixDrive(const VarnoSDK::SmartPtr<VarnoScsiLib::DriveInfo>& drive);
    // Releases everything without closing the disk's own open of the raw device.
    virtual ~PellixDrive();

    PellixDrive(const PellixDrive&) = delete;
    PellixDrive& operator=(const PellixDrive&) = delete;

    // Succeeds at once when open. Otherwise opens the raw device, reads the layout, opens the
    // two configuration windows and reads both records; on any failure the disk is closed again
    // and the result says which step failed.
    pellixResult_t openDevice();
    // Ends the disk's own open of the raw device (only if it holds one), closes the command
    // set's connection and lets go of the layout, windows and records. Always true.
    bool closeDevice();
    bool isOpen() const { return mIsOpen; }

    // For an operation of many commands on an attached drive: the drive's connection is opened
    // and its opcodes registered once, and kept open from command to command until the hold
    // ends (false) or the disk closes; a command that fails still ends that connection. Without
    // a hold every command opens, registers and closes its own. Nothing for a disk on a device.
    void holdConnection(bool hold);

    // A new open window onto the role's range. On failure `partition` is left as it was.
    [[nodiscard]] bool openPartition(_partType role, spPellixPartition& partition);

    // Record operations: false while the disk is closed. The setters change the record in
    // memory first and return the result of writing it, read back (VerifiedWriter): on failure
    // why, with the block of the disk (not of the area) where it was seen; a closed disk is
    // WriteFailed.
    [[nodiscard]] bool getName(std::string& name);
    VarnoIODevice::writeCheck_t setName(const std::string& name);
    [[nodiscard]] bool getVersion(uint8_t* version);
    VarnoIODevice::writeCheck_t setVersion(uint8_t version);
    [[nodiscard]] bool getMACAddress(std::string& mac);
    VarnoIODevice::writeCheck_t setNetworkConf(bool dhcp, const std::string& address, const std::string& netmask,
                                               const std::string& gateway, const std::string& wins,
                                               std::list<std::string> dns);
    // Wipes the whole user database area on the disk (UserDB::clearConfiguration), then empties
    // the list in memory.
    VarnoIODevice::writeCheck_t removeAllUsers();

    // The middle steps of openDevice: the ten role ranges (MapUnreadable, MapSignature,
    // PartitionTable, TooFewPartitions, NoDevice), then the two configuration windows
    // (ConfigurationArea).
    pellixResult_t BuildLayout();
    pellixResult_t BuildChunkDevices();

    // The role ranges (all ten while open).
    const layout_t& getLayout() const { return mLayout; }
    [[nodiscard]] bool getRange(_partType role, plxRange& range) const;
    // Whether the layout read at open may be written to: ldNone while it is sound (and while
    // the disk is closed); otherwise the first collision of a written area. Opening for
    // reading succeeds either way; the update and the reset refuse a damaged layout.
    const layoutDamage_t& getLayoutDamage() const { return mLayoutDamage; }
    bool isLayoutSound() const { return mLayoutDamage.problem == layoutDamage_t::ldNone; }
    // What the layout was decided from (the roles, the table's own sectors, the partitions
    // beyond the six roles, the disk's size); empty while closed.
    const layoutFacts_t& getLayoutFacts() const { return mLayoutFacts; }
    // The records read at open; empty while closed.
    VarnoSDK::SmartPtr<NetworkConfiguration> getNetworkConfiguration() const { return mNetworkConf; }
    VarnoSDK::SmartPtr<UserDB> getUserDB() const { return mUserDB; }
    VarnoIODevice::spBaseIODevice getDevice() const { return mDevice; }

private:
    PellixDrive();
    // Closes the disk again and answers `why`.
    pellixResult_t failOpen(openFailure_e why);
    // A record write's answer with its block counted from the start of the disk.
    static VarnoIODevice::writeCheck_t onDisk(VarnoIODevice::writeCheck_t written, const spPellixPartition& area);

    bool mIsOpen;
    spPellixCommandSet mCommandSet;
    VarnoIODevice::spBaseIODevice mDevice;
    layout_t mLayout;
    layoutDamage_t mLayoutDamage;
    layoutFacts_t mLayoutFacts;
    spPellixPartition mConfPartition;
    spPellixPartition mUserPartition;
    VarnoSDK::SmartPtr<NetworkConfiguration> mNetworkConf;
    VarnoSDK::SmartPtr<UserDB> mUserDB;
    bool mHoldsDeviceOpen; // closing must end only an open the disk itself made
};

} // namespace VarnoPellix
