#pragma once

// A package reader written from the format's description alone, sharing no code with the
// package library: its own unscrambling, headers and chunk walk, Qt's XML parser for the table
// of contents, and zlib's own inflater for every chunk. What it reads, any reader of the format
// reads; a package the library writes must always pass through it.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QString>
#include <zlib.h>

namespace independent {

inline uint64_t be(const QByteArray& bytes, qsizetype at, int width)
{
    uint64_t value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | uint8_t(bytes[at + i]);
    return value;
}

// The plain bytes of a stored package file (the key comes from the file's size alone).
inline QByteArray unscramble(QByteArray bytes)
{
    const uint32_t s = uint32_t(bytes.size());
    const uint32_t key = ~((s << 16) ^ s) | s;
    for (qsizetype p = 0; p < bytes.size(); ++p)
        bytes[p] = char(uint8_t(bytes[p]) ^ uint8_t(key >> (24 - 8 * (p % 4))));
    return bytes;
}

struct Package {
    std::map<QString, QByteArray> images; // by tag, the first of each tag
    uint64_t chunks = 0;                  // chunks inflated, every image together
    // The table of contents as its readers look at it: the Version element's "value" and
    // "flags", every attribute element (the first of each name) and every SourceFile element's
    // attributes, in document order, as the text holds them.
    QString version;
    QString flags;
    std::map<QString, QString> attributes;
    std::vector<std::map<QString, QString>> entries;
};

// Reads every image of a stored package; false with `why` at the first thing that is not as
// the format says. Every chunk goes through zlib's uncompress(), which checks the zlib header
// and the Adler-32 of the data.
inline bool read(const QByteArray& stored, Package& package, std::string& why)
{
    const QByteArray plain = unscramble(stored);
    if (plain.size() < 16 || plain.left(4) != "PPKG") {
        why = "no package header";
        return false;
    }
    const uint64_t tocLength = be(plain, 4, 4);
    const uint64_t tocOffset = be(plain, 8, 8);
    if (tocOffset < 16 || tocOffset + tocLength != uint64_t(plain.size())) {
        why = "the table of contents does not end the file";
        return false;
    }
    QDomDocument document;
    if (!document.setContent(plain.mid(qsizetype(tocOffset), qsizetype(tocLength)))
        || document.doctype().name() != QLatin1String("PellixPackage")
        || document.documentElement().tagName() != QLatin1String("PellixPackage")) {
        why = "the table of contents does not parse";
        return false;
    }
    const QDomElement root = document.documentElement();
    const QDomElement versionElement = root.firstChildElement(QStringLiteral("Version"));
    package.version = versionElement.attribute(QStringLiteral("value"));
    package.flags = versionElement.attribute(QStringLiteral("flags"));
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString name = e.tagName();
        if (name.startsWith(QLatin1String("Attribute_")) && !package.attributes.count(name))
            package.attributes[name] = e.attribute(QStringLiteral("value"));
        if (name == QLatin1String("SourceFile")) {
            std::map<QString, QString> entry;
            const QDomNamedNodeMap all = e.attributes();
            for (int i = 0; i < all.count(); ++i)
                entry[all.item(i).nodeName()] = all.item(i).nodeValue();
            package.entries.push_back(entry);
        }
    }
    for (QDomElement e = document.documentElement().firstChildElement(QStringLiteral("SourceFile")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("SourceFile"))) {
        const QString tag = e.attribute(QStringLiteral("tag"));
        const qsizetype start = qsizetype(e.attribute(QStringLiteral("offset")).toLongLong());
        if (package.images.count(tag))
            continue;
        if (start < 16 || start + 24 > qsizetype(tocOffset) || plain.mid(start, 4) != "QCST") {
            why = "image " + tag.toStdString() + ": no stream header";
            return false;
        }
        const int64_t count = int32_t(uint32_t(be(plain, start + 4, 4)));
        const uint64_t storedLength = be(plain, start + 8, 8);
        const uint64_t total = be(plain, start + 16, 8);
        QByteArray image;
        qsizetype at = start + 24;
        for (int64_t i = 0; i < count; ++i) {
            if (at + 12 > start + qsizetype(storedLength) || be(plain, at, 4) != uint64_t(i)) {
                why = "image " + tag.toStdString() + ": chunk " + std::to_string(i) + " header";
                return false;
            }
            const qsizetype packed = qsizetype(be(plain, at + 4, 4));
            const uLongf expected = uLongf(be(plain, at + 8, 4));
            if (packed <= 4 || at + 12 + packed > start + qsizetype(storedLength)) {
                why = "image " + tag.toStdString() + ": chunk " + std::to_string(i) + " data";
                return false;
            }
            // The 4-byte length qCompress puts first, then the zlib stream.
            QByteArray out(qsizetype(expected), '\0');
            uLongf produced = expected;
            if (uncompress(reinterpret_cast<Bytef*>(out.data()), &produced,
                           reinterpret_cast<const Bytef*>(plain.constData() + at + 16), uLong(packed - 4))
                    != Z_OK
                || produced != expected || be(plain, at + 12, 4) != expected) {
                why = "image " + tag.toStdString() + ": chunk " + std::to_string(i) + " does not inflate";
                return false;
            }
            image += out;
            ++package.chunks;
            at += 12 + packed;
        }
        if (uint64_t(image.size()) != total || uint64_t(at - start) != (count ? storedLength : 24)) {
            why = "image " + tag.toStdString() + ": the stream header does not add up";
            return false;
        }
        package.images[tag] = image;
    }
    return true;
}

} // namespace independent
