// TdzHugeSet (huge_set.h): changing and testing single bits, allocating pages as they are reached.
#include "dbf/handler/huge_set.h"

#include <stdexcept>

// Bits live in zero-filled pages that only ChangeBit adds, while maxBit_ records the highest bit
// changed. ClearAll resets it but keeps the pages.
void TdzHugeSet::ClearAll() {
    for (const std::unique_ptr<Page>& page : pages_) {
        page->fill(0);
    }
    maxBit_ = -1;
}

void TdzHugeSet::ChangeBit(std::int32_t n, int operation) {
    if (n < 0) {
        throw std::out_of_range("TdzHugeSet::ChangeBit: negative bit number");
    }
    const std::size_t pageIndex = n / pageBits;
    while (pages_.size() <= pageIndex) {
        pages_.push_back(std::make_unique<Page>());
    }
    // Bit 131082 lies in page 1: 131082 / 8 = 16385, which gives byte 1, and the remainder 2 gives
    // mask 4.
    std::uint8_t& byte = (*pages_[pageIndex])[(n / 8) % pageBytes];
    const std::uint8_t mask = static_cast<std::uint8_t>(1u << (n % 8));
    switch (operation) {
        case Clear: byte &= static_cast<std::uint8_t>(~mask); break;
        case Set: byte |= mask; break;
        case Toggle: byte ^= mask; break;
        default: break;
    }
    if (maxBit_ < n) {
        maxBit_ = n;
    }
}

bool TdzHugeSet::TestBit(std::int32_t n) const {
    // Must come before the page access, as a higher bit may have no page.
    if (n < 0 || n > maxBit_) {
        return false;
    }
    return ((*pages_[n / pageBits])[(n / 8) % pageBytes] & (1u << (n % 8))) != 0;
}
