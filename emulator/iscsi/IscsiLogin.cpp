#include "emulator/iscsi/IscsiLogin.h"

#include <algorithm>
#include <cstdlib>

namespace VarnoEmulator::Iscsi {

namespace {

// Splits a list value at its commas.
bool listContains(const std::string& list, const std::string& wanted)
{
    size_t start = 0;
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

} // namespace

bool parseNumber(const std::string& text, uint32_t& value)
{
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

uint16_t LoginNegotiation::negotiate(const TextKeys& request, uint8_t stage, TextKeys& response)
{
    for (const auto& [key, value] : request) {
        const uint16_t status = answer(key, value, stage, response);
        if (status != kLoginSuccess)
            return status;
    }
    return kLoginSuccess;
}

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
        // No secret is configured, so there is nothing to authenticate with.
        if (stage != kSecurityNegotiation || !listContains(value, "None"))
            return kLoginAuthenticationFailure;
        reply("None");
        return kLoginSuccess;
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
        const uint32_t agreed = std::min({number, kMaxDataSegmentLimit,
                                          burst ? mOffer.maxBurstLength : mOffer.firstBurstLength});
        (burst ? mParameters.maxBurstLength : mParameters.firstBurstLength) = agreed;
        reply(std::to_string(agreed));
        return kLoginSuccess;
    }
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
    if (key == "MaxConnections" || key == "MaxOutstandingR2T") {
        reply(parseNumber(value, number) && number >= 1 ? "1" : "Reject");
        return kLoginSuccess;
    }
    if (key == "ErrorRecoveryLevel" || key == "DefaultTime2Retain") {
        reply(parseNumber(value, number) ? "0" : "Reject");
        return kLoginSuccess;
    }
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
    if (stage != kSecurityNegotiation && !mLimitDeclared) {
        response.emplace_back("MaxRecvDataSegmentLength",
                              std::to_string(mOffer.maxRecvDataSegmentLength));
        mLimitDeclared = true;
    }
}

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
