#pragma once

// pellixctl's own sentences in the user's language. A sentence is written in English in the
// sources as Words::tr("..."), which lupdate finds (context "Words"), and is filled with say():
// the catalogues under :/i18n hold its German and French forms. Text from outside (a disk, a
// package, a file name) is made printable before it is filled in; a translated sentence itself
// is never escaped, so that its letters reach the terminal as they are.

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <QCoreApplication>
#include <QString>

namespace pellixctl {

class Words {
    Q_DECLARE_TR_FUNCTIONS(Words)
};

inline QString wordsArgument(const std::string& text)
{
    return QString::fromStdString(text);
}
inline QString wordsArgument(const char* text)
{
    return QString::fromUtf8(text);
}
template <class Number, std::enable_if_t<std::is_integral_v<Number> && !std::is_same_v<Number, bool>, int> = 0>
QString wordsArgument(Number number)
{
    return QString::number(number);
}

// `text` (a translated sentence) with %1, %2, ... replaced by `args` (UTF-8) in one pass, so that
// a "%2" inside an argument stays as it is; as UTF-8.
template <class... Args>
std::string say(const QString& text, const Args&... args)
{
    if constexpr (sizeof...(Args) == 0)
        return text.toStdString();
    else
        return text.arg(wordsArgument(args)...).toStdString();
}

// The characters `text` (UTF-8) shows, counted as code points, so that a label with umlauts or
// accents lines up like one without.
size_t characterCount(const std::string& text);
// `text` followed (padRight) or preceded (padLeft) by blanks up to `width` characters; as it is
// when it is as wide already.
std::string padRight(const std::string& text, size_t width);
std::string padLeft(const std::string& text, size_t width);
// A table's column widths: for each column the widest of `widths` (the least width, where given)
// and of every row's cell there, in characters.
std::vector<size_t> columnWidths(const std::vector<std::vector<std::string>>& rows, std::vector<size_t> widths = {});
// One row of such a table: its cells one blank apart, each but the table's last column padded
// to its width (a row may have fewer cells than the table has columns).
std::string alignedRow(const std::vector<std::string>& cells, const std::vector<size_t>& widths);

// The application object for the whole run, with the window's and pellixctl's catalogues of the
// user's language installed (none with `english`); none when one exists already.
std::unique_ptr<QCoreApplication> makeApplication(bool english = false);
// Whether `arguments` (argv without the program) ask for --json: such a run speaks English
// throughout, so that what scripts read is the same bytes in every language.
bool wantsJson(int count, char** arguments);

// The hint after a question and the answers that go on, in the user's language. English answers
// are always accepted besides the language's own, so that a habit or a script typed in English
// never turns into a refusal.
struct Answers {
    std::string hint;                  // "[y/N]" in English, "[j/N]" in German, "[o/N]" in French
    std::vector<std::string> accepted; // lower case
    // True for one of the accepted words, in any case, blanks around it ignored.
    bool accepts(const std::string& answer) const;
};
// Yes to the first question of an update or a reset (a refusal is the default).
Answers yesAnswers();
// OK to the second, the confirmation (Cancel is the default).
Answers okAnswers();

} // namespace pellixctl
