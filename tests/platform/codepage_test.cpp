// The code pages: known characters, round trips of every byte, unmappable and malformed input, the
// fixed case mapping and UTF-8 validity.
#include "platform/codepage.h"

#include <gtest/gtest.h>

using namespace platform;

// Checks the conversions between UTF-8 and the single-byte Cyrillic pages 1251 and 866, then the
// case mapping and the UTF-8 check. The direct conversions between the two pages must agree with
// the route through UTF-8. Fixed byte tables pin the mapping itself, since a round trip alone
// would also pass with two equally wrong tables.
TEST(CodePage, RussianTextRoundTripsThroughBothCodePages) {
    const std::string text = "Сенсомоторная реакция: Ёё, №1";
    const std::string ansi = utf8ToCp1251(text);
    const std::string oem = utf8ToCp866(text);
    EXPECT_EQ(ansi.size(), oem.size());
    EXPECT_EQ(cp1251ToUtf8(ansi), text);
    EXPECT_EQ(cp866ToUtf8(oem), text);
    EXPECT_EQ(oemToAnsi(oem), ansi);
    EXPECT_EQ(ansiToOem(ansi), oem);
}

TEST(CodePage, KnownBytes) {
    struct Case {
        unsigned char byte;
        char16_t cp1251, cp866;
    } cases[] = {
        {0x41, u'A', u'A'}, {0x80, u'Ђ', u'А'}, {0x98, u'\u0098', u'Ш'}, {0xA8, u'Ё', u'и'},
        {0xB9, u'№', u'╣'}, {0xC0, u'А', u'└'}, {0xF0, u'р', u'Ё'},      {0xFF, u'я', u'\u00A0'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp1251ToUnicode(c.byte), c.cp1251) << int(c.byte);
        EXPECT_EQ(cp866ToUnicode(c.byte), c.cp866) << int(c.byte);
    }
}

TEST(CodePage, EveryByteOf1251RoundTripsIncludingTheUnassignedOne) {
    for (int b = 0; b < 256; ++b) {
        // The explicit length keeps byte 0 as a one-character string.
        const std::string one(1, char(b));
        EXPECT_EQ(utf8ToCp1251(cp1251ToUtf8(one)), one) << b;
        EXPECT_EQ(utf8ToCp866(cp866ToUtf8(one)), one) << b;
    }
}

TEST(CodePage, UnmappableAndMalformedInputBecomesQuestionMark) {
    EXPECT_EQ(utf8ToCp1251("a\u4E2Db"), "a?b");
    EXPECT_EQ(utf8ToCp866("€"), "?");
    EXPECT_EQ(utf8ToCp1251("x\xC3"), "x?");     // truncated sequence at the end
    // Each malformed byte gives its own mark, whereas the valid three-byte character above gives
    // only one.
    EXPECT_EQ(utf8ToCp1251("\xC0\xAF"), "??");  // overlong encoding
}

TEST(CodePage, CaseMappingIsFixed1251) {
    // Page 1251 has no ß, so it reaches the mapping as a question mark on both sides.
    EXPECT_EQ(cp1251UpperText(utf8ToCp1251("abc абвгд ёїі µß")), utf8ToCp1251("ABC АБВГД ЁЇІ µß"));
    EXPECT_EQ(cp1251LowerText(utf8ToCp1251("XYZ ЭЮЯ Ё Ў")), utf8ToCp1251("xyz эюя ё ў"));
    for (int b = 0; b < 128; ++b) {
        const char c = char(b);
        const char expected = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
        EXPECT_EQ(cp1251Upper(static_cast<unsigned char>(b)), static_cast<unsigned char>(expected));
    }
}

TEST(CodePage, Utf8Validity) {
    EXPECT_TRUE(isValidUtf8("Порт COM1"));
    EXPECT_TRUE(isValidUtf8("\xEF\xBF\xBD"));
    // In 1251 the text starts with CF EE: CF announces a two-byte sequence, but EE is no
    // continuation byte.
    EXPECT_FALSE(isValidUtf8(utf8ToCp1251("Порт")));
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));  // a surrogate
}
