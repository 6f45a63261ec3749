// CDX leaf packing and unpacking, interior entries, number and GENERAL keys (cdx_format.h), and the
// weight tables of the GENERAL order.
#include "dbf/index/cdx_format.h"

#include "dbf/base/byte_order.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace cdx_format {

namespace {

using ByteTable = std::array<std::uint8_t, 256>;

// Characters from..to get weights from weight on, one up per character.
constexpr void weights(ByteTable& table, int from, int to, int weight, bool sameWeight = false) {
    for (int c = from; c <= to; ++c)
        table[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(sameWeight ? weight : weight + c - from);
}

// The GENERAL order is laid out for the Western code page 1252: letters with accents weigh as their
// base letter and differ in the secondary code; four characters expand into two letters.
constexpr ByteTable primaryWeights() {
    ByteTable t{};
    for (const auto& [from, to] : {std::pair{0x00, 0x08}, std::pair{0x0A, 0x1F}, std::pair{0x7F, 0x81},
                                   std::pair{0x8D, 0x90}, std::pair{0x9D, 0x9E}}) {
        weights(t, from, to, 0x10, true);
    }
    t[0x09] = 0x11;
    weights(t, 0x20, 0x2F, 0x11);
    weights(t, 0x3A, 0x40, 0x21);
    weights(t, 0x5B, 0x60, 0x28);
    weights(t, 0x7B, 0x7E, 0x2E);
    for (int c : {0x84, 0x93, 0x94, 0xAB, 0xBB}) t[static_cast<std::size_t>(c)] = 0x13;
    for (int c : {0x96, 0x97, 0xAD}) t[static_cast<std::size_t>(c)] = 0x1E;
    for (int c : {0x82, 0x8B, 0x91, 0x92, 0x9B}) t[static_cast<std::size_t>(c)] = 0x18;
    t[0xA0] = 0x20;
    t[0x83] = 0x32;
    weights(t, 0x85, 0x89, 0x33);
    t[0x95] = 0x38;
    weights(t, 0x98, 0x99, 0x39);
    weights(t, 0xA1, 0xAA, 0x3B);
    t[0xAC] = 0x45;
    weights(t, 0xAE, 0xB1, 0x46);
    weights(t, 0xB4, 0xB8, 0x4A);
    t[0xBA] = 0x4F;
    weights(t, 0xBC, 0xBF, 0x50);
    t[0xD7] = 0x54;
    t[0xF7] = 0x55;
    weights(t, 0x30, 0x39, 0x56);
    t[0xB9] = 0x57;
    weights(t, 0xB2, 0xB3, 0x58);
    for (int base : {0x41, 0x61}) {
        weights(t, base, base + 2, 0x60);              // A-C
        t[static_cast<std::size_t>(base + 3)] = 0x64;  // D
        weights(t, base + 4, base + 11, 0x66);         // E-L
        weights(t, base + 12, base + 13, 0x6F);        // M-N
        weights(t, base + 14, base + 20, 0x72);        // O-U
        weights(t, base + 21, base + 25, 0x7A);        // V-Z
    }
    for (int base : {0xC0, 0xE0}) {
        weights(t, base, base + 5, 0x60, true);
        t[static_cast<std::size_t>(base + 0x07)] = 0x62;
        t[static_cast<std::size_t>(base + 0x10)] = 0x65;
        weights(t, base + 0x08, base + 0x0B, 0x66, true);
        weights(t, base + 0x0C, base + 0x0F, 0x6A, true);
        t[static_cast<std::size_t>(base + 0x11)] = 0x70;
        weights(t, base + 0x12, base + 0x16, 0x72, true);
        weights(t, base + 0x19, base + 0x1C, 0x78, true);
        t[static_cast<std::size_t>(base + 0x18)] = 0x81;
    }
    t[0x8A] = t[0x9A] = 0x76;
    for (int c : {0x9F, 0xDD, 0xFD, 0xFF}) t[static_cast<std::size_t>(c)] = 0x7D;
    // Expansion weights: records of the expansion table.
    t[0x8C] = t[0x9C] = 0x00;
    t[0xC6] = t[0xE6] = 0x06;
    t[0xDF] = 0x0C;
    t[0xDE] = t[0xFE] = 0x12;
    return t;
}

constexpr std::uint8_t expandSecondary = 0x80;

constexpr ByteTable secondaryCodes() {
    ByteTable t{};
    const auto set = [&t](std::uint8_t code, std::initializer_list<int> characters) {
        for (int c : characters) t[static_cast<std::size_t>(c)] = code;
    };
    set(0x20,
        {0x41, 0x43, 0x45, 0x49, 0x4E, 0x4F, 0x53, 0x55, 0x59, 0x61, 0x63, 0x65, 0x69, 0x6E, 0x6F, 0x73, 0x75, 0x79});
    set(0x21, {0xA0, 0xC1, 0xC9, 0xCD, 0xD3, 0xDA, 0xDD, 0xE1, 0xE9, 0xED, 0xF3, 0xFA, 0xFD});
    set(0x22, {0xC0, 0xC8, 0xCC, 0xD2, 0xD9, 0xE0, 0xE8, 0xEC, 0xF2, 0xF9});
    set(0x23, {0xC2, 0xCA, 0xCE, 0xD4, 0xDB, 0xE2, 0xEA, 0xEE, 0xF4, 0xFB});
    set(0x24, {0x9F, 0xC4, 0xCB, 0xCF, 0xD6, 0xDC, 0xE4, 0xEB, 0xEF, 0xF6, 0xFC, 0xFF});
    set(0x25, {0xC3, 0xD1, 0xD5, 0xE3, 0xF1, 0xF5});
    set(0x26, {0xC5, 0xE5});
    set(0x27, {0xC7, 0xE7});
    set(0x28, {0x8A, 0x9A});
    set(expandSecondary, {0x8C, 0x9C, 0xC6, 0xE6, 0xDE, 0xDF, 0xFE});
    return t;
}

// Four records (0, count, first weight, first secondary, second weight, second secondary) at the
// expansion weights 0, 6, 12 and 18: O+E, A+E, S+S, T+H.
// clang-format off
constexpr std::array<std::uint8_t, 32> expansions = {
    0x00, 0x02, 0x72, 0x20, 0x66, 0x20, 0x00, 0x02, 0x60, 0x20, 0x66, 0x20, 0x00, 0x02, 0x76, 0x20,
    0x76, 0x20, 0x00, 0x02, 0x77, 0x00, 0x69, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
// clang-format on

constexpr ByteTable primary = primaryWeights();
constexpr ByteTable secondary = secondaryCodes();

constexpr std::uint8_t secondaryMark = 0xF0;

bool isExpansion(std::uint8_t weight) {
    return (weight == 0 || weight == 6 || weight == 12 || weight == 18) && expansions[weight + 1u] != 0;
}

std::uint32_t recordOf(const std::uint8_t* entry, const LeafWidths& widths) {
    return byte_order::getLe32(entry) & widths.recordMask;
}

}  // namespace

LeafWidths leafWidthsFor(std::int32_t keyLength, std::uint32_t largestRecord) {
    const int bits = std::max(1, static_cast<int>(std::bit_width(static_cast<std::uint32_t>(std::max(keyLength, 0)))));
    LeafWidths w;
    w.entryBytes = 3;
    w.dupBits = w.trailBits = static_cast<std::uint8_t>(bits);
    w.dupMask = w.trailMask = static_cast<std::uint8_t>((1u << bits) - 1);
    w.recordBits = static_cast<std::uint8_t>(24 - 2 * bits);
    w.recordMask = (1u << w.recordBits) - 1;
    while (largestRecord > w.recordMask) {
        ++w.entryBytes;
        if (w.recordBits + 8 > 31) {
            w.recordBits = 31;
            w.recordMask = 0x7FFFFFFF;
            break;
        }
        w.recordBits = static_cast<std::uint8_t>(w.recordBits + 8);
        w.recordMask = w.recordMask * 256 + 255;
    }
    return w;
}

void putLeafWidths(std::uint8_t* node, const LeafWidths& w) {
    byte_order::putLe32(node + lRecordMask, w.recordMask);
    node[lDupMask] = w.dupMask;
    node[lTrailMask] = w.trailMask;
    node[lRecordBits] = w.recordBits;
    node[lDupBits] = w.dupBits;
    node[lTrailBits] = w.trailBits;
    node[lEntryBytes] = w.entryBytes;
}

LeafWidths getLeafWidths(const std::uint8_t* node) {
    LeafWidths w;
    w.recordMask = byte_order::getLe32(node + lRecordMask);
    w.dupMask = node[lDupMask];
    w.trailMask = node[lTrailMask];
    w.recordBits = node[lRecordBits];
    w.dupBits = node[lDupBits];
    w.trailBits = node[lTrailBits];
    w.entryBytes = node[lEntryBytes];
    return w;
}

namespace {

std::int32_t sharedPrefix(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < n && a[i] == b[i]) ++i;
    return static_cast<std::int32_t>(i);
}

}  // namespace

std::int32_t leafEntryCost(std::string_view key, std::string_view previous, const LeafWidths& widths) {
    return static_cast<std::int32_t>(key.size()) - sharedPrefix(key, previous) + widths.entryBytes;
}

LeafPacker::LeafPacker(std::uint8_t* node, std::int32_t keyLength, const LeafWidths& widths)
    : node_(node), keyLength_(keyLength), widths_(widths) {
    putLeafWidths(node_, widths_);
    Start();
}

void LeafPacker::Start() {
    std::memset(node_ + leafEntries, 0, leafArea);
    count_ = 0;
    free_ = leafArea;
    keyStart_ = pageSize;
    previous_.clear();
    byte_order::putLe16(node_ + nCount, 0);
    byte_order::putLe16(node_ + lFree, static_cast<std::uint16_t>(free_));
}

void LeafPacker::Add(std::string_view key, std::uint32_t record, bool lowerCollationTail) {
    const auto length = static_cast<std::int32_t>(key.size());
    if (length > keyLength_) throw std::out_of_range("CDX key longer than the key length");
    const std::int32_t dup = sharedPrefix(key, previous_);
    const std::int32_t trail = keyLength_ - length;
    const std::int32_t stored = length - dup;
    const std::int32_t cost = stored + widths_.entryBytes;
    if (cost > free_ || dup > widths_.dupMask || trail > widths_.trailMask || record > widths_.recordMask) {
        throw std::out_of_range("CDX leaf entry beyond its node");
    }
    std::uint8_t* entry = node_ + leafEntries + count_ * widths_.entryBytes;
    const int trailShift = 16 - widths_.trailBits;
    const auto word = static_cast<std::uint16_t>((trail << trailShift) | (dup << (trailShift - widths_.dupBits)));
    byte_order::putLe16(entry + widths_.entryBytes - 2, word);
    // The record's bits, keeping every other bit of the four bytes (counts, or the next entry).
    const std::uint32_t around = byte_order::getLe32(entry) & ~widths_.recordMask;
    byte_order::putLe32(entry, around | record);
    keyStart_ -= stored;
    std::memcpy(node_ + keyStart_, key.data() + dup, static_cast<std::size_t>(stored));
    if (lowerCollationTail) {
        for (std::int32_t i = keyStart_ + stored - 1; i >= keyStart_ && node_[i] >= secondaryMark; --i)
            node_[i] &= 0x0F;
    }
    ++count_;
    free_ -= cost;
    previous_.assign(key);
    byte_order::putLe16(node_ + nCount, static_cast<std::uint16_t>(count_));
    byte_order::putLe16(node_ + lFree, static_cast<std::uint16_t>(free_));
}

std::vector<LeafEntry> unpackLeaf(const std::uint8_t* node, std::int32_t keyLength, bool generalCollation) {
    const LeafWidths w = getLeafWidths(node);
    std::vector<LeafEntry> entries;
    // Both counts share the top of one 16-bit word; wider counts are a damaged node.
    if (w.entryBytes < 2 || w.dupBits + w.trailBits > 16 || keyLength <= 0 || keyLength > maxKeyLength) return entries;
    // Four readable bytes behind every entry, also the last one of a full node.
    std::array<std::uint8_t, pageSize + 4> bytes{};
    std::memcpy(bytes.data(), node, pageSize);
    const std::int32_t count = std::min<std::int32_t>(byte_order::getLe16(node + nCount), leafArea / w.entryBytes);
    std::string buffer(static_cast<std::size_t>(keyLength), ' ');
    std::int32_t p = pageSize;
    const int trailShift = 16 - w.trailBits;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = &bytes[static_cast<std::size_t>(leafEntries + i * w.entryBytes)];
        const std::uint16_t word = byte_order::getLe16(entry + w.entryBytes - 2);
        const std::int32_t trail = (word >> trailShift) & w.trailMask;
        const std::int32_t dup = (word >> (trailShift - w.dupBits)) & w.dupMask;
        const std::int32_t stored = keyLength - dup - trail;
        const std::int32_t entriesEnd = leafEntries + count * w.entryBytes;
        if (stored < 0 || p - stored < entriesEnd) break;  // damaged: stop where the node ends
        p -= stored;
        std::memcpy(buffer.data() + dup, node + p, static_cast<std::size_t>(stored));
        const std::int32_t length = keyLength - trail;
        std::string key = buffer.substr(0, static_cast<std::size_t>(length));
        if (generalCollation) {
            raiseCollationTail(key, length - 1);
            buffer.replace(0, key.size(), key);
        }
        entries.push_back({std::move(key), recordOf(entry, w)});
    }
    return entries;
}

void putInteriorEntry(std::uint8_t* node, std::int32_t index, std::int32_t keyLength, std::string_view key,
                      bool blankPadded, bool lowerCollationTail, std::uint32_t record, std::uint32_t child) {
    const std::int32_t at = interiorEntries + index * (keyLength + 8);
    if (index < 0 || at + keyLength + 8 > interiorEntries + interiorArea ||
        static_cast<std::int32_t>(key.size()) > keyLength) {
        throw std::out_of_range("CDX interior entry beyond its node");
    }
    std::uint8_t* entry = node + at;
    std::memset(entry, blankPadded ? ' ' : 0, static_cast<std::size_t>(keyLength));
    std::memcpy(entry, key.data(), key.size());
    if (lowerCollationTail) {
        for (auto i = static_cast<std::int32_t>(key.size()) - 1; i >= 0 && entry[i] >= secondaryMark; --i)
            entry[i] &= 0x0F;
    }
    byte_order::putBe32(entry + keyLength, record);
    byte_order::putBe32(entry + keyLength + 4, child);
}

std::string numericKey(double value) {
    if (value == 0) value = 0.0;  // -0 is 0
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    std::string key(8, '\0');
    const bool negative = (bits >> 63) != 0;
    bits = negative ? ~bits : bits | (1ull << 63);
    for (int i = 0; i < 8; ++i) key[static_cast<std::size_t>(i)] = static_cast<char>(bits >> (8 * (7 - i)));
    return canonicalNumericKey(key);
}

// A negative value keeps all eight bytes: cutting its trailing 0xFF bytes would put -2 before -2.5,
// and a zero byte at its end must not be taken for filler.
std::string canonicalNumericKey(std::string_view bytes) {
    if (bytes.empty()) return std::string();
    std::string key(bytes.substr(0, 8));
    key.resize(8, '\0');
    if ((static_cast<std::uint8_t>(key[0]) & 0x80) != 0) {
        while (key.size() > 1 && key.back() == '\0') key.pop_back();
    }
    return key;
}

double numericKeyValue(std::string_view bytes) {
    std::string key(bytes.substr(0, 8));
    key.resize(8, '\0');
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = (bits << 8) | static_cast<std::uint8_t>(key[static_cast<std::size_t>(i)]);
    bits = (bits & 0x8000000000000000ull) != 0 ? bits & 0x7FFFFFFFFFFFFFFFull : ~bits;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string generalKey(std::string_view text) {
    std::string primaryPart;
    std::string secondaryPart;
    for (const char ch : text) {
        const auto c = static_cast<std::uint8_t>(ch);
        const std::uint8_t w = primary[c];
        const std::uint8_t s = secondary[c];
        if (s == expandSecondary && isExpansion(w)) {
            primaryPart += static_cast<char>(expansions[w + 2u]);
            primaryPart += static_cast<char>(expansions[w + 4u]);
        } else {
            primaryPart += static_cast<char>(w);
        }
        if (s == expandSecondary) {
            for (const std::size_t at : {w + 3u, w + 5u}) {
                if (expansions[at] != 0) secondaryPart += static_cast<char>(expansions[at] | secondaryMark);
            }
        } else if (s != 0) {
            secondaryPart += static_cast<char>(s | secondaryMark);
        }
    }
    while (!secondaryPart.empty() && static_cast<std::uint8_t>(secondaryPart.back()) == secondaryMark)
        secondaryPart.pop_back();
    return primaryPart + secondaryPart;
}

void raiseCollationTail(std::string& key, std::int32_t last) {
    for (std::int32_t i = std::min<std::int32_t>(last, static_cast<std::int32_t>(key.size()) - 1); i >= 1; --i) {
        auto& byte = reinterpret_cast<std::uint8_t&>(key[static_cast<std::size_t>(i)]);
        if (byte > 0x0F) break;
        byte |= secondaryMark;
    }
}

}  // namespace cdx_format
