// The numbers of N and F fields: fixed-point text with halves rounded away from zero, and reading
// decimals after a point only.
#include "dbf/table/field_number.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct FormatCase {
    double value;
    int decimals;
    std::string text;
};

TEST(FieldNumber, FixedPointRoundsHalvesAwayFromZero) {
    const std::vector<FormatCase> cases = {
        {3.14159, 2, "3.14"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {0.125, 2, "0.13"},
        {0, 2, "0.00"},
        {0, 0, "0"},
        {12, 0, "12"},
        {-0.004, 2, "0.00"},
        {0.005, 2, "0.01"},
        {9.995, 2, "9.99"},
        {9.9996, 3, "10.000"},
        {999.5, 0, "1000"},
        {0.4, 0, "0"},
        {0.6, 0, "1"},
        {1234567890, 0, "1234567890"},
        {1e-20, 3, "0.000"},
        {1.5e15, 1, "1500000000000000.0"},
        {-123.456, 1, "-123.5"},
        {0.05, 1, "0.1"},
        // 0.95 is held as 0.949999...: the half lies below the cut
        {0.95, 1, "0.9"},
        // Whole numbers, with and without decimals; a negative zero has no sign
        {-7, 2, "-7.00"},
        {5, 3, "5.000"},
        {-0.0, 1, "0.0"},
        {-42, 0, "-42"},
        {999999999999999, 0, "999999999999999"},
        {-999999999999999, 2, "-999999999999999.00"},
    };
    for (const FormatCase& c : cases) {
        EXPECT_EQ(field_number::formatFixed(c.value, c.decimals), c.text) << c.value << " with " << c.decimals;
    }
}

TEST(FieldNumber, ParsesPointDecimalsOnly) {
    const std::vector<std::pair<std::string, std::optional<double>>> cases = {
        {"12.5", 12.5},
        {"   7", 7.0},
        {"-3", -3.0},
        {"+4.25", 4.25},
        {".5", 0.5},
        {"1e3", 1000.0},
        {"12,5", std::nullopt},
        {"abc", std::nullopt},
        {"1.2.3", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"-", std::nullopt},
        {"5 6", std::nullopt},
        // Whole numbers up to the longest exact one taken digit by digit, and beyond it.
        {"007", 7.0},
        {"-0", -0.0},
        {"999999999999999", 999999999999999.0},
        {"12345678901234567", 12345678901234567.0},
        {"98765432109876543210", 98765432109876543210.0},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(field_number::parse(text), value) << '"' << text << '"';
    }
}

}  // namespace
