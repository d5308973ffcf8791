#include "emulator/Sense.h"

#include <algorithm>
#include <cstring>

#include "scsilib/ScsiRecords.h"

namespace VarnoEmulator {

CdbAnswer checkCondition(uint8_t senseKey, uint8_t asc, uint8_t ascq)
{
    CdbAnswer answer;
    answer.status = VarnoScsiLib::kStatusCheckCondition;
    VarnoScsiLib::BuildFixedSense(senseKey, asc, ascq, answer.sense);
    return answer;
}

CdbAnswer answerWith(const uint8_t* bytes, uint32_t size, uint32_t allocation, uint8_t* data,
                     uint32_t length)
{
    CdbAnswer answer;
    answer.transferred = std::min({size, allocation, length});
    // Skipped at zero, since memcpy needs valid pointers even for no bytes.
    if (answer.transferred > 0)
        std::memcpy(data, bytes, answer.transferred);
    return answer;
}

void SenseNexus::note(const CdbAnswer& answer)
{
    if (!answer.answered)
        return;
    mPending = answer.status == VarnoScsiLib::kStatusCheckCondition;
    if (mPending)
        std::memcpy(mSense, answer.sense, sizeof mSense);
}

CdbAnswer SenseNexus::requestSense(const uint8_t* cdb, DataDirection direction, uint8_t* data, uint32_t length,
                                   const CdbAnswer& otherwise)
{
    const uint32_t allocation = cdb[4];
    if ((cdb[1] & 0x01) != 0 || (length != 0 && direction != DataDirection::FromDevice)) {
        const CdbAnswer refused = checkCondition(kSenseIllegalRequest, kAscInvalidField);
        note(refused);
        return refused;
    }
    uint8_t sense[VarnoScsiLib::kSenseSize];
    if (mPending)
        std::memcpy(sense, mSense, sizeof sense);
    else if (otherwise.status == VarnoScsiLib::kStatusCheckCondition)
        std::memcpy(sense, otherwise.sense, sizeof sense);
    else
        VarnoScsiLib::BuildFixedSense(0, 0, 0, sense);
    mPending = false;
    return answerWith(sense, sizeof sense, allocation, data, length);
}

} // namespace VarnoEmulator
