#include "emulator/Sense.h"

#include "scsilib/ScsiRecords.h"

namespace VarnoEmulator {

CdbAnswer checkCondition(uint8_t senseKey, uint8_t asc, uint8_t ascq)
{
    CdbAnswer answer;
    answer.status = VarnoScsiLib::kStatusCheckCondition;
    VarnoScsiLib::BuildFixedSense(senseKey, asc, ascq, answer.sense);
    return answer;
}

} // namespace VarnoEmulator
