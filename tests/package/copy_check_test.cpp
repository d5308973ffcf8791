// The check of a package's streams made while its file is still being written: every verdict it
// gives is the one a reader of the finished file gives, it waits for bytes still to come, and it
// gives none on a file that did not end at its announced size.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <thread>

#include <QTemporaryDir>

#include "package/CopyCheck.h"
#include "package/cPellixPkg.h"
#include "package/cQStreamReader.h"
#include "support/package_fixtures.h"

namespace {

// Three streams back to back, as the package writer lays them out; the middle one as the case
// makes it.
struct ThreeStreams {
    QByteArray stored;
    std::vector<uint64_t> offsets;
};

ThreeStreams threeStreams(const QByteArray& middle)
{
    PackageBuilder builder;
    ThreeStreams made;
    made.offsets.push_back(builder.addStream(makeStream({textBytes(3000), textBytes(2000)})));
    made.offsets.push_back(builder.addStream(middle));
    made.offsets.push_back(builder.addStream(makeStream({randomBytes(2500, 9)})));
    QByteArray elements = " <Version value=\"18\" flags=\"0\"/>\n";
    const char* tags[] = {"LinuxKernel", "RootFS", "LogOn"};
    for (size_t i = 0; i < made.offsets.size(); ++i)
        elements += QByteArray(" <SourceFile tag=\"") + tags[i] + "\" name=\"x\" offset=\""
                    + QByteArray::number(qulonglong(made.offsets[i])) + "\" size=\"0\" version=\"18\" flags=\"0\"/>\n";
    builder.toc = tocWith(elements);
    made.stored = builder.stored();
    return made;
}

// A stream whose chunk `damaged` has one byte of its compressed data flipped.
QByteArray streamWithDamage(int damaged)
{
    QByteArray stream = makeStream({randomBytes(4000, 3), textBytes(6000), textBytes(1500)});
    qsizetype at = PackageFormat::kStreamHeaderSize;
    for (int i = 0; i < damaged; ++i) {
        const auto header = PackageFormat::decodeChunkHeader(
            std::span<const uint8_t, PackageFormat::kChunkHeaderSize>(
                reinterpret_cast<const uint8_t*>(stream.constData() + at), PackageFormat::kChunkHeaderSize));
        at += PackageFormat::kChunkHeaderSize + qsizetype(header.compressedSize);
    }
    stream[at + PackageFormat::kChunkHeaderSize + 9] = char(stream[at + PackageFormat::kChunkHeaderSize + 9] ^ 0x44);
    return stream;
}

// A stream that announces more bytes than its chunks hold.
QByteArray streamAnnouncingMore()
{
    QByteArray stream = makeStream({textBytes(1000)});
    stream[23] = char(stream[23] + 1); // the low byte of the total size
    return stream;
}

// What a reader of the finished file says of the stream that starts at `offset`.
packageResult_t readerVerdict(const QString& path, uint64_t offset, unsigned long long& total)
{
    cPellixPkg package;
    if (!package.Open(QFile::encodeName(path).constData()))
        return packageError_t::NotOpen;
    const std::vector<packageImage_t> images = package.GetImages();
    for (size_t i = 0; i < images.size(); ++i) {
        if (uint64_t(images[i].offset) != offset)
            continue;
        cQCompressedStream stream;
        if (const packageResult_t opened = package.OpenImageStream(i, stream); !opened)
            return opened;
        total = stream.GetSize();
        bool stopped = false;
        return PackageIO::readStreamThrough(stream, [](const QByteArray&) { return true; }, stopped);
    }
    return packageError_t::TagNotFound;
}

class CopyCheckTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("copy.cab"));
    }

    // Writes `bytes` to the file piece by piece on another thread, telling `check` of each, as
    // a copy does; `end` bytes at most, then ended(`whole`).
    void copyInto(PackageIO::CopyCheck& check, int fd, const QByteArray& bytes, qsizetype end, bool whole)
    {
        std::thread writer([&] {
            constexpr qsizetype kPiece = 777;
            for (qsizetype at = 0; at < end; at += kPiece) {
                const qsizetype n = std::min(kPiece, end - at);
                ASSERT_EQ(::pwrite(fd, bytes.constData() + at, size_t(n), off_t(at)), ssize_t(n));
                check.arrived(uint64_t(at + n));
            }
            check.ended(whole);
        });
        writer.join();
    }

    int openFile()
    {
        return ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    }
};

} // namespace

TEST_F(CopyCheckTest, EveryVerdictIsTheReadersOwnAndNoneComesPastADamagedStream)
{
    struct Case {
        const char* what;
        QByteArray middle;
        bool middleSound;
    } cases[] = {
        {"every stream sound", makeStream({textBytes(7000), randomBytes(3000, 5)}), true},
        {"damage in the middle stream's first chunk", streamWithDamage(0), false},
        {"damage in the middle stream's last chunk", streamWithDamage(2), false},
        {"a middle stream announcing more than it holds", streamAnnouncingMore(), false},
        {"a middle stream never finished (an empty header)", makeStream({textBytes(100)}, false), true},
    };
    for (const Case& c : cases) {
        const ThreeStreams made = threeStreams(c.middle);
        const int fd = openFile();
        ASSERT_GE(fd, 0);
        PackageIO::CopyCheck check(fd, uint64_t(made.stored.size()));
        copyInto(check, fd, made.stored, made.stored.size(), true);
        ::close(fd); // the check reads through its own descriptor

        for (size_t i = 0; i < made.offsets.size(); ++i) {
            packageResult_t verdict;
            unsigned long long total = 0;
            const bool given = check.verdictAt(made.offsets[i], verdict, total);
            unsigned long long readerTotal = 0;
            const packageResult_t reader = readerVerdict(path, made.offsets[i], readerTotal);
            // The first stream and the middle one are always judged; the last only when the
            // walk got past the middle one (an empty stream stops it too: it gives no length).
            if (i < 2) {
                EXPECT_TRUE(given) << c.what << ", stream " << i;
            }
            if (i == 1) {
                EXPECT_EQ(bool(reader), c.middleSound) << c.what;
            }
            if (given) {
                EXPECT_EQ(verdict.error, reader.error) << c.what << ", stream " << i;
                EXPECT_EQ(total, readerTotal) << c.what << ", stream " << i;
            }
        }
        packageResult_t verdict;
        unsigned long long total = 0;
        EXPECT_FALSE(check.verdictAt(made.offsets[1] + 1, verdict, total)) << c.what << ": not a stream's start";
    }
}

// A small stream whose header announces `total` bytes: what decoding it would cost if its chunks
// held what it says.
QByteArray streamAnnouncing(uint64_t total)
{
    QByteArray stream = makeStream({textBytes(1000)});
    for (int i = 0; i < 8; ++i)
        stream[16 + i] = char(total >> (56 - 8 * i));
    return stream;
}

// A sound stream of `chunks` chunks of the largest size, all zeros: small stored, large decoded.
QByteArray zeroStream(int chunks)
{
    QByteArray data;
    EXPECT_TRUE(PackageFormat::compressChunk(bytesOf(QByteArray(qsizetype(PackageFormat::kMaxChunkSize), '\0')), data));
    QByteArray stream(PackageFormat::kStreamHeaderSize, '\0');
    const uint64_t storedLength =
        PackageFormat::kStreamHeaderSize + uint64_t(chunks) * (PackageFormat::kChunkHeaderSize + uint64_t(data.size()));
    PackageFormat::encodeStreamHeader({chunks, storedLength, uint64_t(chunks) * PackageFormat::kMaxChunkSize},
                                      std::span<uint8_t, PackageFormat::kStreamHeaderSize>(
                                          reinterpret_cast<uint8_t*>(stream.data()), PackageFormat::kStreamHeaderSize));
    for (int i = 0; i < chunks; ++i) {
        QByteArray header(PackageFormat::kChunkHeaderSize, '\0');
        PackageFormat::encodeChunkHeader({uint32_t(i), uint32_t(data.size()), PackageFormat::kMaxChunkSize},
                                         std::span<uint8_t, PackageFormat::kChunkHeaderSize>(
                                             reinterpret_cast<uint8_t*>(header.data()), PackageFormat::kChunkHeaderSize));
        stream += header + data;
    }
    return stream;
}

TEST_F(CopyCheckTest, NoMoreThanTheBoundIsDecodedBeforeThePartitionsAreKnown)
{
    constexpr uint64_t MiB = uint64_t(1) << 20;
    // 700 MiB, sound: decoded (a few tenths of a second), and it counts against the bound.
    const QByteArray sound700 = zeroStream(175);
    const QByteArray small = makeStream({randomBytes(2500, 9)});
    const struct {
        const char* what;
        QByteArray middle, last;
        bool middleJudged, lastJudged;
    } cases[] = {
        {"a middle stream announcing 2 GiB, left; the one after it judged", streamAnnouncing(2048 * MiB), small, false,
         true},
        {"700 MiB and then 400 MiB: the second would pass the bound", sound700, streamAnnouncing(400 * MiB), true, false},
        {"700 MiB and then a small one", sound700, small, true, true},
    };
    for (const auto& c : cases) {
        PackageBuilder builder;
        std::vector<uint64_t> offsets;
        offsets.push_back(builder.addStream(makeStream({textBytes(3000)})));
        offsets.push_back(builder.addStream(c.middle));
        offsets.push_back(builder.addStream(c.last));
        builder.toc = tocWith(" <Version value=\"18\" flags=\"0\"/>\n");
        const QByteArray stored = builder.stored();
        const int fd = openFile();
        ASSERT_GE(fd, 0);
        PackageIO::CopyCheck check(fd, uint64_t(stored.size()));
        copyInto(check, fd, stored, stored.size(), true);
        ::close(fd);
        packageResult_t verdict;
        unsigned long long total = 0;
        EXPECT_TRUE(check.verdictAt(offsets[0], verdict, total)) << c.what;
        EXPECT_EQ(check.verdictAt(offsets[1], verdict, total), c.middleJudged) << c.what;
        if (c.middleJudged) {
            EXPECT_TRUE(verdict) << c.what;
        }
        EXPECT_EQ(check.verdictAt(offsets[2], verdict, total), c.lastJudged) << c.what;
    }
}

TEST_F(CopyCheckTest, AFileThatDidNotEndAtItsSizeGetsNoVerdict)
{
    const ThreeStreams made = threeStreams(makeStream({textBytes(5000)}));
    struct Case {
        const char* what;
        qsizetype written;
        bool whole;
    } cases[] = {
        {"cut short", made.stored.size() / 2, false},
        {"every byte there, but the copy ran on past its size", made.stored.size(), false},
    };
    for (const Case& c : cases) {
        const int fd = openFile();
        ASSERT_GE(fd, 0);
        PackageIO::CopyCheck check(fd, uint64_t(made.stored.size()));
        copyInto(check, fd, made.stored, c.written, c.whole);
        for (uint64_t offset : made.offsets) {
            packageResult_t verdict;
            unsigned long long total = 0;
            EXPECT_FALSE(check.verdictAt(offset, verdict, total)) << c.what;
        }
        ::close(fd);
    }
}

TEST_F(CopyCheckTest, ACheckLeftWaitingForBytesEndsWhenItGoes)
{
    const ThreeStreams made = threeStreams(makeStream({textBytes(5000)}));
    const int fd = openFile();
    ASSERT_GE(fd, 0);
    {
        PackageIO::CopyCheck check(fd, uint64_t(made.stored.size()));
        ASSERT_EQ(::pwrite(fd, made.stored.constData(), 100, 0), 100);
        check.arrived(100);
        // Neither the rest of the file nor its end ever comes: the destructor must not wait for it.
    }
    {
        PackageIO::CopyCheck refused(-1, uint64_t(made.stored.size()));
        refused.ended(true);
        packageResult_t verdict;
        unsigned long long total = 0;
        EXPECT_FALSE(refused.verdictAt(made.offsets[0], verdict, total)) << "no descriptor, no verdict";
    }
    ::close(fd);
}
