// NDX files: the bytes the engine writes, key types, the build's reports, the cipher, the writers'
// lock, and files written by other software read both ways with Perl XBase.
#include "dbf/base/byte_order.h"
#include "dbf/base/dbf_date.h"
#include "dbf/index/ndx_file.h"
#include "dbf/table/password_cipher.h"
#include "dbf/table/table_file.h"
#include "tests/dbf/base/lock_budget_scope.h"
#include "tests/dbf/index/index_test_support.h"
#include "tests/dbf/table/table_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace index_test;
using namespace table_test;

namespace {

// Creates IND.NDX over the table, the way the handler does, and leaves it closed.
void createIndex(DZO_dBaseFld& table, const std::string& key, bool unique = false, const std::string& forText = "",
                 bool ascending = true, const std::string& name = "IND") {
    // The file object closes when the helper returns, so a test may read the bytes or open the
    // index again right after the call.
    DZobjNDXFile file(&table, name, true, false, true, true);
    // A failing ASSERT leaves this helper only, not the test that called it; the failure is still
    // recorded against that test.
    ASSERT_TRUE(file.Opened);
    ASSERT_TRUE(file.AddTag(name, key, forText, ascending, unique));
}

// Inherits the row-building constructors and adds the path of the index that createIndex writes
// under its default name. A test that passes another name has to build the path itself.
struct Table : RowsTable<BuilderKind::DBaseIII> {
    using RowsTable::RowsTable;
    std::string index() const { return folder.file("IND.NDX"); }
};

}  // namespace

// An entry is 8 bytes of block and record number plus the key, rounded up to a multiple of 4: 50
// gives 58, so 60; 1 gives 9, so 12. The N field is the exception, with 20 bytes for its 8-byte
// key. A page holds as many entries as fit after its 4-byte count: 508 / 60 is 8, 508 / 20 is 25,
// 508 / 16 is 31 and 508 / 12 is 42.
TEST(NdxFile, GeometryOfEachKeyType) {
    struct Case {
        const char* field;
        const char* key;
        std::uint16_t keyLength, keyType, entrySize, maxKeys;
    };
    const std::vector<Case> cases = {
        {"NAME;C;50;0", "NAME", 50, 0, 60, 8}, {"NAME;C;10;0", "NAME", 10, 0, 20, 25},
        {"NAME;N;8;2", "NAME", 8, 1, 20, 25},  {"NAME;D;8;0", "NAME", 8, 1, 16, 31},
        {"NAME;L;1;0", "NAME", 1, 0, 12, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        Table t({c.field}, {}, {});
        createIndex(*t.table, c.key);
        const std::vector<std::uint8_t> bytes = readFile(t.index());
        EXPECT_EQ(le16(bytes, 12), c.keyLength);
        EXPECT_EQ(le16(bytes, 14), c.maxKeys);
        EXPECT_EQ(le16(bytes, 16), c.keyType);
        EXPECT_EQ(le16(bytes, 18), c.entrySize);
        // The string is read up to the first zero byte, so this checks the terminator as well as
        // the expression.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[24])), c.key);
    }
}

// With no records the file is still two pages: the header in block 0 and the root leaf in block 1.
// The next free block is therefore 2, and the leaf's key count of zero is part of the all-zero
// page.
TEST(NdxFile, EmptyTableGetsHeaderAndAnEmptyRootLeaf) {
    Table t({"NAME;C;50;0"}, {}, {});
    // The index is made unique so that the flag at byte 23 has a value other than the default to
    // show.
    createIndex(*t.table, "NAME", true);
    const std::vector<std::uint8_t> bytes = readFile(t.index());
    ASSERT_EQ(bytes.size(), 1024u);
    EXPECT_EQ(le32(bytes, 0), 1u);
    EXPECT_EQ(le32(bytes, 4), 2u);
    EXPECT_EQ(bytes[23], 1);
    EXPECT_TRUE(std::all_of(bytes.begin() + 512, bytes.end(), [](std::uint8_t b) { return b == 0; }));
}

// Eight entries of 60 bytes fill a page, so nine keys need two leaves and a page above them.
// Blocks are numbered from the start of the file: header 0, leaves 1 and 2, root 3, which leaves 4
// as the next free block. Block n starts at byte n * 512.
TEST(NdxFile, BuildFillsLevelsFromTheLeavesUp) {
    Table t({"NAME;C;50;0"}, {"NAME"}, column({"I", "C", "A", "G", "E", "B", "H", "D", "F"}));
    createIndex(*t.table, "NAME");
    const std::vector<std::uint8_t> bytes = readFile(t.index());
    ASSERT_EQ(bytes.size(), 4u * 512);
    EXPECT_EQ(le32(bytes, 0), 3u);  // the level-1 block is the root
    EXPECT_EQ(le32(bytes, 4), 4u);
    // Leaf 1: eight keys A..H with their records; leaf 2: I.
    EXPECT_EQ(le32(bytes, 512), 8u);
    // An entry starts with the child block, then the record number, then the key. In a leaf the
    // child is 0, which tells it from an interior entry.
    EXPECT_EQ(le32(bytes, 512 + 4), 0u);
    EXPECT_EQ(le32(bytes, 512 + 8), 3u);  // A is record 3
    EXPECT_EQ(bytes[512 + 12], 'A');
    EXPECT_EQ(bytes[512 + 13], ' ');
    EXPECT_EQ(le32(bytes, 1024), 1u);
    EXPECT_EQ(le32(bytes, 1024 + 8), 1u);
    // Root: one key (H) over leaf 1, and leaf 2 as the keyless last child.
    EXPECT_EQ(le32(bytes, 1536), 1u);
    EXPECT_EQ(le32(bytes, 1536 + 4), 1u);
    EXPECT_EQ(bytes[1536 + 12], 'H');
    // The second entry starts 60 bytes after the first. Its child block is valid although the
    // count is 1, because the last child of an interior page isn't counted.
    EXPECT_EQ(le32(bytes, 1536 + 4 + 60), 2u);
}

// The build reports two passes over three items each. A pass opens with -1, its number and the
// total, goes on with its number and the position 1 to 3, and closes with three zeros.
TEST(NdxFile, BuildReportsItsProgress) {
    Table t({"NAME;C;10;0"}, {"NAME"}, column({"B", "A", "C"}));
    // Drops whatever building the table reported, so that the comparison sees the reports of the
    // index build alone.
    t.table->reports.clear();
    createIndex(*t.table, "NAME");
    const std::vector<std::array<std::int32_t, 3>> expected = {{-1, 1, 3}, {1, 1, 0}, {1, 2, 0}, {1, 3, 0}, {0, 0, 0},
                                                               {-1, 2, 3}, {2, 1, 0}, {2, 2, 0}, {2, 3, 0}, {0, 0, 0}};
    EXPECT_EQ(t.table->reports, expected);
}

// Eight keys fill the single leaf, which is also the root in block 1. The ninth splits it 5 to 4,
// and both halves move to other blocks while block 1 becomes the interior page above them. The
// root number in the header thus stays 1, unlike after a build, where the root is written after
// its leaves.
TEST(NdxFile, InsertSplitsAFullRootLeafAndTheRootKeepsItsBlock) {
    Table t({"NAME;C;50;0"}, {"NAME"}, column({"A", "B", "C", "D", "E", "F", "G", "H"}));
    createIndex(*t.table, "NAME");
    {
        DZobjNDXFile file(t.table.get(), "IND", true, true, false, false);
        // The table updates the indexes in this list when records are written. The list holds
        // plain pointers, so it is cleared before the file object goes out of scope.
        t.table->indexes = {&file};
        appendRows(*t.table, {"NAME"}, column({"I"}));
        t.table->indexes.clear();
    }
    const std::vector<std::uint8_t> bytes = readFile(t.index());
    EXPECT_EQ(le32(bytes, 0), 1u);
    const std::size_t root = 512;
    EXPECT_EQ(le32(bytes, root), 1u);  // two children, one key
    const std::uint32_t lower = le32(bytes, root + 4);
    const std::uint32_t upper = le32(bytes, root + 4 + 60);
    // Both halves must lie beyond block 1, since that block now holds the root.
    ASSERT_GT(lower, 1u);
    ASSERT_GT(upper, 1u);
    EXPECT_EQ(bytes[root + 12], 'E');  // the lower half, rounded up, is A..E
    EXPECT_EQ(le32(bytes, lower * 512), 5u);
    EXPECT_EQ(le32(bytes, upper * 512), 4u);
    EXPECT_EQ(bytes[upper * 512 + 12], 'F');
    DZobjNDXFile reopened(t.table.get(), "IND", false, true, false, false);
    EXPECT_EQ(walk(*reopened.Tag()).size(), 9u);
}

// Compared as text, "-2.5" would come before "-40" and "100" before "3"; the expected order holds
// only if keys are compared as values. Dates are likewise ordered by day, with rows 3, 4, 1 and
// then the empty one.
TEST(NdxFile, NumberAndDateKeysOrderAsValues) {
    Table numbers({"AGE;N;8;2"}, {"AGE"}, column({"3", "-2.5", "0", "100", "-40"}));
    createIndex(*numbers.table, "AGE");
    DZobjNDXFile n(numbers.table.get(), "IND", false, true, false, false);
    EXPECT_EQ(n.Tag()->KeyType, 'N');
    EXPECT_EQ(walk(*n.Tag()), (std::vector<Entry>{{"-40", 5}, {"-2.5", 2}, {"0", 3}, {"3", 1}, {"100", 4}}));
    EXPECT_EQ(n.Tag()->Find(*numberKey(3)), 1);
    // A search key given as text is turned into the type of the index first, so "100" finds the
    // same entry as the number would.
    EXPECT_EQ(n.Tag()->Find(*textKey("100")), 4);
    // Neither bound is itself a key: -3 to 50 takes in -2.5, 0 and 3, and leaves out -40 and 100.
    n.Tag()->SetRange(textKey("-3").get(), true, textKey("50").get(), false, false);
    EXPECT_EQ(walk(*n.Tag()).size(), 3u);

    Table dates({"BORN;D;8;0"}, {"BORN"}, column({"20200315", "", "19991231", "20200101"}));
    createIndex(*dates.table, "BORN");
    DZobjNDXFile d(dates.table.get(), "IND", false, true, false, false);
    EXPECT_EQ(d.Tag()->KeyType, 'D');
    std::vector<std::int32_t> order;
    for (const Entry& e : walk(*d.Tag())) order.push_back(e.record);
    EXPECT_EQ(order, (std::vector<std::int32_t>{3, 4, 1, 2}));  // the empty date last
    EXPECT_EQ(d.Tag()->Find(*textKey("20200101")), 4);
    // Date keys are searched by day number, so the number computed from the text finds the record
    // just as the text does.
    EXPECT_EQ(d.Tag()->Find(*numberKey(GlobalDBFDate.StringToJulian("20200315"))), 1);
}

// Only the row A with 20 meets the condition, yet the file must equal the plain one byte for byte.
// All three keys are therefore stored, in ascending order, and neither the condition nor the
// direction leaves a mark in the header.
TEST(NdxFile, ForConditionAndOrderAreNotStored) {
    const auto build = [](const std::string& forText, bool ascending) {
        Table t({"NAME;C;10;0", "AGE;N;3;0"}, {"NAME", "AGE"}, {{"B", "1"}, {"A", "20"}, {"C", "3"}});
        createIndex(*t.table, "NAME", false, forText, ascending);
        return readFile(t.index());
    };
    const std::vector<std::uint8_t> plain = build("", true);
    EXPECT_EQ(build("AGE > 10", true), plain);
    EXPECT_EQ(build("", false), plain);
}

TEST(NdxFile, PerlXBaseReadsWhatTheEngineWrites) {
    struct Case {
        const char* field;
        const char* type;
        std::vector<std::string> values;
    };
    std::vector<std::string> many;
    // 37 and 101 share no factor, so the values run through all 101 remainders before they repeat.
    // In 250 rows each key occurs twice and 48 of them a third time, which makes the readers agree
    // on the order of duplicates too. At 18 entries a page the keys also need several leaves.
    for (int i = 0; i < 250; ++i) many.push_back("K" + std::to_string((i * 37) % 101));
    const std::vector<Case> cases = {
        {"NAME;C;20;0", "char", many},
        {"AGE;N;9;2", "num", {"12.5", "-3", "0", "1000", "7.25", "-3", "99999.99"}},
        {"BORN;D;8;0", "date", {"20200315", "19000101", "20991231", "19991231", "20200315"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const std::string fieldName = std::string(c.field).substr(0, std::string(c.field).find(';'));
        Table t({c.field}, {fieldName}, column(c.values));
        createIndex(*t.table, fieldName);
        DZobjNDXFile file(t.table.get(), "IND", true, true, false, false);
        EXPECT_EQ(perlEntries(t.index(), c.type), walk(*file.Tag()));
        // And after the tree was changed in place.
        t.table->indexes = {&file};
        // Appending the same values again gives every key at least one duplicate, inserted into an
        // existing tree instead of sorted in by the build.
        appendRows(*t.table, {fieldName}, column(c.values));
        t.table->ReadRecord(1);
        // Record 1 takes the last value, so its old entry has to go and a new one come in, and the
        // total stays at twice the rows. For the dates the first and last values are equal, so
        // there the key doesn't change.
        t.table->PutTextByName(fieldName, c.values.back());
        t.table->WriteRecord(1);
        // Releasing first makes the walk read the pages back from the file, the same bytes that
        // the Perl reader sees.
        file.Tag()->Release();
        const std::vector<Entry> engine = walk(*file.Tag());
        EXPECT_EQ(engine.size(), 2 * c.values.size());
        EXPECT_EQ(perlEntries(t.index(), c.type), engine);
    }
}

TEST(NdxFile, PerlXBaseWalksTheTreeWholeAfterTheBuildAndHeavyKeyMoves) {
    // Eight keys of 50 characters fill a page, so pages empty and fill often.
    std::vector<std::string> names;
    // 211 is prime and greater than 200, so all names start out distinct. They are four digits
    // long, which makes text order and number order the same.
    for (int i = 0; i < 200; ++i) names.push_back("K" + std::to_string(1000 + (i * 37) % 211));
    Table t({"NAME;C;50;0"}, {"NAME"}, column(names));
    createIndex(*t.table, "NAME");
    DZobjNDXFile file(t.table.get(), "IND", true, true, false, false);
    // 25 leaves make three full pages above them and one of a single child.
    EXPECT_EQ(perlEntries(t.index(), "char"), walk(*file.Tag()));
    t.table->indexes = {&file};
    std::uint32_t seed = 7;
    for (int round = 0; round < 4000; ++round) {
        // A fixed seed and unsigned arithmetic, which wraps at 32 bits by definition, give the
        // same sequence of moves on every run.
        seed = seed * 1103515245u + 12345u;
        const auto record = static_cast<std::int32_t>((seed >> 8) % 200) + 1;
        t.table->ReadRecord(record);
        // The first 2000 rounds draw from 50 names for 200 records, so keys crowd into long runs
        // of duplicates. The later rounds draw from 400, which spreads them again and empties
        // pages that had filled.
        t.table->PutTextByName("NAME", "K" + std::to_string(1000 + (seed >> 12) % (round < 2000 ? 50 : 400)));
        t.table->WriteRecord(record);
        // Pages go to the file and come back now and then, in the forms written.
        if (round % 7 == 0) file.Tag()->Release();
    }
    file.Tag()->Release();
    const std::vector<Entry> engine = walk(*file.Tag());
    expectWholeWalk(*t.table, *file.Tag());
    // Equal neighbours pass this check; it looks at keys alone and says nothing of the record
    // order among duplicates.
    EXPECT_TRUE(
        std::is_sorted(engine.begin(), engine.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; }));
    expectEveryKeyFound(*file.Tag());
    // Walking back must visit the same entries in exact reverse, duplicates included, which tests
    // the steps from page to page in the other direction.
    std::vector<Entry> backwards = walk(*file.Tag(), true);
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(backwards, engine);
    // Other readers take an interior page without a key for an empty one.
    EXPECT_EQ(perlEntries(t.index(), "char"), engine);
}

TEST(NdxFile, OpensAndSearchesFilesOfOtherSoftware) {
    struct Case {
        const char* name;
        const char* type;
        char keyType;
    };
    for (const Case c : {Case{"ndx-char", "char", 'C'}, Case{"ndx-num", "num", 'N'}, Case{"ndx-date", "date", 'D'}}) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        const std::string tablePath = copyFixture(folder, std::string("from-perl-xbase/") + c.name + ".dbf");
        const std::string indexPath = copyFixture(folder, std::string("from-perl-xbase/") + c.name + ".ndx");
        DZO_dBaseFld table(tablePath, "", false, true);
        DZobjNDXFile file(&table, indexPath, false, true, false, false);
        ASSERT_TRUE(file.Opened);
        DZobjIndexTag& tag = *file.Tag();
        EXPECT_EQ(tag.KeyType, c.keyType);
        const std::vector<Entry> expected = perlEntries(indexPath, c.type);
        // Without this check two empty lists would agree and the loop below would test nothing.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(walk(tag), expected);
        // Each key leads to a record that holds it.
        for (std::size_t i = 0; i < expected.size(); i += 7) {
            const Entry& e = expected[i];
            // The search key carries the record number too, so among equal keys the search must
            // stop at this very entry and not at the first of them.
            ASSERT_EQ(tag.Find(c.keyType == 'C' ? *textKey(e.key, e.record) : *numberKey(std::stod(e.key), e.record)),
                      e.record);
            table.ReadRecord(e.record);
            DZobjIndexKeyData value;
            bool done = false;
            // The key is computed afresh from the record and brought into the index's form, then
            // compared with the stored one. Dates are compared as numbers, like numeric keys.
            ASSERT_TRUE(tag.EvaluateKey(value, done));
            tag.AdjustKey(value, true);
            if (c.keyType == 'C')
                EXPECT_EQ(value.AsString(), e.key);
            else
                EXPECT_DOUBLE_EQ(value.AsFloat(), std::stod(e.key));
        }
    }
}

TEST(NdxFile, FullPagesOfAnotherWriterAreWalkedSearchedAndKeptCurrent) {
    struct Case {
        const char* name;
        const char* type;
    };
    const std::vector<Case> cases = {{"NAME", "char"}, {"NUM", "num"}, {"CODE", "num"}};
    TemporaryFolder folder;
    IndexedTable table(copyFixture(folder, "from-tdbf/CLIENTS.DBF"));
    // The table's list keeps plain pointers to these objects. Holding each through unique_ptr
    // keeps its address the same when the vector grows.
    std::vector<std::unique_ptr<DZobjNDXFile>> files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = copyFixture(folder, std::string("from-tdbf/") + c.name + ".NDX");
        files.push_back(std::make_unique<DZobjNDXFile>(&table, path, true, true, false, false));
        ASSERT_TRUE(files.back()->Opened);
        DZobjIndexTag& tag = *files.back()->Tag();
        // The list that came with the fixture gives the record order to expect before anything is
        // changed. After the changes below no such list applies, so the second check goes without
        // one.
        expectWholeWalk(table, tag, walkOrder(fixturePath(std::string("from-tdbf/orders/CLIENTS.") + c.name + ".txt")));
        EXPECT_EQ(perlEntries(path, c.type), walk(tag));
        expectEveryKeyFound(tag);
        // Attached only after the untouched file has been checked; from here on, writes to the
        // table change all attached indexes together.
        table.indexes.push_back(files.back().get());
    }
    const std::vector<std::string> fields = {"NAME", "NUM", "BIRTH", "CODE"};
    appendCopiesOfRecords(table, fields, 300);
    for (std::int32_t r = 1; r <= 1500; r += 7) {
        table.ReadRecord((r * 13) % 1500 + 1);
        // The name is taken before the next ReadRecord, which replaces the current record. For r =
        // 8 it comes from record 105, and the number and code become -752.25 and -26648.
        const std::string name = table.StringGetByName("NAME");
        table.ReadRecord(r);
        table.PutTextByName("NAME", name);
        table.PutTextByName("NUM", std::to_string((r * 31) % 2000 - 1000) + ".25");
        table.PutTextByName("CODE", std::to_string((r * 7919) % 190000 - 90000));
        table.WriteRecord(r);
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        DZobjIndexTag& tag = *files[i]->Tag();
        // Writes the changed pages out, so that the Perl reader and the engine's own walk both
        // start from the file.
        tag.Release();
        expectWholeWalk(table, tag);
        EXPECT_EQ(perlEntries(folder.file(std::string(cases[i].name) + ".NDX"), cases[i].type), walk(tag));
        expectEveryKeyFound(tag);
    }
}

TEST(NdxFile, HeaderRewritesKeepTheBytesOfAnotherSoftware) {
    // The engine's fields: root and next block, key length to entry size, the unique flag and the
    // key expression with its terminator; the writer's bytes 8, 9, 11, 20 and 246 lie outside.
    const auto otherSoftwaresBytes = [](std::vector<std::uint8_t> bytes, std::size_t expressionLength) {
        // Keeps the header page only, then blanks the fields the engine may write. What remains
        // has to be the same before and after. For the expression NAME the blanked part is bytes
        // 24 to 28, terminator included.
        bytes.resize(512);
        std::fill(bytes.begin(), bytes.begin() + 8, 0);
        std::fill(bytes.begin() + 12, bytes.begin() + 20, 0);
        bytes[23] = 0;
        std::fill_n(bytes.begin() + 24, expressionLength + 1, 0);
        return bytes;
    };
    struct Case {
        const char* name;
        const char* type;
    };
    for (const Case& c : std::vector<Case>{{"NAME", "char"}, {"NUM", "num"}, {"CODE", "num"}}) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        IndexedTable table(copyFixture(folder, "from-tdbf/CLIENTS.DBF"));
        const std::string path = copyFixture(folder, std::string("from-tdbf/") + c.name + ".NDX");
        const std::vector<std::uint8_t> written = otherSoftwaresBytes(readFile(path), std::string(c.name).size());
        // Makes sure the fixture has a foreign byte that isn't zero; if all were zero, a header
        // written from scratch would pass as well.
        ASSERT_NE(written[9], 0);
        const std::vector<std::int32_t> order =
            walkOrder(fixturePath(std::string("from-tdbf/orders/CLIENTS.") + c.name + ".txt"));
        DZobjNDXFile file(&table, path, true, true, false, false);
        ASSERT_TRUE(file.Opened);
        table.indexes = {&file};
        // Keys moved into one leaf split it; each record gets its own key back.
        const std::size_t size = readFile(path).size();
        table.ReadRecord(1);
        const std::string other = table.StringGetByName(c.name);
        std::vector<std::string> own;
        // Visits 60 records: 2, 22 and so on to 1182. All take the key of record 1, so their
        // entries gather at one place in the tree.
        for (std::int32_t r = 2; r <= 1200; r += 20) {
            table.ReadRecord(r);
            own.push_back(table.StringGetByName(c.name));
            table.StringPutByName(c.name, other);
            table.WriteRecord(r);
        }
        for (std::int32_t r = 2; r <= 1200; r += 20) {
            table.ReadRecord(r);
            // Dividing by 20 turns the record number back into its position in the saved list: 2
            // gives 0, 22 gives 1 and 1182 gives 59.
            table.StringPutByName(c.name, own[static_cast<std::size_t>(r / 20)]);
            table.WriteRecord(r);
        }
        file.Tag()->Release();
        // A longer file proves that pages were added, and so that the header's next block had to
        // be rewritten; without that the next check would prove little.
        EXPECT_GT(readFile(path).size(), size);
        EXPECT_EQ(otherSoftwaresBytes(readFile(path), std::string(c.name).size()), written);
        // With every key put back, the walk must give the original record order again, even though
        // the pages are now divided differently.
        expectWholeWalk(table, *file.Tag(), order);
        EXPECT_EQ(perlEntries(path, c.type), walk(*file.Tag()));

        // A rebuild replaces the whole tree, yet the header must still keep the foreign bytes.
        file.Reindex();
        EXPECT_EQ(otherSoftwaresBytes(readFile(path), std::string(c.name).size()), written);
        expectWholeWalk(table, *file.Tag(), order);
        EXPECT_EQ(perlEntries(path, c.type), walk(*file.Tag()));
    }
}

TEST(NdxFile, KeptCurrentWhenOpenedFromAnotherSoftwaresFile) {
    TemporaryFolder folder;
    const std::string tablePath = copyFixture(folder, "from-perl-xbase/ndx-char.dbf");
    const std::string indexPath = copyFixture(folder, "from-perl-xbase/ndx-char.ndx");
    // A copy can inherit the read-only mode of its fixture; both files are written here, so the
    // owner needs write permission.
    std::filesystem::permissions(tablePath, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    std::filesystem::permissions(indexPath, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    IndexedTable table(tablePath);
    DZobjNDXFile file(&table, indexPath, true, true, false, false);
    ASSERT_TRUE(file.Opened);
    table.indexes = {&file};
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 40; ++i) rows.push_back({"new" + std::to_string(i)});
    appendRows(table, {"V1"}, rows);
    file.Tag()->Release();
    const std::vector<Entry> engine = walk(*file.Tag());
    // The fixture brings 28 entries, and each of the 40 new rows adds one.
    EXPECT_EQ(engine.size(), 28u + 40u);
    EXPECT_EQ(perlEntries(indexPath, "char"), engine);
}

TEST(NdxFile, PagesGoThroughTheTablesCipher) {
    const std::vector<std::string> names = {"DELTA",   "ALPHA", "CHARLIE", "BRAVO", "ECHO",
                                            "FOXTROT", "GOLF",  "HOTEL",   "INDIA", "JULIETT"};
    Table plain({"NAME;C;50;0"}, {"NAME"}, column(names));
    createIndex(*plain.table, "NAME");
    // Same rows and same key as the plain table, so the two index files may differ by the cipher
    // alone. Deciphered page by page, the header included, this one must equal the other byte for
    // byte.
    Table secret({"NAME;C;50;0"}, {"NAME"}, column(names), "Key");
    createIndex(*secret.table, "NAME");

    const std::vector<std::uint8_t> clear = readFile(plain.index());
    std::vector<std::uint8_t> enciphered = readFile(secret.index());
    ASSERT_EQ(enciphered.size(), clear.size());
    EXPECT_NE(enciphered, clear);
    // Each 512-byte page on its own, positions from 0.
    for (std::size_t at = 0; at < enciphered.size(); at += 512) {
        CryptBuffer("Key", &enciphered[at], &enciphered[at], false, 512);
    }
    EXPECT_EQ(enciphered, clear);

    {
        DZobjNDXFile file(secret.table.get(), "IND", true, true, false, false);
        EXPECT_EQ(file.Tag()->Find(*textKey("GOLF")), 7);
        // A new password: every block from the old key to the new one.
        secret.table->WriteKey = "Other";
        file.ReEncrypt();
    }
    std::vector<std::uint8_t> again = readFile(secret.index());
    for (std::size_t at = 0; at < again.size(); at += 512) CryptBuffer("Other", &again[at], &again[at], false, 512);
    EXPECT_EQ(again, clear);
}

// A region is given by its first and last byte, so DB4Lock takes two bytes and the other protocols
// one. Exactly one region may be seen while the lock is held, and none after it is released.
TEST(NdxFile, WritersLockTheProtocolsRegion) {
    struct Case {
        TdzLokProtocol protocol;
        SeenLock region;
    };
    const std::vector<Case> cases = {
        {TdzLokProtocol::Default, {0x7FFFFFFD, 0x7FFFFFFD}},
        {TdzLokProtocol::FoxLock, {0x7FFFFFFD, 0x7FFFFFFD}},
        {TdzLokProtocol::DB4Lock, {0xEFFFFFFE, 0xEFFFFFFF}},
        {TdzLokProtocol::ClipLock, {1000000000, 1000000000}},
    };
    Table t({"NAME;C;10;0"}, {"NAME"}, column({"A"}));
    createIndex(*t.table, "NAME");
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.protocol));
        DZobjNDXFile file(t.table.get(), "IND", true, true, false, false);
        file.SetLockProtocol(static_cast<std::uint8_t>(c.protocol));
        ASSERT_TRUE(file.LockIndex());
        EXPECT_EQ(locksSeen(t.index()), std::vector<SeenLock>{c.region});
        file.Disk->UnlockRegion();
        EXPECT_TRUE(locksSeen(t.index()).empty());
    }
}

TEST(NdxFile, WriteWaitsForAnotherWritersLockThenFails) {
    Table t({"NAME;C;10;0"}, {"NAME"}, column({"A"}));
    createIndex(*t.table, "NAME");
    DZobjNDXFile file(t.table.get(), "IND", true, true, false, false);
    t.table->indexes = {&file};
    {
        // Shortens the wait for a lock, so that the two failing calls give up after about 300
        // milliseconds each.
        const LockBudgetScope shortWait(std::chrono::milliseconds(300));
        // Holds the single byte that the default protocol locks, as another writer would.
        const LockHolder other(t.index(), 0x7FFFFFFD, 1);
        const std::string message = errorOf([&] { appendRows(*t.table, {"NAME"}, column({"B"})); });
        EXPECT_EQ(message, "Error 33 in Lock of " + file.Disk->FileName);
        // Nobody reads the pages while another writer holds them.
        EXPECT_EQ(errorOf([&] { walk(*file.Tag()); }), "Error 33 in Lock of " + file.Disk->FileName);
    }
    t.table->indexes.clear();
    // The failed append must leave nothing behind: no record in the table and no key in the index,
    // which can be read again now that the lock is gone.
    EXPECT_EQ(t.table->RecordCount, 1);
    EXPECT_EQ(walk(*file.Tag()).size(), 1u);
}

TEST(NdxFile, OpeningFindsTheFileBesideTheTable) {
    Table t({"NAME;C;10;0"}, {"NAME"}, column({"A", "B"}));
    createIndex(*t.table, "NAME", false, "", true, "ind");
    ASSERT_TRUE(std::filesystem::exists(t.folder.file("IND.NDX")));
    // The name is trimmed, put in upper case, given the extension and looked up in the table's
    // folder. The file was likewise created as IND.NDX from "ind", which matters where file names
    // are case-sensitive.
    DZobjNDXFile file(t.table.get(), "  Ind ", false, true, false, false);
    ASSERT_TRUE(file.Opened);
    EXPECT_EQ(file.IndexName, "IND.NDX");
    EXPECT_EQ(file.Tag()->TagName, "IND");
    // Folder and letter case don't count in the comparison, but the extension does.
    EXPECT_TRUE(file.IsNamed("C:\\DB\\ind.ndx"));
    EXPECT_FALSE(file.IsNamed("IND.NTX"));
    EXPECT_EQ(file.FindTag("ind"), file.Tag());
    // An NDX file has one tag, at position 0, so position 1 gives null.
    EXPECT_EQ(file.TagAt(1), nullptr);

    DZobjNDXFile missing(t.table.get(), "NONE", false, true, false, false);
    EXPECT_FALSE(missing.Opened);
    // A file that isn't there is told apart from one with a bad header: Opened is false in both
    // cases, but HeaderError is set only for the latter.
    EXPECT_FALSE(missing.HeaderError);
}

TEST(NdxFile, RefusesAHeaderThatDoesNotFitAPage) {
    Table t({"NAME;C;10;0"}, {"NAME"}, column({"A", "B"}));
    createIndex(*t.table, "NAME");
    const std::vector<std::uint8_t> good = readFile(t.index());
    struct Case {
        const char* what;
        std::size_t offset;
        std::uint16_t value;
    };
    // The good header has keys of 10 bytes, entries of 20 and 25 entries a page. Read as signed,
    // 0xFFF0 is -16 and 0x8000 is -32768; 60 entries of 20 bytes would need 1200 bytes; a key of
    // 40 can't fit into an entry of 20.
    for (const Case& c : {Case{"negative entries per page", 14, 0xFFF0}, Case{"negative entry size", 18, 0x8000},
                          Case{"entries beyond the page", 14, 60}, Case{"key longer than its entry", 12, 40},
                          Case{"one key per page", 14, 1}, Case{"no root", 0, 0}}) {
        SCOPED_TRACE(c.what);
        // Each case starts from the good bytes, so only one field is wrong at a time.
        std::vector<std::uint8_t> bad = good;
        // Two bytes are enough for the root as well: it is block 1, so its upper half is zero
        // already.
        byte_order::putLe16(&bad[c.offset], c.value);
        writeFile(t.index(), bad);
        DZobjNDXFile file(t.table.get(), "IND", false, true, false, false);
        EXPECT_FALSE(file.Opened);
        EXPECT_TRUE(file.HeaderError);
    }
}

TEST(NdxFile, DamagedKeyCountReadsNoFurtherThanThePage) {
    Table t({"NAME;C;10;0"}, {"NAME"}, column({"B", "A"}));
    createIndex(*t.table, "NAME");
    std::vector<std::uint8_t> bytes = readFile(t.index());
    // Overwrites the key count of the root leaf in block 1. With entries of 20 bytes, 25 of them
    // end at byte 504 of the page, and the count must be cut down to that.
    byte_order::putLe16(&bytes[512], 30000);
    writeFile(t.index(), bytes);
    DZobjNDXFile file(t.table.get(), "IND", false, true, false, false);
    file.Tag()->Reload(reload_mode::noPositioning);
    EXPECT_EQ(file.Tag()->Root->Count(), 25);  // every entry slot of the page, no more
}

TEST(NdxFile, ReindexWritesTheFileCompactlyAgain) {
    std::vector<std::string> names;
    for (int i = 0; i < 60; ++i) names.push_back("N" + std::to_string(i));
    Table t({"NAME;C;50;0"}, {"NAME"}, column(names));
    createIndex(*t.table, "NAME");
    const std::vector<std::uint8_t> fresh = readFile(t.index());
    {
        DZobjNDXFile file(t.table.get(), "IND", true, false, false, false);
        t.table->indexes = {&file};
        for (int i = 1; i <= 30; ++i) {
            t.table->ReadRecord(i);
            // The M names sort before all N names, so 30 of them push into the front of the tree
            // and split pages there.
            t.table->PutTextByName("NAME", "M" + std::to_string(i));
            t.table->WriteRecord(i);
        }
        for (int i = 1; i <= 30; ++i) {
            t.table->ReadRecord(i);
            // Record i was built with the name N(i - 1), so this restores the original data. Only
            // the shape of the tree differs now, and a rebuild can be compared with the fresh
            // file.
            t.table->PutTextByName("NAME", "N" + std::to_string(i - 1));
            t.table->WriteRecord(i);
        }
        t.table->indexes.clear();
        file.Tag()->Release();
        EXPECT_GT(readFile(t.index()).size(), fresh.size());
        file.Reindex();
        EXPECT_EQ(walk(*file.Tag()).size(), 60u);

        // Zap empties the index but not the table: what is left is the header and one empty leaf,
        // 1024 bytes. The Reindex that follows fills it again from the 60 records.
        file.Zap();
        EXPECT_TRUE(walk(*file.Tag()).empty());
        EXPECT_EQ(readFile(t.index()).size(), 1024u);
        file.Reindex();
    }
    EXPECT_EQ(readFile(t.index()), fresh);
}

TEST(NdxFile, PagesLeadingRoundInACircleAreAnError) {
    Table t({"NAME;C;10;0"}, {"NAME"}, column({"B", "A"}));
    createIndex(*t.table, "NAME");
    std::vector<std::uint8_t> bytes = readFile(t.index());
    // The root becomes an interior page whose one child is itself.
    std::fill(bytes.begin() + 512, bytes.end(), 0);
    // The count stays 0, so this entry is the keyless last child, and it points to block 1, the
    // page itself. The header is untouched, which is why opening succeeds and the error comes only
    // when the tree is descended.
    byte_order::putLe32(&bytes[512 + 4], 1);
    writeFile(t.index(), bytes);
    DZobjNDXFile file(t.table.get(), "IND", false, true, false, false);
    ASSERT_TRUE(file.Opened);
    const std::string message = errorOf([&] { file.Tag()->Find(*textKey("A")); });
    EXPECT_NE(message.find("2112"), std::string::npos) << message;
    EXPECT_NE(errorOf([&] { walk(*file.Tag()); }).find("2112"), std::string::npos);
}

TEST(NdxFile, RenamedWithTheTable) {
    Table t({"NAME;C;10;0"}, {"NAME"}, column({"A"}));
    createIndex(*t.table, "NAME", false, "", true, "T");
    DZobjNDXFile file(t.table.get(), "T", false, true, false, false);
    // Rename takes the table's new path and gives the index the same base name with its own
    // extension. The file moves on disk and the open object stays usable, as the search below
    // shows.
    ASSERT_TRUE(file.Rename(t.folder.file("NEW.DBF")));
    EXPECT_EQ(file.IndexName, "NEW.NDX");
    EXPECT_TRUE(std::filesystem::exists(t.folder.file("NEW.NDX")));
    EXPECT_FALSE(std::filesystem::exists(t.folder.file("T.NDX")));
    EXPECT_EQ(file.Tag()->Find(*textKey("A")), 1);
}

TEST(NdxFile, ReindexOfAnEmptyTableKeepsTheNextBlockBeyondTheRoot) {
    Table t({"NAME;C;50;0"}, {}, {});
    createIndex(*t.table, "NAME");
    const std::vector<std::uint8_t> fresh = readFile(t.index());
    {
        DZobjNDXFile file(t.table.get(), "IND", true, false, false, false);
        // The fresh file has its root in block 1 and its next block at 2. A rebuild without any
        // keys must still count the empty leaf as used and arrive at the same numbers.
        file.Reindex();
    }
    // Other software allocates its next page at that block: it must not be the root.
    EXPECT_EQ(readFile(t.index()), fresh);
}
