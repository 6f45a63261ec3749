#pragma once
// The NDX index file: one tag in blocks of 512 bytes; block n lies at byte n × 512, block 0 is the
// header, every other block a page. Blocks are never freed or reused. Numbers are little-endian.
//
// Header: root block (4 bytes), next block to allocate (4), 0 (4), key length (2; 8 for number and
// date keys), entries per page (2), key type (2; 1 number or date, 0 text), entry size (2), 0 (3),
// unique flag (1), the key expression ending in a zero byte (at 24, at most 487 characters).
// Root block 0, or no header at all, is a file whose rebuild or page split did not finish: this
// engine refuses it on opening, and the header is written naming the root again once the tree is
// whole.
//
// Page: key count n (4 bytes; written as 16 bits, read as a signed 16-bit number), then the entries
// of EntrySize bytes each: child block (4; 0 in a leaf), record number (4; 0 in an interior page),
// key (KeyLength bytes). A page is a leaf when the child of entry 0 is 0. A leaf holds n entries;
// an interior page n keys with their children and a last child without a key, each key the highest
// key below its child.
//
// Keys: text padded with blanks; numbers an 8-byte IEEE double (a 12-byte key has 4 more zero bytes);
// dates the Julian day as a double, an empty date as 1.0E100 so it sorts after every real date.

#include <cstdint>

namespace ndx_format {

inline constexpr std::int32_t blockSize = 512;
inline constexpr std::int32_t pageEntryBytes = 504;  // where entries may lie in a page
inline constexpr std::int32_t entryHead = 8;         // child and record number before the key

inline constexpr int hRoot = 0;
inline constexpr int hNextBlock = 4;
inline constexpr int hKeyLength = 12;
inline constexpr int hMaxKeys = 14;
inline constexpr int hKeyType = 16;
inline constexpr int hEntrySize = 18;
inline constexpr int hUnique = 23;
inline constexpr int hExpression = 24;
inline constexpr std::int32_t maxExpressionLength = blockSize - hExpression - 1;

inline constexpr int pCount = 0;
inline constexpr int pEntries = 4;
inline constexpr int eChild = 0;
inline constexpr int eRecord = 4;
inline constexpr int eKey = 8;

// Key lengths of number and date keys at creation; a file opened later says 8 for both.
inline constexpr std::int16_t numberKeyLength = 12;
inline constexpr std::int16_t dateKeyLength = 8;
inline constexpr std::int16_t storedNumericKeyLength = 8;

// The empty date of a date key, and the keys that stand for the keyless last child in memory.
inline constexpr double emptyDateKey = 1.0E100;
inline constexpr double highNumericKey = 1.7E308;
inline constexpr char highTextKey = '\xFF';

// EntrySize: key and head rounded up to 4 bytes.
constexpr std::uint16_t entrySizeFor(std::int32_t keyLength) {
    return static_cast<std::uint16_t>((keyLength + entryHead + 3) / 4 * 4);
}

}  // namespace ndx_format
