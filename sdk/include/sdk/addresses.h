#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace VarnoSDK {

// An IPv4 address kept as a number (first octet most significant) and as text side by side.
// Neither form is re-derived from the other when read: the text is what was last given or
// produced, the number what was last given or parsed.
class IPAddress {
public:
    IPAddress();
    explicit IPAddress(unsigned int number);
    explicit IPAddress(const std::string& text);

    void setIPAddress(unsigned int number);
    void setIPAddress(const std::string& text);

    unsigned int getIPAddressAsInteger() const;
    std::string getIPAddressAsString() const;

    static std::string IPAddressToString(unsigned int number);
    // Up to four "%u" fields separated by dots; missing fields count as 0. Fields are not
    // range-checked: a value above 255 spills into the neighbouring octet.
    static unsigned int IPAddressToInteger(const std::string& text);

private:
    unsigned int mNumber;
    std::string mText;
};

// A 48-bit Ethernet address (first octet in bits 47..40) kept as a number and as text.
class MACAddress {
public:
    MACAddress();
    explicit MACAddress(unsigned long long number);
    explicit MACAddress(const std::string& text);

    void setMACAddress(unsigned long long number);
    void setMACAddress(const std::string& text);

    unsigned long long getMACAddressAsInteger() const;
    std::string getMACAddressAsString() const;

    // "xx:xx:xx:xx:xx:xx" in lower case from bits 47..0; higher bits do not appear.
    static std::string MACAddressToString(unsigned long long number);
    // Up to six "%x" fields separated by colons; missing fields count as 0, no range check.
    static unsigned long long MACAddressToInteger(const std::string& text);

private:
    unsigned long long mNumber;
    std::string mText;
};

std::ostream& operator<<(std::ostream& os, IPAddress& address);
std::ostream& operator<<(std::ostream& os, MACAddress& address);

} // namespace VarnoSDK
