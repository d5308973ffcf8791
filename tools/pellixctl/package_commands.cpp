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

using namespace pellixctl;

namespace {

struct CreateArgs {
    std::string output;
    std::string version;
    std::string flags;
    int level = PackageFormat::kDefaultCompressionLevel;
    std::vector<std::string> attributes;
    std::vector<std::string> images;
};

struct FileArgs {
    std::string file;
    std::string tag;
    std::string output;
    TrustOptions trust;
};

struct SignArgs {
    std::string file;
    std::string key;
    std::string certificate;
    std::string output;
};

using pellixctl::inQuotes;
std::string inQuotes(const QString& text)
{
    return pellixctl::inQuotes(text.toStdString());
}

int runCreate(const CreateArgs& args)
{
    std::string why;
    uint8_t version = 0;
    if (!parseVersion(args.version, version, &why)) {
        report("--version: " + why);
        return kExitFailure;
    }
    if (version == kNoVersion) {
        report("--version 15.15 means \"no version\": the updater refuses such a package");
        return kExitFailure;
    }
    uint32_t flags = 0;
    if (!args.flags.empty() && !parseNumber32(args.flags, flags, &why)) {
        report("--flags: " + why);
        return kExitFailure;
    }

    std::vector<std::pair<std::string, std::string>> attributes;
    std::set<std::string> attributeNames;
    for (const std::string& text : args.attributes) {
        const size_t eq = text.find('=');
        const std::string name = text.substr(0, eq);
        if (eq == std::string::npos || !PackageFormat::isPortableXmlName(QString::fromStdString(name))) {
            report("--attribute " + inQuotes(text) + ": expected NAME=VALUE, NAME of ASCII letters, digits and . _ : -");
            return kExitFailure;
        }
        const std::string value = text.substr(eq + 1);
        if (!isPrintableAscii(value)) {
            report("--attribute " + printable(name) + ": the value must be printable ASCII (the updater reads it byte by "
                   "byte, other text would come back changed)");
            return kExitFailure;
        }
        if (!attributeNames.insert(name).second) {
            report("--attribute " + printable(name) + " is given twice");
            return kExitFailure;
        }
        attributes.emplace_back(name, value);
    }

    std::vector<ImageArgument> images;
    std::set<std::string> tags;
    for (const std::string& text : args.images) {
        ImageArgument image;
        if (!parseImageArgument(text, version, image, why)) {
            report(why);
            return kExitFailure;
        }
        if (!tags.insert(image.tag).second) {
            report("image tag " + inQuotes(image.tag) + " is given twice (the updater would use only the first)");
            return kExitFailure;
        }
        images.push_back(image);
    }

    // Every source is opened before anything is written, so that a typo costs nothing.
    // Opened read-only: a file its owner may only read packs as well as any other.
    using VarnoIODevice::FileIODevice;
    std::vector<VarnoSDK::SmartPtr<FileIODevice>> sources;
    for (const ImageArgument& image : images) {
        VarnoSDK::SmartPtr<FileIODevice> source(new FileIODevice(image.path, 1, FileIODevice::Access::ReadOnly));
        if (!source->openDevice()) {
            report("image " + inQuotes(image.tag) + ": cannot read " + printable(image.path) + ": " + std::strerror(source->lastError()));
            return kExitFailure;
        }
        sources.push_back(source);
    }
    struct Closer {
        std::vector<VarnoSDK::SmartPtr<FileIODevice>>& devices;
        ~Closer()
        {
            for (auto& device : devices)
                device->closeDevice();
        }
    } closer{sources};

    OutputFile output;
    if (!output.begin(args.output, why)) {
        report(why);
        return kExitFailure;
    }
    cPellixPkg package;
    if (!package.SetCompressionLevel(args.level)) {
        report("--level must be from " + std::to_string(PackageFormat::kMinCompressionLevel) + " to "
               + std::to_string(PackageFormat::kMaxCompressionLevel));
        return kExitUsage;
    }
    if (const packageResult_t created = package.Create(output.descriptor(), version, int(flags)); !created) {
        report("cannot create " + printable(args.output) + ": " + describePackageError(created.error));
        return kExitFailure;
    }
    for (size_t i = 0; i < images.size(); ++i) {
        const ImageArgument& image = images[i];
        const QString name = QFileInfo(QFile::decodeName(image.path.c_str())).fileName();
        if (const packageResult_t added =
                package.AddStream(name, VarnoIODevice::spBaseIODevice(sources[i]), image.tag.c_str(), image.version, 0);
            !added) {
            report("image " + inQuotes(image.tag) + " from " + printable(image.path) + ": " + describePackageError(added.error));
            return kExitFailure;
        }
    }
    for (const auto& [name, value] : attributes) {
        if (const packageResult_t set = package.SetAttribute(name.c_str(), QString::fromStdString(value)); !set) {
            report("--attribute " + printable(name) + ": " + describePackageError(set.error));
            return kExitFailure;
        }
    }
    if (const packageResult_t finished = package.Close(false); !finished) {
        report("cannot finish " + printable(args.output) + ": " + describePackageError(finished.error));
        return kExitFailure;
    }
    if (!output.commit(why)) {
        report(why);
        return kExitFailure;
    }
    std::printf("created %s: version %s, flags %s, %zu image%s\n", printable(args.output).c_str(), formatVersion(version).c_str(),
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

bool openPackage(cQPackage& package, const std::string& file)
{
    if (const packageResult_t opened = package.Open(file.c_str()); !opened) {
        report(printable(file) + ": " + describePackageError(opened.error));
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
        return kExitFailure;
    const SignaturePolicy policy = signaturePolicy(args.trust);
    const PackageTrust trust = checkSignature(package, args.file, policy);
    const std::vector<ImageReport> images = describeImages(package);
    const uint8_t version = package.GetVersion();
    const uint32_t flags = uint32_t(package.GetFlags());
    int status = 0;
    for (const ImageReport& r : images) {
        if (!r.opened) {
            report(printable(args.file) + ": image " + inQuotes(r.image.tag) + ": cannot open its stream: " + describePackageError(r.error));
            status = kExitFailure;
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
        out["signature"] = signatureJson(trust, policy);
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
        std::printf("%s\n", jsonText(out).c_str());
        return status;
    }

    std::printf("Package            %s\n", printable(args.file).c_str());
    std::printf("Version            %s\n", formatVersion(version).c_str());
    std::printf("Flags              %s\n", formatHex32(flags).c_str());
    std::printf("Signature          %s\n", signatureLine(trust).c_str());
    std::printf("Table of contents  %llu bytes at offset %llu\n",
                (unsigned long long)package.GetTableOfContentsLength(),
                (unsigned long long)package.GetTableOfContentsOffset());
    const auto attributes = package.GetAttributes();
    std::printf("Attributes%s\n", attributes.empty() ? "         none" : "");
    for (const auto& [name, value] : attributes)
        std::printf("  %s = %s\n", printable(name.toStdString()).c_str(), printable(value.toStdString()).c_str());

    std::vector<std::vector<std::string>> rows{{"TAG", "NAME", "VERSION", "OFFSET", "SIZE", "STORED"}};
    for (const ImageReport& r : images) {
        std::string stored = r.opened ? std::to_string(r.storedLength) : "unreadable";
        if (r.shadowed)
            stored += "  (tag repeated: not used)";
        rows.push_back({printable(r.image.tag.toStdString()), printable(r.image.name.toStdString()),
                        formatVersion(r.image.version),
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
    packageResult_t read;
    bytes = 0;
    while ((read = reader.ReadData(chunk))) {
        bytes += uint64_t(chunk.size());
        if (!sink(chunk, why))
            return false;
    }
    if (read.error != packageError_t::EndOfStream) {
        why = describeStreamPosition(stream, read.error) + ": " + describePackageError(read.error);
        return false;
    }
    return true;
}

int runVerify(const FileArgs& args, const GlobalOptions& options)
{
    cPellixPkg package;
    if (!openPackage(package, args.file))
        return kExitFailure;
    const SignaturePolicy policy = signaturePolicy(args.trust);
    const PackageTrust trust = checkSignature(package, args.file, policy);
    if (!options.json)
        std::printf("  signature: %s\n", signatureLine(trust).c_str());

    nlohmann::ordered_json imageList = nlohmann::ordered_json::array();
    int problems = 0;
    if (package.GetVersion() == kNoVersion) {
        report(printable(args.file) + ": the package has no version (missing, or reads as 255): the updater refuses it");
        ++problems;
    }
    const std::vector<packageImage_t> images = package.GetImages();
    std::set<QString> seen;
    for (size_t i = 0; i < images.size(); ++i) {
        const packageImage_t& image = images[i];
        const std::string label = printable(args.file) + ": image " + inQuotes(image.tag);
        nlohmann::ordered_json entry;
        entry["tag"] = image.tag.toStdString();
        entry["version"] = image.version == kNoVersion ? nlohmann::ordered_json(nullptr)
                                                       : nlohmann::ordered_json(formatVersion(image.version));
        const auto problem = [&](const std::string& why) {
            report(label + ": " + why);
            ++problems;
            entry["ok"] = false;
            entry["error"] = why;
            imageList.push_back(entry);
        };
        if (!seen.insert(image.tag).second)
            report("warning: " + label + " repeats a tag; the updater uses only the first image with it");
        cQCompressedStream stream;
        if (const packageResult_t opened = package.OpenImageStream(i, stream); !opened) {
            problem("cannot open its stream at offset " + std::to_string(image.offset) + ": "
                    + describePackageError(opened.error));
            continue;
        }
        unsigned long long bytes = 0;
        std::string why;
        if (!readWholeStream(stream, [](const QByteArray&, std::string&) { return true; }, bytes, why)) {
            problem(why);
            continue;
        }
        if (image.size < 0 || (unsigned long long)image.size != bytes) {
            problem("its entry records a size of " + std::to_string(image.size) + " bytes but its stream holds "
                    + std::to_string(bytes));
            continue;
        }
        entry["bytes"] = bytes;
        entry["chunks"] = stream.GetChunkCount();
        entry["ok"] = true;
        imageList.push_back(entry);
        if (!options.json)
            std::printf("  %s: %llu bytes in %d chunk%s, version %s: ok\n", inQuotes(image.tag).c_str(), bytes,
                        stream.GetChunkCount(), stream.GetChunkCount() == 1 ? "" : "s",
                        formatVersion(image.version).c_str());
    }

    if (options.json) {
        nlohmann::ordered_json out;
        out["file"] = args.file;
        out["version"] = package.GetVersion() == kNoVersion ? nlohmann::ordered_json(nullptr)
                                                            : nlohmann::ordered_json(formatVersion(package.GetVersion()));
        out["signature"] = signatureJson(trust, policy);
        out["images"] = imageList;
        out["problems"] = problems;
        out["verified"] = problems == 0 && trust.accepted;
        std::printf("%s\n", jsonText(out).c_str());
    }
    // The signature first: a package refused for it is never written, however sound its images.
    if (!trust.accepted) {
        report(printable(args.file) + ": " + refusalText(trust, policy));
        return kExitSignature;
    }
    if (trust.isUnsigned())
        report("warning: " + printable(args.file) + " is an unsigned package: who made it cannot be confirmed");
    if (problems > 0) {
        report(printable(args.file) + ": damaged: " + std::to_string(problems) + " problem" + (problems == 1 ? "" : "s") + " found");
        return kExitFailure;
    }
    if (!options.json)
        std::printf("%s: verified: version %s, %zu image%s\n", printable(args.file).c_str(),
                    formatVersion(package.GetVersion()).c_str(), images.size(), images.size() == 1 ? "" : "s");
    return 0;
}

// Asks for a key's passphrase on the terminal, without echo; false without a terminal.
bool askPassphrase(const std::string& keyPath, std::string& passphrase)
{
    if (::isatty(STDIN_FILENO) != 1)
        return false;
    std::fprintf(stderr, "Passphrase for %s: ", printable(keyPath).c_str());
    std::fflush(stderr);
    termios saved {};
    const bool quiet = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (quiet) {
        termios silent = saved;
        silent.c_lflag &= tcflag_t(~ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    std::string line;
    int c = 0;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n')
        line += char(c);
    if (quiet)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fputc('\n', stderr);
    passphrase.swap(line);
    return c != EOF || !passphrase.empty();
}

int runSign(const SignArgs& args)
{
    using namespace PackageSignature;
    cPellixPkg package;
    if (!openPackage(package, args.file))
        return kExitFailure;
    const std::string output = args.output.empty() ? signaturePathFor(args.file) : args.output;
    bool asked = false;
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
            why = asked ? "the key " + printable(args.key) + " is encrypted and no right passphrase was given (it is asked for on a "
                                                  "terminal)"
                        : "cannot read a PEM private key from " + printable(args.key);
            break;
        case signError_t::CertificateUnreadable:
            why = "cannot read a PEM certificate from " + printable(args.certificate);
            break;
        case signError_t::KeyMismatch:
            why = "the key " + printable(args.key) + " does not belong to the certificate " + printable(args.certificate);
            break;
        case signError_t::ContentUnreadable:
            why = "cannot read " + printable(args.file) + " to its end";
            break;
        default:
            why = "the signature could not be made";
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
    signatureCheck_t check;
    (void)verifyDetached(package.GetFileHandle(), der, own, check); // the verdict is in check.status

    std::string why;
    OutputFile file;
    if (!file.begin(output, why) || !file.write(reinterpret_cast<const char*>(der.data()), der.size(), why)
        || !file.commit(why, true, 0644)) {
        report(why);
        return kExitFailure;
    }
    std::printf("signed %s: %s (%zu bytes) by %s, SHA-256 %s\n", printable(args.file).c_str(),
                printable(output).c_str(), der.size(),
                printable(signerText(check.signer).toStdString()).c_str(), check.signer.fingerprint.c_str());
    if (check.status != signatureStatus_t::Valid && check.status != signatureStatus_t::Untrusted)
        report("warning: the updater will refuse this signature: " + signatureReasonText(check.status).toStdString());
    return 0;
}

int runExtract(const FileArgs& args)
{
    cPellixPkg package;
    if (!openPackage(package, args.file))
        return kExitFailure;
    // Extracting is for looking inside: it goes ahead, but says what the updater would think.
    const SignaturePolicy policy = signaturePolicy(args.trust);
    const PackageTrust trust = checkSignature(package, args.file, policy);
    if (!trust.isSigned())
        report("warning: " + printable(args.file) + ": " + signatureLine(trust));
    const std::string label = printable(args.file) + ": image " + inQuotes(args.tag);
    cQCompressedStream stream;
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
    const auto write = [&output](const QByteArray& chunk, std::string& reason) {
        return output.write(chunk.constData(), size_t(chunk.size()), reason);
    };
    if (!readWholeStream(stream, write, bytes, why)) {
        report(label + ": " + why);
        return kExitFailure;
    }
    if (!output.commit(why)) {
        report(why);
        return kExitFailure;
    }
    std::printf("extracted %s: %llu bytes to %s\n", inQuotes(args.tag).c_str(), bytes, printable(args.output).c_str());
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
    createCmd
        ->add_option("--level", create->level,
                     "Compression, 1 (fastest) to 12 (smallest), as libdeflate-gzip counts; every level "
                     "makes packages every updater reads (default "
                         + std::to_string(PackageFormat::kDefaultCompressionLevel) + ")")
        ->type_name("N")
        ->check(CLI::Range(PackageFormat::kMinCompressionLevel, PackageFormat::kMaxCompressionLevel));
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
    addTrustOptions(inspectCmd, inspect->trust, false);
    inspectCmd->callback([inspect, &options, &exitStatus] { exitStatus = runInspect(*inspect, options); });

    auto verify = std::make_shared<FileArgs>();
    CLI::App* verifyCmd =
        package->add_subcommand("verify", "Check a package's signature and read and check every image stream");
    verifyCmd->add_option("FILE", verify->file, "Package file")->required();
    addTrustOptions(verifyCmd, verify->trust, true);
    verifyCmd->footer("Exit status: 0 verified, 1 damaged or unreadable, 2 usage error, 8 the signature was refused "
                      "(invalid, or absent where required).");
    verifyCmd->callback([verify, &options, &exitStatus] { exitStatus = runVerify(*verify, options); });

    auto sign = std::make_shared<SignArgs>();
    CLI::App* signCmd = package->add_subcommand(
        "sign", "Write a detached signature (CMS, DER) of a package with a code-signing key and certificate");
    signCmd->add_option("FILE", sign->file, "Package file")->required();
    signCmd->add_option("--key", sign->key, "Private key (PEM); asked for its passphrase on a terminal")
        ->type_name("KEY.pem")
        ->required();
    signCmd->add_option("--cert", sign->certificate,
                        "Signing certificate (PEM), optionally followed by its issuing CAs")
        ->type_name("CERT.pem")
        ->required();
    signCmd->add_option("--output,-o", sign->output, "Signature file (default: FILE.p7s)")->type_name("SIG");
    signCmd->callback([sign, &exitStatus] { exitStatus = runSign(*sign); });

    auto extract = std::make_shared<FileArgs>();
    CLI::App* extractCmd = package->add_subcommand("extract", "Write one image of a package to a file");
    extractCmd->add_option("FILE", extract->file, "Package file")->required();
    addTrustOptions(extractCmd, extract->trust, false);
    extractCmd->add_option("TAG", extract->tag, "Tag of the image (case-sensitive)")->required();
    extractCmd->add_option("--output,-o", extract->output, "File to write the image to")->type_name("FILE")->required();
    extractCmd->callback([extract, &exitStatus] { exitStatus = runExtract(*extract); });
}
