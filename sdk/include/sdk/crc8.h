#pragma once

#include <cstdint>

namespace VarnoSDK {

// CRC-8/MAXIM (Dallas 1-Wire): polynomial x^8 + x^5 + x^4 + 1, reflected, init 0, no final XOR.
extern const uint8_t ArrayCrc8[256];

// One step of the table-driven CRC.
uint8_t CRC8(uint8_t crc, uint8_t byte);

// CRC-8/MAXIM of the first `length` bytes of `buffer`.
uint8_t evalCRC(const uint8_t* buffer, uint8_t length);

} // namespace VarnoSDK
