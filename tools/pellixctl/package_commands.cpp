// pellixctl package create | inspect | verify | extract
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <nlohmann/json.hpp>

#include "package/PackageSignature.h"

#include "package/PackageFormat.h"
#include "package/cPellixPkg.h"
#include "package/cQStreamReader.h"
#include "pellixctl/commands.h"
#include "pellixctl/package_messages.h"
#include "pellixctl/output.h"
#include "iodevice/FileIODevice.h"
#include "pellixctl/parse.h"
#include "pellixctl/signature_report.h"
#include "pellixctl/exit_status.h"
#include "pellixctl/disk_report.h"
#include "pellixctl/release_notes.h"
#include "pellixctl/words.h"

using namespace pellixctl;

namespace {

// Registers the package subcommands and carries them out. The parser fills an argument struct,
// then a callback hands it to a run function and keeps the returned exit status. Inspect, verify
// and extract open the package and judge its signature before touching any image; only verify lets
// that judgement decide its status. Verify and extract pull image bytes through one shared reading
// loop and differ in what they do with each chunk. Commands that write a file begin it, fill it
// and commit it last, so an early return leaves it uncommitted.
struct CreateArgs {
    std::string output;
    std::string version;
    std::string flags;
    int level = PackageFormat::kDefaultCompressionLevel;
    std::vector<std::string> attributes;
    std::vector<std::string> notes;
    std::vector<std::string> images;
};

// Shared by inspect, verify and extract. Only extract registers options for tag and output, so
// both stay empty in the other two commands.
struct FileArgs {
    std::string file;
    std::string tag;
    std::string output;
    TrustOptions trust;
};

// The key and certificate are paths, not contents. An empty output means that the signature path
// is derived from the package's path.
struct SignArgs {
    std::string file;
    std::string key;
    std::string certificate;
    std::string output;
};

using pellixctl::inQuotes;
// A function of this name in the unnamed namespace would hide the library's overloads from
// unqualified calls here. The using declaration above keeps them visible, so callers can pass
// either string type.
std::string inQuotes(const QString& text)
{
    return pellixctl::inQuotes(text.toStdString());
}

// One --notes argument after parsing, with the file's bytes kept as they were read. At most one of
// these exists per language, the default counting as one.
struct NotesArgument {
    QString language; // empty: the default notes
    QByteArray text;
};

// Reads every --notes FILE or LANG=FILE; false with the reason reported. A LANG= prefix is
// taken only when it is a language, so that a file whose name holds "=" can still be given.
bool readNotesArguments(const std::vector<std::string>& given, std::vector<NotesArgument>& notes)
{
    using namespace ReleaseNotes;
    // The default notes are entered here as an empty string, so a second plain FILE is caught by
    // the same test as a second de=FILE.
    std::set<QString> languages;
    for (const std::string& text : given) {
        NotesArgument note;
        std::string path = text;
        const size_t eq = text.find('=');
        // The split is at the first "=". With de=notes.txt the language is de and the path
        // notes.txt. When the part before "=" is not a language, the language stays empty and the
        // whole text remains the path.
        if (eq != std::string::npos && isLanguage(QString::fromStdString(text.substr(0, eq)))) {
            note.language = QString::fromStdString(text.substr(0, eq));
            path = text.substr(eq + 1);
        } else if (eq != std::string::npos && !QFileInfo::exists(QFile::decodeName(text.c_str()))) {
            // Reached only when the text has an "=", its prefix is not a language and no file has
            // the whole text as its name. A text without "=" skips this and, if the file is
            // missing, fails at the open below.
            report(say(Words::tr("--notes %1: expected FILE or LANG=FILE, LANG like de, fr or pt_BR"), inQuotes(text)));
            return false;
        }
        const std::string label = say(Words::tr("--notes %1"), inQuotes(text));
        // insert reports false in second when the language was already there. The test comes
        // before the file is opened, so a repeated language is reported even if its file is
        // unreadable.
        if (!languages.insert(note.language).second) {
            report(note.language.isEmpty()
                       ? say(Words::tr("%1: the default notes are given twice"), label)
                       : say(Words::tr("%1: notes in %2 are given twice"), label, note.language.toStdString()));
            return false;
        }
        // The current language is already in the set, so exactly kMaxNotes entries pass and the
        // next new one is refused.
        if (int(languages.size()) > kMaxNotes) {
            report(say(Words::tr("%1: a package carries notes in at most %2 languages, the default included"), label,
                       std::to_string(kMaxNotes)));
            return false;
        }
        // decodeName turns the raw command-line bytes into a file name by the platform's file name
        // encoding, the same conversion as in the existence test above.
        QFile file(QFile::decodeName(path.c_str()));
        if (!file.open(QIODevice::ReadOnly)) {
            report(say(Words::tr("%1: cannot read %2: %3", "%1 is the option, %2 a file, %3 the reason"), label,
                       printable(path), file.errorString().toStdString()));
            return false;
        }
        // One byte past the bound tells a file that is too long without reading it all.
        note.text = file.read(kMaxNoteBytes + 1);
        // A failed read can return an empty or short array. Without this test a read error could
        // be reported as an empty note, or a cut text be accepted as the whole.
        if (file.error() != QFileDevice::NoError) {
            report(say(Words::tr("%1: cannot read %2: %3", "%1 is the option, %2 a file, %3 the reason"), label,
                       printable(path), file.errorString().toStdString()));
            return false;
        }
        // Each outcome except None reports and returns, so a note reaches the list only once its
        // text has passed. The extra byte read above is what lets a longer file show up here as
        // TooLong.
        switch (checkText(note.text)) {
        case noteTextError_t::None:
            break;
        case noteTextError_t::TooLong:
            report(say(Words::tr("%1: %2 is longer than %3 bytes, the most a package carries in one language"), label,
                       printable(path), std::to_string(kMaxNoteBytes)));
            return false;
        case noteTextError_t::NotUtf8:
            report(say(Words::tr("%1: %2 is not UTF-8 text"), label, printable(path)));
            return false;
        case noteTextError_t::Unstorable:
            report(say(Words::tr("%1: %2 holds control characters a package cannot carry (only tabs and line breaks "
                                 "are kept)"),
                       label, printable(path)));
            return false;
        case noteTextError_t::Empty:
            report(say(Words::tr("%1: %2 is empty"), label, printable(path)));
            return false;
        }
        notes.push_back(std::move(note));
    }
    return true;
}

// Works in three stages: check the arguments, open the inputs, then write. Versions, attributes,
// notes and image arguments are all settled before the output is begun, and commit is the last
// step that can fail.
int runCreate(const CreateArgs& args)
{
    std::string why;
    // A version fits one byte, with major and minor taking four bits each. 15.15 therefore fills
    // all eight bits and gives 255, the value that stands for no version and is refused below.
    uint8_t version = 0;
    if (!parseVersion(args.version, version, &why)) {
        report("--version: " + why);
        return kExitFailure;
    }
    if (version == kNoVersion) {
        report(say(Words::tr("--version 15.15 means \"no version\": the updater refuses such a package")));
        return kExitFailure;
    }
    // Without --flags the text is empty and parsing is skipped, which leaves the flags at 0.
    uint32_t flags = 0;
    if (!args.flags.empty() && !parseNumber32(args.flags, flags, &why)) {
        report("--flags: " + why);
        return kExitFailure;
    }

    std::vector<std::pair<std::string, std::string>> attributes;
    std::set<std::string> attributeNames;
    for (const std::string& text : args.attributes) {
        // The first "=" separates name and value, so a=b=c gives the name a and the value b=c.
        // Without "=" eq is npos and name is the whole text; the test below must refuse that case
        // before eq + 1 is used.
        const size_t eq = text.find('=');
        const std::string name = text.substr(0, eq);
        if (eq == std::string::npos || !PackageFormat::isPortableXmlName(QString::fromStdString(name))) {
            report(say(Words::tr("--attribute %1: expected NAME=VALUE, NAME of ASCII letters, digits and . _ : -"),
                       inQuotes(text)));
            return kExitFailure;
        }
        // With "=" as the last character the substring starts at the end of the text, which is
        // allowed and gives an empty value.
        const std::string value = text.substr(eq + 1);
        if (!isPrintableAscii(value)) {
            report(say(Words::tr("--attribute %1: the value must be printable ASCII (the updater reads it byte by "
                                 "byte, other text would come back changed)"),
                       printable(name)));
            return kExitFailure;
        }
        if (!attributeNames.insert(name).second) {
            report(say(Words::tr("--attribute %1 is given twice"), printable(name)));
            return kExitFailure;
        }
        attributes.emplace_back(name, value);
    }

    // The note files are read completely at this point, so an unreadable or unsuitable one stops
    // the command before the output is begun.
    std::vector<NotesArgument> notes;
    if (!readNotesArguments(args.notes, notes))
        return kExitFailure;

    std::vector<ImageArgument> images;
    std::set<std::string> tags;
    for (const std::string& text : args.images) {
        ImageArgument image;
        // The package version goes in as the default for an image given without @MAJOR.MINOR. It
        // must therefore have been parsed before this loop.
        if (!parseImageArgument(text, version, image, why)) {
            report(why);
            return kExitFailure;
        }
        // Tags are compared exactly, so boot and Boot count as two different tags.
        if (!tags.insert(image.tag).second) {
            report(say(Words::tr("image tag %1 is given twice (the updater would use only the first)"), inQuotes(image.tag)));
            return kExitFailure;
        }
        images.push_back(image);
    }

    // Every source is opened before anything is written, so that a typo costs nothing.
    // Opened read-only: a file its owner may only read packs as well as any other.
    using VarnoIODevice::FileIODevice;
    // Runs parallel to images: sources[i] is the open device for images[i]. The AddStream loop
    // below relies on both having the same order and length.
    std::vector<VarnoSDK::SmartPtr<FileIODevice>> sources;
    for (const ImageArgument& image : images) {
        VarnoSDK::SmartPtr<FileIODevice> source(new FileIODevice(image.path, 1, FileIODevice::Access::ReadOnly));
        // The device keeps the system's error number, which strerror turns into the reason shown
        // to the user.
        if (!source->openDevice()) {
            report(say(Words::tr("image %1: cannot read %2: %3", "%1 is an image's tag, %2 a file, %3 the system's reason"),
                       inQuotes(image.tag), printable(image.path), std::strerror(source->lastError())));
            return kExitFailure;
        }
        sources.push_back(source);
    }
    // Closes the sources on each return from here on, whether by error or success. It is declared
    // before the output and the package, so it is destroyed after them and the devices stay open
    // for as long as the package object exists.
    struct Closer {
        std::vector<VarnoSDK::SmartPtr<FileIODevice>>& devices;
        ~Closer()
        {
            for (auto& device : devices)
                device->closeDevice();
        }
    } closer{sources};

    // Declared before the package, which writes through this object's descriptor. Locals are
    // destroyed in reverse order, so the package goes first.
    OutputFile output;
    if (!output.begin(args.output, why)) {
        report(why);
        return kExitFailure;
    }
    cPellixPkg package;
    // The parser already limits --level to the same range. A refusal here returns the usage status
    // rather than the failure status, because the argument is wrong and not a file.
    if (!package.SetCompressionLevel(args.level)) {
        report(say(Words::tr("--level must be from %1 to %2"), std::to_string(PackageFormat::kMinCompressionLevel),
                   std::to_string(PackageFormat::kMaxCompressionLevel)));
        return kExitUsage;
    }
    // The package writes straight to the descriptor of the begun output. The flags pass through a
    // signed int and inspect casts them back to 32 unsigned bits, so 0x80000000 is shown as
    // 0x80000000 and not as a negative number.
    if (const packageResult_t created = package.Create(output.descriptor(), version, int(flags)); !created) {
        report(say(Words::tr("cannot create %1: %2"), printable(args.output), describePackageError(created.error)));
        return kExitFailure;
    }
    for (size_t i = 0; i < images.size(); ++i) {
        const ImageArgument& image = images[i];
        // Only the last part of the path is recorded, so build/out/root.img is stored under the
        // name root.img and the directory does not end up in the package.
        const QString name = QFileInfo(QFile::decodeName(image.path.c_str())).fileName();
        // The version is the image's own, which parseImageArgument may have taken from the
        // package. A refused image ends the whole command, and the output remains uncommitted.
        if (const packageResult_t added =
                package.AddStream(name, VarnoIODevice::spBaseIODevice(sources[i]), image.tag.c_str(), image.version, 0);
            !added) {
            report(say(Words::tr("image %1 from %2: %3", "%1 is an image's tag, %2 a file"), inQuotes(image.tag),
                       printable(image.path), describePackageError(added.error)));
            return kExitFailure;
        }
    }
    for (const auto& [name, value] : attributes) {
        // The value was limited to printable ASCII above, so this conversion yields exactly one
        // character for each byte.
        if (const packageResult_t set = package.SetAttribute(name.c_str(), QString::fromStdString(value)); !set) {
            report(say(Words::tr("--attribute %1: %2"), printable(name), describePackageError(set.error)));
            return kExitFailure;
        }
    }
    for (const NotesArgument& note : notes) {
        if (const packageResult_t set = package.SetReleaseNotes(note.language, note.text); !set) {
            // The default notes have an empty language, which would leave a gap in the message, so
            // their key is shown instead.
            report(say(Words::tr("--notes %1: %2"), note.language.isEmpty() ? std::string(kDefaultNotesKey) : note.language.toStdString(),
                       describePackageError(set.error)));
            return kExitFailure;
        }
    }
    // Close has to succeed before the commit. In the other order a package that could not be
    // finished might already stand under the requested name.
    if (const packageResult_t finished = package.Close(false); !finished) {
        report(say(Words::tr("cannot finish %1: %2"), printable(args.output), describePackageError(finished.error)));
        return kExitFailure;
    }
    if (!output.commit(why)) {
        report(why);
        return kExitFailure;
    }
    // Singular and plural are two complete sentences, so that a translator can word each of them
    // freely. The count needs no case of its own for zero, because the parser requires at least
    // one image.
    std::printf("%s\n", say(images.size() == 1 ? Words::tr("created %1: version %2, flags %3, %4 image", "package create")
                                                : Words::tr("created %1: version %2, flags %3, %4 images", "package create"),
                           printable(args.output), formatVersion(version), formatHex32(flags), std::to_string(images.size()))
                           .c_str());
    return 0;
}

// What inspect knows about one image. The lengths and the chunk count are filled only when opened
// is true; otherwise they stay 0 and error holds the reason. Shadowed means that an earlier image
// has the same tag.
struct ImageReport {
    packageImage_t image;
    bool shadowed = false;
    bool opened = false;
    packageError_t error = packageError_t::None;
    unsigned long long storedLength = 0;
    unsigned long long totalSize = 0;
    int chunkCount = 0;
};

// Opens each image's stream for its sizes without reading the data. A stream that cannot be opened
// is recorded in its report and the loop goes on, so the result has one entry per image, in
// package order.
std::vector<ImageReport> describeImages(cQPackage& package)
{
    std::vector<ImageReport> reports;
    std::set<QString> seen;
    const std::vector<packageImage_t> images = package.GetImages();
    for (size_t i = 0; i < images.size(); ++i) {
        ImageReport r;
        r.image = images[i];
        // insert is false in second for a tag met before. With the tags boot, root, boot only the
        // third image is marked as shadowed.
        r.shadowed = !seen.insert(images[i].tag).second;
        cQCompressedStream stream;
        // Opened by index, not by tag, so that each image with a repeated tag is described from
        // its own stream.
        r.error = package.OpenImageStream(i, stream).error;
        r.opened = r.error == packageError_t::None;
        if (r.opened) {
            r.storedLength = stream.GetStoredLength();
            r.totalSize = stream.GetSize();
            r.chunkCount = stream.GetChunkCount();
        }
        reports.push_back(r);
    }
    return reports;
}

// Takes the base type, so the commands can pass their cPellixPkg. The reason is already reported
// when this returns false, and callers only have to return their status.
bool openPackage(cQPackage& package, const std::string& file)
{
    if (const packageResult_t opened = package.Open(file.c_str()); !opened) {
        report(printable(file) + ": " + describePackageError(opened.error));
        return false;
    }
    return true;
}

// Shows as much as can be read. A refused signature appears in the output but does not alter the
// exit status; only an image whose stream cannot be opened does that, and the rest is still
// printed.
int runInspect(const FileArgs& args, const GlobalOptions& options)
{
    cPellixPkg package;
    if (!openPackage(package, args.file))
        return kExitFailure;
    const SignaturePolicy policy = signaturePolicy(args.trust);
    const PackageTrust trust = checkSignature(package, args.file, policy);
    const std::vector<ImageReport> images = describeImages(package);
    const uint8_t version = package.GetVersion();
    const uint32_t flags = uint32_t(package.GetFlags());
    // The loop does not stop at the first failure, so all unreadable images are named before the
    // report itself is printed.
    int status = 0;
    for (const ImageReport& r : images) {
        if (!r.opened) {
            report(say(Words::tr("%1: image %2: cannot open its stream: %3", "%1 is a package file, %2 an image's tag"),
                       printable(args.file), inQuotes(r.image.tag), describePackageError(r.error)));
            status = kExitFailure;
        }
    }

    if (options.json) {
        nlohmann::ordered_json out;
        out["file"] = args.file;
        // Both branches of the conditional need one common type, hence the explicit JSON values. A
        // missing version becomes null here, while versionByte below still shows the raw 255.
        out["version"] = version == kNoVersion ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(formatVersion(version));
        out["versionByte"] = version;
        out["flags"] = flags;
        out["tableOfContents"] = {{"offset", package.GetTableOfContentsOffset()},
                                  {"length", package.GetTableOfContentsLength()}};
        out["signature"] = signatureJson(trust, policy);
        nlohmann::ordered_json attributes = nlohmann::ordered_json::object();
        // Without the test a later duplicate would overwrite the earlier value. Given a=1 and then
        // a=2, the JSON holds 1, whereas the text listing further down prints both lines.
        for (const auto& [name, value] : package.GetAttributes()) {
            if (!attributes.contains(name.toStdString())) // the first of a name is the one read
                attributes[name.toStdString()] = value.toStdString();
        }
        out["attributes"] = attributes;
        out["notes"] = notesJson(package.GetReleaseNotes());
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const ImageReport& r : images) {
            nlohmann::ordered_json image;
            image["tag"] = r.image.tag.toStdString();
            image["name"] = r.image.name.toStdString();
            image["version"] = r.image.version == kNoVersion ? nlohmann::ordered_json(nullptr)
                                                             : nlohmann::ordered_json(formatVersion(r.image.version));
            image["versionByte"] = r.image.version;
            image["flags"] = uint32_t(r.image.flags);
            image["offset"] = r.image.offset;
            image["size"] = r.image.size;
            // Null tells a reader that the length is unknown. The 0 left in the report would look
            // like an empty stream.
            image["storedLength"] = r.opened ? nlohmann::ordered_json(r.storedLength) : nlohmann::ordered_json(nullptr);
            image["chunks"] = r.opened ? nlohmann::ordered_json(r.chunkCount) : nlohmann::ordered_json(nullptr);
            image["shadowed"] = r.shadowed;
            // The error key is present only for an image that could not be opened, so its presence
            // alone marks the failure.
            if (!r.opened)
                image["error"] = describePackageError(r.error);
            list.push_back(image);
        }
        out["images"] = list;
        std::printf("%s\n", jsonText(out).c_str());
        return status;
    }

    // The labels share one column, as wide as the longest label in the user's language and two
    // blanks (nineteen characters at least, the width the English labels are set in).
    const std::vector<std::string> labels{
        say(Words::tr("Package", "package inspect: a label")),
        say(Words::tr("Version", "package inspect: a label")),
        say(Words::tr("Flags", "package inspect: a label")),
        say(Words::tr("Signature", "package inspect: a label")),
        say(Words::tr("Table of contents", "package inspect: a label")),
        say(Words::tr("Attributes", "package inspect: a label")),
        say(Words::tr("Images", "package inspect: a label")),
        say(Words::tr("Release notes", "package inspect: a label")),
    };
    // The longest English label, Table of contents, has 17 characters, and two blanks make 19. A
    // longer translated label widens the column for all lines.
    size_t labelWidth = 19;
    for (const std::string& label : labels)
        labelWidth = std::max(labelWidth, characterCount(label) + 2);
    // The first argument is an index into labels, so the order of that list and the numbers 0 to 7
    // in the calls below must change together. An empty value prints the label without padding, as
    // a heading for the lines that follow.
    const auto line = [&](size_t label, const std::string& value) {
        std::printf("%s\n", (value.empty() ? labels[label] : padRight(labels[label], labelWidth) + value).c_str());
    };
    const std::string none = say(Words::tr("none", "package inspect: no attributes, no images"));
    line(0, printable(args.file));
    line(1, formatVersion(version));
    line(2, formatHex32(flags));
    line(3, signatureLine(trust));
    line(4, say(Words::tr("%1 bytes at offset %2", "package inspect: the table of contents"),
                std::to_string(package.GetTableOfContentsLength()), std::to_string(package.GetTableOfContentsOffset())));
    const auto attributes = package.GetAttributes();
    line(5, attributes.empty() ? none : "");
    for (const auto& [name, value] : attributes)
        std::printf("  %s = %s\n", printable(name.toStdString()).c_str(), printable(value.toStdString()).c_str());

    // The headings are the first row, so they take part in the width calculation and a column
    // cannot become narrower than its title.
    std::vector<std::vector<std::string>> rows{{say(Words::tr("TAG", "package inspect: a column heading")),
                                                say(Words::tr("NAME", "package inspect: a column heading, the file name")),
                                                say(Words::tr("VERSION", "package inspect: a column heading")),
                                                say(Words::tr("OFFSET", "package inspect: a column heading")),
                                                say(Words::tr("SIZE", "package inspect: a column heading")),
                                                say(Words::tr("STORED", "package inspect: a column heading, the compressed size"))}};
    for (const ImageReport& r : images) {
        // An image that failed to open keeps its row. Its offset and size come from the package's
        // entry and are known without the stream; only the stored size is replaced by a word.
        std::string stored = r.opened ? std::to_string(r.storedLength) : say(Words::tr("unreadable", "package inspect: a stream"));
        if (r.shadowed)
            stored += "  " + say(Words::tr("(tag repeated: not used)", "package inspect: an image"));
        rows.push_back({printable(r.image.tag.toStdString()), printable(r.image.name.toStdString()),
                        formatVersion(r.image.version),
                        std::to_string(r.image.offset), std::to_string(r.image.size), stored});
    }
    const std::vector<size_t> widths = columnWidths(rows);
    line(6, images.empty() ? none : "");
    if (!images.empty()) {
        for (const auto& row : rows)
            std::printf("  %s\n", alignedRow(row, widths).c_str());
    }
    // The text report prints the notes chosen by notesForUser, while the JSON above is built from
    // what GetReleaseNotes returns.
    const std::vector<ReleaseNotes::releaseNote_t> notes = notesForUser(package);
    line(7, notes.empty() ? none : "");
    std::fflush(stdout);
    printNotes(stdout, notes, "  ");
    return status;
}

// Reads a stream to its end, handing each chunk to `sink`; the chunks are decompressed on all
// cores a few ahead of the sink. False with a reason in `why`, and in `english` (when given) in
// English, for --json.
template <class Sink>
bool readWholeStream(cQCompressedStream& stream, Sink sink, unsigned long long& bytes, std::string& why,
                     std::string* english = nullptr)
{
    // The reader delivers chunks in stream order, and the sink is called on this thread, so a sink
    // needs no locking of its own.
    cQStreamReader reader(stream);
    QByteArray chunk;
    packageResult_t read;
    // Reset here, so callers need not clear it. A chunk is counted before the sink sees it, so
    // after a failure the total may include a chunk that was not accepted.
    bytes = 0;
    while ((read = reader.ReadData(chunk))) {
        bytes += uint64_t(chunk.size());
        // The sink has to fill the reason itself when it returns false. The English text is not
        // set on this path, which matters only to a caller that passes both a failing sink and a
        // string for it.
        if (!sink(chunk, why))
            return false;
    }
    // The loop ends on the first result that is not a success, and reaching the end is one of
    // those. Any other code means that the stream broke off, and its position is put before the
    // reason.
    if (read.error != packageError_t::EndOfStream) {
        why = describeStreamPosition(stream, read.error) + ": " + describePackageError(read.error);
        if (english)
            *english = describeStreamPosition(stream, read.error, true) + ": " + describePackageError(read.error);
        return false;
    }
    return true;
}

// Reads all images to the end even after one has failed, so one run lists all the damage. Problems
// in the content are counted, while the signature verdict is kept apart in trust; the two meet
// only in the verified field and the exit status.
int runVerify(const FileArgs& args, const GlobalOptions& options)
{
    cPellixPkg package;
    if (!openPackage(package, args.file))
        return kExitFailure;
    const SignaturePolicy policy = signaturePolicy(args.trust);
    const PackageTrust trust = checkSignature(package, args.file, policy);
    // With --json the progress lines are left out, so that this function prints nothing but the
    // one document to standard output.
    if (!options.json)
        std::printf("  %s\n", say(Words::tr("signature: %1", "package verify"), signatureLine(trust)).c_str());

    nlohmann::ordered_json imageList = nlohmann::ordered_json::array();
    int problems = 0;
    // Counts as a problem but adds no entry to the image list. The problems number in the JSON can
    // therefore be one higher than the number of images marked as not ok.
    if (package.GetVersion() == kNoVersion) {
        report(say(Words::tr("%1: the package has no version (missing, or reads as 255): the updater refuses it"),
                   printable(args.file)));
        ++problems;
    }
    const std::vector<packageImage_t> images = package.GetImages();
    std::set<QString> seen;
    for (size_t i = 0; i < images.size(); ++i) {
        const packageImage_t& image = images[i];
        const std::string label = say(Words::tr("%1: image %2", "%1 is a package file, %2 an image's tag"), printable(args.file),
                                      inQuotes(image.tag));
        // Filled step by step and added to the list once, either by the problem helper or at the
        // end of a successful pass.
        nlohmann::ordered_json entry;
        entry["tag"] = image.tag.toStdString();
        entry["version"] = image.version == kNoVersion ? nlohmann::ordered_json(nullptr)
                                                       : nlohmann::ordered_json(formatVersion(image.version));
        // The reason in the user's language on the terminal, in English in the JSON.
        const auto problem = [&](const std::string& why, const std::string& english) {
            // This helper appends the entry itself, so each use is followed by continue. Falling
            // through instead would add the same image a second time, marked as ok.
            report(label + ": " + why);
            ++problems;
            entry["ok"] = false;
            entry["error"] = english;
            imageList.push_back(entry);
        };
        // A repeated tag is only warned about and not counted as a problem. The image's stream is
        // still read and checked like the others.
        if (!seen.insert(image.tag).second)
            report(say(Words::tr("warning: %1 repeats a tag; the updater uses only the first image with it", "%1 names an image"),
                       label));
        cQCompressedStream stream;
        if (const packageResult_t opened = package.OpenImageStream(i, stream); !opened) {
            // The macro marks the literal for translators but leaves it in English. The same text
            // can then be translated for the terminal and used unchanged for the JSON. The context
            // name must match the one given to translate, or no translation is found.
            static const char* const text = QT_TRANSLATE_NOOP("Words", "cannot open its stream at offset %1: %2");
            problem(say(QCoreApplication::translate("Words", text), std::to_string(image.offset),
                        describePackageError(opened.error)),
                    say(QString::fromUtf8(text), std::to_string(image.offset), describePackageError(opened.error)));
            continue;
        }
        unsigned long long bytes = 0;
        std::string why, english;
        // The sink drops the data, because decompressing the stream to its end is the check
        // itself. Nothing is written and only the byte count is kept.
        if (!readWholeStream(stream, [](const QByteArray&, std::string&) { return true; }, bytes, why, &english)) {
            problem(why, english);
            continue;
        }
        // The sign is tested before the cast, since -1 would turn into 18446744073709551615 as an
        // unsigned number. A recorded size of 4096 with 4000 bytes in the stream is reported as a
        // problem.
        if (image.size < 0 || (unsigned long long)image.size != bytes) {
            static const char* const text = QT_TRANSLATE_NOOP("Words", "its entry records a size of %1 bytes but its stream holds %2");
            problem(say(QCoreApplication::translate("Words", text), std::to_string(image.size), std::to_string(bytes)),
                    say(QString::fromUtf8(text), std::to_string(image.size), std::to_string(bytes)));
            continue;
        }
        // The byte and chunk counts are given only for an image that passed; a failed one carries
        // an error text in their place.
        entry["bytes"] = bytes;
        entry["chunks"] = stream.GetChunkCount();
        entry["ok"] = true;
        imageList.push_back(entry);
        if (!options.json)
            std::printf("  %s\n", say(stream.GetChunkCount() == 1
                                         ? Words::tr("%1: %2 bytes in %3 chunk, version %4: ok", "package verify: an image")
                                         : Words::tr("%1: %2 bytes in %3 chunks, version %4: ok", "package verify: an image"),
                                     inQuotes(image.tag), std::to_string(bytes), std::to_string(stream.GetChunkCount()),
                                     formatVersion(image.version))
                                     .c_str());
    }

    // Printed before any of the returns below, so a refused or damaged package still yields a
    // complete document next to its non-zero status.
    if (options.json) {
        nlohmann::ordered_json out;
        out["file"] = args.file;
        out["version"] = package.GetVersion() == kNoVersion ? nlohmann::ordered_json(nullptr)
                                                            : nlohmann::ordered_json(formatVersion(package.GetVersion()));
        out["signature"] = signatureJson(trust, policy);
        out["images"] = imageList;
        out["problems"] = problems;
        // True under the same two conditions that lead to exit status 0 below. A change to one has
        // to be made to the other.
        out["verified"] = problems == 0 && trust.accepted;
        std::printf("%s\n", jsonText(out).c_str());
    }
    // The signature first: a package refused for it is never written, however sound its images.
    if (!trust.accepted) {
        report(printable(args.file) + ": " + refusalText(trust, policy));
        return kExitSignature;
    }
    // Reached only when the policy accepted the package, so a missing signature is a warning here
    // and not a refusal.
    if (trust.isUnsigned())
        report(say(Words::tr("warning: %1 is an unsigned package: who made it cannot be confirmed"), printable(args.file)));
    if (problems > 0) {
        report(say(problems == 1 ? Words::tr("%1: damaged: %2 problem found", "package verify")
                                 : Words::tr("%1: damaged: %2 problems found", "package verify"),
                   printable(args.file), std::to_string(problems)));
        return kExitFailure;
    }
    if (!options.json)
        std::printf("%s\n", say(images.size() == 1 ? Words::tr("%1: verified: version %2, %3 image", "package verify")
                                                    : Words::tr("%1: verified: version %2, %3 images", "package verify"),
                               printable(args.file), formatVersion(package.GetVersion()), std::to_string(images.size()))
                               .c_str());
    return 0;
}

// Asks for a key's passphrase on the terminal, without echo; false without a terminal.
bool askPassphrase(const std::string& keyPath, std::string& passphrase)
{
    // With input from a pipe or file there is nobody to ask, so the caller gets a plain refusal
    // and the stream is not consumed.
    if (::isatty(STDIN_FILENO) != 1)
        return false;
    // The prompt goes to standard error to keep it out of redirected output, and is flushed
    // because it has no line end.
    std::fprintf(stderr, "%s", say(Words::tr("Passphrase for %1: "), printable(keyPath)).c_str());
    std::fflush(stderr);
    termios saved {};
    // If the settings cannot be read, the terminal is left as it is and nothing is restored later,
    // since saved would then hold only zeros.
    const bool quiet = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (quiet) {
        termios silent = saved;
        // Only the echo bit is cleared, so the terminal's line editing, such as backspace, still
        // works. TCSAFLUSH also discards what was typed before the prompt.
        silent.c_lflag &= tcflag_t(~ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    std::string line;
    int c = 0;
    // c is an int so that EOF can be told apart from a real character. The closing newline is
    // consumed but not made part of the passphrase.
    while ((c = std::fgetc(stdin)) != EOF && c != '\n')
        line += char(c);
    if (quiet)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // The user's Enter was not echoed, so the line is ended here; otherwise the next message would
    // continue behind the prompt.
    std::fputc('\n', stderr);
    passphrase.swap(line);
    // Enter alone counts as an answer and gives an empty passphrase. End of input counts only if
    // something was typed before it: abc followed by EOF is true, EOF at once is false.
    return c != EOF || !passphrase.empty();
}

// Makes the signature in memory, checks it, and only then writes it to a separate file. Opening as
// a package first means that a file which is not one is refused before the key is used.
int runSign(const SignArgs& args)
{
    using namespace PackageSignature;
    cPellixPkg package;
    if (!openPackage(package, args.file))
        return kExitFailure;
    const std::string output = args.output.empty() ? signaturePathFor(args.file) : args.output;
    // An unreadable key file and a wrong passphrase both come back as KeyUnreadable. This flag,
    // set when the passphrase was requested, decides which of the two messages the user sees.
    bool asked = false;
    // Passed as a callback so that the prompt appears only if the signing code asks for a
    // passphrase. The flag is set even when there is no terminal to ask on.
    const PassphraseSource passphrase = [&](std::string& text) {
        asked = true;
        return askPassphrase(args.key, text);
    };
    std::vector<uint8_t> der;
    signError_t error = signError_t::None;
    if (!signDetached(package.GetFileHandle(), args.key, args.certificate, passphrase, der, &error)) {
        std::string why;
        switch (error) {
        case signError_t::KeyUnreadable:
            why = asked ? say(Words::tr("the key %1 is encrypted and no right passphrase was given (it is asked for on a "
                                        "terminal)"),
                              printable(args.key))
                        : say(Words::tr("cannot read a PEM private key from %1"), printable(args.key));
            break;
        case signError_t::CertificateUnreadable:
            why = say(Words::tr("cannot read a PEM certificate from %1"), printable(args.certificate));
            break;
        case signError_t::KeyMismatch:
            why = say(Words::tr("the key %1 does not belong to the certificate %2"), printable(args.key), printable(args.certificate));
            break;
        case signError_t::ContentUnreadable:
            why = say(Words::tr("cannot read %1 to its end"), printable(args.file));
            break;
        default:
            why = say(Words::tr("the signature could not be made"));
            break;
        }
        report(why);
        return kExitFailure;
    }

    // The signature checked against its own certificate: a certificate that will never be
    // accepted (not for code signing, expired) is said now, not at the customer's.
    // signDetached has just read the certificate; should it be gone since, the store is empty
    // and the check says Untrusted, as for any certificate of no trusted maker.
    TrustStore own;
    (void)own.addFile(args.certificate);
    // Besides the verdict this receives the signer's details, which the success message prints.
    // They come from the finished signature and not from the arguments.
    signatureCheck_t check;
    (void)verifyDetached(package.GetFileHandle(), der, own, check); // the verdict is in check.status

    std::string why;
    OutputFile file;
    // The steps stop at the first failure, so the reason reported is that step's own. Mode 0644
    // lets everyone read the signature file and only its owner write it.
    if (!file.begin(output, why) || !file.write(reinterpret_cast<const char*>(der.data()), der.size(), why)
        || !file.commit(why, true, 0644)) {
        report(why);
        return kExitFailure;
    }
    std::printf("%s\n", say(Words::tr("signed %1: %2 (%3 bytes) by %4, SHA-256 %5", "package sign: the package, the signature file"),
                           printable(args.file), printable(output), std::to_string(der.size()),
                           printable(signerText(check.signer).toStdString()), check.signer.fingerprint)
                           .c_str());
    // Untrusted is expected here, because the store holds nothing but what the certificate file
    // contains. Other verdicts lead to a warning after the file has been written, and the exit
    // status stays 0.
    if (check.status != signatureStatus_t::Valid && check.status != signatureStatus_t::Untrusted)
        report(say(Words::tr("warning: the updater will refuse this signature: %1"), signatureReasonText(check.status).toStdString()));
    return 0;
}

// Copies one image through the shared reading loop into an output file. The stream is opened
// before the output is begun, so a mistyped tag ends the command without starting a file.
int runExtract(const FileArgs& args)
{
    cPellixPkg package;
    if (!openPackage(package, args.file))
        return kExitFailure;
    // Extracting is for looking inside: it goes ahead, but says what the updater would think.
    const SignaturePolicy policy = signaturePolicy(args.trust);
    const PackageTrust trust = checkSignature(package, args.file, policy);
    if (!trust.isSigned())
        report(say(Words::tr("warning: %1: %2", "a file, then what is wrong with it"), printable(args.file), signatureLine(trust)));
    const std::string label = say(Words::tr("%1: image %2", "%1 is a package file, %2 an image's tag"), printable(args.file),
                                  inQuotes(args.tag));
    cQCompressedStream stream;
    // The image is looked up by the tag the user gave, unlike in inspect and verify, which go
    // through the images by index.
    if (const packageResult_t opened = package.OpenFileStream(args.tag.c_str(), stream); !opened) {
        report(label + ": " + describePackageError(opened.error));
        return kExitFailure;
    }
    std::string why;
    OutputFile output;
    if (!output.begin(args.output, why)) {
        report(why);
        return kExitFailure;
    }
    unsigned long long bytes = 0;
    // Adapts the output file to the sink's form. A failed write fills the reason and returns
    // false, which ends the reading loop at once.
    const auto write = [&output](const QByteArray& chunk, std::string& reason) {
        return output.write(chunk.constData(), size_t(chunk.size()), reason);
    };
    // A damaged stream or a failed write returns before the commit, so a partly written image is
    // not presented as a finished one.
    if (!readWholeStream(stream, write, bytes, why)) {
        report(label + ": " + why);
        return kExitFailure;
    }
    if (!output.commit(why)) {
        report(why);
        return kExitFailure;
    }
    std::printf("%s\n", say(Words::tr("extracted %1: %2 bytes to %3", "package extract: an image's tag, a file"), inQuotes(args.tag),
                           std::to_string(bytes), printable(args.output))
                           .c_str());
    return 0;
}

} // namespace

// The options and the exit status are captured by reference and used when the callbacks run during
// parsing, after this function has returned. The caller must keep both alive until then.
void addPackageCommands(CLI::App& app, GlobalOptions& options, int& exitStatus)
{
    // require_subcommand(1) makes the parser demand exactly one of the commands below, so package
    // alone is a usage error.
    CLI::App* package = app.add_subcommand("package", pellixctl::say(pellixctl::Words::tr("Build, inspect, verify and unpack update packages")));
    package->require_subcommand(1);

    // The parser stores references to the members of this struct. The callback holds a copy of the
    // shared pointer, which keeps the struct alive until the command has run.
    auto create = std::make_shared<CreateArgs>();
    CLI::App* createCmd = package->add_subcommand("create", pellixctl::say(pellixctl::Words::tr("Build an update package from image files")));
    createCmd->add_option("OUTPUT", create->output, pellixctl::say(pellixctl::Words::tr("Package file to write")))->required();
    createCmd->add_option("--version", create->version, pellixctl::say(pellixctl::Words::tr("Package version")))->type_name("MAJOR.MINOR")->required();
    createCmd->add_option("--flags", create->flags, pellixctl::say(pellixctl::Words::tr("Package flags, decimal or 0x-hex (default 0)")))->type_name("N");
    createCmd
        ->add_option("--level", create->level,
                     say(Words::tr("Compression, 1 (fastest) to 12 (smallest), as libdeflate-gzip counts; every level "
                                   "makes packages every updater reads (default %1)"),
                         std::to_string(PackageFormat::kDefaultCompressionLevel)))
        ->type_name("N")
        ->check(CLI::Range(PackageFormat::kMinCompressionLevel, PackageFormat::kMaxCompressionLevel));
    // Each --attribute takes one value, and TakeAll gathers the repeated ones. Without
    // allow_extra_args(false), in --attribute a=1 out.pkg boot=boot.img the two arguments after
    // a=1 would be taken as further attributes.
    createCmd->add_option("--attribute", create->attributes, pellixctl::say(pellixctl::Words::tr("Package attribute (repeatable)")))
        ->type_name("NAME=VALUE")
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    createCmd
        ->add_option("--notes", create->notes,
                     say(Words::tr("Release notes from a UTF-8 text file, at most %1 bytes; LANG=FILE for a language "
                                   "(de, fr, pt_BR...), FILE alone for the default (repeatable)"),
                         std::to_string(ReleaseNotes::kMaxNoteBytes)))
        ->type_name("[LANG=]FILE")
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    // Positional arguments are filled in the order in which they are added, so the first goes to
    // OUTPUT and the remaining ones are images.
    createCmd->add_option("IMAGES", create->images,
                          pellixctl::say(pellixctl::Words::tr("Images: tag, file, and a version (default: the package's)")))
        ->type_name("TAG=FILE[@MAJOR.MINOR]")
        ->required();
    createCmd->callback([create, &exitStatus] { exitStatus = runCreate(*create); });

    // Inspect, verify and extract each get a FileArgs of their own, so the options of one command
    // do not show up in another.
    auto inspect = std::make_shared<FileArgs>();
    CLI::App* inspectCmd = package->add_subcommand("inspect", pellixctl::say(pellixctl::Words::tr("Show a package's header, version, flags, attributes, images and release notes")));
    inspectCmd->add_option("FILE", inspect->file, pellixctl::say(pellixctl::Words::tr("Package file")))->required();
    addTrustOptions(inspectCmd, inspect->trust, false);
    inspectCmd->callback([inspect, &options, &exitStatus] { exitStatus = runInspect(*inspect, options); });

    auto verify = std::make_shared<FileArgs>();
    CLI::App* verifyCmd =
        package->add_subcommand("verify", pellixctl::say(pellixctl::Words::tr("Check a package's signature and read and check every image stream")));
    verifyCmd->add_option("FILE", verify->file, pellixctl::say(pellixctl::Words::tr("Package file")))->required();
    addTrustOptions(verifyCmd, verify->trust, true);
    // The statuses appear here as plain text. They have to be kept in step by hand with the
    // constants that the verify function returns.
    verifyCmd->footer(pellixctl::say(pellixctl::Words::tr("Exit status: 0 verified, 1 damaged or unreadable, 2 usage error, 8 the signature was refused "
                      "(invalid, or absent where required).")));
    verifyCmd->callback([verify, &options, &exitStatus] { exitStatus = runVerify(*verify, options); });

    auto sign = std::make_shared<SignArgs>();
    CLI::App* signCmd = package->add_subcommand(
        "sign", pellixctl::say(pellixctl::Words::tr("Write a detached signature (CMS, DER) of a package with a code-signing key and certificate")));
    signCmd->add_option("FILE", sign->file, pellixctl::say(pellixctl::Words::tr("Package file")))->required();
    signCmd->add_option("--key", sign->key, pellixctl::say(pellixctl::Words::tr("Private key (PEM); asked for its passphrase on a terminal")))
        ->type_name("KEY.pem")
        ->required();
    signCmd->add_option("--cert", sign->certificate,
                        pellixctl::say(pellixctl::Words::tr("Signing certificate (PEM), optionally followed by its issuing CAs")))
        ->type_name("CERT.pem")
        ->required();
    // Not required: when it is left out the string stays empty, and the signing function derives
    // the path from the package's name.
    signCmd->add_option("--output,-o", sign->output, pellixctl::say(pellixctl::Words::tr("Signature file (default: FILE.p7s)")))->type_name("SIG");
    signCmd->callback([sign, &exitStatus] { exitStatus = runSign(*sign); });

    auto extract = std::make_shared<FileArgs>();
    CLI::App* extractCmd = package->add_subcommand("extract", pellixctl::say(pellixctl::Words::tr("Write one image of a package to a file")));
    extractCmd->add_option("FILE", extract->file, pellixctl::say(pellixctl::Words::tr("Package file")))->required();
    addTrustOptions(extractCmd, extract->trust, false);
    // Added after FILE, so the package comes first on the command line and the tag second.
    extractCmd->add_option("TAG", extract->tag, pellixctl::say(pellixctl::Words::tr("Tag of the image (case-sensitive)")))->required();
    // Required, because the extract function has no default name and passes this path directly to
    // the output file.
    extractCmd->add_option("--output,-o", extract->output, pellixctl::say(pellixctl::Words::tr("File to write the image to")))->type_name("FILE")->required();
    extractCmd->callback([extract, &exitStatus] { exitStatus = runExtract(*extract); });
}
