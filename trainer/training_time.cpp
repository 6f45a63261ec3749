// Training durations and the time texts.
#include "trainer/training_time.h"

#include <cmath>

std::uint32_t stepPeriodMs(std::uint8_t speed) { return (11u - speed) * 100u; }

std::uint32_t trainingSeconds(std::uint8_t speed, std::uint32_t steps) {
    // nearbyint rounds an exact half to the even neighbour.
    return static_cast<std::uint32_t>(std::nearbyint((11.0 - speed) * steps / 10.0));
}

std::string minutesAndSeconds(std::uint32_t seconds) {
    return std::to_string(seconds / 60) + " мин. " + std::to_string(seconds % 60) + " сек.";
}

int percentOf(std::uint32_t part, std::uint32_t whole) {
    // The double 100.0 prevents integer truncation: 1 of 8 gives 12.5, returned as 12.
    return static_cast<int>(std::nearbyint(100.0 * part / whole));
}
