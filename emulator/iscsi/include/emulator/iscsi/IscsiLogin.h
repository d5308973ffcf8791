#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "emulator/iscsi/IscsiPdu.h"

// The login negotiation of one connection: what the initiator proposes, what this target answers,
// and the values both then use. No I/O.
namespace VarnoEmulator::Iscsi {

// Login status (class in the high byte, detail in the low byte).
enum LoginStatus : uint16_t {
    kLoginSuccess = 0x0000,
    kLoginInitiatorError = 0x0200,
    kLoginAuthenticationFailure = 0x0201,
    kLoginTargetNotFound = 0x0203,
    kLoginUnsupportedVersion = 0x0205,
    kLoginMissingParameter = 0x0207,
    kLoginSessionDoesNotExist = 0x020A,
    kLoginInvalidRequest = 0x020B,
    kLoginTargetError = 0x0300,
    kLoginOutOfResources = 0x0302,
};

// What this target offers.
struct TargetOffer {
    std::string targetName;
    std::string targetAlias;
    uint16_t portalGroupTag = 1;
    uint32_t maxRecvDataSegmentLength = 262144; // what this target accepts in one PDU
    uint32_t maxBurstLength = 1048576;
    uint32_t firstBurstLength = 65536;
    // CHAP (MD5): every login, discovery included, must prove that the initiator knows `chapSecret`
    // under the name `chapUser`. An empty secret means no authentication: any peer logs in.
    std::string chapUser;
    std::string chapSecret;
};

// The operational values of a session; the defaults are those that hold when a key is not
// negotiated.
struct SessionParameters {
    bool discovery = false;
    std::string initiatorName;
    std::string targetName;
    bool immediateData = true;
    // Always Yes here: the target asks for every byte that was not sent as immediate data.
    bool initialR2T = true;
    uint32_t initiatorMaxRecvDataSegmentLength = 8192; // the longest Data-In this target may send
    uint32_t maxBurstLength = 262144;
    uint32_t firstBurstLength = 65536;
};

constexpr uint32_t kMinDataSegmentLimit = 512;
constexpr uint32_t kMaxDataSegmentLimit = 0xFFFFFF;

class LoginNegotiation {
public:
    explicit LoginNegotiation(const TargetOffer& offer) : mOffer(offer) {}

    // Answers the keys of one login request made in `stage`. Returns the login status: anything
    // but kLoginSuccess ends the login. `response` receives the answers in request order.
    uint16_t negotiate(const TextKeys& request, uint8_t stage, TextKeys& response);

    // The first request must name the initiator and, for a normal session, this target.
    // Returns the login status of that check; later calls only repeat its verdict.
    uint16_t checkIdentity();

    // Whether the security stage may be left: true once CHAP succeeded, or at once when the
    // offer has no secret.
    bool authenticated() const;
    // Whether an authentication exchange has begun and not ended: a request that asks to leave
    // the security stage is then answered without the transit.
    bool authenticating() const;

    // Adds the target's declarations that are due in a response of `stage` (the portal group
    // tag first of all, this target's receive limit once the operational stage is reached).
    void declare(uint8_t stage, TextKeys& response);

    const SessionParameters& parameters() const { return mParameters; }

private:
    uint16_t answer(const std::string& key, const std::string& value, uint8_t stage,
                    TextKeys& response);
    uint16_t answerChap(const std::string& key, const std::string& value, TextKeys& response);
    uint16_t verifyChap();

    enum class Auth { None, MethodChosen, ChallengeSent, Done };

    TargetOffer mOffer;
    Auth mAuth = Auth::None;
    uint8_t mChapId = 0;
    std::vector<uint8_t> mChallenge;
    std::string mChapName;     // CHAP_N of the request being answered
    std::string mChapResponse; // CHAP_R of the request being answered
    SessionParameters mParameters;
    bool mInitiatorNameSeen = false;
    bool mTagDeclared = false;
    bool mLimitDeclared = false;
    bool mAliasDeclared = false;
};

// A numeric key value: decimal, or hexadecimal with 0x. False for anything else or a value
// above 2^32 - 1.
[[nodiscard]] bool parseNumber(const std::string& text, uint32_t& value);

// A binary key value: "0x" and hexadecimal digits, or "0b" and base64. False for anything else
// or a value longer than `maxBytes`.
[[nodiscard]] bool parseBinary(const std::string& text, std::vector<uint8_t>& bytes, size_t maxBytes);

// The CHAP response to a challenge (RFC 1994 with MD5): MD5 of the identifier, the secret and the
// challenge.
std::vector<uint8_t> chapResponse(uint8_t id, const std::string& secret, const std::vector<uint8_t>& challenge);

} // namespace VarnoEmulator::Iscsi
