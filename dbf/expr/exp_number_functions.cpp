// The standard functions on numbers, and the number-to-text and text-to-number conversions.
#include "dbf/base/float_text.h"
#include "dbf/expr/exp_errors.h"
#include "dbf/expr/exp_function_args.h"
#include "dbf/expr/exp_handler.h"
#include "dbf/expr/exp_standard_functions.h"
#include "platform/convert_error.h"

#include <array>
#include <charconv>
#include <cmath>

namespace {

bool finishNumber(TdzExpValue& result, double value, std::uint8_t& type) {
    result.setNumber(value);
    type = exp_type::number;
    return true;
}

// Width used without a width argument: the link's StrWidth, where -1 takes the width the value
// carries (10 when it carries none); 10 without a link.
constexpr std::int32_t defaultStrWidth = 10;

std::int32_t implicitWidth(const TdzExpFunction& call, const TdzExpValue& value) {
    const TdzExpUserLink* link = call.OwnerHandler.Link;
    if (!link) {
        return defaultStrWidth;
    }
    if (link->StrWidth == -1) {
        return value.width > 0 ? value.width : defaultStrWidth;
    }
    return link->StrWidth;
}

// Longest fixed form of a double: 309 integral digits, sign, point and expTextLimit decimals.
using FixedBuffer = std::array<char, 320 + expTextLimit>;

}  // namespace

bool TdzUDFCeiling::Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) {
    return finishNumber(result, whole32(std::ceil(numberArgument(call, 0, result))), type);
}

bool TdzUDFFloor::Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) {
    return finishNumber(result, whole32(std::floor(numberArgument(call, 0, result))), type);
}

bool TdzUDFInt::Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) {
    const double whole = std::trunc(numberArgument(call, 0, result));
    return finishNumber(result, whole == 0 ? 0 : whole, type);
}

bool TdzUDFMod::Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) {
    const std::int32_t a = whole32(numberArgument(call, 0, result));
    const std::int32_t b = whole32(scratchNumber(call, 1, 0));
    if (b == 0) {
        raiseValueInvalid("number");
    }
    // b = -1 always leaves 0; the division itself would overflow for the smallest a.
    return finishNumber(result, b == -1 ? 0 : a % b, type);
}

bool TdzUDFStr::Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) {
    const double value = numberArgument(call, 0, result);
    const std::int32_t carried = implicitWidth(call, result);
    std::size_t width = 0;
    std::size_t decimals = 0;
    if (const std::optional<double> w = optionalNumber(call, 1, 0)) {
        width = textWidth(*w);
        if (const std::optional<double> d = optionalNumber(call, 2, 1)) {
            decimals = textWidth(*d);
        }
    } else {
        width = textWidth(carried);
    }
    FixedBuffer digits;
    // Zero prints without a sign, also when it came out of a negative computation.
    const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value == 0 ? 0.0 : value,
                                            std::chars_format::fixed, static_cast<int>(decimals));
    const std::size_t length = error == std::errc() ? static_cast<std::size_t>(end - digits.data()) : width + 1;
    if (length > width) {
        result.text.assign(width, '*');
    } else {
        result.text.assign(width - length, ' ').append(digits.data(), length);
    }
    type = exp_type::text;
    return true;
}

bool TdzUDFStrZero::Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) {
    TdzUDFStr::Execute(call, result, type);
    for (char& c : result.text) {
        if (c != ' ') {
            break;
        }
        c = '0';
    }
    return true;
}

bool TdzUDFVal::Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) {
    const std::string& text = textArgument(call, 0, result);
    double value = 0;
    if (!text.empty()) {
        try {
            value = textToFloat(text);
        } catch (const platform::ConvertError&) {
            value = 0;
        }
    }
    return finishNumber(result, value, type);
}
