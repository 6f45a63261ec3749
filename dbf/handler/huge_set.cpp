#include "dbf/handler/huge_set.h"

#include <stdexcept>

void TdzHugeSet::ClearAll() {
    for (const std::unique_ptr<Page>& page : Pages_) {
        page->fill(0);
    }
    MaxBit_ = -1;
}

void TdzHugeSet::ChangeBit(std::int32_t n, int operation) {
    if (n < 0) {
        throw std::out_of_range("TdzHugeSet::ChangeBit: negative bit number");
    }
    const std::size_t pageIndex = n / PageBits;
    while (Pages_.size() <= pageIndex) {
        Pages_.push_back(std::make_unique<Page>());
    }
    std::uint8_t& byte = (*Pages_[pageIndex])[(n / 8) % PageBytes];
    const std::uint8_t mask = static_cast<std::uint8_t>(1u << (n % 8));
    switch (operation) {
        case Clear:
            byte &= static_cast<std::uint8_t>(~mask);
            break;
        case Set:
            byte |= mask;
            break;
        case Toggle:
            byte ^= mask;
            break;
        default:
            break;
    }
    if (MaxBit_ < n) {
        MaxBit_ = n;
    }
}

bool TdzHugeSet::TestBit(std::int32_t n) const {
    if (n < 0 || n > MaxBit_) {
        return false;
    }
    return ((*Pages_[n / PageBits])[(n / 8) % PageBytes] & (1u << (n % 8))) != 0;
}
