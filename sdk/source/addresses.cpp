/*
 * Converts IPv4 and Ethernet addresses between numbers and text. Each setter stores the form it
 * was given and derives the other at once, so the getters and stream operators just return stored
 * values. The constructors that take a value go through the same setters.
 */
#include "sdk/addresses.h"

#include <cstdio>

namespace VarnoSDK {

IPAddress::IPAddress() : mNumber(0) {}

IPAddress::IPAddress(unsigned int number) { setIPAddress(number); }

IPAddress::IPAddress(const std::string& text) { setIPAddress(text); }

void IPAddress::setIPAddress(unsigned int number)
{
    mNumber = number;
    mText = IPAddressToString(number);
}

void IPAddress::setIPAddress(const std::string& text)
{
    mText = text;
    mNumber = IPAddressToInteger(text);
}

unsigned int IPAddress::getIPAddressAsInteger() const { return mNumber; }

std::string IPAddress::getIPAddressAsString() const { return mText; }

std::string IPAddress::IPAddressToString(unsigned int number)
{
    // Fits the longest result, 15 characters, and the terminator.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", (number >> 24) & 0xFFu, (number >> 16) & 0xFFu,
                  (number >> 8) & 0xFFu, number & 0xFFu);
    return buf;
}

unsigned int IPAddress::IPAddressToInteger(const std::string& text)
{
    // sscanf stops at the first mismatch and leaves the later fields at these zeros, so "10.1"
    // gives 0x0A010000.
    unsigned int f[4] = {0, 0, 0, 0};
    std::sscanf(text.c_str(), "%u.%u.%u.%u", &f[0], &f[1], &f[2], &f[3]);
    // Shifts done in 32 bits on purpose: oversized fields spill and bits above 31 are lost.
    return (f[0] << 24) | (f[1] << 16) | (f[2] << 8) | f[3];
}

MACAddress::MACAddress() : mNumber(0) {}

MACAddress::MACAddress(unsigned long long number) { setMACAddress(number); }

MACAddress::MACAddress(const std::string& text) { setMACAddress(text); }

void MACAddress::setMACAddress(unsigned long long number)
{
    // The number is stored whole, although the text shows just its low 48 bits.
    mNumber = number;
    mText = MACAddressToString(number);
}

void MACAddress::setMACAddress(const std::string& text)
{
    mText = text;
    mNumber = MACAddressToInteger(text);
}

unsigned long long MACAddress::getMACAddressAsInteger() const { return mNumber; }

std::string MACAddress::getMACAddressAsString() const { return mText; }

std::string MACAddress::MACAddressToString(unsigned long long n)
{
    char buf[18];
    std::snprintf(buf, sizeof buf, "%02x:%02x:%02x:%02x:%02x:%02x",
                  unsigned((n >> 40) & 0xFF), unsigned((n >> 32) & 0xFF), unsigned((n >> 24) & 0xFF),
                  unsigned((n >> 16) & 0xFF), unsigned((n >> 8) & 0xFF), unsigned(n & 0xFF));
    return buf;
}

unsigned long long MACAddress::MACAddressToInteger(const std::string& text)
{
    unsigned int f[6] = {0, 0, 0, 0, 0, 0};
    std::sscanf(text.c_str(), "%x:%x:%x:%x:%x:%x", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
    using u64 = unsigned long long;
    // Each field is widened first, since shifting a 32-bit value by 40 or 32 would be undefined.
    return (u64(f[0]) << 40) | (u64(f[1]) << 32) | (u64(f[2]) << 24) | (u64(f[3]) << 16) |
           (u64(f[4]) << 8) | u64(f[5]);
}

// Prints the stored text, so a default-constructed address prints nothing. The non-const reference
// rules out const objects and temporaries.
std::ostream& operator<<(std::ostream& os, IPAddress& address)
{
    return os << address.getIPAddressAsString();
}

std::ostream& operator<<(std::ostream& os, MACAddress& address)
{
    return os << address.getMACAddressAsString();
}

} // namespace VarnoSDK
