#pragma once

#include <cstdint>
#include <list>
#include <span>
#include <string>
#include <vector>

#include "iodevice/BaseIODevice.h"
#include "iodevice/VerifiedWrite.h"
#include "sdk/addresses.h"
#include "sdk/smartpointer"

namespace VarnoPellix {

// The 512-byte network configuration record at the start of its area (numbers big-endian).
constexpr size_t kNetworkRecordSize = 512;
constexpr size_t kServerNameSize = 64;
constexpr size_t kMaxDNSServers = 10;

// Bits of the record's modified flags, one per group of settings.
enum : uint8_t {
    nfDHCP = 0x01,
    nfAddress = 0x02, // address and netmask share it
    nfGateway = 0x04,
    nfDNS = 0x08,
    nfServerName = 0x10,
    nfWINS = 0x20,
};

// The record's fields as plain values.
struct networkRecord_t {
    uint8_t version = 0;
    uint8_t modifiedFlags = 0;
    bool dhcp = false;
    uint32_t address = 0;
    uint32_t netmask = 0;
    uint32_t gateway = 0;
    uint32_t wins = 0;
    uint64_t mac = 0; // all 64 stored bits; the address proper is the low 48
    std::vector<uint32_t> dns; // stops at the first zero entry or after ten
    std::string serverName;    // up to the first zero byte, at most 64 bytes
};

networkRecord_t decodeNetworkRecord(std::span<const uint8_t, kNetworkRecordSize> bytes);
// Fills all 512 bytes: reserved bytes zero, DHCP as 0 or 1, the first ten DNS entries whatever
// their value, the name cut at its first zero byte or 64 bytes.
void encodeNetworkRecord(const networkRecord_t& record, std::span<uint8_t, kNetworkRecordSize> bytes);

// The disk's network configuration record: network settings, device name, MAC address and
// firmware version. Nothing reaches the disk until writeConfiguration.
class NetworkConfiguration {
public:
    explicit NetworkConfiguration(const VarnoIODevice::spBaseIODevice& device);
    ~NetworkConfiguration();

    uint8_t getVersion() const { return mVersion; }
    uint8_t getModifiedFlags() const { return mModifiedFlags; }
    bool isModified() const { return mModifiedFlags != 0; }
    bool isDHCP() const { return mDHCP; }
    VarnoSDK::IPAddress getAddress() const { return mAddress; }
    VarnoSDK::IPAddress getNetmask() const { return mNetmask; }
    VarnoSDK::IPAddress getGateway() const { return mGateway; }
    VarnoSDK::IPAddress getWINS() const { return mWINS; }
    VarnoSDK::MACAddress getMacAddress() const { return mMacAddress; }
    std::string getServerName() const { return mServerName; }
    std::list<VarnoSDK::IPAddress>& getDNSList() { return mDNSList; }

    void setVersion(unsigned char version) { mVersion = version; }
    void setModifiedFlagsValue(unsigned char flags) { mModifiedFlags = flags; }
    void setDHCP(bool on);
    void setAddress(const VarnoSDK::IPAddress& address);
    void setNetmask(const VarnoSDK::IPAddress& netmask);
    void setGateway(const VarnoSDK::IPAddress& gateway);
    void setWINS(const VarnoSDK::IPAddress& wins);
    void setMacAddress(const VarnoSDK::MACAddress& mac) { mMacAddress = mac; }
    void setServerName(const std::string& name);

    // Appends one server.
    void addDNS(const VarnoSDK::IPAddress& server);
    // Replaces the whole list with a copy of `servers`.
    void addDNS(const std::list<VarnoSDK::IPAddress>& servers);
    void clearDNSList();

    // Reads the record (DNS servers are appended to the list). False, with nothing changed,
    // without a device or when fewer than 512 bytes arrive.
    [[nodiscard]] bool readConfiguration();
    // Writes the whole record and reads it back (VerifiedWriter). False without a device
    // (WriteFailed), or with why it did not read back as written and the device's block.
    VarnoIODevice::writeCheck_t writeConfiguration();
    // Writes 512 zero bytes, read back as writeConfiguration does; the values in memory stay.
    VarnoIODevice::writeCheck_t clearConfiguration();

private:
    // Writes the 512 bytes at offset 0 and reads them back.
    VarnoIODevice::writeCheck_t storeRecord(const uint8_t* bytes);

    VarnoSDK::IPAddress mAddress;
    VarnoSDK::IPAddress mNetmask;
    VarnoSDK::IPAddress mGateway;
    VarnoSDK::IPAddress mWINS;
    VarnoSDK::MACAddress mMacAddress;
    std::list<VarnoSDK::IPAddress> mDNSList;
    std::string mServerName;
    bool mDHCP;
    uint8_t mModifiedFlags;
    uint8_t mVersion;
    VarnoIODevice::spBaseIODevice mDevice;
};

} // namespace VarnoPellix
