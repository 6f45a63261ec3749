#pragma once

#include <array>
#include <cstdint>
#include <optional>

// The results of a flicker-fusion examination: per stimulus point a recorded flag and the
// frequency in Hz the operator confirmed there last.
class FlickerResults {
public:
  struct Cell {
    std::uint8_t Done = 0;
    std::uint8_t Freq = 0;
    bool operator==(const Cell&) const = default;
  };

  // Rows 1..30 and columns 1..11 of the stimulus point grid.
  const Cell& cell(int row, int col) const { return FResults[row][col]; }
  std::optional<int> result(int row, int col) const;

  void ClearResults();
  void Record(int row, int col, std::uint8_t freq);

private:
  std::array<std::array<Cell, 12>, 31> FResults{};
};
