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

// A CHECK CONDITION with fixed-format sense.
CdbAnswer checkCondition(uint8_t senseKey, uint8_t asc, uint8_t ascq = 0);

// A GOOD answer that fills `data` with as much of `bytes` as the allocation length and the
// buffer allow. A command may come with no buffer at all (length 0, data null): nothing is
// copied then, whatever the allocation length says.
CdbAnswer answerWith(const uint8_t* bytes, uint32_t size, uint32_t allocation, uint8_t* data,
                     uint32_t length);

} // namespace VarnoEmulator
