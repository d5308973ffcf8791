// Chunks compressed and decompressed on several threads: the same bytes, the same verdicts and
// the same errors at the same chunks as one thread gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <string>

#include <QBuffer>
#include <QTemporaryDir>
#include <zlib.h>

#include "package/ChunkWorkers.h"
#include "package/cPellixPkg.h"
#include "package/cQStreamReader.h"
#include "memory_source.h"
#include "support/package_fixtures.h"

using namespace PackageFormat;

namespace {

// Text, random bytes and runs of one byte in turn, as a firmware image mixes them.
QByteArray mixedBytes(int length, uint32_t seed)
{
    QByteArray bytes;
    for (int part = 0; bytes.size() < length; ++part) {
        // Part lengths come from unsigned arithmetic that may wrap, and they run from 3000 to
        // 22999. With seed 1 the first part is 3000 + 7919 = 10919 bytes and the second 3000 +
        // 12648 = 15648, so changes of content fall inside the chunks and not on their borders.
        const int n = 3000 + int((seed * 7919u + uint32_t(part) * 104729u) % 20000u);
        switch (part % 3) {
        case 0: bytes += textBytes(n); break;
        case 1: bytes += randomBytes(n, seed + uint32_t(part)); break;
        default: bytes += QByteArray(n, char(part)); break;
        }
    }
    bytes.truncate(length);
    return bytes;
}

std::vector<QByteArray> split(const QByteArray& bytes, int chunkSize)
{
    std::vector<QByteArray> chunks;
    // mid stops at the end of the bytes, so the last chunk may be short: 65553 bytes at 65536 make
    // chunks of 65536 and 17. No bytes give no chunks.
    for (qsizetype at = 0; at < bytes.size(); at += chunkSize)
        chunks.push_back(bytes.mid(at, chunkSize));
    return chunks;
}

// An open in-memory source.
VarnoIODevice::spBaseIODevice openSource(const QByteArray& image, uint64_t failAt = std::numeric_limits<uint64_t>::max())
{
    VarnoIODevice::spBaseIODevice source(new MemorySource(image, failAt));
    EXPECT_TRUE(source->openDevice());
    return source;
}

// The stream one thread writes: each chunk compressed on its own, at the writer's level.
QByteArray referenceStream(const std::vector<QByteArray>& chunks)
{
    QByteArray body;
    uint64_t total = 0;
    for (size_t i = 0; i < chunks.size(); ++i) {
        QByteArray packed;
        EXPECT_TRUE(compressChunk(bytesOf(chunks[i]), packed));
        uint8_t header[kChunkHeaderSize];
        // The packed size written here includes the four length bytes at the front of the chunk's
        // data, so a walk from header to header adds 12 plus this field.
        encodeChunkHeader(chunkHeader_t{uint32_t(i), uint32_t(packed.size()), uint32_t(chunks[i].size())}, header);
        body += QByteArray(reinterpret_cast<const char*>(header), kChunkHeaderSize) + packed;
        total += uint64_t(chunks[i].size());
    }
    uint8_t header[kStreamHeaderSize];
    // The stream header is made last because it needs the finished body: the stored length counts
    // the 24 header bytes themselves along with the chunk headers and the packed data, and the
    // total is the sum of the sizes before compression.
    encodeStreamHeader(streamHeader_t{int32_t(chunks.size()), kStreamHeaderSize + uint64_t(body.size()), total}, header);
    return QByteArray(reinterpret_cast<const char*>(header), kStreamHeaderSize) + body;
}

// zlib's verdict on chunk data, the one readers have always given: uncompress2 into one byte
// more than expected tells a longer stream from damage.
packageError_t zlibReference(const QByteArray& data, qsizetype expected, QByteArray& out)
{
    if (data.size() <= 4)
        return expected == 0 ? packageError_t::None : packageError_t::ChunkSizeMismatch;
    // The spare byte separates the cases. With 100 expected, a stream of 100 returns Z_OK with
    // room left, one of 101 returns Z_OK with produced at 101, and one of 102 runs out of room and
    // returns Z_BUF_ERROR. Input that breaks off while there is still room comes back from
    // uncompress2 as Z_DATA_ERROR, and so as damage.
    out = QByteArray(expected + 1, '\0');
    uLongf produced = uLongf(out.size());
    uLong consumed = uLong(data.size() - 4);
    const int r = uncompress2(reinterpret_cast<Bytef*>(out.data()), &produced,
                              reinterpret_cast<const Bytef*>(data.constData() + 4), &consumed);
    out.truncate(qsizetype(produced));
    if (r == Z_OK)
        return qsizetype(produced) == expected ? packageError_t::None : packageError_t::ChunkSizeMismatch;
    return r == Z_BUF_ERROR ? packageError_t::ChunkSizeMismatch : packageError_t::ChunkDataCorrupt;
}

uint32_t getBE32(const QByteArray& bytes, qsizetype at)
{
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16
           | uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
}

void putBE32(QByteArray& bytes, qsizetype at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (24 - 8 * i));
}

// Offset of chunk `index`'s header in a stream that starts at 0.
qsizetype chunkAt(const QByteArray& stream, int index)
{
    // The walk goes by the packed sizes in the headers before `index`, so those must be undamaged;
    // the wanted chunk's own header is not read. That allows a second call for the same chunk
    // after its header was changed. Chunk 0 is at 24.
    qsizetype at = kStreamHeaderSize;
    for (int i = 0; i < index; ++i)
        at += kChunkHeaderSize + qsizetype(getBE32(stream, at + 4));
    return at;
}

// Everything a caller can see of one ReadData call.
struct Step {
    bool ok = false;
    bool atEnd = false;
    packageError_t error = packageError_t::None;
    int nextIndex = 0;
    unsigned long long offset = 0;
    QByteArray data;
    bool operator==(const Step&) const = default;
};

void PrintTo(const Step& s, std::ostream* os)
{
    *os << "{ok " << s.ok << ", end " << s.atEnd << ", error " << int(s.error) << ", next " << s.nextIndex
        << ", offset " << s.offset << ", " << s.data.size() << " bytes}";
}

// Reads until two calls in a row have failed (the retry of a failed chunk included).
std::vector<Step> transcript(const QByteArray& stored,
                             const std::function<packageResult_t(cQCompressedStream&, QByteArray&)>& read,
                             cQCompressedStream& stream, QBuffer& device)
{
    device.setData(stored);
    device.open(QIODevice::ReadOnly);
    std::vector<Step> steps;
    // A stream refused at the start gives an empty list, which a caller must check for: two empty
    // lists would compare equal and prove nothing.
    if (!stream.InitializeStream(device, 0, 0))
        return steps;
    int failures = 0;
    QByteArray data;
    // One failure does not end the loop, because the retry must show the same chunk index, offset
    // and error with threads as without. The limit of 1000 calls ends a run in which a reader kept
    // succeeding.
    while (failures < 2 && steps.size() < 1000) {
        Step step;
        const packageResult_t result = read(stream, data);
        step.ok = bool(result);
        step.atEnd = result.error == packageError_t::EndOfStream;
        step.error = result.error;
        step.nextIndex = stream.GetNextChunkIndex();
        step.offset = stream.GetCurrentOffset();
        if (step.ok)
            step.data = data;
        failures = step.ok ? 0 : failures + 1;
        steps.push_back(step);
    }
    return steps;
}

} // namespace

TEST(ChunkCodecs, AnEncoderKeptFromChunkToChunkMakesWhatAFreshOneMakes)
{
    // Large, tiny, empty and larger inputs follow one another through the same encoder, so state
    // or output left from the previous chunk would show as a difference from a fresh one.
    const QByteArray inputs[] = {textBytes(65536), randomBytes(65536, 3), QByteArray(65536, '\0'), QByteArray("x"),
                                 QByteArray(), textBytes(1000), randomBytes(70000, 4), mixedBytes(65536, 5)};
    for (int level : {1, kDefaultCompressionLevel, 9, 12}) {
        PackageFormat::ChunkEncoder encoder(level);
        for (const QByteArray& input : inputs) {
            QByteArray packed, fresh, inflated;
            ASSERT_TRUE(encoder.compress(bytesOf(input), packed)) << input.size();
            ASSERT_TRUE(compressChunk(bytesOf(input), fresh, level));
            EXPECT_EQ(packed, fresh) << "level " << level << ", " << input.size() << " bytes";
            EXPECT_EQ(zlibReference(packed, input.size(), inflated), packageError_t::None);
            EXPECT_EQ(inflated, input) << "level " << level << ", " << input.size() << " bytes";
        }
    }
}

TEST(ChunkCodecs, DecoderGivesZlibsVerdictOnDamagedData)
{
    // One decoder serves the 1200 rounds, good data following bad, so a damaged chunk that left
    // something behind would spoil a later verdict.
    PackageFormat::ChunkDecoder decoder;
    std::mt19937 random(2024);
    const QByteArray inputs[] = {textBytes(5000), randomBytes(3000, 7), mixedBytes(65536, 8), QByteArray(9000, 'a')};
    // Some rounds do no harm: the 200 that append bytes leave the stream readable, and a length
    // changed by 0 stays right. That leaves at most 1000 to count, and the bound of 600 at the end
    // makes sure that the comparison is not made mostly on intact data.
    int damaged = 0;
    for (const QByteArray& input : inputs) {
        // Chunks of packages written before the writer's level could be chosen, and today's.
        QByteArray packed = qCompress(input, 9);
        if (&input != &inputs[0]) {
            ASSERT_TRUE(compressChunk(bytesOf(input), packed));
        }
        for (int round = 0; round < 300; ++round) {
            QByteArray data = packed;
            qsizetype expected = input.size();
            // at(n) gives 0 to n - 1 and needs n above zero. The changed bytes start at offset 4
            // because the length prefix is not checked, and a change there would go unseen.
            const auto at = [&](qsizetype n) { return qsizetype(random() % uint32_t(n)); };
            switch (round % 6) {
            case 0: { // one bit
                const qsizetype i = 4 + at(data.size() - 4);
                data[i] = char(data[i] ^ (1 << (random() % 8)));
                break;
            }
            case 1: // one byte
                data[4 + at(data.size() - 4)] = char(random());
                break;
            case 2: // cut short
                data.truncate(at(data.size()));
                break;
            case 3: // bytes after the stream
                data += randomBytes(1 + at(40), random());
                break;
            case 4: // the header names another length
                expected = std::max<qsizetype>(0, expected + at(7) - 3);
                break;
            default: // a run of bytes overwritten
                for (qsizetype i = 4 + at(data.size() - 4), n = 1 + at(16); n > 0 && i < data.size(); --n, ++i)
                    data[i] = char(random());
                break;
            }
            QByteArray zlibOut;
            const packageError_t wanted = zlibReference(data, expected, zlibOut);
            QByteArray out(expected, '\0');
            const packageError_t got =
                decoder.decompress(bytesOf(data), std::span(reinterpret_cast<uint8_t*>(out.data()), size_t(out.size())))
                    .error;
            ASSERT_EQ(got, wanted) << "damage " << round % 6 << ", round " << round << ", input of " << input.size();
            if (wanted == packageError_t::None)
                EXPECT_EQ(out, zlibOut.left(expected));
            else
                ++damaged;
        }
    }
    EXPECT_GT(damaged, 600); // most of the damage is seen as damage
}

TEST(ChunkWorkersTest, EveryJobRunsOnAWorkerOfItsPool)
{
    for (unsigned threads : {1u, 2u, 5u}) {
        // The mutex and the list are declared outside the block of the pool, because jobs still
        // run while the pool is being destroyed. Once the block is left the workers have to be
        // finished, and the list is read without the lock.
        std::mutex mutex;
        std::vector<unsigned> ranOn;
        {
            PackageIO::ChunkWorkers workers(threads);
            EXPECT_EQ(workers.count(), threads);
            for (int i = 0; i < 50; ++i)
                workers.post([&](unsigned worker) {
                    std::lock_guard<std::mutex> lock(mutex);
                    ranOn.push_back(worker);
                });
        } // leaving runs what is queued
        ASSERT_EQ(ranOn.size(), 50u) << threads;
        for (unsigned worker : ranOn)
            EXPECT_LT(worker, threads);
    }
    EXPECT_GE(PackageIO::ChunkWorkers::processorCount(), 1u);
}

class ParallelWriter : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // A package of one image written by AddStream; the image stream's bytes, plain.
    QByteArray writeImage(const QByteArray& image, const QString& name)
    {
        const QString path = dir.filePath(name);
        cPellixPkg package;
        EXPECT_TRUE(package.Create(QFile::encodeName(path).constData(), 0x11, 0));
        const packageResult_t added =
            package.AddStream(QStringLiteral("rootfs.bin"), openSource(image), "RootFS", 0x11, 0);
        EXPECT_TRUE(added) << int(added.error);
        // The package has to be closed before its bytes are read: the scrambling key comes from
        // the size of the finished file, and the table of contents stands at its end.
        EXPECT_TRUE(package.Close(false));
        const QByteArray plain = toggleScrambling(readFile(path));
        cPellixPkg reader;
        EXPECT_TRUE(reader.Open(QFile::encodeName(path).constData()));
        // With one image in the package, its stream is what lies between the 16 header bytes and
        // the table of contents, so the table's offset is enough to cut it out.
        const uint64_t tocOffset = reader.GetTableOfContentsOffset();
        return plain.mid(kPackageHeaderSize, qsizetype(tocOffset) - kPackageHeaderSize);
    }

    QTemporaryDir dir;
};

TEST_F(ParallelWriter, ImageStreamIsByteForByteWhatOneThreadWrites)
{
    // At 65536 bytes a chunk, the images make 24, 2, 1 and 9 chunks. Writing the same image again
    // under another name catches bytes that depend on which worker finished first.
    struct Case {
        const char* what;
        QByteArray image;
    } cases[] = {
        {"many chunks and a short last one", mixedBytes(23 * 65536 + 1000, 1)},
        {"fewer chunks than workers can hold", mixedBytes(65536 + 17, 2)},
        {"one byte", QByteArray("z")},
        {"exactly whole chunks", mixedBytes(9 * 65536, 3)},
    };
    for (const Case& c : cases) {
        const QByteArray stream = writeImage(c.image, QStringLiteral("a.pkg"));
        EXPECT_EQ(stream, referenceStream(split(c.image, int(kWriterChunkSize)))) << c.what;
        EXPECT_EQ(writeImage(c.image, QStringLiteral("b.pkg")), stream) << c.what << ": not the same twice";
    }
}

TEST_F(ParallelWriter, ASourceFailingMidImageFailsTheImageAndLeavesThePackageUsable)
{
    const QByteArray image = mixedBytes(20 * 65536, 4);
    const QByteArray second = mixedBytes(3 * 65536 + 5, 5);
    // The source fails as soon as a read passes failAt: at 0 on the first read, at 9 * 65536 + 5
    // inside the tenth chunk with nine good ones before it, and at 20 * 65536 - 1 for the last
    // byte of the image.
    for (uint64_t failAt : {uint64_t(0), uint64_t(9 * 65536 + 5), uint64_t(20 * 65536 - 1)}) {
        const QString path = dir.filePath(QStringLiteral("failed.pkg"));
        cPellixPkg package;
        ASSERT_TRUE(package.Create(QFile::encodeName(path).constData(), 0x11, 0));
        const packageResult_t added =
            package.AddStream(QStringLiteral("rootfs.bin"), openSource(image, failAt), "RootFS", 0x11, 0);
        EXPECT_FALSE(added);
        EXPECT_EQ(added.error, packageError_t::SourceReadFailed) << failAt;
        ASSERT_TRUE(package.AddStream(QStringLiteral("logon.bin"),
                                      openSource(second), "LogOn", 0x11, 0));
        ASSERT_TRUE(package.Close(false));

        cPellixPkg reader;
        ASSERT_TRUE(reader.Open(QFile::encodeName(path).constData()));
        // The failed image must leave no entry, and the one added after it must start where its
        // own entry says; reading it back through the table of contents checks both.
        const auto images = reader.GetImages();
        ASSERT_EQ(images.size(), 1u) << failAt;
        EXPECT_EQ(images[0].tag, QStringLiteral("LogOn"));
        cQCompressedStream stream;
        ASSERT_TRUE(reader.OpenFileStream("LogOn", stream));
        QByteArray all, chunk;
        packageResult_t read;
        while ((read = stream.ReadData(chunk)))
            all += chunk;
        EXPECT_EQ(read.error, packageError_t::EndOfStream);
        EXPECT_EQ(all, second);
    }
}

TEST(StreamReader, DeliversWhatReadDataDeliversWhateverTheDamage)
{
    // 22,321 bytes at 2000 a chunk give 12 chunks, the last of 321 bytes, so `last` is 11.
    const std::vector<QByteArray> chunks = split(mixedBytes(11 * 2000 + 321, 6), 2000);
    const QByteArray intact = makeStream(chunks);
    const int last = int(chunks.size()) - 1;

    using Damage = std::function<void(QByteArray&, int)>;
    // From the start of a chunk, offset 0 is the index, 4 the packed size, 8 the unpacked size and
    // 12 the data, so 12 + 9 lies past the prefix and the zlib header, in the deflate data. In the
    // stream header, byte 7 is the low byte of the count and byte 23 that of the total. The last
    // two damages ignore k.
    const struct {
        const char* what;
        packageError_t error; // the first failure one thread meets (the end, when there is no damage)
        Damage damage;
    } damages[] = {
        {"none", packageError_t::EndOfStream, [](QByteArray&, int) {}},
        {"a flipped data byte", packageError_t::ChunkDataCorrupt, [](QByteArray& s, int k) { s[chunkAt(s, k) + 12 + 9] = char(s[chunkAt(s, k) + 12 + 9] ^ 0x40); }},
        {"one byte more announced", packageError_t::ChunkSizeMismatch,
         [](QByteArray& s, int k) { putBE32(s, chunkAt(s, k) + 8, getBE32(s, chunkAt(s, k) + 8) + 1); }},
        {"an impossible length", packageError_t::ChunkSizeImplausible, [](QByteArray& s, int k) { putBE32(s, chunkAt(s, k) + 8, 0x7FFFFFFF); }},
        {"a chunk out of sequence", packageError_t::ChunkOutOfSequence, [](QByteArray& s, int k) { putBE32(s, chunkAt(s, k), uint32_t(k + 5)); }},
        {"data past the end", packageError_t::ChunkDataPastEnd, [](QByteArray& s, int k) { putBE32(s, chunkAt(s, k) + 4, 0x00FFFFFF); }},
        {"the file cut inside the chunk", packageError_t::ChunkDataPastEnd, [](QByteArray& s, int k) { s.truncate(chunkAt(s, k) + 12 + 3); }},
        {"a total that is one too many", packageError_t::StreamInconsistent, [](QByteArray& s, int) { s[23] = char(s[23] + 1); }},
        {"one chunk more counted", packageError_t::ChunkHeaderPastEnd, [](QByteArray& s, int) { s[7] = char(s[7] + 1); }},
    };
    // The setups include a depth of 0 and one of 64, far more than the 12 chunks; neither may
    // change what is delivered.
    const struct {
        unsigned threads;
        unsigned depth;
    } setups[] = {{1, 1}, {2, 3}, {4, 8}, {3, 0}, {2, 64}};

    for (const auto& d : damages) {
        for (int k : {0, 5, last}) {
            QByteArray stored = intact;
            d.damage(stored, k);
            cQCompressedStream alone;
            QBuffer aloneDevice;
            const std::vector<Step> expected = transcript(
                stored, [](cQCompressedStream& s, QByteArray& data) { return s.ReadData(data); }, alone, aloneDevice);
            ASSERT_FALSE(expected.empty()) << d.what;
            const auto failure = std::find_if(expected.begin(), expected.end(), [](const Step& s) { return !s.ok; });
            ASSERT_NE(failure, expected.end());
            // Checking the error by name proves that the damage took effect; without it, two
            // transcripts that both missed the damage would compare equal.
            EXPECT_EQ(failure->error, d.error) << d.what << " at chunk " << k;
            EXPECT_EQ(failure->atEnd, d.error == packageError_t::EndOfStream) << d.what;
            for (const auto& setup : setups) {
                cQCompressedStream stream;
                QBuffer device;
                // The reader is attached before InitializeStream runs inside transcript, so it
                // cannot rely on a chunk count or position read from the stream when it is made.
                // It is declared after the stream and the device and is therefore destroyed before
                // them.
                cQStreamReader reader(stream, setup.threads, setup.depth);
                const std::vector<Step> got = transcript(
                    stored, [&reader](cQCompressedStream&, QByteArray& data) { return reader.ReadData(data); }, stream,
                    device);
                EXPECT_EQ(got, expected) << d.what << " at chunk " << k << ", " << setup.threads << " threads, depth "
                                         << setup.depth;
            }
        }
    }
}

TEST(StreamReader, FollowsAStreamMovedUnderIt)
{
    const std::vector<QByteArray> chunks = split(mixedBytes(9 * 1500, 7), 1500);
    QByteArray stored = makeStream(chunks);
    QBuffer device(&stored);
    device.open(QIODevice::ReadOnly);
    cQCompressedStream stream;
    ASSERT_TRUE(stream.InitializeStream(device, 0, 0));
    QByteArray data;
    {
        cQStreamReader reader(stream, 2, 4);
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(reader.ReadData(data));
            EXPECT_EQ(data, chunks[size_t(i)]);
        }
        // After Rewind, chunks already read ahead belong to the wrong place; the reader has to
        // notice that the stream moved, drop them and deliver from chunk 0.
        ASSERT_TRUE(stream.Rewind());
        for (size_t i = 0; i < chunks.size(); ++i) {
            ASSERT_TRUE(reader.ReadData(data)) << i;
            EXPECT_EQ(data, chunks[i]) << i;
            if (i == 4)
                break;
        }
    }
    // The reader read ahead, but the stream stands just after what it delivered.
    EXPECT_EQ(stream.GetNextChunkIndex(), 5);
    ASSERT_TRUE(stream.ReadData(data));
    EXPECT_EQ(data, chunks[5]);

    cQStreamReader closedReader(stream, 1, 2);
    // Closing the stream under the reader must not look like the end of the data, or a caller
    // would take a partly read image for a complete one.
    ASSERT_TRUE(stream.CloseStream(true));
    const packageResult_t read = closedReader.ReadData(data);
    EXPECT_FALSE(read);
    EXPECT_NE(read.error, packageError_t::EndOfStream);
    EXPECT_EQ(read.error, packageError_t::NotOpen);
}

TEST(StreamReader, HoldsNoMoreThanItsBudgetWhateverTheChunksAndTheThreads)
{
    // Chunks of the largest size, which decompress a thousand to one: what a reader keeping its
    // depth of chunks at their declared sizes would hold is many times the budget.
    const QByteArray largest(qsizetype(PackageFormat::kMaxChunkSize), 'z');
    const QByteArray small = textBytes(70000);
    const std::vector<QByteArray> chunks = {largest, small, largest, largest, small, small, largest, largest,
                                            largest, largest, small, largest, largest, largest, largest, largest};
    QByteArray stored = makeStream(chunks);
    QBuffer device(&stored);
    device.open(QIODevice::ReadOnly);
    // One chunk has to be held to be delivered, so a budget smaller than the cost of the largest
    // possible chunk cannot be kept; the larger of the two is the bound.
    const uint64_t bound = std::max(PackageFormat::kReadAheadBudget, PackageFormat::kMaxChunkCost);
    for (const unsigned threads : {1u, 4u, 16u}) {
        cQCompressedStream stream;
        ASSERT_TRUE(stream.InitializeStream(device, 0, 0));
        // The depth of 64 exceeds the 16 chunks, 12 of them of the largest size, so it holds
        // nothing back and the byte budget is what limits reading ahead.
        cQStreamReader reader(stream, threads, 64);
        QByteArray data;
        for (size_t i = 0; i < chunks.size(); ++i) {
            ASSERT_TRUE(reader.ReadData(data)) << i;
            EXPECT_EQ(data, chunks[i]) << i;
            EXPECT_LE(reader.HeldBytes(), bound) << threads << " threads, chunk " << i;
        }
        EXPECT_EQ(reader.ReadData(data).error, packageError_t::EndOfStream);
    }
}
