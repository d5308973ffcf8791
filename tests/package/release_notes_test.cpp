// Release notes in the table of contents: written by the package writer, read back by the
// reader, passed over when they are not what the writer makes, and ordered for the reader.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "iodevice/FileIODevice.h"
#include "package/cPellixPkg.h"
#include "support/independent_reader.h"
#include "support/package_fixtures.h"

namespace {

using ReleaseNotes::releaseNote_t;

// Builds packages in a temporary folder that each test gets for itself and that goes when the test
// object does. Packages come about in two ways: write() makes one through cPellixPkg, with the
// notes under test, while save() stores bytes a test has put together by hand, for tables of
// contents the writer would refuse to make. Both return the file's path as the package calls take
// it, and the tests then open that file with cPellixPkg or take its bytes apart.
class PackageNotes : public ::testing::Test {
protected:
    QTemporaryDir dir;

    // Goes through QFile::encodeName because the package calls take a char pointer, so the name
    // must already be in the encoding the file system uses.
    std::string path(const QString& name) const { return QFile::encodeName(dir.filePath(name)).toStdString(); }

    // A second save in one test needs a name of its own, or it writes over the default file.
    std::string save(const QByteArray& stored, const QString& name = QStringLiteral("p.cab"))
    {
        // An ASSERT macro returns without a value, so it cannot stand in a function that returns a
        // string. A failure here is recorded and the test runs on.
        EXPECT_TRUE(writeFile(dir.filePath(name), stored));
        return path(name);
    }

    // A package of one small image, with these notes set after the image and the attribute.
    std::string write(const QString& name, const std::vector<std::pair<QString, QByteArray>>& notes)
    {
        const std::string kernel = path(QStringLiteral("kernel.bin"));
        // Written anew on each call with the same size, so two packages made in one test hold the
        // same image and differ only in their notes.
        EXPECT_TRUE(writeFile(dir.filePath(QStringLiteral("kernel.bin")), textBytes(3000)));
        cPellixPkg package;
        const std::string file = path(name);
        EXPECT_TRUE(package.Create(file.c_str(), 0x13, 1));
        EXPECT_TRUE(package.AddFile(kernel.c_str(), "LinuxKernel", 0x13, 0));
        EXPECT_TRUE(package.SetAttribute("OEMPkgTitle", QStringLiteral("Acme")));
        // The notes go in by the order of the vector, which is also the order a reader is expected
        // to give them back in.
        for (const auto& [language, text] : notes)
            EXPECT_TRUE(package.SetReleaseNotes(language, text)) << language.toStdString();
        EXPECT_TRUE(package.Close(false));
        return file;
    }
};

TEST_F(PackageNotes, WrittenNotesReadBackInEveryLanguage)
{
    // Line breaks of both kinds, a tab, characters of two and four bytes, and what XML escapes.
    const QByteArray german = "Neu: schnellere Uhr.\r\n\tBehoben: \xC3\xBC" "ber <Tags> & \"Zitate\"\n\xF0\x9F\x98\x80\n";
    const QByteArray french = "Nouveau : horloge plus rapide.\n";
    const QByteArray fallback = "New: a faster clock.\n";
    const std::string file = write(QStringLiteral("notes.cab"), {{QString(), fallback}, {QStringLiteral("de"), german},
                                                                 {QStringLiteral("fr"), french}});
    cPellixPkg package;
    ASSERT_TRUE(package.Open(file.c_str()));
    // A null language stands for the default note. The list is in the order of writing, so the
    // comparison checks the order as well as the texts.
    const std::vector<releaseNote_t> expected{{QString(), QString::fromUtf8(fallback)},
                                              {QStringLiteral("de"), QString::fromUtf8(german)},
                                              {QStringLiteral("fr"), QString::fromUtf8(french)}};
    EXPECT_EQ(package.GetReleaseNotes(), expected);
    // Compared as UTF-8 bytes, so a "\r\n" folded into "\n", or a tab turned into a space, would
    // show.
    EXPECT_EQ(package.GetReleaseNotes(QStringLiteral("de")).toUtf8(), german);
    EXPECT_EQ(package.GetReleaseNotes(QString()).toUtf8(), fallback);
    // Asking for one language is an exact lookup: the default note does not step in for "it".
    EXPECT_TRUE(package.GetReleaseNotes(QStringLiteral("it")).isEmpty());

    struct Case {
        QStringList ui;
        QString first;
    };
    // The interface languages are tried in order. "fr-CA" finds "fr" once the region is dropped,
    // and "it-IT" followed by "fr" takes "fr", since a later wish goes before the default. "it",
    // "C" and an empty list match nothing and lead to the default note, whose language is empty.
    for (const Case& c : {Case{{QStringLiteral("de-DE"), QStringLiteral("de")}, QStringLiteral("de")},
                          Case{{QStringLiteral("fr-CA")}, QStringLiteral("fr")},
                          Case{{QStringLiteral("it-IT"), QStringLiteral("fr")}, QStringLiteral("fr")},
                          Case{{QStringLiteral("it")}, QString()}, Case{{QStringLiteral("C")}, QString()}, Case{{}, QString()}}) {
        SCOPED_TRACE(c.ui.join(QLatin1Char(',')).toStdString());
        EXPECT_EQ(package.GetReleaseNotesFor(c.ui).language, c.first);
    }
}

TEST_F(PackageNotes, NotesChangeNothingElseAReaderReads)
{
    const std::string plainFile = write(QStringLiteral("plain.cab"), {});
    const std::string notesFile =
        write(QStringLiteral("notes.cab"), {{QString(), "Default\n"}, {QStringLiteral("de"), "Deutsch\n"}});
    const QByteArray plainStored = readFile(QString::fromStdString(plainFile));
    const QByteArray notesStored = readFile(QString::fromStdString(notesFile));

    // Read with the independent reader, not cPellixPkg, so that a mistake shared by the library's
    // own writer and reader cannot hide.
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
    // write() passes 0x13, and the table of contents holds it as decimal text: 19.
    EXPECT_EQ(with.version, QStringLiteral("19"));

    // Byte for byte: the same magic and streams, and the same table of contents once the notes'
    // lines, the last before the root's end, are taken out.
    const QByteArray a = toggleScrambling(plainStored);
    const QByteArray b = toggleScrambling(notesStored);
    // The eight bytes at offset 8 say where the table of contents begins. Equal values mean that
    // the notes took no room in front of it.
    const qsizetype aToc = qsizetype(independent::be(a, 8, 8));
    const qsizetype bToc = qsizetype(independent::be(b, 8, 8));
    EXPECT_EQ(a.left(4), b.left(4));
    EXPECT_EQ(aToc, bToc);
    EXPECT_EQ(a.mid(16, aToc - 16), b.mid(16, bToc - 16));
    QByteArray stripped;
    // Filtering by line works only if a note stays on one line. Both notes end in a line break;
    // written raw, it would push the rest of the element onto a line that does not start with the
    // tag, and the comparison would fail.
    for (const QByteArray& line : b.mid(bToc).split('\n')) {
        if (!line.startsWith(" <ReleaseNotes "))
            stripped += line + '\n';
    }
    // Every kept piece got a line break back, also the last, which had none: "a\nb" splits into
    // two pieces and comes out as "a\nb\n". The surplus one goes here.
    stripped.chop(1);
    EXPECT_EQ(stripped, a.mid(aToc));
}

TEST_F(PackageNotes, TheWriterRefusesWhatItCannotCarry)
{
    cPellixPkg package;
    // Notes belong to a package being written, so setting one before Create() is refused.
    EXPECT_EQ(package.SetReleaseNotes(QString(), "x").error, packageError_t::NotOpen);
    const std::string file = path(QStringLiteral("r.cab"));
    ASSERT_TRUE(package.Create(file.c_str(), 0x10, 0));
    struct Case {
        const char* what;
        QString language;
        QByteArray text;
        packageError_t error;
    };
    // The rows share one open package, so their order matters. The first five "de" notes are
    // refused and must not take up the language, or "the longest" would fail as a duplicate. That
    // one repeats a two-byte character half the limit's number of times and so fills it exactly:
    // the limit counts UTF-8 bytes, not characters. Once "de" and the default are in, a second
    // note for either is refused.
    const Case cases[] = {
        {"not UTF-8", QStringLiteral("de"), "caf\xE9", packageError_t::InvalidText},
        {"cut short", QStringLiteral("de"), "\xC3", packageError_t::InvalidText},
        {"an escape", QStringLiteral("de"), "\x1B[2J", packageError_t::InvalidText},
        {"empty", QStringLiteral("de"), QByteArray(), packageError_t::InvalidText},
        {"one byte too long", QStringLiteral("de"), QByteArray(ReleaseNotes::kMaxNoteBytes + 1, 'a'), packageError_t::TooLarge},
        {"no language", QStringLiteral("deutsch"), "x", packageError_t::InvalidName},
        {"a region in lower case", QStringLiteral("pt_br"), "x", packageError_t::InvalidName},
        {"the longest", QStringLiteral("de"), QByteArray(ReleaseNotes::kMaxNoteBytes / 2, 'a').replace("a", "\xC3\xA9"),
         packageError_t::None},
        {"the same language again", QStringLiteral("de"), "x", packageError_t::InvalidName},
        {"the default", QString(), "x", packageError_t::None},
        {"the default again", QString(), "y", packageError_t::InvalidName},
    };
    for (const Case& c : cases)
        EXPECT_EQ(package.SetReleaseNotes(c.language, c.text).error, c.error) << c.what;
    // Eight languages in all, the default included.
    for (const char* language : {"fr", "en", "it", "es", "nl", "pt_BR"})
        EXPECT_TRUE(package.SetReleaseNotes(QString::fromLatin1(language), "x")) << language;
    // "de", the default and the six above make eight, so a ninth is refused for the count although
    // its text is one byte.
    EXPECT_EQ(package.SetReleaseNotes(QStringLiteral("sv"), "x").error, packageError_t::TooLarge);
    ASSERT_TRUE(package.Close(false));

    ASSERT_TRUE(package.Open(file.c_str()));
    // Exactly eight come back, so the refused calls left nothing in the file.
    EXPECT_EQ(package.GetReleaseNotes().size(), 8u);
    EXPECT_EQ(package.GetReleaseNotes(QStringLiteral("de")).toUtf8().size(), ReleaseNotes::kMaxNoteBytes);
}

TEST_F(PackageNotes, TheReaderPassesOverNotesTheWriterDoesNotMake)
{
    PackageBuilder b;
    // Put together by hand, as SetReleaseNotes() refuses such notes. The last literal is split
    // because "f" and "a" are hex digits and would otherwise be read as part of the \xA9 escape.
    QByteArray children = " <Version value=\"18\"/>\n"
                          " <ReleaseNotes lang=\"de\" text=\"erste\"/>\n"
                          " <ReleaseNotes lang=\"de\" text=\"zweite\"/>\n"      // the first of a language wins
                          " <ReleaseNotes lang=\"Deutsch\" text=\"x\"/>\n"      // no language
                          " <ReleaseNotes lang=\"fr\" text=\"&#x263A;\"/>\n"    // a character beyond a byte
                          " <ReleaseNotes lang=\"it\" text=\"caf\xE9\"/>\n"     // not UTF-8
                          " <ReleaseNotes lang=\"es\" text=\"\"/>\n"            // empty
                          " <ReleaseNotes lang=\"en\"/>\n"                      // no text
                          " <ReleaseNotes text=\"d\xC3\xA9" "faut&#xa;\"/>\n"; // the default, UTF-8 as written
    // Seven more languages, to run past the limit. The two notes kept so far and the first six of
    // these make eight; the six passed over above take no place.
    for (const char* language : {"nl", "sv", "da", "fi", "pl", "cs", "hu"})
        children += " <ReleaseNotes lang=\"" + QByteArray(language) + "\" text=\"" + language + "\"/>\n";
    b.toc = tocWith(children);
    cPellixPkg package;
    ASSERT_TRUE(package.Open(save(b.stored()).c_str()));
    EXPECT_EQ(package.GetVersion(), 18);
    const std::vector<releaseNote_t> notes = package.GetReleaseNotes();
    ASSERT_EQ(notes.size(), size_t(ReleaseNotes::kMaxNotes)); // no more than the writer makes
    EXPECT_EQ(notes[0], (releaseNote_t{QStringLiteral("de"), QStringLiteral("erste")}));
    // The default note stays where the file has it, second, and its &#xa; comes back as a line
    // break.
    EXPECT_EQ(notes[1], (releaseNote_t{QString(), QStringLiteral("d\u00E9faut\n")}));
    EXPECT_EQ(notes[2].language, QStringLiteral("nl"));
    EXPECT_EQ(notes[7].language, QStringLiteral("cs")); // "hu" is one too many

    // Longer than a value may be: the whole package is refused, as for any value.
    PackageBuilder longer;
    // One byte over the limit. Here the whole Open() fails, where the faulty notes above were
    // merely left out.
    longer.toc = tocWith(" <ReleaseNotes text=\"" + QByteArray(ReleaseNotes::kMaxNoteBytes + 1, 'a') + "\"/>\n");
    EXPECT_EQ(package.Open(save(longer.stored(), QStringLiteral("long.cab")).c_str()).error, packageError_t::TocValueTooLong);
}

} // namespace
