// TdzPageCollection (sort_run.h): appending prefix-compressed entries to the run's pages and
// reading them back in order.
#include "dbf/base/sort_run.h"

#include <cstring>

// Stores a sorted run as prefix-compressed pages and plays it back once. All entries are appended
// first; then Rewind and Advance read through readEntry. Position is the write offset and later
// the read offset, so nothing may be appended once reading has begun, and because pages are freed
// as they are passed, a run cannot be read twice.
void TdzPageCollection::Append(std::uint8_t kind, const std::uint8_t* entry, int length, int shared) {
    if (RunPages.empty() || Position + length + 3 > runPageSize - 1) {
        RunPages.emplace_back(new std::uint8_t[runPageSize]);
        Position = 0;
    }
    std::uint8_t* page = RunPages.back().get();
    const int fresh = length - shared;
    page[Position] = kind;
    page[Position + 1] = static_cast<std::uint8_t>(length);
    page[Position + 2] = static_cast<std::uint8_t>(fresh);
    std::memcpy(page + Position + 3, entry + shared, static_cast<std::size_t>(fresh));
    Position += 3 + fresh;
    // Each entry leaves an end mark that the next one on the page overwrites, so the page is
    // properly ended wherever writing stops.
    page[Position] = 0;
}

bool TdzPageCollection::Rewind() {
    pageIndex_ = 0;
    Position = RunPages.empty() ? -1 : 0;
    return readEntry();
}

bool TdzPageCollection::Advance() { return readEntry(); }

bool TdzPageCollection::readEntry() {
    while (Position >= 0) {
        const std::uint8_t* page = RunPages[pageIndex_].get();
        if (page[Position] != 0) {
            kind_ = page[Position];
            length_ = page[Position + 1];
            const int fresh = page[Position + 2];
            // With length 8 and 3 new bytes, bytes 5 to 7 are written and bytes 0 to 4 stay from
            // the entry before.
            std::memcpy(Current.data() + length_ - fresh, page + Position + 3, static_cast<std::size_t>(fresh));
            Position += 3 + fresh;
            return true;
        }
        // The entry before carries over in Current, so the read page can go at once.
        RunPages[pageIndex_].reset();
        if (++pageIndex_ == RunPages.size()) {
            RunPages.clear();
            Position = -1;
        } else {
            Position = 0;
        }
    }
    return false;
}
