#include <gtest/gtest.h>

#include <string>

#include "printable.h"

namespace {

TEST(PrintableText, EscapesWhatCouldDriveATerminal)
{
    struct Case {
        std::string text;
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

} // namespace
