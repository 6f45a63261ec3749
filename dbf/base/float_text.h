#pragma once
// Numbers as locale text, with the engine settings' decimal separator and never the C locale.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Blanks, an optional sign, digits with at most one decimal separator, an optional exponent
// ("E", sign, digits), blanks. Throws platform::ConvertError for anything else.
double textToFloat(std::string_view text);

// The general form: at most 15 significant digits, fixed notation while the number has at most 15
// integral digits and is not below 0.0001, else d.dddE±x ("1E20", "1.5E-7").
std::string floatToText(double value);

// The integral part of a double as a signed 32-bit number, or nothing when it does not fit (or is NaN).
std::optional<std::int32_t> truncToInt32(double value);
