// The index model through its one built format: searching, walking, ranges, the tree kept current
// through record writes, and page splits.
#include "dbf/index/ndx_file.h"
#include "dbf/table/table_file.h"
#include "tests/dbf/index/index_test_support.h"
#include "tests/dbf/table/table_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace index_test;
using namespace table_test;

namespace {

const std::vector<std::string> nameFields = {"NAME;C;50;0", "AGE;N;6;1"};

// A table of NAME (C 50, eight keys a page) and AGE, one record per name.
struct NamesTable {
    explicit NamesTable(const std::vector<std::string>& names) {
        buildTable(BuilderKind::DBaseIII, folder.file("NAMES.DBF"), nameFields);
        table = std::make_unique<IndexedTable>(folder.file("NAMES.DBF"));
        std::vector<std::vector<std::string>> rows;
        for (std::size_t i = 0; i < names.size(); ++i) rows.push_back({names[i], std::to_string(i % 30)});
        appendRows(*table, {"NAME", "AGE"}, rows);
    }

    // Creates the index file and builds the tag, then opens it afresh for the table's writes and
    // puts it on the table's record, as the handler does with its master tag.
    DZobjNDXFile& index(const std::string& key = "NAME", bool unique = false, const std::string& forText = "") {
        {
            DZobjNDXFile created(table.get(), "IND", true, false, true, true);
            EXPECT_TRUE(created.Opened);
            EXPECT_TRUE(created.AddTag("IND", key, forText, true, unique));
        }
        file = std::make_unique<DZobjNDXFile>(table.get(), "IND", true, true, false, false);
        EXPECT_TRUE(file->Opened);
        table->indexes = {file.get()};
        file->Tag()->Reload(reload_mode::currentRecord);
        return *file;
    }

    DZobjIndexTag& tag() { return *file->Tag(); }

    TemporaryFolder folder;
    std::unique_ptr<IndexedTable> table;
    std::unique_ptr<DZobjNDXFile> file;
};

// Names in a fixed pseudo-random order, with repeats when few distinct ones are asked for.
std::vector<std::string> scrambledNames(int count, int distinct) {
    std::vector<std::string> names;
    std::uint32_t seed = 12345;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int n = static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(distinct));
        names.push_back(std::string(1, static_cast<char>('A' + n % 26)) + "NAME" + std::to_string(n));
    }
    return names;
}

// Every (key, record) of the names, in key order with ties by record number.
std::vector<Entry> sortedEntries(const std::vector<std::string>& names) {
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < names.size(); ++i) entries.push_back({names[i], static_cast<std::int32_t>(i + 1)});
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    return entries;
}

void expectKeyOrder(const std::vector<Entry>& entries) {
    for (std::size_t i = 1; i < entries.size(); ++i) ASSERT_LE(entries[i - 1].key, entries[i].key) << "at " << i;
}

std::vector<Entry> byKeyAndRecord(std::vector<Entry> entries) {
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.key != b.key ? a.key < b.key : a.record < b.record; });
    return entries;
}

void rewriteName(IndexedTable& table, std::int32_t record, const std::string& name) {
    table.ReadRecord(record);
    table.PutTextByName("NAME", name);
    table.WriteRecord(record);
}

}  // namespace

TEST(IndexModel, SearchesExactlyOrByPrefix) {
    NamesTable t({"JONES", "SMITH", "ADAMS", "BAKER"});
    DZobjIndexTag& tag = *t.index().Tag();

    t.table->ExactMatch = false;
    EXPECT_EQ(tag.Find(*textKey("SM")), 2);

    t.table->ExactMatch = true;
    EXPECT_EQ(tag.Find(*textKey("SM")), 0);
    EXPECT_FALSE(tag.AtBottom);
    EXPECT_EQ(tag.Position(positioning::current), 2);  // stands on the next greater key

    EXPECT_EQ(tag.Find(*textKey("SMITH")), 2);
    EXPECT_EQ(tag.Find(*textKey("SMITH   ")), 2);  // trailing blanks are no part of a key
    EXPECT_EQ(tag.Find(*textKey("ZZZ")), 0);
    EXPECT_TRUE(tag.AtBottom);
}

TEST(IndexModel, EmptyIndexStandsAtBothEnds) {
    NamesTable t({});
    DZobjIndexTag& tag = *t.index().Tag();
    for (const std::int32_t code : {positioning::first, positioning::last}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(tag.Position(code), 0);
        EXPECT_TRUE(tag.AtTop);
        EXPECT_TRUE(tag.AtBottom);
    }
    EXPECT_EQ(tag.Find(*textKey("A")), 0);
    EXPECT_TRUE(tag.AtBottom);
}

TEST(IndexModel, WalksEveryEntryOfADeepTreeBothWays) {
    const std::vector<std::string> names = scrambledNames(300, 300);
    NamesTable t(names);
    t.index();
    const std::vector<Entry> expected = sortedEntries(names);
    EXPECT_EQ(walk(t.tag()), expected);
    std::vector<Entry> backwards = walk(t.tag(), true);
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(backwards, expected);

    // Turning round in the middle, across leaf boundaries.
    DZobjIndexTag& tag = t.tag();
    ASSERT_EQ(tag.Find(*textKey(expected[100].key, expected[100].record)), expected[100].record);
    for (int i = 101; i <= 120; ++i) ASSERT_EQ(tag.Position(positioning::next), expected[i].record);
    for (int i = 119; i >= 90; --i) ASSERT_EQ(tag.Position(positioning::prior), expected[i].record);
    EXPECT_EQ(tag.Position(positioning::current), expected[90].record);
}

TEST(IndexModel, SearchesFromTheLastSearchsChainAsFromAFreshOne) {
    const std::vector<std::string> names = scrambledNames(300, 300);
    NamesTable t(names);
    DZobjIndexTag& tag = *t.index().Tag();
    const std::vector<Entry> expected = sortedEntries(names);
    // Each search starts where the one before left the chain, far away or next door.
    for (const std::size_t i : {150, 3, 298, 151, 0, 299, 152, 77}) {
        ASSERT_EQ(tag.Find(*textKey(expected[i].key)), expected[i].record) << expected[i].key;
        ASSERT_EQ(tag.Position(positioning::next), i + 1 < expected.size() ? expected[i + 1].record : 0);
    }
    // A search past every key stands at the end, its key the first one, as a search that begins on
    // the first key leaves it.
    ASSERT_EQ(tag.Find(*textKey(expected[200].key)), expected[200].record);
    EXPECT_EQ(tag.Find(*textKey("ZZZ")), 0);
    EXPECT_TRUE(tag.AtBottom);
    EXPECT_EQ(tag.CurrentKey.AsString(), expected[0].key);
    EXPECT_EQ(tag.CurrentKey.EntryLink, expected[0].record);
}

TEST(IndexModel, FindsOneRecordAmongEqualKeysAcrossLeaves) {
    // Six distinct names over 200 records: each key fills several leaves.
    const std::vector<std::string> names = scrambledNames(200, 6);
    NamesTable t(names);
    DZobjIndexTag& tag = *t.index().Tag();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto record = static_cast<std::int32_t>(i + 1);
        ASSERT_EQ(tag.Find(*textKey(names[i], record)), record) << names[i];
        ASSERT_EQ(tag.CurrentKey.AsString(), names[i]);
    }
    // Any record of the key: the first one.
    const std::vector<Entry> expected = sortedEntries(names);
    EXPECT_EQ(tag.Find(*textKey(expected[0].key)), expected[0].record);
}

TEST(IndexModel, RangesBoundTheMoves) {
    NamesTable t({"ADAMS", "BAKER", "BROWN", "BELL", "CARTER", "BURNS", "AARON", "DAVIS", "BLACK", "COOK"});
    DZobjIndexTag& tag = *t.index().Tag();

    // Prefix range B .. B.
    tag.SetRange(textKey("B").get(), true, textKey("B").get(), false, true);
    EXPECT_EQ(keyText(tag), "BAKER");
    EXPECT_EQ(tag.Position(positioning::first), 2);
    std::vector<std::string> seen;
    for (std::int32_t r = tag.Position(positioning::current); r != 0; r = tag.Position(positioning::next)) {
        seen.push_back(keyText(tag));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"BAKER", "BELL", "BLACK", "BROWN", "BURNS"}));
    EXPECT_TRUE(tag.AtBottom);
    // The last key that the prefix bound covers, not the last one before it.
    EXPECT_EQ(tag.Position(positioning::last), 6);
    EXPECT_EQ(keyText(tag), "BURNS");
    EXPECT_EQ(tag.Position(positioning::next), 0);
    EXPECT_TRUE(tag.AtBottom);
    EXPECT_EQ(tag.Position(positioning::last), 6);
    EXPECT_EQ(tag.Position(positioning::prior), 3);  // BROWN

    // A key outside the range is not found.
    t.table->ExactMatch = true;
    EXPECT_EQ(tag.Find(*textKey("DAVIS")), 0);
    EXPECT_TRUE(tag.AtBottom);
    EXPECT_EQ(tag.Find(*textKey("BELL")), 4);

    // Exact bounds: BELL up to CARTER; below the low bound the walk stops at the top.
    tag.SetRange(textKey("BELL").get(), true, textKey("CARTER").get(), false, false);
    EXPECT_EQ(keyText(tag), "BELL");
    EXPECT_EQ(tag.Position(positioning::prior), 0);
    EXPECT_TRUE(tag.AtTop);
    EXPECT_EQ(tag.Position(positioning::last), 5);
    EXPECT_EQ(keyText(tag), "CARTER");
    EXPECT_EQ(tag.Position(positioning::next), 0);
    EXPECT_TRUE(tag.AtBottom);

    // No bounds: the whole index again.
    tag.SetRange(nullptr, false, nullptr, false, false);
    EXPECT_EQ(walk(tag).size(), 10u);
}

TEST(IndexModel, InsertedExtremeKeysStandAtTheEnds) {
    NamesTable t(scrambledNames(150, 150));
    DZobjIndexTag& tag = *t.index().Tag();

    EXPECT_TRUE(tag.InsertKey(*textKey("ZZZZ", 151)));
    EXPECT_TRUE(tag.AtBottom);
    EXPECT_FALSE(tag.AtTop);
    EXPECT_EQ(tag.CurrentKey.EntryLink, 151);

    EXPECT_TRUE(tag.InsertKey(*textKey("A", 152)));
    EXPECT_TRUE(tag.AtTop);
    EXPECT_FALSE(tag.AtBottom);
    EXPECT_EQ(tag.CurrentKey.EntryLink, 152);

    const std::vector<Entry> entries = walk(tag);
    ASSERT_EQ(entries.size(), 152u);
    EXPECT_EQ(entries.front(), (Entry{"A", 152}));
    EXPECT_EQ(entries.back(), (Entry{"ZZZZ", 151}));
}

TEST(IndexModel, RecordWritesKeepTheIndexCurrent) {
    NamesTable t({"MILLER", "ADAMS", "TAYLOR"});
    t.index();
    appendRows(*t.table, {"NAME"}, {{"BROWN"}, {"ZORN"}});
    EXPECT_EQ(walk(t.tag()),
              (std::vector<Entry>{{"ADAMS", 2}, {"BROWN", 4}, {"MILLER", 1}, {"TAYLOR", 3}, {"ZORN", 5}}));

    // A changed key moves the record's entry.
    rewriteName(*t.table, 1, "CLARK");
    EXPECT_TRUE(t.tag().KeyChanged);
    // A rewrite that keeps the key changes nothing.
    t.table->ReadRecord(3);
    t.table->PutTextByName("AGE", "99");
    t.table->WriteRecord(3);
    EXPECT_EQ(walk(t.tag()),
              (std::vector<Entry>{{"ADAMS", 2}, {"BROWN", 4}, {"CLARK", 1}, {"TAYLOR", 3}, {"ZORN", 5}}));

    // The changes are in the file: a fresh object reads them.
    t.file.reset();
    DZobjNDXFile reopened(t.table.get(), "IND", false, true, false, false);
    EXPECT_EQ(walk(*reopened.Tag()).size(), 5u);
    EXPECT_EQ(reopened.Tag()->Find(*textKey("CLARK")), 1);
    EXPECT_EQ(reopened.Tag()->Find(*textKey("MILLER")), 0);
}

TEST(IndexModel, ForConditionAppliesToLaterWritesOfTheSameTag) {
    NamesTable t({"ADAMS", "BAKER", "CLARK"});  // AGE 0, 1, 2
    t.table->indexes.clear();
    DZobjNDXFile creating(t.table.get(), "IND", true, false, true, true);
    ASSERT_TRUE(creating.AddTag("IND", "NAME", "AGE > 0", true, false));
    t.table->indexes = {&creating};
    DZobjIndexTag& tag = *creating.Tag();
    tag.Reload(reload_mode::firstKey);
    // Every record at creation, the condition regardless.
    EXPECT_EQ(walk(tag).size(), 3u);

    t.table->ReadRecord(2);
    t.table->PutTextByName("AGE", "0");
    t.table->WriteRecord(2);  // fails the condition now: its entry goes
    appendRows(*t.table, {"NAME", "AGE"}, {{"DAVIS", "0"}, {"EVANS", "5"}});
    EXPECT_EQ(walk(tag), (std::vector<Entry>{{"ADAMS", 1}, {"CLARK", 3}, {"EVANS", 5}}));

    // The file keeps no condition.
    t.table->indexes.clear();
    DZobjNDXFile reopened(t.table.get(), "IND", true, true, false, false);
    EXPECT_FALSE(reopened.Tag()->HasFor);
}

TEST(IndexModel, ManyWritesKeepEveryEntryAcrossSplitsAndEmptiedPages) {
    std::vector<std::string> names = scrambledNames(60, 40);
    NamesTable t(names);
    t.index();
    std::uint32_t seed = 777;
    const auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int step = 0; step < 600; ++step) {
        const std::uint32_t what = next(10);
        if (what < 3) {
            names.push_back("N" + std::to_string(next(500)));
            appendRows(*t.table, {"NAME"}, {{names.back()}});
        } else if (what < 6) {
            // Moves keys from the front of the alphabet to its end, emptying whole leaves.
            const auto record = static_cast<std::int32_t>(next(static_cast<std::uint32_t>(names.size())) + 1);
            names[static_cast<std::size_t>(record - 1)] = "Z" + std::to_string(step);
            rewriteName(*t.table, record, names[static_cast<std::size_t>(record - 1)]);
        } else {
            const auto record = static_cast<std::int32_t>(next(static_cast<std::uint32_t>(names.size())) + 1);
            names[static_cast<std::size_t>(record - 1)] = std::string(1, static_cast<char>('A' + next(26))) + "X";
            rewriteName(*t.table, record, names[static_cast<std::size_t>(record - 1)]);
        }
        if (step % 100 == 99) {
            SCOPED_TRACE(step);
            const std::vector<Entry> entries = walk(t.tag());
            expectKeyOrder(entries);
            ASSERT_EQ(byKeyAndRecord(entries), sortedEntries(names));
        }
    }
    t.file.reset();
    DZobjNDXFile reopened(t.table.get(), "IND", false, true, false, false);
    const std::vector<Entry> entries = walk(*reopened.Tag());
    expectKeyOrder(entries);
    EXPECT_EQ(byKeyAndRecord(entries), sortedEntries(names));
    EXPECT_EQ(byKeyAndRecord(perlEntries(t.folder.file("IND.NDX"), "char")), sortedEntries(names));
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto record = static_cast<std::int32_t>(i + 1);
        ASSERT_EQ(reopened.Tag()->Find(*textKey(names[i], record)), record);
    }
}

TEST(IndexModel, TablePositionAndTagPositionMeet) {
    NamesTable t({"MILLER", "ADAMS", "TAYLOR", "BROWN"});
    DZobjIndexTag& tag = *t.index().Tag();
    t.table->ReadRecord(3);
    EXPECT_EQ(tag.SyncToRecord(3), 3);
    EXPECT_EQ(keyText(tag), "TAYLOR");
    EXPECT_EQ(tag.Position(positioning::prior), 1);  // MILLER

    // A lookup elsewhere leaves the position alone; the handler makes it exact for the call.
    t.table->ExactMatch = true;
    EXPECT_EQ(tag.FindExact(*textKey("ADAMS")), 2);
    EXPECT_EQ(tag.FindExact(*textKey("ADAM")), 0);
    t.table->ExactMatch = false;
    EXPECT_EQ(tag.Position(positioning::current), 1);
    EXPECT_EQ(tag.Position(positioning::next), 3);
}

TEST(IndexModel, UniqueTagKeepsOneEntryPerKey) {
    NamesTable t({"ADAMS", "BAKER", "ADAMS", "BAKER", "CLARK"});
    t.index("NAME", true);
    EXPECT_EQ(walk(t.tag()), (std::vector<Entry>{{"ADAMS", 1}, {"BAKER", 2}, {"CLARK", 5}}));
    EXPECT_FALSE(t.tag().InsertKey(*textKey("CLARK", 9)));
    appendRows(*t.table, {"NAME"}, {{"CLARK"}, {"DAVIS"}});
    EXPECT_EQ(walk(t.tag()), (std::vector<Entry>{{"ADAMS", 1}, {"BAKER", 2}, {"CLARK", 5}, {"DAVIS", 7}}));
}

TEST(IndexModel, MiddlePageLeftWithOneChildKeepsItsKeys) {
    // 100 keys in three levels: leaves of 8 keys, the first level-1 page over the first 8 leaves.
    std::vector<std::string> names;
    for (int i = 0; i < 100; ++i) names.push_back((i < 10 ? "K00" : "K0") + std::to_string(i));
    NamesTable t(names);
    t.index();
    // Empty the first seven leaves: the first level-1 page keeps one child, leaf K056..K063.
    for (int record = 1; record <= 56; ++record) {
        names[static_cast<std::size_t>(record - 1)] = "Z" + names[static_cast<std::size_t>(record - 1)];
        rewriteName(*t.table, record, names[static_cast<std::size_t>(record - 1)]);
    }
    // That leaf's last key changes: the entry of the one-child page is replaced, not lost.
    names[63] = "ZZ";
    rewriteName(*t.table, 64, "ZZ");
    t.tag().Release();
    EXPECT_EQ(byKeyAndRecord(walk(t.tag())), sortedEntries(names));
    EXPECT_EQ(t.tag().Find(*textKey("K060")), 61);
}

TEST(IndexModel, RecordWritesOutsideTheRangeKeepTheIndexRight) {
    NamesTable t({"ADAMS", "BAKER", "BROWN", "CLARK"});
    DZobjIndexTag& tag = *t.index().Tag();
    tag.SetRange(textKey("B").get(), true, textKey("B").get(), false, true);

    // The old key lies outside the range: its entry still goes.
    rewriteName(*t.table, 1, "ZORN");
    // Appended outside the range, then rewritten.
    appendRows(*t.table, {"NAME"}, {{"DAVIS"}});
    rewriteName(*t.table, 5, "EVANS");

    tag.SetRange(nullptr, false, nullptr, false, false);
    EXPECT_EQ(walk(tag), (std::vector<Entry>{{"BAKER", 2}, {"BROWN", 3}, {"CLARK", 4}, {"EVANS", 5}, {"ZORN", 1}}));
}

TEST(IndexModel, KeyBeyondEveryKeyGoesLastWhileARangeStands) {
    NamesTable t({"ADAMS", "BAKER", "BROWN", "CLARK"});
    DZobjIndexTag& tag = *t.index().Tag();
    tag.SetRange(textKey("B").get(), true, textKey("B").get(), false, true);
    EXPECT_TRUE(tag.InsertKey(*textKey("ZZZZ", 9)));
    EXPECT_EQ(tag.CurrentKey.EntryLink, 9);
    EXPECT_TRUE(tag.AtBottom);
    tag.SetRange(nullptr, false, nullptr, false, false);
    EXPECT_EQ(walk(tag), (std::vector<Entry>{{"ADAMS", 1}, {"BAKER", 2}, {"BROWN", 3}, {"CLARK", 4}, {"ZZZZ", 9}}));
}

TEST(IndexModel, WalkOnFromAnAppendedKeyAcrossTheLeafItSplits) {
    // Three leaves of 8, 8 and 1 keys: the appended key overfills a full one, which stays in memory
    // (the handler keeps its chain) until the walk moves on to the next or the prior leaf.
    for (const bool backwards : {false, true}) {
        SCOPED_TRACE(backwards ? "prior" : "next");
        std::vector<std::string> names;
        for (int i = 0; i < 17; ++i) names.push_back("K" + std::to_string(10 + i));
        NamesTable t(names);
        DZobjIndexTag& tag = *t.index().Tag();
        const std::string appended = backwards ? "K205" : "K105";
        appendRows(*t.table, {"NAME"}, {{appended}});
        names.push_back(appended);
        ASSERT_EQ(tag.CurrentKey.EntryLink, 18);

        std::vector<Entry> expected = sortedEntries(names);
        const auto at = std::find(expected.begin(), expected.end(), Entry{appended, 18});
        if (backwards) {
            expected.erase(at, expected.end());
            std::reverse(expected.begin(), expected.end());
        } else {
            expected.erase(expected.begin(), at + 1);
        }
        const std::int32_t code = backwards ? positioning::prior : positioning::next;
        std::vector<Entry> seen;
        for (std::int32_t r = tag.Position(code); r != 0 && seen.size() < 40; r = tag.Position(code)) {
            seen.push_back({keyText(tag), r});
        }
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(byKeyAndRecord(walk(tag)), sortedEntries(names));
    }
}
