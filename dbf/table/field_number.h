#pragma once
// Numbers as the text of N and F fields: "." is the decimal point whatever the locale.

#include <optional>
#include <string>
#include <string_view>

namespace field_number {

// Fixed point with the given decimals (no point when 0). The last decimal is settled on the value's
// decimal expansion to 18 significant digits, halves away from zero; no sign on a zero result.
std::string formatFixed(double value, int decimals);

// Leading blanks, an optional sign, digits with at most one ".", an optional exponent; nothing else.
std::optional<double> parse(std::string_view text);

}  // namespace field_number
