#include "reaction/reaction_times.h"

#include <cmath>

std::optional<int> ReactionTimes::result(int row, int col) const {
  const Cell& c = FResults[row][col];
  if (!c.Done) return std::nullopt;
  return c.Time;
}

void ReactionTimes::ClearResults() {
  for (auto& row : FResults) row.fill(Cell{});
}

void ReactionTimes::ClearCurrentPoint(int row, int col) {
  FResults[row][col] = Cell{};
  FLastTimes.fill(kNoTime);
}

bool ReactionTimes::AddReactionTime(int row, int col, std::uint16_t t) {
  if (t >= kNoTime) return false;
  FLastTimes = {t, FLastTimes[0], FLastTimes[1]};
  std::uint16_t sum = 0;
  int count = 0;
  for (std::uint16_t v : FLastTimes) {
    if (v < kNoTime) {
      sum = static_cast<std::uint16_t>(sum + v);
      ++count;
    }
  }
  // Halves go to the even neighbour: 250.5 gives 250, 251.5 gives 252.
  FResults[row][col] = {1, static_cast<std::uint16_t>(std::nearbyint(static_cast<double>(sum) / count))};
  return true;
}
