#pragma once

#include <cstdint>

#include "emulator/EmulatedDrive.h"

namespace VarnoEmulator {

// Sense keys and additional sense codes (with their qualifiers) that the emulated drive and
// its iSCSI and USB fronts answer with.
constexpr uint8_t kSenseNotReady = 0x02;
constexpr uint8_t kSenseMediumError = 0x03;
constexpr uint8_t kSenseHardwareError = 0x04;
constexpr uint8_t kSenseIllegalRequest = 0x05;
constexpr uint8_t kSenseAbortedCommand = 0x0B;

constexpr uint8_t kAscWriteError = 0x0C;
constexpr uint8_t kAscDataPhaseError = 0x0C; // with kAscqTooMuchWriteData
constexpr uint8_t kAscqTooMuchWriteData = 0x0D;
constexpr uint8_t kAscReadError = 0x11;
constexpr uint8_t kAscInvalidOpcode = 0x20;
constexpr uint8_t kAscLbaOutOfRange = 0x21;
constexpr uint8_t kAscInvalidField = 0x24;
constexpr uint8_t kAscLunNotSupported = 0x25;
constexpr uint8_t kAscSequenceError = 0x2C;
constexpr uint8_t kAscMediumFormatCorrupted = 0x31;
constexpr uint8_t kAscSavingNotSupported = 0x39;
constexpr uint8_t kAscMediumNotPresent = 0x3A;
constexpr uint8_t kAscInternalFailure = 0x44;

// The opcode an initiator asks for the sense of its last failed command with.
constexpr uint8_t kOpcodeRequestSense = 0x03;

// A CHECK CONDITION with fixed-format sense.
CdbAnswer checkCondition(uint8_t senseKey, uint8_t asc, uint8_t ascq = 0);

// A GOOD answer that fills `data` with as much of `bytes` as the allocation length and the
// buffer allow. A command may come with no buffer at all (length 0, data null): nothing is
// copied then, whatever the allocation length says.
CdbAnswer answerWith(const uint8_t* bytes, uint32_t size, uint32_t allocation, uint8_t* data,
                     uint32_t length);

// What the drive keeps for one initiator's path to it (its I_T nexus: the host's own
// connections, one iSCSI session, one USB connection): the sense of that path's last command
// when it ended in CHECK CONDITION. USB mass storage carries no sense with a failed command, so
// the host asks for it with REQUEST SENSE next; the answer reports it once. Any other command
// on the path replaces it. Not thread-safe: a path sends one command at a time.
class SenseNexus {
public:
    // Keeps the sense of `answer` when it is a CHECK CONDITION, forgets it otherwise. An answer
    // that never came (a silent drive) changes nothing.
    void note(const CdbAnswer& answer);

    // REQUEST SENSE (`cdb`, 6 bytes at least) on this path: the kept sense, or `otherwise` when
    // none is kept (NO SENSE, or what the drive's state says, NOT READY for a drive gone),
    // fixed format, as much as the allocation length and the buffer allow; the kept sense is
    // then forgotten. Descriptor format (DESC) is not offered and is refused.
    CdbAnswer requestSense(const uint8_t* cdb, DataDirection direction, uint8_t* data, uint32_t length,
                           const CdbAnswer& otherwise = CdbAnswer());

    bool pending() const { return mPending; }
    void clear() { mPending = false; }

private:
    bool mPending = false;
    uint8_t mSense[VarnoScsiLib::kSenseSize] = {};
};

} // namespace VarnoEmulator
