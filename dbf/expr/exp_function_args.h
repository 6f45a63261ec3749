#pragma once
// How the standard functions take their arguments apart: numbers, counts and widths.

#include "dbf/expr/exp_nodes.h"

#include <cstdint>
#include <optional>
#include <string>

// A required text or number argument, evaluated into the result buffer.
std::string& textArgument(TdzExpFunction& call, int position, TdzExpValue& result);
double numberArgument(TdzExpFunction& call, int position, TdzExpValue& result);

// A required number argument evaluated into the call's own scratch area.
double scratchNumber(TdzExpFunction& call, int position, int scratch);

// An optional argument, used only when it is a number (type 4).
std::optional<double> optionalNumber(TdzExpFunction& call, int position, int scratch);

// The whole part of a count or position (truncated toward zero), held within [low, high].
std::int64_t clampedWhole(double value, std::int64_t low, std::int64_t high);

// The whole part of a width of a result text; negative widths and widths beyond expTextLimit
// are refused.
std::size_t textWidth(double value);

// The whole part as a signed 32-bit number; values outside that range are refused.
std::int32_t whole32(double value);
