#include "package/cQPackageFile.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

cQPackageFile::cQPackageFile(const char* path)
    : QFile(QFile::decodeName(path)), mKey(0), mDataEnd(0), mTocOffset(0)
{
}

cQPackageFile::~cQPackageFile()
{
    close();
}

QDomElement cQPackageFile::FindFileTag(const char* tag) const
{
    const QString wanted = QString::fromLatin1(tag);
    for (QDomElement e = mRoot.firstChildElement(QStringLiteral("SourceFile")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("SourceFile"))) {
        if (e.attribute(QStringLiteral("tag")) == wanted)
            return e;
    }
    return QDomElement();
}

qint64 cQPackageFile::readData(char* data, qint64 maxSize)
{
    const qint64 start = pos();
    qint64 n = 0;
    if (openMode() & QIODevice::WriteOnly) {
        n = QFile::readData(data, maxSize);
    } else {
        // A package open for reading reads at its own position and never through the
        // descriptor's: several packages may then share one descriptor (OpenSharing), each
        // reading on a thread of its own.
        const int fd = handle();
        while (n < maxSize) {
            const ssize_t got = ::pread(fd, data + n, size_t(maxSize - n), off_t(start + n));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                if (n > 0)
                    break; // what was read is delivered; the failure comes again at the next read
                setErrorString(QString::fromLocal8Bit(std::strerror(errno)));
                return -1;
            }
            if (got == 0)
                break;
            n += got;
        }
    }
    if (mKey != 0 && n > 0 && start >= 0)
        PackageFormat::scramble(std::span(reinterpret_cast<uint8_t*>(data), size_t(n)), uint64_t(start), mKey);
    return n;
}
