// The step sequences of the seven programs, worked out by hand from the light table.
#include "trainer/training_program.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks the mapping from a step number to a point code, first against sequences listed by hand,
// then by sweeping the allowed settings for codes out of range and for the number of visits to the
// centre. Both tests call stepsPerCycle and pointCodeForStep directly, with no device or timing
// involved.
constexpr std::uint16_t C = centreStep;
constexpr std::uint16_t X = skippedStep;

// A row may list only a stretch of the cycle, while stepsPerCycle is still checked for the whole.
// In the star with ring 2 a direction takes 8 steps, 4 for itself and 4 for its opposite, so
// direction 180, the seventh, starts at step 6 * 8 = 48.
struct SequenceCase {
    const char* what;
    std::uint8_t program;
    std::uint8_t size;
    // Counts meridians in steps of 30 degrees where the program uses it: 5 means 150 degrees.
    std::uint8_t position;
    std::uint32_t stepsPerCycle;
    std::uint32_t firstStep;  // the codes listed start with this step
    std::vector<std::uint16_t> codes;
};

// The table keeps the layout its codes were worked out in.
// clang-format off
const SequenceCase sequences[] = {
    {"diameter at 0 degrees, ring 3", 0, 3, 0, 12, 0, {C, 192, 7, 6, 7, 192, C, 198, 8, 9, 8, 198}},
    {"diameter at 30 degrees, ring 2", 0, 2, 1, 8, 0, {C, 193, 39, 193, C, 199, 40, 199}},
    {"diameter at 150 degrees, ring 1: opposite is 330", 0, 1, 5, 4, 0, {C, 197, C, 203}},
    {"outward with ring 1: centre and ring 1", 1, 1, 0, 2, 0, {C, 192}},
    {"outward at 90 degrees", 1, 4, 3, 5, 0, {C, 195, 103, 102, 101}},
    {"outward at 330 degrees to 80: no light there", 1, 11, 11, 12, 0,
     {C, 203, 168, 169, 170, 171, 172, 173, 174, 175, 238, X}},
    {"inward at 60 degrees ends in the centre", 2, 3, 2, 4, 0, {70, 71, 194, C}},
    {"inward at 180 degrees from ring 1", 2, 1, 6, 2, 0, {198, C}},
    {"circle at 5 degrees: every other meridian has no light", 3, 1, 0, 24, 0,
     {192, X, 193, X, 194, X, 195, X, 196, X, 197, X, 198, X, 199, X, 200, X, 201, X, 202, X, 203, X}},
    {"circle at 60 degrees, ascending", 3, 9, 0, 24, 0,
     {0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 15, 31, 47, 63, 79, 95, 111, 127, 143, 159, 175, 191}},
    {"circle at 10 degrees, descending from 345", 4, 2, 0, 24, 0,
     {184, 168, 152, 136, 120, 104, 88, 72, 56, 40, 24, 8, 183, 167, 151, 135, 119, 103, 87, 71, 55, 39, 23, 7}},
    {"circle both ways: 345 twice at the turn, 0 last", 5, 3, 0, 48, 0,
     {6,   22,  38,  54,  70,  86,  102, 118, 134, 150, 166, 182, 9,   25,  41,  57,  73,  89,  105, 121, 137, 153, 169, 185,
      185, 169, 153, 137, 121, 105, 89,  73,  57,  41,  25,  9,   182, 166, 150, 134, 118, 102, 86,  70,  54,  38,  22,  6}},
    {"star with ring 1: twelve directions, each with its opposite", 6, 1, 0, 48, 0,
     {C, 192, C, 198, C, 193, C, 199, C, 194, C, 200, C, 195, C, 201, C, 196, C, 202, C, 197, C, 203,
      C, 198, C, 192, C, 199, C, 193, C, 200, C, 194, C, 201, C, 195, C, 202, C, 196, C, 203, C, 197}},
    {"star with ring 2, direction 180: its opposite is row 1", 6, 2, 0, 96, 48, {C, 198, 8, 198, C, 192, 7, 192}},
    {"star with ring 2, last direction 330 against 150", 6, 2, 0, 96, 88, {C, 203, 168, 203, C, 197, 167, 197}},
    {"star ignores the position", 6, 1, 4, 48, 0, {C, 192, C, 198}},
};
// clang-format on

TEST(TrainingProgram, StepSequencesFollowTheLightTable) {
    for (const SequenceCase& c : sequences) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(stepsPerCycle(c.program, c.size), c.stepsPerCycle);
        std::vector<std::uint16_t> codes;
        // Steps are numbered from 0 within the cycle, so the row that starts at 88 ends with step
        // 95, the last of 96.
        for (std::uint32_t a = c.firstStep; a < c.firstStep + c.codes.size(); ++a)
            codes.push_back(pointCodeForStep(c.program, c.size, c.position, a));
        EXPECT_EQ(codes, c.codes);
    }
}

// Each program makes the cycle its table promises at every size it allows, every step a light, a
// skipped point or the centre.
TEST(TrainingProgram, EveryStepOfEveryAllowedSettingIsACode) {
    for (std::uint8_t program = 0; program < programCount; ++program) {
        const ProgramLimits limits = programLimits(program);
        for (std::uint8_t size = 1; size <= limits.sizeMaximum; ++size) {
            // A program without a position setting has no maximum; value_or(0) still gives it one
            // pass, with position 0.
            for (std::uint8_t position = 0; position <= limits.positionMaximum.value_or(0); ++position) {
                int centres = 0;
                for (std::uint32_t a = 0; a < stepsPerCycle(program, size); ++a) {
                    const std::uint16_t code = pointCodeForStep(program, size, position, a);
                    // Codes of lights lie below skippedStep, and centreStep is tested apart.
                    EXPECT_TRUE(code <= skippedStep || code == centreStep);
                    centres += code == centreStep;
                }
                // Visits to the centre per cycle, indexed by program and the same at each size. A
                // diameter starts from the centre twice, once for each half; outward and inward
                // pass it once; the three circles never do; the star has 12 directions with 2
                // halves each, which makes 24.
                const int expected[] = {2, 1, 1, 0, 0, 0, 24};
                EXPECT_EQ(centres, expected[program]) << "program " << int(program) << " size " << int(size);
            }
        }
    }
}

}  // namespace
