#pragma once

#include <cstdint>
#include <memory>

#include <QByteArray>

#include "PackageError.h"

class QIODevice;

// One chunk as the stream stores it, read and checked but not yet decompressed: how a reader
// that decompresses chunks elsewhere (cQStreamReader) takes them from the stream.
struct storedChunk_t {
    int index = -1;
    unsigned long long offset = 0;     // device offset of the chunk header
    unsigned long long nextOffset = 0; // device offset just past the chunk's data
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    std::unique_ptr<char[]> data; // compressedSize bytes; kept across fetches, only grows
    uint32_t capacity = 0;
};

// A run of independently compressed chunks in a region of a random-access device: a 24-byte
// header ("QCST", chunk count, stored length, total size) and then the chunks, each a 12-byte
// header and its data. The stream keeps its own offsets and positions the device before every
// access, so several streams can share one device (one thread at a time).
//
// Every failure is a false result; the optional `error` out-parameters say which check failed.
class cQCompressedStream {
public:
    // A closed stream.
    cQCompressedStream();
    // A stream opened with InitializeStream(device, startOffset, bound); whether that worked
    // shows only later (GetSize() 0, ReadData false).
    cQCompressedStream(QIODevice& device, unsigned long long startOffset, unsigned long long bound);
    // Abandons the stream: a stream being written never gets its final header this way.
    ~cQCompressedStream();

    cQCompressedStream(const cQCompressedStream&) = delete;
    cQCompressedStream& operator=(const cQCompressedStream&) = delete;

    // Starts a new stream at `startOffset` (at most the device's size) of a device open for
    // writing, writing a header of "QCST" and 20 zero bytes. False: the stream stays closed.
    [[nodiscard]] bool CreateStream(QIODevice& device, unsigned long long startOffset, packageError_t* error = nullptr);

    // Opens the stream at `startOffset` for reading. Its stored length must not pass `bound`
    // (0: no bound). False: the stream stays closed.
    [[nodiscard]] bool InitializeStream(QIODevice& device, unsigned long long startOffset, unsigned long long bound,
                                        packageError_t* error = nullptr);

    // Appends `data` as one chunk (nothing for an empty array); `storedLength`, when given,
    // receives the stream's stored length after the call. False: nothing counted, and the next
    // chunk is written at the same place.
    [[nodiscard]] bool WriteData(const QByteArray& data, unsigned long long* storedLength = nullptr,
                                 packageError_t* error = nullptr);

    // WriteData's second half, for chunks compressed elsewhere (several at once): appends
    // `compressed`, compressChunk's output for `uncompressedSize` bytes, as the next chunk.
    // Nothing is written for 0 bytes. Results and failures as for WriteData.
    [[nodiscard]] bool WriteCompressedChunk(const QByteArray& compressed, uint32_t uncompressedSize,
                                            unsigned long long* storedLength = nullptr, packageError_t* error = nullptr);

    // Replaces `data` with the next chunk, decompressed. False at the end of the stream (then
    // `atEnd` is set true) or on an error (`atEnd` false; the stream stays on the same chunk).
    // The end is only reported when the chunks read account for the header's stored length and
    // total size; a header that disagrees with its chunks is an error, not an end.
    [[nodiscard]] bool ReadData(QByteArray& data, bool* atEnd = nullptr, packageError_t* error = nullptr);

    // Reads chunk `index`, whose header starts at device offset `offset`, with every check
    // ReadData makes before it decompresses, but leaves the stream where it is: chunks can be
    // read ahead this way and decompressed elsewhere. False with the error ReadData would give
    // at that chunk; false with None when `index` is not below the chunk count (no such chunk).
    [[nodiscard]] bool FetchChunk(unsigned long long offset, int index, storedChunk_t& chunk, packageError_t* error = nullptr);

    // Moves the stream past a fetched chunk that decompressed to its length, as a successful
    // ReadData of it would. False, and nothing changes, unless it is the stream's next chunk.
    [[nodiscard]] bool AcceptChunk(const storedChunk_t& chunk);

    // Goes back to the first chunk of a stream open for reading. False when not reading or
    // when the device cannot be positioned.
    [[nodiscard]] bool Rewind();

    // Total uncompressed size: the header's while reading, the running sum while writing, 0 closed.
    unsigned long long GetSize() const;

    // Closes the stream. With `abandon` false, a written stream with at least one chunk gets its
    // final header first; if that write fails the result is false and the stream stays open
    // for writing. With `abandon` true nothing is written.
    [[nodiscard]] bool CloseStream(bool abandon);

    bool IsOpen() const { return mDevice != nullptr; }
    bool IsWriting() const { return mWriteMode; }
    unsigned long long GetStartOffset() const { return mStartOffset; }
    unsigned long long GetStoredLength() const { return mStoredLength; }
    int GetChunkCount() const { return mChunkCount; }
    // Index of the chunk the next ReadData or WriteData handles.
    int GetNextChunkIndex() const { return mLastChunkIndex + 1; }
    // Device offset of the next chunk header.
    unsigned long long GetCurrentOffset() const { return mCurrentOffset; }

private:
    [[nodiscard]] bool positionDevice(unsigned long long offset);
    // The checks and reads of one chunk before its decompression.
    [[nodiscard]] packageError_t readStored(unsigned long long offset, int index, uint32_t& compressedSize,
                                            uint32_t& uncompressedSize, std::unique_ptr<char[]>& buffer, uint32_t& capacity);
    // ReadData after the last chunk counted: the end, or an error when the header disagrees.
    [[nodiscard]] bool endOfStream(bool* atEnd, packageError_t* error);
    void enterClosedState();

    bool mWriteMode;
    QIODevice* mDevice;
    unsigned long long mStartOffset;
    unsigned long long mStoredLength;
    int mChunkCount;
    int mLastChunkIndex;
    unsigned long long mCurrentOffset;
    std::unique_ptr<char[]> mBuffer;
    uint32_t mBufferCapacity;
    unsigned long long mTotalSize;
    // Uncompressed bytes delivered since the first chunk, held against the header at the end.
    unsigned long long mBytesRead;
};
