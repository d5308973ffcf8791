#pragma once

// A small iSCSI initiator for the tests: it builds every PDU from its own byte offsets (not from
// the target's code), so that a layout mistake on either side shows. CHAP is computed here with
// OpenSSL's MD5 (a suite that includes this links OpenSSL::Crypto).

#include <arpa/inet.h>
#include <cstdint>
#include <cstring>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <openssl/evp.h>

#include "sdk/byteorder.h"

namespace iscsitest {

// A list rather than a map, so keys go out in the order given and a test can send the same key
// twice.
typedef std::vector<std::pair<std::string, std::string>> Keys;

// One protocol unit: the fixed 48-byte header and its data segment without padding. Multi-byte
// header fields are big-endian and addressed by byte offset.
struct Pdu {
    uint8_t bhs[48] = {};
    std::vector<uint8_t> data;

    // Drops the immediate bit 0x40, so a login request sent as 0x43 reads as 0x03.
    uint8_t opcode() const { return bhs[0] & 0x3F; }
    uint8_t flags() const { return bhs[1]; }
    uint32_t u32(size_t at) const { return VarnoSDK::loadBE32(&bhs[at]); }
    uint16_t u16(size_t at) const { return VarnoSDK::loadBE16(&bhs[at]); }
    void set32(size_t at, uint32_t v) { VarnoSDK::storeBE32(&bhs[at], v); }
};

// Writes "key=value" pairs with a zero byte after each, the last included: {"A", "1"} becomes the
// four bytes 'A', '=', '1', 0.
inline std::vector<uint8_t> encodeKeys(const Keys& keys)
{
    std::vector<uint8_t> out;
    for (const auto& [k, v] : keys) {
        const std::string pair = k + "=" + v;
        out.insert(out.end(), pair.begin(), pair.end());
        out.push_back(0);
    }
    return out;
}

// Splits at zero bytes and then at the first '=', so a value may itself contain '='. A piece
// without '=' and text after the last zero byte are dropped; of a repeated key the last value
// stays.
inline std::map<std::string, std::string> decodeKeys(const std::vector<uint8_t>& data)
{
    std::map<std::string, std::string> keys;
    std::string current;
    for (uint8_t byte : data) {
        if (byte != 0) {
            current.push_back(char(byte));
            continue;
        }
        const size_t eq = current.find('=');
        if (eq != std::string::npos)
            keys[current.substr(0, eq)] = current.substr(eq + 1);
        current.clear();
    }
    return keys;
}

// CHAP_R for a CHAP_I and a CHAP_C ("0x" and hexadecimal): MD5 of the identifier, the secret
// and the challenge, as "0x" and hexadecimal.
inline std::string chapAnswer(const std::string& id, const std::string& secret, const std::string& challenge)
{
    std::vector<uint8_t> input = {uint8_t(std::stoul(id))};
    input.insert(input.end(), secret.begin(), secret.end());
    // Starts at 2 to step over "0x" and takes two digits per byte: "0x1aff" adds 0x1a and 0xff.
    for (size_t i = 2; i + 1 < challenge.size(); i += 2)
        input.push_back(uint8_t(std::stoul(challenge.substr(i, 2), nullptr, 16)));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(input.data(), input.size(), digest, &length, EVP_md5(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string text = "0x";
    // MD5 yields 16 bytes, so the answer is 34 characters with its prefix.
    for (unsigned int i = 0; i < length; ++i) {
        text.push_back(hex[digest[i] >> 4]);
        text.push_back(hex[digest[i] & 0x0F]);
    }
    return text;
}

// The outcome of one SCSI command.
struct CommandResult {
    bool completed = false; // a status arrived (in a SCSI Response or a final Data-In)
    uint8_t status = 0xFF;
    std::vector<uint8_t> sense;
    std::vector<uint8_t> data;
    bool underflow = false;
    bool overflow = false;
    uint32_t residual = 0;
    std::vector<uint32_t> r2tLengths;
    std::vector<uint32_t> dataInLengths;
    uint8_t senseKey() const { return sense.size() > 2 ? sense[2] & 0x0F : 0xFF; }
    uint8_t asc() const { return sense.size() > 12 ? sense[12] : 0xFF; }
};

class Initiator {
public:
    ~Initiator() { disconnect(); }

    // Opens the connection only; no login yet. When it fails after the socket was made, the
    // descriptor stays in mFd for disconnect() or the destructor to close.
    bool connect(uint16_t port)
    {
        mFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (mFd < 0)
            return false;
        // A guard against a target that never answers: the test fails instead of hanging.
        timeval guard{20, 0};
        ::setsockopt(mFd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::connect(mFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }

    void disconnect()
    {
        if (mFd >= 0)
            ::close(mFd);
        // Makes a second call, or the destructor after an explicit disconnect, do nothing.
        mFd = -1;
    }

    // Sends the bytes as they are, without touching length or padding, so a test can also put a
    // malformed or partial PDU on the wire.
    bool sendRaw(const std::vector<uint8_t>& bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            // The kernel may take only part of the buffer, hence the loop. MSG_NOSIGNAL turns a
            // write to a closed connection into an error return instead of a SIGPIPE that would
            // end the test process.
            const ssize_t sent = ::send(mFd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            done += size_t(sent);
        }
        return true;
    }

    // Takes the PDU by value, so the length is filled into a copy and the caller's header stays
    // unchanged.
    bool send(Pdu pdu)
    {
        const size_t length = pdu.data.size();
        // The data length is a 24-bit field and excludes the padding.
        pdu.bhs[5] = uint8_t(length >> 16);
        pdu.bhs[6] = uint8_t(length >> 8);
        pdu.bhs[7] = uint8_t(length);
        std::vector<uint8_t> wire(pdu.bhs, pdu.bhs + 48);
        wire.insert(wire.end(), pdu.data.begin(), pdu.data.end());
        // Pads to a multiple of four: 5 data bytes get 3 zeros, 8 get none. The outer % 4 covers
        // the second case.
        wire.resize(wire.size() + (4 - length % 4) % 4, 0);
        return sendRaw(wire);
    }

    // Reads exactly one PDU. False means that the stream ended, failed or timed out; the PDU may
    // then be partly filled.
    bool receive(Pdu& pdu)
    {
        if (!readExact(pdu.bhs, 48))
            return false;
        // Additional header segments are counted in four-byte words. They are read and thrown
        // away, since otherwise they would be taken for the data segment.
        const size_t ahs = size_t(pdu.bhs[4]) * 4;
        const size_t length = size_t(pdu.bhs[5]) << 16 | size_t(pdu.bhs[6]) << 8 | pdu.bhs[7];
        std::vector<uint8_t> skip(ahs);
        if (ahs && !readExact(skip.data(), ahs))
            return false;
        // The padding has to be read too, or the next header would start in the wrong place; the
        // resize below then cuts it off.
        pdu.data.assign(length + (4 - length % 4) % 4, 0);
        if (!pdu.data.empty() && !readExact(pdu.data.data(), pdu.data.size()))
            return false;
        pdu.data.resize(length);
        // Acknowledges the status number of this PDU. An R2T does not use one up, and a Data-In
        // carries one only when its status bit 0x01 is set, so those leave the counter alone.
        if (pdu.opcode() != 0x31 && (pdu.opcode() != 0x25 || (pdu.flags() & 0x01)))
            mExpStatSN = pdu.u32(24) + 1;
        return true;
    }

    // True when the target closed the connection (end of stream) rather than sending more.
    bool closedByTarget()
    {
        // A byte that does arrive is consumed, so the stream is no longer aligned to a PDU after a
        // false result. A receive timeout also gives false.
        uint8_t byte;
        return ::recv(mFd, &byte, 1, 0) == 0;
    }

    // One login request; fills the response.
    bool loginStep(uint8_t csg, uint8_t nsg, bool transit, const Keys& keys, Pdu& response,
                   uint8_t versionMin = 0)
    {
        Pdu request;
        request.bhs[0] = 0x43; // login, immediate
        // Transit bit, current stage in bits 2 and 3, next stage in bits 0 and 1. From stage 0 to
        // 1 this is 0x81, from 1 to 3 it is 0x87; without transit the next stage stays 0.
        request.bhs[1] = uint8_t((transit ? 0x80 : 0) | csg << 2 | (transit ? nsg : 0));
        request.bhs[2] = 0x00;
        request.bhs[3] = versionMin;
        const uint8_t isid[6] = {0x80, 0x12, 0x34, 0x56, 0x00, 0x01};
        std::memcpy(request.bhs + 8, isid, 6);
        request.set32(16, mItt++);
        // An immediate request carries the current command number without using it up, so mCmdSN
        // is not advanced here.
        request.set32(24, mCmdSN);
        request.set32(28, mExpStatSN);
        request.data = encodeKeys(keys);
        return send(request) && receive(response);
    }

    // The CHAP security stage as an initiator goes through it: method, algorithm, then the
    // answer to the target's challenge. True when the target let the initiator on to the
    // operational stage; `last` receives the last response either way.
    bool chapLogin(const std::string& targetName, const std::string& user, const std::string& secret,
                   Pdu& last, const Keys& identity = {})
    {
        // A non-empty `identity` replaces the default keys altogether, so it has to bring its own
        // initiator and target names.
        Keys keys = identity.empty() ? Keys{{"InitiatorName", "iqn.2024-01.com.example:test"},
                                            {"SessionType", "Normal"},
                                            {"TargetName", targetName}}
                                     : identity;
        keys.emplace_back("AuthMethod", "CHAP,None");
        // Bytes 36 and 37 hold the status class and detail; both zero means success.
        if (!loginStep(0, 1, true, keys, last) || last.u16(36) != 0 ||
            decodeKeys(last.data)["AuthMethod"] != "CHAP")
            return false;
        // Offers two algorithms; the check below accepts only 5, MD5, which is what chapAnswer
        // computes.
        if (!loginStep(0, 1, true, {{"CHAP_A", "7,5"}}, last) || last.u16(36) != 0)
            return false;
        auto challenge = decodeKeys(last.data);
        // Four characters are "0x" and one byte, the shortest challenge accepted.
        if (challenge["CHAP_A"] != "5" || challenge["CHAP_I"].empty() || challenge["CHAP_C"].size() < 4)
            return false;
        // Stored before the answer is sent, so a test can read both even when the target refuses
        // the login.
        lastChallenge = challenge["CHAP_C"];
        lastAnswer = chapAnswer(challenge["CHAP_I"], secret, challenge["CHAP_C"]);
        // A zero status is not enough: the mask 0x83 also requires the transit bit and next stage
        // 1, so a target that stays in the security stage counts as a failure.
        return loginStep(0, 1, true, {{"CHAP_N", user}, {"CHAP_R", lastAnswer}}, last) && last.u16(36) == 0 &&
               (last.flags() & 0x83) == 0x81;
    }

    // A whole login to the full feature phase: through CHAP first when `chapSecret` is set,
    // otherwise straight from the operational stage.
    bool login(const std::string& targetName, Keys extra = {}, Pdu* last = nullptr)
    {
        // On failure `last` receives the refusing response, so the caller can look at its status.
        if (!chapSecret.empty()) {
            Pdu response;
            if (!chapLogin(targetName, chapUser, chapSecret, response)) {
                if (last)
                    *last = response;
                return false;
            }
        }
        // The names belong in the first request of a login. After CHAP they have already been
        // sent, so the list starts empty.
        Keys keys = chapSecret.empty() ? Keys{{"InitiatorName", "iqn.2024-01.com.example:test"},
                                              {"SessionType", "Normal"},
                                              {"TargetName", targetName}}
                                       : Keys{};
        keys.emplace_back("HeaderDigest", "None");
        keys.emplace_back("DataDigest", "None");
        // Appended last, so a test's own keys follow the defaults rather than replace them.
        keys.insert(keys.end(), extra.begin(), extra.end());
        Pdu response;
        // Stage 1 is operational negotiation and stage 3 the full feature phase.
        if (!loginStep(1, 3, true, keys, response))
            return false;
        if (last)
            *last = response;
        // The target's declared limit caps each Data-Out that command() sends. When the key is
        // missing, targetMaxRecv keeps its earlier value.
        const auto answers = decodeKeys(response.data);
        auto limit = answers.find("MaxRecvDataSegmentLength");
        if (limit != answers.end())
            targetMaxRecv = uint32_t(std::stoul(limit->second));
        return response.opcode() == 0x23 && response.u16(36) == 0 && (response.flags() & 0x80) &&
               (response.flags() & 0x03) == 3;
    }

    // A SCSI command: `readLength` bytes in, or `writeData` out of which `immediate` bytes go
    // with the command; the rest is sent when the target asks for it with R2T.
    CommandResult command(const std::vector<uint8_t>& cdb, uint32_t readLength,
                          const std::vector<uint8_t>& writeData = {}, size_t immediate = 0,
                          uint8_t lun = 0, uint32_t expectedLength = UINT32_MAX)
    {
        CommandResult result;
        Pdu request;
        request.bhs[0] = 0x01;
        request.bhs[1] = uint8_t(0x80 | (readLength ? 0x40 : 0) | (writeData.empty() ? 0 : 0x20) | 0x01);
        request.bhs[9] = lun;
        const uint32_t itt = mItt++;
        request.set32(16, itt);
        request.set32(20, expectedLength != UINT32_MAX ? expectedLength
                          : readLength         ? readLength
                                               : uint32_t(writeData.size()));
        request.set32(24, mCmdSN++);
        request.set32(28, mExpStatSN);
        std::memcpy(request.bhs + 32, cdb.data(), std::min<size_t>(cdb.size(), 16));
        request.data.assign(writeData.begin(), writeData.begin() + std::min(immediate, writeData.size()));
        if (!send(request))
            return result;
        for (;;) {
            Pdu pdu;
            if (!receive(pdu))
                return result;
            if (pdu.u32(16) != itt)
                return result;
            if (pdu.opcode() == 0x31) { // R2T
                const uint32_t ttt = pdu.u32(20), offset = pdu.u32(40), length = pdu.u32(44);
                result.r2tLengths.push_back(length);
                uint32_t sent = 0, dataSN = 0;
                while (sent < length) {
                    const uint32_t chunk = std::min(length - sent, targetMaxRecv);
                    Pdu out;
                    out.bhs[0] = 0x05;
                    out.bhs[1] = sent + chunk == length ? 0x80 : 0x00;
                    out.set32(16, itt);
                    out.set32(20, ttt);
                    out.set32(28, mExpStatSN);
                    out.set32(36, dataSN++);
                    out.set32(40, offset + sent);
                    out.data.assign(writeData.begin() + offset + sent,
                                    writeData.begin() + offset + sent + chunk);
                    if (!send(out))
                        return result;
                    sent += chunk;
                }
            } else if (pdu.opcode() == 0x25) { // Data-In
                if (pdu.u32(40) != result.data.size())
                    return result; // out of order
                result.dataInLengths.push_back(uint32_t(pdu.data.size()));
                result.data.insert(result.data.end(), pdu.data.begin(), pdu.data.end());
                if (pdu.flags() & 0x01) {
                    result.completed = true;
                    result.status = pdu.bhs[3];
                    result.underflow = (pdu.flags() & 0x02) != 0;
                    result.overflow = (pdu.flags() & 0x04) != 0;
                    result.residual = pdu.u32(44);
                    return result;
                }
            } else if (pdu.opcode() == 0x21) { // SCSI Response
                result.completed = true;
                result.status = pdu.bhs[3];
                result.underflow = (pdu.flags() & 0x02) != 0;
                result.overflow = (pdu.flags() & 0x04) != 0;
                result.residual = pdu.u32(44);
                if (pdu.data.size() >= 2) {
                    const size_t senseLength = size_t(pdu.data[0]) << 8 | pdu.data[1];
                    result.sense.assign(pdu.data.begin() + 2,
                                        pdu.data.begin() + 2 + std::min(senseLength, pdu.data.size() - 2));
                }
                return result;
            } else {
                return result;
            }
        }
    }

    // Sends a write command without immediate data and waits for the target's first R2T; the
    // test then answers it (or not) as it likes.
    bool startWrite(const std::vector<uint8_t>& cdb, uint32_t length, uint32_t& itt, Pdu& r2t)
    {
        Pdu command;
        command.bhs[0] = 0x01;
        command.bhs[1] = 0xA1; // final, write, simple
        // Handed back to the caller, whose Data-Out PDUs must carry the same tag, along with the
        // transfer tag found in `r2t`.
        itt = mItt++;
        command.set32(16, itt);
        command.set32(20, length);
        command.set32(24, mCmdSN++);
        command.set32(28, mExpStatSN);
        std::memcpy(command.bhs + 32, cdb.data(), std::min<size_t>(cdb.size(), 16));
        return send(command) && receive(r2t) && r2t.opcode() == 0x31;
    }

    // Sends the keys in one final request and returns the target's answer. After a failed exchange
    // the first byte is 0xFF, so opcode() gives 0x3F, which matches no response a test waits for.
    Pdu textRequest(const Keys& keys)
    {
        Pdu request;
        request.bhs[0] = 0x04;
        request.bhs[1] = 0x80;
        request.set32(16, mItt++);
        // The reserved tag value: this begins a new exchange instead of continuing one.
        request.set32(20, 0xFFFFFFFF);
        request.set32(24, mCmdSN++);
        request.set32(28, mExpStatSN);
        request.data = encodeKeys(keys);
        Pdu response;
        if (!send(request) || !receive(response))
            response.bhs[0] = 0xFF;
        return response;
    }

    // The ping bytes go out as data, so a test can compare them with the data of the NOP-In it
    // gets back. Failure is marked as in textRequest().
    Pdu nop(const std::vector<uint8_t>& ping)
    {
        Pdu request;
        request.bhs[0] = 0x40; // immediate NOP-Out
        request.bhs[1] = 0x80;
        request.set32(16, mItt++);
        request.set32(20, 0xFFFFFFFF);
        // Immediate, so the command number is sent but not advanced; logout() does the same.
        request.set32(24, mCmdSN);
        request.set32(28, mExpStatSN);
        request.data = ping;
        Pdu response;
        if (!send(request) || !receive(response))
            response.bhs[0] = 0xFF;
        return response;
    }

    // Ends the session only; the socket stays open, so a test can then check with closedByTarget()
    // that the target hangs up.
    Pdu logout()
    {
        Pdu request;
        request.bhs[0] = 0x46; // immediate logout
        request.bhs[1] = 0x80; // close the session
        request.set32(16, mItt++);
        request.set32(24, mCmdSN);
        request.set32(28, mExpStatSN);
        Pdu response;
        if (!send(request) || !receive(response))
            response.bhs[0] = 0xFF;
        return response;
    }

    // A task management request for `referencedItt` (ABORT TASK: function 1) with RefCmdSN
    // `refCmdSN`: immediate, or numbered with the next CmdSN and taking it. The answer.
    Pdu taskManagement(uint8_t function, uint32_t referencedItt, uint32_t refCmdSN, bool immediate = true)
    {
        Pdu request;
        request.bhs[0] = uint8_t(0x02 | (immediate ? 0x40 : 0));
        request.bhs[1] = uint8_t(0x80 | function);
        request.set32(16, mItt++);
        request.set32(20, referencedItt);
        request.set32(24, immediate ? mCmdSN : mCmdSN++);
        request.set32(28, mExpStatSN);
        request.set32(32, refCmdSN);
        Pdu response;
        if (!send(request) || !receive(response))
            response.bhs[0] = 0xFF;
        return response;
    }

    // The task tag of the last request sent.
    uint32_t lastItt() const { return mItt - 1; }
    uint32_t cmdSN() const { return mCmdSN; }
    void setCmdSN(uint32_t value) { mCmdSN = value; }
    uint32_t nextItt() { return mItt++; }
    uint32_t expStatSN() const { return mExpStatSN; }

    uint32_t targetMaxRecv = 8192;
    // The credentials login() proves with CHAP; no secret, no CHAP.
    std::string chapUser = "pellix";
    std::string chapSecret;
    std::string lastChallenge; // the CHAP_C of the last chapLogin
    std::string lastAnswer;    // and the CHAP_R it sent

private:
    // TCP delivers a stream, so one PDU may come in several pieces. End of stream, an error and
    // the 20-second timeout set in connect() all give false.
    bool readExact(uint8_t* buffer, size_t length)
    {
        size_t done = 0;
        while (done < length) {
            const ssize_t got = ::recv(mFd, buffer + done, length - done, 0);
            if (got <= 0)
                return false;
            done += size_t(got);
        }
        return true;
    }

    int mFd = -1;
    uint32_t mItt = 0x100;
    // Advanced only by requests that are not immediate: commands, writes begun with startWrite(),
    // and text requests.
    uint32_t mCmdSN = 1;
    // The next status number expected from the target, sent in each request as an acknowledgement
    // of those before it.
    uint32_t mExpStatSN = 0;
};

} // namespace iscsitest
