// The reaction-time results: the mean of the last three answers and its rounding, and the stored
// grid byte for byte, short and out-of-range memos included.
#include "reaction/reaction_times.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Feeds answers to ReactionTimes and checks the cell each grid point ends with, then the bytes the
// grid is stored as and what comes back from them. A table of cases drives the averaging test
// through one point, (3, 4); the plain tests cover several points and the memo. ClearCurrentPoint
// comes before the answers of a new point, because the last three times are held once for the
// whole grid and would otherwise run on into the next mean.
struct AveragingCase {
    const char* name;
    std::vector<std::uint16_t> answers;
    std::array<std::uint16_t, 3> last;
    ReactionTimes::Cell cell;
};

class Averaging : public ::testing::TestWithParam<AveragingCase> {};

TEST_P(Averaging, KeepsTheMeanOfTheLastThreeAnswersBelow1000) {
    ReactionTimes times;
    times.ClearResults();
    times.ClearCurrentPoint(3, 4);
    for (std::uint16_t t : GetParam().answers) times.AddReactionTime(3, 4, t);
    EXPECT_EQ(times.lastTimes(), GetParam().last);
    EXPECT_EQ(times.cell(3, 4), GetParam().cell);
}

constexpr std::uint16_t none = ReactionTimes::noTime;

// The 1200 in the second case is dropped, so the mean is (300 + 400 + 500) / 3 = 400. One more
// answer pushes out the 300: (400 + 500 + 401) / 3 = 433.67, stored as 434. Halves go to the even
// neighbour: 250.5 gives 250 and 251.5 gives 252.
INSTANTIATE_TEST_SUITE_P(
    Answers, Averaging,
    ::testing::Values(AveragingCase{"no_answer", {}, {none, none, none}, {0, none}},
                      AveragingCase{"late_answer_ignored", {300, 400, 1200, 500}, {500, 400, 300}, {1, 400}},
                      AveragingCase{
                          "fourth_answer_drops_oldest", {300, 400, 1200, 500, 401}, {401, 500, 400}, {1, 434}},
                      AveragingCase{"half_down_to_even", {250, 251}, {251, 250, none}, {1, 250}},
                      AveragingCase{"half_up_to_even", {251, 252}, {252, 251, none}, {1, 252}},
                      AveragingCase{"exactly_1000_ignored", {1000}, {none, none, none}, {0, none}},
                      AveragingCase{"999_accepted", {999}, {999, none, none}, {1, 999}},
                      AveragingCase{"zero_accepted", {0}, {0, none, none}, {1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReactionTimes, AnswerIsReportedAsTakenOrIgnored) {
    ReactionTimes times;
    EXPECT_TRUE(times.AddReactionTime(1, 1, 999));
    EXPECT_FALSE(times.AddReactionTime(1, 1, 1000));
    EXPECT_FALSE(times.AddReactionTime(1, 1, 65535));
}

TEST(ReactionTimes, TakingAPointAgainStartsItEmpty) {
    ReactionTimes times;
    times.ClearCurrentPoint(2, 5);
    times.AddReactionTime(2, 5, 300);
    // Moving to (2, 6) empties the last three times but leaves the cell of (2, 5) alone; only
    // clearing (2, 5) itself makes it unmeasured again.
    times.ClearCurrentPoint(2, 6);
    times.AddReactionTime(2, 6, 700);
    times.AddReactionTime(2, 6, 702);
    times.ClearCurrentPoint(2, 5);
    EXPECT_EQ(times.cell(2, 5), (ReactionTimes::Cell{0, none}));
    EXPECT_EQ(times.lastTimes(), (std::array<std::uint16_t, 3>{none, none, none}));
    EXPECT_EQ(times.result(2, 6), 701);
    EXPECT_EQ(times.result(2, 5), std::nullopt);
    times.ClearResults();
    EXPECT_EQ(times.result(2, 6), std::nullopt);
}

TEST(ReactionTimes, TheStoredGridRoundTripsAndAShortMemoCoversOnlyWholeCells) {
    ReactionTimes times;
    times.AddReactionTime(1, 2, 260);
    // Without this the 260 of the first point would enter the mean at (30, 11).
    times.ClearCurrentPoint(30, 11);
    times.AddReactionTime(30, 11, 999);
    const std::string memo = times.toMemo();
    ASSERT_EQ(memo.size(), ReactionTimes::memoSize);
    EXPECT_EQ(memo.substr(3, 3), std::string("\x01\x04\x01", 3));
    // Cell (30, 11) starts at ((30 - 1) x 11 + 10) x 3 = 987. Its time is stored low byte first:
    // E7 03 is 0x03E7 = 999.
    EXPECT_EQ(memo.substr(989 - 2, 3), std::string("\x01\xE7\x03", 3));

    ReactionTimes loaded;
    loaded.fromMemo(memo);
    for (int r = 1; r <= 30; ++r)
        for (int c = 1; c <= 11; ++c) EXPECT_EQ(loaded.cell(r, c), times.cell(r, c)) << r << "," << c;

    // Five bytes: the first cell and two bytes of the second, which keeps its value.
    ReactionTimes earlier;
    earlier.AddReactionTime(1, 2, 500);
    earlier.fromMemo(std::string("\x01\x2C\x01\x00\x00", 5));
    EXPECT_EQ(earlier.result(1, 1), 300);
    EXPECT_EQ(earlier.result(1, 2), 500);
    earlier.fromMemo({});
    EXPECT_EQ(earlier.result(1, 1), 300);
}

// A stored cell is either a measured mean below 1000 ms or the unmeasured (0, 1000): a time of
// 1000 or more would be drawn and printed as a result, and any other unmeasured cell written back.
TEST(ReactionTimes, AStoredCellComesBackMeasuredBelowOneSecondOrUnmeasured) {
    struct Case {
        std::string cell;
        ReactionTimes::Cell loaded;
    };
    // Any nonzero first byte counts as measured and comes back as 1, provided the time is below
    // 1000: E8 03 is exactly 1000 and is refused. With a zero first byte the time is dropped, even
    // a plausible 300.
    const Case cases[] = {{std::string("\x01\xE7\x03", 3), {1, 999}}, {std::string("\x02\x2C\x01", 3), {1, 300}},
                          {std::string("\x01\xE8\x03", 3), {}},       {std::string("\x01\xFF\xFF", 3), {}},
                          {std::string("\x00\x00\x00", 3), {}},       {std::string("\x00\x2C\x01", 3), {}}};
    for (const Case& k : cases) {
        ReactionTimes times;
        // The 420 already there must give way in every case, also when the stored cell is
        // unmeasured.
        times.AddReactionTime(1, 1, 420);
        times.fromMemo(k.cell);
        EXPECT_EQ(times.cell(1, 1), k.loaded) << testing::PrintToString(k.cell);
    }
}

}  // namespace
