#pragma once
// One sorted run of the key sorter: the entries of one walk of its tree, in order, prefix-compressed
// into pages of 16384 bytes.
//
// Page: entries one after another, each: kind mark (1 byte), entry length L (1 byte, key plus the
// four record-number bytes), count N of new bytes (1 byte), then the last N bytes of the entry; its
// first L - N bytes are those of the entry before it in the run, which may stand on an earlier page.
// A zero byte after the last entry ends the page; a new page starts when an entry and the end byte
// would not fit.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TdzPageCollection {
public:
    static constexpr int runPageSize = 16384;

    // Writes the next entry; its first shared bytes equal those of the entry written before.
    void Append(std::uint8_t kind, const std::uint8_t* entry, int length, int shared);

    // Reads the first entry; false when the run holds none.
    bool Rewind();
    // Reads the next entry, freeing each page once it is read; false when the run is exhausted.
    bool Advance();

    std::uint8_t CurrentKind() const { return kind_; }
    const std::uint8_t* CurrentEntry() const { return Current.data(); }
    int CurrentLength() const { return length_; }

private:
    bool readEntry();

    std::vector<std::unique_ptr<std::uint8_t[]>> RunPages;
    std::size_t pageIndex_ = 0;
    int Position = -1;  // write offset while writing, read offset while reading; -1 exhausted
    std::array<std::uint8_t, 256> Current{};
    std::uint8_t kind_ = 0;
    int length_ = 0;
};
