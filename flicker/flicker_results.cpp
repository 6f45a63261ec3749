#include "flicker/flicker_results.h"

std::optional<int> FlickerResults::result(int row, int col) const {
  const Cell& c = FResults[row][col];
  if (!c.Done) return std::nullopt;
  return c.Freq;
}

void FlickerResults::ClearResults() { FResults = {}; }

void FlickerResults::Record(int row, int col, std::uint8_t freq) { FResults[row][col] = {1, freq}; }
