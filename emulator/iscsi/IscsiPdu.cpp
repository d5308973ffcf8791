/*
 * Builds iSCSI PDUs and converts them to wire bytes, and converts text keys to and from their
 * zero-terminated form. makePdu sets only the opcode and flags; encodePdu fills in the length
 * fields from the data when the PDU is written out.
 */
#include "emulator/iscsi/IscsiPdu.h"

namespace VarnoEmulator::Iscsi {

Pdu makePdu(uint8_t opcode, uint8_t flags)
{
    Pdu pdu;
    pdu.bhs[0] = opcode;
    pdu.bhs[1] = flags;
    return pdu;
}

bool encodePdu(const Pdu& pdu, std::vector<uint8_t>& wire)
{
    const size_t length = pdu.data.size();
    // The length field has 24 bits. A longer segment is refused before wire is touched.
    if (length > 0xFFFFFF)
        return false;
    wire.assign(pdu.bhs, pdu.bhs + kBhsSize);
    wire[4] = 0; // targets send no additional header segments
    wire[5] = uint8_t(length >> 16);
    wire[6] = uint8_t(length >> 8);
    wire[7] = uint8_t(length);
    wire.insert(wire.end(), pdu.data.begin(), pdu.data.end());
    // Padding follows the data but is not counted in the length field.
    wire.resize(wire.size() + paddingOf(length), 0);
    return true;
}

bool parseTextKeys(std::span<const uint8_t> data, TextKeys& keys)
{
    keys.clear();
    size_t start = 0;
    while (start < data.size()) {
        size_t end = start;
        while (end < data.size() && data[end] != 0)
            ++end;
        // Empty runs, such as zero padding, are skipped. A last pair without its terminator is
        // still taken.
        if (end > start) {
            const std::string pair(reinterpret_cast<const char*>(data.data()) + start, end - start);
            const size_t equals = pair.find('=');
            if (equals == std::string::npos || equals == 0) {
                keys.clear();
                return false;
            }
            // Only the first = separates, so "A=b=c" gives key "A" and value "b=c".
            keys.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
        }
        start = end + 1;
    }
    return true;
}

std::vector<uint8_t> encodeTextKeys(const TextKeys& keys)
{
    std::vector<uint8_t> data;
    for (const auto& [key, value] : keys) {
        data.insert(data.end(), key.begin(), key.end());
        data.push_back('=');
        data.insert(data.end(), value.begin(), value.end());
        data.push_back(0);
    }
    return data;
}

} // namespace VarnoEmulator::Iscsi
