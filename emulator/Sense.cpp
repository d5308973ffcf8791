/*
 * Builds the two kinds of answer shown here: a failed command with its sense data, or bytes cut to
 * the shortest of what exists, what was allowed and what fits.
 */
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

} // namespace VarnoEmulator
