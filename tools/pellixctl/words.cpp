#include "pellixctl/words.h"

#include <algorithm>
#include <string_view>

#include <QTranslator>

#include "updater/core/Translations.h"

namespace pellixctl {

// The workers talk through queued signals, which need an application object's event loop, and
// the catalogues are installed on it; it lives for the run only, so that it is gone before the
// process's static objects go.
std::unique_ptr<QCoreApplication> makeApplication(bool english)
{
    static int argc = 1;
    static char name[] = "pellixctl";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance())
        return nullptr;
    auto application = std::make_unique<QCoreApplication>(argc, argv);
    if (english)
        return application;
    // The window's questions, status texts and result words, then pellixctl's own sentences.
    const QString language = installTranslations(*application);
    if (!language.isEmpty()) {
        auto* own = new QTranslator(application.get());
        if (own->load(QStringLiteral(":/i18n/pellixctl_%1.qm").arg(language)))
            application->installTranslator(own);
        else
            delete own;
    }
    return application;
}

size_t characterCount(const std::string& text)
{
    size_t count = 0;
    for (const char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

std::string padRight(const std::string& text, size_t width)
{
    const size_t shown = characterCount(text);
    return shown >= width ? text : text + std::string(width - shown, ' ');
}

std::string padLeft(const std::string& text, size_t width)
{
    const size_t shown = characterCount(text);
    return shown >= width ? text : std::string(width - shown, ' ') + text;
}

std::vector<size_t> columnWidths(const std::vector<std::vector<std::string>>& rows, std::vector<size_t> widths)
{
    for (const std::vector<std::string>& row : rows) {
        if (widths.size() < row.size())
            widths.resize(row.size(), 0);
        for (size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], characterCount(row[c]));
    }
    return widths;
}

std::string alignedRow(const std::vector<std::string>& cells, const std::vector<size_t>& widths)
{
    std::string text;
    for (size_t c = 0; c < cells.size(); ++c) {
        if (c > 0)
            text += ' ';
        text += c + 1 < widths.size() ? padRight(cells[c], widths[c]) : cells[c];
    }
    return text;
}

// The JSON's values (a status text, an outcome, a verb, a signature's reason) are the same
// sentences the terminal shows: rather than keep an English twin of each, a run with --json says
// everything in English. Every argument is looked at, up to a "--": a global option may stand
// anywhere before the command's own.
bool wantsJson(int count, char** arguments)
{
    for (int i = 0; i < count; ++i) {
        const std::string_view argument = arguments[i] ? arguments[i] : "";
        if (argument == "--")
            break;
        if (argument == "--json")
            return true;
    }
    return false;
}

namespace {

Answers answers(const QString& hint, std::vector<std::string> english, const QString& translated)
{
    Answers result{hint.toStdString(), std::move(english)};
    for (const QString& word : translated.split(QLatin1Char('|'), Qt::SkipEmptyParts))
        result.accepted.push_back(word.trimmed().toLower().toStdString());
    return result;
}

} // namespace

bool Answers::accepts(const std::string& answer) const
{
    const std::string word = QString::fromStdString(answer).trimmed().toLower().toStdString();
    return !word.empty() && std::find(accepted.begin(), accepted.end(), word) != accepted.end();
}

Answers yesAnswers()
{
    return answers(Words::tr("[y/N]", "the hint after a yes-or-no question: the letter for yes, N for no (the default)"),
                   {"y", "yes"},
                   Words::tr("y|yes", "the answers that mean yes, lower case, separated by |"));
}

Answers okAnswers()
{
    return answers(Words::tr("[ok/Cancel]", "the hint after the confirmation: the window's OK and Cancel buttons"),
                   {"ok", "o", "y", "yes"},
                   Words::tr("ok|y|yes", "the answers that mean OK (go on), lower case, separated by |"));
}

} // namespace pellixctl
