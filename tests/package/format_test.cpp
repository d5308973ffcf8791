// The package format as functions over bytes: headers, key, scrambling, chunks, table of contents.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDomDocument>
#include <QTemporaryDir>

#include "package/PackageFormat.h"
#include "package/cPellixPkg.h"
#include "support/package_fixtures.h"
#include "support/processes.h"

using namespace PackageFormat;

namespace {

TEST(PackageResult, TrueOnlyWithoutAnErrorAndMadeFromACode)
{
    EXPECT_TRUE(packageResult_t());
    EXPECT_TRUE(packageResult_t(packageError_t::None));
    const struct {
        packageError_t code;
        bool ok;
    } cases[] = {{packageError_t::None, true},
                 {packageError_t::TocNotXml, false},
                 {packageError_t::EndOfStream, false},
                 {packageError_t::OutOfMemory, false}};
    for (const auto& c : cases) {
        const packageResult_t result = c.code;
        EXPECT_EQ(bool(result), c.ok) << int(c.code);
        EXPECT_EQ(result.error, c.code);
        EXPECT_TRUE(result == c.code);
        EXPECT_FALSE(result == (c.ok ? packageError_t::TocNotXml : packageError_t::None));
    }
}

TEST(PackageKey, DerivedFromTheLowHalfOfTheFileSize)
{
    struct Case {
        uint64_t size;
        uint32_t key;
    };
    // The expected values fit one rule: the low half of the key is 0xFFFF, and the high half is
    // the complement of the size's low 16 bits or'ed with its high 16 bits. For 0x12345678 the
    // complement of 0x5678 is 0xA987, and or'ed with 0x1234 that gives 0xBBB7.
    const Case cases[] = {
        {0, 0xFFFFFFFFu},
        {1, 0xFFFEFFFFu},
        {0x12345678, 0xBBB7FFFFu},
        {0x100000010ull, 0xFFEFFFFFu}, // only the low 32 bits of the size count
        {0x10, 0xFFEFFFFFu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cryptKey(c.size), c.key) << "size " << c.size;
}

TEST(PackageScramble, EachByteXorsTheKeyByteOfItsFileOffset)
{
    const uint32_t key = 0xA1B2C3D4;
    const uint8_t k[4] = {0xA1, 0xB2, 0xC3, 0xD4};
    // 0x100000001 leaves 1 when divided by 4, so its first byte meets key byte 1, just as start 1
    // does. With 37 bytes, start 0 leaves one byte after the last whole key word and start 3 has
    // one before the first.
    for (uint64_t start : {uint64_t(0), uint64_t(1), uint64_t(3), uint64_t(0x100000001ull)}) {
        const QByteArray plain = randomBytes(37, uint32_t(start));
        QByteArray bytes = plain;
        scramble(std::span(reinterpret_cast<uint8_t*>(bytes.data()), size_t(bytes.size())), start, key);
        for (int i = 0; i < plain.size(); ++i)
            ASSERT_EQ(uint8_t(bytes[i]), uint8_t(plain[i]) ^ k[(start + uint64_t(i)) % 4]) << "start " << start << " byte " << i;
    }
}

TEST(PackageScramble, AnySplitGivesTheSameBytesAndTwiceGivesThemBack)
{
    const QByteArray plain = randomBytes(1000, 7);
    QByteArray whole = plain;
    scramble(std::span(reinterpret_cast<uint8_t*>(whole.data()), size_t(whole.size())), 5, 0x01020304);
    for (qsizetype split : {1, 2, 3, 4, 5, 9, 500, 999}) {
        QByteArray pieces = plain;
        auto* p = reinterpret_cast<uint8_t*>(pieces.data());
        scramble(std::span(p, size_t(split)), 5, 0x01020304);
        // The second piece must be told its own file offset, because the key phase comes from the
        // offset and not from the start of the buffer. After a split at 2 it begins at offset 7
        // and so at key byte 3; passing 5 again would use key byte 1.
        scramble(std::span(p + split, size_t(pieces.size() - split)), 5 + uint64_t(split), 0x01020304);
        EXPECT_EQ(pieces, whole) << "split at " << split;
    }
    scramble(std::span(reinterpret_cast<uint8_t*>(whole.data()), size_t(whole.size())), 5, 0x01020304);
    EXPECT_EQ(whole, plain);
}

TEST(PackageHeaders, StreamHeaderIsBigEndianAfterItsMagic)
{
    uint8_t bytes[kStreamHeaderSize];
    encodeStreamHeader(streamHeader_t{2, 0x0102030405060708ull, 66536}, bytes);
    // The count takes bytes 4 to 7, the stored length bytes 8 to 15 and the total size bytes 16 to
    // 23, high byte first. 66536 is 65536 + 1000, or 0x103E8, hence the closing 1, 0x03, 0xE8.
    const uint8_t expected[kStreamHeaderSize] = {'Q', 'C', 'S', 'T', 0, 0, 0, 2, 1, 2, 3, 4, 5, 6, 7, 8,
                                                 0, 0, 0, 0, 0, 1, 0x03, 0xE8};
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + kStreamHeaderSize),
              std::vector<uint8_t>(expected, expected + kStreamHeaderSize));

    streamHeader_t header;
    ASSERT_TRUE(decodeStreamHeader(bytes, header));
    EXPECT_EQ(header.chunkCount, 2);
    EXPECT_EQ(header.storedLength, 0x0102030405060708ull);
    EXPECT_EQ(header.totalSize, 66536u);

    bytes[3] = 'X';
    // A refused header must leave the caller's structure as it was, which the sevens make visible:
    // a decoder that filled the fields before it checked the magic would put 2 in chunkCount.
    streamHeader_t untouched{7, 7, 7};
    EXPECT_FALSE(decodeStreamHeader(bytes, untouched));
    EXPECT_EQ(untouched.chunkCount, 7);
}

TEST(PackageHeaders, ChunkAndPackageHeadersRoundTrip)
{
    const uint8_t chunk[kChunkHeaderSize] = {0, 0, 0, 3, 0, 0, 1, 0, 0, 1, 0, 0};
    const chunkHeader_t c = decodeChunkHeader(chunk);
    EXPECT_EQ(c.index, 3u);
    EXPECT_EQ(c.compressedSize, 256u);
    EXPECT_EQ(c.uncompressedSize, 65536u);
    uint8_t again[kChunkHeaderSize];
    encodeChunkHeader(c, again);
    EXPECT_EQ(0, std::memcmp(again, chunk, kChunkHeaderSize));

    // The magic is the exception in this header: its first letter sits in the low byte and is
    // still written first, so it goes out low byte first while the length and the offset go out
    // high byte first. An encoder treating the three fields alike would write GKPP.
    const int magic = 'P' | ('P' << 8) | ('K' << 16) | ('G' << 24);
    uint8_t header[kPackageHeaderSize];
    encodePackageHeader(packageHeader_t{uint32_t(magic), 0x1234, 0x100000000ull}, header);
    const uint8_t expected[kPackageHeaderSize] = {'P', 'P', 'K', 'G', 0, 0, 0x12, 0x34, 0, 0, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(header, expected, kPackageHeaderSize));
    const packageHeader_t decoded = decodePackageHeader(header);
    EXPECT_EQ(decoded.magic, uint32_t(magic));
    EXPECT_EQ(decoded.tocLength, 0x1234u);
    EXPECT_EQ(decoded.tocOffset, 0x100000000ull);
}

TEST(PackageLayout, TableOfContentsMustEndTheFileAndFollowTheHeader)
{
    struct Case {
        const char* what;
        uint64_t tocOffset;
        uint32_t tocLength;
        uint64_t fileSize;
        packageError_t expected;
    };
    // The end check has to work without a wrapping sum. In the wrap case 0xFFFFFFFFFFFFFFF0 + 0x20
    // comes to 0x10 in 64 bits, which is exactly the file size, so a plain comparison of the sum
    // would accept it. The last case ends properly, 8 + 92 being 100, so it can be refused for
    // nothing but starting inside the 16 header bytes.
    const Case cases[] = {
        {"exact", 100, 50, 150, packageError_t::None},
        {"right after the header", 16, 10, 26, packageError_t::None},
        {"ends one byte before the end", 100, 49, 150, packageError_t::TocNotAtEnd},
        {"ends one byte after the end", 100, 51, 150, packageError_t::TocNotAtEnd},
        {"gigabytes claimed in a small file", 16, 0xFFFFFFF0u, 200, packageError_t::TocNotAtEnd},
        {"offset that would wrap", 0xFFFFFFFFFFFFFFF0ull, 0x20, 0x10, packageError_t::TocNotAtEnd},
        {"inside the header", 8, 92, 100, packageError_t::TocOverlapsHeader},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkPackageLayout(packageHeader_t{0, c.tocLength, c.tocOffset}, c.fileSize), c.expected) << c.what;
}

TEST(ChunkCodec, EveryLevelWritesTheFormThatQtAndZlibRead)
{
    const QByteArray inputs[] = {QByteArray(), QByteArray("x"), textBytes(65536), randomBytes(65536), textBytes(100000),
                                 QByteArray(70000, '\0')};
    for (int level = kMinCompressionLevel; level <= kMaxCompressionLevel; ++level) {
        for (const QByteArray& input : inputs) {
            QByteArray ours;
            ASSERT_TRUE(compressChunk(bytesOf(input), ours, level)) << "level " << level;
            const std::string what = "level " + std::to_string(level) + ", " + std::to_string(input.size()) + " bytes";
            // qUncompress trusts the length prefix and checks the zlib header and the Adler-32.
            EXPECT_EQ(qUncompress(ours), input) << what;
            if (input.isEmpty()) {
                EXPECT_EQ(ours, QByteArray(4, '\0')) << what;
                continue;
            }
            EXPECT_EQ(ours.left(4), qCompress(input, 9).left(4)) << what;
            // The header every chunk has carried, whatever the level.
            EXPECT_EQ(ours.mid(4, 2), QByteArray("\x78\xDA", 2)) << what;
            // The size of the output span tells decompressChunk how many bytes to expect, so the
            // buffer has to be exactly as long as the input was; a larger one would be a size
            // mismatch and not spare room.
            QByteArray out(input.size(), '\0');
            EXPECT_EQ(decompressChunk(bytesOf(ours), std::span(reinterpret_cast<uint8_t*>(out.data()), size_t(out.size()))),
                      packageError_t::None)
                << what;
            EXPECT_EQ(out, input) << what;
        }
    }
    // A higher level never packs text larger than the lowest does.
    QByteArray fastest, smallest;
    ASSERT_TRUE(compressChunk(bytesOf(textBytes(65536)), fastest, kMinCompressionLevel));
    ASSERT_TRUE(compressChunk(bytesOf(textBytes(65536)), smallest, kMaxCompressionLevel));
    EXPECT_LE(smallest.size(), fastest.size());
}

TEST(ChunkCodec, LevelsOutsideTheScaleAreRefused)
{
    EXPECT_TRUE(isCompressionLevel(kDefaultCompressionLevel));
    for (int level : {0, -1, 13, 100}) {
        // Starting with leftover text shows that a refusal empties the output, so a caller that
        // overlooks the error cannot store an older chunk's bytes in place of this one.
        QByteArray out("left over");
        EXPECT_EQ(compressChunk(bytesOf(textBytes(1000)), out, level), packageError_t::CompressFailed) << level;
        EXPECT_TRUE(out.isEmpty()) << level;
        EXPECT_FALSE(isCompressionLevel(level)) << level;
        cPellixPkg package;
        EXPECT_FALSE(package.SetCompressionLevel(level)) << level;
        EXPECT_EQ(package.GetCompressionLevel(), kDefaultCompressionLevel) << level;
    }
}

TEST(ChunkCodec, DecompressesWhatQtCompresses)
{
    for (const QByteArray& input : {textBytes(65536), randomBytes(1000), QByteArray("a")}) {
        const QByteArray packed = qCompress(input, 9);
        QByteArray out(input.size(), '\0');
        EXPECT_EQ(decompressChunk(bytesOf(packed), std::span(reinterpret_cast<uint8_t*>(out.data()), size_t(out.size()))),
                  packageError_t::None);
        EXPECT_EQ(out, input);
    }
}

TEST(ChunkCodec, RefusesDamagedOrMislabelledData)
{
    const QByteArray input = textBytes(5000);
    const QByteArray packed = qCompress(input, 9);
    auto run = [](const QByteArray& data, qsizetype outSize) {
        QByteArray out(outSize, '\0');
        return decompressChunk(bytesOf(data), std::span(reinterpret_cast<uint8_t*>(out.data()), size_t(out.size())));
    };
    QByteArray flipped = packed;
    // One bit in the middle of the packed data is changed. If the damaged codes still decode to
    // 5000 bytes, the Adler-32 at the end of the stream gives them away.
    flipped[packed.size() / 2] = char(flipped[packed.size() / 2] ^ 0x10);
    QByteArray wrongPrefix = packed;
    wrongPrefix[0] = char(0x7F); // readers never trusted the prefix
    struct Case {
        const char* what;
        QByteArray data;
        qsizetype outSize;
        packageError_t expected;
    };
    // Data after the stream is ignored because a zlib stream marks its own end. Cutting five bytes
    // takes the 4-byte Adler-32 and the last byte of deflate data, so the stream cannot finish.
    // Four bytes or fewer have no room for a stream after the prefix: they pass for an empty chunk
    // and are a size mismatch, not damage, when something was expected.
    const Case cases[] = {
        {"intact", packed, input.size(), packageError_t::None},
        {"wrong length prefix", wrongPrefix, input.size(), packageError_t::None},
        {"trailing bytes after the zlib stream", packed + "junk", input.size(), packageError_t::None},
        {"one byte shorter than the header says", packed, input.size() + 1, packageError_t::ChunkSizeMismatch},
        {"one byte longer than the header says", packed, input.size() - 1, packageError_t::ChunkSizeMismatch},
        {"flipped bit", flipped, input.size(), packageError_t::ChunkDataCorrupt},
        {"cut short", packed.left(packed.size() - 5), input.size(), packageError_t::ChunkDataCorrupt},
        {"four bytes read as empty", QByteArray(4, '\0'), 0, packageError_t::None},
        {"four bytes cannot hold data", QByteArray(4, '\0'), 1, packageError_t::ChunkSizeMismatch},
        {"no bytes read as empty", QByteArray(), 0, packageError_t::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.data, c.outSize), c.expected) << c.what;
}

TEST(ChunkCodec, SizeBoundAdmitsTheBestRealCompression)
{
    // Zeros compress about as far as deflate goes; the bound must still admit them.
    const QByteArray zeros(8 << 20, '\0');
    // Deflate reaches about 1032 to 1 at best, so 8 MiB of zeros still take some 8 kB. A bound
    // below that ratio would refuse chunks the encoder itself makes.
    QByteArray packed;
    ASSERT_TRUE(compressChunk(bytesOf(zeros), packed));
    EXPECT_LE(uint64_t(zeros.size()), maxUncompressedSize(uint64_t(packed.size())));
    EXPECT_EQ(maxUncompressedSize(4), 0u);
    EXPECT_LT(maxUncompressedSize(100), 0x80000000ull);
}

TEST(TableOfContents, TextStopsAtTheFirstZeroAndReadsBytesAsLatin1)
{
    // The literal is split after \xE9 because the c would otherwise be read as another hex digit.
    // The length is given because the text holds a zero: a QByteArray made from the pointer alone
    // would stop there, and the cut would not be the work of tocText.
    const QByteArray bytes("ab\xE9" "c\0tail", 8);
    const QString text = tocText(bytesOf(bytes));
    EXPECT_EQ(text.size(), 4);
    EXPECT_EQ(text[2], QChar(0x00E9));
}

TEST(TableOfContents, ParseChecksDocumentTypeAndRoot)
{
    struct Case {
        const char* what;
        QByteArray text;
        packageError_t expected;
    };
    // Well-formed text of the wrong kind gets a code of its own, while unclosed or empty text is
    // TocNotXml. The document type is compared with regard to case.
    const Case cases[] = {
        {"complete", tocWith(" <Version value=\"18\"/>\n"), packageError_t::None},
        {"no document type", tocWith(" <Version/>\n", ""), packageError_t::DoctypeMismatch},
        {"other document type", tocWith(" <Version/>\n", "<!DOCTYPE Other>\n"), packageError_t::DoctypeMismatch},
        {"document type in other case", tocWith("", "<!DOCTYPE pellixpackage>\n"), packageError_t::DoctypeMismatch},
        {"other root", tocWith("", "<!DOCTYPE PellixPackage>\n", "Other"), packageError_t::RootMissing},
        {"not XML", "<!DOCTYPE PellixPackage>\n<PellixPackage>", packageError_t::TocNotXml},
        {"empty", "", packageError_t::TocNotXml},
        {"zero byte cuts the garbage after it", tocWith("") + QByteArray("\0<<<", 4), packageError_t::None},
    };
    for (const Case& c : cases) {
        QDomDocument document;
        QDomElement root;
        EXPECT_EQ(parseTableOfContents(bytesOf(c.text), QStringLiteral("PellixPackage"), document, root), c.expected)
            << c.what;
        // The root must be set on success and stay null on failure, a wrong root name included, so
        // a caller cannot walk a document that was refused.
        EXPECT_EQ(root.isNull(), c.expected != packageError_t::None) << c.what;
    }
}

// Runs `parse` in a child process held to a deadline and, where it can be measured, to an
// address space of 256 MiB beyond the test's own: the code it returns, or -1 when the child was
// killed, crashed or ran out of time. A reader without bounds fails here instead of taking the
// machine down.
int parseBounded(const std::function<int()>& parse)
{
    // The first number in statm is the total virtual size in pages, the quantity RLIMIT_AS limits.
    // With 50,000 pages of 4096 bytes the limit comes to 204,800,000 + 268,435,456 = 473,235,456
    // bytes, so what the test already maps does not use up the allowance.
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    const rlim_t space = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
    // The child has a copy of the test's memory, so `parse` can use what it captured by reference,
    // but its result comes back through the exit status alone. That status keeps 8 bits, so the
    // codes have to lie between 0 and 255. Leaving through _exit skips exit handlers and the
    // flushing of output buffers copied from the test.
    const pid_t pid = ::fork();
    if (pid == 0) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        const struct rlimit limit{space, space};
        (void)::setrlimit(RLIMIT_AS, &limit);
#else
        (void)space; // the sanitizers reserve terabytes of address space
#endif
        ::_exit(parse());
    }
    if (pid < 0)
        return -1;
    int status = 0;
    // A child past the deadline is killed and then waited for, since without the second wait it
    // would stay behind as a zombie.
    if (!waitForProcess(pid, status, std::chrono::seconds(5))) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
    }
    // A child ended by a signal, as an uncaught std::bad_alloc does through abort, has no exit
    // code and counts as -1, a value no exit code can take.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

QByteArray repeated(const QByteArray& piece, int times)
{
    QByteArray bytes;
    bytes.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        bytes += piece;
    return bytes;
}

TEST(TableOfContents, HostileShapesAreRefusedBeforeAnyDocumentIsBuilt)
{
    struct Case {
        const char* what;
        QByteArray text;
        packageError_t expected;
    };
    // Three MiB in one value is still less than the bound on the whole text, so the cases built on
    // it must trip the bound on a single value. The TocTooLarge case goes the other way: 90 values
    // of 60,000 bytes, allowed one by one, come to about 5.4 million bytes.
    const QByteArray big(3 << 20, 'x');
    // The root counts as a level. tocWith puts the elements inside it, so kMaxTocDepth nested ones
    // are one too many, and the deepest accepted text has kMaxTocDepth - 1 of them.
    const Case cases[] = {
        {"100,000 levels", tocWith(repeated("<a>", 100000) + repeated("</a>", 100000)), packageError_t::TocTooDeep},
        {"one level past the bound", tocWith(repeated("<a>", kMaxTocDepth) + repeated("</a>", kMaxTocDepth)),
         packageError_t::TocTooDeep},
        {"65 attributes in one element", tocWith(" <Version" + [] {
             // The loop runs to kMaxTocAttributes inclusive and so makes one attribute too many.
             // The values are a > in single quotes: a count that took > for the end of the tag, or
             // knew double quotes alone, would miss them.
             QByteArray attributes;
             for (int i = 0; i <= kMaxTocAttributes; ++i)
                 attributes += " a" + QByteArray::number(i) + "='>'";
             return attributes;
         }() + "/>\n"), packageError_t::TocTooManyElements},
        {"200,000 elements", tocWith(repeated("<a/>", 200000)), packageError_t::TocTooManyElements},
        {"an element with 300,000 attributes", tocWith(" <Version" + [] {
             // The names differ because XML forbids the same attribute twice in an element; with
             // repeated names the text could be refused for that and not for their number.
             QByteArray attributes;
             for (int i = 0; i < 300000; ++i)
                 attributes += " a" + QByteArray::number(i) + "=\"\"";
             return attributes;
         }() + "/>\n"), packageError_t::TocTooManyElements},
        {"a 3 MiB attribute", tocWith(" <Attribute_T value=\"" + big + "\"/>\n"), packageError_t::TocValueTooLong},
        {"a 3 MiB text", tocWith(" <Version>" + big + "</Version>\n"), packageError_t::TocValueTooLong},
        {"a 3 MiB comment", tocWith(" <!--" + big + "-->\n"), packageError_t::TocValueTooLong},
        {"a 3 MiB document type", "<!DOCTYPE PellixPackage [<!ENTITY e \"" + big + "\">]>\n<PellixPackage/>\n",
         packageError_t::TocValueTooLong},
        {"5 MiB in all", tocWith(repeated(" <Attribute_T value=\"" + QByteArray(60000, 'x') + "\"/>\n", 90)),
         packageError_t::TocTooLarge},
        {"entities that expand a billion times",
         "<!DOCTYPE PellixPackage [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
         "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
         "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"><!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]>\n"
         "<PellixPackage><Attribute_T value=\"&h;\"/></PellixPackage>\n",
         packageError_t::TocNotXml},
        // Within every bound: what the writer could make.
        {"the deepest allowed", "<!DOCTYPE PellixPackage>\n<PellixPackage>" + repeated("<a>", kMaxTocDepth - 1)
                                    + repeated("</a>", kMaxTocDepth - 1) + "</PellixPackage>\n",
         packageError_t::None},
        {"a value of the largest length",
         tocWith(" <Attribute_T value=\"" + QByteArray(int(kMaxTocValueLength), 'x') + "\"/>\n"), packageError_t::None},
    };
    for (const Case& c : cases) {
        const int code = parseBounded([&c] {
            QDomDocument document;
            QDomElement root;
            return int(parseTableOfContents(bytesOf(c.text), QStringLiteral("PellixPackage"), document, root).error);
        });
        EXPECT_EQ(code, int(c.expected)) << c.what << " (-1: killed, out of memory or out of time)";
    }
}

TEST(TableOfContents, ALengthNoTableOfContentsNeedsIsRefusedBeforeItIsRead)
{
    // 100 MB of table of contents, a sparse file: nothing is read or allocated for it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.cab"));
    const uint64_t length = 100000000;
    PackageBuilder builder;
    // The header's claim and the file's real length agree here, so the layout check has nothing to
    // object to and the refusal has to come from the size of the table.
    builder.tocLength = uint32_t(length);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Enlarging the file leaves the position at 0, which is why the later write lands on the
    // header.
    ASSERT_TRUE(file.resize(qint64(kPackageHeaderSize + length)));
    // The key depends on the whole file's length: scramble the header with it.
    QByteArray header = builder.plain().left(int(kPackageHeaderSize));
    scramble(std::span(reinterpret_cast<uint8_t*>(header.data()), size_t(header.size())), 0,
             cryptKey(kPackageHeaderSize + length));
    ASSERT_EQ(file.write(header), header.size());
    file.close();
    cPellixPkg package;
    const int code = parseBounded([&] { return int(package.Open(QFile::encodeName(path).constData()).error); });
    EXPECT_EQ(code, int(packageError_t::TocTooLarge));
}

TEST(TableOfContents, EncodingDeclarationDoesNotChangeTheReading)
{
    // The byte E9 followed by a quote is not valid UTF-8. A parser that obeyed the declaration
    // would fail or lose the letter; read as Latin-1 it is U+00E9.
    const QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            + tocWith(" <Attribute_T value=\"caf\xE9\"/>\n");
    QDomDocument document;
    QDomElement root;
    ASSERT_EQ(parseTableOfContents(bytesOf(text), QStringLiteral("PellixPackage"), document, root), packageError_t::None);
    EXPECT_EQ(root.firstChildElement(QStringLiteral("Attribute_T")).attribute(QStringLiteral("value")),
              QString(QStringLiteral("caf")) + QChar(0x00E9));
}

TEST(TableOfContents, DecimalValuesReadAsTheReadersAlwaysDid)
{
    struct Case {
        const char* text;
        int value;
    };
    // A value is either read whole or becomes 0: "12abc" does not give 12, and 99999999999, above
    // the 32-bit maximum of 2147483647, is not clamped to it.
    const Case cases[] = {{"300", 300}, {"-1", -1}, {"abc", 0}, {"", 0}, {"12abc", 0}, {"99999999999", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(decimalInt(QString::fromLatin1(c.text)), c.value) << c.text;
    EXPECT_EQ(decimalInt64(QStringLiteral("99999999999")), 99999999999ll);
    EXPECT_EQ(decimalInt64(QStringLiteral("5368709120")), 5368709120ll);
    // Narrowing to 8 bits keeps the remainder by 256: 300 - 256 = 44.
    EXPECT_EQ(uint8_t(decimalInt(QStringLiteral("300"))), 44);
}

TEST(TableOfContents, TextAndNameChecks)
{
    // Markup characters pass because the serialiser escapes them. Escaping cannot help with the
    // zero and the bell further down: XML 1.0 has no way to write them, not even as a character
    // reference.
    EXPECT_TRUE(isXmlText(QStringLiteral("plain text, <&>\"'")));
    EXPECT_TRUE(isXmlText(QStringLiteral("tab\tline\nreturn\r")));
    // The emoji is a surrogate pair in a QString, so surrogates have to be judged in pairs:
    // together they pass, while the single 0xD800 below does not.
    EXPECT_TRUE(isXmlText(QString::fromUtf8("caf\xC3\xA9 \xF0\x9F\x98\x80")));
    EXPECT_FALSE(isXmlText(QStringLiteral("bell\a")));
    EXPECT_FALSE(isXmlText(QString(QChar(0))));
    EXPECT_FALSE(isXmlText(QString(QChar(0xFFFE))));
    EXPECT_FALSE(isXmlText(QString(QChar(0xD800))));

    EXPECT_TRUE(isPortableXmlName(QStringLiteral("OEMPkgTitle")));
    EXPECT_TRUE(isPortableXmlName(QStringLiteral("a.b_c:d-1")));
    EXPECT_FALSE(isPortableXmlName(QString()));
    EXPECT_FALSE(isPortableXmlName(QStringLiteral("a b")));
    EXPECT_FALSE(isPortableXmlName(QStringLiteral("a<b")));
    EXPECT_FALSE(isPortableXmlName(QString::fromUtf8("caf\xC3\xA9")));
}

TEST(TableOfContents, SerialisedTextIsFixedAndReadsBack)
{
    const std::vector<tocElement_t> elements = {
        {QStringLiteral("Version"), {{QStringLiteral("value"), QStringLiteral("18")}, {QStringLiteral("flags"), QStringLiteral("0")}}},
        sourceFileElement(QStringLiteral("RootFS"), QStringLiteral("root \"fs\" <1> & co\tx\ny"), 16, 5368709120ull, 18, 0),
    };
    // A raw tab or newline in an attribute would be read back as a space, because XML normalises
    // attribute values; written as character references they survive the round trip. Attributes
    // come out in the order of the list, which keeps the text the same from one call to the next.
    const QByteArray text = serializeTableOfContents(QStringLiteral("PellixPackage"), elements);
    EXPECT_EQ(text, QByteArray("<!DOCTYPE PellixPackage>\n"
                               "<PellixPackage>\n"
                               " <Version value=\"18\" flags=\"0\"/>\n"
                               " <SourceFile tag=\"RootFS\" name=\"root &quot;fs&quot; &lt;1&gt; &amp; co&#x9;x&#xa;y\""
                               " offset=\"16\" size=\"5368709120\" version=\"18\" flags=\"0\"/>\n"
                               "</PellixPackage>\n"));
    EXPECT_EQ(serializeTableOfContents(QStringLiteral("PellixPackage"), elements), text);

    QDomDocument document;
    QDomElement root;
    ASSERT_EQ(parseTableOfContents(bytesOf(text), QStringLiteral("PellixPackage"), document, root), packageError_t::None);
    const QDomElement source = root.firstChildElement(QStringLiteral("SourceFile"));
    EXPECT_EQ(source.attribute(QStringLiteral("name")), QStringLiteral("root \"fs\" <1> & co\tx\ny"));
    EXPECT_EQ(decimalInt64(source.attribute(QStringLiteral("size"))), 5368709120ll);
}

} // namespace
