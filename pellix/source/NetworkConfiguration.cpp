#include "NetworkConfiguration.h"

#include <algorithm>
#include <array>
#include <cstring>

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
constexpr size_t kMAC = 129;
constexpr size_t kWINS = 137;

uint32_t be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void putBe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (24 - 8 * i));
}

uint64_t be64(const uint8_t* p)
{
    return uint64_t(be32(p)) << 32 | be32(p + 4);
}

void putBe64(uint8_t* p, uint64_t v)
{
    putBe32(p, uint32_t(v >> 32));
    putBe32(p + 4, uint32_t(v));
}

} // namespace

networkRecord_t decodeNetworkRecord(std::span<const uint8_t, kNetworkRecordSize> bytes)
{
    const uint8_t* b = bytes.data();
    networkRecord_t r;
    r.version = b[kVersion];
    r.modifiedFlags = b[kFlags];
    r.dhcp = be32(b + kDHCP) != 0;
    r.address = be32(b + kAddress);
    r.netmask = be32(b + kNetmask);
    r.gateway = be32(b + kGateway);
    r.wins = be32(b + kWINS);
    r.mac = be64(b + kMAC);
    for (size_t i = 0; i < kMaxDNSServers; ++i) {
        const uint32_t server = be32(b + kDNS + 4 * i);
        if (server == 0)
            break;
        r.dns.push_back(server);
    }
    const uint8_t* name = b + kServerName;
    const size_t length = std::find(name, name + kServerNameSize, 0) - name;
    r.serverName.assign(reinterpret_cast<const char*>(name), length);
    return r;
}

void encodeNetworkRecord(const networkRecord_t& r, std::span<uint8_t, kNetworkRecordSize> bytes)
{
    uint8_t* b = bytes.data();
    std::memset(b, 0, kNetworkRecordSize);
    b[kVersion] = r.version;
    b[kFlags] = r.modifiedFlags;
    putBe32(b + kDHCP, r.dhcp ? 1 : 0);
    putBe32(b + kAddress, r.address);
    putBe32(b + kNetmask, r.netmask);
    putBe32(b + kGateway, r.gateway);
    putBe32(b + kWINS, r.wins);
    putBe64(b + kMAC, r.mac);
    for (size_t i = 0; i < std::min(r.dns.size(), kMaxDNSServers); ++i)
        putBe32(b + kDNS + 4 * i, r.dns[i]);
    const size_t length = std::min(r.serverName.find('\0'), std::min(r.serverName.size(), kServerNameSize));
    std::memcpy(b + kServerName, r.serverName.data(), length);
}

NetworkConfiguration::NetworkConfiguration(const VarnoIODevice::spBaseIODevice& device)
    : mDHCP(false), mModifiedFlags(0), mVersion(0), mDevice(device)
{
}

NetworkConfiguration::~NetworkConfiguration() = default;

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
    if (!mDevice->readBytes(0, kNetworkRecordSize, bytes.data(), &got) || got != kNetworkRecordSize)
        return false;
    const networkRecord_t r = decodeNetworkRecord(bytes);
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

bool NetworkConfiguration::writeConfiguration()
{
    if (!mDevice)
        return false;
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
    uint32_t put = 0;
    return mDevice->writeBytes(0, kNetworkRecordSize, bytes.data(), &put) && put == kNetworkRecordSize;
}

bool NetworkConfiguration::clearConfiguration()
{
    if (!mDevice)
        return false;
    std::array<uint8_t, kNetworkRecordSize> zeros{};
    uint32_t put = 0;
    return mDevice->writeBytes(0, kNetworkRecordSize, zeros.data(), &put) && put == kNetworkRecordSize;
}

} // namespace VarnoPellix
