#pragma once

#include <cstdint>

#include "package/PackageError.h"

class QIODevice;

namespace PackageIO {

// Scrambles the first `length` bytes of an open read-write device in place, 64 KiB at a time:
// each block is read (the device must deliver the bytes as stored), XORed with the key by file
// offset and written back. Lengths are counted in 64 bits, so files of any size are done whole.
// Fails with OutOfMemory, SeekFailed, ScrambleFailed (short read) or WriteFailed; after a
// failure the device is partly scrambled.
packageResult_t scrambleDevice(QIODevice& device, uint64_t length, uint32_t key);

} // namespace PackageIO
