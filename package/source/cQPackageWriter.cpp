// Writing side of the package: a new file, its images as compressed streams, attributes, and
// at the end the table of contents, the header and the scrambling.
#include "package/cQPackage.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include <unistd.h>

#include <QFileInfo>

#include "iodevice/FileIODevice.h"
#include "package/OrderedChunks.h"
#include "package/PackageFormat.h"
#include "package/PackageScrambler.h"

using namespace PackageFormat;

namespace {

// Whether one more element with `attributes` attributes keeps the table of contents within
// what every reader takes (the document type, the root and each element and attribute count).
bool roomForElement(const std::vector<tocElement_t>& elements, const std::vector<tocElement_t>& notes,
                    size_t attributes)
{
    size_t nodes = 2 + 1 + attributes;
    for (const tocElement_t& element : elements)
        nodes += 1 + element.attributes.size();
    for (const tocElement_t& element : notes)
        nodes += 1 + element.attributes.size();
    return nodes <= size_t(kMaxTocElements);
}

bool fitsTocValue(const QString& text)
{
    return text.size() <= kMaxTocValueLength;
}

} // namespace

packageResult_t cQPackage::Create(const char* path, int version, int flags)
{
    (void)Close(true); // abandoning writes nothing more and cannot fail
    mFile = std::make_unique<cQPackageFile>(path ? path : "");
    if (!mFile->open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered)) {
        (void)Close(true); // abandoning writes nothing more and cannot fail
        return packageError_t::FileOpenFailed;
    }
    return startWriting(version, flags);
}

packageResult_t cQPackage::Create(int descriptor, int version, int flags)
{
    (void)Close(true); // abandoning writes nothing more and cannot fail
    mFile = std::make_unique<cQPackageFile>("");
    if (descriptor < 0 || ::ftruncate(descriptor, 0) != 0 || ::lseek(descriptor, 0, SEEK_SET) != 0
        || !mFile->open(descriptor, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::DontCloseHandle)) {
        (void)Close(true); // abandoning writes nothing more and cannot fail
        return packageError_t::FileOpenFailed;
    }
    return startWriting(version, flags);
}

packageResult_t cQPackage::startWriting(int version, int flags)
{
    // The real header is written at the end, once the table of contents' place is known.
    uint8_t placeholder[kPackageHeaderSize];
    encodePackageHeader(packageHeader_t{mMagic, 0, 0}, placeholder);
    if (mFile->write(reinterpret_cast<const char*>(placeholder), kPackageHeaderSize) != kPackageHeaderSize) {
        (void)Close(true); // abandoning writes nothing more and cannot fail
        return packageError_t::WriteFailed;
    }
    mFile->mDataEnd = uint64_t(mFile->pos());
    mFile->mTocElements.clear();
    mFile->mNoteElements.clear();
    mFile->mTocElements.push_back(tocElement_t{QStringLiteral("Version"),
                                               {{QStringLiteral("value"), QString::number(version)},
                                                {QStringLiteral("flags"), QString::number(flags)}}});
    return {};
}

packageResult_t cQPackage::AddFile(const char* path, const char* tag, int version, int flags)
{
    if (!IsWriting())
        return packageError_t::NotOpen;
    // Read-only: the package only reads its sources, which their owner may only be allowed to read.
    auto* file = new VarnoIODevice::FileIODevice(path ? path : "", 1, VarnoIODevice::FileIODevice::Access::ReadOnly);
    const VarnoIODevice::spBaseIODevice source(file);
    VarnoIODevice::DeviceOpener opener(*file);
    if (!opener.opened())
        return packageError_t::SourceOpenFailed;
    return AddStream(QFileInfo(QFile::decodeName(path)).fileName(), source, tag, version, flags);
}

namespace {

// One chunk on its way through the compressors.
struct pendingChunk_t {
    QByteArray plain;
    QByteArray compressed;
    bool compressedOk = false;
};

} // namespace

packageResult_t cQPackage::copyCompressed(VarnoIODevice::BaseIODevice& source, uint64_t size,
                                          cQCompressedStream& stream, unsigned long long& storedLength)
{
    // Chunks are read and written here, in order, on this thread; only their compression runs
    // on the workers, each chunk on its own, so the file is byte for byte what one thread
    // writes. A failure is reported at the chunk where a one-thread copy would meet it.
    packageError_t readError = packageError_t::None;
    std::vector<std::unique_ptr<ChunkEncoder>> encoders;
    // Declared last: leaving the function waits for every job still running.
    PackageIO::OrderedChunks<pendingChunk_t> chunks;
    for (unsigned i = 0; i < chunks.workerCount(); ++i)
        encoders.push_back(std::make_unique<ChunkEncoder>(mCompressionLevel));
    const size_t depth = 2 * size_t(chunks.workerCount()) + 2;

    uint64_t offset = 0;
    while (offset < size || !chunks.empty()) {
        while (offset < size && readError == packageError_t::None && chunks.inFlight() < depth) {
            std::unique_ptr<pendingChunk_t> chunk = chunks.spare();
            const uint32_t n = uint32_t(std::min<uint64_t>(kWriterChunkSize, size - offset));
            chunk->plain.resize(qsizetype(n));
            uint32_t got = 0;
            if (!source.readBytes(offset, n, chunk->plain.data(), &got) || got != n) {
                readError = packageError_t::SourceReadFailed;
                chunks.recycle(std::move(chunk));
                break;
            }
            offset += n;
            chunks.post(std::move(chunk), [&encoders](pendingChunk_t& job, unsigned worker) {
                const bool ok = bool(encoders[worker]->compress(
                    std::span(reinterpret_cast<const uint8_t*>(job.plain.constData()), size_t(job.plain.size())),
                    job.compressed));
                job.compressedOk = ok && !job.compressed.isEmpty();
            });
        }
        if (chunks.empty())
            break; // a read failed before any chunk was pending
        const pendingChunk_t& front = chunks.front();
        if (!front.compressedOk)
            return packageError_t::CompressFailed;
        if (const packageResult_t written =
                stream.WriteCompressedChunk(front.compressed, uint32_t(front.plain.size()), &storedLength);
            !written)
            return written;
        chunks.popFront();
    }
    if (readError != packageError_t::None)
        return readError;
    return {};
}

packageResult_t cQPackage::AddStream(const QString& name, const VarnoIODevice::spBaseIODevice& source,
                                     const char* tag, int version, int flags)
{
    if (!IsWriting())
        return packageError_t::NotOpen;
    VarnoIODevice::BaseIODevice* device = GetImpl(source);
    uint64_t size = 0;
    if (!device || !device->getSize(size))
        return packageError_t::SourceSizeUnknown;
    const QString tagText = QString::fromUtf8(tag ? tag : "");
    if (!isXmlText(tagText) || !isXmlText(name))
        return packageError_t::InvalidText;
    if (!fitsTocValue(tagText) || !fitsTocValue(name) || !roomForElement(mFile->mTocElements, mFile->mNoteElements, 6))
        return packageError_t::TooLarge;

    const uint64_t start = mFile->mDataEnd;
    tocElement_t element = sourceFileElement(tagText, name, start, size, version, flags);

    // On every failure below the stream is abandoned by its destructor; the next image or the
    // table of contents then takes its place.
    cQCompressedStream stream;
    if (const packageResult_t created = stream.CreateStream(*mFile, start); !created)
        return created;
    unsigned long long storedLength = kStreamHeaderSize;
    if (const packageResult_t copied = copyCompressed(*device, size, stream, storedLength); !copied)
        return copied;
    const qint64 end = mFile->pos();
    if (end < 0 || uint64_t(end) != start + storedLength)
        return packageError_t::WriteFailed;
    // Without its final header the stream would read back as empty: that is a failure.
    if (!stream.CloseStream(false))
        return packageError_t::WriteFailed;

    mFile->mTocElements.push_back(std::move(element));
    mFile->mDataEnd = uint64_t(end);
    return {};
}

packageResult_t cQPackage::SetAttribute(const char* name, const QString& value)
{
    if (!IsWriting())
        return packageError_t::NotOpen;
    const QString attributeName = QString::fromUtf8(name ? name : "");
    // Checked here rather than at the end: a name or value XML cannot hold would make the
    // whole table of contents unreadable.
    if (!attributeName.isEmpty() && !isPortableXmlName(attributeName))
        return packageError_t::InvalidName;
    if (!isXmlText(value))
        return packageError_t::InvalidText;
    if (!fitsTocValue(attributeName) || !fitsTocValue(value) || !roomForElement(mFile->mTocElements, mFile->mNoteElements, 1))
        return packageError_t::TooLarge;
    mFile->mTocElements.push_back(tocElement_t{QStringLiteral("Attribute_%1").arg(attributeName),
                                               {{QStringLiteral("value"), value}}});
    return {};
}

packageResult_t cQPackage::SetAttribute(const char* name, int value)
{
    return SetAttribute(name, QStringLiteral("%1").arg(value));
}

packageResult_t cQPackage::SetReleaseNotes(const QString& language, const QByteArray& utf8)
{
    using namespace ReleaseNotes;
    if (!IsWriting())
        return packageError_t::NotOpen;
    if (!language.isEmpty() && !isLanguage(language))
        return packageError_t::InvalidName;
    for (const tocElement_t& element : mFile->mNoteElements) {
        const bool hasLanguage = element.attributes.front().first == kLanguageAttribute;
        if ((hasLanguage ? element.attributes.front().second : QString()) == language)
            return packageError_t::InvalidName;
    }
    switch (checkText(utf8)) {
    case noteTextError_t::None:
        break;
    case noteTextError_t::TooLong:
        return packageError_t::TooLarge;
    default:
        return packageError_t::InvalidText;
    }
    if (int(mFile->mNoteElements.size()) >= kMaxNotes || !roomForElement(mFile->mTocElements, mFile->mNoteElements, 2))
        return packageError_t::TooLarge;
    tocElement_t element{kElement, {}};
    if (!language.isEmpty())
        element.attributes.emplace_back(kLanguageAttribute, language);
    element.attributes.emplace_back(kTextAttribute, QString::fromUtf8(utf8));
    mFile->mNoteElements.push_back(std::move(element));
    return {};
}

bool cQPackage::SetCompressionLevel(int level)
{
    if (!isCompressionLevel(level))
        return false;
    mCompressionLevel = level;
    return true;
}

packageResult_t cQPackage::EncryptPackage(long key)
{
    if (!IsWriting())
        return packageError_t::NotOpen;
    const qint64 size = mFile->size();
    if (size < 0)
        return packageError_t::ScrambleFailed;
    return PackageIO::scrambleDevice(*mFile, uint64_t(size), uint32_t(key));
}

packageResult_t cQPackage::finish()
{
    // The notes last, so that everything before them is as a package without notes has it.
    std::vector<tocElement_t> elements = mFile->mTocElements;
    elements.insert(elements.end(), mFile->mNoteElements.begin(), mFile->mNoteElements.end());
    const QByteArray text = serializeTableOfContents(mRootName, elements);
    if (text.isEmpty())
        return packageError_t::TocUnreadable;
    if (uint64_t(text.size()) > kMaxTocLength)
        return packageError_t::TooLarge;
    {
        // Read back as every reader will, before anything is committed to the file.
        QDomDocument document;
        QDomElement root;
        if (!parseTableOfContents(std::span(reinterpret_cast<const uint8_t*>(text.constData()), size_t(text.size())),
                                  mRootName, document, root))
            return packageError_t::TocUnreadable;
    }

    const uint64_t tocOffset = mFile->mDataEnd;
    uint8_t header[kPackageHeaderSize];
    encodePackageHeader(packageHeader_t{mMagic, uint32_t(text.size()), tocOffset}, header);
    if (!mFile->seek(qint64(tocOffset)) || mFile->write(text) != text.size())
        return packageError_t::WriteFailed;
    if (!mFile->seek(0) || mFile->write(reinterpret_cast<const char*>(header), kPackageHeaderSize) != kPackageHeaderSize)
        return packageError_t::WriteFailed;
    // Bytes of a failed last image may lie beyond the table of contents; the table of contents
    // must end the file or no reader accepts the package.
    const uint64_t fileSize = tocOffset + uint64_t(text.size());
    if (!mFile->resize(qint64(fileSize)))
        return packageError_t::WriteFailed;

    if (const packageResult_t scrambled = EncryptPackage(long(cryptKey(fileSize))); !scrambled)
        return scrambled;
    if (!mFile->flush() || ::fsync(mFile->handle()) != 0)
        return packageError_t::WriteFailed;
    return {};
}
