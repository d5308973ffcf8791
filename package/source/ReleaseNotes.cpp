/*
 * Judges, reads and orders release notes written in several languages. Text for a note passes
 * checkText, while readNotes takes stored notes out of XML; both use one strict UTF-8 decoder,
 * whose null result means failure. inReadingOrder puts the notes in the order of the reader's
 * languages, and forReader takes the first of them. Languages are compared as exact strings, so
 * interface language names are normalised before they are matched.
 */
#include "package/ReleaseNotes.h"

#include <QDomElement>
#include <QStringDecoder>

namespace ReleaseNotes {

namespace {

bool isLower(char16_t c)
{
    return c >= 'a' && c <= 'z';
}

bool isUpper(char16_t c)
{
    return c >= 'A' && c <= 'Z';
}

// The UTF-8 text of `bytes`, or a null string when they are not well-formed UTF-8.
QString decodeStrict(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end an error instead of keeping it for a next
    // call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return QString();
    // Null is kept for failure, so a valid empty result must come back empty but not null.
    return text.isNull() ? QString(QLatin1String("")) : text;
}

// "de_DE" from "de-DE", "de_de" or "de_DE.UTF-8"; the language alone when there is no region.
QString normalised(const QString& uiLanguage)
{
    QString language = uiLanguage.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    language.replace(QLatin1Char('-'), QLatin1Char('_'));
    const QString base = language.section(QLatin1Char('_'), 0, 0).toLower();
    const QString region = language.section(QLatin1Char('_'), 1, 1).toUpper();
    return region.isEmpty() ? base : base + QLatin1Char('_') + region;
}

QString baseOf(const QString& language)
{
    return language.section(QLatin1Char('_'), 0, 0);
}

} // namespace

bool isLanguage(const QString& language)
{
    const qsizetype n = language.size();
    qsizetype letters = 0;
    while (letters < n && isLower(language[letters].unicode()))
        ++letters;
    if (letters < 2 || letters > 3)
        return false;
    if (letters == n)
        return true;
    // The length test comes first and guards the indexing: "de_DE" has 2 letters and length 2 + 3.
    // "de_de" is refused.
    return n == letters + 3 && language[letters] == QLatin1Char('_') && isUpper(language[letters + 1].unicode())
           && isUpper(language[letters + 2].unicode());
}

noteTextError_t checkText(const QByteArray& utf8)
{
    if (utf8.isEmpty())
        return noteTextError_t::Empty;
    if (utf8.size() > kMaxNoteBytes)
        return noteTextError_t::TooLong;
    const QString text = decodeStrict(utf8);
    if (text.isNull())
        return noteTextError_t::NotUtf8;
    if (!PackageFormat::isXmlText(text))
        return noteTextError_t::Unstorable;
    return noteTextError_t::None;
}

std::vector<releaseNote_t> readNotes(const QDomElement& root)
{
    std::vector<releaseNote_t> notes;
    // The limit counts accepted notes; skipped elements don't use it up.
    for (QDomElement e = root.firstChildElement(kElement); !e.isNull() && int(notes.size()) < kMaxNotes;
         e = e.nextSiblingElement(kElement)) {
        const QString language = e.attribute(kLanguageAttribute);
        // A missing attribute gives a note without a language, but one that is present and empty
        // is refused.
        if (e.hasAttribute(kLanguageAttribute) && !isLanguage(language))
            continue;
        bool repeated = false;
        // The first accepted note for a language wins; one refused earlier doesn't block a later
        // one.
        for (const releaseNote_t& note : notes)
            repeated = repeated || note.language == language;
        if (repeated)
            continue;
        // Each character is one byte of the stored UTF-8 (the table of contents is read one
        // byte per character); a character beyond a byte was not written by the writer.
        const QString stored = e.attribute(kTextAttribute);
        if (stored.isEmpty() || stored.size() > kMaxNoteBytes)
            continue;
        bool bytes = true;
        for (QChar c : stored)
            bytes = bytes && c.unicode() <= 0xFF;
        if (!bytes)
            continue;
        // Turns characters back into bytes: U+00C3 U+00A9 becomes C3 A9, which decodes to "é".
        const QString text = decodeStrict(stored.toLatin1());
        if (text.isNull())
            continue;
        notes.push_back(releaseNote_t{language, text});
    }
    return notes;
}

std::vector<releaseNote_t> inReadingOrder(std::vector<releaseNote_t> notes, const QStringList& uiLanguages)
{
    std::vector<releaseNote_t> ordered;
    // Moves matches over in their existing order and erases them, so later, looser passes see only
    // what is left.
    const auto take = [&](auto matches) {
        for (auto it = notes.begin(); it != notes.end();) {
            if (matches(*it)) {
                ordered.push_back(std::move(*it));
                it = notes.erase(it);
            } else {
                ++it;
            }
        }
    };
    // For "de-AT", notes en, none, de_DE, de come out as de, de_DE, none, en.
    for (const QString& entry : uiLanguages) {
        const QString wanted = normalised(entry);
        const QString base = baseOf(wanted);
        if (!isLanguage(base))
            continue; // "C", "*" and the like name no language
        take([&](const releaseNote_t& n) { return !n.language.isEmpty() && n.language == wanted; });
        take([&](const releaseNote_t& n) { return !n.language.isEmpty() && n.language == base; });
        take([&](const releaseNote_t& n) { return !n.language.isEmpty() && baseOf(n.language) == base; });
    }
    take([](const releaseNote_t& n) { return n.language.isEmpty(); });
    take([](const releaseNote_t&) { return true; });
    return ordered;
}

releaseNote_t forReader(const std::vector<releaseNote_t>& notes, const QStringList& uiLanguages)
{
    std::vector<releaseNote_t> ordered = inReadingOrder(notes, uiLanguages);
    return ordered.empty() ? releaseNote_t() : ordered.front();
}

} // namespace ReleaseNotes
