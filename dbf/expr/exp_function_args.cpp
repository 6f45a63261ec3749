// Taking apart the arguments of the standard functions (exp_function_args.h).
#include "dbf/expr/exp_function_args.h"

#include "dbf/base/float_text.h"
#include "dbf/expr/exp_errors.h"

#include <cmath>

std::string& textArgument(TdzExpFunction& call, int position, TdzExpValue& result) {
    std::uint8_t type = exp_type::none;
    return FetchArgument(call, position, result, type, exp_type::text).text;
}

double numberArgument(TdzExpFunction& call, int position, TdzExpValue& result) {
    std::uint8_t type = exp_type::none;
    return FetchArgument(call, position, result, type, exp_type::number).number;
}

double scratchNumber(TdzExpFunction& call, int position, int scratch) {
    return numberArgument(call, position, call.scratch[scratch]);
}

std::optional<double> optionalNumber(TdzExpFunction& call, int position, int scratch) {
    std::uint8_t type = exp_type::none;
    const TdzExpValue& value = FetchArgument(call, position, call.scratch[scratch], type, exp_type::any);
    return type == exp_type::number ? std::optional<double>(value.number) : std::nullopt;
}

std::int64_t clampedWhole(double value, std::int64_t low, std::int64_t high) {
    const double whole = std::trunc(value);
    if (!(whole > static_cast<double>(low))) {
        return low;
    }
    if (whole >= static_cast<double>(high)) {
        return high;
    }
    return static_cast<std::int64_t>(whole);
}

std::size_t textWidth(double value) {
    const double whole = std::trunc(value);
    if (!(whole >= 0 && whole <= static_cast<double>(expTextLimit))) {
        raiseValueInvalid("number");
    }
    return static_cast<std::size_t>(whole);
}

std::int32_t whole32(double value) {
    const std::optional<std::int32_t> whole = truncToInt32(value);
    if (!whole) {
        raiseValueInvalid("number");
    }
    return *whole;
}
