// The engine's file-name helpers, padding, trimming, upper-casing and comparing of fixed texts.
#include "dbf/base/text_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds the helpers literal paths and texts and checks the exact results, with no state shared
// between the tests. Padding, trimming and upper-casing change their argument in place, so there
// the same text runs through several calls. The tables of cases print their input with a failed
// check, which names the row.
TEST(TextHelpers, FileNames) {
    struct Case {
        std::string path;
        std::string baseName;
        std::string withDefault;  // AddDefaultExt(path, ".DBF")
    };
    // A dot starts an extension only after the last separator, so "db.old\\REACT" still gets
    // ".DBF". A final dot counts as an extension already, and "REACT." stays as it is.
    const std::vector<Case> cases = {
        {"C:\\DB\\REACT.DBF", "REACT", "C:\\DB\\REACT.DBF"},
        {"A.B.NDX", "A.B", "A.B.NDX"},
        {"/data/DBase/React", "React", "/data/DBase/React.DBF"},
        {"/data/v1.2/React", "React", "/data/v1.2/React.DBF"},
        {"db.old\\REACT", "REACT", "db.old\\REACT.DBF"},
        {"REACT.", "REACT", "REACT."},
        {"", "", ".DBF"},
        {"/data/", "", "/data/.DBF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileBaseName(c.path), c.baseName) << c.path;
        EXPECT_EQ(AddDefaultExt(c.path, ".DBF"), c.withDefault) << c.path;
    }
}

TEST(TextHelpers, PadTrimUpper) {
    std::string text = "AB";
    PadPChar(text, '*', 5);
    EXPECT_EQ(text, "AB***");
    // A width below the present length does not cut: the text keeps its five characters.
    PadPChar(text, '*', 2);
    EXPECT_EQ(text, "AB***");

    text = "  A B  ";
    TrimPChar(text);
    EXPECT_EQ(text, "  A B");
    text = "   ";
    TrimPChar(text);
    EXPECT_EQ(text, "");

    // Only n bytes change, Cyrillic of code page 1251 included ("абв" and "ё").
    char bytes[] = "ab\xE0\xE1\xE2\xB8z";
    // Six bytes reach up to \xB8, so the final z stays small. The capitals lie 0x20 below the
    // first three Cyrillic letters but 0x10 below \xB8, so one fixed offset would not do.
    UpperPChar(bytes, 6);
    EXPECT_EQ(std::string(bytes), "AB\xC0\xC1\xC2\xA8z");
}

TEST(TextHelpers, Compare) {
    struct Case {
        const char* a;
        const char* b;
        int exact;   // sign of ComparePChar
        int noCase;  // sign of ComparePCharNoCase
    };
    // Ignoring case folds a-z upwards: "[" (0x5B) is below "a" (0x61) but above "A" (0x41). Only
    // Latin letters are folded, so \xE0 stays greater than \xC0.
    const std::vector<Case> cases = {
        {"abc", "abc", 0, 0}, {"abc", "ABC", 1, 0}, {"ab", "abc", -1, -1},  {"abd", "ABC", 1, 1}, {"", "", 0, 0},
        {"", "a", -1, -1},    {"\xE0", "a", 1, 1},  {"\xE0", "\xC0", 1, 1}, {"[", "a", -1, 1},    {"Z", "a", -1, 1},
    };
    // Reduces a result to -1, 0 or 1, as the cases fix its sign and not its size.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(ComparePChar(c.a, c.b)), c.exact) << c.a << " " << c.b;
        EXPECT_EQ(sign(ComparePCharNoCase(c.a, c.b)), c.noCase) << c.a << " " << c.b;
    }
}

}  // namespace
