#pragma once
// The dBase table file format: header, field descriptors, records and the end-of-file byte.
//
// Header (32 bytes, little-endian): version (1), date of the last header write as year mod 100,
// month, day (3), record count (4), header length (2), record length with the deletion flag (2),
// kept (3), encrypted mark (1), change stamp (4), user number (4), kept (4), flags 1/2/4 (1),
// language and reserved (3). Descriptors of 32 bytes follow from offset 32, then the terminator 0x0D
// (version 0x30: then 263 further bytes). Records start at the header length; byte 0 of a record is
// blank or "*" (deleted). One 0x1A follows the last record.
//
// Descriptor (32 bytes): name, zero-padded (11), type letter (1), offset in the record (4, in memory
// only), length (1; a C field's low byte), decimals (1; a C field's high length byte), kept (8), field
// number (2, in memory only), kept (4).

#include <array>
#include <cstdint>
#include <string>

namespace table_format {

inline constexpr std::uint8_t versionPlain = 0x03;
inline constexpr std::uint8_t versionVisualFox = 0x30;
inline constexpr std::uint8_t versionDb3Memo = 0x83;
inline constexpr std::uint8_t versionDb4Memo = 0x8B;
inline constexpr std::uint8_t versionFoxMemo = 0xF5;

inline constexpr std::int32_t headerSize = 32;
inline constexpr std::int32_t descriptorSize = 32;
inline constexpr std::int32_t visualFoxExtra = 263;
inline constexpr std::uint8_t descriptorTerminator = 0x0D;
inline constexpr std::uint8_t endOfFile = 0x1A;
inline constexpr std::uint8_t liveMark = ' ';
inline constexpr std::uint8_t deletedMark = '*';
// Positions and sizes of the engine's files are signed 32-bit.
inline constexpr std::int64_t maxFileSize = 0x7FFFFFFF;

// Header byte offsets.
inline constexpr int hVersion = 0;
inline constexpr int hDate = 1;
inline constexpr int hRecordCount = 4;
inline constexpr int hHeaderLength = 8;
inline constexpr int hRecordLength = 10;
inline constexpr int hEncrypted = 15;
inline constexpr int hChangeStamp = 16;
inline constexpr int hUserId = 20;
inline constexpr int hFlags = 28;
inline constexpr std::uint8_t flagProductionIndex = 1;
inline constexpr std::uint8_t flagMemo = 2;
inline constexpr std::uint8_t flagKept = 4;

// Descriptor byte offsets.
inline constexpr int dName = 0;
inline constexpr int dNameSize = 11;
inline constexpr int dType = 11;
inline constexpr int dOffset = 12;
inline constexpr int dLength = 16;
inline constexpr int dDecimals = 17;
inline constexpr int dNumber = 26;

using HeaderImage = std::array<std::uint8_t, headerSize>;

bool isAcceptedVersion(std::uint8_t version);

// Bytes of the header in front of the descriptors and behind them (terminator, Visual FoxPro extra).
std::int32_t headerOverhead(std::uint8_t version);

// ((hour x 64 + minute) x 64 + second) x 1024 + millisecond.
std::uint32_t changeStamp(int hour, int minute, int second, int millisecond);

}  // namespace table_format

// One field descriptor as held in memory.
struct FieldDescriptor {
    std::array<std::uint8_t, table_format::descriptorSize> bytes{};

    std::string name() const;
    char type() const { return static_cast<char>(bytes[table_format::dType]); }
    // C fields carry the high byte of their length in the decimals byte.
    std::int32_t length() const;
    std::int32_t decimals() const;
    std::int32_t offset() const;
    std::int32_t number() const;
    void setPlace(std::int32_t number, std::int32_t offset);
};
