/*
 * Checks the 512-byte network record, both as raw bytes and through NetworkConfiguration. Most
 * tests put bytes on a one-block memory device, read or write through the object, and compare its
 * values or the bytes left behind. Several write with one object and read with a second, so that
 * values kept in memory cannot hide a wrong record. Others cover the modified flags that the
 * setters raise, the rules for the DNS list, and transfers that fail or fall short.
 */
#include <gtest/gtest.h>

#include <array>

#include "iodevice/ChunkIODevice.h"
#include "pellix/NetworkConfiguration.h"
#include "support/memory_device.h"

using namespace VarnoPellix;
using VarnoIODevice::spBaseIODevice;
using VarnoSDK::IPAddress;
using VarnoSDK::MACAddress;

namespace {

// Stores the most significant byte first, whatever the host's byte order: 0x0A000001 becomes 0A 00
// 00 01, which reads as the address 10.0.0.1.
void putBe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (24 - 8 * i));
}

// An open one-block device holding `bytes` at offset 0, and the record object on it.
struct RecordOnDevice {
    // The contents are copied in before the device is opened. They must not exceed 512 bytes, as
    // std::copy does not check the room in the device.
    explicit RecordOnDevice(const std::vector<uint8_t>& bytes = std::vector<uint8_t>(512, 0))
        : device(new MemoryDevice(512, 1)), sp(device), conf(sp)
    {
        std::copy(bytes.begin(), bytes.end(), device->mData.begin());
        EXPECT_TRUE(device->openDevice());
    }
    ~RecordOnDevice() { device->closeDevice(); }
    // Returns a copy, so a test can keep it as a snapshot while the device changes.
    std::vector<uint8_t> bytes() const { return device->mData; }

    // The shared pointer below owns the device; this raw pointer is for reaching its bytes and
    // failure settings. The order of the three members matters, because they are initialised in
    // this order and each is built from the one before.
    MemoryDevice* device;
    spBaseIODevice sp;
    NetworkConfiguration conf;
};

// A record with every field set and rubbish in what the system does not model.
std::vector<uint8_t> busyRecord()
{
    std::vector<uint8_t> b(512);
    // The pattern gives neighbouring bytes different values, so reserved bytes that are copied
    // through or fields read at the wrong offset stand out.
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = uint8_t(0xA0 + i * 7);
    b[0] = 0x21;
    b[3] = 0xC5;                     // includes bits 0x40 and 0x80
    // The lowest byte is zero on purpose: a decoder that looked only at byte 7 would take DHCP for
    // off.
    putBe32(&b[4], 0x00000200);      // DHCP: any non-zero value
    putBe32(&b[8], 0x0A000001);
    putBe32(&b[12], 0xFF000000);
    putBe32(&b[16], 0x0A0000FE);
    putBe32(&b[20], 0x01010101);
    putBe32(&b[24], 0x09090909);
    putBe32(&b[28], 0);              // ends the DNS list
    std::memcpy(&b[64], "Cellar\0zz", 9); // name bytes after the zero are not kept
    // The address is held as a 64-bit number in bytes 129 to 136, two bytes more than a MAC
    // address needs.
    b[129] = 0x12;                   // bits above the 48-bit address
    b[130] = 0x34;
    for (int i = 0; i < 6; ++i)
        b[131 + i] = uint8_t(0xA1 + i);
    putBe32(&b[137], 0x0A000002);
    return b;
}

TEST(NetworkRecordDecode, FieldsOfABusyRecord)
{
    const auto b = busyRecord();
    // The decoder takes a span of fixed length 512. A vector's size is not known at compile time,
    // so the length is stated here.
    const networkRecord_t r = decodeNetworkRecord(std::span<const uint8_t, 512>(b.data(), 512));
    EXPECT_EQ(r.version, 0x21);
    EXPECT_EQ(r.modifiedFlags, 0xC5);
    EXPECT_TRUE(r.dhcp);
    EXPECT_EQ(r.address, 0x0A000001u);
    EXPECT_EQ(r.netmask, 0xFF000000u);
    EXPECT_EQ(r.gateway, 0x0A0000FEu);
    EXPECT_EQ(r.wins, 0x0A000002u);
    // The third slot is zero, so the rubbish in the slots after it must not turn up as servers.
    EXPECT_EQ(r.dns, (std::vector<uint32_t>{0x01010101, 0x09090909}));
    EXPECT_EQ(r.serverName, "Cellar");
    EXPECT_EQ(r.mac, 0x1234A1A2A3A4A5A6ull);
}

// Follows the same busy record through the device and the object, and adds the text form of each
// address.
TEST(NetworkRecordRead, ValuesAndTextForms)
{
    RecordOnDevice d(busyRecord());
    ASSERT_TRUE(d.conf.readConfiguration());
    EXPECT_EQ(d.conf.getVersion(), 0x21); // firmware 2.1
    EXPECT_EQ(d.conf.getModifiedFlags(), 0xC5);
    // True as soon as the flags byte read from the record is not zero; no setter has been called
    // here.
    EXPECT_TRUE(d.conf.isModified());
    EXPECT_TRUE(d.conf.isDHCP());
    EXPECT_EQ(d.conf.getAddress().getIPAddressAsString(), "10.0.0.1");
    EXPECT_EQ(d.conf.getNetmask().getIPAddressAsString(), "255.0.0.0");
    EXPECT_EQ(d.conf.getGateway().getIPAddressAsString(), "10.0.0.254");
    EXPECT_EQ(d.conf.getWINS().getIPAddressAsString(), "10.0.0.2");
    ASSERT_EQ(d.conf.getDNSList().size(), 2u);
    EXPECT_EQ(d.conf.getDNSList().back().getIPAddressAsString(), "9.9.9.9");
    EXPECT_EQ(d.conf.getServerName(), "Cellar");
    // Bytes 129 and 130 stay in the number; the text shows the 48-bit address only.
    EXPECT_EQ(d.conf.getMacAddress().getMACAddressAsInteger(), 0x1234A1A2A3A4A5A6ull);
    EXPECT_EQ(d.conf.getMacAddress().getMACAddressAsString(), "a1:a2:a3:a4:a5:a6");
}

TEST(NetworkRecordRead, ZeroDNSEntryEndsTheListAndLaterOnesAreLost)
{
    RecordOnDevice d;
    d.conf.addDNS(IPAddress("1.1.1.1"));
    d.conf.addDNS(IPAddress("0.0.0.0"));
    d.conf.addDNS(IPAddress("8.8.8.8"));
    ASSERT_TRUE(d.conf.writeConfiguration());
    const auto b = d.bytes();
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 20, b.begin() + 32),
              (std::vector<uint8_t>{1, 1, 1, 1, 0, 0, 0, 0, 8, 8, 8, 8}));
    // A second object on the same device starts with an empty list; reading into the first would
    // append to the three entries it already holds.
    NetworkConfiguration again(d.sp);
    ASSERT_TRUE(again.readConfiguration());
    ASSERT_EQ(again.getDNSList().size(), 1u);
    EXPECT_EQ(again.getDNSList().front().getIPAddressAsString(), "1.1.1.1");
}

// The ten slots fill bytes 20 to 59 with no zero entry to end the list, so the reader has to stop
// by count.
TEST(NetworkRecordRead, AllTenDNSEntriesAndAppendingToTheList)
{
    std::vector<uint8_t> b(512, 0);
    for (int i = 0; i < 10; ++i)
        putBe32(&b[20 + 4 * i], 0x0A000000u + i + 1);
    putBe32(&b[60], 0x0B000000); // reserved, not an eleventh server
    RecordOnDevice d(b);
    // Added before reading to show that reading appends: 1 + 10 = 11 entries, with this one still
    // in front.
    d.conf.addDNS(IPAddress("7.7.7.7"));
    ASSERT_TRUE(d.conf.readConfiguration());
    ASSERT_EQ(d.conf.getDNSList().size(), 11u); // not emptied first
    EXPECT_EQ(d.conf.getDNSList().front().getIPAddressAsString(), "7.7.7.7");
    EXPECT_EQ(d.conf.getDNSList().back().getIPAddressAsString(), "10.0.0.10");
}

TEST(NetworkRecordWrite, ElevenDNSEntriesStoreTheFirstTen)
{
    RecordOnDevice d;
    for (int i = 1; i <= 11; ++i)
        d.conf.addDNS(IPAddress("10.0.0." + std::to_string(i)));
    ASSERT_TRUE(d.conf.writeConfiguration());
    const auto b = d.bytes();
    // Checks the last byte of each address: for i = 9 that is byte 20 + 36 + 3 = 59, which must be
    // 10.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(b[20 + 4 * i + 3], i + 1);
    // The eleventh server must not spill into the four reserved bytes after the list.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 60, b.begin() + 64), std::vector<uint8_t>(4, 0));
}

// A name of 64 characters fills its field with no closing zero. The 65th character is dropped
// without an error, so both names leave the same bytes.
TEST(NetworkRecordWrite, ServerNamesOf64And65Characters)
{
    const std::string n64(64, 'N');
    for (const std::string& name : {n64, n64 + "X"}) {
        RecordOnDevice d;
        d.device->mData[128] = 0xEE; // the byte after the field is reserved, written as zero
        d.conf.setServerName(name);
        ASSERT_TRUE(d.conf.writeConfiguration());
        const auto b = d.bytes();
        EXPECT_EQ(std::string(b.begin() + 64, b.begin() + 128), n64);
        EXPECT_EQ(b[128], 0);
        NetworkConfiguration again(d.sp);
        ASSERT_TRUE(again.readConfiguration());
        EXPECT_EQ(again.getServerName(), n64);
    }
}

TEST(NetworkRecordWrite, NameStopsAtItsFirstZeroByte)
{
    RecordOnDevice d;
    // The length is given explicitly, because the string would otherwise be built only up to its
    // embedded zero.
    d.conf.setServerName(std::string("ab\0cd", 5));
    ASSERT_TRUE(d.conf.writeConfiguration());
    const auto b = d.bytes();
    EXPECT_EQ(b[64], 'a');
    EXPECT_EQ(b[65], 'b');
    EXPECT_EQ(b[66], 0);
    // Had all five characters been copied, the 'd' would be here, at 64 + 4.
    EXPECT_EQ(b[68], 0);
}

// Reading and writing back does not preserve the record byte for byte. Fields in use keep their
// value, while the rest is rewritten as zeros. The expected bytes are built from the original by
// applying just those changes.
TEST(NetworkRecordWrite, UnchangedRecordComesBackNormalised)
{
    const auto original = busyRecord();
    RecordOnDevice d(original);
    ASSERT_TRUE(d.conf.readConfiguration());
    ASSERT_TRUE(d.conf.writeConfiguration());
    const auto b = d.bytes();

    auto expected = original;
    // The range is half open, so zero(1, 3) clears bytes 1 and 2 only.
    auto zero = [&](size_t from, size_t to) { std::fill(expected.begin() + from, expected.begin() + to, 0); };
    zero(1, 3);
    // The original 00 00 02 00 is not kept. The object only remembers that DHCP is on and writes
    // the number 1.
    zero(4, 8);
    expected[7] = 1; // DHCP as 00 00 00 01
    zero(32, 60);    // DNS entries after the first zero one
    zero(60, 64);
    // "Cellar" takes bytes 64 to 69, so clearing starts at 70.
    zero(70, 128);   // name bytes after the first zero byte
    zero(128, 129);
    // The WINS address in bytes 137 to 140 is the last field. The flags in byte 3 and the two
    // extra bytes of the MAC number at 129 and 130 are expected to survive.
    zero(141, 512);
    for (size_t i = 0; i < 512; ++i)
        EXPECT_EQ(b[i], expected[i]) << "byte " << i;
}

TEST(NetworkRecordWrite, DHCPOffIsWrittenAsZero)
{
    RecordOnDevice d;
    // The record is not read first. Writing builds the whole sector from the object's values, so
    // the 1 already on the device must be overwritten.
    d.device->mData[7] = 1;
    d.conf.setDHCP(false);
    ASSERT_TRUE(d.conf.writeConfiguration());
    EXPECT_EQ(d.bytes()[7], 0);
}

// The bit is compared with the whole flags byte, so a setter that raises a second bit fails too.
struct FlagCase {
    const char* name;
    void (*set)(NetworkConfiguration&);
    uint8_t bit;
};

class NetworkRecordFlags : public ::testing::TestWithParam<FlagCase> {};

// A new object starts with no flags, so after one call the flags show what that setter alone did.
// Writing must store them in byte 3 without clearing them first.
TEST_P(NetworkRecordFlags, EachSetterSetsItsBitAndWritingStoresIt)
{
    RecordOnDevice d;
    GetParam().set(d.conf);
    EXPECT_EQ(d.conf.getModifiedFlags(), GetParam().bit);
    EXPECT_EQ(d.conf.isModified(), GetParam().bit != 0);
    ASSERT_TRUE(d.conf.writeConfiguration());
    EXPECT_EQ(d.bytes()[3], GetParam().bit);
}

// Address and netmask share 0x02, while version and MAC address raise nothing. A setter marks its
// bit even when the value is the default already, as with DHCP off or an empty DNS list. The last
// argument names each test after its case, so the names must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Setters, NetworkRecordFlags,
    ::testing::Values(
        FlagCase{"dhcp", [](NetworkConfiguration& c) { c.setDHCP(false); }, 0x01},
        FlagCase{"address", [](NetworkConfiguration& c) { c.setAddress(IPAddress("1.2.3.4")); }, 0x02},
        FlagCase{"netmask", [](NetworkConfiguration& c) { c.setNetmask(IPAddress("255.0.0.0")); }, 0x02},
        FlagCase{"gateway", [](NetworkConfiguration& c) { c.setGateway(IPAddress("1.2.3.1")); }, 0x04},
        FlagCase{"dns_one", [](NetworkConfiguration& c) { c.addDNS(IPAddress("1.1.1.1")); }, 0x08},
        FlagCase{"dns_list", [](NetworkConfiguration& c) { c.addDNS(std::list<IPAddress>{}); }, 0x08},
        FlagCase{"dns_clear", [](NetworkConfiguration& c) { c.clearDNSList(); }, 0x08},
        FlagCase{"name", [](NetworkConfiguration& c) { c.setServerName("x"); }, 0x10},
        FlagCase{"wins", [](NetworkConfiguration& c) { c.setWINS(IPAddress("1.2.3.5")); }, 0x20},
        FlagCase{"version", [](NetworkConfiguration& c) { c.setVersion(0x31); }, 0x00},
        FlagCase{"mac", [](NetworkConfiguration& c) { c.setMacAddress(MACAddress(1ull)); }, 0x00},
        FlagCase{"replace_all", [](NetworkConfiguration& c) { c.setModifiedFlagsValue(0x80); }, 0x80}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NetworkRecordFlagsReset, ResetKeepsReadBitsAndAddsSettingsBits)
{
    std::vector<uint8_t> b(512, 0);
    b[3] = 0x40;
    RecordOnDevice d(b);
    ASSERT_TRUE(d.conf.readConfiguration());
    d.conf.setDHCP(true);
    d.conf.setAddress(IPAddress("192.168.1.100"));
    d.conf.setNetmask(IPAddress("255.255.255.0"));
    d.conf.setGateway(IPAddress("192.168.1.1"));
    d.conf.setWINS(IPAddress("0.0.0.0"));
    d.conf.clearDNSList();
    d.conf.setServerName("Pellix");
    // The setters add 0x01, 0x02, 0x04, 0x20, 0x08 and 0x10, which make 0x3F. With the 0x40 read
    // from the record the result is 0x7F: setters only add bits and do not drop those already
    // there.
    EXPECT_EQ(d.conf.getModifiedFlags(), 0x40 | 0x3F);
}

// The two forms of addDNS differ in effect: a single address is appended, a list takes the place
// of what was there. No device is needed, as nothing is read or written.
TEST(NetworkRecordDNS, ListFormReplacesSingleFormAppends)
{
    NetworkConfiguration c{spBaseIODevice()};
    c.addDNS(IPAddress("1.1.1.1"));
    c.addDNS(IPAddress("2.2.2.2"));
    EXPECT_EQ(c.getDNSList().size(), 2u);
    c.addDNS(std::list<IPAddress>{IPAddress("3.3.3.3")});
    ASSERT_EQ(c.getDNSList().size(), 1u);
    EXPECT_EQ(c.getDNSList().front().getIPAddressAsString(), "3.3.3.3");
    c.addDNS(IPAddress("4.4.4.4"));
    EXPECT_EQ(c.getDNSList().back().getIPAddressAsString(), "4.4.4.4");
    c.clearDNSList();
    EXPECT_TRUE(c.getDNSList().empty());
}

// An address keeps the text it was given next to its number. The leading zero stays in the text,
// and the number reads 010 as decimal 10 (0x0A), not as octal 8.
TEST(NetworkRecordValues, SettersCopyNumberAndTextAsGiven)
{
    NetworkConfiguration c{spBaseIODevice()};
    EXPECT_EQ(c.getVersion(), 0);
    EXPECT_FALSE(c.isDHCP());
    EXPECT_EQ(c.getAddress().getIPAddressAsString(), "");
    c.setAddress(IPAddress("010.1.1.1"));
    EXPECT_EQ(c.getAddress().getIPAddressAsString(), "010.1.1.1");
    EXPECT_EQ(c.getAddress().getIPAddressAsInteger(), 0x0A010101u);
}

// Each kind of failure must be reported as false, and a failed read must leave the values as they
// were.
TEST(NetworkRecordFailures, NoDeviceShortOrFailingTransfers)
{
    NetworkConfiguration none{spBaseIODevice()};
    EXPECT_FALSE(none.readConfiguration());
    EXPECT_FALSE(none.writeConfiguration());
    EXPECT_FALSE(none.clearConfiguration());

    // A 100-byte window: the read delivers fewer than 512 bytes and changes nothing.
    auto* mem = new MemoryDevice(512, 1);
    // Puts version 0x21 inside the 100 bytes that can be read. If a short read were decoded after
    // all, the 0x11 set below would change.
    putBe32(mem->at(0), 0x21000000);
    spBaseIODevice parent(mem);
    spBaseIODevice window(new VarnoIODevice::ChunkIODevice(parent, 0, 100, false));
    ASSERT_TRUE(window->openDevice());
    NetworkConfiguration shortRead(window);
    shortRead.setVersion(0x11);
    EXPECT_FALSE(shortRead.readConfiguration());
    EXPECT_EQ(shortRead.getVersion(), 0x11);
    EXPECT_FALSE(shortRead.writeConfiguration());
    window->closeDevice();

    RecordOnDevice failing;
    // The device has a single block, so marking block 0 makes each transfer of the record fail.
    failing.device->badReads.insert(0);
    failing.device->badWrites.insert(0);
    EXPECT_FALSE(failing.conf.readConfiguration());
    EXPECT_FALSE(failing.conf.writeConfiguration());
    EXPECT_FALSE(failing.conf.clearConfiguration());

    // A closed device moves nothing, which is a failure too.
    RecordOnDevice closed;
    closed.device->closeDevice();
    EXPECT_FALSE(closed.conf.readConfiguration());
    EXPECT_FALSE(closed.conf.writeConfiguration());
    // Opened again so that the destructor of the helper closes an open device.
    EXPECT_TRUE(closed.device->openDevice());
}

// Clearing affects the device only. The object keeps its values, so a later writeConfiguration
// would put them back.
TEST(NetworkRecordClear, WritesZerosAndKeepsValues)
{
    RecordOnDevice d(busyRecord());
    ASSERT_TRUE(d.conf.readConfiguration());
    ASSERT_TRUE(d.conf.clearConfiguration());
    EXPECT_EQ(d.bytes(), std::vector<uint8_t>(512, 0));
    EXPECT_EQ(d.conf.getServerName(), "Cellar");
}

} // namespace
