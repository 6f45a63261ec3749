// Compares generated calls of the standard functions with Debian's xbase64 library, an independent
// implementation of the same functions. Where the two differ by design (STRZERO of negatives, VAL,
// DESCEND, dates, non-ASCII case, trailing blanks in LEN and RIGHT) the last test shows both sides
// and this engine keeps its own rules; xbase64 has no ALLTRIM, which is compared with its
// LTRIM(RTRIM(x)).
#include "tests/dbf/expr/exp_test_link.h"

#include <gtest/gtest.h>

#include <xbase64/xbase64.h>

#include <random>
#include <string>

namespace {

class CrossCheck : public ::testing::Test {
protected:
    // Letters and blanks only, so that the texts need no quoting in either language.
    std::string randomText(std::size_t maxLength, bool blanks = true) {
        const std::string_view alphabet = blanks ? "ABCab  XYZ" : "ABCabXYZ";
        std::uniform_int_distribution<std::size_t> length(0, maxLength);
        std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
        std::string text(length(random_), ' ');
        for (char& c : text) {
            c = alphabet[pick(random_)];
        }
        return text;
    }
    int randomInt(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    static std::string quoted(const std::string& text) { return "'" + text + "'"; }
    std::string ours(const std::string& expression) { return outcomeOf(nullptr, expression); }

    std::mt19937 random_{5};
    xbXBase xbase_;
    xbExpn theirs_{&xbase_};
};

constexpr int casesPerFunction = 40;

TEST_F(CrossCheck, CuttingAndSearchingTextsAgree) {
    for (int i = 0; i < casesPerFunction; ++i) {
        const std::string s = randomText(12);
        const int length = static_cast<int>(s.size());
        const int n = randomInt(0, length + 2);
        EXPECT_EQ(ours("LEFT(" + quoted(s) + ", " + std::to_string(n) + ")"),
                  "text:" + std::string(theirs_.LEFT(s.c_str(), n)))
            << s << " " << n;
        // Without trailing blanks, which xbase64's RIGHT and LEN pass over.
        const std::string word = randomText(10, false);
        const int m = randomInt(0, static_cast<int>(word.size()) + 2);
        EXPECT_EQ(ours("RIGHT(" + quoted(word) + ", " + std::to_string(m) + ")"),
                  "text:" + std::string(theirs_.RIGHT(word.c_str(), m)))
            << word << " " << m;
        if (length > 0) {
            const int start = randomInt(1, length);
            const int count = randomInt(1, length - start + 3);
            EXPECT_EQ(ours("SUBSTR(" + quoted(s) + ", " + std::to_string(start) + ", " + std::to_string(count) + ")"),
                      "text:" + std::string(theirs_.SUBSTR(s.c_str(), start, count)))
                << s << " " << start << " " << count;
        }
        const std::string haystack = randomText(12, false);
        const std::string needle =
            haystack.empty() || i % 3 == 0
                ? randomText(2, false)
                : haystack.substr(randomInt(0, static_cast<int>(haystack.size()) - 1), randomInt(1, 3));
        if (!needle.empty()) {
            EXPECT_EQ(ours("AT(" + quoted(needle) + ", " + quoted(haystack) + ")"),
                      "number:" + std::to_string(theirs_.AT(needle.c_str(), haystack.c_str())))
                << needle << " in " << haystack;
        }
        EXPECT_EQ(ours("LEN(" + quoted(word) + ")"), "number:" + std::to_string(theirs_.LEN(word.c_str()))) << word;
    }
}

TEST_F(CrossCheck, TrimmingFillingAndCharacterCodesAgree) {
    for (int i = 0; i < casesPerFunction; ++i) {
        const std::string s = "  " + randomText(8) + "  ";
        EXPECT_EQ(ours("TRIM(" + quoted(s) + ")"), "text:" + std::string(theirs_.TRIM(s.c_str()))) << s;
        EXPECT_EQ(ours("RTRIM(" + quoted(s) + ")"), "text:" + std::string(theirs_.RTRIM(s.c_str()))) << s;
        EXPECT_EQ(ours("LTRIM(" + quoted(s) + ")"), "text:" + std::string(theirs_.LTRIM(s.c_str()))) << s;
        const std::string rtrimmed = theirs_.RTRIM(s.c_str());
        EXPECT_EQ(ours("ALLTRIM(" + quoted(s) + ")"), "text:" + std::string(theirs_.LTRIM(rtrimmed.c_str()))) << s;
        const int n = randomInt(0, 30);
        EXPECT_EQ(ours("SPACE(" + std::to_string(n) + ")"), "text:" + std::string(theirs_.SPACE(n))) << n;
        const std::string word = randomText(5, false);
        EXPECT_EQ(ours("ASC(" + quoted(word) + ")"), "number:" + std::to_string(theirs_.ASC(word.c_str()))) << word;
    }
    for (int code = 1; code < 128; ++code) {
        const std::string mine = ours("CHR(" + std::to_string(code) + ")");
        ASSERT_EQ(mine.size(), 6u) << code;
        EXPECT_EQ(mine.back(), theirs_.CHR(code)[0]) << code;
    }
}

TEST_F(CrossCheck, DatesAsStoredTextAndNumbersAsFixedTextAgree) {
    for (int i = 0; i < casesPerFunction; ++i) {
        char date[9];
        std::snprintf(date, sizeof date, "%04d%02d%02d", randomInt(1, 9999), randomInt(1, 12), randomInt(1, 28));
        EXPECT_EQ(ours("DTOS(CTOD('" + std::string(date) + "'))"), "text:" + std::string(theirs_.DTOS(date))) << date;
    }
    for (int i = 0; i < 5 * casesPerFunction; ++i) {
        const int width = randomInt(1, 18);
        const int decimals = randomInt(0, std::min(6, width));
        const double value = std::uniform_real_distribution<double>(-1e6, 1e6)(random_) / std::pow(10, randomInt(0, 5));
        char literal[64];
        std::snprintf(literal, sizeof literal, "%.17g", value);
        const std::string call =
            "STR(" + std::string(literal) + ", " + std::to_string(width) + ", " + std::to_string(decimals) + ")";
        EXPECT_EQ(ours(call), "text:" + std::string(theirs_.STR(value, width, decimals))) << call;
    }
}

TEST_F(CrossCheck, DifferencesByDesign) {
    // STRZERO fills the blanks before the minus sign with zeros.
    EXPECT_EQ(ours("STRZERO(-5, 5)"), "text:000-5");
    EXPECT_EQ(std::string(theirs_.STRZERO(-5.0, 5, 0)), "   -5");
    // VAL reads the fraction; xbase64 gives a whole number.
    EXPECT_EQ(ours("VAL('3.5')"), "number:3.5");
    EXPECT_NE(theirs_.VAL("3.5"), 3);
    // DESCEND maps b to 256 - b, xbase64 to 255 - b.
    EXPECT_EQ(ours("ASC(DESCEND('A'))"), "number:191");
    EXPECT_EQ(static_cast<unsigned char>(theirs_.DESCEND("A")[0]), 190);
    // Case mapping covers the Cyrillic letters of 1251.
    EXPECT_EQ(ours("UPPER('abcя')"), "text:ABCЯ");
    EXPECT_EQ(std::string(theirs_.UPPER("abc\xff")), "ABC\xff");
    // Dates: DOW counts from 1 for Sunday; DTOC shows a four-digit year.
    EXPECT_EQ(ours("DOW(CTOD('19991231'))"), "number:6");
    EXPECT_EQ(theirs_.DOW("19991231"), 5);
    EXPECT_EQ(ours("DTOC(CTOD('19991231'))"), "text:12/31/1999");
    EXPECT_EQ(std::string(theirs_.DTOC("19991231")), "12/31/99");
    // Trailing blanks count.
    EXPECT_EQ(ours("LEN('AB  ')"), "number:4");
    EXPECT_EQ(theirs_.LEN("AB  "), 2);
    EXPECT_EQ(ours("RIGHT('AB  ', 2)"), "text:  ");
    EXPECT_NE(std::string(theirs_.RIGHT("AB  ", 2)), "  ");
}

}  // namespace
