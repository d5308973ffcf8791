#include "pellix/PellixDrive.h"

#include <algorithm>
#include <array>

#include "fs/PartitionManager.h"
#include "pellix/PellixMap.h"

namespace VarnoPellix {

using VarnoIODevice::spBaseIODevice;
using VarnoSDK::SmartPtr;

PellixPartition::PellixPartition(const spBaseIODevice& parent, uint64_t startBlock, uint64_t nbBlocks,
                                 _partType role)
    : ChunkIODevice(parent, startBlock, nbBlocks, true), mRole(role)
{
}

PellixPartition::~PellixPartition() = default;

PellixCommandSet::~PellixCommandSet() = default;

PellixDrive::PellixDrive() : mIsOpen(false), mHoldsDeviceOpen(false) {}

PellixDrive::PellixDrive(const spBaseIODevice& device) : PellixDrive()
{
    mDevice = device;
}

// The raw device is not made here but on the first openDevice, through makeRawDevice.
PellixDrive::PellixDrive(const spPellixCommandSet& commandSet) : PellixDrive()
{
    mCommandSet = commandSet;
}

PellixDrive::~PellixDrive() = default;

// Closing also empties the layout, its facts and its damage verdict, so after a failed open the
// returned code is all that tells what went wrong.
pellixResult_t PellixDrive::failOpen(openFailure_e why)
{
    closeDevice();
    return why;
}

pellixResult_t PellixDrive::openDevice()
{
    // A second open is a success that reads nothing again; unsaved settings in memory survive it.
    if (mIsOpen)
        return {};
    // closeDevice keeps mDevice, so a later open uses the same raw device instead of asking for
    // another.
    if (!mDevice && mCommandSet)
        mDevice = mCommandSet->makeRawDevice();
    if (!mDevice)
        return failOpen(openFailure_e::NoDevice);
    if (!mDevice->openDevice())
        return failOpen(openFailure_e::DeviceOpen);
    // Set only after the device really opened, so that closeDevice does not close one this drive
    // failed to open.
    mHoldsDeviceOpen = true;

    uint32_t blockSize = 0;
    // Block numbers in the map and the sector buffer in BuildLayout assume 512-byte blocks, so
    // another size is refused before anything is read.
    if (!mDevice->getBlockSize(blockSize) || blockSize != kPellixBlockSize)
        return failOpen(openFailure_e::BlockSize);
    if (const pellixResult_t built = BuildLayout(); !built)
        return failOpen(built.error);
    // Must follow BuildLayout, which fills the mLayout entries the windows are cut from.
    if (const pellixResult_t built = BuildChunkDevices(); !built)
        return failOpen(built.error);

    mNetworkConf = SmartPtr<NetworkConfiguration>(new NetworkConfiguration(spBaseIODevice(mConfPartition)));
    mUserDB = SmartPtr<UserDB>(new UserDB(spBaseIODevice(mUserPartition)));
    if (!mNetworkConf->readConfiguration())
        return failOpen(openFailure_e::NetworkRecord);
    if (!mUserDB->readConfiguration())
        return failOpen(openFailure_e::UserDB);
    mIsOpen = true;
    return {};
}

// Does nothing for a drive built on a plain device, which has no command set.
void PellixDrive::holdConnection(bool hold)
{
    if (mCommandSet)
        mCommandSet->holdTransport(hold);
}

bool PellixDrive::closeDevice()
{
    // The raw device is closed before the transport, because it may still need the connection to
    // do so.
    if (mDevice && mHoldsDeviceOpen)
        mDevice->closeDevice();
    mHoldsDeviceOpen = false;
    if (mCommandSet)
        mCommandSet->closeTransport();
    mLayout.clear();
    mLayoutDamage = layoutDamage_t();
    mLayoutFacts = layoutFacts_t();
    mConfPartition = spPellixPartition();
    mUserPartition = spPellixPartition();
    mNetworkConf = SmartPtr<NetworkConfiguration>();
    mUserDB = SmartPtr<UserDB>();
    mIsOpen = false;
    return true;
}

pellixResult_t PellixDrive::BuildLayout()
{
    mLayout.clear();
    mLayoutDamage = layoutDamage_t();
    mLayoutFacts = layoutFacts_t();
    if (!mDevice)
        return openFailure_e::NoDevice;
    mLayout[partMBR] = {0, 1};
    mLayout[partMap] = {1, 1};

    std::array<uint8_t, kPellixBlockSize> sector{};
    uint32_t got = 0;
    if (!mDevice->readBlocks(1, 1, sector.data(), &got) || got != 1)
        return openFailure_e::MapUnreadable;
    PellixMap map;
    if (!map.readMap(sector.data()))
        return openFailure_e::MapSignature;
    // The slots are the disk's own word; a window beyond the device simply fails to read.
    const partitionBoundaries_t* conf = map.getPartitionBoundaries(bnNetConf);
    const partitionBoundaries_t* users = map.getPartitionBoundaries(bnUserDB);
    mLayout[partNetConf] = {conf->firstBlock, uint32_t(conf->lastBlock - conf->firstBlock + 1)};
    mLayout[partUserDB] = {users->firstBlock, uint32_t(users->lastBlock - users->firstBlock + 1)};

    VarnoFS::PartitionManager manager(GetImpl(mDevice));
    // A table sector that did not read is the disk's fault, not a short chain: what it would
    // have said is not known.
    if (!manager.readPartitionTable() || manager.getPartitionTable()->readFault())
        return openFailure_e::PartitionTable;
    VarnoFS::PartitionRefList partitions = manager.getPartitionList();
    for (int role = partDos1; role <= partDos6; ++role) {
        if (partitions.empty())
            break;
        // min_element keeps the earliest of equal first sectors.
        auto lowest = std::min_element(partitions.begin(), partitions.end(),
                                       [](const VarnoFS::PartitionType* a, const VarnoFS::PartitionType* b) {
                                           return a->getStartBlock() < b->getStartBlock();
                                       });
        mLayout[_partType(role)] = {(*lowest)->getStartBlock(), (*lowest)->getNbBlocks()};
        partitions.erase(lowest);
    }
    if (mLayout.size() != size_t(kPellixRoleCount))
        return openFailure_e::TooFewPartitions;

    // A damaged table still opens for reading; the check tells the writers where not to go.
    layoutFacts_t facts;
    if (!mDevice->getNbBlocks(facts.diskBlocks))
        facts.diskBlocks = 0;
    facts.roles = mLayout;
    if (const VarnoFS::PartitionTable* table = manager.getPartitionTable()) {
        facts.tableSectors = table->getTableSectors();
        facts.tableDoubt = table->doubt();
    }
    for (const VarnoFS::PartitionType* extra : partitions)
        facts.otherPartitions.push_back({extra->getStartBlock(), extra->getNbBlocks()});
    (void)checkLayout(facts, mLayoutDamage); // the verdict is kept in mLayoutDamage
    mLayoutFacts = std::move(facts);
    return {};
}

pellixResult_t PellixDrive::BuildChunkDevices()
{
    // The map's slots are the disk's own word and a damaged disk still opens for reading, but a
    // window must lie on its device: each covers the part of its slot that does, and what lies
    // beyond fails to read, as it would on the device itself.
    uint64_t deviceBlocks = 0;
    if (!mDevice || !mDevice->getNbBlocks(deviceBlocks))
        return openFailure_e::ConfigurationArea;
    auto openOnDevice = [&](_partType role, spPellixPartition& partition) {
        const auto it = mLayout.find(role);
        if (it == mLayout.end())
            return false;
        // The start is cut first so that the subtraction below cannot wrap. On a device of 1000
        // blocks, a slot at 990 with 61 blocks becomes 990 with 10, and one at 1200 becomes 1000
        // with 0.
        const uint64_t start = std::min<uint64_t>(it->second.startBlock, deviceBlocks);
        const uint64_t length = std::min<uint64_t>(it->second.nbBlocks, deviceBlocks - start);
        spPellixPartition window(new PellixPartition(mDevice, start, length, role));
        if (!window->openDevice())
            return false;
        // Assigned only once the window is open, so a failure leaves the member as it was.
        partition = window;
        return true;
    };
    if (!openOnDevice(partNetConf, mConfPartition) || !openOnDevice(partUserDB, mUserPartition))
        return openFailure_e::ConfigurationArea;
    return {};
}

// Makes a new window at each call, with the range exactly as mLayout has it and not cut to the
// device. It needs no test of mIsOpen: without an open disk mLayout is empty and the lookup fails.
// On failure `partition` is untouched.
bool PellixDrive::openPartition(_partType role, spPellixPartition& partition)
{
    auto it = mLayout.find(role);
    if (it == mLayout.end() || !mDevice)
        return false;
    spPellixPartition window(new PellixPartition(mDevice, it->second.startBlock, it->second.nbBlocks, role));
    if (!window->openDevice())
        return false;
    partition = window;
    return true;
}

bool PellixDrive::getRange(_partType role, plxRange& range) const
{
    auto it = mLayout.find(role);
    if (it == mLayout.end())
        return false;
    range = it->second;
    return true;
}

bool PellixDrive::getName(std::string& name)
{
    if (!mIsOpen)
        return false;
    name = mNetworkConf->getServerName();
    return true;
}

VarnoIODevice::writeCheck_t PellixDrive::onDisk(VarnoIODevice::writeCheck_t written, const spPellixPartition& area)
{
    if (!written && area)
        written.block += area->windowStart();
    return written;
}

VarnoIODevice::writeCheck_t PellixDrive::setName(const std::string& name)
{
    if (!mIsOpen)
        return VarnoIODevice::verifyError_e::WriteFailed;
    mNetworkConf->setServerName(name);
    return onDisk(mNetworkConf->writeConfiguration(), mConfPartition);
}

bool PellixDrive::getVersion(uint8_t* version)
{
    if (!mIsOpen || !version)
        return false;
    *version = mNetworkConf->getVersion();
    return true;
}

VarnoIODevice::writeCheck_t PellixDrive::setVersion(uint8_t version)
{
    if (!mIsOpen)
        return VarnoIODevice::verifyError_e::WriteFailed;
    mNetworkConf->setVersion(version);
    return onDisk(mNetworkConf->writeConfiguration(), mConfPartition);
}

bool PellixDrive::getMACAddress(std::string& mac)
{
    if (!mIsOpen)
        return false;
    mac = mNetworkConf->getMacAddress().getMACAddressAsString();
    return true;
}

VarnoIODevice::writeCheck_t PellixDrive::setNetworkConf(bool dhcp, const std::string& address,
                                                        const std::string& netmask, const std::string& gateway,
                                                        const std::string& wins, std::list<std::string> dns)
{
    if (!mIsOpen)
        return VarnoIODevice::verifyError_e::WriteFailed;
    using VarnoSDK::IPAddress;
    mNetworkConf->clearDNSList();
    mNetworkConf->setAddress(IPAddress(address));
    mNetworkConf->setNetmask(IPAddress(netmask));
    mNetworkConf->setGateway(IPAddress(gateway));
    mNetworkConf->setDHCP(dhcp);
    mNetworkConf->setWINS(IPAddress(wins));
    for (const std::string& server : dns)
        mNetworkConf->addDNS(IPAddress(server));
    return onDisk(mNetworkConf->writeConfiguration(), mConfPartition);
}

VarnoIODevice::writeCheck_t PellixDrive::removeAllUsers()
{
    if (!mIsOpen)
        return VarnoIODevice::verifyError_e::WriteFailed;
    if (const VarnoIODevice::writeCheck_t wiped = mUserDB->clearConfiguration(); !wiped)
        return onDisk(wiped, mUserPartition);
    mUserDB->clear();
    return {};
}

} // namespace VarnoPellix
