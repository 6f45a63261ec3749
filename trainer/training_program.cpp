// The step sequences, read from the light table: direction d (times 30 degrees) is meridian row
// 2 d + 1, as the rows go in steps of 15 degrees.
#include "trainer/training_program.h"

#include "instrument/perimeter_tables.h"

namespace {

// Light of the meridian row and ring, both counted from 1.
std::uint16_t light(std::uint32_t row, std::uint32_t ring) { return LedMap[row - 1][ring - 1]; }

// Step i (0 .. 4 size - 1) of the movement along the diameter of direction d (times 30 degrees):
// centre, out to the ring and back in to ring 1, centre, the same on the opposite meridian.
std::uint16_t diameterStep(std::uint32_t d, std::uint32_t size, std::uint32_t i) {
    const std::uint32_t row = 2 * d + 1;
    const std::uint32_t opposite = (2 * d + 13) % meridianRows;  // 180 degrees further on
    if (i == 0 || i == 2 * size) return centreStep;
    if (i <= size) return light(row, i);
    if (i < 2 * size) return light(row, 2 * size - i);
    if (i <= 3 * size) return light(opposite, i - 2 * size);
    return light(opposite, 4 * size - i);
}

}  // namespace

std::uint32_t stepsPerCycle(std::uint8_t program, std::uint8_t size) {
    switch (program) {
        case 0: return 4u * size;
        case 1:
        case 2: return size + 1u;
        case 3:
        case 4: return meridianRows;
        case 5: return 2 * meridianRows;
        default: return 2u * meridianRows * size;
    }
}

std::uint16_t pointCodeForStep(std::uint8_t program, std::uint8_t size, std::uint8_t position, std::uint32_t step) {
    const std::uint32_t row = 2u * position + 1;
    switch (program) {
        case 0: return diameterStep(position, size, step);
        case 1: return step == 0 ? centreStep : light(row, step);
        case 2: return step == size ? centreStep : light(row, size - step);
        case 3: return light(step + 1, size);
        case 4: return light(meridianRows - step, size);
        case 5: return step < meridianRows ? light(step + 1, size) : light(2 * meridianRows - step, size);
        default: return diameterStep(step / (4u * size), size, step % (4u * size));
    }
}

ProgramLimits programLimits(std::uint8_t program) {
    switch (program) {
        case 0: return {11, 5};
        case 1:
        case 2: return {11, 11};
        case 3:
        case 4:
        case 5: return {9, std::nullopt};  // the outer rings of a circle lack lights
        default: return {11, std::nullopt};
    }
}
