#pragma once

#include <cstdint>
#include <vector>

#include <QDomDocument>
#include <QDomElement>
#include <QFile>

#include "package/PackageFormat.h"

// The package file as the package and its streams see it: every read is unscrambled with the
// package's key; writes go through unchanged (the writer scrambles the finished file at once).
// Opened unbuffered by cQPackage, so that the position seen at each read is the file's own.
class cQPackageFile : public QFile {
public:
    // A view on the path (taken as the bytes of a local file name), not yet opened, key 0.
    explicit cQPackageFile(const char* path);
    ~cQPackageFile() override;

    // The first SourceFile element of the table of contents whose "tag" is exactly `tag`
    // (byte for byte: the tag is matched as the reader reads the file, one byte per character);
    // a null element when none is.
    QDomElement FindFileTag(const char* tag) const;

protected:
    qint64 readData(char* data, qint64 maxSize) override;

private:
    friend class cQPackage;

    uint32_t mKey;
    // Where the next stream (and at the end, the table of contents) is written; the file size
    // once a package is open for reading.
    uint64_t mDataEnd;
    QDomDocument mDocument;
    QDomElement mRoot;
    // Read side: where the table of contents starts; every stream lies before it.
    uint64_t mTocOffset;
    // Write side: the table of contents being built, in the order of the calls.
    std::vector<PackageFormat::tocElement_t> mTocElements;
    // Write side: the release notes' elements, written after all the others.
    std::vector<PackageFormat::tocElement_t> mNoteElements;
};
