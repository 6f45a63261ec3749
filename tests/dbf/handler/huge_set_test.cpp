// The filter bitmap: pages grow with the highest bit changed, operations on one bit, and the bit
// numbers at both ends.
#include "dbf/handler/huge_set.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(HugeSet, PagesGrowToTheHighestBitAndStay) {
    TdzHugeSet set;
    EXPECT_EQ(set.MaxBit(), -1);
    EXPECT_FALSE(set.TestBit(200000));
    EXPECT_FALSE(set.TestBit(0));
    EXPECT_EQ(set.PageCount(), 0u);

    set.ChangeBit(200000, TdzHugeSet::Set);
    EXPECT_EQ(set.PageCount(), 2u);
    EXPECT_TRUE(set.TestBit(200000));
    EXPECT_FALSE(set.TestBit(199999));
    EXPECT_FALSE(set.TestBit(200001));
    EXPECT_EQ(set.MaxBit(), 200000);

    set.ClearAll();
    EXPECT_FALSE(set.TestBit(200000));
    EXPECT_EQ(set.MaxBit(), -1);
    EXPECT_EQ(set.PageCount(), 2u);

    // Cleared pages are zero: a bit below a new MaxBit reads false.
    set.ChangeBit(200001, TdzHugeSet::Set);
    EXPECT_FALSE(set.TestBit(200000));
}

TEST(HugeSet, OperationsOnOneBit) {
    struct Step {
        std::int32_t bit;
        int operation;
        bool expected;
    };
    // Bits around byte and page edges; 131071 is the last bit of page 0.
    const Step steps[] = {
        {0, TdzHugeSet::Set, true},
        {7, TdzHugeSet::Set, true},
        {8, TdzHugeSet::Toggle, true},
        {8, TdzHugeSet::Toggle, false},
        {131071, TdzHugeSet::Set, true},
        {131072, TdzHugeSet::Set, true},
        {131072, TdzHugeSet::Clear, false},
        {7, 3, true},
        {9, -1, false},
        {0, TdzHugeSet::Clear, false},
    };
    TdzHugeSet set;
    for (const Step& step : steps) {
        set.ChangeBit(step.bit, step.operation);
        EXPECT_EQ(set.TestBit(step.bit), step.expected) << step.bit << " op " << step.operation;
    }
    EXPECT_TRUE(set.TestBit(7));
    EXPECT_TRUE(set.TestBit(131071));
    EXPECT_FALSE(set.TestBit(6));
    EXPECT_EQ(set.MaxBit(), 131072);
}

TEST(HugeSet, NegativeBitNumbers) {
    TdzHugeSet set;
    EXPECT_FALSE(set.TestBit(-1));
    EXPECT_THROW(set.ChangeBit(-1, TdzHugeSet::Set), std::out_of_range);
    set.ChangeBit(5, TdzHugeSet::Set);
    EXPECT_FALSE(set.TestBit(-8));
}

TEST(HugeSet, HighestBitNumber) {
    TdzHugeSet set;
    set.ChangeBit(2147483647, TdzHugeSet::Set);
    EXPECT_EQ(set.PageCount(), 16384u);
    EXPECT_TRUE(set.TestBit(2147483647));
    EXPECT_FALSE(set.TestBit(2147483646));
}

}  // namespace
