// The compressed stream over an in-memory device: layout, reading, writing, bounds and damage.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include <QBuffer>

#include "package/cQCompressedStream.h"
#include "support/package_fixtures.h"

using namespace PackageFormat;

namespace {

// Exercises cQCompressedStream on memory buffers, where a test can compare the stored bytes with
// the expected layout, alter them and read them again. Data goes in through CreateStream and
// WriteData, and CloseStream(false) puts the real counts into the 24-byte header; InitializeStream
// and ReadData then take the chunks back in order. Damage is done with the big-endian helpers at
// fixed offsets, and FlakyBuffer takes the device's place where writes have to fail. A refused
// read or write is expected to leave the stream's place unchanged, so that the same object can go
// on.
void setBE32(QByteArray& bytes, qsizetype at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (24 - 8 * i));
}

// Stores the high word first: 0xFFFFFFFFFF becomes 00 00 00 FF followed by FF FF FF FF.
void setBE64(QByteArray& bytes, qsizetype at, uint64_t value)
{
    setBE32(bytes, at, uint32_t(value >> 32));
    setBE32(bytes, at + 4, uint32_t(value));
}

// Given the offset of a 64-bit field plus 4, this yields its low word, which is how the tests read
// the stored length at 12 and the total size at 20. That suffices while the values stay below 4
// GiB.
uint32_t getBE32(const QByteArray& bytes, qsizetype at)
{
    uint32_t value = 0;
    // Where char is signed, a byte such as 0xF0 would widen to 0xFFFFFFF0 without the cast and set
    // the bits already gathered above it.
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | uint8_t(bytes[at + i]);
    return value;
}

// A buffer whose writes can be made to fail, one numbered write at a time or all of them.
class FlakyBuffer : public QBuffer {
public:
    using QBuffer::QBuffer;
    // The default of -1 matches no write, because the counter starts at 0 and only goes up.
    int failWriteNumber = -1; // counted from 0 since the last reset
    bool failAllWrites = false;
    int writes = 0;

protected:
    qint64 writeData(const char* data, qint64 size) override
    {
        // The counter moves on even for the write that fails, so a numbered failure happens once
        // and a retry gets through. While failAllWrites is set, the short circuit leaves the
        // counter alone.
        if (failAllWrites || writes++ == failWriteNumber)
            return -1;
        return QBuffer::writeData(data, size);
    }
};

struct OpenBuffer {
    // Must stay declared before buffer: members are initialised in declaration order, and buffer
    // is built on a pointer to this array.
    QByteArray bytes;
    QBuffer buffer{&bytes};
    explicit OpenBuffer(QByteArray initial = {}, QIODevice::OpenMode mode = QIODevice::ReadWrite) : bytes(std::move(initial))
    {
        // Unbuffered keeps QIODevice from holding bytes read ahead, so a test that changes the
        // array under an open stream sees the change in the next read.
        buffer.open(mode | QIODevice::Unbuffered);
    }
};

TEST(CompressedStream, TwoChunksMakeTheDocumentedHeaderAndReadBack)
{
    const QByteArray first = textBytes(65536);
    const QByteArray second = randomBytes(1000);
    OpenBuffer device;
    cQCompressedStream writer;
    ASSERT_TRUE(writer.CreateStream(device.buffer, 0));
    unsigned long long stored = 0;
    ASSERT_TRUE(writer.WriteData(first, &stored));
    ASSERT_TRUE(writer.WriteData(second, &stored));
    EXPECT_EQ(writer.GetSize(), 66536u);
    ASSERT_TRUE(writer.CloseStream(false));

    const QByteArray& s = device.bytes;
    // The first chunk header starts at 24 and holds index, compressed size and uncompressed size,
    // four bytes apiece. Its data starts at 36, so the second header is at 36 + c0 and that
    // chunk's compressed size four bytes further on.
    const uint32_t c0 = getBE32(s, 24 + 4);
    const uint32_t c1 = getBE32(s, 24 + 12 + c0 + 4);
    EXPECT_EQ(s.left(4), QByteArray("QCST"));
    EXPECT_EQ(getBE32(s, 4), 2u);
    EXPECT_EQ(getBE32(s, 8), 0u);
    EXPECT_EQ(getBE32(s, 12), 24 + 12 + c0 + 12 + c1);
    // The count reported by WriteData covers the stream header and both chunk headers too, and not
    // just the bytes added by the last call.
    EXPECT_EQ(stored, 24 + 12 + c0 + 12 + c1);
    EXPECT_EQ(getBE32(s, 20), 66536u);
    EXPECT_EQ(uint64_t(s.size()), stored);
    EXPECT_EQ(getBE32(s, 24), 0u);     // chunk index
    EXPECT_EQ(getBE32(s, 24 + 8), 65536u); // uncompressed size
    // c0 includes the four-byte length that qCompress puts before the zlib data, so the slice is
    // complete input for qUncompress.
    EXPECT_EQ(qUncompress(s.mid(36, c0)), first); // qCompress's form: Qt reads it back

    cQCompressedStream reader;
    ASSERT_TRUE(reader.InitializeStream(device.buffer, 0, 0));
    EXPECT_EQ(reader.GetSize(), 66536u);
    QByteArray chunk;
    ASSERT_TRUE(reader.ReadData(chunk));
    EXPECT_EQ(chunk, first);
    ASSERT_TRUE(reader.ReadData(chunk));
    EXPECT_EQ(chunk, second);
}

// Reading has two halves: FetchChunk takes offset and index from its caller and leaves the
// stream's place alone, while AcceptChunk is what moves the place forward.
TEST(CompressedStream, FetchAndAcceptSayWhyTheyRefuse)
{
    OpenBuffer device(makeStream({"one", "two"}));
    cQCompressedStream stream(device.buffer, 0, 0);
    storedChunk_t first, second;
    ASSERT_TRUE(stream.FetchChunk(stream.GetCurrentOffset(), 0, first));
    // Fetching chunk 1 works although chunk 0 has not been accepted yet, so a caller can fetch
    // ahead and accept later.
    ASSERT_TRUE(stream.FetchChunk(first.nextOffset, 1, second));
    packageResult_t result;
    EXPECT_FALSE((result = stream.FetchChunk(second.nextOffset, 2, second)));
    EXPECT_EQ(result.error, packageError_t::NoSuchChunk);
    // The chunk has index 1 while the stream still expects 0. The same object is accepted below
    // once the first has been, so the refused fetch above must have left its output argument
    // usable.
    EXPECT_FALSE((result = stream.AcceptChunk(second)));
    EXPECT_EQ(result.error, packageError_t::ChunkOutOfSequence);
    EXPECT_EQ(stream.GetNextChunkIndex(), 0);
    ASSERT_TRUE(stream.AcceptChunk(first));
    ASSERT_TRUE(stream.AcceptChunk(second));
    EXPECT_EQ(stream.GetNextChunkIndex(), 2);

    cQCompressedStream closed;
    EXPECT_FALSE((result = closed.AcceptChunk(first)));
    EXPECT_EQ(result.error, packageError_t::NotOpen);
    EXPECT_FALSE((result = closed.Rewind()));
    EXPECT_EQ(result.error, packageError_t::NotOpen);
    // The open check comes before the arguments count, and a closed stream answers NotOpen rather
    // than NoSuchChunk.
    EXPECT_FALSE((result = closed.FetchChunk(0, 0, first)));
    EXPECT_EQ(result.error, packageError_t::NotOpen);
}

TEST(CompressedStream, EndRepeatsUntilRewind)
{
    OpenBuffer device(makeStream({"one", "two"}));
    cQCompressedStream stream(device.buffer, 0, 0);
    QByteArray all;
    ASSERT_TRUE(readWhole(stream, all));
    EXPECT_EQ(all, QByteArray("onetwo"));
    // A loop that calls once too often must keep getting EndOfStream, not a different error or the
    // first chunk again.
    for (int i = 0; i < 3; ++i) {
        QByteArray chunk;
        const packageResult_t read = stream.ReadData(chunk);
        EXPECT_FALSE(read);
        EXPECT_EQ(read.error, packageError_t::EndOfStream);
    }
    ASSERT_TRUE(stream.Rewind());
    // The result is "onetwo" again and not "onetwoonetwo", so readWhole starts its output afresh.
    ASSERT_TRUE(readWhole(stream, all));
    EXPECT_EQ(all, QByteArray("onetwo"));
}

// The header is written with zero counts at creation and gets its real ones only from a successful
// close. Until then a reader finds no chunks, whatever follows the header.
TEST(CompressedStream, StreamsWithoutAFinalHeaderReadAsEmpty)
{
    struct Case {
        const char* what;
        std::vector<QByteArray> chunks;
        bool finalise;
    };
    const Case cases[] = {
        {"finalised before any chunk", {}, true},
        {"abandoned after chunks", {"lost", "too"}, false},
        {"empty arrays only", {QByteArray(), QByteArray()}, true},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = makeStream(c.chunks, c.finalise);
        // The 20 zero bytes are the chunk count (4), the stored length (8) and the total size (8).
        EXPECT_EQ(bytes.left(24), QByteArray("QCST") + QByteArray(20, '\0')) << c.what;
        OpenBuffer device(bytes);
        cQCompressedStream stream;
        // A stored length of 0 is less than the header itself, yet it must open: it marks an empty
        // stream and is no error.
        ASSERT_TRUE(stream.InitializeStream(device.buffer, 0, 0)) << c.what;
        EXPECT_EQ(stream.GetSize(), 0u);
        QByteArray chunk;
        const packageResult_t read = stream.ReadData(chunk);
        EXPECT_FALSE(read);
        EXPECT_EQ(read.error, packageError_t::EndOfStream) << c.what;
    }

    // The destructor abandons too.
    OpenBuffer device;
    {
        cQCompressedStream stream;
        ASSERT_TRUE(stream.CreateStream(device.buffer, 0));
        ASSERT_TRUE(stream.WriteData("gone"));
    }
    EXPECT_EQ(device.bytes.left(24), QByteArray("QCST") + QByteArray(20, '\0'));
}

TEST(CompressedStream, EmptyWriteReportsTheHeaderAlone)
{
    OpenBuffer device;
    cQCompressedStream stream;
    ASSERT_TRUE(stream.CreateStream(device.buffer, 0));
    // Starts at a value that cannot be right, so the test notices if WriteData returns early for
    // empty data without setting the count.
    unsigned long long stored = 99;
    EXPECT_TRUE(stream.WriteData(QByteArray(), &stored));
    EXPECT_EQ(stored, 24u);
    EXPECT_EQ(device.bytes.size(), 24);
}

TEST(CompressedStream, BoundOnTheStoredLength)
{
    const QByteArray bytes = makeStream({"abc"});
    const unsigned long long stored = getBE32(bytes, 12);
    struct Case {
        unsigned long long bound;
        bool opens;
    };
    // The bound is inclusive, and 0 means no bound: a stream of exactly the stored length opens,
    // while a bound one byte lower refuses it.
    for (const Case& c : {Case{stored, true}, Case{stored - 1, false}, Case{0, true}, Case{stored + 1000, true}}) {
        OpenBuffer device(bytes);
        cQCompressedStream stream;
        packageResult_t result;
        EXPECT_EQ(bool(result = stream.InitializeStream(device.buffer, 0, c.bound)), c.opens) << "bound " << c.bound;
        EXPECT_EQ(result.error, c.opens ? packageError_t::None : packageError_t::StoredLengthTooLong);
    }
}

TEST(CompressedStream, StartOffsetAgainstTheDeviceEnd)
{
    OpenBuffer device(QByteArray(10, 'x'));
    cQCompressedStream stream;
    packageResult_t result;
    // Offset 10 is the end of a ten-byte device. It is a valid position with no header to read
    // there, whereas 11 lies outside; hence the two different errors.
    EXPECT_FALSE((result = stream.InitializeStream(device.buffer, 10, 0)));
    EXPECT_EQ(result.error, packageError_t::StreamHeaderShort);
    EXPECT_FALSE((result = stream.InitializeStream(device.buffer, 11, 0)));
    EXPECT_EQ(result.error, packageError_t::OffsetBeyondDevice);
    EXPECT_FALSE((result = stream.CreateStream(device.buffer, 11)));
    EXPECT_EQ(result.error, packageError_t::OffsetBeyondDevice);
    // For writing, the device's end is a good place to start: the stream is appended after the ten
    // bytes. The refused calls before have not spoiled the object.
    ASSERT_TRUE(stream.CreateStream(device.buffer, 10));
    ASSERT_TRUE(stream.WriteData("tail"));
    ASSERT_TRUE(stream.CloseStream(false));
    ASSERT_TRUE(stream.InitializeStream(device.buffer, 10, 0));
    QByteArray all;
    ASSERT_TRUE(readWhole(stream, all));
    EXPECT_EQ(all, QByteArray("tail"));
}

TEST(CompressedStream, DeviceMustAllowTheAccess)
{
    packageResult_t result;
    cQCompressedStream stream;
    OpenBuffer readOnly(makeStream({"a"}), QIODevice::ReadOnly);
    EXPECT_FALSE((result = stream.CreateStream(readOnly.buffer, 0)));
    EXPECT_EQ(result.error, packageError_t::DeviceUnusable);
    OpenBuffer writeOnly(makeStream({"a"}), QIODevice::WriteOnly);
    EXPECT_FALSE((result = stream.InitializeStream(writeOnly.buffer, 0, 0)));
    EXPECT_EQ(result.error, packageError_t::DeviceUnusable);
    QBuffer closed;
    EXPECT_FALSE((result = stream.InitializeStream(closed, 0, 0)));
    EXPECT_EQ(result.error, packageError_t::DeviceUnusable);

    // Wrong mode for the call, and a closed stream.
    QByteArray chunk;
    EXPECT_FALSE((result = stream.ReadData(chunk)));
    EXPECT_EQ(result.error, packageError_t::NotOpen);
    EXPECT_FALSE((result = stream.WriteData("x")));
    EXPECT_EQ(result.error, packageError_t::NotOpen);
    EXPECT_FALSE(stream.Rewind());
    EXPECT_EQ(stream.GetSize(), 0u);
    // Closing a stream that is not open counts as success, so cleanup code needs no check first.
    EXPECT_TRUE(stream.CloseStream(false));

    OpenBuffer device;
    ASSERT_TRUE(stream.CreateStream(device.buffer, 0));
    // Open for writing is still NotOpen to a reader: the error is about the mode the call needs,
    // not just about whether a device is attached.
    EXPECT_FALSE((result = stream.ReadData(chunk)));
    EXPECT_EQ(result.error, packageError_t::NotOpen);
    EXPECT_FALSE(stream.Rewind());

    // A stream that failed to open through the constructor.
    OpenBuffer garbage(QByteArray(40, 'g'));
    // Forty bytes are more than the 24 of a header, so it is the content and not the length that
    // stops the opening. A constructor has no result to return, so callers have to ask IsOpen.
    cQCompressedStream failed(garbage.buffer, 0, 0);
    EXPECT_FALSE(failed.IsOpen());
    EXPECT_EQ(failed.GetSize(), 0u);
    const packageResult_t read = failed.ReadData(chunk);
    EXPECT_FALSE(read);
    // If a stream that never opened reported EndOfStream, a read loop would take it for an empty
    // one and report success.
    EXPECT_NE(read.error, packageError_t::EndOfStream);
}

// A two-chunk stream damaged in one place, and where reading it fails.
TEST(CompressedStream, DamagedStreamsFailAtTheDamagedChunk)
{
    const QByteArray first = textBytes(3000);
    const QByteArray second = textBytes(2000);
    const QByteArray intact = makeStream({first, second});
    const uint32_t c0 = getBE32(intact, 28);
    // Offset of the second chunk's header; its uncompressed size is therefore at chunk1 + 8.
    const qsizetype chunk1 = 24 + 12 + c0;
    const uint64_t stored = uint64_t(intact.size());

    struct Case {
        const char* what;
        std::function<void(QByteArray&)> damage;
        // Serves as the number of chunks read before the failure and as the index the stream must
        // stay at. A 2 means that both chunks came back and the error took the place of
        // EndOfStream.
        int failingChunk;
        packageError_t expected;
    };
    // The intact stream holds 3000 + 2000 bytes, hence the wrong total of 4999. The bit is flipped
    // in the last four bytes, which are zlib's Adler-32, so the data inflates and only its
    // checksum disagrees.
    const Case cases[] = {
        {"chunk index out of sequence", [&](QByteArray& s) { setBE32(s, chunk1, 5); }, 1, packageError_t::ChunkOutOfSequence},
        {"compressed size past the stream's end", [&](QByteArray& s) { setBE32(s, 28, 0xFFFFFFF0u); }, 0,
         packageError_t::ChunkDataPastEnd},
        {"compressed size of gigabytes in a small file, unbounded stream",
         [&](QByteArray& s) {
             // Raises the stated length to 2^40 - 1, so that a chunk of almost 4 GiB fits within
             // it. Only the device's actual end is left to refuse the chunk.
             setBE64(s, 8, 0xFFFFFFFFFFull);
             setBE32(s, 28, 0xFFFFFFF0u);
         },
         0, packageError_t::ChunkDataPastEnd},
        {"uncompressed size no data can hold", [&](QByteArray& s) { setBE32(s, 32, 0xFFFFFFFFu); }, 0,
         packageError_t::ChunkSizeImplausible},
        {"uncompressed size one too many", [&](QByteArray& s) { setBE32(s, chunk1 + 8, 2001); }, 1,
         packageError_t::ChunkSizeMismatch},
        {"flipped bit in the data's checksum", [&](QByteArray& s) { s[s.size() - 2] = char(s[s.size() - 2] ^ 4); }, 1,
         packageError_t::ChunkDataCorrupt},
        {"stored length one short", [&](QByteArray& s) { setBE64(s, 8, stored - 1); }, 1, packageError_t::ChunkDataPastEnd},
        {"one chunk more counted than stored", [&](QByteArray& s) { setBE32(s, 4, 3); }, 2,
         packageError_t::ChunkHeaderPastEnd},
        {"one chunk fewer counted than stored", [&](QByteArray& s) { setBE32(s, 4, 1); }, 1,
         packageError_t::StreamInconsistent},
        {"total size wrong", [&](QByteArray& s) { setBE64(s, 16, 4999); }, 2, packageError_t::StreamInconsistent},
        {"stored length longer than the chunks", [&](QByteArray& s) { setBE64(s, 8, stored + 1); s += 'x'; }, 2,
         packageError_t::StreamInconsistent},
        {"device cut inside the last chunk, unbounded", [&](QByteArray& s) { s.truncate(s.size() - 3); }, 1,
         packageError_t::ChunkDataPastEnd},
        {"negative chunk count", [&](QByteArray& s) { setBE32(s, 4, 0xFFFFFFFFu); }, 0, packageError_t::StreamInconsistent},
    };
    for (const Case& c : cases) {
        QByteArray bytes = intact;
        c.damage(bytes);
        OpenBuffer device(bytes);
        cQCompressedStream stream;
        // Opening succeeds for each of these: counts and lengths are compared with the chunks
        // while reading, not here, so a successful open says nothing about the data.
        ASSERT_TRUE(stream.InitializeStream(device.buffer, 0, 0)) << c.what;
        QByteArray chunk;
        int read = 0;
        packageResult_t result;
        while ((result = stream.ReadData(chunk)))
            ++read;
        EXPECT_EQ(read, c.failingChunk) << c.what;
        EXPECT_NE(result.error, packageError_t::EndOfStream) << c.what;
        EXPECT_EQ(result.error, c.expected) << c.what;
        // The place has not moved past the bad chunk.
        EXPECT_EQ(stream.GetNextChunkIndex(), c.failingChunk) << c.what;
    }
}

// A chunk is held whole, stored and decompressed: past the bound it is refused before anything
// is allocated for it, however plausible its ratio, and the writer does not make one.
TEST(CompressedStream, AChunkPastTheBoundIsRefusedWhateverItsRatio)
{
    // Builds a stream by hand because the writer refuses such sizes. Lengths and totals agree with
    // one another, which leaves the chunk's own size as the one thing to object to.
    const auto oneChunk = [](const QByteArray& data, uint32_t declared) {
        QByteArray bytes(kStreamHeaderSize + kChunkHeaderSize, '\0');
        bytes.replace(0, 4, "QCST");
        setBE32(bytes, 4, 1);
        setBE64(bytes, 8, uint64_t(bytes.size() + data.size()));
        setBE64(bytes, 16, declared);
        setBE32(bytes, 24, 0);
        setBE32(bytes, 28, uint32_t(data.size()));
        setBE32(bytes, 32, declared);
        return bytes + data;
    };
    const auto compressed = [](const QByteArray& plain) {
        QByteArray out;
        // EXPECT and not ASSERT, since an ASSERT returns without a value and so cannot be used in
        // a lambda that returns one.
        EXPECT_TRUE(compressChunk(bytesOf(plain), out));
        return out;
    };
    const QByteArray largest(qsizetype(kMaxChunkSize), '\0');
    // One byte over the bound. A run of zeros compresses so well that its stored size raises no
    // objection.
    const QByteArray zeros = compressed(largest + '\0');
    const struct {
        const char* what;
        QByteArray stream;
        packageError_t expected;
    } cases[] = {
        {"the largest chunk", oneChunk(compressed(largest), kMaxChunkSize), packageError_t::None},
        {"one byte more, at a ratio deflate reaches", oneChunk(zeros, kMaxChunkSize + 1), packageError_t::ChunkTooLarge},
        {"stored bytes past the bound", oneChunk(QByteArray(qsizetype(kMaxStoredChunkSize) + 1, 'x'), 10),
         packageError_t::ChunkTooLarge},
    };
    for (const auto& c : cases) {
        OpenBuffer device(c.stream);
        cQCompressedStream stream;
        ASSERT_TRUE(stream.InitializeStream(device.buffer, 0, 0)) << c.what;
        QByteArray chunk;
        EXPECT_EQ(stream.ReadData(chunk).error, c.expected) << c.what;
        storedChunk_t stored;
        // Asks for chunk 0 again even where ReadData has just consumed it, which works because
        // FetchChunk goes by its arguments. Both ways in must apply the same bounds.
        EXPECT_EQ(stream.FetchChunk(kStreamHeaderSize, 0, stored).error, c.expected) << c.what;
    }

    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    cQCompressedStream writer;
    ASSERT_TRUE(writer.CreateStream(buffer, 0));
    EXPECT_EQ(writer.WriteData(largest + '\0').error, packageError_t::TooLarge);
    // Data compressed beforehand does not get round the bound: the declared size is checked here
    // as well.
    EXPECT_EQ(writer.WriteCompressedChunk(zeros, kMaxChunkSize + 1).error, packageError_t::TooLarge);
    // Exactly the bound is allowed, and the two refusals have left the writer usable.
    EXPECT_TRUE(writer.WriteData(largest));
}

TEST(CompressedStream, AFailedChunkIsNotConsumed)
{
    const QByteArray intact = makeStream({"first", "second"});
    const qsizetype chunk1 = 24 + 12 + getBE32(intact, 28);
    QByteArray damaged = intact;
    // Chunk 1 now claims index 9. Nothing else changes, so putting the intact bytes back is enough
    // to make it readable.
    setBE32(damaged, chunk1, 9);
    OpenBuffer device(damaged);
    cQCompressedStream stream(device.buffer, 0, 0);
    QByteArray chunk;
    ASSERT_TRUE(stream.ReadData(chunk));
    // Fails twice in a row to show that the first failure did not step over the chunk.
    EXPECT_FALSE(stream.ReadData(chunk));
    EXPECT_FALSE(stream.ReadData(chunk));
    // Repair the device underneath: the stream reads the same chunk again, now intact.
    device.bytes = intact;
    ASSERT_TRUE(stream.ReadData(chunk));
    EXPECT_EQ(chunk, QByteArray("second"));
}

TEST(CompressedStream, ChunkBoundsAgainstTheStreamEnd)
{
    const QByteArray one = makeStream({"only"});
    const uint64_t stored = uint64_t(one.size());

    // Data ending exactly at the stream's end is accepted (every intact stream).
    {
        OpenBuffer device(one);
        cQCompressedStream stream(device.buffer, 0, stored);
        QByteArray all;
        EXPECT_TRUE(readWhole(stream, all));
    }
    // A second chunk header that would end exactly at the stream's end is refused.
    {
        // The added twelve bytes become a header for chunk 1: with count, length and index set
        // below it is in sequence and ends at stored + 12, the very end. The header must end
        // before the stream does, not at its end.
        QByteArray bytes = one + QByteArray(12, '\0');
        setBE32(bytes, 4, 2);
        setBE64(bytes, 8, stored + 12);
        setBE32(bytes, int(stored), 1);
        OpenBuffer device(bytes);
        cQCompressedStream stream(device.buffer, 0, 0);
        QByteArray chunk;
        packageResult_t result;
        ASSERT_TRUE(stream.ReadData(chunk));
        EXPECT_FALSE((result = stream.ReadData(chunk)));
        EXPECT_EQ(result.error, packageError_t::ChunkHeaderPastEnd);
    }
}

TEST(CompressedStream, AHugeChunkCountCannotMakeTheReaderLoop)
{
    QByteArray bytes = makeStream({"a"});
    // The count and the length of 2^48 - 1 would both allow reading on almost without limit, so
    // the sequence check on the first zero header has to stop it.
    setBE32(bytes, 4, uint32_t(INT_MAX));
    setBE64(bytes, 8, 0xFFFFFFFFFFFFull);
    bytes += QByteArray(4096, '\0'); // zero chunk headers: index 0 again, out of sequence
    OpenBuffer device(bytes);
    cQCompressedStream stream(device.buffer, 0, 0);
    QByteArray chunk;
    int calls = 0;
    packageResult_t result;
    // The limit of 100 only keeps the test itself from hanging; one good chunk is expected before
    // the error.
    while ((result = stream.ReadData(chunk)) && calls < 100)
        ++calls;
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(result.error, packageError_t::ChunkOutOfSequence);
}

TEST(CompressedStream, AFailedWriteLeavesTheStreamWhereItWas)
{
    for (int failing : {0, 1}) { // the chunk header, or the chunk data
        QByteArray bytes;
        FlakyBuffer device(&bytes);
        device.open(QIODevice::ReadWrite);
        cQCompressedStream stream;
        ASSERT_TRUE(stream.CreateStream(device, 0));
        ASSERT_TRUE(stream.WriteData("kept"));
        // Creating the stream and storing "kept" have already made writes; starting again from 0
        // makes the next header number 0 and its data number 1.
        device.writes = 0;
        device.failWriteNumber = failing;
        packageResult_t result;
        unsigned long long stored = 0;
        // When the data write is the one that fails, this chunk's header is already on the device.
        // The write of "next" has to go over it, at the same offset and with the same index.
        EXPECT_FALSE((result = stream.WriteData(randomBytes(500), &stored)));
        EXPECT_EQ(result.error, packageError_t::WriteFailed);
        EXPECT_EQ(stream.GetChunkCount(), 1);
        ASSERT_TRUE(stream.WriteData("next", &stored));
        // Four bytes of "kept" and four of "next"; the 500 that failed are not counted.
        EXPECT_EQ(stream.GetSize(), 8u);
        ASSERT_TRUE(stream.CloseStream(false));

        cQCompressedStream reader(device, 0, 0);
        QByteArray all;
        ASSERT_TRUE(readWhole(reader, all)) << "failing write " << failing;
        EXPECT_EQ(all, QByteArray("keptnext"));
    }
}

TEST(CompressedStream, AFinalHeaderThatCannotBeWrittenKeepsTheStreamOpen)
{
    QByteArray bytes;
    FlakyBuffer device(&bytes);
    device.open(QIODevice::ReadWrite);
    cQCompressedStream stream;
    ASSERT_TRUE(stream.CreateStream(device, 0));
    ASSERT_TRUE(stream.WriteData("payload"));
    device.failAllWrites = true;
    // The stream must stay open for writing here: its counts exist only in the object until the
    // header is stored, and closing it would lose them. The caller can then try again, as below.
    EXPECT_FALSE(stream.CloseStream(false));
    EXPECT_TRUE(stream.IsWriting());
    device.failAllWrites = false;
    ASSERT_TRUE(stream.CloseStream(false));
    EXPECT_FALSE(stream.IsOpen());

    cQCompressedStream reader(device, 0, 0);
    QByteArray all;
    ASSERT_TRUE(readWhole(reader, all));
    EXPECT_EQ(all, QByteArray("payload"));
}

TEST(CompressedStream, StreamsSharingADeviceKeepTheirOwnPlaces)
{
    const QByteArray a = makeStream({"a1", "a2", "a3"});
    const QByteArray b = makeStream({"b1", "b2", "b3"});
    OpenBuffer device(a + b);
    cQCompressedStream first(device.buffer, 0, 0);
    cQCompressedStream second(device.buffer, uint64_t(a.size()), 0);
    QByteArray chunk;
    QByteArray seen;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(first.ReadData(chunk));
        seen += chunk;
        // Position 5 is inside the first stream's header. The reads still succeed only if each
        // stream seeks to its own offset before reading and does not rely on where the device was
        // left.
        device.buffer.seek(5); // someone else moves the device in between
        ASSERT_TRUE(second.ReadData(chunk));
        seen += chunk;
    }
    EXPECT_EQ(seen, QByteArray("a1b1a2b2a3b3"));
}

} // namespace
