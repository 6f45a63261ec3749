#pragma once
// TdzHugeSet: a bit set of any size in 16 KB pages that are allocated as higher bits are changed;
// it holds the handler's filter bitmap.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TdzHugeSet {
public:
    static constexpr std::int32_t pageBytes = 16384;
    static constexpr std::int32_t pageBits = pageBytes * 8;

    enum BitOperation { Clear = 0, Set = 1, Toggle = 2 };

    // Zero-fills the pages it has and keeps them.
    void ClearAll();
    // Allocates pages up to the one of bit n, then clears, sets or toggles the bit (any other
    // operation leaves it alone) and raises MaxBit to n. Throws std::out_of_range for a negative n.
    void ChangeBit(std::int32_t n, int operation);
    // False for bits above MaxBit and for negative n.
    bool TestBit(std::int32_t n) const;

    // Highest bit changed since creation or the last ClearAll; -1 for none.
    std::int32_t MaxBit() const { return maxBit_; }
    std::size_t PageCount() const { return pages_.size(); }

private:
    // Bit n: page n div pageBits, byte (n div 8) mod pageBytes, mask 1 shl (n mod 8).
    using Page = std::array<std::uint8_t, pageBytes>;
    std::vector<std::unique_ptr<Page>> pages_;
    std::int32_t maxBit_ = -1;
};
