#pragma once
// The NTX index file: one tag in pages of 1024 bytes; page numbers are byte offsets, the header is
// the page at offset 0. Pages are appended at the end and never freed. Numbers are little-endian.
//
// Header: signature (2 bytes; 6, or 7 with a FOR condition), change counter (2), root offset (4),
// 0 (4), item size (2; key length + 8), key length (2), decimals of a number key (2), maximum keys
// per page (2), half page (2), the key expression ending in a zero byte (256 at 22), unique flag (1 at
// 278), descending flag (1 at 279; written, never read), 0 (2), the FOR condition ending in a zero
// byte (742 at 282, only with signature 7).
// Root offset 0, or no header at all, is a file whose rebuild or page split did not finish: this
// engine refuses it on opening, and the header is written naming the root again once the tree is
// whole.
//
// Page: key count n (2 bytes, signed), then MaxKeys + 1 offsets (2 each) of the item slots within the
// page. An item is child offset (4; 0 in a leaf), record number (4), key (KeyLength bytes). Items
// 0 .. n-1 are the keys in order; in an interior page item n holds only the rightmost child. A page
// is a leaf when the child of item 0 is 0. Unlike a B+-tree every key, interior ones too, is a record.
//
// Keys are text of exactly KeyLength characters, padded with blanks: text as it is; dates as
// yyyymmdd ("00000000" for none); numbers in fixed notation right-aligned with zeros for blanks,
// and for a negative number each digit d becomes the character 44 - d, so that negatives sort first
// and larger magnitudes before smaller ones.

#include "dbf/base/byte_order.h"

#include <cstdint>
#include <cstring>

namespace ntx_format {

inline constexpr std::int32_t pageSize = 1024;
inline constexpr std::int32_t itemHead = 8;  // child and record number before the key

inline constexpr std::uint16_t signature = 6;
inline constexpr std::uint16_t signatureWithFor = 7;

inline constexpr int hSignature = 0;
inline constexpr int hChangeCount = 2;
inline constexpr int hRoot = 4;
inline constexpr int hItemSize = 12;
inline constexpr int hKeyLength = 14;
inline constexpr int hDecimals = 16;
inline constexpr int hMaxKeys = 18;
inline constexpr int hHalfPage = 20;
inline constexpr int hExpression = 22;
inline constexpr int hUnique = 278;
inline constexpr int hDescending = 279;
inline constexpr int hFor = 282;
inline constexpr std::int32_t maxExpressionLength = hUnique - hExpression - 1;  // 255
inline constexpr std::int32_t maxForLength = pageSize - hFor - 1;               // 741

inline constexpr int pCount = 0;
inline constexpr int pOffsets = 2;
inline constexpr int iChild = 0;
inline constexpr int iRecord = 4;
inline constexpr int iKey = 8;

inline constexpr std::int16_t dateKeyLength = 8;
inline constexpr char highTextKey = '\xFF';  // the key of the root's rightmost child in memory
inline constexpr std::int16_t lastChangeCount = 32767;

constexpr std::int16_t halfPageFor(std::int32_t keyLength) {
    return static_cast<std::int16_t>(((pageSize - 4) / (keyLength + itemHead + 2) - 1) / 2);
}

// Where item slot i of a freshly laid out page lies.
constexpr std::int32_t slotOffset(std::int32_t maxKeys, std::int32_t entrySize, std::int32_t i) {
    return 2 * maxKeys + 4 + i * entrySize;
}

// Empties a page and lays its item slots out in order behind the offset list.
inline void layOutPage(std::uint8_t* page, std::int32_t maxKeys, std::int32_t entrySize) {
    std::memset(page, 0, pageSize);
    for (std::int32_t i = 0; i <= maxKeys; ++i) {
        byte_order::putLe16(page + pOffsets + 2 * i, static_cast<std::uint16_t>(slotOffset(maxKeys, entrySize, i)));
    }
}

}  // namespace ntx_format
