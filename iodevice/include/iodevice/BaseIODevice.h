#pragma once

#include <cstdint>
#include <memory>

#include "sdk/smartpointer"
#include "sdk/statusObject.h"

namespace VarnoIODevice {

// A run of equal-sized blocks, opened and closed with a nesting count. Concrete devices move
// whole blocks; the base class supplies byte-range access on top of them.
//
// Every out-count is optional (nullptr: not written). Transfers return true on success; the
// out-count is meaningful only then.
//
// A closed device moves nothing: every transfer on it (readBlocks, writeBlocks, readBytes,
// writeBytes) returns false and leaves the out-count untouched, whatever the backend. A caller
// that forgot to open a device thus meets a failure, never a success that moved no byte.
class BaseIODevice {
public:
    BaseIODevice();
    virtual ~BaseIODevice();

    BaseIODevice(const BaseIODevice&) = delete;
    BaseIODevice& operator=(const BaseIODevice&) = delete;

    // Counts one more open. Concrete devices acquire their resource only at the outermost open.
    [[nodiscard]] virtual bool openDevice();
    // Ends one open; returns whether the device is still open afterwards.
    virtual bool closeDevice();

    [[nodiscard]] virtual bool readBlocks(uint64_t startBlock, uint32_t blockCount, void* destination,
                                          uint32_t* blocksRead = nullptr) = 0;
    [[nodiscard]] virtual bool writeBlocks(uint64_t startBlock, uint32_t blockCount, const void* source,
                                           uint32_t* blocksWritten = nullptr) = 0;

    // Byte ranges over whole blocks; partial blocks are read before they are rewritten.
    [[nodiscard]] virtual bool readBytes(uint64_t offset, uint32_t count, void* destination,
                                         uint32_t* bytesRead = nullptr);
    [[nodiscard]] virtual bool writeBytes(uint64_t offset, uint32_t count, const void* source,
                                          uint32_t* bytesWritten = nullptr);

    // While open: the value and true. While closed: 0 and false.
    [[nodiscard]] virtual bool getNbBlocks(uint64_t& nbBlocks);
    [[nodiscard]] virtual bool getBlockSize(uint32_t& blockSize);
    [[nodiscard]] virtual bool getSize(uint64_t& sizeInBytes);

    bool isOpen() const { return mIsOpen; }
    uint32_t openCount() const { return mOpenCount; }

    // The most bytes one command carries on the way to the storage (a whole number of blocks),
    // so that a caller moving much data can hand over transfers that each fill one command;
    // 0 when the device has no such limit (a file) or is closed.
    virtual uint64_t transferLimit() const { return 0; }

    // The scratch block for partial-block transfers, allocated on first need; nullptr when closed.
    uint8_t* getOneBlockBuffer();

    // Reads into `destination` or writes from `source`: exactly one of them must be given.
    [[nodiscard]] bool readOrWriteBytes(uint64_t offset, uint32_t size, void* destination, const void* source,
                                        uint32_t* count);

protected:
    uint64_t mNbBlocks;
    uint32_t mBlockSize;
    bool mIsOpen;
    std::unique_ptr<uint8_t[]> mBlockBuffer;
    uint32_t mOpenCount;
};

typedef VarnoSDK::SmartPtr<BaseIODevice> spBaseIODevice;

// How two devices compare.
enum class compareResult_e {
    Same,       // the same size and the same bytes
    Different,  // sizes or bytes differ
    Unreadable, // a device is missing, or a size query, a read or the buffer failed
};

// Compares two open devices piece by piece.
[[nodiscard]] compareResult_e compareIODevice(const spBaseIODevice& first, const spBaseIODevice& second,
                                              VarnoSDK::statusObject* observer = nullptr);

// Copies every byte of the open `source` into the open `destination` at the same offsets.
// False when a query, read or write fails or the source is larger; bytes beyond the source
// size are left as they were.
[[nodiscard]] bool copyIODevice(const spBaseIODevice& destination, const spBaseIODevice& source,
                                VarnoSDK::statusObject* observer = nullptr);

// Holds one open of a device for a scope: closes it on every path out.
class DeviceOpener {
public:
    explicit DeviceOpener(BaseIODevice& device) : mDevice(device), mOpened(device.openDevice()) {}
    ~DeviceOpener()
    {
        if (mOpened)
            mDevice.closeDevice();
    }
    DeviceOpener(const DeviceOpener&) = delete;
    DeviceOpener& operator=(const DeviceOpener&) = delete;

    bool opened() const { return mOpened; }

private:
    BaseIODevice& mDevice;
    bool mOpened;
};

} // namespace VarnoIODevice
