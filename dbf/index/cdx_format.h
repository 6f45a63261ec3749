#pragma once
// The CDX compound index file: 512-byte pages addressed by their byte offset, which is the page
// number in every link. Numbers are little-endian unless marked big-endian. Pages are only appended.
//
// File: the directory tag's header at 0 (1024 bytes), its root node at 1024 in a new or rebuilt
// file, then tag headers (two pages each) and nodes of every tag in the order they were taken. The
// directory is a character tag of key length 10 whose keys are the tag names and whose record
// numbers are the offsets of the tags' headers.
//
// Tag header (1024 bytes): root offset (4; 0 = invalid), 0 (4), change counter (4), key length (2),
// options (1: 0x01 unique, 0x08 FOR condition, 0x60 always, 0x80 the directory), 1 or 2 for GENERAL
// (1), zeros, collation name at 494 (8, NUL-terminated: "GENERAL" or empty), descending (2, at 502),
// key expression length + 1 (2; 0 without one), FOR length + 1 or 1 (2), 0 (2), key expression
// length + 1 or 1 (2, at 510), then at 512 the key expression, NUL, the FOR expression, NUL.
// A tag header naming root 0 is a tag whose page split did not finish, and a directory header naming
// root 0 a file whose rebuild did not: this engine refuses the file on opening; the header is
// written naming the root again once the tree (for the directory: every tag) is whole.
//
// Node header: attributes (2: 1 root, 2 leaf), key count (2), left and right sibling offsets (4 + 4,
// -1 none).
// Interior node: from 12, entries of key length + 8 bytes: the key padded with blanks (character
// tags) or zeros, the record number (4, big-endian), the child offset (4, big-endian); each entry
// carries the highest key of its child.
// Leaf node: free bytes (2), record mask (4), duplicate mask (1), trailing mask (1), record bits (1),
// duplicate bits (1), trailing bits (1), bytes per entry (1), then the 488-byte area from 24: entries
// from the front, key bytes from the back. An entry read as one little-endian number holds, from the
// lowest bit, the record number, the count of leading bytes shared with the previous key of the node
// and the count of bytes cut from the key's end; only the remaining bytes are stored, the first key's
// ending at byte 511, each later key's just before the previous key's.
//
// Keys: character tags the text without trailing blanks (a GENERAL tag its collation key); number
// and date tags (a date as its Julian day) 8 bytes of the IEEE double in big-endian order, every
// byte inverted for a negative value, else with the sign bit set; a non-negative value drops its
// trailing zero bytes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cdx_format {

inline constexpr std::int32_t pageSize = 512;
inline constexpr std::int32_t headerSize = 1024;
inline constexpr std::int32_t directoryRoot = 1024;
inline constexpr std::int32_t firstFreePage = 1536;
inline constexpr std::int32_t maxKeyLength = 240;
inline constexpr std::int16_t directoryKeyLength = 10;
inline constexpr std::int16_t numericKeyLength = 8;

// Tag header.
inline constexpr int hRoot = 0;
inline constexpr int hChangeCount = 8;
inline constexpr int hKeyLength = 12;
inline constexpr int hOptions = 14;
inline constexpr int hSignature = 15;
inline constexpr int hCollationName = 494;
inline constexpr int hDescending = 502;
inline constexpr int hKeyExpressionWord = 504;
inline constexpr int hForExpressionWord = 506;
inline constexpr int hKeyExpressionLength = 510;
inline constexpr int hExpressions = 512;
inline constexpr int collationNameSize = 8;

inline constexpr std::uint8_t optionUnique = 0x01;
inline constexpr std::uint8_t optionFor = 0x08;
inline constexpr std::uint8_t optionsAlways = 0x60;
inline constexpr std::uint8_t optionDirectory = 0x80;

// Collations of a tag; none and MACHINE both order raw bytes.
inline constexpr std::uint8_t collationNone = 0;
inline constexpr std::uint8_t collationMachine = 1;
inline constexpr std::uint8_t collationGeneral = 2;

// Node header.
inline constexpr int nAttributes = 0;
inline constexpr int nCount = 2;
inline constexpr int nLeft = 4;
inline constexpr int nRight = 8;
inline constexpr std::uint16_t attributeRoot = 1;
inline constexpr std::uint16_t attributeLeaf = 2;
inline constexpr std::int32_t noSibling = -1;

// Interior node.
inline constexpr int interiorEntries = 12;
inline constexpr std::int32_t interiorArea = 500;

// Leaf node.
inline constexpr int lFree = 12;
inline constexpr int lRecordMask = 14;
inline constexpr int lDupMask = 18;
inline constexpr int lTrailMask = 19;
inline constexpr int lRecordBits = 20;
inline constexpr int lDupBits = 21;
inline constexpr int lTrailBits = 22;
inline constexpr int lEntryBytes = 23;
inline constexpr int leafEntries = 24;
inline constexpr std::int32_t leafArea = 488;

// The packing of a leaf's entries.
struct LeafWidths {
    std::uint32_t recordMask = 0;
    std::uint8_t dupMask = 0;
    std::uint8_t trailMask = 0;
    std::uint8_t recordBits = 0;
    std::uint8_t dupBits = 0;
    std::uint8_t trailBits = 0;
    std::uint8_t entryBytes = 0;
};

// The narrowest entries that hold counts up to the key length and records up to largestRecord.
LeafWidths leafWidthsFor(std::int32_t keyLength, std::uint32_t largestRecord);
void putLeafWidths(std::uint8_t* node, const LeafWidths& widths);
LeafWidths getLeafWidths(const std::uint8_t* node);

// Fills the entry area of one leaf node. GENERAL keys may have the run of 0xF0.. bytes at the end of
// their stored part lowered to 0x0..; reading restores both forms alike.
class LeafPacker {
public:
    LeafPacker(std::uint8_t* node, std::int32_t keyLength, const LeafWidths& widths);
    // An empty area: no keys, 488 bytes free; the next key shares nothing with a previous one.
    void Start();
    // Appends the key; std::out_of_range when it is longer than the key length or does not fit.
    void Add(std::string_view key, std::uint32_t record, bool lowerCollationTail);
    std::int32_t Count() const { return count_; }
    std::int32_t Free() const { return free_; }
    const LeafWidths& Widths() const { return widths_; }

private:
    std::uint8_t* node_;
    std::int32_t keyLength_;
    LeafWidths widths_;
    std::int32_t count_ = 0;
    std::int32_t free_ = leafArea;
    std::int32_t keyStart_ = pageSize;  // where the last stored key bytes begin
    std::string previous_;
};

// The bytes a leaf entry adds to its node: its stored key part and the entry itself.
std::int32_t leafEntryCost(std::string_view key, std::string_view previous, const LeafWidths& widths);

// One decoded leaf entry: the key's bytes (restored for GENERAL) and its record.
struct LeafEntry {
    std::string key;
    std::uint32_t record;
};
// The entries of a leaf node; damaged counts stop the reading where the node ends.
std::vector<LeafEntry> unpackLeaf(const std::uint8_t* node, std::int32_t keyLength, bool generalCollation);

// Interior entry i: the key padded with blanks or zeros, then record and child big-endian;
// std::out_of_range when it lies beyond the 500-byte area or the key is longer than the key length.
void putInteriorEntry(std::uint8_t* node, std::int32_t index, std::int32_t keyLength, std::string_view key,
                      bool blankPadded, bool lowerCollationTail, std::uint32_t record, std::uint32_t child);

// The stored form of a number or a date's Julian day.
std::string numericKey(double value);
// The stored form of key bytes of any cut: missing bytes are zero.
std::string canonicalNumericKey(std::string_view bytes);
double numericKeyValue(std::string_view bytes);

// The GENERAL collation key of a text: primary weights, then the secondary codes.
std::string generalKey(std::string_view text);
// Undoes the lowering of a GENERAL key's tail in place, from index last down to index 1.
void raiseCollationTail(std::string& key, std::int32_t last);

}  // namespace cdx_format
