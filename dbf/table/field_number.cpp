// Numbers to and from the text of N and F fields (field_number.h).
#include "dbf/table/field_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace field_number {

std::string formatFixed(double value, int decimals) {
    // Whole numbers, the most frequent by far, need no decimal expansion: below 10^15 each one is
    // held exactly and its digits are the integer's.
    if (decimals >= 0 && std::fabs(value) < 1e15 && value == std::trunc(value)) {
        const auto whole = static_cast<long long>(value);
        std::string text = std::to_string(whole);
        if (decimals > 0) text.append(1, '.').append(static_cast<std::size_t>(decimals), '0');
        return text;
    }
    std::string digits;  // significant digits of |value|, first one at 10^exponent
    int exponent = 0;
    if (value != 0 && std::isfinite(value)) {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%.17e", std::fabs(value));
        for (const char* p = buffer; *p != 'e'; ++p) {
            if (*p != '.') digits += *p;
        }
        exponent = std::atoi(std::strchr(buffer, 'e') + 1);
    }
    // Keep the digits down to 10^-decimals and round on the first one dropped.
    const int keep = exponent + 1 + decimals;
    std::string kept;
    if (keep > 0) {
        kept = digits.substr(0, static_cast<std::size_t>(std::min<int>(keep, static_cast<int>(digits.size()))));
        kept.append(static_cast<std::size_t>(keep) - kept.size(), '0');
        if (static_cast<std::size_t>(keep) < digits.size() && digits[static_cast<std::size_t>(keep)] >= '5') {
            int i = keep - 1;
            while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9') kept[static_cast<std::size_t>(i--)] = '0';
            if (i >= 0) {
                ++kept[static_cast<std::size_t>(i)];
            } else {
                kept.insert(kept.begin(), '1');
                ++exponent;
            }
        }
    } else if (keep == 0 && !digits.empty() && digits[0] >= '5') {
        kept = "1";
    }
    // kept now holds the value in units of 10^-decimals.
    if (kept.size() < static_cast<std::size_t>(decimals) + 1) {
        kept.insert(0, static_cast<std::size_t>(decimals) + 1 - kept.size(), '0');
    }
    std::string text = kept.substr(0, kept.size() - static_cast<std::size_t>(decimals));
    if (decimals > 0) text += "." + kept.substr(kept.size() - static_cast<std::size_t>(decimals));
    const bool zero = kept.find_first_not_of('0') == std::string::npos;
    if (value < 0 && !zero) text.insert(text.begin(), '-');
    return text;
}

std::optional<double> parse(std::string_view text) {
    std::size_t at = text.find_first_not_of(' ');
    if (at == std::string_view::npos) return std::nullopt;
    text.remove_prefix(at);
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // from_chars would also take "inf" and "nan", which are no field numbers.
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '.')) {
        return std::nullopt;
    }
    // Whole numbers, as most fields and every memo block number hold, need no general conversion;
    // up to 15 digits they are exact in a double.
    if (text.size() <= 15 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        std::int64_t whole = 0;
        for (const char digit : text) whole = whole * 10 + (digit - '0');
        const auto value = static_cast<double>(whole);
        return negative ? -value : value;
    }
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return negative ? -value : value;
}

}  // namespace field_number
