// The trainer's totals and estimate, and its settings section.
#include "tests/support/temporary_settings.h"
#include "trainer/trainer_state.h"
#include "trainer/training_time.h"

#include <gtest/gtest.h>

namespace {

// Checks TrainerState in two ways: the step totals and time estimate computed from the chosen
// values, and the reading and writing of those values in the [QV] section. The settings tests go
// through a real temporary file, so they cover the text format as well as the ranges.
struct EstimateCase {
    std::uint8_t program, size, cycles, speed;
    std::uint32_t stepsPerCycle, totalSteps;
    const char* text;
};

TEST(TrainerState, TotalsAndEstimate) {
    // The texts fit a step of (11 - speed) tenths of a second: speed 6 gives 0.5 s, so 48 steps in
    // 3 cycles make 144 steps and 72 s, shown as 1 min 12 s. Exact halves go to the even second,
    // 2.5 to 2 but 3.5 to 4.
    const EstimateCase cases[] = {
        {0, 5, 10, 10, 20, 200, "0 мин. 20 сек."},
        {0, 5, 10, 1, 20, 200, "3 мин. 20 сек."},
        {1, 1, 1, 5, 2, 2, "0 мин. 1 сек."},    // 1.2 s
        {2, 4, 5, 10, 5, 25, "0 мин. 2 сек."},  // 2.5 s: the even neighbour
        {2, 4, 7, 10, 5, 35, "0 мин. 4 сек."},  // 3.5 s
        {5, 9, 3, 6, 48, 144, "1 мин. 12 сек."},
        {6, 11, 50, 1, 528, 26400, "440 мин. 0 сек."},  // the longest training
    };
    for (const EstimateCase& c : cases) {
        TrainerState state;
        state.FProg = c.program;
        state.FSize = c.size;
        state.FQuant = c.cycles;
        state.FSpeed = c.speed;
        state.CalcTrainingTime();
        SCOPED_TRACE(c.text);
        EXPECT_EQ(state.FStepsPerCycle, c.stepsPerCycle);
        EXPECT_EQ(state.FTotalSteps, c.totalSteps);
        EXPECT_EQ(minutesAndSeconds(state.FEstimatedSec), c.text);
    }
}

class TrainerSettings : public ::testing::Test {
protected:
    // gtest makes a new fixture for each test, so no test sees another's file.
    testing_support::TemporarySettings settings_;
};

// A hand-edited or foreign file must not reach the light table with a size of 0 or 12 or a
// program above 6: each value takes its low byte and is brought within its control's range.
TEST_F(TrainerSettings, ValuesAreBroughtWithinTheirControlsRanges) {
    struct Case {
        const char* file;
        TrainerState expected;
    };
    auto state = [](int prog, int size, int position, int speed, int quant, int ampl, int fon) {
        TrainerState s;
        s.FProg = prog, s.FSize = size, s.FPosition = position, s.FSpeed = speed;
        s.FQuant = quant, s.FAmpl = ampl, s.FFon = fon;
        return s;
    };
    // The low byte is taken before the range is applied: -1 becomes 255 and then 6, the highest
    // program, while 259 becomes 3 and is accepted. A missing key or a word such as "two" gives
    // the default.
    const Case cases[] = {
        {"", state(0, 5, 0, 5, 10, 7, 0)},
        {"[QV]\nProg=6\nPrSize=3\nPrPosition=4\nPrSpeed=9\nPrQuant=2\naAmpl=11\naFon=10\n",
         state(6, 3, 4, 9, 2, 11, 10)},
        {"[QV]\nProg=7\nPrSize=0\nPrPosition=12\nPrSpeed=0\nPrQuant=0\naAmpl=0\naFon=11\n",
         state(6, 1, 11, 1, 1, 1, 10)},
        {"[QV]\nProg=-1\nPrSize=12\nPrSpeed=11\nPrQuant=51\naAmpl=12\n", state(6, 11, 0, 10, 50, 11, 0)},
        {"[QV]\nPrSize=259\nPrQuant=258\n", state(0, 3, 0, 5, 2, 7, 0)},  // low bytes 3 and 2
        {"[QV]\nProg=two\nPrSize=\n", state(0, 5, 0, 5, 10, 7, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TrainerState read;
        read.ReadSettings(settings_.with(c.file));
        const TrainerState& e = c.expected;
        EXPECT_EQ(int(read.FProg), e.FProg);
        EXPECT_EQ(int(read.FSize), e.FSize);
        EXPECT_EQ(int(read.FPosition), e.FPosition);
        EXPECT_EQ(int(read.FSpeed), e.FSpeed);
        EXPECT_EQ(int(read.FQuant), e.FQuant);
        EXPECT_EQ(int(read.FAmpl), e.FAmpl);
        EXPECT_EQ(int(read.FFon), e.FFon);
    }
}

TEST_F(TrainerSettings, WrittenInOrderBesideOtherSectionsAndReadBack) {
    TrainerState written;
    // None of these equals its default, so a key lost in writing or reading shows up below.
    written.FProg = 6, written.FSize = 11, written.FPosition = 3, written.FSpeed = 1;
    written.FQuant = 50, written.FAmpl = 1, written.FFon = 10;
    {
        // The block ends the life of this IniFile before the file is examined.
        platform::IniFile ini = settings_.with("[RS232]\nPort=2\n");
        written.WriteSettings(ini);
    }
    // The foreign section stays in front unchanged, and the keys follow in a fixed order.
    EXPECT_EQ(settings_.contents(),
              "[RS232]\nPort=2\n[QV]\nProg=6\nPrSize=11\nPrPosition=3\nPrSpeed=1\nPrQuant=50\naAmpl=1\naFon=10\n");
    TrainerState read;
    // Opened anew from the path, so the values come from the file and not from the object that
    // wrote them.
    read.ReadSettings(platform::IniFile(settings_.path()));
    EXPECT_EQ(read.FProg, 6);
    EXPECT_EQ(read.FSize, 11);
    EXPECT_EQ(read.FPosition, 3);
    EXPECT_EQ(read.FSpeed, 1);
    EXPECT_EQ(read.FQuant, 50);
    EXPECT_EQ(read.FAmpl, 1);
    EXPECT_EQ(read.FFon, 10);
}

}  // namespace
