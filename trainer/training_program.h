#pragma once
// The seven movement programs of the muscle trainer: how many steps one cycle has, which point each
// step lights, and the limits each program puts on size and position.
//
// A step code is a light number 0..254, skippedStep for a point without a light (nothing is shown
// and the step takes no time) or centreStep (the fixation point stands in for the centre).
// Programs: 0 along a diameter, out and back on both sides of the centre; 1 outward from the
// centre; 2 inward to the centre; 3 around a circle, meridians ascending; 4 the same descending;
// 5 ascending, then descending; 6 a star, program 0 for each of the twelve directions in turn.
// The size is a ring index 1..11 (5 to 80 degrees), the position a direction index (times 30 degrees).

#include <cstdint>
#include <optional>

inline constexpr std::uint8_t programCount = 7;
inline constexpr std::uint16_t skippedStep = 255;
inline constexpr std::uint16_t centreStep = 256;

std::uint32_t stepsPerCycle(std::uint8_t program, std::uint8_t size);

// step lies in 0 .. stepsPerCycle - 1.
std::uint16_t pointCodeForStep(std::uint8_t program, std::uint8_t size, std::uint8_t position, std::uint32_t step);

struct ProgramLimits {
    std::uint8_t sizeMaximum;
    std::optional<std::uint8_t> positionMaximum;  // none: the program has no position
};

ProgramLimits programLimits(std::uint8_t program);
