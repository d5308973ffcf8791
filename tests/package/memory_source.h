#pragma once

#include <algorithm>
#include <cstring>
#include <limits>

#include <QByteArray>
#include <QIODevice>

#include "iodevice/BaseIODevice.h"

// An image source in memory, as 1-byte blocks; reads that reach `failAt` fail, as a disk
// error or a shrinking file would.
class MemorySource : public VarnoIODevice::BaseIODevice {
public:
    explicit MemorySource(QByteArray data, uint64_t failAt = std::numeric_limits<uint64_t>::max())
        : mData(std::move(data)), mFailAt(failAt)
    {
    }
    ~MemorySource() override
    {
        while (isOpen())
            closeDevice();
    }

    bool openDevice() override
    {
        (void)BaseIODevice::openDevice(); // only counts the open: cannot fail
        mBlockSize = 1;
        mNbBlocks = uint64_t(mData.size());
        return true;
    }
    bool readBlocks(uint64_t start, uint32_t count, void* destination, uint32_t* read = nullptr) override
    {
        if (start + count > mFailAt)
            return false;
        const uint64_t n = start >= uint64_t(mData.size()) ? 0 : std::min<uint64_t>(count, uint64_t(mData.size()) - start);
        std::memcpy(destination, mData.constData() + start, size_t(n));
        if (read)
            *read = uint32_t(n);
        return true;
    }
    bool writeBlocks(uint64_t, uint32_t, const void*, uint32_t*) override { return false; }

private:
    QByteArray mData;
    uint64_t mFailAt;
};

// A device of any size that reads as zeros and keeps only the count and the last bytes of
// what is written: enough to follow a pass over gigabytes without holding them.
class ZeroSink : public QIODevice {
public:
    explicit ZeroSink(qint64 size) : mSize(size) {}
    bool isSequential() const override { return false; }
    qint64 size() const override { return mSize; }
    qint64 written = 0;
    qint64 tailEnd = -1; // file offset just past the last write
    QByteArray tail;     // its last (up to 8) bytes

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = std::max<qint64>(0, std::min(maxSize, mSize - pos()));
        std::memset(data, 0, size_t(n));
        return n;
    }
    qint64 writeData(const char* data, qint64 size) override
    {
        written += size;
        tailEnd = pos() + size;
        const qint64 keep = std::min<qint64>(size, 8);
        tail = QByteArray(data + size - keep, keep);
        return size;
    }

private:
    qint64 mSize;
};
