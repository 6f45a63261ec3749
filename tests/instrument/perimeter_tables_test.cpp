// The perimeter's constant tables, and what TPerimeter sets up when it is made.

#include "instrument/perimeter_tables.h"
#include "instrument/perimtr.h"
#include "instrument/rs_block.h"
#include "platform/terminate.h"
#include "tests/support/message_box_recorder.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Checks the constant tables by rule where the test has one and by samples elsewhere, then the
// state of a fresh TPerimeter. The light table has to hold distinct numbers, the two eyes have to
// mirror each other, and Points has to give the expected meridian and eccentricity at chosen
// cells. The last test makes the global RSBlock before the perimeter, because it reads the link's
// time-outs afterwards.
TEST(PerimeterTables, BrightnessCodesForEveryLevel) {
    struct Case {
        // Above level 0 the point code is a tenth of the level code, rounded, but at least 1: 25
        // gives 3, 63 gives 6 and 4 still gives 1. From level 11 up the codes stay at 100 and 10.
        std::uint8_t level, levelCode, pointLevelCode;
    } cases[] = {
        {0, 0, 0},  {1, 1, 1},  {2, 2, 1},  {3, 3, 1},   {4, 4, 1},     {5, 6, 1},     {6, 10, 1},
        {7, 16, 2}, {8, 25, 3}, {9, 40, 4}, {10, 63, 6}, {11, 100, 10}, {12, 100, 10}, {255, 100, 10},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LevelCode(c.level), c.levelCode) << int(c.level);
        EXPECT_EQ(PointLevelCode(c.level), c.pointLevelCode) << int(c.level);
    }
}

// A light number typed twice would light the wrong point; every point with a light has its own.
TEST(PerimeterTables, EveryLightNumberBelongsToOnePoint) {
    std::set<int> seen;
    int lights = 0;
    for (const auto& row : LedMap)
        for (std::uint8_t led : row) {
            if (led == noLight) continue;
            ++lights;
            EXPECT_TRUE(seen.insert(led).second) << "light " << int(led) << " appears twice";
        }
    EXPECT_EQ(lights, 241);
}

TEST(PerimeterTables, LightsAtTheCornersOfTheTable) {
    struct Case {
        int row, column;  // counted from 1
        std::uint8_t led;
    } cases[] = {
        {1, 1, 192},   {1, 9, 0},     {1, 11, 242}, {2, 1, 255},  {13, 2, 8},   {14, 10, 229}, {14, 11, 228},
        {24, 10, 240}, {24, 11, 241}, {25, 1, 212}, {26, 2, 255}, {27, 3, 208}, {30, 3, 218},  {30, 4, 255},
    };
    for (const auto& c : cases) EXPECT_EQ(LedMap[c.row - 1][c.column - 1], c.led) << c.row << "," << c.column;
}

TEST(PerimeterTables, NormalBoundaryIsTheMirrorOfTheOtherEye) {
    // In the loop below row i stands for i times 15 degrees, so the partner row is 12 - i;
    // starting from 36 adds a full turn and keeps the index positive. Row 20, 300 degrees, pairs
    // with 36 - 20 = 16, 240 degrees.
    EXPECT_EQ(NormalBoundary.left[0], 52);
    EXPECT_EQ(NormalBoundary.right[0], 75);
    // Meridian m of one eye is meridian 180 - m of the other.
    for (int i = 0; i < meridianRows; ++i)
        EXPECT_EQ(NormalBoundary.left[i], NormalBoundary.right[(36 - i) % meridianRows]) << i * 15;
}

TEST(PerimeterTables, ThePerimeterSetsUpTheLinkAndItsPoints) {
    testing_support::MessageBoxRecorder boxes;  // no port is free here
    RSBlock = std::make_unique<TRS_Block>();
    const TPerimeter perimeter;
    EXPECT_EQ(RSBlock->FirstByteTimeout, 1500);
    EXPECT_EQ(RSBlock->InterByteTimeout, 50);
    EXPECT_EQ(perimeter.BaudRate, 4800);
    EXPECT_EQ(perimeter.DevType, 3);
    EXPECT_EQ(perimeter.SerialNum, 1);
    EXPECT_EQ(perimeter.DevName, "Периметр");
    EXPECT_EQ(perimeter.Freq, 30);
    EXPECT_EQ(perimeter.Response, 0);

    struct Case {
        int row, column;  // counted from 1
        // Exact comparison works because the halves used here have exact float values. Up to row
        // 24 the meridian is 15 degrees a row: row 18 gives 17 times 15, or 255.
        float meridian, eccentricity;
    } cases[] = {
        {1, 1, 0, 5},           {1, 11, 0, 80},         {18, 7, 255, 40},     {24, 6, 345, 30},
        {25, 1, 352.5f, 12.5f}, {26, 2, 0, 15},         {27, 3, 7.5f, 17.5f}, {28, 1, 172.5f, 12.5f},
        {29, 2, 180, 15},       {30, 3, 187.5f, 17.5f}, {30, 4, 0, 0},        {25, 11, 0, 0},
    };
    for (const auto& c : cases) {
        const StimulusPoint& point = perimeter.Points[c.row - 1][c.column - 1];
        EXPECT_EQ(point.meridian, c.meridian) << c.row << "," << c.column;
        EXPECT_EQ(point.eccentricity, c.eccentricity) << c.row << "," << c.column;
    }
    RSBlock.reset();
    // The request is process-wide, like RSBlock, and would otherwise reach the next test.
    platform::clearTerminateRequest();
}

}  // namespace
