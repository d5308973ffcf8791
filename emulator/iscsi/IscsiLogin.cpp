/*
 * Negotiates the key=value text of an iSCSI login from the target's side. negotiate passes the
 * keys of one request in order to answer, which stores the initiator's declarations in mParameters
 * and appends replies to the response. CHAP spans several requests with mAuth as its state:
 * AuthMethod leads to MethodChosen, CHAP_A to ChallengeSent, and the next request goes to
 * verifyChap, which ends in Done or back at None. declare and checkIdentity read what negotiate
 * has stored, so they belong after it.
 */
#include "emulator/iscsi/IscsiLogin.h"

#include <algorithm>
#include <cstdlib>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "sdk/hex.h"

namespace VarnoEmulator::Iscsi {

namespace {

// Splits a list value at its commas.
bool listContains(const std::string& list, const std::string& wanted)
{
    size_t start = 0;
    // Whole items are compared: "CHAP,None" gives "CHAP" at 0 to 4 and "None" at 5 to 9. The bound
    // includes list.size(), so a trailing comma yields one last empty item.
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        if (list.compare(start, end - start, wanted) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

bool isYesNo(const std::string& value) { return value == "Yes" || value == "No"; }

bool isChapKey(const std::string& key) { return key.rfind("CHAP_", 0) == 0; }

// The MD5 algorithm's number in CHAP_A.
constexpr const char* kChapMd5 = "5";
// RFC 7143 asks for a challenge at least as long as the response; 16 bytes is MD5's length.
constexpr size_t kChallengeSize = 16;

std::string hexOf(const std::vector<uint8_t>& bytes)
{
    return "0x" + VarnoSDK::hexText(bytes.data(), bytes.size());
}


} // namespace

// Takes decimal or 0x hexadecimal up to 32 bits and writes value only on success. A bare "0x" is
// treated as decimal and fails on the x.
bool parseNumber(const std::string& text, uint32_t& value)
{
    // 18 characters are at most 18 decimal digits, or 0x and 16 hexadecimal ones; both fit in 64
    // bits, so strtoull cannot overflow before the 32-bit check.
    if (text.empty() || text.size() > 18)
        return false;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    const char* allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
    if (digits.empty() || digits.find_first_not_of(allowed) != std::string::npos)
        return false;
    const unsigned long long parsed = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
    if (parsed > 0xFFFFFFFFull)
        return false;
    value = uint32_t(parsed);
    return true;
}

// Decodes 0x hexadecimal or 0b base64. After a false return bytes may still hold output, so test
// the result before using them.
bool parseBinary(const std::string& text, std::vector<uint8_t>& bytes, size_t maxBytes)
{
    bytes.clear();
    if (text.size() < 3 || text[0] != '0')
        return false;
    const std::string body = text.substr(2);
    if (text[1] == 'x' || text[1] == 'X') {
        if (body.size() > 2 * maxBytes || body.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return false;
        // An odd count of digits has its leading zero left out.
        const std::string digits = body.size() % 2 ? "0" + body : body;
        for (size_t i = 0; i < digits.size(); i += 2)
            bytes.push_back(uint8_t(std::stoul(digits.substr(i, 2), nullptr, 16)));
        return true;
    }
    if (text[1] == 'b' || text[1] == 'B') {
        // Four characters stand for three bytes, less up to two for padding, hence the slack of 2.
        // With maxBytes 64, 88 characters count as 66 and pass here; two = signs then bring the
        // result down to 64.
        if (body.size() % 4 != 0 || body.size() / 4 * 3 > maxBytes + 2 ||
            body.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") !=
                std::string::npos)
            return false;
        const size_t pad = body.find('=');
        // Padding is at most the last two characters: "QQ==" passes with pad at 2, while "Q==="
        // fails because 1 + 2 is less than 4.
        if (pad != std::string::npos && (pad + 2 < body.size() || body.find_first_not_of('=', pad) != std::string::npos))
            return false;
        bytes.resize(body.size() / 4 * 3);
        const int decoded = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(body.data()),
                                            int(body.size()));
        if (decoded < 0)
            return false;
        // EVP_DecodeBlock counts padding as zero bytes: "QQ==" decodes to 3, and taking off the
        // two = signs leaves 1.
        bytes.resize(size_t(decoded) - (pad == std::string::npos ? 0 : body.size() - pad));
        return bytes.size() <= maxBytes;
    }
    return false;
}

// Digests the id, the secret and the challenge in the order CHAP prescribes. An empty result means
// the digest failed, and verifyChap must not take it for a match.
std::vector<uint8_t> chapResponse(uint8_t id, const std::string& secret, const std::vector<uint8_t>& challenge)
{
    std::vector<uint8_t> input;
    input.reserve(1 + secret.size() + challenge.size());
    input.push_back(id);
    input.insert(input.end(), secret.begin(), secret.end());
    input.insert(input.end(), challenge.begin(), challenge.end());
    std::vector<uint8_t> digest(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    if (EVP_Digest(input.data(), input.size(), digest.data(), &length, EVP_md5(), nullptr) != 1)
        return {};
    // The buffer holds a copy of the secret, so it is wiped before its memory is released.
    OPENSSL_cleanse(input.data(), input.size());
    digest.resize(length);
    return digest;
}

// An empty chapSecret switches authentication off, so the result is then true from the start.
bool LoginNegotiation::authenticated() const
{
    return mOffer.chapSecret.empty() || mAuth == Auth::Done;
}

bool LoginNegotiation::authenticating() const
{
    return !mOffer.chapSecret.empty() && (mAuth == Auth::MethodChosen || mAuth == Auth::ChallengeSent);
}

uint16_t LoginNegotiation::negotiate(const TextKeys& request, uint8_t stage, TextKeys& response)
{
    // Read before the loop because CHAP_A moves mAuth to ChallengeSent inside it; read afterwards,
    // it would demand the answer in the very request that asked for the challenge.
    const bool answering = mAuth == Auth::ChallengeSent;
    // Name and response count only within one request; leftovers from an earlier one must not
    // complete the exchange.
    mChapName.clear();
    mChapResponse.clear();
    for (const auto& [key, value] : request) {
        const uint16_t status = answer(key, value, stage, response);
        if (status != kLoginSuccess)
            return status;
    }
    // The request after the challenge carries the answer, or the login ends.
    if (answering)
        return verifyChap();
    return kLoginSuccess;
}

uint16_t LoginNegotiation::answerChap(const std::string& key, const std::string& value, TextKeys& response)
{
    // Accepted only in MethodChosen, so a second CHAP_A cannot replace a challenge already sent.
    if (key == "CHAP_A" && mAuth == Auth::MethodChosen) {
        if (!listContains(value, kChapMd5))
            return kLoginAuthenticationFailure;
        uint8_t id = 0;
        mChallenge.assign(kChallengeSize, 0);
        if (RAND_bytes(&id, 1) != 1 || RAND_bytes(mChallenge.data(), int(mChallenge.size())) != 1)
            return kLoginTargetError;
        mChapId = id;
        response.emplace_back("CHAP_A", kChapMd5);
        response.emplace_back("CHAP_I", std::to_string(mChapId));
        response.emplace_back("CHAP_C", hexOf(mChallenge));
        mAuth = Auth::ChallengeSent;
        return kLoginSuccess;
    }
    // Only stored here, since the two keys may come in either order; negotiate calls verifyChap
    // once the whole request is read.
    if ((key == "CHAP_N" || key == "CHAP_R") && mAuth == Auth::ChallengeSent) {
        (key == "CHAP_N" ? mChapName : mChapResponse) = value;
        return kLoginSuccess;
    }
    // CHAP_I and CHAP_C from the initiator ask the target to prove itself too: there is no
    // secret for that direction. Anything else is out of its place in the exchange.
    return kLoginAuthenticationFailure;
}

uint16_t LoginNegotiation::verifyChap()
{
    std::vector<uint8_t> given;
    const std::vector<uint8_t> expected = chapResponse(mChapId, mOffer.chapSecret, mChallenge);
    // A challenge answers once, right or wrong.
    mChallenge.clear();
    const bool nameMatches = mChapName == mOffer.chapUser;
    // CRYPTO_memcmp reads expected.size() bytes from both buffers, so the length test has to come
    // first. Its running time does not depend on where the bytes differ.
    const bool valid = parseBinary(mChapResponse, given, 64) && !expected.empty() &&
                       given.size() == expected.size() &&
                       CRYPTO_memcmp(given.data(), expected.data(), expected.size()) == 0;
    if (!nameMatches || !valid) {
        mAuth = Auth::None;
        return kLoginAuthenticationFailure;
    }
    mAuth = Auth::Done;
    return kLoginSuccess;
}

// State left by one key counts for the next, so AuthMethod followed by CHAP_A in one request
// already gets the challenge. A reply of Reject lets the login go on; a status other than success
// ends it.
uint16_t LoginNegotiation::answer(const std::string& key, const std::string& value, uint8_t stage,
                                  TextKeys& response)
{
    auto reply = [&response, &key](const std::string& text) { response.emplace_back(key, text); };
    uint32_t number = 0;

    // Declarations of the initiator: remembered, not answered.
    if (key == "InitiatorName") {
        if (value.empty())
            return kLoginMissingParameter;
        mParameters.initiatorName = value;
        mInitiatorNameSeen = true;
        return kLoginSuccess;
    }
    if (key == "InitiatorAlias")
        return kLoginSuccess;
    if (key == "SessionType") {
        if (value != "Normal" && value != "Discovery")
            return kLoginInvalidRequest;
        mParameters.discovery = value == "Discovery";
        return kLoginSuccess;
    }
    if (key == "TargetName") {
        mParameters.targetName = value;
        return kLoginSuccess;
    }

    if (key == "AuthMethod") {
        if (stage != kSecurityNegotiation || mAuth != Auth::None)
            return kLoginAuthenticationFailure;
        if (mOffer.chapSecret.empty()) {
            // No secret is configured, so there is nothing to authenticate with.
            if (!listContains(value, "None"))
                return kLoginAuthenticationFailure;
            reply("None");
            return kLoginSuccess;
        }
        if (!listContains(value, "CHAP"))
            return kLoginAuthenticationFailure;
        reply("CHAP");
        mAuth = Auth::MethodChosen;
        return kLoginSuccess;
    }
    // Without a secret, CHAP_ keys fall through to the NotUnderstood reply at the end.
    if (isChapKey(key) && !mOffer.chapSecret.empty()) {
        if (stage != kSecurityNegotiation)
            return kLoginAuthenticationFailure;
        return answerChap(key, value, response);
    }
    if (key == "HeaderDigest" || key == "DataDigest") {
        reply(listContains(value, "None") ? "None" : "Reject");
        return kLoginSuccess;
    }

    if (key == "MaxRecvDataSegmentLength") {
        // Declarative: the longest data segment the initiator accepts in a PDU from us.
        if (!parseNumber(value, number) || number < kMinDataSegmentLimit)
            reply("Reject");
        else
            mParameters.initiatorMaxRecvDataSegmentLength = std::min(number, kMaxDataSegmentLimit);
        return kLoginSuccess;
    }
    if (key == "MaxBurstLength" || key == "FirstBurstLength") {
        if (!parseNumber(value, number) || number < kMinDataSegmentLimit) {
            reply("Reject");
            return kLoginSuccess;
        }
        const bool burst = key == "MaxBurstLength";
        // The smallest of the three limits wins: if the initiator asks for 262144 and mOffer holds
        // 65536, then 65536 is stored and sent back, provided kMaxDataSegmentLimit is no lower.
        const uint32_t agreed = std::min({number, kMaxDataSegmentLimit,
                                          burst ? mOffer.maxBurstLength : mOffer.firstBurstLength});
        (burst ? mParameters.maxBurstLength : mParameters.firstBurstLength) = agreed;
        reply(std::to_string(agreed));
        return kLoginSuccess;
    }
    // Yes wins if either side says it, so this reply settles the result whatever valid value came
    // in.
    if (key == "InitialR2T") {
        reply(isYesNo(value) ? "Yes" : "Reject");
        return kLoginSuccess;
    }
    if (key == "ImmediateData") {
        if (!isYesNo(value)) {
            reply("Reject");
            return kLoginSuccess;
        }
        mParameters.immediateData = value == "Yes";
        reply("Yes"); // the result is the initiator's choice
        return kLoginSuccess;
    }
    // The lower number wins for these keys, so 1 settles them for any valid offer.
    if (key == "MaxConnections" || key == "MaxOutstandingR2T") {
        reply(parseNumber(value, number) && number >= 1 ? "1" : "Reject");
        return kLoginSuccess;
    }
    if (key == "ErrorRecoveryLevel" || key == "DefaultTime2Retain") {
        reply(parseNumber(value, number) ? "0" : "Reject");
        return kLoginSuccess;
    }
    // The higher number wins here, and echoing the initiator's accepts it. The echo is decimal:
    // "0x10" comes back as "16".
    if (key == "DefaultTime2Wait") {
        reply(parseNumber(value, number) && number <= 3600 ? std::to_string(number) : "Reject");
        return kLoginSuccess;
    }
    if (key == "DataPDUInOrder" || key == "DataSequenceInOrder") {
        reply(isYesNo(value) ? "Yes" : "Reject");
        return kLoginSuccess;
    }
    if (key == "IFMarker" || key == "OFMarker") {
        reply(isYesNo(value) ? "No" : "Reject");
        return kLoginSuccess;
    }
    if (key == "IFMarkInt" || key == "OFMarkInt") {
        reply("Irrelevant");
        return kLoginSuccess;
    }
    // The lower level wins: 0 stays 0, and a higher offer is brought down to 1.
    if (key == "iSCSIProtocolLevel") {
        reply(parseNumber(value, number) ? (number == 0 ? "0" : "1") : "Reject");
        return kLoginSuccess;
    }
    if (key == "TaskReporting") {
        reply("RFC3720");
        return kLoginSuccess;
    }
    reply("NotUnderstood");
    return kLoginSuccess;
}

// The flags make each declaration go out once per negotiation. SessionType must have passed
// through negotiate first, because mParameters.discovery decides what is declared.
void LoginNegotiation::declare(uint8_t stage, TextKeys& response)
{
    if (!mParameters.discovery && !mTagDeclared) {
        response.emplace_back("TargetPortalGroupTag", std::to_string(mOffer.portalGroupTag));
        mTagDeclared = true;
    }
    if (!mParameters.discovery && !mAliasDeclared && !mOffer.targetAlias.empty()) {
        response.emplace_back("TargetAlias", mOffer.targetAlias);
        mAliasDeclared = true;
    }
    // Security-stage responses leave the flag unset, so the first response of a later stage
    // carries the limit.
    if (stage != kSecurityNegotiation && !mLimitDeclared) {
        response.emplace_back("MaxRecvDataSegmentLength",
                              std::to_string(mOffer.maxRecvDataSegmentLength));
        mLimitDeclared = true;
    }
}

// Both session types need an initiator name. Only a normal session needs a target name, which must
// equal the configured one exactly.
uint16_t LoginNegotiation::checkIdentity()
{
    if (!mInitiatorNameSeen)
        return kLoginMissingParameter;
    if (!mParameters.discovery) {
        if (mParameters.targetName.empty())
            return kLoginMissingParameter;
        if (mParameters.targetName != mOffer.targetName)
            return kLoginTargetNotFound;
    }
    return kLoginSuccess;
}

} // namespace VarnoEmulator::Iscsi
