#pragma once

#include "iodevice/BaseIODevice.h"

namespace VarnoIODevice {

// A window onto a parent device: `length` units from `start`, where a unit is a parent block
// (block mode) or a byte. Transfers that start inside the window and run past its end are
// shortened to the end; those that start at or beyond the end fail.
class ChunkIODevice : public BaseIODevice {
public:
    ChunkIODevice(const spBaseIODevice& parent, uint64_t start, uint64_t length, bool blockMode);
    ~ChunkIODevice() override;

    // The outermost open opens the parent once; false (the parent closed again) if there is no
    // parent, it won't open, or the window does not lie wholly inside it.
    [[nodiscard]] bool openDevice() override;
    bool closeDevice() override;

    [[nodiscard]] bool readBlocks(uint64_t startBlock, uint32_t blockCount, void* destination,
                                  uint32_t* blocksRead = nullptr) override;
    [[nodiscard]] bool writeBlocks(uint64_t startBlock, uint32_t blockCount, const void* source,
                                   uint32_t* blocksWritten = nullptr) override;
    [[nodiscard]] bool readBytes(uint64_t offset, uint32_t count, void* destination,
                                 uint32_t* bytesRead = nullptr) override;
    [[nodiscard]] bool writeBytes(uint64_t offset, uint32_t count, const void* source,
                                  uint32_t* bytesWritten = nullptr) override;

    // The parent's limit: a window adds no command of its own.
    uint64_t transferLimit() const override;

    uint64_t windowStart() const { return mStart; }
    uint64_t windowLength() const { return mLength; }
    bool blockMode() const { return mBlockMode; }

protected:
    spBaseIODevice mParent;
    uint64_t mStart;
    uint64_t mLength;
    bool mBlockMode;

private:
    // Applies the window's bounds to [first, first + count): false when `first` lies outside,
    // otherwise `count` cut so the transfer ends no later than the window's end.
    [[nodiscard]] bool clip(uint64_t first, uint32_t& count) const;
};

} // namespace VarnoIODevice
