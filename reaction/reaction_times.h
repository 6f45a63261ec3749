#pragma once
// ReactionTimes, the results of a reaction-time examination: per stimulus point a done flag and the
// mean of the last three answers below 1000 ms, and the last three answers of the point being
// examined.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class ReactionTimes {
public:
    static constexpr std::uint16_t noTime = 1000;  // an empty time: an answer of 1000 ms or more

    struct Cell {
        std::uint8_t done = 0;
        std::uint16_t time = noTime;
        bool operator==(const Cell&) const = default;
    };

    // Rows 1..30 and columns 1..11 of the stimulus point grid.
    const Cell& cell(int row, int col) const { return FResults[row][col]; }
    std::optional<int> result(int row, int col) const;

    void ClearResults();
    void ClearCurrentPoint(int row, int col);
    // Takes one answer for the point; false when it was ignored (1000 ms or more).
    bool AddReactionTime(int row, int col, std::uint16_t t);

    // The grid as an examination record stores it: 30 rows of 11 cells, row by row from row 1
    // column 1; a cell is the done flag (1 byte) and the mean time in ms (2 bytes, low byte first).
    static constexpr std::size_t cellBytes = 3;
    static constexpr std::size_t memoSize = 30 * 11 * cellBytes;
    std::string toMemo() const;
    // Takes the whole cells the bytes cover; the cells beyond a short memo keep their values. A cell
    // stored as measured with a time of 1000 ms or more comes back unmeasured, as (0, 1000).
    void fromMemo(std::string_view bytes);

    // Entry 0 the newest; noTime marks an empty entry.
    const std::array<std::uint16_t, 3>& lastTimes() const { return FLastTimes; }

private:
    std::array<std::array<Cell, 12>, 31> FResults{};
    std::array<std::uint16_t, 3> FLastTimes{noTime, noTime, noTime};
};
