#pragma once
// The byte form in which the key sorter holds a key and its record number, and the one order that
// its tree, its runs and its merge agree on.
//
// Entry: the encoded key, then the record number as four bytes, most significant first. Kind marks
// (never 0): 16 binary, 32 text, 48 number, 64 date. Encoded keys:
//   text   - the bytes without trailing blanks;
//   number - the eight bytes of the double, most significant first, with the sign bit set when the
//            sign is clear and every bit inverted when it is set, so the bytes order as the numbers
//            do; negative zero is stored as zero;
//   date   - the signed 32-bit Julian day, most significant byte first;
//   binary - the bytes as they are.
// Order: key bytes (text through the collation table, when there is one), a key before every longer
// key it begins, then the record number.

#include <cstdint>
#include <string_view>

namespace sort_entry {

inline constexpr std::uint8_t binaryKind = 16;
inline constexpr std::uint8_t textKind = 32;
inline constexpr std::uint8_t numberKind = 48;
inline constexpr std::uint8_t dateKind = 64;

inline constexpr int recordBytes = 4;
inline constexpr int maxKeyLength = 240;
inline constexpr int maxEntryLength = maxKeyLength + recordBytes;

int encodeText(std::string_view text, std::uint8_t* out);
int encodeNumber(double value, std::uint8_t* out);
int encodeDate(std::int32_t julian, std::uint8_t* out);
double decodeNumber(const std::uint8_t* bytes);
std::int32_t decodeDate(const std::uint8_t* bytes);

void putRecordNumber(std::int32_t recNo, std::uint8_t* out);
std::int32_t recordNumber(const std::uint8_t* bytes);

// Ascending order of two keys without their record numbers: negative, 0 or positive.
int compareKeys(std::uint8_t kind, const std::uint8_t* a, int lengthA, const std::uint8_t* b, int lengthB,
                const std::uint8_t* collation);

// Ascending order of two whole entries (key, then record number).
int compareEntries(std::uint8_t kind, const std::uint8_t* a, int lengthA, const std::uint8_t* b, int lengthB,
                   const std::uint8_t* collation);

}  // namespace sort_entry
