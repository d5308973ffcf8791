#include "package/PackageFormat.h"

#include <algorithm>
#include <cstring>

#include <QXmlStreamReader>

namespace PackageFormat {

namespace {

// Whether no start tag of the text has more than `most` attributes, counted as the '=' signs
// inside the tag and outside its quoted values. Done on the characters, before any XML reader
// sees the text: Qt's stream reader compares each attribute of an element with every other one,
// so that a single element with a few hundred thousand attributes would cost minutes there.
// Comments, character data, processing instructions and the document type (with its internal
// subset) are skipped as XML skips them.
bool attributesWithin(QStringView text, int most)
{
    const qsizetype n = text.size();
    const auto startsAt = [&](qsizetype i, QLatin1StringView what) { return text.mid(i).startsWith(what); };
    // The index just past `end` from `from`, or n when it never comes.
    const auto past = [&](qsizetype from, QLatin1StringView end) {
        const qsizetype at = text.indexOf(end, from);
        return at < 0 ? n : at + end.size();
    };
    qsizetype i = 0;
    while (i < n) {
        if (text[i] != u'<') {
            ++i;
            continue;
        }
        if (startsAt(i, QLatin1StringView("<!--"))) {
            i = past(i + 4, QLatin1StringView("-->"));
        } else if (startsAt(i, QLatin1StringView("<![CDATA["))) {
            i = past(i + 9, QLatin1StringView("]]>"));
        } else if (startsAt(i, QLatin1StringView("<?"))) {
            i = past(i + 2, QLatin1StringView("?>"));
        } else if (startsAt(i, QLatin1StringView("<!"))) {
            // A declaration: up to its '>' outside quotes, comments and the internal subset.
            int depth = 0;
            char16_t quote = 0;
            for (i += 2; i < n; ++i) {
                const char16_t c = text[i].unicode();
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == u'"' || c == u'\'') {
                    quote = c;
                } else if (startsAt(i, QLatin1StringView("<!--"))) {
                    i = past(i + 4, QLatin1StringView("-->")) - 1;
                } else if (startsAt(i, QLatin1StringView("<?"))) {
                    i = past(i + 2, QLatin1StringView("?>")) - 1;
                } else if (c == u'[') {
                    ++depth;
                } else if (c == u']') {
                    --depth;
                } else if (c == u'>' && depth <= 0) {
                    break;
                }
            }
            ++i;
        } else {
            int attributes = 0;
            char16_t quote = 0;
            for (++i; i < n; ++i) {
                const char16_t c = text[i].unicode();
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == u'"' || c == u'\'') {
                    quote = c;
                } else if (c == u'=') {
                    if (++attributes > most)
                        return false;
                } else if (c == u'>') {
                    break;
                }
            }
            ++i;
        }
    }
    return true;
}

} // namespace

packageResult_t checkTocBounds(const QString& text)
{
    if (!attributesWithin(text, kMaxTocAttributes))
        return packageError_t::TocTooManyElements;
    // The document model costs hundreds of bytes a node and frees its tree by recursion: the
    // text is read as a stream first, which keeps one token at a time and stops at the first
    // bound passed, so that neither the nesting nor the size of a hostile text reaches it.
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(false);
    int depth = 0;
    int nodes = 0;
    const auto tooLong = [](QStringView value) { return value.size() > kMaxTocValueLength; };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (++depth > kMaxTocDepth)
                return packageError_t::TocTooDeep;
            const QXmlStreamAttributes attributes = reader.attributes();
            nodes += 1 + int(std::min<qsizetype>(attributes.size(), kMaxTocElements));
            if (nodes > kMaxTocElements)
                return packageError_t::TocTooManyElements;
            if (tooLong(reader.qualifiedName()))
                return packageError_t::TocValueTooLong;
            for (const QXmlStreamAttribute& attribute : attributes) {
                if (tooLong(attribute.qualifiedName()) || tooLong(attribute.value()))
                    return packageError_t::TocValueTooLong;
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            // The blanks between elements make no node of the document; their length counts.
            if (reader.isWhitespace()) {
                if (tooLong(reader.text()))
                    return packageError_t::TocValueTooLong;
                break;
            }
            [[fallthrough]];
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
        case QXmlStreamReader::EntityReference:
        case QXmlStreamReader::DTD:
            if (++nodes > kMaxTocElements)
                return packageError_t::TocTooManyElements;
            if (tooLong(reader.text()) || tooLong(reader.processingInstructionData()))
                return packageError_t::TocValueTooLong;
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        return packageError_t::TocNotXml;
    return packageError_t::None;
}

// The text ends at the first zero byte, or at the end of the span if there is none: the bytes 'a',
// 'b', 0, 'c' give "ab". Latin-1 maps every byte to one character, so decoding cannot fail.
QString tocText(std::span<const uint8_t> bytes)
{
    const void* zero = std::memchr(bytes.data(), 0, bytes.size());
    const size_t length = zero ? size_t(static_cast<const uint8_t*>(zero) - bytes.data()) : bytes.size();
    return QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()), qsizetype(length));
}

packageResult_t parseTableOfContents(std::span<const uint8_t> bytes, const QString& rootName,
                                     QDomDocument& document, QDomElement& root)
{
    if (bytes.size() > kMaxTocLength)
        return packageError_t::TocTooLarge;
    const QString text = tocText(bytes);
    if (const packageResult_t bounded = checkTocBounds(text); !bounded)
        return bounded;
    QDomDocument parsed;
    // Parsed from text, not bytes, so that an encoding declaration cannot change the reading.
    if (!parsed.setContent(text, false))
        return packageError_t::TocNotXml;
    if (parsed.doctype().name() != rootName)
        return packageError_t::DoctypeMismatch;
    QDomElement element = parsed.firstChildElement(rootName);
    if (element.isNull())
        return packageError_t::RootMissing;
    document = parsed;
    root = element;
    return packageError_t::None;
}

// Text that is not a whole decimal number, or does not fit, gives 0 and not an error: "12" gives
// 12, "12x" gives 0.
int decimalInt(const QString& text)
{
    return text.toInt();
}

long long decimalInt64(const QString& text)
{
    return text.toLongLong();
}

bool isXmlText(const QString& text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return false;
        if (c == 0xFFFE || c == 0xFFFF)
            return false;
        // A character above U+FFFF takes two units and both must be there: 0xD83D 0xDE00 passes,
        // and the extra increment steps over the second. A high half at the end of the text, or a
        // low half on its own, fails.
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= n || !QChar::isLowSurrogate(text[i + 1].unicode()))
                return false;
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

bool isPortableXmlName(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (QChar qc : name) {
        const char16_t c = qc.unicode();
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
                        || c == '.' || c == '_' || c == ':' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

namespace {

void appendEscaped(QString& out, const QString& value)
{
    for (QChar c : value) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        // Written as references so that attribute-value normalisation gives them back.
        case '\t': out += QLatin1String("&#x9;"); break;
        case '\n': out += QLatin1String("&#xa;"); break;
        case '\r': out += QLatin1String("&#xd;"); break;
        default: out += c;
        }
    }
}

} // namespace

// Element names, attribute names and the root name go out unescaped, so they must already be valid
// XML names. Elements and attributes keep the order of their vectors.
QByteArray serializeTableOfContents(const QString& rootName, const std::vector<tocElement_t>& elements)
{
    QString text;
    text += QLatin1String("<!DOCTYPE ") + rootName + QLatin1String(">\n");
    text += QLatin1Char('<') + rootName + QLatin1String(">\n");
    for (const tocElement_t& element : elements) {
        text += QLatin1String(" <") + element.name;
        for (const auto& [name, value] : element.attributes) {
            text += QLatin1Char(' ') + name + QLatin1String("=\"");
            appendEscaped(text, value);
            text += QLatin1Char('"');
        }
        text += QLatin1String("/>\n");
    }
    text += QLatin1String("</") + rootName + QLatin1String(">\n");
    return text.toUtf8();
}

// Numbers are written in base 10, the form decimalInt and decimalInt64 read.
tocElement_t sourceFileElement(const QString& tag, const QString& name, uint64_t offset,
                               uint64_t size, int version, int flags)
{
    return tocElement_t{QStringLiteral("SourceFile"),
                        {{QStringLiteral("tag"), tag},
                         {QStringLiteral("name"), name},
                         {QStringLiteral("offset"), QString::number(offset)},
                         {QStringLiteral("size"), QString::number(size)},
                         {QStringLiteral("version"), QString::number(version)},
                         {QStringLiteral("flags"), QString::number(flags)}}};
}

} // namespace PackageFormat
