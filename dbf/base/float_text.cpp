// Numbers to and from locale text (float_text.h). Reading rebuilds the text with "." for
// std::from_chars, so the C locale never takes part.
#include "dbf/base/float_text.h"

#include "dbf/base/engine_settings.h"
#include "platform/convert_error.h"

#include <charconv>
#include <cmath>

namespace {

// Converts between doubles and text that uses the decimal separator of engineSettings, which is
// read anew on each call. textToFloat checks the syntax itself while it builds a plain copy with
// ".", and leaves only the arithmetic to std::from_chars. floatToText goes the other way: it
// rounds to 15 digits in scientific form, then lays out those digits by the exponent. Its "NAN"
// and "INF" results are not accepted back by textToFloat. truncToInt32 is independent of both.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void notAFloat(std::string_view text) {
    throw platform::ConvertError("'" + std::string(text) + "' is not a valid floating point value");
}

}  // namespace

double textToFloat(std::string_view text) {
    const char separator = engineSettings().decimalSeparator;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    // Rebuilt with '.' for from_chars, which takes no leading '+'.
    std::string plain;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') {
            plain += '-';
        }
        ++i;
    }
    // Counts digits on both sides of the separator, so "5." and ".5" pass while a lone separator
    // or sign is refused.
    std::size_t digits = 0;
    for (; i < text.size() && isDigit(text[i]); ++i, ++digits) {
        plain += text[i];
    }
    if (i < text.size() && text[i] == separator) {
        plain += '.';
        for (++i; i < text.size() && isDigit(text[i]); ++i, ++digits) {
            plain += text[i];
        }
    }
    if (digits == 0) {
        notAFloat(text);
    }
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        plain += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            plain += text[i++];
        }
        std::size_t exponentDigits = 0;
        for (; i < text.size() && isDigit(text[i]); ++i, ++exponentDigits) {
            plain += text[i];
        }
        // Checked here because from_chars would read "1e" as 1 and stop before the "e".
        if (exponentDigits == 0) {
            notAFloat(text);
        }
    }
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    if (i != text.size()) {
        notAFloat(text);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // Catches values the syntax check lets through but a double cannot hold, such as "1E400".
    if (error != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value)) {
        notAFloat(text);
    }
    return value;
}

std::string floatToText(double value) {
    if (std::isnan(value)) {
        return "NAN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-INF" : "INF";
    }
    // Negative zero compares equal too, so it is written without a sign.
    if (value == 0) {
        return "0";
    }
    // 15 significant digits, rounded: "d.ddddddddddddddde±xx".
    char buffer[32];
    // Rounding happens before the layout is chosen, so a carry is already in the exponent:
    // 9.999999999999999 becomes 1.00000000000000e+01 and is written as "10".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    const std::string_view scientific(buffer, result.ptr - buffer);
    const std::size_t e = scientific.find('e');
    const bool negative = scientific[0] == '-';
    std::string digits;
    for (char c : scientific.substr(0, e)) {
        if (isDigit(c)) {
            digits += c;
        }
    }
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    std::string_view exponentText = scientific.substr(e + 1);
    // from_chars refuses a leading "+" but takes "-".
    if (exponentText[0] == '+') {
        exponentText.remove_prefix(1);
    }
    int exponent = 0;
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    const char separator = engineSettings().decimalSeparator;

    std::string text = negative ? "-" : "";
    // An exponent of 15 means 16 integral digits, one more than the digits kept.
    if (exponent >= 15 || exponent < -4) {
        text += digits[0];
        if (digits.size() > 1) {
            text += separator;
            text.append(digits, 1);
        }
        text += 'E';
        text += std::to_string(exponent);
    } else if (exponent < 0) {
        text += '0';
        text += separator;
        // For 0.00123 the digits are "123" and the exponent is -3, so two zeros follow the
        // separator.
        text.append(-exponent - 1, '0');
        text += digits;
    } else {
        // 1200 has digits "12" and exponent 3: four integral places, hence two zeros appended.
        // 12.5 has digits "125" and exponent 1, so the separator goes after the second digit.
        const std::size_t integral = exponent + 1;
        if (digits.size() <= integral) {
            text += digits;
            text.append(integral - digits.size(), '0');
        } else {
            text.append(digits, 0, integral);
            text += separator;
            text.append(digits, integral);
        }
    }
    return text;
}

std::optional<std::int32_t> truncToInt32(double value) {
    const double integral = std::trunc(value);
    // Written as a negated range test so that NaN, which fails every comparison, is refused too.
    // Testing the truncated value lets 2147483647.9 pass as 2147483647; the cast below is
    // undefined outside this range.
    if (!(integral >= -2147483648.0 && integral <= 2147483647.0)) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(integral);
}
