#pragma once
// TdzExpValue is the result buffer of the expression language: one node's value, tagged by the
// expression type code that travels beside it. Its text keeps its capacity, so a tree evaluated once
// per record stops allocating after the first record.

#include <cstdint>
#include <string>

// Expression type codes; 4 to 7 count as numeric.
namespace exp_type {
inline constexpr std::uint8_t none = 0;
inline constexpr std::uint8_t noValue = 1;
inline constexpr std::uint8_t any = 2;
inline constexpr std::uint8_t text = 3;
inline constexpr std::uint8_t number = 4;
inline constexpr std::uint8_t date = 6;
inline constexpr std::uint8_t boolean = 8;
inline constexpr std::uint8_t fieldReference = 9;

constexpr bool isNumeric(std::uint8_t type) { return type >= 4 && type <= 7; }
}  // namespace exp_type

// Longest text a value may hold inside an expression, and the longest result of a whole key or
// condition delivered through TdzExpHandler::EvaluateVariant.
inline constexpr std::size_t expTextLimit = 4095;
inline constexpr std::size_t expResultLimit = 255;

// The empty date of the expression functions.
inline constexpr double expEmptyDate = 1.0E100;

struct TdzExpValue {
    // Type 3.
    std::string text;
    // Types 4 and 6 (a date is its Julian day).
    double number = 0;
    // Display width carried behind a number (a numeric table field's width, 7 for RECNO); 0 for none.
    std::int32_t width = 0;
    // Type 8.
    bool boolean = false;
    // Type 9: the table and the field number of a field that has no value form.
    const void* fieldTable = nullptr;
    std::int32_t fieldNumber = 0;

    void setNumber(double value) {
        number = value;
        width = 0;
    }
};
