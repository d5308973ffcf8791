#pragma once

#include <cstdint>
#include <vector>

#include "iodevice/BaseIODevice.h"

namespace VarnoIODevice {

// Why a verified write did not count as done.
enum class verifyError_e : int {
    None = 0,
    WriteFailed,     // the device refused the write, wrote fewer blocks, or the range lies
                     //   beyond its end (nothing written then)
    ReadFailed,      // a read of a block to merge, or of the read-back, failed
    ReadsDisagree,   // a block the write covers in part read otherwise each time it was read:
                     //   nothing was written
    ReadBackDiffers, // the written bytes read back otherwise
    OthersChanged,   // the written bytes read back as written, but bytes of the same blocks
                     //   outside the range read back otherwise than before the write
};

// The answer of a verified write: true when the bytes are on the device and nothing around them
// changed; otherwise why, and the device's block where it was seen.
struct [[nodiscard]] writeCheck_t {
    verifyError_e error = verifyError_e::None;
    uint64_t block = 0; // of the device written; meaningful only on failure

    constexpr writeCheck_t() = default;
    constexpr writeCheck_t(verifyError_e e, uint64_t b = 0) : error(e), block(b) {}
    constexpr explicit operator bool() const { return error == verifyError_e::None; }
};

// Writes a byte range to an open device so that the write counts as done only once it reads back.
//
// A range that covers part of a block is merged with the block's bytes as the device holds
// them: those are read until two reads agree (at most kSteadyReadTries reads, of two shapes),
// so that one wrong read is never written back; when no two agree, nothing is written. The
// merged blocks go out in one write, are read back whole, and the bytes of the range are
// compared with what was meant, the bytes around it with what was there before.
//
// One writer serves one device and one thread; it keeps its buffers from write to write.
class VerifiedWriter {
public:
    static constexpr int kSteadyReadTries = 4;

    explicit VerifiedWriter(BaseIODevice& device) : mDevice(device) {}

    writeCheck_t write(uint64_t offset, uint32_t length, const void* source);

private:
    // Reads `block` until two reads agree, into `out` (one block).
    writeCheck_t readSteady(uint64_t block, uint64_t nbBlocks, uint32_t bs, uint8_t* out);

    BaseIODevice& mDevice;
    std::vector<uint8_t> mMerged;   // the blocks as written, when the range has partial blocks
    std::vector<uint8_t> mReadBack; // the blocks as read back
    std::vector<uint8_t> mRead[2];  // two reads of a block to merge
};

// One verified write with a writer of its own.
writeCheck_t writeVerified(BaseIODevice& device, uint64_t offset, uint32_t length, const void* source);

} // namespace VarnoIODevice
