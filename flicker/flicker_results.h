#pragma once
// FlickerResults, the results of a flicker-fusion examination: per stimulus point a recorded flag
// and the frequency in Hz the operator confirmed there last.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class FlickerResults {
public:
    struct Cell {
        std::uint8_t done = 0;
        std::uint8_t freq = 0;
        bool operator==(const Cell&) const = default;
    };

    // Rows 1..30 and columns 1..11 of the stimulus point grid.
    const Cell& cell(int row, int col) const { return FResults[row][col]; }
    std::optional<int> result(int row, int col) const;

    void ClearResults();
    void record(int row, int col, std::uint8_t freq);

    // The grid as an examination record stores it: 30 rows of 11 cells, row by row from row 1
    // column 1; a cell is the recorded flag (1 byte) and the frequency in Hz (1 byte).
    static constexpr std::size_t cellBytes = 2;
    static constexpr std::size_t memoSize = 30 * 11 * cellBytes;
    static constexpr std::uint8_t minFreq = 1;
    static constexpr std::uint8_t maxFreq = 60;
    std::string toMemo() const;
    // Takes the whole cells the bytes cover; the cells beyond a short memo keep their values. A
    // recorded cell whose frequency the instrument cannot flicker at comes back unrecorded.
    void fromMemo(std::string_view bytes);

private:
    std::array<std::array<Cell, 12>, 31> FResults{};
};
