// Reading side of the package: opening, checking and the table-of-contents queries.
#include "package/cQPackage.h"

#include <new>

#include <fcntl.h>
#include <unistd.h>

#include "package/CopyCheck.h"
#include "package/PackageFormat.h"

using namespace PackageFormat;

namespace {

const QString kSourceFile = QStringLiteral("SourceFile");
// An attribute is stored as an element of its own: the name Foo is looked up as Attribute_Foo.
const QString kAttributePrefix = QStringLiteral("Attribute_");

} // namespace

// The magic is held unsigned to compare with the header's field. The root name must match both the
// document type and the root element when a package is opened.
cQPackage::cQPackage(int magic, const char* rootName)
    : mMagic(uint32_t(magic)), mRootName(QString::fromUtf8(rootName ? rootName : ""))
{
}

cQPackage::~cQPackage()
{
    (void)Close(true); // abandoning writes nothing more and cannot fail
}

// Open for reading only. ReadWrite contains the WriteOnly bit, so such a file counts as writing,
// and an open file answers true to exactly one of IsOpen and IsWriting.
bool cQPackage::IsOpen() const
{
    return mFile && mFile->isOpen() && !(mFile->openMode() & QIODevice::WriteOnly);
}

bool cQPackage::IsWriting() const
{
    return mFile && mFile->isOpen() && (mFile->openMode() & QIODevice::WriteOnly);
}

// The descriptor still belongs to the package and is closed with it; a package being written gives
// -1.
int cQPackage::GetFileHandle() const
{
    return IsOpen() ? mFile->handle() : -1;
}

// Whatever was open before is closed first, unfinished writing included, so a failed open leaves
// no package open rather than the earlier one.
packageResult_t cQPackage::Open(const char* path)
{
    (void)Close(true); // abandoning writes nothing more and cannot fail
    const auto failed = [&](packageResult_t result) {
        (void)Close(true); // abandoning writes nothing more and cannot fail
        return result;
    };

    mFile = std::make_unique<cQPackageFile>(path ? path : "");
    // Unbuffered: the file view unscrambles by file offset, so each read must see the file's
    // own position, not a read-ahead buffer's.
    if (!mFile->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return failed(packageError_t::FileOpenFailed);
    return readOpenedFile();
}

// Takes over the descriptor: the file closes it later through AutoCloseHandle, or it is closed
// here if the file cannot be opened on it. The caller must not close it.
packageResult_t cQPackage::OpenDescriptor(int fd)
{
    (void)Close(true); // abandoning writes nothing more and cannot fail
    if (fd < 0)
        return packageError_t::FileOpenFailed;
    mFile = std::make_unique<cQPackageFile>("");
    if (!mFile->open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        (void)Close(true);
        return packageError_t::FileOpenFailed;
    }
    // The descriptor may have been written or read before: the header is at the start.
    if (!mFile->seek(0)) {
        (void)Close(true);
        return packageError_t::FileOpenFailed;
    }
    return readOpenedFile();
}

// Opens the same file a second time through a duplicate descriptor, without needing its path. Both
// descriptors share one file offset, so reads on either package depend on seeking first. Sharing
// with itself fails and closes this package.
packageResult_t cQPackage::OpenSharing(const cQPackage& other)
{
    const int fd = other.GetFileHandle();
    if (fd < 0 || &other == this) {
        (void)Close(true); // abandoning writes nothing more and cannot fail
        return packageError_t::FileOpenFailed;
    }
    // The close-on-exec flag keeps the duplicate from passing to programs this process starts.
    const int duplicate = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0) {
        (void)Close(true); // abandoning writes nothing more and cannot fail
        return packageError_t::FileOpenFailed;
    }
    return OpenDescriptor(duplicate);
}

// Does the work common to all ways of opening, from the first byte of the file. The checks run
// from cheap to costly: header, magic, layout, then the table of contents. A failure at any step
// closes the package.
packageResult_t cQPackage::readOpenedFile()
{
    const auto failed = [&](packageResult_t result) {
        (void)Close(true); // abandoning writes nothing more and cannot fail
        return result;
    };
    const qint64 fileSize = mFile->size();
    if (fileSize < 0)
        return failed(packageError_t::FileOpenFailed);
    // The key follows from the file's size, so it has to be set before the first read.
    mFile->mKey = cryptKey(uint64_t(fileSize));

    uint8_t headerBytes[kPackageHeaderSize];
    if (mFile->read(reinterpret_cast<char*>(headerBytes), kPackageHeaderSize) != kPackageHeaderSize)
        return failed(packageError_t::HeaderShort);
    const packageHeader_t header = decodePackageHeader(headerBytes);
    if (header.magic != mMagic)
        return failed(packageError_t::MagicMismatch);
    if (const packageResult_t layout = checkPackageLayout(header, uint64_t(fileSize)); !layout)
        return failed(layout);

    // The length is now known to be really there: the table of contents ends at the file's end.
    // A length no table of contents needs is refused before its bytes are read.
    if (header.tocLength > kMaxTocLength)
        return failed(packageError_t::TocTooLarge);
    QByteArray toc;
    try {
        toc.resize(qsizetype(header.tocLength));
    } catch (const std::bad_alloc&) {
        return failed(packageError_t::OutOfMemory);
    }
    if (!mFile->reset() || !mFile->seek(qint64(header.tocOffset))
        || mFile->read(toc.data(), toc.size()) != toc.size())
        return failed(packageError_t::TocReadFailed);

    // The document and root are filled in only when parsing succeeds.
    if (const packageResult_t parsed =
            parseTableOfContents(std::span(reinterpret_cast<const uint8_t*>(toc.constData()), size_t(toc.size())),
                                 mRootName, mFile->mDocument, mFile->mRoot);
        !parsed)
        return failed(parsed);

    // The table of contents runs from its offset to here, which is how GetTableOfContentsLength
    // gets its result.
    mFile->mDataEnd = uint64_t(fileSize);
    mFile->mTocOffset = header.tocOffset;
    return {};
}

// Unlike CloseStream, this closes the file even when finishing fails, and the error is only
// returned, so there is no second try. Streams opened from this package read through mFile and
// must not be used afterwards.
packageResult_t cQPackage::Close(bool abandon)
{
    mCopyCheck.reset();
    if (!mFile)
        return {};
    packageResult_t result;
    if (IsWriting() && !abandon)
        result = finish();
    mFile->close();
    mFile.reset();
    return result;
}

// The check describes the file now open, so Close drops it. If no package is open for reading, it
// is destroyed on return.
void cQPackage::KeepCopyCheck(std::unique_ptr<PackageIO::CopyCheck> check)
{
    if (IsOpen())
        mCopyCheck = std::move(check);
}

bool cQPackage::CopiedStreamVerdict(uint64_t offset, packageResult_t& verdict, unsigned long long& total) const
{
    return mCopyCheck && mCopyCheck->verdictAt(offset, verdict, total);
}

// A missing version is read as -1 and comes back as 255; text that is not a number gives 0.
uint8_t cQPackage::GetVersion() const
{
    const QDomElement root = mFile ? mFile->mRoot : QDomElement();
    return uint8_t(decimalInt(root.firstChildElement(QStringLiteral("Version")).attribute(QStringLiteral("value"), QStringLiteral("-1"))));
}

int cQPackage::GetFlags() const
{
    const QDomElement root = mFile ? mFile->mRoot : QDomElement();
    return decimalInt(root.firstChildElement(QStringLiteral("Version")).attribute(QStringLiteral("flags"), QStringLiteral("0")));
}

// Leaves value alone when the element is missing. An element without a value attribute still
// counts as found and gives an empty string, which the int overload turns into 0.
bool cQPackage::GetAttribute(const char* name, QString& value) const
{
    const QDomElement root = mFile ? mFile->mRoot : QDomElement();
    const QDomElement element = root.firstChildElement(kAttributePrefix + QString::fromLatin1(name ? name : ""));
    if (element.isNull())
        return false;
    value = element.attribute(QStringLiteral("value"));
    return true;
}

bool cQPackage::GetAttribute(const char* name, int& value) const
{
    QString text;
    if (!GetAttribute(name, text))
        return false;
    value = decimalInt(text);
    return true;
}

// An unknown tag and a missing version both give 255, since a null element returns the default.
uint8_t cQPackage::GetFileVersion(const char* tag) const
{
    const QDomElement element = mFile ? mFile->FindFileTag(tag) : QDomElement();
    return uint8_t(decimalInt(element.attribute(QStringLiteral("version"), QStringLiteral("-1"))));
}

int cQPackage::GetFileFlags(const char* tag) const
{
    const QDomElement element = mFile ? mFile->FindFileTag(tag) : QDomElement();
    return decimalInt(element.attribute(QStringLiteral("flags"), QStringLiteral("0")));
}

packageResult_t cQPackage::OpenFileStream(const char* tag, cQCompressedStream& stream)
{
    if (!IsOpen())
        return packageError_t::NotOpen;
    const QDomElement element = mFile->FindFileTag(tag);
    if (element.isNull())
        return packageError_t::TagNotFound;
    return openElementStream(element, stream);
}

// Shared by lookup by tag and by index. The stream is untouched until the offset has passed the
// checks, and it then reads through this package's file, so the package must stay open while the
// stream is in use.
packageResult_t cQPackage::openElementStream(const QDomElement& element, cQCompressedStream& stream)
{
    const long long offset = decimalInt64(element.attribute(QStringLiteral("offset"), QStringLiteral("-1")));
    const long long size = decimalInt64(element.attribute(QStringLiteral("size"), QStringLiteral("-1")));
    // The size only has to be present; it plays no part in the bound.
    if (offset == -1 || size == -1)
        return packageError_t::NoOffsetOrSize;
    // A stream is bounded by where it can lie, between the header and the table of contents,
    // not by the image's uncompressed size: an image that does not compress (a compressed
    // kernel, a squashfs) has a stream longer than itself.
    const uint64_t tocOffset = mFile->mTocOffset;
    // The offset is held against the table of contents first, so the subtraction cannot wrap, and
    // other negative offsets fail the first test. With the table at 1000 and a stream at 900, the
    // bound passed on is 100.
    if (offset < static_cast<long long>(kPackageHeaderSize) || uint64_t(offset) > tocOffset
        || tocOffset - uint64_t(offset) < kStreamHeaderSize)
        return packageError_t::StreamOutsideLayout;
    return stream.InitializeStream(*mFile, uint64_t(offset), tocOffset - uint64_t(offset));
}

// Lists the images in document order without checking them: a missing offset or size shows as -1
// and is refused only when the stream is opened.
std::vector<packageImage_t> cQPackage::GetImages() const
{
    std::vector<packageImage_t> images;
    if (!IsOpen())
        return images;
    for (QDomElement e = mFile->mRoot.firstChildElement(kSourceFile); !e.isNull(); e = e.nextSiblingElement(kSourceFile)) {
        packageImage_t image;
        image.tag = e.attribute(QStringLiteral("tag"));
        image.name = e.attribute(QStringLiteral("name"));
        image.offset = decimalInt64(e.attribute(QStringLiteral("offset"), QStringLiteral("-1")));
        image.size = decimalInt64(e.attribute(QStringLiteral("size"), QStringLiteral("-1")));
        image.version = uint8_t(decimalInt(e.attribute(QStringLiteral("version"), QStringLiteral("-1"))));
        image.flags = decimalInt(e.attribute(QStringLiteral("flags"), QStringLiteral("0")));
        images.push_back(image);
    }
    return images;
}

// Counts the same elements in the same order as GetImages, so an index into that list opens the
// matching image, even where two images share a tag.
packageResult_t cQPackage::OpenImageStream(size_t index, cQCompressedStream& stream)
{
    if (!IsOpen())
        return packageError_t::NotOpen;
    size_t i = 0;
    for (QDomElement e = mFile->mRoot.firstChildElement(kSourceFile); !e.isNull(); e = e.nextSiblingElement(kSourceFile), ++i) {
        if (i == index)
            return openElementStream(e, stream);
    }
    return packageError_t::TagNotFound;
}

std::vector<std::pair<QString, QString>> cQPackage::GetAttributes() const
{
    std::vector<std::pair<QString, QString>> attributes;
    if (!IsOpen())
        return attributes;
    for (QDomElement e = mFile->mRoot.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        // The prefix is removed, so the names returned can be passed straight to GetAttribute.
        if (e.tagName().startsWith(kAttributePrefix))
            attributes.emplace_back(e.tagName().mid(kAttributePrefix.size()), e.attribute(QStringLiteral("value")));
    }
    return attributes;
}

std::vector<ReleaseNotes::releaseNote_t> cQPackage::GetReleaseNotes() const
{
    if (!IsOpen())
        return {};
    return ReleaseNotes::readNotes(mFile->mRoot);
}

// Needs an exact match of the language and takes the first one. A null string means there is none,
// with no fallback to another language.
QString cQPackage::GetReleaseNotes(const QString& language) const
{
    for (const ReleaseNotes::releaseNote_t& note : GetReleaseNotes()) {
        if (note.language == language)
            return note.text;
    }
    return QString();
}

ReleaseNotes::releaseNote_t cQPackage::GetReleaseNotesFor(const QStringList& uiLanguages) const
{
    return ReleaseNotes::forReader(GetReleaseNotes(), uiLanguages);
}

uint64_t cQPackage::GetTableOfContentsOffset() const
{
    return IsOpen() ? mFile->mTocOffset : 0;
}

// With a file of 1000 bytes and a table starting at 900, this is 100.
uint64_t cQPackage::GetTableOfContentsLength() const
{
    return IsOpen() ? mFile->mDataEnd - mFile->mTocOffset : 0;
}

// Works from the file's current size, so while a package is being written the result changes as
// the file grows.
long cQPackage::ComputeCryptKey() const
{
    if (!mFile || !mFile->isOpen())
        return 0;
    return long(cryptKey(uint64_t(mFile->size())));
}
