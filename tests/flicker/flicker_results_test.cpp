// The flicker-fusion results: the stored grid byte for byte, and stored cells whose frequency the
// instrument cannot flicker at.
#include "flicker/flicker_results.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FlickerResults, TheStoredGridRoundTrips) {
    FlickerResults results;
    results.record(1, 1, 1);
    results.record(30, 11, 60);
    const std::string memo = results.toMemo();
    ASSERT_EQ(memo.size(), FlickerResults::memoSize);
    EXPECT_EQ(memo.substr(0, 4), std::string("\x01\x01\x00\x00", 4));
    EXPECT_EQ(memo.substr(658, 2), std::string("\x01\x3C", 2));
    FlickerResults loaded;
    loaded.fromMemo(memo);
    for (int r = 1; r <= 30; ++r)
        for (int c = 1; c <= 11; ++c) EXPECT_EQ(loaded.cell(r, c), results.cell(r, c)) << r << "," << c;
}

// A stored frequency the instrument cannot flicker at would be drawn and printed as a result.
TEST(FlickerResults, AStoredFrequencyOutsideOneToSixtyComesBackUnrecorded) {
    struct Case {
        std::string cell;
        FlickerResults::Cell loaded;
    };
    const Case cases[] = {{std::string("\x01\x00", 2), {}},
                          {std::string("\x01\x3D", 2), {}},
                          {std::string("\x01\xFF", 2), {}},
                          {std::string("\x00\x1E", 2), {}},
                          {std::string("\x01\x1E", 2), {1, 30}}};
    for (const Case& k : cases) {
        FlickerResults results;
        results.record(1, 1, 42);
        results.fromMemo(k.cell);
        EXPECT_EQ(results.cell(1, 1), k.loaded) << int(k.cell[1]);
    }
}

}  // namespace
