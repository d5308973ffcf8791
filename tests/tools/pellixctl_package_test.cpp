// pellixctl package create | inspect | verify | extract, run as a child process on files made here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QDir>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "package/cPellixPkg.h"
#include "support/independent_reader.h"
#include "support/package_fixtures.h"
#include "support/processes.h"

namespace {

// Drives pellixctl from outside, as a user would: a test writes input files into a temporary
// directory, runs the command as a child process and judges it by exit status, output text and the
// bytes left on disk. Results are checked against the package library, an independent reader or
// regenerated input, so the writer is not merely compared with itself. Later tests damage packages
// or pass wrong arguments and expect a failure that names the cause and leaves no output. The test
// helpers share the directory, and several tests depend on the exact package that makePackage
// builds.
class PellixctlPackage : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each test gets its own directory, removed
    // with its contents afterwards. The same file names can therefore be reused from one test to
    // the next.
    QTemporaryDir dir;

    QString path(const QString& name) const { return dir.filePath(name); }
    // Encodes the path the way Qt encodes local file names, since the child process takes byte
    // strings and not QString.
    std::string arg(const QString& name) const { return QFile::encodeName(path(name)).toStdString(); }

    std::string file(const QString& name, const QByteArray& contents)
    {
        // EXPECT and not ASSERT, because a fatal assertion returns void and cannot be used in a
        // function that returns a value. After a failed write the path is still returned.
        EXPECT_TRUE(writeFile(path(name), contents));
        return arg(name);
    }

    // Runs pellixctl with the arguments, no shell; standard output and error go to files.
    RunResult pellixctl(const std::vector<std::string>& args)
    {
        return runPellixctl(QFile::encodeName(dir.path()).toStdString(), args);
    }

    // A package with a compressible, an incompressible and an empty image.
    std::string makePackage(const QString& name = QStringLiteral("update.cab"))
    {
        // RootFS carries its own version after the @, while the other two images take the
        // package's 1.2. Sizes, seeds, order and attributes here are repeated as expected values
        // in the tests, and the damage test computes byte offsets from the first image, so a
        // change here must be followed there.
        const RunResult run = pellixctl({"package", "create", arg(name), "--version", "1.2", "--flags", "0x40000001",
                                   "--attribute", "OEMPkgTitle=Acme NAS", "--attribute", "ResetUntilVersion=17",
                                   "LinuxKernel=" + file(QStringLiteral("kernel.bin"), randomBytes(150000, 5)),
                                   "RootFS=" + file(QStringLiteral("root.img"), textBytes(200000)) + "@1.3",
                                   "LogOn=" + file(QStringLiteral("logon.bin"), QByteArray())});
        EXPECT_EQ(run.status, 0) << run.err;
        return arg(name);
    }
};

TEST_F(PellixctlPackage, CreateThenReadBackWithTheLibrary)
{
    const std::string package = makePackage();
    cPellixPkg reader;
    ASSERT_TRUE(reader.Open(package.c_str()));
    // A version is packed into one byte, major in the high four bits and minor in the low four:
    // 1.2 becomes 0x12, and the @1.3 on RootFS becomes 0x13.
    EXPECT_EQ(reader.GetVersion(), 0x12);
    EXPECT_EQ(reader.GetFlags(), 0x40000001);
    EXPECT_EQ(reader.GetFileVersion("LinuxKernel"), 0x12);
    EXPECT_EQ(reader.GetFileVersion("RootFS"), 0x13);
    QString title;
    EXPECT_TRUE(reader.GetAttribute("OEMPkgTitle", title));
    EXPECT_EQ(title, QStringLiteral("Acme NAS"));
    cQCompressedStream stream;
    QByteArray all;
    ASSERT_TRUE(reader.OpenFileStream("LinuxKernel", stream));
    ASSERT_TRUE(readWhole(stream, all));
    // Comparing with a second call works only because randomBytes gives the same bytes for the
    // same size and seed.
    EXPECT_EQ(all, randomBytes(150000, 5));
}

TEST_F(PellixctlPackage, EveryLevelMakesPackagesAReaderOfTheFormatReads)
{
    // Text, bytes that do not compress, and a run: what each level trades differs for each.
    const QByteArray kernel = randomBytes(70000, 7);
    const QByteArray root = textBytes(3 * 65536 + 99) + QByteArray(40000, '\0');
    const std::string kernelFile = file(QStringLiteral("kernel.bin"), kernel);
    const std::string rootFile = file(QStringLiteral("root.img"), root);
    // Indexed by level: slot 0 holds the size made without --level, slots 1 to 12 those of the
    // explicit levels.
    qsizetype sizes[13] = {};
    for (int level = 0; level <= 12; ++level) {
        // Level 0 stands for the default: no --level at all.
        std::vector<std::string> args{"package", "create", arg(QStringLiteral("l.cab")), "--version", "1.0"};
        if (level > 0)
            args.insert(args.end(), {"--level", std::to_string(level)});
        args.insert(args.end(), {"LinuxKernel=" + kernelFile, "RootFS=" + rootFile});
        // Each pass writes to the same l.cab, so create must also replace a package that already
        // exists.
        const RunResult run = pellixctl(args);
        ASSERT_EQ(run.status, 0) << "level " << level << ": " << run.err;
        const QByteArray stored = readFile(path(QStringLiteral("l.cab")));

        independent::Package read;
        std::string why;
        ASSERT_TRUE(independent::read(stored, read, why)) << "level " << level << ": " << why;
        EXPECT_EQ(read.images[QStringLiteral("LinuxKernel")], kernel) << "level " << level;
        EXPECT_EQ(read.images[QStringLiteral("RootFS")], root) << "level " << level;
        // Images are cut into chunks of 65536 bytes. The 70000 byte kernel needs 2, and the root
        // image of 196608 + 99 + 40000 = 236707 bytes needs 4, the last one partly filled.
        EXPECT_EQ(read.chunks, 2u + 4u) << "level " << level;
        sizes[level] = stored.size();
    }
    EXPECT_EQ(sizes[6], sizes[0]) << "the default is level 6";
    EXPECT_LT(sizes[12], sizes[1]) << "level 12 packs smaller than level 1";
}

TEST_F(PellixctlPackage, InspectShowsHeaderAttributesAndImages)
{
    const std::string package = makePackage();
    const RunResult text = pellixctl({"package", "inspect", package});
    ASSERT_EQ(text.status, 0) << text.err;
    // The spaces between label and value are part of the match, so changing the column width of
    // the text output breaks this test.
    for (const char* expected : {"Version            1.2", "Flags              0x40000001", "OEMPkgTitle = Acme NAS",
                                 "LinuxKernel", "kernel.bin", "RootFS", "1.3", "LogOn"})
        EXPECT_NE(text.out.find(expected), std::string::npos) << expected << "\n" << text.out;

    const RunResult json = pellixctl({"--json", "package", "inspect", package});
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json parsed = nlohmann::json::parse(json.out);
    EXPECT_EQ(parsed["version"], "1.2");
    EXPECT_EQ(parsed["flags"], 0x40000001);
    EXPECT_EQ(parsed["attributes"]["ResetUntilVersion"], "17");
    // Fatal on purpose, because the lines below index into the array and reading past its end is
    // undefined.
    ASSERT_EQ(parsed["images"].size(), 3u);
    const auto& kernel = parsed["images"][0];
    EXPECT_EQ(kernel["tag"], "LinuxKernel");
    EXPECT_EQ(kernel["name"], "kernel.bin");
    EXPECT_EQ(kernel["version"], "1.2");
    // The first image starts directly after the 16 byte package header; the damage test counts
    // from the same offset.
    EXPECT_EQ(kernel["offset"], 16);
    EXPECT_EQ(kernel["size"], 150000);
    EXPECT_GT(kernel["storedLength"].get<uint64_t>(), 150000u); // incompressible: longer than itself
    EXPECT_EQ(parsed["images"][1]["version"], "1.3");
    EXPECT_EQ(parsed["images"][2]["size"], 0);
    // The table of contents is the last thing in the file, so its offset plus its length must
    // equal the file size.
    EXPECT_EQ(parsed["tableOfContents"]["offset"].get<uint64_t>() + parsed["tableOfContents"]["length"].get<uint64_t>(),
              uint64_t(readFile(QString::fromStdString(package)).size()));
}

TEST_F(PellixctlPackage, VerifyAndExtractEveryImageByteForByte)
{
    const std::string package = makePackage();
    const RunResult verify = pellixctl({"package", "verify", package});
    EXPECT_EQ(verify.status, 0) << verify.err;
    // The damage test requires this same word to be absent. If the wording changes, both must
    // change, or that check would pass without proving anything.
    EXPECT_NE(verify.out.find("verified"), std::string::npos);

    struct Image {
        const char* tag;
        QByteArray bytes;
    };
    for (const Image& image : {Image{"LinuxKernel", randomBytes(150000, 5)}, Image{"RootFS", textBytes(200000)},
                               Image{"LogOn", QByteArray()}}) {
        const QString out = QStringLiteral("out-") + QString::fromLatin1(image.tag);
        const RunResult run = pellixctl({"package", "extract", package, image.tag, "--output", arg(out)});
        EXPECT_EQ(run.status, 0) << image.tag << ": " << run.err;
        // Checked apart from the contents because LogOn is empty: comparing bytes alone might not
        // tell an empty output file from one that was never created.
        EXPECT_TRUE(QFile::exists(path(out))) << image.tag;
        EXPECT_EQ(readFile(path(out)), image.bytes) << image.tag;
    }
}

TEST_F(PellixctlPackage, ReadsAPackageBuiltByHand)
{
    // Laid out byte by byte, not by the writer: the commands must read any valid package.
    PackageBuilder builder;
    const QByteArray image = randomBytes(70000, 9);
    // 70000 bytes make one full chunk of 65536 and a second of 4464. The offset returned here has
    // to go into the table of contents below, which is how the commands find the stream.
    const uint64_t offset = builder.addStream(makeStream({image.left(65536), image.mid(65536)}));
    builder.toc = tocWith(" <Version value=\"33\"/>\n <SourceFile tag=\"RootFS\" name=\"r\" offset=\""
                          + QByteArray::number(offset) + "\" size=\"70000\" version=\"33\"/>\n");
    const std::string package = file(QStringLiteral("hand.cab"), builder.stored());
    EXPECT_EQ(pellixctl({"package", "verify", package}).status, 0);
    ASSERT_EQ(pellixctl({"package", "extract", package, "RootFS", "-o", arg(QStringLiteral("r.out"))}).status, 0);
    EXPECT_EQ(readFile(path(QStringLiteral("r.out"))), image);
}

TEST_F(PellixctlPackage, DamagedPackagesAreNeverVerified)
{
    const std::string package = makePackage();
    const QByteArray stored = readFile(QString::fromStdString(package));
    // The same function converts both ways: applied to the stored bytes it gives the plain layout,
    // and applied again it gives the stored form. Edits at known offsets are made on the plain
    // layout.
    const QByteArray plain = toggleScrambling(stored);
    const qsizetype middle = stored.size() / 2;
    // Damage inside the plain bytes of the incompressible image's third chunk, stored again.
    QByteArray flippedPlain = plain;
    // 16 + 24 is where the first chunk begins, and each full incompressible chunk takes 65536 + 40
    // bytes, so the third starts at 40 + 131152 = 131192. It holds 150000 - 131072 = 18928 image
    // bytes, so 500 further on is well inside them. XOR guarantees that the byte really changes.
    flippedPlain[16 + 24 + 2 * (65536 + 40) + 500] = char(flippedPlain[16 + 24 + 2 * (65536 + 40) + 500] ^ 0x20);
    QByteArray mislabelled = plain;
    mislabelled[16 + 24 + 3] = char(mislabelled[16 + 24 + 3] ^ 1); // chunk index of the first chunk
    struct Case {
        const char* what;
        QByteArray bytes;
        // Text that must appear in the error output: the file name where the package as a whole is
        // rejected, or the image or chunk where the damage can be located.
        const char* said;
    };
    const Case cases[] = {
        {"a byte removed", stored.left(middle) + stored.mid(middle + 1), "damaged.cab"},
        {"a byte added", stored.left(middle) + 'x' + stored.mid(middle), "damaged.cab"},
        {"the last byte removed", stored.left(stored.size() - 1), "damaged.cab"},
        {"a byte appended", stored + '\0', "damaged.cab"},
        {"a bit flipped inside image data", toggleScrambling(flippedPlain), "LinuxKernel"},
        {"a chunk number changed", toggleScrambling(mislabelled), "chunk 1 of"},
    };
    for (const Case& c : cases) {
        const std::string damaged = file(QStringLiteral("damaged.cab"), c.bytes);
        const RunResult run = pellixctl({"package", "verify", damaged});
        EXPECT_NE(run.status, 0) << c.what;
        EXPECT_EQ(run.out.find("verified"), std::string::npos) << c.what << "\n" << run.out;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.what << "\n" << run.err;
        // Extraction must refuse as well, even when the damage lies outside the requested image,
        // as with the byte appended at the end.
        EXPECT_NE(pellixctl({"package", "extract", damaged, "LinuxKernel", "-o", arg(QStringLiteral("x"))}).status, 0)
            << c.what;
        // All cases share the output name x, so a file left by one case would make the later ones
        // fail too.
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("x")))) << c.what << ": a damaged image was left behind";
    }
}

TEST_F(PellixctlPackage, MistakesAreReportedAndNothingIsWritten)
{
    const std::string kernel = file(QStringLiteral("k.bin"), textBytes(1000));
    // Serves as the output path of every failing create below, to show that a refused command
    // leaves an existing file untouched.
    const std::string existing = file(QStringLiteral("existing.cab"), QByteArray("keep me"));
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* said;
    };
    // Each entry holds a single mistake and is otherwise valid, so the expected message can only
    // come from that mistake. Several sit just past a limit: 16.0 and @1.16 exceed the 0 to 15
    // that fits in four bits, 4294967296 is one more than 32 bits can hold, and levels 0 and 13
    // lie on either side of 1 to 12.
    const Case cases[] = {
        {"version not MAJOR.MINOR", {"--version", "1.x", "K=" + kernel}, "MAJOR.MINOR"},
        {"version out of range", {"--version", "16.0", "K=" + kernel}, "0 to 15"},
        {"version meaning none", {"--version", "15.15", "K=" + kernel}, "no version"},
        {"image version out of range", {"--version", "1.0", "K=" + kernel + "@1.16"}, "0 to 15"},
        {"flags not a number", {"--version", "1.0", "--flags", "0xZZ", "K=" + kernel}, "not a number"},
        {"flags above 32 bits", {"--version", "1.0", "--flags", "4294967296", "K=" + kernel}, "32 bits"},
        {"missing image file", {"--version", "1.0", "K=" + arg(QStringLiteral("absent.bin"))}, "absent.bin"},
        {"image without a tag", {"--version", "1.0", "=" + kernel}, "TAG=FILE"},
        {"tag given twice", {"--version", "1.0", "K=" + kernel, "K=" + kernel}, "twice"},
        {"tag outside ASCII", {"--version", "1.0", "R\xC3\xA9=" + kernel}, "ASCII"},
        {"attribute without a value", {"--version", "1.0", "--attribute", "Title", "K=" + kernel}, "NAME=VALUE"},
        {"attribute name with a space", {"--version", "1.0", "--attribute", "A B=1", "K=" + kernel}, "NAME=VALUE"},
        {"attribute value outside ASCII", {"--version", "1.0", "--attribute", "T=caf\xC3\xA9", "K=" + kernel}, "ASCII"},
        {"level 0", {"--version", "1.0", "--level", "0", "K=" + kernel}, "--level"},
        {"level 13", {"--version", "1.0", "--level", "13", "K=" + kernel}, "--level"},
        {"level not a number", {"--version", "1.0", "--level", "max", "K=" + kernel}, "--level"},
        {"level negative", {"--version", "1.0", "--level", "-6", "K=" + kernel}, "--level"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"package", "create", existing};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult run = pellixctl(args);
        EXPECT_NE(run.status, 0) << c.what;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.what << "\n" << run.err;
        EXPECT_EQ(readFile(path(QStringLiteral("existing.cab"))), QByteArray("keep me")) << c.what;
    }
    // No temporary file is left behind either.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".existing.cab")).size(), 0);

    const std::string package = makePackage();
    // The package does hold RootFS, so only the letter case is wrong, and the message has to point
    // that out.
    const RunResult unknown = pellixctl({"package", "extract", package, "rootfs", "-o", arg(QStringLiteral("out"))});
    EXPECT_NE(unknown.status, 0);
    EXPECT_NE(unknown.err.find("case-sensitive"), std::string::npos) << unknown.err;
    const RunResult notPackage = pellixctl({"package", "inspect", kernel});
    EXPECT_NE(notPackage.status, 0);
    EXPECT_NE(notPackage.err.find("PPKG"), std::string::npos) << notPackage.err;
}

TEST_F(PellixctlPackage, ReadOnlySourcesCanBePacked)
{
    const std::string source = file(QStringLiteral("ro.bin"), textBytes(3000));
    // With only read permission left, create fails if it opens a source file for writing.
    ASSERT_TRUE(QFile::setPermissions(path(QStringLiteral("ro.bin")), QFileDevice::ReadOwner));
    const RunResult run = pellixctl({"package", "create", arg(QStringLiteral("ro.cab")), "--version", "2.0", "RootFS=" + source});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(pellixctl({"package", "verify", arg(QStringLiteral("ro.cab"))}).status, 0);
}

} // namespace
