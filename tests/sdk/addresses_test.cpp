/*
 * Checks how IP and MAC addresses convert between number and text. Each class holds both forms: an
 * address built from text returns that text unchanged, while one built from a number produces its
 * text in a fixed format. Malformed input raises no error; missing fields count as 0 and oversized
 * ones spill into their neighbours.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "sdk/addresses.h"

using VarnoSDK::IPAddress;
using VarnoSDK::MACAddress;

namespace {

// Puts the first field in the top byte, so ip(10, 0, 0, 0) is 0x0A000000.
constexpr unsigned ip(unsigned a, unsigned b, unsigned c, unsigned d)
{
    return (a << 24) | (b << 16) | (c << 8) | d;
}

struct IPTextCase {
    const char* text;
    unsigned number;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// IPTextCase; without it a failing case would be shown as raw bytes.
void PrintTo(const IPTextCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class IPFromText : public ::testing::TestWithParam<IPTextCase> {};

TEST_P(IPFromText, ParsesNumberAndKeepsTextUnchanged)
{
    const IPTextCase& c = GetParam();
    IPAddress a{std::string(c.text)};
    EXPECT_EQ(a.getIPAddressAsInteger(), c.number);
    EXPECT_EQ(a.getIPAddressAsString(), c.text);

    // Repeats the check through the setter, which must agree with the constructor.
    IPAddress b;
    b.setIPAddress(std::string(c.text));
    EXPECT_EQ(b.getIPAddressAsInteger(), c.number);
    EXPECT_EQ(b.getIPAddressAsString(), c.text);
}

// In the last case 300 is 256 + 44, so 44 stays in the last octet and 1 carries into the third.
INSTANTIATE_TEST_SUITE_P(
    Cases, IPFromText,
    ::testing::Values(IPTextCase{"192.168.1.100", ip(192, 168, 1, 100)},
                      IPTextCase{"192.168.001.001", ip(192, 168, 1, 1)},
                      IPTextCase{"10.0.0", ip(10, 0, 0, 0)},   // missing fields count as 0
                      IPTextCase{"", 0},
                      IPTextCase{"not an address", 0},
                      IPTextCase{"1.256.0.0", ip(1, 0, 0, 0)}, // 256 spills onto bit 24, already set
                      IPTextCase{"0.0.0.300", ip(0, 0, 1, 44)}));

// Both objects hold the number 0, and only the text tells an unset address from a numeric zero.
TEST(IPAddress, DefaultIsZeroWithEmptyTextButNumberZeroPrintsDots)
{
    IPAddress empty;
    EXPECT_EQ(empty.getIPAddressAsInteger(), 0u);
    EXPECT_EQ(empty.getIPAddressAsString(), "");

    IPAddress zero(0u);
    EXPECT_EQ(zero.getIPAddressAsString(), "0.0.0.0");
}

TEST(IPAddress, NumberGivesDottedText)
{
    IPAddress a(ip(192, 168, 1, 100));
    EXPECT_EQ(a.getIPAddressAsString(), "192.168.1.100");
    a.setIPAddress(0xFFFFFFFFu);
    EXPECT_EQ(a.getIPAddressAsString(), "255.255.255.255");
    std::ostringstream os;
    os << a;
    EXPECT_EQ(os.str(), "255.255.255.255");
}

// Text made from a number has lower-case digits, so the two forms of one address can differ as
// strings.
TEST(MACAddress, NumberAndTextRoundTrip)
{
    const unsigned long long n = 0x0001020A0B0CULL;
    MACAddress a(n);
    EXPECT_EQ(a.getMACAddressAsString(), "00:01:02:0a:0b:0c");

    MACAddress b{std::string("00:01:02:0A:0B:0C")};
    EXPECT_EQ(b.getMACAddressAsInteger(), n);
    EXPECT_EQ(b.getMACAddressAsString(), "00:01:02:0A:0B:0C"); // text kept as given

    std::ostringstream os;
    os << b;
    EXPECT_EQ(os.str(), "00:01:02:0A:0B:0C");
}

// Only the low 48 bits are printed; the top 16, here 0xABCD, survive in the number alone.
TEST(MACAddress, HighBitsKeptInNumberButNotPrinted)
{
    MACAddress a(0xABCD112233445566ULL);
    EXPECT_EQ(a.getMACAddressAsString(), "11:22:33:44:55:66");
    EXPECT_EQ(a.getMACAddressAsInteger(), 0xABCD112233445566ULL);
}

TEST(MACAddress, PartialAndOversizedFields)
{
    // Fields fill from the top octet down, so two fields land in bits 47 to 32 and the rest stay
    // 0.
    EXPECT_EQ(MACAddress::MACAddressToInteger("aa:bb"), 0xAABB00000000ULL);
    EXPECT_EQ(MACAddress::MACAddressToInteger(""), 0ULL);
    // No range check: 0x100 in the last field spills into the fifth octet (ORed, not added).
    EXPECT_EQ(MACAddress::MACAddressToInteger("0:0:0:0:2:100"), 0x000000000300ULL);
    MACAddress empty;
    EXPECT_EQ(empty.getMACAddressAsInteger(), 0ULL);
    EXPECT_EQ(empty.getMACAddressAsString(), "");
}

} // namespace
