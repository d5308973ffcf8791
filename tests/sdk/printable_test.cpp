/*
 * Runs two escaping functions over tables of input and expected text. Both turn control bytes into
 * \xNN and double a backslash, so the output stays unambiguous. They differ above 0x7F:
 * printableText escapes those bytes, while printableUtf8Text keeps well-formed letters and
 * symbols.
 */
#include <gtest/gtest.h>

#include <string>

#include "sdk/printable.h"

namespace {

TEST(PrintableText, EscapesWhatCouldDriveATerminal)
{
    struct Case {
        std::string text;
        // Extra characters to escape for this case: with a quote here, "hi" in quotes becomes
        // \x22hi\x22.
        const char* alsoEscaped;
        std::string shown;
    } cases[] = {
        {"Office NAS", "", "Office NAS"},
        {"", "", ""},
        {std::string("a\x1b[2Jb\n", 7), "", "a\\x1b[2Jb\\x0a"},
        {std::string("nul\0end", 7), "", "nul\\x00end"},
        {"caf\xc3\xa9", "", "caf\\xc3\\xa9"},
        {"back\\slash", "", "back\\\\slash"},
        {"\x7f~", "", "\\x7f~"},
        {"say \"hi\"", "\"", "say \\x22hi\\x22"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VarnoSDK::printableText(c.text, c.alsoEscaped), c.shown) << c.shown;
}

TEST(PrintableUtf8Text, LetsLettersOfAnyLanguageThroughAndEscapesControls)
{
    struct Case {
        // Some literals are split after a hex escape, since "\x9b31m" would read the 3 and 1 as
        // further hex digits.
        std::string text;
        std::string shown;
    } cases[] = {
        {"Office NAS", "Office NAS"},
        {"Vorgang abgeschlossen: \xc3\xbc\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "Vorgang abgeschlossen: \xc3\xbc\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {std::string("a\x1b[2Jb\n", 7), "a\\x1b[2Jb\\x0a"},
        {"back\\slash", "back\\\\slash"},
        {"csi \xc2\x9b" "31m", "csi \\xc2\\x9b31m"},               // U+009B, a C1 control
        {"rtl \xe2\x80\xae" "gnp.exe", "rtl \\xe2\\x80\\xaegnp.exe"}, // U+202E override
        {"lone \xc3", "lone \\xc3"},                                // cut short
        {"bad \xc3\x28", "bad \\xc3("},                              // not a continuation
        {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
        {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
        {"\x7f~", "\\x7f~"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VarnoSDK::printableUtf8Text(c.text), c.shown) << c.shown;
}

} // namespace
