// Writes the seed corpora of the fuzz targets into OUTDIR/<target>/: packages made by the
// package writer (as plain bytes: the package target scrambles its input itself), streams,
// factory disks in the block-map form of BlockMapDevice.h, and typed arguments.
//
// Usage: pellix_fuzz_seeds OUTDIR
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include "package/PackageFormat.h"
#include "package/cPellixPkg.h"
#include "package/cQCompressedStream.h"
#include "emulator/factory.h"
#include "protocol_seeds.h"

namespace fs = std::filesystem;

namespace {

// The directory is made on demand, and one that already exists is no error, so seeds of one target
// can share it. An older seed of the same name is replaced, so names must differ within a target.
bool writeSeed(const fs::path& dir, const std::string& name, const QByteArray& bytes)
{
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.constData(), bytes.size());
    return bool(out);
}

// Bytes that compress a little (runs of a few letters), so that chunks are neither stored nor
// trivial and a seed of two 64 KiB chunks stays small.
QByteArray someBytes(int length, int seed)
{
    QByteArray bytes(length, '\0');
    // The bytes depend on nothing but length and seed, so every run makes the same corpus. The
    // arithmetic is unsigned and wraps at 32 bits by design.
    uint32_t state = 2654435761u * uint32_t(seed + 1);
    char c = 'P';
    for (int i = 0; i < length; ++i) {
        state = state * 1103515245u + 12345u;
        // A new letter is drawn about once in 97 steps, from the upper bits because the low bits
        // of such a generator repeat quickly. The string has exactly 16 characters, so the index 0
        // to 15 never reaches its terminator.
        if ((state >> 16) % 97 == 0)
            c = "PELLIX firmware "[(state >> 20) % 16];
        bytes[i] = c;
    }
    return bytes;
}

// The tag does double duty in makePackage: it names the image in the package and the temporary
// source file, so it must also be usable as a file name.
struct SeedImage {
    const char* tag;
    int version;
    int length;
};

// A package written by the package writer, returned unscrambled.
bool makePackage(const QString& dir, const std::string& name, int version, int flags,
                 const std::vector<SeedImage>& images,
                 const std::vector<std::pair<const char*, QString>>& attributes, QByteArray& plain)
{
    const QString path = dir + QStringLiteral("/") + QString::fromStdString(name);
    cPellixPkg package;
    if (!package.Create(path.toLocal8Bit().constData(), version, flags))
        return false;
    // Counts up per image, so that two images of equal length still differ in content.
    int seed = 0;
    for (const SeedImage& image : images) {
        const QString source = dir + QStringLiteral("/") + QString::fromLatin1(image.tag) + QStringLiteral(".bin");
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(someBytes(image.length, seed++)) != image.length)
            return false;
        // The package writer opens the source by its path, so the bytes must have left this
        // object's buffer first.
        file.close();
        if (!package.AddFile(source.toLocal8Bit().constData(), image.tag, image.version, 0))
            return false;
    }
    for (const auto& [attribute, value] : attributes) {
        if (!package.SetAttribute(attribute, value))
            return false;
    }
    // The file is read back only after the writer has closed it; before that it need not be
    // complete.
    if (!package.Close(false))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    plain = file.readAll();
    // Works in place over the whole file from offset 0. The key comes from the total size, so all
    // of the file must be in memory, at its final length, before the key can be computed.
    PackageFormat::scramble(std::span<uint8_t>(reinterpret_cast<uint8_t*>(plain.data()), size_t(plain.size())), 0,
                            PackageFormat::cryptKey(uint64_t(plain.size())));
    return true;
}

bool packageSeeds(const fs::path& out)
{
    // Holds the packages and their source files, and removes them all when the function returns;
    // only the unscrambled copies reach the output directory.
    QTemporaryDir dir;
    if (!dir.isValid())
        return false;
    // Shared by the three packages: each makePackage call replaces its content, and the || lets
    // writeSeed run only when that call succeeded.
    QByteArray plain;
    if (!makePackage(dir.path(), "full.cab", 0x13, 0x40000001,
                     {{"LinuxKernel", 0x13, 700}, {"RootFS", 0x13, 1200}, {"LogOn", 0x12, 300}, {"ConfLog", 0x13, 200}},
                     {{"OEMPkgTitle", QStringLiteral("Pellix %1.%2")}, {"ResetUntilVersion", QStringLiteral("18")}},
                     plain)
        || !writeSeed(out / "package", "full", plain))
        return false;
    // 70000 bytes are one full chunk of 65536 and a second of 4464, the smallest number of chunks
    // that has a boundary between them.
    if (!makePackage(dir.path(), "one.cab", 0x21, 0, {{"RootFS", 0x21, 70000}}, {}, plain)
        || !writeSeed(out / "package", "two-chunks", plain))
        return false;
    if (!makePackage(dir.path(), "empty.cab", 0x10, 0, {}, {}, plain) || !writeSeed(out / "package", "empty", plain))
        return false;
    return true;
}

// A package laid out by hand, as plain bytes: the header, `body` (streams) and the table of
// contents. For what the writer refuses to make.
QByteArray plainPackage(const QByteArray& body, const QByteArray& toc)
{
    PackageFormat::packageHeader_t header;
    // Puts the letters P, P, K, G in the low to high bytes of the number.
    header.magic = uint32_t('P') | uint32_t('P') << 8 | uint32_t('K') << 16 | uint32_t('G') << 24;
    header.tocLength = uint32_t(toc.size());
    // Must agree with the order of the concatenation at the end: header, body, table. With an
    // empty body the table starts right after the header.
    header.tocOffset = PackageFormat::kPackageHeaderSize + uint64_t(body.size());
    QByteArray bytes(PackageFormat::kPackageHeaderSize, '\0');
    PackageFormat::encodePackageHeader(
        header, std::span<uint8_t, PackageFormat::kPackageHeaderSize>(reinterpret_cast<uint8_t*>(bytes.data()),
                                                                        PackageFormat::kPackageHeaderSize));
    return bytes + body + toc;
}

// The root element is itself one level of nesting and Version is an element beside the children,
// which callers that aim at an exact bound have to count. The version is decimal: 18 is 0x12.
QByteArray tocAround(const QByteArray& children)
{
    return "<!DOCTYPE PellixPackage>\n<PellixPackage>\n <Version value=\"18\" flags=\"0\"/>\n" + children
           + "</PellixPackage>\n";
}

QByteArray repeated(const QByteArray& piece, int times)
{
    QByteArray bytes;
    for (int i = 0; i < times; ++i)
        bytes += piece;
    return bytes;
}

// Tables of contents at and just past each of the reader's bounds, and a chunk that claims more
// than a reader holds at a ratio deflate reaches: the bounds' edges, for the fuzzer to work from.
bool boundSeeds(const fs::path& out)
{
    using namespace PackageFormat;
    // The names are numbered (a0, a1, ...) because XML forbids the same attribute twice in one
    // element; repeated names would make the table malformed whatever their number.
    const auto attributes = [](int n) {
        QByteArray bytes = " <Attribute_Many";
        for (int i = 0; i < n; ++i)
            bytes += " a" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + "\"";
        return bytes + "/>\n";
    };
    // The root takes one level, so kMaxTocDepth - 1 nested elements reach the depth bound and
    // kMaxTocDepth go one past it. Each "<a/>x" is an element and a text, two items, so half the
    // bound plus one pieces exceed it. In "entities", c is ten b, each ten a of ten letters: 1000
    // characters from one short reference. That table needs its own DOCTYPE and so bypasses
    // tocAround; its lone apostrophe is inside a comment, where it opens no quoted value.
    const std::vector<std::pair<std::string, QByteArray>> tocs = {
        {"nested-at-bound", tocAround(repeated("<a>", kMaxTocDepth - 1) + repeated("</a>", kMaxTocDepth - 1))},
        {"nested-past-bound", tocAround(repeated("<a>", kMaxTocDepth) + repeated("</a>", kMaxTocDepth))},
        {"nested-deep", tocAround(repeated("<a>", 3000) + repeated("</a>", 3000))},
        {"nested-unclosed", tocAround(repeated("<a>", 3000))},
        {"elements-past-bound", tocAround(repeated("<a/>x", kMaxTocElements / 2 + 1))},
        {"attributes-at-bound", tocAround(attributes(kMaxTocAttributes))},
        {"attributes-past-bound", tocAround(attributes(kMaxTocAttributes + 1))},
        {"value-past-bound",
         tocAround(" <Attribute_Long value=\"" + QByteArray(qsizetype(kMaxTocValueLength) + 1, 'v') + "\"/>\n")},
        {"text-past-bound", tocAround(" <Attribute_Text>" + QByteArray(qsizetype(kMaxTocValueLength) + 1, 't')
                                      + "</Attribute_Text>\n")},
        {"entities",
         "<!DOCTYPE PellixPackage [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!-- ' -->]>\n<PellixPackage><Attribute_T value=\"&c;\"/>"
         "</PellixPackage>\n"},
    };
    // These packages have no streams at all, so the table of contents is the only thing in them
    // besides the header.
    for (const auto& [name, toc] : tocs)
        if (!writeSeed(out / "package", "toc-" + name, plainPackage(QByteArray(), toc)))
            return false;

    // One chunk of kMaxChunkSize + 1 zeros: about 4 KiB stored, inside the plausibility bound.
    const QByteArray zeros(qsizetype(kMaxChunkSize) + 1, '\0');
    QByteArray data;
    if (!compressChunk(std::span(reinterpret_cast<const uint8_t*>(zeros.constData()), size_t(zeros.size())), data))
        return false;
    // Room for the two headers only. The compressed data is appended after both are encoded.
    QByteArray stream(kStreamHeaderSize + kChunkHeaderSize, '\0');
    // The total length is the two headers plus the compressed data, so this has to run before the
    // data is appended; afterwards stream.size() would already include it and the data would count
    // twice.
    encodeStreamHeader(streamHeader_t{1, uint64_t(stream.size() + data.size()), uint64_t(zeros.size())},
                       std::span<uint8_t, kStreamHeaderSize>(reinterpret_cast<uint8_t*>(stream.data()), kStreamHeaderSize));
    encodeChunkHeader(chunkHeader_t{0, uint32_t(data.size()), uint32_t(zeros.size())},
                      std::span<uint8_t, kChunkHeaderSize>(reinterpret_cast<uint8_t*>(stream.data()) + kStreamHeaderSize,
                                                           kChunkHeaderSize));
    stream += data;
    // The offset is the place of the stream right after the package header. It is spelled out as
    // text, so it does not follow a change of kPackageHeaderSize. The size is the unpacked one,
    // kMaxChunkSize + 1, not the few bytes stored.
    const QByteArray toc = tocAround(" <SourceFile tag=\"LinuxKernel\" name=\"k\" offset=\"16\" size=\""
                                     + QByteArray::number(zeros.size()) + "\" version=\"18\" flags=\"0\"/>\n");
    return writeSeed(out / "package", "chunk-past-bound", plainPackage(stream, toc));
}

bool streamSeeds(const fs::path& out)
{
    // Each inner list is one stream and each number the length of one WriteData call: a stream
    // without data, a single short piece, a full 64 KiB with a remainder, and three tiny pieces.
    const std::vector<std::vector<int>> layouts = {{}, {300}, {65536, 1000}, {1, 2, 3}};
    int n = 0;
    for (const std::vector<int>& chunks : layouts) {
        // Declared before the stream that writes to it, so that it is destroyed after it.
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        cQCompressedStream stream;
        if (!stream.CreateStream(buffer, 0))
            return false;
        int seed = 0;
        for (int length : chunks) {
            if (!stream.WriteData(someBytes(length, seed++)))
                return false;
        }
        // The buffer's bytes are taken only once the stream is closed.
        if (!stream.CloseStream(false))
            return false;
        // The first byte chooses the bound: 0 for none.
        if (!writeSeed(out / "stream", "stream-" + std::to_string(n++), QByteArray(1, '\0') + buffer.data()))
            return false;
    }
    return true;
}

// A factory disk as block-map records: its block count, then every block the factory writes.
QByteArray blockMap(const VarnoEmulator::FactorySettings& settings)
{
    std::vector<VarnoEmulator::FactoryWrite> writes;
    // An empty result means failure and nothing else: a successful one has at least the four bytes
    // of the block count. diskSeeds relies on this.
    if (VarnoEmulator::factoryImageContent(settings, writes) != VarnoEmulator::frOk)
        return QByteArray();
    QByteArray bytes;
    auto put32 = [&bytes](uint32_t value) {
        // Least significant byte first, as BlockMapDevice reads its numbers back.
        for (int i = 0; i < 4; ++i)
            bytes += char(value >> (8 * i));
    };
    // A disk of 64 MiB gives 131072 here. Block count and block numbers have 32 bits in this
    // format, which covers disks below 2 TiB.
    put32(uint32_t(settings.size / 512));
    for (const VarnoEmulator::FactoryWrite& write : writes) {
        // One write may span many blocks; it is cut into records of one block each, and only whole
        // blocks are taken.
        for (size_t at = 0; at + 512 <= write.bytes.size(); at += 512) {
            // Blocks the factory leaves zero read as zero anyway.
            bool zero = true;
            for (size_t i = at; i < at + 512 && zero; ++i)
                zero = write.bytes[i] == 0;
            if (zero)
                continue;
            // The byte offset in the write becomes a block offset: at 1024 is the third block,
            // write.block + 2.
            put32(uint32_t(write.block + at / 512));
            // Always the full 512 bytes. The device steps by 516 bytes from record to record, so a
            // shorter one would shift every record behind it.
            bytes.append(reinterpret_cast<const char*>(write.bytes.data() + at), 512);
        }
    }
    return bytes;
}

bool diskSeeds(const fs::path& out)
{
    VarnoEmulator::FactorySettings plain;
    // Differs from the defaults in name, version, network settings and users, so that the fuzzer
    // also starts from a disk with these records filled in.
    VarnoEmulator::FactorySettings busy;
    busy.deviceName = "Office NAS";
    busy.version = 0x12;
    busy.dhcp = false;
    busy.dns = {0x08080808, 0x01010101};
    busy.users = {{"alice", "wonderland", false}, {"bob", "builder", true}, {"carol", "", false},
                  {"dave", "x", false}, {"eve", "listens", true}};
    // Both targets get the same two disks, each in its own directory.
    for (const char* target : {"disk", "partition_table"}) {
        const QByteArray a = blockMap(plain);
        const QByteArray b = blockMap(busy);
        if (a.isEmpty() || b.isEmpty() || !writeSeed(out / target, "factory", a) || !writeSeed(out / target, "users", b))
            return false;
    }
    return true;
}

bool argumentSeeds(const fs::path& out)
{
    // The target splits its input at line feeds and gives every piece to every parser, so one seed
    // serves them all. The last lines are meant for disk selection and match the disks that target
    // makes up: index, node, name and MAC address. There is no final line feed, as it would add an
    // empty piece.
    const char* lines =
        "1.2\n15.15\n0.0\n0x40000001\n4294967295\n64M\n1G\n512\n02:50:4c:58:00:01\n02-50-4C-58-00-01\n"
        "alice:wonderland\nbob:builder:ro\n:\nLinuxKernel=vmlinux.bin\nRootFS=rootfs.img@1.3\nLogOn=a@b@1.2\n"
        "ConfLog=x@15.15\n0\n2\nemu1\n/dev/emu0\nOffice NAS\n02:50:4C:58:00:02";
    return writeSeed(out / "arguments", "typed", QByteArray(lines));
}

// The network fronts: an iSCSI session, a discovery and CHAP logins; a usbredir stream and
// operations on the Bulk-Only device.
bool protocolSeeds(const fs::path& out)
{
    // make_pair turns the names, arrays of different lengths, into plain pointers, so that both
    // entries of the list have one type. For the same reason iscsiSeeds and usbSeeds must return
    // the same type.
    for (const auto& [target, seeds] : {std::make_pair("iscsi", protocolseeds::iscsiSeeds()),
                                        std::make_pair("usb", protocolseeds::usbSeeds())})
        for (const auto& [name, bytes] : seeds)
            if (!writeSeed(out / target, name,
                           QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()))))
                return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    const fs::path out(argv[1]);
    // The first group that fails stops the rest. Seeds written up to then stay in the output
    // directory, so exit status 1 can leave a partial corpus; status 2 means nothing was written.
    if (!packageSeeds(out) || !boundSeeds(out) || !streamSeeds(out) || !diskSeeds(out) || !argumentSeeds(out) ||
        !protocolSeeds(out)) {
        std::fprintf(stderr, "%s: the seeds could not be made\n", argv[0]);
        return 1;
    }
    return 0;
}
