// Encoding and decoding of the key sorter's entries (sort_entry.h): numbers and dates become
// big-endian bytes that order as the values do.
#include "dbf/base/sort_entry.h"

#include <bit>
#include <cstring>

namespace sort_entry {
namespace {

// Turns keys and record numbers into byte strings and compares those strings. Numbers, dates and
// record numbers pass through one pair of big-endian helpers, while text is copied without its
// trailing blanks, which no decoder restores. The comparisons work on the encoded bytes alone, and
// the kind mark decides only whether the collation table applies.
constexpr std::uint64_t signBit = std::uint64_t(1) << 63;

void putBigEndian(std::uint64_t value, int bytes, std::uint8_t* out) {
    for (int i = bytes - 1; i >= 0; --i) {
        out[i] = static_cast<std::uint8_t>(value);
        value >>= 8;
    }
}

std::uint64_t getBigEndian(const std::uint8_t* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
    return value;
}

}  // namespace

int encodeText(std::string_view text, std::uint8_t* out) {
    size_t length = text.size();
    while (length > 0 && text[length - 1] == ' ') --length;
    // Blank or empty text encodes to length 0 and writes nothing. The length is not checked here,
    // so out must have room for the trimmed text.
    if (length > 0) std::memcpy(out, text.data(), length);
    return static_cast<int>(length);
}

int encodeNumber(double value, std::uint8_t* out) {
    if (value == 0.0) value = 0.0;  // folds negative zero into zero
    std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    // Worked in hex: 1.0 is 3FF0... and becomes BFF0...; -1.0 is BFF0... and becomes 400FFF...;
    // -2.0 is C000... and becomes 3FFFFF..., so the bytes order -2, -1, 1.
    bits = bits & signBit ? ~bits : bits | signBit;
    putBigEndian(bits, 8, out);
    return 8;
}

int encodeDate(std::int32_t julian, std::uint8_t* out) {
    putBigEndian(static_cast<std::uint32_t>(julian), 4, out);
    return 4;
}

double decodeNumber(const std::uint8_t* bytes) {
    std::uint64_t bits = getBigEndian(bytes, 8);
    // The stored top bit is the reverse of the sign: set means not negative, and only that bit is
    // cleared; otherwise all bits are inverted back.
    bits = bits & signBit ? bits & ~signBit : ~bits;
    return std::bit_cast<double>(bits);
}

std::int32_t decodeDate(const std::uint8_t* bytes) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(getBigEndian(bytes, 4)));
}

void putRecordNumber(std::int32_t recNo, std::uint8_t* out) {
    putBigEndian(static_cast<std::uint32_t>(recNo), recordBytes, out);
}

std::int32_t recordNumber(const std::uint8_t* bytes) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(getBigEndian(bytes, recordBytes)));
}

int compareKeys(std::uint8_t kind, const std::uint8_t* a, int lengthA, const std::uint8_t* b, int lengthB,
                const std::uint8_t* collation) {
    const int common = lengthA < lengthB ? lengthA : lengthB;
    if (kind == textKind && collation) {
        for (int i = 0; i < common; ++i) {
            // Different bytes of equal weight count as equal here, so two keys can tie without
            // being identical.
            if (const int d = int(collation[a[i]]) - int(collation[b[i]]); d != 0) return d;
        }
    } else if (common > 0) {
        if (const int d = std::memcmp(a, b, static_cast<size_t>(common)); d != 0) return d;
    }
    return lengthA - lengthB;
}

int compareEntries(std::uint8_t kind, const std::uint8_t* a, int lengthA, const std::uint8_t* b, int lengthB,
                   const std::uint8_t* collation) {
    // Both lengths include the record number, so each must be at least recordBytes.
    const int keyA = lengthA - recordBytes;
    const int keyB = lengthB - recordBytes;
    if (const int d = compareKeys(kind, a, keyA, b, keyB, collation); d != 0) return d;
    return std::memcmp(a + keyA, b + keyB, recordBytes);
}

}  // namespace sort_entry
