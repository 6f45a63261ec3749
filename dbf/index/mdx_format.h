#pragma once
// The MDX index file: several tags in one file. Positions are block numbers in 512-byte units (block
// b starts at byte b × 512); every page (tag header or tree node) is one 1024-byte block. New pages
// are appended at the end; nothing is freed or reused until the file is rebuilt. Little-endian.
//
// Header area (2048 bytes): 2 (1 byte), date of the last change (3: year mod 100, month, day), the
// table's base name (9, NUL-terminated, at most 8 characters), 0 (7), block size in units (2) and in
// bytes (2), 1 (1), 48 (1), 32 (2), number of tags (2), 0 (2), next free block (4), 0 (8), date of
// creation (3), zeros up to 512. Then the tag table of 32-byte entries: entry 0 all zero but its
// byte 17 (1 when there is a tag), entries 1 .. 47 one per tag in name order: header block (4), name
// (13, NUL-terminated, at most 12 characters), number of the next entry (1; 0 in the last), 0 (1),
// 2 (1), key type 'C', 'N' or 'D' (1), zeros.
//
// Tag header (one block): root block (4), 0 (4), options (1: 0x10, +0x40 unique, +0x08 descending),
// key type (1), 0 (2), key length (2), keys per page (2), 0 (2), entry length (2), 0 (3), 0x40 when
// unique (1), the key expression (at 24, NUL-terminated, at most 220 characters), 1 with a FOR
// condition (at 245), 1 (246), first and last page of the tag's page chain (248, 252), the FOR
// expression (at 762, NUL-terminated, at most 261 characters).
// A tag header naming root block 0, or a file without its header area, is a file whose page split
// or rebuild did not finish: this engine refuses it on opening; the tag header is written naming
// the root again once the tree is whole, and a rebuild writes the header area last.
//
// Tree page: key count n (4), chain link (4: the page the tag allocated before this one), then
// entries of L = key length + 4 bytes rounded up to 4: link (4; record number in a leaf, child page
// in an interior page) and key. An interior page has n keys and n + 1 links (the last entry carries
// only its link); a page is interior exactly when the 4 bytes at 8 + n × L are not zero. Each
// interior key is the last key of its child; keys are in the tag's order (descending tags store
// them descending). Keys per page = (block size - 8) div L - 1, so one entry more always fits.
//
// Keys: text padded with blanks; dates the Julian day as an 8-byte double (the empty date 1.0E100);
// numbers 12 bytes of decimal digits: exponent e + 52 where the value is 0.d1d2... × 10^e (52 for
// zero), then 8 × (digit bytes used) + 1 (+ 0x80 when negative), then the digits two per byte,
// first digit in the high half; at most 16 significant digits and 15 after the point.

#include <cstdint>

namespace mdx_format {

inline constexpr std::int32_t unitBytes = 512;
inline constexpr std::uint16_t blockUnits = 2;
inline constexpr std::uint16_t blockBytes = 1024;
inline constexpr std::int32_t headerBytes = blockUnits * blockBytes;

inline constexpr int hVersion = 0;
inline constexpr std::uint8_t version = 2;
inline constexpr int hChanged = 1;
inline constexpr int hTableName = 4;
inline constexpr int tableNameLength = 8;
inline constexpr int tableNameField = 9;
inline constexpr int hBlockUnits = 20;
inline constexpr int hBlockBytes = 22;
inline constexpr int hByte24 = 24;
inline constexpr int hByte25 = 25;
inline constexpr int hTagEntryLength = 26;
inline constexpr int hTagCount = 28;
inline constexpr int hNextFree = 32;
inline constexpr int hCreated = 44;

inline constexpr int tagTable = 512;
inline constexpr int tagEntryBytes = 32;
inline constexpr int maxTags = (headerBytes - tagTable) / tagEntryBytes - 1;
inline constexpr int tHeaderBlock = 0;
inline constexpr int tName = 4;
inline constexpr int maxTagNameLength = 12;
inline constexpr int maxNewTagNameLength = 10;  // what other readers take whole
inline constexpr int tNext = 17;
inline constexpr int tByte19 = 19;
inline constexpr int tKeyType = 20;

inline constexpr int thRoot = 0;
inline constexpr int thOptions = 8;
inline constexpr std::uint8_t optionAlways = 0x10;
inline constexpr std::uint8_t optionUnique = 0x40;
inline constexpr std::uint8_t optionDescending = 0x08;
inline constexpr int thKeyType = 9;
inline constexpr int thKeyLength = 12;
inline constexpr int thMaxKeys = 14;
inline constexpr int thEntrySize = 18;
inline constexpr int thUnique = 23;
inline constexpr int thKeyExpression = 24;
inline constexpr int maxKeyExpressionLength = 220;
inline constexpr int thHasFor = 245;
inline constexpr int thByte246 = 246;
inline constexpr int thFirstPage = 248;
inline constexpr int thLastPage = 252;
inline constexpr int thForExpression = 762;
inline constexpr int maxForExpressionLength = blockBytes - thForExpression - 1;

inline constexpr int pCount = 0;
inline constexpr int pChain = 4;
inline constexpr int pEntries = 8;
inline constexpr int linkBytes = 4;

inline constexpr std::int16_t numberKeyLength = 12;
inline constexpr std::int16_t dateKeyLength = 8;
inline constexpr double emptyDateKey = 1.0E100;

// Entry length L of a key length.
constexpr std::uint16_t entrySizeFor(std::int32_t keyLength) {
    return static_cast<std::uint16_t>((keyLength + linkBytes + 3) / 4 * 4);
}
// Keys per page; below 1 when the entry does not fit a page twice.
constexpr std::int32_t maxKeysFor(std::int32_t pageBytes, std::int32_t entrySize) {
    return (pageBytes - pEntries) / entrySize - 1;
}

// A number key in the file's 12-byte decimal form; false for a value it cannot hold (not finite, or
// 1e203 and beyond in magnitude, past the exponent byte's reach).
bool NumberToBCD(double value, std::uint8_t* disk);
// A number key between the file's form and the form the tree compares: byte 0 is 1 for a negative
// value and 2 otherwise, then the exponent byte and the digit bytes, all inverted for a negative
// value, so the 12 bytes order as unsigned bytes the way the values do. Zero, whose file form
// shares its exponent byte with the values from 0.1 up to 1, has the exponent byte 0 here, below
// every positive value.
void NumberKeyFromDisk(const std::uint8_t* disk, std::uint8_t* memory);
void NumberKeyToDisk(const std::uint8_t* memory, std::uint8_t* disk);

}  // namespace mdx_format
