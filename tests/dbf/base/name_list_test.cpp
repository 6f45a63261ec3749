// Splitting ";"-separated name lists: items trimmed, empty ones kept, and the position after the end.
#include "dbf/base/name_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(NameList, SplitsTrimsAndKeepsEmptyItems) {
    const std::string list = "NAME; MDATE ;;AGE";
    std::int32_t position = 1;
    std::vector<std::string> items;
    std::string item;
    while (position <= static_cast<std::int32_t>(list.size())) {
        NextListItem(list, position, item);
        items.push_back(item);
    }
    EXPECT_EQ(items, (std::vector<std::string>{"NAME", "MDATE", "", "AGE"}));
    EXPECT_EQ(position, static_cast<std::int32_t>(list.size()) + 1);
}

}  // namespace
