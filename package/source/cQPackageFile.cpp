#include "package/cQPackageFile.h"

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
    const qint64 n = QFile::readData(data, maxSize);
    if (mKey != 0 && n > 0 && start >= 0)
        PackageFormat::scramble(std::span(reinterpret_cast<uint8_t*>(data), size_t(n)), uint64_t(start), mKey);
    return n;
}
