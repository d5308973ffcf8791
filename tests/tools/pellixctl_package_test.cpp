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

// Checks that packages written by the create command hold what was asked for, that damaged
// packages and bad arguments are refused, and that release notes travel without disturbing the
// rest. googletest builds a fresh fixture per test, so each test works in its own temporary
// folder: file() puts inputs there, pellixctl() runs a command and hands back its exit status and
// captured text. Results are then judged by the library's cPellixPkg, by the independent reader,
// or by comparing raw bytes. PellixctlNotes builds on the same fixture, adding sample notes and a
// helper that assembles create arguments.
class PellixctlPackage : public ::testing::Test {
protected:
    // Removed with its contents when the fixture is destroyed, so tests need no clean-up of their
    // own and cannot see each other's packages.
    QTemporaryDir dir;

    QString path(const QString& name) const { return dir.filePath(name); }
    // The child process takes bytes, not QString, so the name goes through the file system's
    // encoding. Use path() for Qt calls in the test and arg() for command lines.
    std::string arg(const QString& name) const { return QFile::encodeName(path(name)).toStdString(); }

    // Returns the path in command-line form so that a call can sit inside an argument, as in
    // "LinuxKernel=" + file(...). A failed write is recorded as a test failure but the path still
    // comes back, and a second call with the same name is meant to replace the contents.
    std::string file(const QString& name, const QByteArray& contents)
    {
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
        // The tests below rely on these exact values. LinuxKernel and LogOn name no version and so
        // take the package's 1.2, while "@1.3" gives RootFS its own. The 150000 random bytes span
        // three chunks of 65536 (65536 + 65536 + 18928), which the damage test needs. Changing a
        // size, a seed or the order of images breaks checks elsewhere.
        const RunResult run = pellixctl({"package", "create", arg(name), "--version", "1.2", "--flags", "0x40000001",
                                   "--attribute", "OEMPkgTitle=Acme NAS", "--attribute", "ResetUntilVersion=17",
                                   "LinuxKernel=" + file(QStringLiteral("kernel.bin"), randomBytes(150000, 5)),
                                   "RootFS=" + file(QStringLiteral("root.img"), textBytes(200000)) + "@1.3",
                                   "LogOn=" + file(QStringLiteral("logon.bin"), QByteArray())});
        // A value-returning helper cannot use ASSERT, which returns void, so a failed create is
        // recorded here and the caller goes on with a path that may hold no package.
        EXPECT_EQ(run.status, 0) << run.err;
        return arg(name);
    }
};

TEST_F(PellixctlPackage, CreateThenReadBackWithTheLibrary)
{
    const std::string package = makePackage();
    cPellixPkg reader;
    // The reads below mean nothing on a package that did not open, so this one stops the test.
    ASSERT_TRUE(reader.Open(package.c_str()));
    // A version is one byte with the major number in the high four bits and the minor in the low
    // four: 1.2 becomes 0x12. That is why both halves run from 0 to 15.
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
    // randomBytes with the same size and seed gives the same bytes again, so the expected image is
    // regenerated instead of being kept from makePackage().
    EXPECT_EQ(all, randomBytes(150000, 5));
}

TEST_F(PellixctlPackage, EveryLevelMakesPackagesAReaderOfTheFormatReads)
{
    // Text, bytes that do not compress, and a run: what each level trades differs for each.
    const QByteArray kernel = randomBytes(70000, 7);
    // 3 * 65536 + 99 + 40000 is 236707 bytes: three full chunks and a fourth of 40099 that holds
    // the end of the text and the whole run of zeros.
    const QByteArray root = textBytes(3 * 65536 + 99) + QByteArray(40000, '\0');
    const std::string kernelFile = file(QStringLiteral("kernel.bin"), kernel);
    const std::string rootFile = file(QStringLiteral("root.img"), root);
    // Indexed by level, with slot 0 for the run without --level. The ASSERTs in the loop leave the
    // test on a failure, so the comparisons after it see thirteen filled slots.
    qsizetype sizes[13] = {};
    for (int level = 0; level <= 12; ++level) {
        // Level 0 stands for the default: no --level at all.
        std::vector<std::string> args{"package", "create", arg(QStringLiteral("l.cab")), "--version", "1.0"};
        // Passing "--level 0" would not do for the default, since level 0 is itself refused as a
        // mistake.
        if (level > 0)
            args.insert(args.end(), {"--level", std::to_string(level)});
        // Images follow the options, and l.cab is written again on each pass, so this also has
        // create replace an existing package.
        args.insert(args.end(), {"LinuxKernel=" + kernelFile, "RootFS=" + rootFile});
        const RunResult run = pellixctl(args);
        ASSERT_EQ(run.status, 0) << "level " << level << ": " << run.err;
        const QByteArray stored = readFile(path(QStringLiteral("l.cab")));

        independent::Package read;
        std::string why;
        // Reading with code other than the library keeps an error shared by the library's writer
        // and reader from cancelling itself out.
        ASSERT_TRUE(independent::read(stored, read, why)) << "level " << level << ": " << why;
        EXPECT_EQ(read.images[QStringLiteral("LinuxKernel")], kernel) << "level " << level;
        EXPECT_EQ(read.images[QStringLiteral("RootFS")], root) << "level " << level;
        // The chunk count does not depend on the level: 70000 bytes need two chunks (65536 + 4464)
        // and 236707 bytes need four.
        EXPECT_EQ(read.chunks, 2u + 4u) << "level " << level;
        sizes[level] = stored.size();
    }
    // Equal size is the evidence used here; the two files are not compared byte for byte.
    EXPECT_EQ(sizes[6], sizes[0]) << "the default is level 6";
    EXPECT_LT(sizes[12], sizes[1]) << "level 12 packs smaller than level 1";
}

TEST_F(PellixctlPackage, InspectShowsHeaderAttributesAndImages)
{
    const std::string package = makePackage();
    const RunResult text = pellixctl({"package", "inspect", package});
    ASSERT_EQ(text.status, 0) << text.err;
    // The padding inside these strings is part of the check, so realigning the columns of inspect
    // means changing them too.
    for (const char* expected : {"Version            1.2", "Flags              0x40000001", "OEMPkgTitle = Acme NAS",
                                 "LinuxKernel", "kernel.bin", "RootFS", "1.3", "LogOn"})
        EXPECT_NE(text.out.find(expected), std::string::npos) << expected << "\n" << text.out;

    const RunResult json = pellixctl({"--json", "package", "inspect", package});
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json parsed = nlohmann::json::parse(json.out);
    EXPECT_EQ(parsed["version"], "1.2");
    EXPECT_EQ(parsed["flags"], 0x40000001);
    EXPECT_EQ(parsed["attributes"]["ResetUntilVersion"], "17");
    // Stops before the indexing below: on a const json, operator[] past the end of an array is
    // undefined, not an exception.
    ASSERT_EQ(parsed["images"].size(), 3u);
    const auto& kernel = parsed["images"][0];
    EXPECT_EQ(kernel["tag"], "LinuxKernel");
    // The stored name is the file's own name without its folder, although create was given a full
    // path.
    EXPECT_EQ(kernel["name"], "kernel.bin");
    EXPECT_EQ(kernel["version"], "1.2");
    // The first image starts right after the 16-byte package header. The hand-made damage further
    // down counts from the same place.
    EXPECT_EQ(kernel["offset"], 16);
    EXPECT_EQ(kernel["size"], 150000);
    EXPECT_GT(kernel["storedLength"].get<uint64_t>(), 150000u); // incompressible: longer than itself
    // Images are listed in the order of the command line, so index 1 is RootFS and index 2 the
    // empty LogOn.
    EXPECT_EQ(parsed["images"][1]["version"], "1.3");
    EXPECT_EQ(parsed["images"][2]["size"], 0);
    // The table of contents is the last thing in the file: its offset plus its length must land
    // exactly on the file's end, with no bytes missing or trailing.
    EXPECT_EQ(parsed["tableOfContents"]["offset"].get<uint64_t>() + parsed["tableOfContents"]["length"].get<uint64_t>(),
              uint64_t(readFile(QString::fromStdString(package)).size()));
}

TEST_F(PellixctlPackage, VerifyAndExtractEveryImageByteForByte)
{
    const std::string package = makePackage();
    const RunResult verify = pellixctl({"package", "verify", package});
    EXPECT_EQ(verify.status, 0) << verify.err;
    EXPECT_NE(verify.out.find("verified"), std::string::npos);

    struct Image {
        const char* tag;
        QByteArray bytes;
    };
    // The expected bytes are made again from the sizes and seed used in makePackage(), so the two
    // places must change together.
    for (const Image& image : {Image{"LinuxKernel", randomBytes(150000, 5)}, Image{"RootFS", textBytes(200000)},
                               Image{"LogOn", QByteArray()}}) {
        const QString out = QStringLiteral("out-") + QString::fromLatin1(image.tag);
        const RunResult run = pellixctl({"package", "extract", package, image.tag, "--output", arg(out)});
        EXPECT_EQ(run.status, 0) << image.tag << ": " << run.err;
        // Existence is checked apart from contents for the sake of LogOn: extracting an image of
        // zero bytes must still create a file.
        EXPECT_TRUE(QFile::exists(path(out))) << image.tag;
        EXPECT_EQ(readFile(path(out)), image.bytes) << image.tag;
    }
}

TEST_F(PellixctlPackage, ReadsAPackageBuiltByHand)
{
    // Laid out byte by byte, not by the writer: the commands must read any valid package.
    PackageBuilder builder;
    // 70000 bytes do not fit in one chunk, so the reader has to join two: left(65536) is the first
    // and mid(65536) the remaining 4464.
    const QByteArray image = randomBytes(70000, 9);
    // The stream is added before the table of contents is written, because the table needs the
    // offset that addStream() returns.
    const uint64_t offset = builder.addStream(makeStream({image.left(65536), image.mid(65536)}));
    builder.toc = tocWith(" <Version value=\"33\"/>\n <SourceFile tag=\"RootFS\" name=\"r\" offset=\""
                          + QByteArray::number(offset) + "\" size=\"70000\" version=\"33\"/>\n");
    const std::string package = file(QStringLiteral("hand.cab"), builder.stored());
    EXPECT_EQ(pellixctl({"package", "verify", package}).status, 0);
    // An ASSERT, since there is nothing to compare if no file was extracted. The short option -o
    // is used here, --output in the test above.
    ASSERT_EQ(pellixctl({"package", "extract", package, "RootFS", "-o", arg(QStringLiteral("r.out"))}).status, 0);
    EXPECT_EQ(readFile(path(QStringLiteral("r.out"))), image);
}

TEST_F(PellixctlPackage, DamagedPackagesAreNeverVerified)
{
    const std::string package = makePackage();
    const QByteArray stored = readFile(QString::fromStdString(package));
    // The same call goes both ways: applied to the stored file it gives the plain bytes, and
    // applied to edited plain bytes it gives a file that can be stored again. Editing the plain
    // form puts the damage in a known field.
    const QByteArray plain = toggleScrambling(stored);
    const qsizetype middle = stored.size() / 2;
    // Damage inside the plain bytes of the incompressible image's third chunk, stored again.
    QByteArray flippedPlain = plain;
    // The offset is built from the layout: 16 bytes of package header, 24 of stream header, then
    // two full chunks that each take 40 bytes more than their 65536 because they do not compress.
    // The third chunk thus starts at 131192, and 500 bytes further, at 131692, lies well inside
    // its 18928 bytes of data. The cast is needed because ^ works on int.
    flippedPlain[16 + 24 + 2 * (65536 + 40) + 500] = char(flippedPlain[16 + 24 + 2 * (65536 + 40) + 500] ^ 0x20);
    QByteArray mislabelled = plain;
    // Offset 43, the fourth byte of the first chunk. Flipping its lowest bit changes the number
    // the chunk claims while its data stays as it was.
    mislabelled[16 + 24 + 3] = char(mislabelled[16 + 24 + 3] ^ 1); // chunk index of the first chunk
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* said;
    };
    // The first four cases change the file's length and must be reported with the file's name. The
    // last two keep the length, so the error has to be more exact and name the image or the chunk.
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
        // Standard output must not hold the word even when the exit status is right, since a
        // person or a script may look only at the text.
        EXPECT_EQ(run.out.find("verified"), std::string::npos) << c.what << "\n" << run.out;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.what << "\n" << run.err;
        // LinuxKernel is extracted because both edits to the plain bytes fall inside it.
        EXPECT_NE(pellixctl({"package", "extract", damaged, "LinuxKernel", "-o", arg(QStringLiteral("x"))}).status, 0)
            << c.what;
        // The output name is the same in each pass, and it must be absent after each one, so a
        // leftover from one case would show up in the later ones too.
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("x")))) << c.what << ": a damaged image was left behind";
    }
}

TEST_F(PellixctlPackage, MistakesAreReportedAndNothingIsWritten)
{
    const std::string kernel = file(QStringLiteral("k.bin"), textBytes(1000));
    // The output of each refused create below already exists with known contents. A create that
    // opened its target before checking its arguments would destroy them.
    const std::string existing = file(QStringLiteral("existing.cab"), QByteArray("keep me"));
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* said;
    };
    // Each entry holds what follows the output name, and a fragment the error must contain so that
    // the refusal is for the intended reason. Limits are tested one step outside: 16.0 and 1.16
    // exceed the 15 that four bits hold, and 4294967296 is 2^32, one more than 32 bits hold. 15.15
    // fits the byte as 0xFF but is kept to mean no version.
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
    // The image is called RootFS. A tag that differs in case alone must not match, and the message
    // has to tell the user why.
    const RunResult unknown = pellixctl({"package", "extract", package, "rootfs", "-o", arg(QStringLiteral("out"))});
    EXPECT_NE(unknown.status, 0);
    EXPECT_NE(unknown.err.find("case-sensitive"), std::string::npos) << unknown.err;
    // kernel is a plain text file, so inspect must refuse it and name the PPKG mark it looked for.
    const RunResult notPackage = pellixctl({"package", "inspect", kernel});
    EXPECT_NE(notPackage.status, 0);
    EXPECT_NE(notPackage.err.find("PPKG"), std::string::npos) << notPackage.err;
}

TEST_F(PellixctlPackage, ReadOnlySourcesCanBePacked)
{
    const std::string source = file(QStringLiteral("ro.bin"), textBytes(3000));
    // With write permission gone, the source can be packed by an ordinary user only if create
    // opens it for reading.
    ASSERT_TRUE(QFile::setPermissions(path(QStringLiteral("ro.bin")), QFileDevice::ReadOwner));
    const RunResult run = pellixctl({"package", "create", arg(QStringLiteral("ro.cab")), "--version", "2.0", "RootFS=" + source});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(pellixctl({"package", "verify", arg(QStringLiteral("ro.cab"))}).status, 0);
}

// ---- Release notes ----

class PellixctlNotes : public PellixctlPackage {
protected:
    // Passed without a language prefix, these become the default notes, listed under "default" in
    // the JSON.
    const QByteArray fallback = "New: a faster clock.\nFixed: the fan.\n";
    // The literals are split because a hex escape takes in each hex digit that follows: without
    // the break, "\x9C" would swallow the "be" of the next word. The French text needs no split,
    // as its escapes are followed by "v" and a space.
    const QByteArray german = "Neu: schnellere Uhr.\n\xC3\x9C" "berarbeitet: der L\xC3\xBC" "fter.\n";
    const QByteArray french = "Nouveau : horloge plus rapide.\nR\xC3\xA9vis\xC3\xA9 : le ventilateur.\n";

    RunResult in(const std::string& language, const std::vector<std::string>& args)
    {
        RunOptions options;
        // LANGUAGE carries the user's preferences as a colon-separated list, best first. The
        // locale itself stays at C.UTF-8 so that letters outside ASCII can be printed whatever the
        // language under test.
        options.env = {"LANGUAGE=" + language, "LC_ALL=C.UTF-8", "LANG=C.UTF-8"};
        return runPellixctl(QFile::encodeName(dir.path()).toStdString(), args, options);
    }

    // The same tiny package, with the notes given or without any.
    std::vector<std::string> create(const QString& name, const std::vector<std::string>& notes)
    {
        // Builds the arguments without running them, but the file() calls below do write the two
        // image files. Their contents are the same on each call, so two packages made this way
        // differ only in their notes, which the byte comparison further down depends on.
        std::vector<std::string> args{"package", "create", arg(name), "--version", "1.4", "--flags", "1",
                                      "--attribute", "OEMPkgTitle=Acme NAS"};
        for (const std::string& n : notes)
            args.insert(args.end(), {"--notes", n});
        args.insert(args.end(), {"LinuxKernel=" + file(QStringLiteral("kernel.bin"), textBytes(70000)),
                                 "RootFS=" + file(QStringLiteral("root.img"), randomBytes(5000, 3)) + "@1.3"});
        return args;
    }

    // Writes the three files and returns the values for --notes: a bare path for the default,
    // LANG=path for the others.
    std::vector<std::string> threeLanguages()
    {
        return {file(QStringLiteral("notes.txt"), fallback), "de=" + file(QStringLiteral("de.txt"), german),
                "fr=" + file(QStringLiteral("fr.txt"), french)};
    }
};

TEST_F(PellixctlNotes, InspectShowsEveryLanguageTheUsersFirst)
{
    const RunResult made = pellixctl(create(QStringLiteral("n.cab"), threeLanguages()));
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string package = arg(QStringLiteral("n.cab"));

    struct Case {
        std::string language;
        std::vector<const char*> order; // the first line of each language's notes, as shown
    };
    // The order wanted is the user's languages by preference, then the default, then what is left.
    // For "it" there are no notes, so the default leads; for "fr:de" the default drops to third.
    const Case cases[] = {
        {"de", {"    Neu: schnellere Uhr.", "    New: a faster clock.", "    Nouveau : horloge plus rapide."}},
        {"fr:de", {"    Nouveau : horloge plus rapide.", "    Neu: schnellere Uhr.", "    New: a faster clock."}},
        {"it", {"    New: a faster clock.", "    Neu: schnellere Uhr.", "    Nouveau : horloge plus rapide."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        const RunResult shown = in(c.language, {"package", "inspect", package});
        ASSERT_EQ(shown.status, 0) << shown.err;
        size_t last = 0;
        for (const char* line : c.order) {
            // The line break is part of the search, so the line must end where the notes' line
            // ends.
            const size_t at = shown.out.find(std::string(line) + "\n");
            ASSERT_NE(at, std::string::npos) << line << "\n" << shown.out;
            // Positions must rise from one language to the next. As last starts at 0, the first
            // language must also come after some other output.
            EXPECT_GT(at, last) << line << "\n" << shown.out;
            last = at;
        }
        // Each line of the notes on a line of its own, not-ASCII letters as they are.
        EXPECT_NE(shown.out.find("    \xC3\x9C" "berarbeitet: der L\xC3\xBC" "fter.\n"), std::string::npos) << shown.out;
    }

    const RunResult json = pellixctl({"--json", "package", "inspect", package});
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json notes = nlohmann::json::parse(json.out)["notes"];
    // The outer parentheses keep the commas inside the braces from being taken as separators of
    // macro arguments. Key order does not matter in this comparison.
    EXPECT_EQ(notes, (nlohmann::json{{"default", fallback.toStdString()},
                                     {"de", german.toStdString()},
                                     {"fr", french.toStdString()}}));

    cPellixPkg reader;
    ASSERT_TRUE(reader.Open(package.c_str()));
    EXPECT_EQ(reader.GetReleaseNotes(QStringLiteral("fr")).toUtf8(), french);
    // There are no notes for de-AT, so the lookup has to fall back to the plain language, de.
    EXPECT_EQ(reader.GetReleaseNotesFor({QStringLiteral("de-AT")}).text.toUtf8(), german);

    // Without notes: said so, and an empty object.
    ASSERT_EQ(pellixctl(create(QStringLiteral("plain.cab"), {})).status, 0);
    const RunResult none = pellixctl({"package", "inspect", arg(QStringLiteral("plain.cab"))});
    EXPECT_NE(none.out.find("Release notes      none"), std::string::npos) << none.out;
    const RunResult noneJson = pellixctl({"--json", "package", "inspect", arg(QStringLiteral("plain.cab"))});
    // An empty object, not null or a missing key, so a script can go through the notes without a
    // special case.
    EXPECT_EQ(nlohmann::json::parse(noneJson.out)["notes"], nlohmann::json::object());
}

TEST_F(PellixctlNotes, TheIndependentReaderReadsThePackageAsWithoutNotes)
{
    ASSERT_EQ(pellixctl(create(QStringLiteral("plain.cab"), {})).status, 0);
    ASSERT_EQ(pellixctl(create(QStringLiteral("notes.cab"), threeLanguages())).status, 0);
    const QByteArray plainStored = readFile(path(QStringLiteral("plain.cab")));
    const QByteArray notesStored = readFile(path(QStringLiteral("notes.cab")));
    // Guards against an empty success: if the notes had been dropped, the two packages would be
    // alike and the checks below would pass.
    ASSERT_GT(notesStored.size(), plainStored.size());

    independent::Package without, with;
    std::string why;
    ASSERT_TRUE(independent::read(plainStored, without, why)) << why;
    ASSERT_TRUE(independent::read(notesStored, with, why)) << why;
    EXPECT_EQ(with.images, without.images);
    EXPECT_EQ(with.chunks, without.chunks);
    EXPECT_EQ(with.version, without.version);
    EXPECT_EQ(with.flags, without.flags);
    EXPECT_EQ(with.attributes, without.attributes);
    EXPECT_EQ(with.entries, without.entries);
    EXPECT_EQ(with.images.size(), 2u);
    EXPECT_EQ(with.attributes.at(QStringLiteral("Attribute_OEMPkgTitle")), QStringLiteral("Acme NAS"));

    // And byte for byte: the magic, every stream and the table of contents up to the notes.
    const QByteArray a = independent::unscramble(plainStored);
    const QByteArray b = independent::unscramble(notesStored);
    // The header keeps the offset of the table of contents as eight big-endian bytes starting at
    // byte 8.
    const qsizetype aToc = qsizetype(independent::be(a, 8, 8));
    // Equal offsets mean the notes were not placed among or before the image streams, and they let
    // both files be cut at the same positions below.
    ASSERT_EQ(aToc, qsizetype(independent::be(b, 8, 8)));
    EXPECT_EQ(a.left(4), b.left(4));
    EXPECT_EQ(a.mid(16, aToc - 16), b.mid(16, aToc - 16));
    const QByteArray rootEnd = "</PellixPackage>\n";
    // Notes are added just before the closing root tag. The plain table without its last 17 bytes,
    // that tag and its line break, must therefore be the start of the table with notes.
    EXPECT_TRUE(b.mid(aToc).startsWith(a.mid(aToc, a.size() - aToc - rootEnd.size())));
}

TEST_F(PellixctlNotes, CreateRefusesNotesItCannotCarry)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, QByteArray>> notes; // LANG= prefix (or none), contents
        const char* says;
    };
    std::vector<std::pair<std::string, QByteArray>> nine;
    // The default and eight named languages make nine. That this is refused shows that the default
    // counts towards the limit of eight.
    for (const char* language : {"", "de=", "fr=", "en=", "it=", "es=", "nl=", "sv=", "da="})
        nine.emplace_back(language, "x\n");
    // 65537 bytes is one above the limit. "caf\xE9\n" is Latin-1 and "caf\xC3" ends in the middle
    // of a two-byte letter, so neither is UTF-8. The last case uses valid notes and fails on their
    // number alone.
    const Case cases[] = {
        {"one byte too long", {{"de=", QByteArray(65537, 'a')}}, "is longer than 65536 bytes"},
        {"not UTF-8", {{"", "caf\xE9\n"}}, "is not UTF-8 text"},
        {"cut short", {{"fr=", "caf\xC3"}}, "is not UTF-8 text"},
        {"an escape sequence", {{"", "\x1B[31mred\n"}}, "holds control characters a package cannot carry"},
        {"empty", {{"de=", QByteArray()}}, "is empty"},
        {"a language twice", {{"de=", "a"}, {"de=", "b"}}, "notes in de are given twice"},
        {"the default twice", {{"", "a"}, {"", "b"}}, "the default notes are given twice"},
        {"nine languages", nine, "at most 8 languages"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> notes;
        int n = 0;
        // The files are numbered from n0.txt in each case, so giving a language twice still means
        // two separate files with different contents.
        for (const auto& [prefix, contents] : c.notes)
            notes.push_back(prefix + file(QStringLiteral("n%1.txt").arg(n++), contents));
        const RunResult run = pellixctl(create(QStringLiteral("refused.cab"), notes));
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        // rfind with position 0 can match only at the start, so the message must open with the
        // program and the option at fault.
        EXPECT_EQ(run.err.rfind("pellixctl: --notes ", 0), 0u) << run.err;
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("refused.cab"))));
    }

    // A word before "=" that is no language: the argument is a file name, and there is none.
    const RunResult typo = pellixctl(create(QStringLiteral("refused.cab"), {"german=" + arg(QStringLiteral("n0.txt"))}));
    // n0.txt does exist after the loop, so the refusal comes from "german" not being a language
    // and not from a missing file.
    EXPECT_EQ(typo.status, 1);
    EXPECT_NE(typo.err.find("expected FILE or LANG=FILE"), std::string::npos) << typo.err;
    // A file whose name holds "=" is still a file.
    const std::string odd = file(QStringLiteral("a=b.txt"), "odd\n");
    const RunResult made = pellixctl(create(QStringLiteral("odd.cab"), {odd}));
    ASSERT_EQ(made.status, 0) << made.err;
    // The most a language may hold goes in.
    const RunResult longest =
        pellixctl(create(QStringLiteral("long.cab"), {"de=" + file(QStringLiteral("long.txt"), QByteArray(65536, 'a'))}));
    ASSERT_EQ(longest.status, 0) << longest.err;
    cPellixPkg reader;
    ASSERT_TRUE(reader.Open(arg(QStringLiteral("long.cab")).c_str()));
    // size() counts UTF-16 units, which equals the number of bytes here because the text is plain
    // ASCII.
    EXPECT_EQ(reader.GetReleaseNotes(QStringLiteral("de")).size(), 65536);
}

TEST_F(PellixctlNotes, HostileNotesAreShownEscaped)
{
    // An 8-bit CSI that would colour the terminal, a right-to-left override that would turn the
    // line around, DEL and a tab; line breaks of both kinds stay line breaks.
    const QByteArray hostile = "first line\r\n\xC2\x9B" "31mred\xE2\x80\xAE" "desrever\x7F\tend\nlast line";
    // Unlike the escape sequence refused above, these characters are accepted by create, so making
    // them harmless is left to whatever prints them.
    ASSERT_EQ(pellixctl(create(QStringLiteral("h.cab"), {file(QStringLiteral("h.txt"), hostile)})).status, 0);
    const std::string package = arg(QStringLiteral("h.cab"));

    // There are no English notes, so the default is what gets shown.
    const RunResult shown = in("en", {"package", "inspect", package});
    ASSERT_EQ(shown.status, 0) << shown.err;
    for (const char* raw : {"\xC2\x9B", "\xE2\x80\xAE", "\x7F", "\r", "\t"})
        EXPECT_EQ(shown.out.find(raw), std::string::npos) << shown.out;
    // Escapes are per byte, in lower-case hex: the two-byte U+009B comes out as \xc2\x9b. The
    // carriage return before the first line break disappears instead of being escaped.
    for (const char* line : {"    first line\n", "    \\xc2\\x9b31mred\\xe2\\x80\\xaedesrever\\x7f\\x09end\n", "    last line\n"})
        EXPECT_NE(shown.out.find(line), std::string::npos) << line << "\n" << shown.out;

    const RunResult json = pellixctl({"--json", "package", "inspect", package});
    ASSERT_EQ(json.status, 0) << json.err;
    for (const char* raw : {"\xC2\x9B", "\xE2\x80\xAE", "\x7F"})
        EXPECT_EQ(json.out.find(raw), std::string::npos) << json.out;
    // Escaping changes only how the text is written: once parsed, the JSON must give back the
    // original bytes, carriage return and tab included.
    EXPECT_EQ(nlohmann::json::parse(json.out)["notes"]["default"], hostile.toStdString());
}

} // namespace
