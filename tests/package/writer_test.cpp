// Building packages and reading them back: round trips, layout, scrambling, failures.
#include <gtest/gtest.h>

#include <functional>

#include <QTemporaryDir>

#include "package/PackageScrambler.h"
#include "package/cPellixPkg.h"
#include "memory_source.h"
#include "support/independent_reader.h"
#include "support/package_fixtures.h"

namespace {

// Builds packages with cPellixPkg in a temporary directory and reads them back, through the class
// itself, through a separate reader or as descrambled bytes. A package goes through Create, then
// AddFile, AddStream and SetAttribute, and Close(false), which completes the header and table of
// contents and scrambles the file; Open then gives access to images and attributes. The helpers
// here supply source files, in-memory sources and whole images. Tests put the writer in an inner
// scope or close it before they open the file, because an unfinished package does not open.
class PackageWriter : public ::testing::Test {
protected:
    QTemporaryDir dir;

    // Returns a std::string by value, so a caller that needs a const char* for longer than one
    // statement has to keep the string. encodeName gives the form the local file system expects.
    std::string pathOf(const QString& name) const { return QFile::encodeName(dir.filePath(name)).toStdString(); }

    std::string file(const QString& name, const QByteArray& contents)
    {
        // An EXPECT because the helper returns a value, which rules out ASSERT; a failed write is
        // recorded and the test goes on.
        EXPECT_TRUE(writeFile(dir.filePath(name), contents));
        return pathOf(name);
    }

    // The source is opened here, before AddStream gets it. The default failAt lies beyond any test
    // data, so reads fail only in a test that passes a lower one.
    static VarnoIODevice::spBaseIODevice source(const QByteArray& data, uint64_t failAt = UINT64_MAX)
    {
        VarnoIODevice::spBaseIODevice device(new MemorySource(data, failAt));
        EXPECT_TRUE(device->openDevice());
        return device;
    }

    // The two checks matter for empty images: a stream that failed to open would also give an
    // empty array and compare as equal.
    static QByteArray readImage(cQPackage& package, const char* tag)
    {
        cQCompressedStream stream;
        QByteArray all;
        EXPECT_TRUE(package.OpenFileStream(tag, stream)) << tag;
        EXPECT_TRUE(readWhole(stream, all)) << tag;
        return all;
    }

    // Takes a descrambled package. Bytes 4 to 7 hold the length of the table of contents in
    // big-endian order, and since the table ends the file, that many bytes from the right are the
    // whole of it.
    static QByteArray plainToc(const QByteArray& plain)
    {
        const uint32_t length = (uint32_t(uint8_t(plain[4])) << 24) | (uint32_t(uint8_t(plain[5])) << 16)
                                | (uint32_t(uint8_t(plain[6])) << 8) | uint8_t(plain[7]);
        return plain.right(length);
    }
};

TEST_F(PackageWriter, ImagesOfEveryKindComeBackUnchanged)
{
    struct Image {
        const char* tag;
        QByteArray bytes;
        int version;
    };
    // The sizes sit around the chunk size of 65536: none, exactly one chunk, one byte more and
    // several chunks. RootFS has version 19 in a package of version 18, which tells a file's own
    // version from the package's.
    const Image images[] = {
        {"LinuxKernel", randomBytes(150000, 11), 18}, // does not compress: its stream is longer than itself
        {"RootFS", textBytes(200000), 19},
        {"LogOn", QByteArray(), 18},
        {"OneChunk", textBytes(65536), 18},
        {"OneMore", randomBytes(65537, 12), 18},
    };
    const std::string path = pathOf(QStringLiteral("round.cab"));
    {
        cPellixPkg package;
        ASSERT_TRUE(package.Create(path.c_str(), 18, 0x40000001));
        EXPECT_TRUE(package.IsWriting());
        for (const Image& image : images) {
            const std::string source = file(QString::fromLatin1(image.tag) + QStringLiteral(".img"), image.bytes);
            packageResult_t result;
            ASSERT_TRUE((result = package.AddFile(source.c_str(), image.tag, image.version, 7))) << image.tag;
        }
        ASSERT_TRUE(package.SetAttribute("OEMPkgTitle", QStringLiteral("Acme")));
        ASSERT_TRUE(package.SetAttribute("ResetUntilVersion", 33));
        ASSERT_TRUE(package.Close(false));
    }

    // A new object, so what it reports can come only from the file.
    cPellixPkg package;
    ASSERT_TRUE(package.Open(path.c_str()));
    EXPECT_EQ(package.GetVersion(), 18);
    EXPECT_EQ(package.GetFlags(), 0x40000001);
    QString title;
    int until = 0;
    EXPECT_TRUE(package.GetAttribute("OEMPkgTitle", title));
    EXPECT_EQ(title, QStringLiteral("Acme"));
    EXPECT_TRUE(package.GetAttribute("ResetUntilVersion", until));
    EXPECT_EQ(until, 33);
    for (const Image& image : images) {
        EXPECT_EQ(readImage(package, image.tag), image.bytes) << image.tag;
        EXPECT_EQ(package.GetFileVersion(image.tag), image.version) << image.tag;
        EXPECT_EQ(package.GetFileFlags(image.tag), 7) << image.tag;
    }

    // Streams lie one after another from offset 16; the table of contents follows the last.
    const std::vector<packageImage_t> listed = package.GetImages();
    // Has to be an ASSERT: the loop below indexes images by the position in this list.
    ASSERT_EQ(listed.size(), std::size(images));
    uint64_t expectedOffset = 16;
    for (size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i].tag, QString::fromLatin1(images[i].tag));
        // The name kept is that of the source file without its folder.
        EXPECT_EQ(listed[i].name, QString::fromLatin1(images[i].tag) + QStringLiteral(".img"));
        EXPECT_EQ(listed[i].size, images[i].bytes.size());
        EXPECT_EQ(uint64_t(listed[i].offset), expectedOffset) << images[i].tag;
        cQCompressedStream stream;
        ASSERT_TRUE(package.OpenImageStream(i, stream));
        // An empty image still takes up its 24-byte stream header, but the length field in that
        // header is zero, so the size has to be given here.
        expectedOffset += images[i].bytes.isEmpty() ? 24 : stream.GetStoredLength();
    }
    EXPECT_EQ(package.GetTableOfContentsOffset(), expectedOffset);

    // A reader written from the format alone, inflating with zlib, finds the same images.
    independent::Package read;
    std::string why;
    // A mistake that the writer and its own reader share would pass the checks above; this reader
    // has none of their code.
    ASSERT_TRUE(independent::read(readFile(QString::fromStdString(path)), read, why)) << why;
    for (const Image& image : images)
        EXPECT_EQ(read.images[QString::fromLatin1(image.tag)], image.bytes) << image.tag;
}

TEST_F(PackageWriter, TheLevelChosenHoldsForEveryImageAndPackageAfterIt)
{
    // Three full chunks of 65536 and one of five bytes, enough for the two levels to give
    // different sizes.
    const QByteArray text = textBytes(3 * 65536 + 5);
    QByteArray made[3];
    const int levels[3] = {1, 12, 12};
    cPellixPkg package;
    for (int i = 0; i < 3; ++i) {
        const std::string path = pathOf(QStringLiteral("level%1.cab").arg(i));
        // The third package is made without setting a level, so the 12 has to survive both Close
        // and the next Create.
        if (i < 2) {
            ASSERT_TRUE(package.SetCompressionLevel(levels[i]));
        }
        ASSERT_TRUE(package.Create(path.c_str(), 18, 0));
        ASSERT_TRUE(package.AddStream(QStringLiteral("r"), source(text), "RootFS", 18, 0));
        ASSERT_TRUE(package.Close(false));
        EXPECT_EQ(package.GetCompressionLevel(), levels[i]);
        made[i] = readFile(QString::fromStdString(path));
        independent::Package read;
        std::string why;
        ASSERT_TRUE(independent::read(made[i], read, why)) << why;
        EXPECT_EQ(read.images[QStringLiteral("RootFS")], text);
    }
    // Sizes are compared only between level 1 and level 12. The third package must equal the
    // second byte for byte, which a merely similar level might not give.
    EXPECT_LT(made[1].size(), made[0].size());
    EXPECT_EQ(made[2], made[1]);
}

TEST_F(PackageWriter, TheFileIsScrambledWithTheKeyOfItsSize)
{
    const std::string path = pathOf(QStringLiteral("layout.cab"));
    {
        cPellixPkg package;
        ASSERT_TRUE(package.Create(path.c_str(), 18, 0));
        ASSERT_TRUE(package.AddStream(QStringLiteral("empty.bin"), source(QByteArray()), "LogOn", 18, 0));
        ASSERT_TRUE(package.Close(false));
    }
    const QByteArray stored = readFile(QString::fromStdString(path));
    // The same operation scrambles and descrambles, with a key that depends on the file's size, so
    // it needs the complete file and not a part of it.
    const QByteArray plain = toggleScrambling(stored);
    EXPECT_NE(stored.left(4), QByteArray("PPKG"));
    EXPECT_EQ(plain.left(4), QByteArray("PPKG"));
    // The empty image: a 24-byte stream of "QCST" and zeros right after the header.
    EXPECT_EQ(plain.mid(16, 24), QByteArray("QCST") + QByteArray(20, '\0'));
    const QByteArray toc = plainToc(plain);
    // The 40 bytes are the 16 of the package header and the 24 of the empty stream; the rest is
    // the table of contents.
    EXPECT_EQ(toc.size(), plain.size() - 40);
    // Compared as exact text, so a change of attribute order, indentation or line ends shows up
    // here even though a parser would accept it.
    EXPECT_EQ(toc, QByteArray("<!DOCTYPE PellixPackage>\n"
                              "<PellixPackage>\n"
                              " <Version value=\"18\" flags=\"0\"/>\n"
                              " <SourceFile tag=\"LogOn\" name=\"empty.bin\" offset=\"16\" size=\"0\" version=\"18\" flags=\"0\"/>\n"
                              "</PellixPackage>\n"));
}

TEST_F(PackageWriter, SameInputsMakeIdenticalPackages)
{
    QByteArray made[2];
    for (QByteArray& bytes : made) {
        // The second round uses the same path, so Create also has to replace the first file
        // completely.
        const std::string path = pathOf(QStringLiteral("same.cab"));
        cPellixPkg package;
        ASSERT_TRUE(package.Create(path.c_str(), 18, 3));
        ASSERT_TRUE(package.AddStream(QStringLiteral("k"), source(textBytes(70000)), "LinuxKernel", 18, 0));
        ASSERT_TRUE(package.SetAttribute("A", QStringLiteral("1")));
        ASSERT_TRUE(package.Close(false));
        bytes = readFile(QString::fromStdString(path));
    }
    EXPECT_EQ(made[0], made[1]);
}

TEST_F(PackageWriter, VersionsAboveAByteAreWrittenWholeAndReadAsTheirLowByte)
{
    const std::string path = pathOf(QStringLiteral("big.cab"));
    {
        cPellixPkg package;
        // 0x1234 is 4660 in decimal, which is what the table of contents must hold; reading keeps
        // the low byte, 0x34.
        ASSERT_TRUE(package.Create(path.c_str(), 0x1234, -1));
        ASSERT_TRUE(package.AddStream(QStringLiteral("k"), source("x"), "K", 300, 0));
        ASSERT_TRUE(package.Close(false));
    }
    EXPECT_TRUE(plainToc(toggleScrambling(readFile(QString::fromStdString(path)))).contains("value=\"4660\" flags=\"-1\""));
    cPellixPkg package;
    ASSERT_TRUE(package.Open(path.c_str()));
    EXPECT_EQ(package.GetVersion(), 0x34);
    EXPECT_EQ(package.GetFlags(), -1);
    // 300 is 0x12C, and its low byte 0x2C is 44.
    EXPECT_EQ(package.GetFileVersion("K"), 44);
}

TEST_F(PackageWriter, RepeatedAttributesAreKeptAndTheFirstIsRead)
{
    const std::string path = pathOf(QStringLiteral("attr.cab"));
    {
        cPellixPkg package;
        ASSERT_TRUE(package.Create(path.c_str(), 18, 0));
        ASSERT_TRUE(package.SetAttribute("Title", QStringLiteral("first")));
        ASSERT_TRUE(package.SetAttribute("Title", QStringLiteral("second")));
        ASSERT_TRUE(package.Close(false));
    }
    cPellixPkg package;
    ASSERT_TRUE(package.Open(path.c_str()));
    QString title;
    EXPECT_TRUE(package.GetAttribute("Title", title));
    EXPECT_EQ(title, QStringLiteral("first"));
    // Both entries are stored, so SetAttribute adds and does not replace. To change a value, a
    // caller cannot simply set it again.
    EXPECT_EQ(package.GetAttributes().size(), 2u);
}

TEST_F(PackageWriter, TextOutsideAsciiIsWrittenAsUtf8AndReadByteForByte)
{
    const std::string path = pathOf(QStringLiteral("utf8.cab"));
    const QString eAcute = QString::fromUtf8("\xC3\xA9");
    {
        cPellixPkg package;
        ASSERT_TRUE(package.Create(path.c_str(), 18, 0));
        ASSERT_TRUE(package.AddStream(QStringLiteral("n") + eAcute, source("data"), "R\xC3\xA9", 18, 0));
        ASSERT_TRUE(package.SetAttribute("Title", QStringLiteral("caf") + eAcute));
        ASSERT_TRUE(package.Close(false));
    }
    cPellixPkg package;
    ASSERT_TRUE(package.Open(path.c_str()));
    QString title;
    ASSERT_TRUE(package.GetAttribute("Title", title));
    // The two UTF-8 bytes C3 A9 of one letter come back as two characters, so a title of four
    // characters is read as five.
    const QString mangled = QStringLiteral("caf") + QChar(0xC3) + QChar(0xA9);
    EXPECT_EQ(title, mangled);
    EXPECT_EQ(package.GetImages()[0].tag, QStringLiteral("R") + QChar(0xC3) + QChar(0xA9));
    // Looking up by the original bytes still finds the image, because the tag in the list and the
    // tag asked for are taken byte for byte in the same way.
    EXPECT_EQ(readImage(package, "R\xC3\xA9"), QByteArray("data"));
}

TEST_F(PackageWriter, TextXmlCannotCarryIsRefusedUpFront)
{
    const std::string path = pathOf(QStringLiteral("refused.cab"));
    cPellixPkg package;
    ASSERT_TRUE(package.Create(path.c_str(), 18, 0));
    struct Case {
        const char* what;
        std::function<packageResult_t()> call;
        packageError_t expected;
    };
    // The calls run in the loop below, on the one open package. Control characters such as 0x01,
    // 0x02 and the bell (0x07) have no valid form in XML 1.0, not even escaped, so they have to be
    // refused.
    const Case cases[] = {
        {"name with a space", [&] { return package.SetAttribute("a b", QStringLiteral("v")); },
         packageError_t::InvalidName},
        {"name with markup", [&] { return package.SetAttribute("a<b", QStringLiteral("v")); },
         packageError_t::InvalidName},
        {"name outside ASCII", [&] { return package.SetAttribute("caf\xC3\xA9", QStringLiteral("v")); },
         packageError_t::InvalidName},
        {"value with a control character", [&] { return package.SetAttribute("A", QStringLiteral("bell\a")); },
         packageError_t::InvalidText},
        {"tag with a control character",
         [&] { return package.AddStream(QStringLiteral("n"), source("x"), "\x01", 18, 0); },
         packageError_t::InvalidText},
        {"name with a control character",
         [&] { return package.AddStream(QStringLiteral("n\x02"), source("x"), "T", 18, 0); },
         packageError_t::InvalidText},
    };
    for (const Case& c : cases) {
        const packageResult_t result = c.call();
        EXPECT_FALSE(result) << c.what;
        EXPECT_EQ(result.error, c.expected) << c.what;
    }
    // A tab is a control character that XML does allow, and the quotes, brackets and ampersand can
    // be escaped, so this value is accepted and has to come back exactly.
    ASSERT_TRUE(package.SetAttribute("Fine", QStringLiteral("quotes \" and <tags> & tabs\t")));
    ASSERT_TRUE(package.Close(false));

    cPellixPkg reader;
    ASSERT_TRUE(reader.Open(path.c_str()));
    // The two refused AddStream calls left no entry behind, and of the attributes only "Fine" is
    // there.
    EXPECT_TRUE(reader.GetImages().empty());
    ASSERT_EQ(reader.GetAttributes().size(), 1u);
    EXPECT_EQ(reader.GetAttributes()[0].second, QStringLiteral("quotes \" and <tags> & tabs\t"));
}

// The reader's bounds on the table of contents are the writer's: what it refuses, it refuses
// up front, and whatever it accepts reads back.
TEST_F(PackageWriter, ATableOfContentsPastTheReadersBoundsIsNeverWritten)
{
    const std::string path = pathOf(QStringLiteral("bounds.cab"));
    cPellixPkg package;
    ASSERT_TRUE(package.Create(path.c_str(), 18, 0));
    const QString longest(PackageFormat::kMaxTocValueLength, QLatin1Char('v'));
    // One character over the limit is refused, and the limit itself is accepted below; AddStream
    // applies the same limit to an image's name.
    EXPECT_EQ(package.SetAttribute("Long", longest + QLatin1Char('v')).error, packageError_t::TooLarge);
    EXPECT_EQ(package.AddStream(longest + QLatin1Char('n'), source("x"), "T", 18, 0).error, packageError_t::TooLarge);
    ASSERT_TRUE(package.SetAttribute("Long", longest));
    ASSERT_TRUE(package.AddStream(QStringLiteral("n"), source("x"), "T", 18, 0));
    int attributes = 0;
    // Adds attributes until the table of contents can take no more. The number that fits is not
    // fixed here, only that it is above 4000.
    while (package.SetAttribute("A", attributes))
        ++attributes;
    // The loop ended on a number of at least four digits; here even a single digit is refused.
    EXPECT_EQ(package.SetAttribute("A", 0).error, packageError_t::TooLarge);
    EXPECT_GT(attributes, 4000);
    // The refusals must come early enough to leave a package that can still be closed and then
    // opened.
    ASSERT_TRUE(package.Close(false));

    cPellixPkg reader;
    ASSERT_TRUE(reader.Open(path.c_str()));
    // The extra one is "Long", which was set before the loop.
    EXPECT_EQ(reader.GetAttributes().size(), size_t(attributes) + 1);
    QString value;
    ASSERT_TRUE(reader.GetAttribute("Long", value));
    EXPECT_EQ(value, longest);
}

TEST_F(PackageWriter, AFailedImageLeavesNoTraceEvenWhenItWasLongerThanWhatFollows)
{
    const std::string path = pathOf(QStringLiteral("failed.cab"));
    {
        cPellixPkg package;
        ASSERT_TRUE(package.Create(path.c_str(), 18, 0));
        ASSERT_TRUE(package.AddStream(QStringLiteral("a"), source("first image"), "First", 18, 0));
        packageResult_t result;
        // Incompressible bytes that fail after three chunks were written.
        EXPECT_FALSE((result = package.AddStream(QStringLiteral("b"), source(randomBytes(300000), 200000), "Broken", 18, 0)));
        EXPECT_EQ(result.error, packageError_t::SourceReadFailed);
        EXPECT_TRUE(package.IsWriting());
        // This image and the table of contents are far shorter than the three incompressible
        // chunks before them. Left in place, the rest of those chunks would lie after the table,
        // which has to end the file.
        ASSERT_TRUE(package.AddStream(QStringLiteral("c"), source("last image"), "Last", 18, 0));
        ASSERT_TRUE(package.Close(false));
    }
    cPellixPkg package;
    packageResult_t result;
    ASSERT_TRUE((result = package.Open(path.c_str()))) << int(result.error);
    const std::vector<packageImage_t> images = package.GetImages();
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(readImage(package, "First"), QByteArray("first image"));
    EXPECT_EQ(readImage(package, "Last"), QByteArray("last image"));
    // 255 is the answer for a tag that the package does not have.
    EXPECT_EQ(package.GetFileVersion("Broken"), 255);
}

TEST_F(PackageWriter, AnAbandonedPackageIsLeftUnscrambledAndDoesNotOpen)
{
    const std::string path = pathOf(QStringLiteral("abandoned.cab"));
    // The first round abandons through Close(true), the second through the destructor; both must
    // leave the same header.
    for (bool explicitly : {true, false}) {
        {
            cPellixPkg package;
            ASSERT_TRUE(package.Create(path.c_str(), 18, 0));
            ASSERT_TRUE(package.AddStream(QStringLiteral("a"), source("data"), "A", 18, 0));
            if (explicitly) {
                EXPECT_TRUE(package.Close(true));
            }
        }
        const QByteArray bytes = readFile(QString::fromStdString(path));
        // The magic is readable, so no scrambling was done, and the zeros after it show that the
        // length and place of the table of contents were not filled in.
        EXPECT_EQ(bytes.left(16), QByteArray("PPKG") + QByteArray(12, '\0'));
        cPellixPkg package;
        EXPECT_FALSE(package.Open(path.c_str()));
    }
}

TEST_F(PackageWriter, CallsOutOfPlaceAreRefused)
{
    packageResult_t result;
    cPellixPkg package;
    EXPECT_FALSE((result = package.AddStream(QStringLiteral("a"), source("x"), "A", 18, 0)));
    EXPECT_EQ(result.error, packageError_t::NotOpen);
    EXPECT_FALSE((result = package.SetAttribute("A", QStringLiteral("v"))));
    EXPECT_EQ(result.error, packageError_t::NotOpen);
    EXPECT_FALSE(package.EncryptPackage(1234));
    // As with a stream, closing a package that is not open succeeds.
    EXPECT_TRUE(package.Close(false));

    EXPECT_FALSE((result = package.Create(pathOf(QStringLiteral("missing/folder.cab")).c_str(), 18, 0)));
    EXPECT_EQ(result.error, packageError_t::FileOpenFailed);
    // A failed Create must not leave the object believing that it is writing.
    EXPECT_FALSE(package.IsWriting());

    const std::string path = pathOf(QStringLiteral("modes.cab"));
    ASSERT_TRUE(package.Create(path.c_str(), 18, 0));
    EXPECT_FALSE((result = package.AddFile(pathOf(QStringLiteral("absent.img")).c_str(), "A", 18, 0)));
    EXPECT_EQ(result.error, packageError_t::SourceOpenFailed);
    // A null source has no size to ask for, so it is refused with an error and not used. Neither
    // this nor the absent file ends the writing, since Close succeeds below.
    EXPECT_FALSE((result = package.AddStream(QStringLiteral("a"), VarnoIODevice::spBaseIODevice(), "A", 18, 0)));
    EXPECT_EQ(result.error, packageError_t::SourceSizeUnknown);
    cQCompressedStream stream;
    // Images cannot be read while the package is being written, not even under a tag that was
    // added.
    EXPECT_FALSE((result = package.OpenFileStream("A", stream)));
    EXPECT_EQ(result.error, packageError_t::NotOpen);
    ASSERT_TRUE(package.Close(false));

    // Opened for reading, the package takes no writes.
    ASSERT_TRUE(package.Open(path.c_str()));
    EXPECT_FALSE((result = package.SetAttribute("A", QStringLiteral("v"))));
    EXPECT_EQ(result.error, packageError_t::NotOpen);
    EXPECT_FALSE(package.AddStream(QStringLiteral("a"), source("x"), "A", 18, 0));
    // Create abandons the open package and starts over.
    ASSERT_TRUE(package.Create(path.c_str(), 19, 0));
    ASSERT_TRUE(package.Close(false));
    ASSERT_TRUE(package.Open(path.c_str()));
    EXPECT_EQ(package.GetVersion(), 19);
}

TEST_F(PackageWriter, ScramblingCountsFileSizesInSixtyFourBits)
{
    // 2 GiB + 5 bytes: as a signed 32-bit count this is negative, and nothing would be done.
    const qint64 size = (qint64(1) << 31) + 5;
    // Supplies zeros and keeps just the end of what is written, so the test needs neither a file
    // nor memory of 2 GiB.
    ZeroSink device(size);
    ASSERT_TRUE(device.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    const uint32_t key = 0xA1B2C3D4;
    EXPECT_EQ(PackageIO::scrambleDevice(device, uint64_t(size), key), packageError_t::None);
    // Together with tailEnd this shows that the work covered 2147483653 bytes and ended at the
    // last of them. 2^31 is a multiple of the key's four bytes, which is why the tail checked
    // below starts with the key's first byte.
    EXPECT_EQ(device.written, size);
    EXPECT_EQ(device.tailEnd, size);
    // The last block is the 5 bytes from 2 GiB on: zeros come out as k0 k1 k2 k3 k0.
    EXPECT_EQ(device.tail, QByteArray("\xA1\xB2\xC3\xD4\xA1", 5));
}

} // namespace
