#pragma once
// How long the steps of a training take at a speed, and the time texts the window shows.
// A step lasts (11 - speed) x 100 ms; speeds run from 1 (slowest) to 10.

#include <cstdint>
#include <string>

std::uint32_t stepPeriodMs(std::uint8_t speed);

// The duration of that many steps in whole seconds, an exact half going to the even neighbour.
std::uint32_t trainingSeconds(std::uint8_t speed, std::uint32_t steps);

// "M мин. S сек."
std::string minutesAndSeconds(std::uint32_t seconds);

// part / whole x 100 to the nearest whole number, an exact half going to the even neighbour.
int percentOf(std::uint32_t part, std::uint32_t whole);
