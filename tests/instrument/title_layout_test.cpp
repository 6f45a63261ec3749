// Where LayoutTitle puts the protocol title's lines.

#include "instrument/title_layout.h"

#include <gtest/gtest.h>

namespace {

TEST(TitleLayout, LinesCentredOneLineHeightApartWithAnEmptyLineBelow) {
    struct Case {
        const char* name;
        std::vector<int> widths;
        int pageWidth, height, y;
        std::vector<TitleLayout::Origin> lines;
        int nextY;
    } cases[] = {
        {"no lines: one empty line", {}, 800, -17, 10, {}, 27},
        {"two lines of the default font", {100, 201}, 800, -17, 10, {{350, 10}, {299, 27}}, 61},
        {"wider than the page starts left of it", {1001}, 800, -17, 0, {{-100, 0}}, 34},
        {"odd overhang is truncated toward zero", {1003}, 800, -17, 0, {{-101, 0}}, 34},
        {"positive height moves down too", {100, 100}, 800, 20, 5, {{350, 5}, {350, 25}}, 65},
    };
    for (const auto& c : cases) {
        // The sign of the height doesn't matter. Two lines from 10 at height 17 stand at 10 and
        // 27, and the empty line after them puts the next free position at 10 + 3 * 17 = 61.
        const TitleLayout layout = LayoutTitle(c.widths, c.pageWidth, c.height, c.y);
        ASSERT_EQ(layout.lines.size(), c.lines.size()) << c.name;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(layout.lines[i].x, c.lines[i].x) << c.name << ", line " << i;
            EXPECT_EQ(layout.lines[i].y, c.lines[i].y) << c.name << ", line " << i;
        }
        EXPECT_EQ(layout.nextY, c.nextY) << c.name;
    }
}

}  // namespace
