// The flicker-fusion results and their stored form, whose layout the header states.
#include "flicker/flicker_results.h"

#include <algorithm>

// row and col index the grid as they are, with no offset and no range check, so callers must pass
// 1 to 30 and 1 to 11.
std::optional<int> FlickerResults::result(int row, int col) const {
    const Cell& c = FResults[row][col];
    if (!c.done) return std::nullopt;
    return c.freq;
}

void FlickerResults::ClearResults() { FResults = {}; }

// Recording a point again replaces its earlier frequency.
void FlickerResults::record(int row, int col, std::uint8_t freq) { FResults[row][col] = {1, freq}; }

// Row 0 and column 0 of the array are spare and stay out, which leaves exactly memoSize bytes.
std::string FlickerResults::toMemo() const {
    std::string bytes;
    bytes.reserve(memoSize);
    for (int r = 1; r <= 30; ++r)
        for (int c = 1; c <= 11; ++c) {
            bytes += static_cast<char>(FResults[r][c].done);
            bytes += static_cast<char>(FResults[r][c].freq);
        }
    return bytes;
}

void FlickerResults::fromMemo(std::string_view bytes) {
    // The division drops an odd last byte: 25 bytes give 12 cells.
    const std::size_t cells = std::min(bytes.size(), memoSize) / cellBytes;
    for (std::size_t i = 0; i < cells; ++i) {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data()) + i * cellBytes;
        const bool playable = b[1] >= minFreq && b[1] <= maxFreq;
        // Cell 12, counted from 0, lands in row 2, column 2.
        FResults[i / 11 + 1][i % 11 + 1] = b[0] != 0 && playable ? Cell{1, b[1]} : Cell{};
    }
}
