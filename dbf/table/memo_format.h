#pragma once
// The three memo file formats. Block 0 is the header in all of them; 0 in a memo field means no memo.
//
// dBASE III ".DBT": blocks of 512. Header: next free block (4, LE), kept (4), table base name (8,
// zero-padded). A memo: its data, then 1A 1A, zeros to the block boundary; with a password the data
// is preceded by its length (4, LE, not enciphered).
// dBASE IV ".DBT": header: first free run (4, LE), 0 (4), base name (8), kept (4), block size (4, LE).
// A memo: FF FF 08 00, length with these 8 bytes (4, LE), data, zeros to the block boundary. A free
// run starts with the next run's first block (4, LE) and its length in blocks (4, LE); the chain ends
// at a next-run number not below the file's block count.
// FoxPro ".FPT": header: next free block (4, BE), kept (2), block size (2, BE). A memo: type (4, BE;
// 1 text, 0 also read), data length (4, BE), data, zeros to the block boundary.

#include <cstdint>

namespace memo_format {

inline constexpr std::int32_t headImageSize = 32;
inline constexpr std::int32_t db3BlockSize = 512;
inline constexpr std::int32_t db3MaxLength = 65519;
inline constexpr std::uint8_t db3EndMark = 0x1A;
inline constexpr std::int32_t db3EndMarks = 2;
inline constexpr std::int32_t db3LengthPrefix = 4;
inline constexpr int baseNameOffset = 8;
inline constexpr int baseNameSize = 8;

inline constexpr std::int32_t memoHeadLength = 8;
inline constexpr int db4BlockSizeOffset = 20;
inline constexpr std::uint8_t db4HeadMark = 0xFF;

inline constexpr int foxBlockSizeOffset = 6;
inline constexpr std::uint32_t foxTypePicture = 0;
inline constexpr std::uint32_t foxTypeText = 1;

// Block sizes a memo header may state; anything else is a damaged or foreign file.
inline constexpr std::int32_t minBlockSize = 1;
inline constexpr std::int32_t maxBlockSize = 65536;

}  // namespace memo_format
