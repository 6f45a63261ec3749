// The MDX number keys (mdx_format.h): doubles to and from the binary-coded decimal form of the
// file.
#include "dbf/index/mdx_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace mdx_format {

namespace {

constexpr int keyBytes = numberKeyLength;
constexpr int digitBytes = keyBytes - 2;
constexpr int maxDigits = 16;  // in eight of the ten digit bytes
constexpr int maxDecimals = 15;
constexpr int exponentBias = 52;
constexpr std::uint8_t negativeMark = 0x80;

// The decimal digits of the magnitude, rounded to what a key holds, and the exponent e of
// 0.d1d2... × 10^e; no digits for zero.
void decimalDigits(double magnitude, std::string& digits, int& exponent) {
    digits.clear();
    exponent = 0;
    if (magnitude == 0) return;
    char text[400];
    std::snprintf(text, sizeof text, "%.*e", maxDigits - 1, magnitude);
    int leading = std::atoi(std::strchr(text, 'e') + 1);
    // No more than maxDecimals digits after the point.
    const int significant = std::min(maxDigits, maxDecimals + 1 + leading);
    if (significant >= 1) {
        std::snprintf(text, sizeof text, "%.*e", significant - 1, magnitude);
        leading = std::atoi(std::strchr(text, 'e') + 1);
        for (const char* c = text; *c != 'e'; ++c) {
            if (*c >= '0' && *c <= '9') digits += *c;
        }
    } else {
        // Below the last decimal place: either its one unit or nothing.
        std::snprintf(text, sizeof text, "%.*f", maxDecimals, magnitude);
        if (text[std::strlen(text) - 1] == '1') digits.push_back('1');
        leading = -maxDecimals;
    }
    digits.erase(digits.find_last_not_of('0') + 1);
    exponent = leading + 1;
}

}  // namespace

bool NumberToBCD(double value, std::uint8_t* disk) {
    std::memset(disk, 0, keyBytes);
    if (!std::isfinite(value)) return false;
    const bool negative = value < 0;
    std::string digits;
    int exponent = 0;
    decimalDigits(std::fabs(value), digits, exponent);
    if (digits.empty()) {
        disk[0] = exponentBias;
        disk[1] = 1;
        return true;
    }
    if (exponent + exponentBias > 255) return false;
    disk[0] = static_cast<std::uint8_t>(exponent + exponentBias);
    const int used = static_cast<int>(digits.size() + 1) / 2;
    disk[1] = static_cast<std::uint8_t>(8 * used + 1 + (negative ? negativeMark : 0));
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const auto digit = static_cast<std::uint8_t>(digits[i] - '0');
        disk[2 + i / 2] |= static_cast<std::uint8_t>(i % 2 == 0 ? digit << 4 : digit);
    }
    return true;
}

void NumberKeyFromDisk(const std::uint8_t* disk, std::uint8_t* memory) {
    const bool zero = std::all_of(disk + 2, disk + keyBytes, [](std::uint8_t b) { return b == 0; });
    const bool negative = !zero && (disk[1] & negativeMark) != 0;
    memory[0] = negative ? 1 : 2;
    memory[1] = zero ? 0 : disk[0];
    std::memcpy(memory + 2, disk + 2, digitBytes);
    if (negative) {
        for (int i = 1; i < keyBytes; ++i) memory[i] = static_cast<std::uint8_t>(~memory[i]);
    }
}

void NumberKeyToDisk(const std::uint8_t* memory, std::uint8_t* disk) {
    std::memcpy(disk, memory, keyBytes);
    const bool negative = memory[0] == 1;
    if (negative) {
        for (int i = 1; i < keyBytes; ++i) disk[i] = static_cast<std::uint8_t>(~disk[i]);
    }
    int used = digitBytes;
    while (used > 0 && disk[1 + used] == 0) --used;
    if (used == 0) {
        std::memset(disk, 0, keyBytes);
        disk[0] = exponentBias;
        disk[1] = 1;
        return;
    }
    disk[0] = disk[1];
    disk[1] = static_cast<std::uint8_t>(8 * used + 1 + (negative ? negativeMark : 0));
}

}  // namespace mdx_format
