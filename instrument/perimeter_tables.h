#pragma once
// The constant tables of the perimeter: the light number of every stimulus point, the normal limits
// of the visual field, and the brightness codes sent for a level.
//
// The stimulus points form 30 rows by 11 columns, stored 0-based: row r, column c counted from 1 is
// [r - 1][c - 1]. Rows 1 to 24 are the meridians 0, 15, ..., 345 degrees, columns the eccentricities
// 5, 10, 15, 20, 25, 30, 40, 50, 60, 70 and 80 degrees; rows 25 to 30 hold three points each (columns
// 1 to 3) around the two blind spots.

#include <array>
#include <cstdint>

inline constexpr int pointRows = 30;
inline constexpr int pointColumns = 11;
inline constexpr int meridianRows = 24;
inline constexpr std::uint8_t noLight = 255;

using LedTable = std::array<std::array<std::uint8_t, pointColumns>, pointRows>;
extern const LedTable LedMap;  // light number of each point, noLight where it has none

// Eccentricity in degrees of the normal field limit on the meridians 0, 15, ..., 345 degrees.
struct NormalBoundaries {
    std::array<double, meridianRows> left;
    std::array<double, meridianRows> right;
};
extern const NormalBoundaries NormalBoundary;

// Stimulus level 0..10 as its code 0, 1, 2, 3, 4, 6, 10, 16, 25, 40, 63; any other level as 100.
std::uint8_t LevelCode(std::uint8_t level);
// The muscle trainer's fixation brightness for a stimulus level; any level above 10 gives 10.
std::uint8_t PointLevelCode(std::uint8_t level);
