#include "pellix/NetworkConfiguration.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "sdk/byteorder.h"

namespace VarnoPellix {

namespace {

constexpr size_t kVersion = 0;
constexpr size_t kFlags = 3;
constexpr size_t kDHCP = 4;
constexpr size_t kAddress = 8;
constexpr size_t kNetmask = 12;
constexpr size_t kGateway = 16;
constexpr size_t kDNS = 20;
constexpr size_t kServerName = 64;
// The eight bytes of this field end at 136 and kWINS starts at 137, so neither is aligned. The
// fields must therefore be loaded and stored through the byte order helpers, not through a cast
// pointer or a plain struct.
constexpr size_t kMAC = 129;
constexpr size_t kWINS = 137;

} // namespace

networkRecord_t decodeNetworkRecord(std::span<const uint8_t, kNetworkRecordSize> bytes)
{
    const uint8_t* b = bytes.data();
    networkRecord_t r;
    r.version = b[kVersion];
    r.modifiedFlags = b[kFlags];
    // Any nonzero value counts as on; encodeNetworkRecord writes it back as 1, so other nonzero
    // values are not preserved.
    r.dhcp = VarnoSDK::loadBE32(b + kDHCP) != 0;
    r.address = VarnoSDK::loadBE32(b + kAddress);
    r.netmask = VarnoSDK::loadBE32(b + kNetmask);
    r.gateway = VarnoSDK::loadBE32(b + kGateway);
    r.wins = VarnoSDK::loadBE32(b + kWINS);
    r.mac = VarnoSDK::loadBE64(b + kMAC);
    for (size_t i = 0; i < kMaxDNSServers; ++i) {
        const uint32_t server = VarnoSDK::loadBE32(b + kDNS + 4 * i);
        // A zero address ends the list, so a server stored after a zero slot is not returned. With
        // slots A, 0, B only A is read.
        if (server == 0)
            break;
        r.dns.push_back(server);
    }
    const uint8_t* name = b + kServerName;
    // A name that fills the field has no terminator. std::find then returns the end of the field
    // and the length becomes kServerNameSize, so the search never runs into the bytes behind it.
    const size_t length = std::find(name, name + kServerNameSize, 0) - name;
    r.serverName.assign(reinterpret_cast<const char*>(name), length);
    return r;
}

void encodeNetworkRecord(const networkRecord_t& r, std::span<uint8_t, kNetworkRecordSize> bytes)
{
    uint8_t* b = bytes.data();
    // Zeroing first gives the unused DNS slots, the rest of the name field and the gaps between
    // fields a defined value. The decoder relies on those zeros to find the end of the DNS list
    // and of a short name.
    std::memset(b, 0, kNetworkRecordSize);
    b[kVersion] = r.version;
    b[kFlags] = r.modifiedFlags;
    VarnoSDK::storeBE32(b + kDHCP, r.dhcp ? 1 : 0);
    VarnoSDK::storeBE32(b + kAddress, r.address);
    VarnoSDK::storeBE32(b + kNetmask, r.netmask);
    VarnoSDK::storeBE32(b + kGateway, r.gateway);
    VarnoSDK::storeBE32(b + kWINS, r.wins);
    VarnoSDK::storeBE64(b + kMAC, r.mac);
    // Servers beyond kMaxDNSServers are left out of the record without an error.
    for (size_t i = 0; i < std::min(r.dns.size(), kMaxDNSServers); ++i)
        VarnoSDK::storeBE32(b + kDNS + 4 * i, r.dns[i]);
    // The name is cut at its first NUL, at its own end or at the field size, whichever comes
    // first. Without a NUL, find returns npos, the largest size_t, so the other two limits decide.
    const size_t length = std::min(r.serverName.find('\0'), std::min(r.serverName.size(), kServerNameSize));
    std::memcpy(b + kServerName, r.serverName.data(), length);
}

NetworkConfiguration::NetworkConfiguration(const VarnoIODevice::spBaseIODevice& device)
    : mDHCP(false), mModifiedFlags(0), mVersion(0), mDevice(device)
{
}

NetworkConfiguration::~NetworkConfiguration() = default;

// Like the other setters, this changes memory and adds its bit to mModifiedFlags.
// writeConfiguration stores the accumulated bits and leaves them set.
void NetworkConfiguration::setDHCP(bool on)
{
    mDHCP = on;
    mModifiedFlags |= nfDHCP;
}

void NetworkConfiguration::setAddress(const VarnoSDK::IPAddress& address)
{
    mAddress = address;
    mModifiedFlags |= nfAddress;
}

void NetworkConfiguration::setNetmask(const VarnoSDK::IPAddress& netmask)
{
    mNetmask = netmask;
    // The netmask has no bit of its own: it shares nfAddress with the address.
    mModifiedFlags |= nfAddress;
}

void NetworkConfiguration::setGateway(const VarnoSDK::IPAddress& gateway)
{
    mGateway = gateway;
    mModifiedFlags |= nfGateway;
}

void NetworkConfiguration::setWINS(const VarnoSDK::IPAddress& wins)
{
    mWINS = wins;
    mModifiedFlags |= nfWINS;
}

void NetworkConfiguration::setServerName(const std::string& name)
{
    mServerName = name;
    mModifiedFlags |= nfServerName;
}

void NetworkConfiguration::addDNS(const VarnoSDK::IPAddress& server)
{
    mDNSList.push_back(server);
    mModifiedFlags |= nfDNS;
}

// Replaces the whole list, whereas the overload for a single server appends to it.
void NetworkConfiguration::addDNS(const std::list<VarnoSDK::IPAddress>& servers)
{
    mDNSList = servers;
    mModifiedFlags |= nfDNS;
}

void NetworkConfiguration::clearDNSList()
{
    mDNSList.clear();
    mModifiedFlags |= nfDNS;
}

bool NetworkConfiguration::readConfiguration()
{
    if (!mDevice)
        return false;
    std::array<uint8_t, kNetworkRecordSize> bytes{};
    uint32_t got = 0;
    // A short read counts as a failure. Members are assigned only after this test, so a failed
    // read leaves the current settings as they were.
    if (!mDevice->readBytes(0, kNetworkRecordSize, bytes.data(), &got) || got != kNetworkRecordSize)
        return false;
    const networkRecord_t r = decodeNetworkRecord(bytes);
    // The members are assigned directly because the setters would mark the loaded values as
    // modified.
    mVersion = r.version;
    mDHCP = r.dhcp;
    mAddress = VarnoSDK::IPAddress(r.address);
    mNetmask = VarnoSDK::IPAddress(r.netmask);
    mGateway = VarnoSDK::IPAddress(r.gateway);
    mWINS = VarnoSDK::IPAddress(r.wins);
    mMacAddress = VarnoSDK::MACAddress(static_cast<unsigned long long>(r.mac));
    for (uint32_t server : r.dns)
        mDNSList.push_back(VarnoSDK::IPAddress(server));
    mServerName = r.serverName;
    mModifiedFlags = r.modifiedFlags;
    return true;
}

VarnoIODevice::writeCheck_t NetworkConfiguration::writeConfiguration()
{
    if (!mDevice)
        return VarnoIODevice::verifyError_e::WriteFailed;
    networkRecord_t r;
    r.version = mVersion;
    r.modifiedFlags = mModifiedFlags;
    r.dhcp = mDHCP;
    r.address = mAddress.getIPAddressAsInteger();
    r.netmask = mNetmask.getIPAddressAsInteger();
    r.gateway = mGateway.getIPAddressAsInteger();
    r.wins = mWINS.getIPAddressAsInteger();
    r.mac = mMacAddress.getMACAddressAsInteger();
    for (const VarnoSDK::IPAddress& server : mDNSList)
        r.dns.push_back(server.getIPAddressAsInteger());
    r.serverName = mServerName;
    std::array<uint8_t, kNetworkRecordSize> bytes;
    encodeNetworkRecord(r, bytes);
    return storeRecord(bytes.data());
}

VarnoIODevice::writeCheck_t NetworkConfiguration::clearConfiguration()
{
    if (!mDevice)
        return VarnoIODevice::verifyError_e::WriteFailed;
    const std::array<uint8_t, kNetworkRecordSize> zeros{};
    return storeRecord(zeros.data());
}

VarnoIODevice::writeCheck_t NetworkConfiguration::storeRecord(const uint8_t* bytes)
{
    return VarnoIODevice::writeVerified(*mDevice, 0, kNetworkRecordSize, bytes);
}

} // namespace VarnoPellix
