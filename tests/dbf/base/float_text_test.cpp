// Numbers as locale text: reading, writing in general form, and truncating to 32 bits.
#include "dbf/base/float_text.h"
#include "platform/convert_error.h"
#include "tests/dbf/base/engine_settings_scope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

TEST(FloatText, ReadsLocaleNumbers) {
    // The comma is the decimal separator here and the period only separates dates, which is why
    // "12.5" is among the refused texts below.
    EngineSettingsScope locale("dd.MM.yyyy", '.', ',');
    // Surrounding blanks are skipped, and digits may be missing on one side of the separator but
    // not on both. The comparison is exact, so reading must give the same double as the literal.
    const std::vector<std::pair<std::string, double>> good = {
        {"0", 0},  {"12", 12},    {"-12,5", -12.5},  {"+3", 3},       {"  7,25  ", 7.25}, {",5", 0.5},
        {"5,", 5}, {"1E3", 1000}, {"1,5e-2", 0.015}, {"-2E+2", -200}, {"00012", 12},      {"1e308", 1e308},
    };
    for (const auto& [text, value] : good) {
        EXPECT_EQ(textToFloat(text), value) << text;
    }
    for (const std::string text :
         {"", "  ", "12.5", ",", "-", "1E", "1e+", "1 2", "12a", "--1", "1e400", "NAN", "INF", "0x10", "1,2,3"}) {
        EXPECT_THROW(textToFloat(text), platform::ConvertError) << '"' << text << '"';
    }
}

TEST(FloatText, ReadIsIndependentOfSeparatorSetting) {
    // Date and decimal separator are the same character here; the period must still read as the
    // decimal one.
    EngineSettingsScope locale("dd.MM.yyyy", '.', '.');
    EXPECT_EQ(textToFloat("12.5"), 12.5);
    EXPECT_THROW(textToFloat("12,5"), platform::ConvertError);
}

TEST(FloatText, WritesGeneralForm) {
    EngineSettingsScope locale("dd.MM.yyyy", '.', ',');
    // At most 15 significant digits are written, without trailing zeros. The exponent form starts
    // below 0.0001 and at 1e15. Rounding comes first: 9999999999999999 has 16 digits, rounds up
    // and is written 1E16.
    const std::vector<std::pair<double, std::string>> cases = {
        {0, "0"},
        {-0.0, "0"},
        {1, "1"},
        {-12.5, "-12,5"},
        {0.1, "0,1"},
        {1.0 / 3, "0,333333333333333"},
        {2.0 / 3, "0,666666666666667"},
        {0.0001, "0,0001"},
        {0.00001, "1E-5"},
        {1.5e-7, "1,5E-7"},
        {123456789012345, "123456789012345"},
        {999999999999999, "999999999999999"},
        {1e15, "1E15"},
        {1e20, "1E20"},
        {123456789012345678.0, "1,23456789012346E17"},
        {-2.5e-300, "-2,5E-300"},
        {1e308, "1E308"},
        {9999999999999999.0, "1E16"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(floatToText(value), text) << value;
    }
}

TEST(FloatText, TruncatesIntoInt32OnlyWhenInRange) {
    // The fraction is dropped toward zero before the range is checked, so 2147483647.9 still fits
    // while 2147483648.0 does not. Converting an out-of-range double directly would be undefined
    // behaviour in C++, hence the empty result.
    const std::vector<std::pair<double, std::optional<std::int32_t>>> cases = {
        {0.9, 0},
        {-0.9, 0},
        {-7.5, -7},
        {2147483647.9, 2147483647},
        {-2147483648.9, -2147483648},
        {2147483648.0, std::nullopt},
        {-2147483649.0, std::nullopt},
        {1e300, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {-std::numeric_limits<double>::infinity(), std::nullopt},
    };
    for (const auto& [value, result] : cases) {
        EXPECT_EQ(truncToInt32(value), result) << value;
    }
}

}  // namespace
