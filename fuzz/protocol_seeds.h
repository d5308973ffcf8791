#pragma once

// Seed inputs of the two network fronts' fuzz targets, built byte by byte from the protocols'
// own layouts: pellix_fuzz_seeds writes them for scripts/fuzz, and the replay tests run them (and
// their mutations) in every build, the sanitizer builds included.

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <usbredirproto.h>

namespace protocolseeds {

typedef std::vector<uint8_t> Bytes;
typedef std::vector<std::pair<std::string, Bytes>> Seeds;

// The first byte of an iSCSI input: how the target is offered.
enum : uint8_t { kIscsiAnonymous = 0, kIscsiChap = 1 };
// The first byte of a USB input: a usbredir stream, or operations on the Bulk-Only device.
enum : uint8_t { kUsbStream = 0, kUsbOperations = 1 };
// The operations of a kUsbOperations input, one byte each and then their fields.
enum : uint8_t { kOpControl = 0, kOpBulkOut = 1, kOpBulkIn = 2, kOpReset = 3, kOpCommandBlock = 4, kOpCount = 5 };

inline void put32be(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

inline void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// One PDU: `bhs` (48 bytes, the data segment length filled in here) and its padded data.
inline Bytes pdu(Bytes bhs, const Bytes& data = {})
{
    bhs.resize(48);
    bhs[5] = uint8_t(data.size() >> 16);
    bhs[6] = uint8_t(data.size() >> 8);
    bhs[7] = uint8_t(data.size());
    Bytes out = bhs;
    append(out, data);
    out.resize(out.size() + (4 - data.size() % 4) % 4, 0);
    return out;
}

inline Bytes keys(const std::vector<std::string>& pairs)
{
    Bytes out;
    for (const std::string& pair : pairs) {
        out.insert(out.end(), pair.begin(), pair.end());
        out.push_back(0);
    }
    return out;
}

inline Bytes login(uint8_t flags, uint32_t itt, const Bytes& text)
{
    Bytes bhs(48, 0);
    bhs[0] = 0x43;
    bhs[1] = flags;
    const uint8_t isid[6] = {0x80, 0x12, 0x34, 0x56, 0x00, 0x01};
    std::memcpy(bhs.data() + 8, isid, 6);
    put32be(bhs, 16, itt);
    put32be(bhs, 24, 1);
    return pdu(bhs, text);
}

inline Bytes command(uint8_t flags, uint32_t itt, uint32_t cmdSN, uint32_t expected, const Bytes& cdb,
                     const Bytes& immediate = {})
{
    Bytes bhs(48, 0);
    bhs[0] = 0x01;
    bhs[1] = flags;
    put32be(bhs, 16, itt);
    put32be(bhs, 20, expected);
    put32be(bhs, 24, cmdSN);
    std::memcpy(bhs.data() + 32, cdb.data(), std::min<size_t>(cdb.size(), 16));
    return pdu(bhs, immediate);
}

inline Bytes cdb10(uint8_t opcode, uint32_t lba, uint16_t blocks)
{
    return {opcode, 0, uint8_t(lba >> 24), uint8_t(lba >> 16), uint8_t(lba >> 8), uint8_t(lba),
            0, uint8_t(blocks >> 8), uint8_t(blocks), 0};
}

inline Seeds iscsiSeeds()
{
    Seeds seeds;
    const Bytes operational = keys({"InitiatorName=iqn.2024-01.com.example:f", "SessionType=Normal",
                                    "TargetName=iqn.2024-01.com.varno:pellix", "HeaderDigest=None",
                                    "DataDigest=None", "MaxRecvDataSegmentLength=65536",
                                    "FirstBurstLength=4096", "MaxBurstLength=16384", "ImmediateData=Yes"});

    // A session: scan commands, a read, a write with immediate data and one answered by R2T
    // (the target numbers its transfer tags from 1), a ping, a text request, a task management
    // request and the logout.
    Bytes session = {kIscsiAnonymous};
    append(session, login(0x87, 1, operational));
    append(session, command(0xC1, 2, 1, 96, {0x12, 0, 0, 0, 96, 0}));
    append(session, command(0xC1, 3, 2, 8, cdb10(0x25, 0, 0)));
    append(session, command(0xC1, 4, 3, 1024, cdb10(0x28, 0, 2)));
    append(session, command(0xA1, 5, 4, 512, cdb10(0x2A, 0, 1), Bytes(512, 0xA5)));
    append(session, command(0xA1, 6, 5, 1024, cdb10(0x2A, 2, 2)));
    {
        Bytes bhs(48, 0);
        bhs[0] = 0x05;
        bhs[1] = 0x80;
        put32be(bhs, 16, 6);
        put32be(bhs, 20, 1);
        append(session, pdu(bhs, Bytes(1024, 0x5A)));
    }
    {
        Bytes bhs(48, 0);
        bhs[0] = 0x40;
        bhs[1] = 0x80;
        put32be(bhs, 16, 7);
        put32be(bhs, 20, 0xFFFFFFFF);
        append(session, pdu(bhs, {'p', 'i', 'n', 'g'}));
    }
    {
        Bytes bhs(48, 0);
        bhs[0] = 0x04;
        bhs[1] = 0x80;
        put32be(bhs, 16, 8);
        put32be(bhs, 20, 0xFFFFFFFF);
        put32be(bhs, 24, 6);
        append(session, pdu(bhs, keys({"SendTargets=All"})));
    }
    {
        Bytes bhs(48, 0);
        bhs[0] = 0x02;
        bhs[1] = 0x81;
        put32be(bhs, 16, 9);
        put32be(bhs, 20, 4);
        put32be(bhs, 24, 7);
        append(session, pdu(bhs));
    }
    append(session, command(0xC1, 10, 8, 4, {0xD3, 0, 0, 0, 4, 0})); // a vendor command
    {
        Bytes bhs(48, 0);
        bhs[0] = 0x46;
        bhs[1] = 0x80;
        put32be(bhs, 16, 11);
        put32be(bhs, 24, 9);
        append(session, pdu(bhs));
    }
    seeds.emplace_back("session", session);

    // A login whose text continues over two requests, then a discovery.
    Bytes continued = {kIscsiAnonymous};
    append(continued, login(0x44 | 0x00, 1, keys({"InitiatorName=iqn.2024-01.com.example:f"})));
    append(continued, login(0x87, 1, keys({"SessionType=Discovery"})));
    {
        Bytes bhs(48, 0);
        bhs[0] = 0x04;
        bhs[1] = 0x80;
        put32be(bhs, 16, 2);
        put32be(bhs, 20, 0xFFFFFFFF);
        put32be(bhs, 24, 1);
        append(continued, pdu(bhs, keys({"SendTargets=All"})));
    }
    seeds.emplace_back("discovery", continued);

    // The security stage with CHAP: method, algorithm, an answer that cannot be right.
    Bytes chap = {kIscsiChap};
    append(chap, login(0x81, 1, keys({"InitiatorName=iqn.2024-01.com.example:f", "SessionType=Normal",
                                      "TargetName=iqn.2024-01.com.varno:pellix", "AuthMethod=CHAP,None"})));
    append(chap, login(0x81, 1, keys({"CHAP_A=5"})));
    append(chap, login(0x81, 1, keys({"CHAP_N=pellix", "CHAP_R=0x000102030405060708090a0b0c0d0e0f"})));
    seeds.emplace_back("chap", chap);
    Bytes base64 = {kIscsiChap};
    append(base64, login(0x81, 1, keys({"InitiatorName=i", "TargetName=iqn.2024-01.com.varno:pellix",
                                        "AuthMethod=CHAP", "CHAP_A=7,5"})));
    append(base64, login(0x81, 1, keys({"CHAP_N=pellix", "CHAP_R=0bAAECAwQFBgcICQoLDA0ODw==", "CHAP_I=3",
                                        "CHAP_C=0x0102"})));
    seeds.emplace_back("chap-base64", base64);
    return seeds;
}

// A usbredir packet: the header (with a 32-bit id before the hellos are exchanged, a 64-bit one
// after), the type's own header and the data.
inline Bytes redir(uint32_t type, uint64_t id, bool wideId, const Bytes& header, const Bytes& data = {})
{
    Bytes out;
    auto le = [&out](uint64_t v, int n) {
        for (int i = 0; i < n; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    le(type, 4);
    le(header.size() + data.size(), 4);
    le(id, wideId ? 8 : 4);
    append(out, header);
    append(out, data);
    return out;
}

inline Bytes hello()
{
    Bytes header(64, 0);
    const char version[] = "pellix-fuzz";
    std::memcpy(header.data(), version, sizeof version);
    uint32_t caps = 0;
    for (int cap : {usb_redir_cap_ep_info_max_packet_size, usb_redir_cap_64bits_ids, usb_redir_cap_32bits_bulk_length,
                    usb_redir_cap_connect_device_version})
        caps |= 1u << cap;
    for (int i = 0; i < 4; ++i)
        header.push_back(uint8_t(caps >> (8 * i)));
    return redir(usb_redir_hello, 0, false, header);
}

inline Bytes control(uint64_t id, uint8_t type, uint8_t request, uint16_t value, uint16_t index, uint16_t length,
                     const Bytes& data = {})
{
    // endpoint, request, requesttype, status, value, index, length
    Bytes h = {uint8_t(type & 0x80), request, type, 0, uint8_t(value), uint8_t(value >> 8),
               uint8_t(index), uint8_t(index >> 8), uint8_t(length), uint8_t(length >> 8)};
    return redir(usb_redir_control_packet, id, true, h, data);
}

inline Bytes bulk(uint64_t id, uint8_t endpoint, uint32_t length, const Bytes& data = {})
{
    // endpoint, status, length, stream id, length high
    Bytes h = {endpoint, 0, uint8_t(length), uint8_t(length >> 8), 0, 0, 0, 0,
               uint8_t(length >> 16), uint8_t(length >> 24)};
    return redir(usb_redir_bulk_packet, id, true, h, data);
}

// A Bulk-Only command block wrapper.
inline Bytes cbw(uint32_t tag, uint32_t length, bool in, const Bytes& cdb)
{
    Bytes b = {'U', 'S', 'B', 'C'};
    for (uint32_t v : {tag, length})
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(v >> (8 * i)));
    b.push_back(in ? 0x80 : 0x00);
    b.push_back(0);
    b.push_back(uint8_t(cdb.size()));
    b.insert(b.end(), cdb.begin(), cdb.end());
    b.resize(31, 0);
    return b;
}

inline Seeds usbSeeds()
{
    Seeds seeds;
    Bytes stream = {kUsbStream};
    append(stream, hello());
    append(stream, control(1, 0x80, 0x06, 0x0100, 0, 18));
    append(stream, control(2, 0x80, 0x06, 0x0200, 0, 255));
    append(stream, control(3, 0x80, 0x06, 0x0303, 0x0409, 255));
    append(stream, redir(usb_redir_set_configuration, 4, true, {1}));
    append(stream, control(5, 0xA1, 0xFE, 0, 0, 1));
    append(stream, bulk(6, 0x02, 31, cbw(1, 36, true, {0x12, 0, 0, 0, 36, 0})));
    append(stream, bulk(7, 0x81, 36));
    append(stream, bulk(8, 0x81, 13));
    append(stream, bulk(9, 0x02, 31, cbw(2, 512, false, cdb10(0x2A, 0, 1))));
    append(stream, bulk(10, 0x02, 512, Bytes(512, 0x3C)));
    append(stream, bulk(11, 0x81, 13));
    append(stream, bulk(12, 0x02, 31, cbw(3, 512, true, cdb10(0x28, 0, 1))));
    append(stream, bulk(13, 0x81, 512));
    append(stream, bulk(14, 0x81, 13));
    append(stream, redir(usb_redir_cancel_data_packet, 15, true, {}));
    append(stream, control(16, 0x21, 0xFF, 0, 0, 0));
    append(stream, redir(usb_redir_reset, 17, true, {}));
    seeds.emplace_back("stream", stream);

    // The same kind of traffic as operations on the device, with a command block that is not valid
    // and the reset recovery after it.
    Bytes ops = {kUsbOperations};
    auto op = [&ops](uint8_t code, const Bytes& fields) {
        ops.push_back(code);
        append(ops, fields);
    };
    op(kOpControl, {0x80, 0x06, 0x00, 0x01, 0, 0, 18, 0});
    op(kOpCommandBlock, {1, 0, 0, 0, 36, 0, 0, 0, 0x80, 0, 6, 0x12, 0, 0, 0, 36, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    op(kOpBulkIn, {36, 0});
    op(kOpBulkIn, {13, 0});
    const Bytes bad = cbw(2, 0, false, {0});
    Bytes badOp = {uint8_t(bad.size() - 1)};
    append(badOp, Bytes(bad.begin(), bad.end() - 1)); // one byte short
    op(kOpBulkOut, badOp);
    op(kOpBulkIn, {13, 0});
    op(kOpControl, {0x21, 0xFF, 0, 0, 0, 0, 0, 0});
    op(kOpControl, {0x02, 0x01, 0, 0, 0x81, 0, 0, 0});
    op(kOpControl, {0x02, 0x01, 0, 0, 0x02, 0, 0, 0});
    op(kOpReset, {});
    seeds.emplace_back("operations", ops);
    return seeds;
}

} // namespace protocolseeds
