#pragma once

// Release notes carried in a package: what a release changes, in a few languages, for the
// user to read before agreeing to an update.
//
// Stored in the table of contents as elements of their own, after every other element:
//
//   <ReleaseNotes lang="de" text="..."/>     notes in one language
//   <ReleaseNotes text="..."/>               the default notes (no "lang")
//
// "text" holds the notes' UTF-8 bytes; tab, line feed and carriage return are written as
// character references so that they read back. Readers of the format find every element they
// know by its name and pass over the others, so a package with notes reads exactly as the same
// package without them. The reader takes the table of contents one byte per character: each
// character of "text" is one byte of the UTF-8 text, which bounds the notes by the same
// per-value bound as every other value (PackageFormat::kMaxTocValueLength). The notes are in
// the table of contents, so a signature over the package's bytes covers them.

#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "package/PackageFormat.h"

namespace ReleaseNotes {

// The element and its attributes.
inline const QString kElement = QStringLiteral("ReleaseNotes");
inline const QString kLanguageAttribute = QStringLiteral("lang");
inline const QString kTextAttribute = QStringLiteral("text");

// The most bytes of UTF-8 text in one language: one table-of-contents value's worth.
constexpr qsizetype kMaxNoteBytes = PackageFormat::kMaxTocValueLength;
// The most languages in one package, the default included. Even escaped at worst (six bytes a
// character), that many notes stay within the table of contents' own bound.
constexpr int kMaxNotes = 8;
static_assert(qsizetype(kMaxNotes) * 6 * kMaxNoteBytes < qsizetype(PackageFormat::kMaxTocLength));

// Notes in one language; `language` empty for the default notes.
struct releaseNote_t {
    QString language;
    QString text;
    bool operator==(const releaseNote_t&) const = default;
};

// A language as the notes are stored under: two or three lower-case ASCII letters ("de",
// "fr", "deu"), optionally "_" and a two-letter upper-case region ("pt_BR").
bool isLanguage(const QString& language);

// Why a text cannot be stored as notes.
enum class noteTextError_t : int {
    None = 0,
    NotUtf8,     // not well-formed UTF-8
    Unstorable,  // characters XML cannot carry (controls other than tab, line feed, carriage return)
    TooLong,     // more than kMaxNoteBytes bytes
    Empty,       // no text at all
};
noteTextError_t checkText(const QByteArray& utf8);

// The notes of a table of contents as a reader takes them (`root` its root element), in
// document order. An element is passed over when its language is not one (isLanguage), when
// an earlier element has the same language (the first wins), when its text is not the UTF-8
// the writer stores (characters beyond one byte, malformed UTF-8, more than kMaxNoteBytes) or
// is empty, and once kMaxNotes have been taken.
std::vector<releaseNote_t> readNotes(const QDomElement& root);

// The notes in the order a reader with these interface languages ("de-DE", "fr", as
// QLocale::uiLanguages gives them, most wanted first) should see them: for each of the user's
// languages, the notes in exactly it, then in its base language, then in another region of
// it; then the default notes; then the rest as stored.
std::vector<releaseNote_t> inReadingOrder(std::vector<releaseNote_t> notes, const QStringList& uiLanguages);

// The notes a reader with these interface languages reads first; an empty text when the
// package has none.
releaseNote_t forReader(const std::vector<releaseNote_t>& notes, const QStringList& uiLanguages);

} // namespace ReleaseNotes
