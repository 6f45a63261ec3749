// The reaction-time results and their stored form, whose layout the header states.
#include "reaction/reaction_times.h"

#include <algorithm>
#include <cmath>

// Keeps a mean per stimulus point and converts the grid to and from its stored bytes.
// AddReactionTime pushes an answer into the shared list of the last three and recomputes the cell
// from that list, so ClearCurrentPoint must run whenever the point changes, or answers of the old
// point would enter the new mean.
std::optional<int> ReactionTimes::result(int row, int col) const {
    const Cell& c = FResults[row][col];
    if (!c.done) return std::nullopt;
    return c.time;
}

void ReactionTimes::ClearResults() {
    for (auto& row : FResults) row.fill(Cell{});
}

void ReactionTimes::ClearCurrentPoint(int row, int col) {
    FResults[row][col] = Cell{};
    FLastTimes.fill(noTime);
}

bool ReactionTimes::AddReactionTime(int row, int col, std::uint16_t t) {
    if (t >= noTime) return false;
    // The oldest answer drops out. Since t is below noTime, count is at least 1, and three answers
    // sum to 2997 at most.
    FLastTimes = {t, FLastTimes[0], FLastTimes[1]};
    std::uint16_t sum = 0;
    int count = 0;
    for (std::uint16_t v : FLastTimes) {
        if (v < noTime) {
            sum = static_cast<std::uint16_t>(sum + v);
            ++count;
        }
    }
    // Halves go to the even neighbour: 250.5 gives 250, 251.5 gives 252.
    FResults[row][col] = {1, static_cast<std::uint16_t>(std::nearbyint(static_cast<double>(sum) / count))};
    return true;
}

std::string ReactionTimes::toMemo() const {
    std::string bytes;
    bytes.reserve(memoSize);
    for (int r = 1; r <= 30; ++r)
        for (int c = 1; c <= 11; ++c) {
            const Cell& cell = FResults[r][c];
            bytes += static_cast<char>(cell.done);
            bytes += static_cast<char>(cell.time & 0xFF);
            bytes += static_cast<char>(cell.time >> 8);
        }
    return bytes;
}

void ReactionTimes::fromMemo(std::string_view bytes) {
    const std::size_t cells = std::min(bytes.size(), memoSize) / cellBytes;
    for (std::size_t i = 0; i < cells; ++i) {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data()) + i * cellBytes;
        // The bytes 0xFA 0x00 give 250.
        const auto time = static_cast<std::uint16_t>(b[1] | b[2] << 8);
        // 1000 ms or more is no mean at all; an unmeasured cell always holds 1000.
        FResults[i / 11 + 1][i % 11 + 1] = b[0] != 0 && time < noTime ? Cell{1, time} : Cell{};
    }
}
