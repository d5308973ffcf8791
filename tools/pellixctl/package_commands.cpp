// pellixctl package create | inspect | verify | extract
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QFile>
#include <QFileInfo>
#include <nlohmann/json.hpp>

#include "cPellixPkg.h"
#include "cQStreamReader.h"
#include "commands.h"
#include "package_messages.h"
#include "package_output.h"
#include "package_source.h"
#include "parse.h"

using namespace pellixctl;

namespace {

struct CreateArgs {
    std::string output;
    std::string version;
    std::string flags;
    std::vector<std::string> attributes;
    std::vector<std::string> images;
};

struct FileArgs {
    std::string file;
    std::string tag;
    std::string output;
};

void report(const std::string& text)
{
    std::fprintf(stderr, "pellixctl: %s\n", text.c_str());
}

std::string inQuotes(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string inQuotes(const QString& text)
{
    return inQuotes(text.toStdString());
}

bool isAttributeName(const std::string& name)
{
    if (name.empty())
        return false;
    for (unsigned char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.'
                        || c == '_' || c == ':' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

int runCreate(const CreateArgs& args)
{
    std::string why;
    uint8_t version = 0;
    if (!parseVersion(args.version, version, &why)) {
        report("--version: " + why);
        return 1;
    }
    if (version == kNoVersion) {
        report("--version 15.15 means \"no version\": the updater refuses such a package");
        return 1;
    }
    uint32_t flags = 0;
    if (!args.flags.empty() && !parseNumber32(args.flags, flags, &why)) {
        report("--flags: " + why);
        return 1;
    }

    std::vector<std::pair<std::string, std::string>> attributes;
    std::set<std::string> attributeNames;
    for (const std::string& text : args.attributes) {
        const size_t eq = text.find('=');
        const std::string name = text.substr(0, eq);
        if (eq == std::string::npos || !isAttributeName(name)) {
            report("--attribute " + inQuotes(text) + ": expected NAME=VALUE, NAME of ASCII letters, digits and . _ : -");
            return 1;
        }
        const std::string value = text.substr(eq + 1);
        if (!isPrintableAscii(value)) {
            report("--attribute " + name + ": the value must be printable ASCII (the updater reads it byte by "
                   "byte, other text would come back changed)");
            return 1;
        }
        if (!attributeNames.insert(name).second) {
            report("--attribute " + name + " is given twice");
            return 1;
        }
        attributes.emplace_back(name, value);
    }

    std::vector<ImageArgument> images;
    std::set<std::string> tags;
    for (const std::string& text : args.images) {
        ImageArgument image;
        if (!parseImageArgument(text, version, image, why)) {
            report(why);
            return 1;
        }
        if (!tags.insert(image.tag).second) {
            report("image tag " + inQuotes(image.tag) + " is given twice (the updater would use only the first)");
            return 1;
        }
        images.push_back(image);
    }

    // Every source is opened before anything is written, so that a typo costs nothing.
    std::vector<VarnoSDK::SmartPtr<ReadOnlyFileDevice>> sources;
    for (const ImageArgument& image : images) {
        VarnoSDK::SmartPtr<ReadOnlyFileDevice> source(new ReadOnlyFileDevice(image.path));
        if (!source->openDevice()) {
            report("image " + inQuotes(image.tag) + ": cannot read " + image.path + ": " + std::strerror(source->lastErrno()));
            return 1;
        }
        sources.push_back(source);
    }
    struct Closer {
        std::vector<VarnoSDK::SmartPtr<ReadOnlyFileDevice>>& devices;
        ~Closer()
        {
            for (auto& device : devices)
                device->closeDevice();
        }
    } closer{sources};

    OutputFile output;
    if (!output.begin(args.output, why)) {
        report(why);
        return 1;
    }
    output.closeDescriptor();

    cPellixPkg package;
    packageError_t error = packageError_t::None;
    if (!package.Create(output.tempPath().c_str(), version, int(flags), &error)) {
        report("cannot create " + args.output + ": " + describePackageError(error));
        return 1;
    }
    for (size_t i = 0; i < images.size(); ++i) {
        const ImageArgument& image = images[i];
        const QString name = QFileInfo(QFile::decodeName(image.path.c_str())).fileName();
        if (!package.AddStream(name, VarnoIODevice::spBaseIODevice(sources[i]), image.tag.c_str(), image.version, 0,
                               &error)) {
            report("image " + inQuotes(image.tag) + " from " + image.path + ": " + describePackageError(error));
            return 1;
        }
    }
    for (const auto& [name, value] : attributes) {
        if (!package.SetAttribute(name.c_str(), QString::fromStdString(value), &error)) {
            report("--attribute " + name + ": " + describePackageError(error));
            return 1;
        }
    }
    if (!package.Close(false, &error)) {
        report("cannot finish " + args.output + ": " + describePackageError(error));
        return 1;
    }
    if (!output.commit(why)) {
        report(why);
        return 1;
    }
    std::printf("created %s: version %s, flags %s, %zu image%s\n", args.output.c_str(), formatVersion(version).c_str(),
                formatHex32(flags).c_str(), images.size(), images.size() == 1 ? "" : "s");
    return 0;
}

struct ImageReport {
    packageImage_t image;
    bool shadowed = false;
    bool opened = false;
    packageError_t error = packageError_t::None;
    unsigned long long storedLength = 0;
    unsigned long long totalSize = 0;
    int chunkCount = 0;
};

std::vector<ImageReport> describeImages(cQPackage& package)
{
    std::vector<ImageReport> reports;
    std::set<QString> seen;
    const std::vector<packageImage_t> images = package.GetImages();
    for (size_t i = 0; i < images.size(); ++i) {
        ImageReport r;
        r.image = images[i];
        r.shadowed = !seen.insert(images[i].tag).second;
        cQCompressedStream stream;
        r.opened = package.OpenImageStream(i, stream, &r.error);
        if (r.opened) {
            r.storedLength = stream.GetStoredLength();
            r.totalSize = stream.GetSize();
            r.chunkCount = stream.GetChunkCount();
        }
        reports.push_back(r);
    }
    return reports;
}

bool openPackage(cQPackage& package, const std::string& file)
{
    packageError_t error = packageError_t::None;
    if (!package.Open(file.c_str(), &error)) {
        report(file + ": " + describePackageError(error));
        return false;
    }
    return true;
}

std::string padded(const std::string& text, size_t width)
{
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

int runInspect(const FileArgs& args, const GlobalOptions& options)
{
    cPellixPkg package;
    if (!openPackage(package, args.file))
        return 1;
    const std::vector<ImageReport> images = describeImages(package);
    const uint8_t version = package.GetVersion();
    const uint32_t flags = uint32_t(package.GetFlags());
    int status = 0;
    for (const ImageReport& r : images) {
        if (!r.opened) {
            report(args.file + ": image " + inQuotes(r.image.tag) + ": cannot open its stream: " + describePackageError(r.error));
            status = 1;
        }
    }

    if (options.json) {
        nlohmann::ordered_json out;
        out["file"] = args.file;
        out["version"] = version == kNoVersion ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(formatVersion(version));
        out["versionByte"] = version;
        out["flags"] = flags;
        out["tableOfContents"] = {{"offset", package.GetTableOfContentsOffset()},
                                  {"length", package.GetTableOfContentsLength()}};
        nlohmann::ordered_json attributes = nlohmann::ordered_json::object();
        for (const auto& [name, value] : package.GetAttributes()) {
            if (!attributes.contains(name.toStdString())) // the first of a name is the one read
                attributes[name.toStdString()] = value.toStdString();
        }
        out["attributes"] = attributes;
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
            image["storedLength"] = r.opened ? nlohmann::ordered_json(r.storedLength) : nlohmann::ordered_json(nullptr);
            image["chunks"] = r.opened ? nlohmann::ordered_json(r.chunkCount) : nlohmann::ordered_json(nullptr);
            image["shadowed"] = r.shadowed;
            if (!r.opened)
                image["error"] = describePackageError(r.error);
            list.push_back(image);
        }
        out["images"] = list;
        std::printf("%s\n", out.dump(2).c_str());
        return status;
    }

    std::printf("Package            %s\n", args.file.c_str());
    std::printf("Version            %s\n", formatVersion(version).c_str());
    std::printf("Flags              %s\n", formatHex32(flags).c_str());
    std::printf("Table of contents  %llu bytes at offset %llu\n",
                (unsigned long long)package.GetTableOfContentsLength(),
                (unsigned long long)package.GetTableOfContentsOffset());
    const auto attributes = package.GetAttributes();
    std::printf("Attributes%s\n", attributes.empty() ? "         none" : "");
    for (const auto& [name, value] : attributes)
        std::printf("  %s = %s\n", name.toStdString().c_str(), value.toStdString().c_str());

    std::vector<std::vector<std::string>> rows{{"TAG", "NAME", "VERSION", "OFFSET", "SIZE", "STORED"}};
    for (const ImageReport& r : images) {
        std::string stored = r.opened ? std::to_string(r.storedLength) : "unreadable";
        if (r.shadowed)
            stored += "  (tag repeated: not used)";
        rows.push_back({r.image.tag.toStdString(), r.image.name.toStdString(), formatVersion(r.image.version),
                        std::to_string(r.image.offset), std::to_string(r.image.size), stored});
    }
    std::vector<size_t> widths(rows[0].size(), 0);
    for (const auto& row : rows)
        for (size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], row[c].size());
    std::printf("Images%s\n", images.empty() ? "             none" : "");
    if (!images.empty()) {
        for (const auto& row : rows) {
            std::string line = " ";
            for (size_t c = 0; c < row.size(); ++c)
                line += " " + (c + 1 < row.size() ? padded(row[c], widths[c]) : row[c]);
            std::printf("%s\n", line.c_str());
        }
    }
    return status;
}

// Reads a stream to its end, handing each chunk to `sink`; the chunks are decompressed on all
// cores a few ahead of the sink. False with a reason in `why`.
template <class Sink>
bool readWholeStream(cQCompressedStream& stream, Sink sink, unsigned long long& bytes, std::string& why)
{
    cQStreamReader reader(stream);
    QByteArray chunk;
    bool atEnd = false;
    packageError_t error = packageError_t::None;
    bytes = 0;
    while (reader.ReadData(chunk, &atEnd, &error)) {
        bytes += uint64_t(chunk.size());
        if (!sink(chunk, why))
            return false;
    }
    if (!atEnd) {
        why = describeStreamPosition(stream, error) + ": " + describePackageError(error);
        return false;
    }
    return true;
}

int runVerify(const FileArgs& args)
{
    cPellixPkg package;
    if (!openPackage(package, args.file))
        return 1;
    int problems = 0;
    if (package.GetVersion() == kNoVersion) {
        report(args.file + ": the package has no version (missing, or reads as 255): the updater refuses it");
        ++problems;
    }
    const std::vector<packageImage_t> images = package.GetImages();
    std::set<QString> seen;
    for (size_t i = 0; i < images.size(); ++i) {
        const packageImage_t& image = images[i];
        const std::string label = args.file + ": image " + inQuotes(image.tag);
        if (!seen.insert(image.tag).second)
            report("warning: " + label + " repeats a tag; the updater uses only the first image with it");
        cQCompressedStream stream;
        packageError_t error = packageError_t::None;
        if (!package.OpenImageStream(i, stream, &error)) {
            report(label + ": cannot open its stream at offset " + std::to_string(image.offset) + ": "
                   + describePackageError(error));
            ++problems;
            continue;
        }
        unsigned long long bytes = 0;
        std::string why;
        if (!readWholeStream(stream, [](const QByteArray&, std::string&) { return true; }, bytes, why)) {
            report(label + ": " + why);
            ++problems;
            continue;
        }
        if (image.size < 0 || (unsigned long long)image.size != bytes) {
            report(label + ": its entry records a size of " + std::to_string(image.size) + " bytes but its stream holds "
                   + std::to_string(bytes));
            ++problems;
            continue;
        }
        std::printf("  %s: %llu bytes in %d chunk%s, version %s: ok\n", inQuotes(image.tag).c_str(), bytes,
                    stream.GetChunkCount(), stream.GetChunkCount() == 1 ? "" : "s", formatVersion(image.version).c_str());
    }
    if (problems > 0) {
        report(args.file + ": damaged: " + std::to_string(problems) + " problem" + (problems == 1 ? "" : "s") + " found");
        return 1;
    }
    std::printf("%s: verified: version %s, %zu image%s\n", args.file.c_str(), formatVersion(package.GetVersion()).c_str(),
                images.size(), images.size() == 1 ? "" : "s");
    return 0;
}

int runExtract(const FileArgs& args)
{
    cPellixPkg package;
    if (!openPackage(package, args.file))
        return 1;
    const std::string label = args.file + ": image " + inQuotes(args.tag);
    cQCompressedStream stream;
    packageError_t error = packageError_t::None;
    if (!package.OpenFileStream(args.tag.c_str(), stream, &error)) {
        report(label + ": " + describePackageError(error));
        return 1;
    }
    std::string why;
    OutputFile output;
    if (!output.begin(args.output, why)) {
        report(why);
        return 1;
    }
    unsigned long long bytes = 0;
    const auto write = [&output](const QByteArray& chunk, std::string& reason) {
        return output.write(chunk.constData(), size_t(chunk.size()), reason);
    };
    if (!readWholeStream(stream, write, bytes, why)) {
        report(label + ": " + why);
        return 1;
    }
    if (!output.commit(why)) {
        report(why);
        return 1;
    }
    std::printf("extracted %s: %llu bytes to %s\n", inQuotes(args.tag).c_str(), bytes, args.output.c_str());
    return 0;
}

} // namespace

void addPackageCommands(CLI::App& app, GlobalOptions& options, int& exitStatus)
{
    CLI::App* package = app.add_subcommand("package", "Build, inspect, verify and unpack update packages");
    package->require_subcommand(1);

    auto create = std::make_shared<CreateArgs>();
    CLI::App* createCmd = package->add_subcommand("create", "Build an update package from image files");
    createCmd->add_option("OUTPUT", create->output, "Package file to write")->required();
    createCmd->add_option("--version", create->version, "Package version")->type_name("MAJOR.MINOR")->required();
    createCmd->add_option("--flags", create->flags, "Package flags, decimal or 0x-hex (default 0)")->type_name("N");
    createCmd->add_option("--attribute", create->attributes, "Package attribute (repeatable)")
        ->type_name("NAME=VALUE")
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    createCmd->add_option("IMAGES", create->images,
                          "Images: tag, file, and a version (default: the package's)")
        ->type_name("TAG=FILE[@MAJOR.MINOR]")
        ->required();
    createCmd->callback([create, &exitStatus] { exitStatus = runCreate(*create); });

    auto inspect = std::make_shared<FileArgs>();
    CLI::App* inspectCmd = package->add_subcommand("inspect", "Show a package's header, version, flags, attributes and images");
    inspectCmd->add_option("FILE", inspect->file, "Package file")->required();
    inspectCmd->callback([inspect, &options, &exitStatus] { exitStatus = runInspect(*inspect, options); });

    auto verify = std::make_shared<FileArgs>();
    CLI::App* verifyCmd = package->add_subcommand("verify", "Read and check every image stream of a package");
    verifyCmd->add_option("FILE", verify->file, "Package file")->required();
    verifyCmd->callback([verify, &exitStatus] { exitStatus = runVerify(*verify); });

    auto extract = std::make_shared<FileArgs>();
    CLI::App* extractCmd = package->add_subcommand("extract", "Write one image of a package to a file");
    extractCmd->add_option("FILE", extract->file, "Package file")->required();
    extractCmd->add_option("TAG", extract->tag, "Tag of the image (case-sensitive)")->required();
    extractCmd->add_option("--output,-o", extract->output, "File to write the image to")->type_name("FILE")->required();
    extractCmd->callback([extract, &exitStatus] { exitStatus = runExtract(*extract); });
}
