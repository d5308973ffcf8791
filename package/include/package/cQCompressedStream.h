#pragma once

#include <cstdint>
#include <memory>

#include <QByteArray>

#include "package/PackageError.h"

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
// Every operation that can fail returns a packageResult_t: true when it worked, otherwise the
// check that failed in `error`.
class cQCompressedStream {
public:
    // A closed stream.
    cQCompressedStream();
    // A stream opened with InitializeStream(device, startOffset, bound); whether that worked
    // shows only later (GetSize() 0, ReadData NotOpen).
    cQCompressedStream(QIODevice& device, unsigned long long startOffset, unsigned long long bound);
    // Abandons the stream: a stream being written never gets its final header this way.
    ~cQCompressedStream();

    cQCompressedStream(const cQCompressedStream&) = delete;
    cQCompressedStream& operator=(const cQCompressedStream&) = delete;

    // Starts a new stream at `startOffset` (at most the device's size) of a device open for
    // writing, writing a header of "QCST" and 20 zero bytes. On failure the stream stays closed.
    packageResult_t CreateStream(QIODevice& device, unsigned long long startOffset);

    // Opens the stream at `startOffset` for reading. Its stored length must not pass `bound`
    // (0: no bound). On failure the stream stays closed.
    packageResult_t InitializeStream(QIODevice& device, unsigned long long startOffset, unsigned long long bound);

    // Appends `data` as one chunk (nothing for an empty array); `storedLength`, when given,
    // receives the stream's stored length after the call. On failure nothing is counted, and the
    // next chunk is written at the same place. TooLarge for more than PackageFormat::kMaxChunkSize
    // bytes, which no reader takes.
    packageResult_t WriteData(const QByteArray& data, unsigned long long* storedLength = nullptr);

    // WriteData's second half, for chunks compressed elsewhere (several at once): appends
    // `compressed`, compressChunk's output for `uncompressedSize` bytes, as the next chunk.
    // Nothing is written for 0 bytes. Results and failures as for WriteData.
    packageResult_t WriteCompressedChunk(const QByteArray& compressed, uint32_t uncompressedSize,
                                         unsigned long long* storedLength = nullptr);

    // Replaces `data` with the next chunk, decompressed. A chunk that holds or decompresses to
    // more than PackageFormat::kMaxChunkSize is ChunkTooLarge, refused before anything is
    // allocated for it. EndOfStream at the end of the stream;
    // any other failure leaves the stream on the same chunk. The end is only reported when the
    // chunks read account for the header's stored length and total size; a header that
    // disagrees with its chunks is StreamInconsistent, not an end.
    packageResult_t ReadData(QByteArray& data);

    // Reads chunk `index`, whose header starts at device offset `offset`, with every check
    // ReadData makes before it decompresses, but leaves the stream where it is: chunks can be
    // read ahead this way and decompressed elsewhere. Fails with the error ReadData would give
    // at that chunk, or NoSuchChunk when `index` is not below the chunk count.
    packageResult_t FetchChunk(unsigned long long offset, int index, storedChunk_t& chunk);

    // Moves the stream past a fetched chunk that decompressed to its length, as a successful
    // ReadData of it would. Nothing changes unless it is the stream's next chunk (NotOpen when
    // the stream is not open for reading, ChunkOutOfSequence for another chunk).
    packageResult_t AcceptChunk(const storedChunk_t& chunk);

    // Goes back to the first chunk of a stream open for reading. NotOpen when not reading,
    // SeekFailed when the device cannot be positioned.
    packageResult_t Rewind();

    // Total uncompressed size: the header's while reading, the running sum while writing, 0 closed.
    unsigned long long GetSize() const;

    // Closes the stream. With `abandon` false, a written stream with at least one chunk gets its
    // final header first; if that fails (SeekFailed, WriteFailed) the stream stays open for
    // writing. With `abandon` true nothing is written and it cannot fail.
    packageResult_t CloseStream(bool abandon);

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
    packageResult_t readStored(unsigned long long offset, int index, uint32_t& compressedSize,
                              uint32_t& uncompressedSize, std::unique_ptr<char[]>& buffer, uint32_t& capacity);
    // ReadData after the last chunk counted: the end, or an error when the header disagrees.
    packageResult_t endOfStream() const;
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
