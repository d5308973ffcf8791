#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <QString>

#include "iodevice/BaseIODevice.h"
#include "package/PackageError.h"
#include "package/PackageFormat.h"
#include "package/ReleaseNotes.h"
#include "package/cQCompressedStream.h"
#include "package/cQPackageFile.h"

namespace PackageIO {
class CopyCheck;
}

// One image as the table of contents describes it (a SourceFile element).
struct packageImage_t {
    QString tag;
    QString name;
    long long offset = -1; // -1: absent, the stream cannot be opened
    long long size = -1;   // -1: absent
    uint8_t version = 255;
    int flags = 0;
};

// An update package: a 16-byte header (magic, table-of-contents length and offset), the images
// as compressed streams, and an XML table of contents at the end; every byte scrambled with a
// key derived from the file's size. Opens packages for reading and builds new ones.
//
// Every operation that can fail returns a packageResult_t: true when it worked, otherwise the
// check that failed in `error`. Text handed in as const char* is UTF-8 when written; tags and
// names looked up are matched byte for byte against the file.
class cQPackage {
public:
    // `magic`: the four magic characters with the first in the least significant byte.
    cQPackage(int magic, const char* rootName);
    // Closes the package; a package being written is abandoned (Close(true)).
    ~cQPackage();

    cQPackage(const cQPackage&) = delete;
    cQPackage& operator=(const cQPackage&) = delete;

    // ---- Reading ----

    // Opens and checks the package at `path` (header, layout, table of contents). On failure the
    // package is closed and the queries answer as for no package.
    packageResult_t Open(const char* path);
    // As Open, on a file already open for reading: the package takes `fd` and closes it when it
    // closes (on failure too). Nothing is looked up by name, so what is read is that very file.
    packageResult_t OpenDescriptor(int fd);

    // Closes the package. Opened for reading, or abandoned: cannot fail. Being written: with
    // `abandon` false the package is finished (table of contents, header, scrambling) and the
    // result says whether that worked; with true it is left unfinished. Closed in every case.
    packageResult_t Close(bool abandon);

    // Package version byte; 255 when absent or no package is open.
    uint8_t GetVersion() const;
    // Package flags; 0 when absent or no package is open.
    int GetFlags() const;
    // True with the attribute's text when its element exists (empty text without "value");
    // false with `value` untouched otherwise.
    [[nodiscard]] bool GetAttribute(const char* name, QString& value) const;
    // As above, then the text's decimal value (0 when it is not a number).
    [[nodiscard]] bool GetAttribute(const char* name, int& value) const;
    // Version byte of the first image with this tag; 255 when absent.
    uint8_t GetFileVersion(const char* tag) const;
    // Flags of the first image with this tag; 0 when absent.
    int GetFileFlags(const char* tag) const;
    // Opens `stream` for reading on the first image with this tag. The stream must lie after
    // the package header and end at or before the table of contents. It reads through this
    // package's file: close it before the package is closed, reopened or destroyed.
    packageResult_t OpenFileStream(const char* tag, cQCompressedStream& stream);

    // Every SourceFile element in document order (several may share a tag; lookups by tag
    // find the first). Empty when no package is open for reading.
    std::vector<packageImage_t> GetImages() const;
    // Opens `stream` on the image at `index` of GetImages(), with the same checks as by tag.
    packageResult_t OpenImageStream(size_t index, cQCompressedStream& stream);
    // Every package attribute (name without "Attribute_", value) in document order.
    std::vector<std::pair<QString, QString>> GetAttributes() const;
    // The release notes, every language as a reader takes them (ReleaseNotes::readNotes), in
    // document order. Empty when the package has none or no package is open for reading.
    std::vector<ReleaseNotes::releaseNote_t> GetReleaseNotes() const;
    // The notes in exactly `language` ("de"; empty for the default notes); an empty text when
    // the package has none in it.
    QString GetReleaseNotes(const QString& language) const;
    // The notes a reader with these interface languages should read (QLocale::uiLanguages():
    // the user's languages first, then the default notes, then any); an empty text for none.
    ReleaseNotes::releaseNote_t GetReleaseNotesFor(const QStringList& uiLanguages) const;
    // The table of contents' offset and length of the open package; 0 when none is open.
    uint64_t GetTableOfContentsOffset() const;
    uint64_t GetTableOfContentsLength() const;

    // Scramble key of the open package file at its current size; 0 when no file is open.
    long ComputeCryptKey() const;

    bool IsOpen() const;
    bool IsWriting() const;

    // The descriptor of the package file open for reading, so that a check of its bytes (its
    // signature) reads the very file the streams read; -1 when no package is open for reading.
    // Read it with pread only.
    int GetFileHandle() const;
    // Opens, as a package of its own, the very file `other` has open for reading, through a
    // duplicate of its descriptor: the two read at positions of their own (pread), so that each
    // may be read on a thread of its own. A copy check `other` keeps is not shared.
    packageResult_t OpenSharing(const cQPackage& other);

    // Keeps, until the package closes, the check that read the file's streams while the file
    // was being copied (openPrivateCopy starts it): only for the file this package has open.
    void KeepCopyCheck(std::unique_ptr<PackageIO::CopyCheck> check);
    // Waits for that check; true with its verdict on the stream that starts at `offset` (as
    // OpenFileStream would read it to the end) and the size the stream announced; false when
    // there is no such verdict, and the stream must be read to know.
    bool CopiedStreamVerdict(uint64_t offset, packageResult_t& verdict, unsigned long long& total) const;

    // ---- Writing ----

    // Starts a new package at `path`, creating or truncating the file. On failure: closed again.
    packageResult_t Create(const char* path, int version, int flags);
    // The same on a file the caller has opened read-write (and keeps: it is never closed here),
    // so that a file made safely (O_EXCL, a private temporary) is written without being opened
    // again by its name.
    packageResult_t Create(int descriptor, int version, int flags);
    // Appends the file at `path` as an image named after its last path component.
    packageResult_t AddFile(const char* path, const char* tag, int version, int flags);
    // Appends the whole contents of the open `source` as one image. On failure no image is added;
    // the package stays open for writing and the next image is written over the failed one's bytes.
    // A source of any size is written in full; the final stream header must be written too.
    packageResult_t AddStream(const QString& name, const VarnoIODevice::spBaseIODevice& source, const char* tag,
                              int version, int flags);
    // Adds a package attribute (appended after any of the same name, which readers see first).
    // NotOpen when no package is being written; InvalidName or InvalidText when the name or value
    // cannot be written as XML that reads back (names: ASCII letters, digits and "._:-").
    packageResult_t SetAttribute(const char* name, const QString& value);
    packageResult_t SetAttribute(const char* name, int value);
    // Adds release notes in `language` (ReleaseNotes::isLanguage; empty for the default notes)
    // from UTF-8 text; they are written after every other element. NotOpen when no package is
    // being written; InvalidName for a language that is not one or is given twice; InvalidText
    // for text ReleaseNotes::checkText refuses as not UTF-8, unstorable or empty; TooLarge for
    // text over ReleaseNotes::kMaxNoteBytes or more than ReleaseNotes::kMaxNotes languages.
    packageResult_t SetReleaseNotes(const QString& language, const QByteArray& utf8);
    // Scrambles the whole file being written in place with `key` (its low 32 bits). Fails
    // without a package being written, or when a read or write fails (file partly scrambled).
    packageResult_t EncryptPackage(long key);
    // How hard the images added from now on are compressed, 1 (fastest) to 12 (smallest), as
    // PackageFormat::kDefaultCompressionLevel says; every level makes chunks every reader reads.
    // False, nothing changed, for a level outside that range. Kept across packages.
    [[nodiscard]] bool SetCompressionLevel(int level);
    int GetCompressionLevel() const { return mCompressionLevel; }

private:
    // Checks the file just opened in mFile (header, layout, table of contents).
    packageResult_t readOpenedFile();
    packageResult_t openElementStream(const QDomElement& element, cQCompressedStream& stream);
    packageResult_t finish();
    // The placeholder header and the version element on the file just opened for writing.
    packageResult_t startWriting(int version, int flags);
    // Copies `size` bytes of `source` into `stream` as 64 KiB chunks, compressed on all cores.
    packageResult_t copyCompressed(VarnoIODevice::BaseIODevice& source, uint64_t size, cQCompressedStream& stream,
                                   unsigned long long& storedLength);

    std::unique_ptr<cQPackageFile> mFile;
    std::unique_ptr<PackageIO::CopyCheck> mCopyCheck; // goes with the file
    uint32_t mMagic;
    QString mRootName;
    int mCompressionLevel = PackageFormat::kDefaultCompressionLevel;
};
