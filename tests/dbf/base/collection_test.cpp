// TdzCollection: owning lists free what they remove and clear; lists that do not own leave their
// items alone.
#include "dbf/base/collection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records each item it is asked to free, in order, and frees it.
struct LoggedRelease {
    static inline std::vector<int> freed;
    void operator()(int* item) const {
        freed.push_back(*item);
        delete item;
    }
};

TEST(Collection, FreesWhatItRemovesAndClears) {
    LoggedRelease::freed.clear();
    {
        TdzCollection<int, LoggedRelease> list;
        int* one = new int(1);
        int* two = new int(2);
        list.Add(one);
        list.Add(two);
        list.Add(new int(3));
        list.Add(nullptr);
        EXPECT_EQ(list.Count(), 4);
        EXPECT_EQ(list.IndexOf(two), 1);

        list.RemoveItem(two);
        EXPECT_EQ(LoggedRelease::freed, std::vector<int>{2});
        EXPECT_EQ(list.Count(), 3);
        EXPECT_EQ(list.IndexOf(two), -1);

        int outsider = 9;
        list.RemoveItem(&outsider);
        EXPECT_EQ(list.Count(), 3);

        list.FreeAll();
        EXPECT_EQ(LoggedRelease::freed, (std::vector<int>{2, 1, 3}));
        EXPECT_EQ(list.Count(), 0);

        list.Add(new int(4));
        list.Add(new int(5));
    }
    // The destructor frees what is left, first to last.
    EXPECT_EQ(LoggedRelease::freed, (std::vector<int>{2, 1, 3, 4, 5}));
}

struct NoRelease {
    void operator()(std::string*) const {}
};

TEST(Collection, ListThatDoesNotOwnItsItems) {
    std::string a = "a", b = "b";
    {
        TdzCollection<std::string, NoRelease> list;
        list.Add(&a);
        list.Add(&b);
        list.RemoveItem(&a);
        EXPECT_EQ(list.Count(), 1);
        EXPECT_EQ(*list.Items(0), "b");
    }
    EXPECT_EQ(a + b, "ab");
}

}  // namespace
