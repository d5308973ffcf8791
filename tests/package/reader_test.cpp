// Opening and querying packages laid out by hand, intact and damaged.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include <QTemporaryDir>

#include "package/cPellixPkg.h"
#include "support/package_fixtures.h"

namespace {

// Each test gets a temporary folder of its own, which QTemporaryDir deletes together with the
// fixture.
class PackageReader : public ::testing::Test {
protected:
    QTemporaryDir dir;

    // Writes the bytes as a package file; returns its path for Open.
    std::string save(const QByteArray& stored, const QString& name = QStringLiteral("p.cab"))
    {
        // Calls that leave out the name write to the same file, so each replaces the package
        // before it; a test that needs two files side by side passes names. The path is returned
        // by value, and `save(...).c_str()` stays valid until the end of the full expression, long
        // enough for the `Open` call it is passed to.
        const QString path = dir.filePath(name);
        EXPECT_TRUE(writeFile(path, stored));
        return QFile::encodeName(path).toStdString();
    }

    // The attribute text goes in as it stands, without escaping, so a test can place raw bytes
    // such as 0xE9 in the XML.
    static QByteArray sourceFile(const QByteArray& attributes) { return " <SourceFile " + attributes + "/>\n"; }
};

// A package with a compressible kernel and an incompressible root file system whose stream is
// longer than the image itself.
struct StandardPackage {
    PackageBuilder builder;
    QByteArray kernel = textBytes(5000);
    QByteArray root = randomBytes(3000);
    uint64_t kernelOffset = 0;
    uint64_t rootOffset = 0;

    StandardPackage()
    {
        // The streams are added before the table of contents is written, because its text quotes
        // the offsets `addStream` returns. The kernel is stored as two chunks, cut at byte 4000,
        // so reading it back has to join them.
        kernelOffset = builder.addStream(makeStream({kernel.left(4000), kernel.mid(4000)}));
        rootOffset = builder.addStream(makeStream({root}));
        builder.toc = tocWith(
            " <Version value=\"18\" flags=\"1073741825\"/>\n"
            " <SourceFile tag=\"LinuxKernel\" name=\"kernel.bin\" offset=\"" + QByteArray::number(kernelOffset)
            + "\" size=\"5000\" version=\"17\" flags=\"3\"/>\n"
              " <SourceFile tag=\"RootFS\" name=\"root.sqfs\" offset=\"" + QByteArray::number(rootOffset)
            + "\" size=\"3000\" version=\"18\" flags=\"0\"/>\n"
              " <Attribute_OEMPkgTitle value=\"Acme Disk\"/>\n"
              " <Attribute_ResetUntilVersion value=\"33\"/>\n");
    }
};

TEST_F(PackageReader, OpensAHandBuiltPackageAndAnswersItsQueries)
{
    StandardPackage p;
    cPellixPkg package;
    packageResult_t result;
    // The inner parentheses hold an assignment: the macro tests the result as a bool, and its
    // error code stays available for the next check.
    ASSERT_TRUE((result = package.Open(save(p.builder.stored()).c_str())));
    EXPECT_EQ(result.error, packageError_t::None);
    EXPECT_TRUE(package.IsOpen());
    EXPECT_EQ(package.GetVersion(), 18);
    // The table gives the flags in decimal: 1073741825 is 2^30 + 1, or 0x40000001.
    EXPECT_EQ(package.GetFlags(), 0x40000001);
    QString title;
    EXPECT_TRUE(package.GetAttribute("OEMPkgTitle", title));
    EXPECT_EQ(title, QStringLiteral("Acme Disk"));
    int until = 0;
    EXPECT_TRUE(package.GetAttribute("ResetUntilVersion", until));
    EXPECT_EQ(until, 33);
    EXPECT_EQ(package.GetFileVersion("LinuxKernel"), 17);
    EXPECT_EQ(package.GetFileFlags("LinuxKernel"), 3);
    // The package has no image with this tag. The queries report that through their defaults, 255
    // for the version and 0 for the flags, and not through an error.
    EXPECT_EQ(package.GetFileVersion("LogOn"), 255);
    EXPECT_EQ(package.GetFileFlags("LogOn"), 0);

    const QByteArray plain = p.builder.plain();
    // The table of contents is the last thing in the file, so its offset is the whole length minus
    // its own.
    EXPECT_EQ(package.GetTableOfContentsOffset(), uint64_t(plain.size() - p.builder.toc.size()));
    EXPECT_EQ(package.GetTableOfContentsLength(), uint64_t(p.builder.toc.size()));
    // The key is derived from the length of the whole file, which is why files that gain or lose a
    // byte usually fail at the magic in `DamagedFilesDoNotOpen`.
    EXPECT_EQ(uint32_t(package.ComputeCryptKey()), PackageFormat::cryptKey(uint64_t(plain.size())));

    struct Expect {
        const char* tag;
        QByteArray bytes;
    };
    for (const Expect& e : {Expect{"LinuxKernel", p.kernel}, Expect{"RootFS", p.root}}) {
        cQCompressedStream stream;
        ASSERT_TRUE(package.OpenFileStream(e.tag, stream)) << e.tag;
        // The size is that of the image, not of the stored stream; for the root file system the
        // stream is the longer of the two.
        EXPECT_EQ(stream.GetSize(), uint64_t(e.bytes.size()));
        QByteArray all;
        EXPECT_TRUE(readWhole(stream, all)) << e.tag;
        EXPECT_EQ(all, e.bytes) << e.tag;
    }

    const std::vector<packageImage_t> images = package.GetImages();
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].tag, QStringLiteral("LinuxKernel"));
    EXPECT_EQ(images[0].name, QStringLiteral("kernel.bin"));
    EXPECT_EQ(images[0].offset, (long long)p.kernelOffset);
    EXPECT_EQ(images[1].size, 3000);
    EXPECT_EQ(images[1].version, 18);
    const auto attributes = package.GetAttributes();
    // Only the `Attribute_` elements are listed, in document order and without that prefix.
    // Version and SourceFile elements do not count.
    ASSERT_EQ(attributes.size(), 2u);
    EXPECT_EQ(attributes[0].first, QStringLiteral("OEMPkgTitle"));
    EXPECT_EQ(attributes[1].second, QStringLiteral("33"));
}

TEST_F(PackageReader, DamagedFilesDoNotOpen)
{
    const StandardPackage p;
    const QByteArray stored = p.builder.stored();
    // Each change is made to a copy of the intact builder, and the file is then laid out and
    // scrambled anew. The key therefore fits the new length, and `Open` gets as far as the defect
    // the case is about.
    const auto withBuilder = [&](auto change) {
        PackageBuilder b = p.builder;
        change(b);
        return b.stored();
    };
    const qsizetype tocLength = p.builder.toc.size();
    struct Case {
        const char* what;
        QByteArray bytes;
        // A set, because some damage can be noticed at either of two checks: with a wrong key the
        // magic usually fails, but if it happens to read right, the position of the table of
        // contents gives the file away.
        std::set<packageError_t> expected;
    };
    const Case cases[] = {
        {"table of contents ends one byte before the end",
         withBuilder([&](PackageBuilder& b) { b.tocLength = uint32_t(tocLength - 1); }), {packageError_t::TocNotAtEnd}},
        {"table of contents ends one byte after the end",
         withBuilder([&](PackageBuilder& b) { b.tocLength = uint32_t(tocLength + 1); }), {packageError_t::TocNotAtEnd}},
        {"table of contents claims gigabytes",
         withBuilder([&](PackageBuilder& b) { b.tocLength = 0xFFFFFF00u; }), {packageError_t::TocNotAtEnd}},
        {"table of contents starts inside the header",
         withBuilder([&](PackageBuilder& b) {
             // The length is chosen so that the table still ends exactly at the end of the file: 4
             // + (size - 4) = size. Otherwise the case would meet TocNotAtEnd instead of the
             // overlap with the header.
             b.tocOffset = 4;
             b.tocLength = uint32_t(b.plain().size() - 4);
         }),
         {packageError_t::TocOverlapsHeader}},
        // A length change changes the key, so the magic usually reads wrong first.
        {"a byte appended", toggleScrambling(toggleScrambling(stored) + 'x'),
         {packageError_t::MagicMismatch, packageError_t::TocNotAtEnd}},
        {"a byte appended to the stored file", stored + 'x', {packageError_t::MagicMismatch, packageError_t::TocNotAtEnd}},
        {"the last byte removed", stored.left(stored.size() - 1),
         {packageError_t::MagicMismatch, packageError_t::TocNotAtEnd}},
        {"a byte removed in the middle", stored.left(100) + stored.mid(101),
         {packageError_t::MagicMismatch, packageError_t::TocNotAtEnd}},
        {"a byte added in the middle", stored.left(100) + 'x' + stored.mid(100),
         {packageError_t::MagicMismatch, packageError_t::TocNotAtEnd}},
        {"wrong magic", withBuilder([](PackageBuilder& b) { b.magic = "PPKX"; }), {packageError_t::MagicMismatch}},
        {"not scrambled", p.builder.plain(), {packageError_t::MagicMismatch}},
        {"shorter than a header", stored.left(10), {packageError_t::HeaderShort}},
        {"empty file", QByteArray(), {packageError_t::HeaderShort}},
        {"table of contents not XML",
         withBuilder([](PackageBuilder& b) { b.toc = "<!DOCTYPE PellixPackage>\n<PellixPackage><Version>"; }),
         {packageError_t::TocNotXml}},
        {"no document type",
         withBuilder([](PackageBuilder& b) { b.toc = tocWith(" <Version value=\"18\"/>\n", ""); }),
         {packageError_t::DoctypeMismatch}},
        {"document type of another name",
         withBuilder([](PackageBuilder& b) { b.toc = tocWith(" <Version value=\"18\"/>\n", "<!DOCTYPE Package>\n"); }),
         {packageError_t::DoctypeMismatch}},
        {"root of another name",
         withBuilder([](PackageBuilder& b) {
             // The document type is the right one here, so only the name of the root element can
             // cause the error.
             b.toc = tocWith(" <Version value=\"18\"/>\n", "<!DOCTYPE PellixPackage>\n", "Package");
         }),
         {packageError_t::RootMissing}},
    };
    for (const Case& c : cases) {
        cPellixPkg package;
        packageResult_t result;
        EXPECT_FALSE((result = package.Open(save(c.bytes).c_str()))) << c.what;
        EXPECT_TRUE(c.expected.count(result.error)) << c.what << ": error " << int(result.error);
        EXPECT_FALSE(package.IsOpen()) << c.what;
        // 255 is the version reported when no package is open, so nothing read from the damaged
        // file may show through.
        EXPECT_EQ(package.GetVersion(), 255) << c.what;
    }
}

TEST_F(PackageReader, MissingFilesAndFoldersDoNotOpen)
{
    cPellixPkg package;
    packageResult_t result;
    EXPECT_FALSE((result = package.Open(QFile::encodeName(dir.filePath(QStringLiteral("absent.cab"))).constData())));
    EXPECT_EQ(result.error, packageError_t::FileOpenFailed);
    // On POSIX systems a plain `open()` of a folder for reading can succeed, so a folder is tried
    // as well as a missing file; both have to give the same error.
    EXPECT_FALSE((result = package.Open(QFile::encodeName(dir.path()).constData())));
    EXPECT_EQ(result.error, packageError_t::FileOpenFailed);
}

TEST_F(PackageReader, AfterAFailedOpenTheQueriesAnswerAsForNoPackage)
{
    StandardPackage p;
    cPellixPkg package;
    ASSERT_TRUE(package.Open(save(p.builder.stored(), QStringLiteral("good.cab")).c_str()));
    // The same object is used for both opens. The failed one must also drop the package opened
    // before it, or the queries below would still answer from good.cab.
    EXPECT_FALSE(package.Open(save(QByteArray("junk"), QStringLiteral("bad.cab")).c_str()));
    EXPECT_EQ(package.GetVersion(), 255);
    EXPECT_EQ(package.GetFlags(), 0);
    // The text starts with a known value to show that a failed query leaves the caller's variable
    // alone.
    QString text = QStringLiteral("untouched");
    EXPECT_FALSE(package.GetAttribute("OEMPkgTitle", text));
    EXPECT_EQ(text, QStringLiteral("untouched"));
    EXPECT_EQ(package.GetFileVersion("LinuxKernel"), 255);
    cQCompressedStream stream;
    packageResult_t result;
    EXPECT_FALSE((result = package.OpenFileStream("LinuxKernel", stream)));
    EXPECT_EQ(result.error, packageError_t::NotOpen);
    EXPECT_TRUE(package.GetImages().empty());
    EXPECT_EQ(package.ComputeCryptKey(), 0);
    // Closing a package that is not open counts as success.
    EXPECT_TRUE(package.Close(false));
}

TEST_F(PackageReader, VersionAndFlagsValues)
{
    struct Case {
        const char* what;
        QByteArray children;
        uint8_t version;
        int flags;
    };
    // A missing value and an unreadable one differ: without the attribute the version is 255,
    // while "abc" reads as 0. A value of 300 becomes 300 - 256 = 44. The flags default to 0 in
    // both cases and reach down to the smallest 32-bit integer.
    const Case cases[] = {
        {"no Version element", "", 255, 0},
        {"no attributes", " <Version/>\n", 255, 0},
        {"above 255 keeps the low 8 bits", " <Version value=\"300\" flags=\"5\"/>\n", 44, 5},
        {"not a number", " <Version value=\"abc\" flags=\"x\"/>\n", 0, 0},
        {"the first Version counts", " <Version value=\"1\"/>\n <Version value=\"2\"/>\n", 1, 0},
        {"negative flags", " <Version value=\"18\" flags=\"-2147483648\"/>\n", 18, INT32_MIN},
    };
    for (const Case& c : cases) {
        PackageBuilder b;
        b.toc = tocWith(c.children);
        cPellixPkg package;
        ASSERT_TRUE(package.Open(save(b.stored()).c_str())) << c.what;
        EXPECT_EQ(package.GetVersion(), c.version) << c.what;
        EXPECT_EQ(package.GetFlags(), c.flags) << c.what;
    }
}

TEST_F(PackageReader, ImageEntriesByTag)
{
    PackageBuilder b;
    const uint64_t a = b.addStream(makeStream({"first"}));
    const uint64_t second = b.addStream(makeStream({"second"}));
    // Both RootFS entries are complete, with streams of their own, so the bytes read show which
    // entry was used. The other entries each lack something or hold a byte outside ASCII.
    b.toc = tocWith(sourceFile("tag=\"RootFS\" offset=\"" + QByteArray::number(a) + "\" size=\"5\" version=\"33\" flags=\"1\"")
                    + sourceFile("tag=\"RootFS\" offset=\"" + QByteArray::number(second) + "\" size=\"6\" version=\"34\"")
                    + sourceFile("tag=\"NoOffset\" size=\"5\" version=\"20\" flags=\"7\"")
                    + sourceFile("tag=\"NoSize\" offset=\"" + QByteArray::number(a) + "\" version=\"21\"")
                    + sourceFile("tag=\"Bad\xE9\" offset=\"" + QByteArray::number(a) + "\" size=\"5\""));
    cPellixPkg package;
    ASSERT_TRUE(package.Open(save(b.stored()).c_str()));

    // Two entries with one tag: the first in document order is used.
    EXPECT_EQ(package.GetFileVersion("RootFS"), 33);
    EXPECT_EQ(package.GetFileFlags("RootFS"), 1);
    cQCompressedStream stream;
    QByteArray all;
    ASSERT_TRUE(package.OpenFileStream("RootFS", stream));
    ASSERT_TRUE(readWhole(stream, all));
    EXPECT_EQ(all, QByteArray("first"));
    // ... and the second stays reachable by position.
    ASSERT_TRUE(package.OpenImageStream(1, stream));
    ASSERT_TRUE(readWhole(stream, all));
    EXPECT_EQ(all, QByteArray("second"));

    // Tags are case-sensitive.
    packageResult_t result;
    EXPECT_FALSE((result = package.OpenFileStream("rootfs", stream)));
    EXPECT_EQ(result.error, packageError_t::TagNotFound);
    EXPECT_EQ(package.GetFileVersion("rootfs"), 255);

    // Without offset or size no stream, but version and flags still read.
    for (const char* tag : {"NoOffset", "NoSize"}) {
        // The tag is found but cannot be opened, and the error says so: NoOffsetOrSize and not
        // TagNotFound.
        EXPECT_FALSE((result = package.OpenFileStream(tag, stream))) << tag;
        EXPECT_EQ(result.error, packageError_t::NoOffsetOrSize) << tag;
    }
    EXPECT_EQ(package.GetFileVersion("NoOffset"), 20);
    EXPECT_EQ(package.GetFileFlags("NoOffset"), 7);

    // A tag byte outside ASCII is matched byte for byte.
    EXPECT_TRUE(package.OpenFileStream("Bad\xE9", stream));
    // Index 4 is the fifth entry, so entries without offset or size are listed too and keep their
    // place. The raw byte 0xE9 comes out as the character U+00E9.
    EXPECT_EQ(package.GetImages()[4].tag, QStringLiteral("Bad") + QChar(0xE9));
}

TEST_F(PackageReader, AttributesAndTheirDefaults)
{
    PackageBuilder b;
    // The elements cover one without a value, two of the same name, a byte outside ASCII and a
    // number followed by a letter.
    b.toc = tocWith(" <Attribute_Empty/>\n <Attribute_Title value=\"caf\xE9\"/>\n <Attribute_Title value=\"second\"/>\n"
                    " <Attribute_Number value=\"12x\"/>\n");
    cPellixPkg package;
    ASSERT_TRUE(package.Open(save(b.stored()).c_str()));

    QString text = QStringLiteral("before");
    // An element without a value counts as present: the query succeeds and overwrites the old
    // content, with an empty text here and with 0 for the number below.
    EXPECT_TRUE(package.GetAttribute("Empty", text));
    EXPECT_TRUE(text.isEmpty());
    int number = 99;
    EXPECT_TRUE(package.GetAttribute("Empty", number));
    EXPECT_EQ(number, 0);
    // "12x" gives 0 and not 12, as the digits in front are not used on their own. The query still
    // succeeds, so its return value tells only that the attribute exists.
    EXPECT_TRUE(package.GetAttribute("Number", number));
    EXPECT_EQ(number, 0);

    // Bytes are characters: 0xE9 is U+00E9, and the first of two equal names wins.
    EXPECT_TRUE(package.GetAttribute("Title", text));
    EXPECT_EQ(text, QStringLiteral("caf") + QChar(0xE9));

    text = QStringLiteral("untouched");
    number = 99;
    EXPECT_FALSE(package.GetAttribute("Missing", text));
    EXPECT_FALSE(package.GetAttribute("Missing", number));
    // Attribute names are case-sensitive like tags: the table has `Title`, and `title` is not
    // found.
    EXPECT_FALSE(package.GetAttribute("title", text));
    EXPECT_EQ(text, QStringLiteral("untouched"));
    EXPECT_EQ(number, 99);
}

TEST_F(PackageReader, StreamsAreBoundedByThePackageLayout)
{
    const QByteArray incompressible = randomBytes(2000, 3);
    const QByteArray stream = makeStream({incompressible});
    // The case with a stored length above the image size rests on this: if the stream were shorter
    // than its 2000 bytes of data, it would no longer test what it names.
    ASSERT_GT(stream.size(), incompressible.size()); // longer than the image: readers used to refuse it

    struct Case {
        const char* what;
        QByteArray offset; // empty: the stream's own
        QByteArray size;
        int streamLengthChange;
        packageError_t expected;
    };
    // The image size in the table sets no bound on the stream: 0 and even "many" still open and
    // deliver all 2000 bytes. What counts is the room between the package header, which ends at
    // byte 16, and the table of contents. An offset of 15 is therefore one too low.
    const Case cases[] = {
        {"stored length above the image size", "", "2000", 0, packageError_t::None},
        {"size 0", "", "0", 0, packageError_t::None},
        {"size not a number", "", "many", 0, packageError_t::None},
        {"offset inside the package header", "0", "2000", 0, packageError_t::StreamOutsideLayout},
        {"offset one short of the header end", "15", "2000", 0, packageError_t::StreamOutsideLayout},
        {"offset negative", "-5", "2000", 0, packageError_t::StreamOutsideLayout},
        {"offset beyond the file", "99999999", "2000", 0, packageError_t::StreamOutsideLayout},
        {"offset inside the table of contents", "@toc", "2000", 0, packageError_t::StreamOutsideLayout},
        {"no room for a stream header before the table of contents", "@tail", "2000", 0,
         packageError_t::StreamOutsideLayout},
        {"stored length running into the table of contents", "", "2000", 1, packageError_t::StoredLengthTooLong},
    };
    for (const Case& c : cases) {
        PackageBuilder b;
        QByteArray bytes = stream;
        if (c.streamLengthChange) {
            // Bytes 8 to 15 of the stream header hold the stored length, highest byte first.
            // Adding 1 makes the stream claim the first byte of the table of contents, which
            // follows it directly.
            const uint64_t length = uint64_t(bytes.size()) + uint64_t(c.streamLengthChange);
            for (int i = 0; i < 8; ++i)
                bytes[8 + i] = char(length >> (56 - 8 * i));
        }
        const uint64_t at = b.addStream(bytes);
        // The two markers stand for offsets that depend on the stream's length. `@toc` points 4
        // bytes into the table of contents; `@tail` points 10 bytes before it, too few for a
        // stream header, whose stored length alone ends at byte 16.
        const QByteArray offset = c.offset.isEmpty() ? QByteArray::number(at)
                                  : c.offset == "@toc"  ? QByteArray::number(uint64_t(16 + bytes.size() + 4))
                                  : c.offset == "@tail" ? QByteArray::number(uint64_t(16 + bytes.size() - 10))
                                                        : c.offset;
        b.toc = tocWith(sourceFile("tag=\"Image\" offset=\"" + offset + "\" size=\"" + c.size + "\""));
        cPellixPkg package;
        ASSERT_TRUE(package.Open(save(b.stored()).c_str())) << c.what;
        cQCompressedStream s;
        packageResult_t result;
        // The assignment inside the comparison keeps the error for the next check, so both the
        // success and the exact reason are compared with the case.
        EXPECT_EQ(bool(result = package.OpenFileStream("Image", s)), c.expected == packageError_t::None) << c.what;
        EXPECT_EQ(result.error, c.expected) << c.what;
        if (c.expected == packageError_t::None) {
            QByteArray all;
            EXPECT_TRUE(readWhole(s, all)) << c.what;
            EXPECT_EQ(all, incompressible) << c.what;
        }
    }
}

TEST_F(PackageReader, AZeroByteEndsTheTableOfContents)
{
    PackageBuilder b;
    // The length 12 is given because the literal begins with a zero byte: without it the array
    // would end there and be empty. The bytes behind the zero still belong to the stored table and
    // would break the XML if they were parsed.
    b.toc = tocWith(" <Version value=\"18\"/>\n") + QByteArray("\0not xml <<<", 12);
    cPellixPkg package;
    ASSERT_TRUE(package.Open(save(b.stored()).c_str()));
    EXPECT_EQ(package.GetVersion(), 18);
}

} // namespace

// Packages sharing one descriptor read at positions of their own: two threads reading the same
// image at once, each through its own package, both get its bytes every time.
TEST_F(PackageReader, PackagesSharingADescriptorReadApart)
{
    // The chunks differ in length and alternate between text and random bytes. With 64 of them a
    // read takes many steps, which gives two threads time to get in each other's way.
    std::vector<QByteArray> chunks;
    QByteArray image;
    for (int i = 0; i < 64; ++i) {
        chunks.push_back(i % 2 ? textBytes(700 + i) : randomBytes(500 + i));
        image += chunks.back();
    }
    PackageBuilder builder;
    const uint64_t offset = builder.addStream(makeStream(chunks));
    builder.toc = tocWith(" <Version value=\"18\" flags=\"0\"/>\n <SourceFile tag=\"RootFS\" name=\"root\" offset=\""
                          + QByteArray::number(offset) + "\" size=\"" + QByteArray::number(image.size())
                          + "\" version=\"18\" flags=\"0\"/>\n");
    cPellixPkg original;
    ASSERT_TRUE(original.Open(save(builder.stored()).c_str()));
    cPellixPkg shared;
    ASSERT_TRUE(shared.OpenSharing(original));
    // Different handles alone do not prove separate positions: on POSIX systems duplicated
    // descriptors share one file offset. The reads on two threads below are what tests it.
    EXPECT_NE(shared.GetFileHandle(), original.GetFileHandle());
    EXPECT_EQ(shared.GetVersion(), 18);

    // Failures are counted and not asserted here, since this also runs on a second thread. Each
    // round opens a new stream, and only a complete, identical image counts as good.
    const auto readTimes = [&image](cPellixPkg& package, int& good) {
        for (int round = 0; round < 20; ++round) {
            cQCompressedStream stream;
            QByteArray read;
            if (package.OpenFileStream("RootFS", stream) && readWhole(stream, read) && read == image)
                ++good;
        }
    };
    // Each thread has its own package and its own counter, so no lock is needed; the counters are
    // read after `join`. Nothing between starting the thread and joining it may leave the test
    // early, as destroying a thread that is still joinable ends the program.
    int goodOriginal = 0;
    int goodShared = 0;
    std::thread other([&] { readTimes(shared, goodShared); });
    readTimes(original, goodOriginal);
    other.join();
    EXPECT_EQ(goodOriginal, 20);
    EXPECT_EQ(goodShared, 20);

    // Closing one leaves the other's descriptor open.
    ASSERT_TRUE(original.Close(false));
    int goodAfter = 0;
    readTimes(shared, goodAfter);
    EXPECT_EQ(goodAfter, 20);

    cPellixPkg none;
    cPellixPkg fromNone;
    // Sharing needs a package that is open. From one that never was, it fails with the same error
    // as a missing file and leaves the new package closed.
    EXPECT_EQ(fromNone.OpenSharing(none).error, packageError_t::FileOpenFailed);
    EXPECT_FALSE(fromNone.IsOpen());
}
