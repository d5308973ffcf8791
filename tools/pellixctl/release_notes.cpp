/*
 * Prepares a package's release notes for output: put in order by the user's interface languages,
 * then given as a JSON object keyed by language or as indented text. JSON takes the note's text as
 * it is, while the text form passes each line through printable first.
 */
#include "pellixctl/release_notes.h"

#include <QLocale>

#include "package/cQPackage.h"
#include "pellixctl/output.h"
#include "pellixctl/words.h"

namespace pellixctl {

std::vector<ReleaseNotes::releaseNote_t> notesForUser(const cQPackage& package)
{
    return ReleaseNotes::inReadingOrder(package.GetReleaseNotes(), QLocale::system().uiLanguages());
}

nlohmann::ordered_json notesJson(const std::vector<ReleaseNotes::releaseNote_t>& notes)
{
    // Made an object at once, so that no notes give {} and not null.
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    // Should two notes share a language, the later text replaces the earlier one.
    for (const ReleaseNotes::releaseNote_t& note : notes)
        out[note.language.isEmpty() ? std::string(kDefaultNotesKey) : note.language.toStdString()] = note.text.toStdString();
    return out;
}

std::vector<std::string> printableLines(const QString& text)
{
    std::vector<std::string> lines;
    const QStringList parts = text.split(QLatin1Char('\n'));
    // "a\r\nb\n" splits into "a\r", "b" and "", and gives the lines "a" and "b". An empty text is
    // a single part and gives one empty line.
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QString line = parts[i];
        // A last line break ends the text; it starts no empty line of its own.
        if (i + 1 == parts.size() && line.isEmpty() && i > 0)
            break;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        lines.push_back(printable(line.toStdString()));
    }
    return lines;
}

void printNotes(std::FILE* out, const std::vector<ReleaseNotes::releaseNote_t>& notes, const std::string& indent)
{
    for (const ReleaseNotes::releaseNote_t& note : notes) {
        const std::string language = note.language.isEmpty()
                                         ? say(Words::tr("default", "release notes: the notes in no particular language"))
                                         : note.language.toStdString();
        std::fprintf(out, "%s%s:\n", indent.c_str(), language.c_str());
        for (const std::string& line : printableLines(note.text))
            std::fprintf(out, "%s  %s\n", indent.c_str(), line.c_str());
    }
}

} // namespace pellixctl
