#pragma once

// The update package format as functions over bytes: headers, scrambling, chunk compression
// and the table of contents. Nothing here touches a file; the classes that do call these.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QString>

#include "package/PackageError.h"

struct libdeflate_compressor;
struct libdeflate_decompressor;

namespace PackageFormat {

constexpr uint32_t kPackageHeaderSize = 16;
constexpr uint32_t kStreamHeaderSize = 24;
constexpr uint32_t kChunkHeaderSize = 12;
// The writer's chunk length; readers accept any.
constexpr uint32_t kWriterChunkSize = 65536;
// How hard the writer compresses, on libdeflate's scale (1 fastest to 12 smallest, as
// libdeflate-gzip takes it). Every level writes the same kind of chunk, a zlib stream any
// inflater reads; the level only trades time for size. 6 packs a firmware image within about
// half a percent of zlib's level 9 in about a third of zlib's time.
constexpr int kMinCompressionLevel = 1;
constexpr int kMaxCompressionLevel = 12;
constexpr int kDefaultCompressionLevel = 6;
constexpr bool isCompressionLevel(int level)
{
    return level >= kMinCompressionLevel && level <= kMaxCompressionLevel;
}
// The two bytes every chunk's zlib stream starts with, whatever the level: deflate with a
// 32 KiB window, no preset dictionary, the compression-level hint of the highest level (the
// hint is only advice to a recompressor; no inflater reads it). Chunks written with zlib at
// level 9 have always started so.
constexpr std::array<uint8_t, 2> kZlibHeader = {0x78, 0xDA};

// ---- Compressed stream ----

// The most bytes one chunk may decompress to. The writer's chunks are 64 KiB; a reader keeps a
// few chunks at once, so a chunk that claims more is refused (ChunkTooLarge) before anything is
// allocated for it, however plausible its compression ratio. The writer refuses to make one.
constexpr uint32_t kMaxChunkSize = uint32_t(4) << 20;
// The most stored bytes one chunk may have: deflate's worst case for kMaxChunkSize bytes that
// do not compress (stored blocks of 64 KiB, 5 bytes each), the zlib header and trailer and the
// 4-byte length, with room to spare.
constexpr uint32_t kMaxStoredChunkSize = kMaxChunkSize + (kMaxChunkSize >> 8) + 64;
// What one chunk can cost a reader at most: its stored bytes and its decompressed bytes.
constexpr uint64_t kMaxChunkCost = uint64_t(kMaxStoredChunkSize) + kMaxChunkSize;
// The most a stream reader (cQStreamReader) holds in chunks read ahead, stored and decompressed,
// whatever the number of processors: at least one chunk, and more only within this. The
// writer's chunks cost about 100 KiB, so dozens of them fit.
constexpr uint64_t kReadAheadBudget = uint64_t(12) << 20;
// The most decoded before the images are known to fit the partitions they go to (while a
// package is copied, and while the disk opens), all images together. No firmware partition of a
// Pellix disk is near it (the largest, the root file system's, holds at most 512 MiB); a stream
// that would take the images decoded past it is read only after its size has been held against
// its partition, so that a package declaring gigabytes costs no time before it is refused.
constexpr uint64_t kMaxImageCheckedAhead = uint64_t(1) << 30;

struct streamHeader_t {
    int32_t chunkCount = 0;
    uint64_t storedLength = 0; // header included
    uint64_t totalSize = 0;    // sum of the chunks' uncompressed sizes
};

void encodeStreamHeader(const streamHeader_t& header, std::span<uint8_t, kStreamHeaderSize> out);
// StreamMagicMismatch when the bytes do not start with "QCST"; `header` is then untouched.
packageResult_t decodeStreamHeader(std::span<const uint8_t, kStreamHeaderSize> in, streamHeader_t& header);

struct chunkHeader_t {
    uint32_t index = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
};

void encodeChunkHeader(const chunkHeader_t& header, std::span<uint8_t, kChunkHeaderSize> out);
chunkHeader_t decodeChunkHeader(std::span<const uint8_t, kChunkHeaderSize> in);

// The most bytes `compressedSize` bytes of chunk data can decompress to. Deflate cannot do
// better than 1032 to 1, so a larger claim is damage, refused before anything is allocated.
uint64_t maxUncompressedSize(uint64_t compressedSize);

// One chunk in the form Qt's qCompress gives: the uncompressed length as 4 bytes, big-endian,
// then a zlib stream (the header kZlibHeader, raw deflate at `level`, the Adler-32 of the
// data). The same input and level always give the same bytes, on any thread. On failure `out`
// is emptied: TooLarge for an input of 4 GiB or more, CompressFailed for a level outside 1 to
// 12 or when the compressor fails, OutOfMemory when it cannot be set up.
packageResult_t compressChunk(std::span<const uint8_t> data, QByteArray& out,
                              int level = kDefaultCompressionLevel);

// Decompresses chunk data of that form into exactly `out.size()` bytes, the length the chunk
// header names. The 4-byte prefix is not trusted (readers never relied on it); data of 4 bytes
// or fewer decompresses to nothing. Fails with ChunkDataCorrupt or ChunkSizeMismatch, after
// which `out` holds unspecified bytes.
packageResult_t decompressChunk(std::span<const uint8_t> data, std::span<uint8_t> out);

// compressChunk with its compressor kept from chunk to chunk (the higher levels set up a few
// hundred kilobytes). The output is the same. One encoder per thread.
class ChunkEncoder {
public:
    explicit ChunkEncoder(int level = kDefaultCompressionLevel);
    ~ChunkEncoder();
    ChunkEncoder(const ChunkEncoder&) = delete;
    ChunkEncoder& operator=(const ChunkEncoder&) = delete;

    packageResult_t compress(std::span<const uint8_t> data, QByteArray& out);

private:
    libdeflate_compressor* mCompressor; // null until the first chunk
    int mLevel;
};

// decompressChunk with its decoder kept from chunk to chunk. Chunks are decoded with libdeflate
// (whole-buffer, the output size being known from the chunk header); data it refuses is decoded
// again with zlib for the verdict, so results are zlib's: damaged data, data cut short or a bad
// Adler-32 is ChunkDataCorrupt, any other length ChunkSizeMismatch, and bytes after the end of
// the zlib stream are ignored. One decoder per thread.
class ChunkDecoder {
public:
    ChunkDecoder();
    ~ChunkDecoder();
    ChunkDecoder(const ChunkDecoder&) = delete;
    ChunkDecoder& operator=(const ChunkDecoder&) = delete;

    packageResult_t decompress(std::span<const uint8_t> data, std::span<uint8_t> out);

private:
    libdeflate_decompressor* mDecompressor; // null until the first chunk
};

// ---- Package container ----

struct packageHeader_t {
    uint32_t magic = 0;     // first character in the least significant byte
    uint32_t tocLength = 0;
    uint64_t tocOffset = 0;
};

// The four magic characters in file order from the integer form (first in the low byte).
void encodePackageHeader(const packageHeader_t& header, std::span<uint8_t, kPackageHeaderSize> out);
packageHeader_t decodePackageHeader(std::span<const uint8_t, kPackageHeaderSize> in);

// Success when the header fits a file of `fileSize` bytes: the table of contents starts after
// the header and ends exactly at the end of the file. Otherwise the failed check.
packageResult_t checkPackageLayout(const packageHeader_t& header, uint64_t fileSize);

// The scramble key of a package file of that size (0 means no scrambling).
uint32_t cryptKey(uint64_t fileSize);

// XORs bytes that sit at `fileOffset` in the file with the key; scrambling and unscrambling
// are the same operation. Any split of a range gives the same bytes.
void scramble(std::span<uint8_t> data, uint64_t fileOffset, uint32_t key);

// ---- Table of contents ----

// Bounds on the table of contents, checked on the text before any document is built from it.
// A package the writer makes has a root, a Version element, one element per image and per
// attribute, two levels deep, and values of a few dozen characters; the writer refuses to pass
// these bounds, so every package it makes reads back.
constexpr uint32_t kMaxTocLength = uint32_t(4) << 20;      // bytes of the table of contents
constexpr int kMaxTocDepth = 32;                           // levels of nesting, the root's included
constexpr int kMaxTocElements = 10000;                     // elements, attributes and texts in all
constexpr int kMaxTocAttributes = 64;                      // attributes of one element
constexpr qsizetype kMaxTocValueLength = 64 * 1024;        // characters of one name, value or text

// Success when the table of contents' text stays within the bounds above (and, as far as it was
// read, is XML); otherwise TocTooDeep, TocTooManyElements (for too many nodes in all or too many
// attributes in one element), TocValueTooLong, or TocNotXml for text
// that stops being XML before a bound is passed. Reads the text as a stream: nothing is built,
// and memory stays within a bound's worth whatever the text holds.
packageResult_t checkTocBounds(const QString& text);

// The text of the table of contents as readers have always taken it: the bytes up to the
// first zero byte, each byte one character (ISO 8859-1), whatever the text declares.
QString tocText(std::span<const uint8_t> bytes);

// Parses a table of contents and finds its root: the document type and the root element must
// both carry `rootName`. Fails with TocTooLarge or a failure of checkTocBounds before anything is
// built, then with TocNotXml, DoctypeMismatch or RootMissing.
packageResult_t parseTableOfContents(std::span<const uint8_t> bytes, const QString& rootName,
                                    QDomDocument& document, QDomElement& root);

// A decimal attribute value read the way the package's readers read it: surrounding blanks
// allowed, anything that is not a number in range gives 0.
int decimalInt(const QString& text);
long long decimalInt64(const QString& text);

// True when every character can stand in an XML attribute value and read back the same
// (tab, line feed and carriage return are written as references).
bool isXmlText(const QString& text);
// True for a non-empty name of ASCII letters, digits and "._:-": names that stay valid XML
// names however the reader decodes the bytes.
bool isPortableXmlName(const QString& name);

// One element of a table of contents being written, attributes in the order they are set.
struct tocElement_t {
    QString name;
    std::vector<std::pair<QString, QString>> attributes;
};

// The table of contents as UTF-8 text: the document type declaration, the root element and
// its children one per line, indented by one space, attributes in their given order. The same
// elements always give the same bytes.
QByteArray serializeTableOfContents(const QString& rootName, const std::vector<tocElement_t>& elements);

// The SourceFile element for an image, attributes in the order readers have always seen:
// tag, name, offset, size (the whole 64-bit length), version, flags.
tocElement_t sourceFileElement(const QString& tag, const QString& name, uint64_t offset,
                               uint64_t size, int version, int flags);

} // namespace PackageFormat
