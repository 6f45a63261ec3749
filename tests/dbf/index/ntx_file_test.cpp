// NTX files: the bytes the engine writes, the three key forms, the build, the change counter, the
// tree kept current through record writes, and files read both ways with Perl XBase.
#include "dbf/base/byte_order.h"
#include "dbf/base/dbf_date.h"
#include "dbf/expr/exp_registry.h"
#include "dbf/index/ntx_file.h"
#include "dbf/table/password_cipher.h"
#include "dbf/table/table_file.h"
#include "tests/dbf/base/lock_budget_scope.h"
#include "tests/dbf/index/index_test_support.h"
#include "tests/dbf/table/table_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace index_test;
using namespace table_test;

namespace {

// The start goes through at(), so a start past the end throws; n is not checked, so at + n must
// stay within the bytes.
std::string text(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t n) {
    return std::string(reinterpret_cast<const char*>(&bytes.at(at)), n);
}

// A table on disk with one index file beside it. The usual order is create(), which builds and
// closes the index, then open(), which attaches it to the table so that appendRows and rewrite()
// reach the tree. The index object is a member of this derived class, so it is destroyed before
// the members of the base.
struct Table : RowsTable<BuilderKind::DBaseIII> {
    using RowsTable::RowsTable;
    std::string index() const { return folder.file("IND.NTX"); }

    // Creates IND.NTX over the table, the way the handler does, and leaves it closed.
    void create(const std::string& key, bool unique = false, const std::string& forText = "", bool ascending = true) {
        // The last two flags are true where a file is made and false where an existing one is
        // opened. The object is a local, so the file is closed when create() returns and can be
        // read as bytes.
        DZobjNTXFile file(table.get(), "IND", true, false, true, true);
        // A failed ASSERT leaves this helper and not the calling test, which goes on without a
        // usable index.
        ASSERT_TRUE(file.Opened);
        ASSERT_TRUE(file.AddTag("IND", key, forText, ascending, unique));
    }
    // Opens IND.NTX shared and tells it of the table's writes.
    DZobjNTXFile& open() {
        // The third argument asks for writing and the fourth for sharing; both are on here, so a
        // test can open the same file a second time.
        file = std::make_unique<DZobjNTXFile>(table.get(), "IND", true, true, false, false);
        EXPECT_TRUE(file->Opened);
        // This list is how a record write finds the index. Without it appendRows and rewrite()
        // would change the table and leave the tree as it was.
        table->indexes = {file.get()};
        return *file;
    }
    // Needs open() first: until then file is null.
    DZobjNTXTag& tag() { return *file->Tag(); }
    // The record is read before the field is put, so its other fields keep their values when it is
    // written back. A test can thus change AGE alone and leave NAME standing.
    void rewrite(std::int32_t record, const std::string& field, const std::string& value) {
        table->ReadRecord(record);
        table->PutTextByName(field, value);
        table->WriteRecord(record);
    }

    std::unique_ptr<DZobjNTXFile> file;
};

// Perl XBase's reading of a file whose tag has a FOR condition: it refuses the signature of such a
// file, so it reads a copy marked as one without.
std::vector<Entry> perlEntriesOfForTag(const std::string& indexPath) {
    // The copy lives in a folder of its own that lasts as long as this call, so the index under
    // test keeps its signature.
    const TemporaryFolder folder;
    const std::string copy = folder.file("COPY.NTX");
    std::vector<std::uint8_t> bytes = readFile(indexPath);
    // The signature is the 16-bit number at offset 0: 7 with a FOR condition, 6 without. Nothing
    // else in the copy changes, so the pages Perl XBase walks are the engine's own.
    byte_order::putLe16(&bytes.at(0), 6);
    writeFile(copy, bytes);
    return perlEntries(copy, "char");
}

// Every key as the file stores it (trailing blanks cut) with its record, from the first to the last.
std::vector<Entry> storedWalk(DZobjIndexTag& tag, bool backwards = false) {
    // Position returns the record number of the entry it reaches and 0 when there is none, which
    // ends the loop in both directions. An empty tree gives 0 at once and so an empty list.
    std::vector<Entry> entries;
    tag.Reload(reload_mode::noPositioning);
    for (std::int32_t record = tag.Position(backwards ? positioning::last : positioning::first); record != 0;
         record = tag.Position(backwards ? positioning::prior : positioning::next)) {
        std::string key(reinterpret_cast<const char*>(tag.CurrentKey.ValueBytes()),
                        static_cast<std::size_t>(tag.CurrentKey.DataLength()));
        // For a key of blanks alone find_last_not_of gives npos, and npos + 1 is 0, so the whole
        // text is erased and the key becomes empty.
        key.erase(key.find_last_not_of(' ') + 1);
        entries.push_back({key, record});
        // A bound for a damaged tree whose pages lead back to each other: the walk then ends and
        // the comparison fails, where the loop would otherwise never finish.
        if (entries.size() > 100000) break;
    }
    return entries;
}

// Rows of NAME and an AGE of 1, which passes the condition AGE > 0.
std::vector<std::vector<std::string>> passing(const std::vector<std::string>& keys) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& k : keys) rows.push_back({k, "1"});
    return rows;
}

// The entries of records first .. last, record n holding keys[n - 1].
std::vector<Entry> entriesOf(const std::vector<std::string>& keys, std::int32_t first, std::int32_t last) {
    std::vector<Entry> entries;
    for (std::int32_t record = first; record <= last; ++record) {
        // Record numbers begin at 1 and the vector at 0, so record 51 takes keys[50]. A range that
        // runs past the keys throws through at().
        entries.push_back({keys.at(static_cast<std::size_t>(record - 1)), record});
    }
    return entries;
}

// Keys with a number of fixed width, so their text order is also their record order: names(51)
// gives K1000 to K1050, and record n holds K followed by 999 + n. This holds up to 9000 keys,
// where the number gets a fifth digit.
std::vector<std::string> names(int count, const std::string& prefix = "K") {
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i) result.push_back(prefix + std::to_string(1000 + i));
    return result;
}

}  // namespace

// Opens a pair of files that the engine did not write, for reading, and compares the walk in both
// directions with what Perl XBase reads from the same index.
TEST(NtxFile, OpensAndSearchesAFileOfOtherSoftware) {
    TemporaryFolder folder;
    const std::string tablePath = copyFixture(folder, "from-perl-xbase/ntx-char.dbf");
    const std::string indexPath = copyFixture(folder, "from-perl-xbase/ntx-char.ntx");
    DZO_dBaseFld table(tablePath, "", false, true);
    DZobjNTXFile file(&table, indexPath, false, true, false, false);
    ASSERT_TRUE(file.Opened);
    DZobjNTXTag& tag = *file.Tag();
    EXPECT_EQ(tag.KeyType, 'C');
    EXPECT_EQ(tag.KeyLength, 78);
    // An item takes 78 + 8 = 86 bytes and its slot 2 more. A page has room for one item beyond the
    // maximum, so ten keys need 2 + 11 * 88 = 970 bytes, and twelve would not fit in 1024.
    EXPECT_EQ(tag.MaxKeys, 10);
    const std::vector<Entry> expected = perlEntries(indexPath, "char");
    ASSERT_EQ(expected.size(), 68u);
    EXPECT_EQ(storedWalk(tag), expected);
    std::vector<Entry> backwards = expected;
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(storedWalk(tag, true), backwards);
    for (const Entry& e : expected) {
        // The search names the record as well as the key, so it must land on this very entry even
        // if another one has the same text.
        ASSERT_EQ(tag.Find(*textKey(e.key, e.record)), e.record) << e.key;
        // The key names the field with another program's alias prefix, which the engine does not
        // evaluate: the stored keys still lead to the records that hold them.
        table.ReadRecord(e.record);
        std::string field = table.StringGetByName("V1");
        field.erase(field.find_last_not_of(' ') + 1);
        EXPECT_EQ(field, e.key);
    }
    // No evaluator exists for the key expression, so everything above was done with the stored
    // keys alone.
    EXPECT_FALSE(tag.KeyHandler);
    // The text lies above the last key, so the search finds nothing and runs off the end, which
    // sets AtBottom.
    EXPECT_EQ(tag.Find(*textKey("zzz")), 0);
    EXPECT_TRUE(tag.AtBottom);
}

// Builds an index over a table without records for several key types and checks the numbers of the
// header against the expected layout.
TEST(NtxFile, GeometryAndHeaderOfEachKeyType) {
    struct Case {
        const char* field;
        const char* key;
        // The item size is the key length plus 8: four bytes for the child page and four for the
        // record number. A page holds a 2-byte count, then maxKeys + 1 slots of 2 bytes and as
        // many items. For a key of 10 that is 2 + 51 * 2 + 51 * 18 = 1022 bytes. The maximum is
        // twice the half page, so it is even: a key of 8 gets 54, although 55 would fit.
        std::uint16_t keyLength, decimals, itemSize, halfPage, maxKeys;
    };
    // A number key takes its width and decimals from the fields and number literals of the
    // expression.
    const std::vector<Case> cases = {
        {"NAME;C;10;0", "NAME", 10, 0, 18, 25, 50},      {"NAME;D;8;0", "NAME", 8, 0, 16, 27, 54},
        {"NAME;N;10;2", "NAME", 10, 2, 18, 25, 50},      {"NAME;N;10;2", "NAME*10", 10, 2, 18, 25, 50},
        {"NAME;N;10;2", "NAME+0.00", 10, 2, 18, 25, 50}, {"NAME;N;4;0", "NAME*1000000", 7, 0, 15, 29, 58},
        {"NAME;L;1;0", "NAME", 1, 0, 9, 45, 90},
    };
    // NAME*1000000 over a field of width 4 shows the widest part deciding: the literal has seven
    // digits, so the key is 7 wide and the item 15.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.key);
        Table t({c.field}, {}, {});
        t.create(c.key, true);
        const std::vector<std::uint8_t> bytes = readFile(t.index());
        // A table without rows still gives two pages of 1024 bytes: the header, and an empty root
        // right behind it.
        ASSERT_EQ(bytes.size(), 2048u);
        EXPECT_EQ(le16(bytes, 0), 6);
        // The change counter starts at 1 in a new file.
        EXPECT_EQ(le16(bytes, 2), 1);
        EXPECT_EQ(le32(bytes, 4), 1024u);
        EXPECT_EQ(le16(bytes, 12), c.itemSize);
        EXPECT_EQ(le16(bytes, 14), c.keyLength);
        EXPECT_EQ(le16(bytes, 16), c.decimals);
        EXPECT_EQ(le16(bytes, 18), c.maxKeys);
        EXPECT_EQ(le16(bytes, 20), c.halfPage);
        // The key expression begins at offset 22 and ends with a zero byte, which stops the string
        // built from the pointer.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[22])), c.key);
        // Offset 278 holds the unique flag, which create() was given here, and 279 the descending
        // flag.
        EXPECT_EQ(bytes[278], 1);
        EXPECT_EQ(bytes[279], 0);
        // The empty root is zero throughout: its slots are not laid out until a key is written to
        // it.
        EXPECT_TRUE(std::all_of(bytes.begin() + 1024, bytes.end(), [](std::uint8_t b) { return b == 0; }));
    }
}

TEST(NtxFile, PagesWrittenListTheirItemSlotsInOrder) {
    Table t({"NAME;C;10;0"}, {"NAME"}, column({"B", "A"}));
    t.create("NAME");
    const std::vector<std::uint8_t> bytes = readFile(t.index());
    const std::size_t root = le32(bytes, 4);
    EXPECT_EQ(le16(bytes, root), 2);
    // All 51 slots are filled in although the page has two keys. The first item lies behind the
    // count and the slots, at 2 + 51 * 2 = 104, and the others follow 18 bytes apart; the last one
    // starts at 1004 and ends at 1022.
    for (std::uint16_t i = 0; i <= 50; ++i) EXPECT_EQ(le16(bytes, root + 2 + 2 * i), 104 + 18 * i);
    // In an item the child page comes first, the record number at + 4 and the key at + 8. A is the
    // second record, so its number is 2, and in a leaf the child is 0.
    EXPECT_EQ(text(bytes, root + 104 + 8, 10), "A         ");
    EXPECT_EQ(le32(bytes, root + 104 + 4), 2u);
    EXPECT_EQ(le32(bytes, root + 104), 0u);
    EXPECT_EQ(text(bytes, root + 122 + 8, 10), "B         ");
}

// Number keys are text of the field's width, filled with zeros: 12.5 becomes 0000012.50. For a
// negative number each character c of that text is replaced by 0x5C - c, so 0 turns into a comma,
// 1 into a plus sign and the point stays.
TEST(NtxFile, NumberKeysOfAFieldKeepItsDecimals) {
    Table t({"AMOUNT;N;10;2"}, {"AMOUNT"}, column({"12.50", "12.00", "12.49", "-12.50", "-12.49"}));
    t.create("AMOUNT");
    DZobjNTXFile& file = t.open();
    // The replacement puts negative numbers below positive ones and turns their order round. For
    // -12.50 and -12.49 the first difference is 5 against 4, stored as an apostrophe (0x27) and an
    // opening bracket (0x28), so -12.50 comes first, as it should.
    const std::vector<Entry> expected = {
        {",,,,,+*.',", 4}, {",,,,,+*.(#", 5}, {"0000012.00", 2}, {"0000012.49", 3}, {"0000012.50", 1}};
    EXPECT_EQ(storedWalk(*file.Tag()), expected);
    EXPECT_EQ(perlEntries(t.index(), "char"), expected);
    // A text key given to a number tag is taken as a number: 12.49 finds the entry stored as
    // 0000012.49.
    EXPECT_EQ(file.Tag()->Find(*textKey("12.49")), 3);
    EXPECT_EQ(file.Tag()->Find(*numberKey(-12.49)), 5);
}

// Runs number and date keys through the build, the search and later writes. Both kinds are stored
// as text whose byte order is the order of the values.
TEST(NtxFile, NumberAndDateKeysAreOrderedText) {
    Table numbers({"AGE;N;10;2"}, {"AGE"}, column({"12.5", "-12.5", "0", "-100", "3", "-0.5"}));
    // The two decimals of the literal and of the field agree, so the key has the same form as one
    // on AGE alone, but it now comes from an expression.
    numbers.create("AGE+0.00");
    DZobjNTXFile& n = numbers.open();
    EXPECT_EQ(n.Tag()->KeyType, 'N');
    EXPECT_EQ(n.Tag()->KeyDecimals, 2);
    const std::vector<Entry> expected = {{",,,,+,,.,,", 4}, {",,,,,+*.',", 2}, {",,,,,,,.',", 6},
                                         {"0000000.00", 3}, {"0000003.00", 5}, {"0000012.50", 1}};
    EXPECT_EQ(storedWalk(*n.Tag()), expected);
    EXPECT_EQ(perlEntries(numbers.index(), "char"), expected);
    EXPECT_EQ(n.Tag()->Find(*numberKey(-12.5)), 2);
    EXPECT_EQ(n.Tag()->Find(*textKey("3")), 5);
    // No record holds 4, so the answer is 0, although 3 and 12.5 lie on either side of it.
    EXPECT_EQ(n.Tag()->Find(*numberKey(4)), 0);
    // Kept current in the same forms.
    appendRows(*numbers.table, {"AGE"}, column({"-7.25", "100"}));
    // Record 1 moves from the end of the tree to its front, 12.5 becoming -1000, so its old entry
    // has to be removed and a new one put in elsewhere.
    numbers.rewrite(1, "AGE", "-1000");
    const std::vector<Entry> changed = {{",,,+,,,.,,", 1}, {",,,,+,,.,,", 4}, {",,,,,+*.',", 2}, {",,,,,,%.*'", 7},
                                        {",,,,,,,.',", 6}, {"0000000.00", 3}, {"0000003.00", 5}, {"0000100.00", 8}};
    n.Tag()->Release();
    EXPECT_EQ(storedWalk(*n.Tag()), changed);
    EXPECT_EQ(perlEntries(numbers.index(), "char"), changed);

    Table dates({"BORN;D;8;0"}, {"BORN"}, column({"20200315", "", "19991231", "20200101"}));
    dates.create("BORN");
    DZobjNTXFile& d = dates.open();
    EXPECT_EQ(d.Tag()->KeyType, 'D');
    EXPECT_EQ(storedWalk(*d.Tag()),
              (std::vector<Entry>{{"00000000", 2}, {"19991231", 3}, {"20200101", 4}, {"20200315", 1}}));
    EXPECT_EQ(d.Tag()->Find(*textKey("20200101")), 4);
    // Searches by day number instead of by text. The link is set to anyRecord, so an entry with
    // this date matches whatever its record is.
    auto day = std::make_unique<DZobjIndexKeyData>(256);
    day->SetJulian(GlobalDBFDate.StringToJulian("20200315"));
    day->EntryLink = DZobjIndexKey::anyRecord;
    EXPECT_EQ(d.Tag()->Find(*day), 1);
    // Emptying a date gives a second entry with the key of zeros, so records 2 and 3 now share one
    // key and both must be kept.
    dates.rewrite(3, "BORN", "");
    appendRows(*dates.table, {"BORN"}, column({"20000101"}));
    d.Tag()->Release();
    const std::vector<Entry> changedDates = {
        {"00000000", 2}, {"00000000", 3}, {"20000101", 5}, {"20200101", 4}, {"20200315", 1}};
    EXPECT_EQ(storedWalk(*d.Tag()), changedDates);
    EXPECT_EQ(perlEntries(dates.index(), "char"), changedDates);
}

TEST(NtxFile, BuildReportsItsProgressAndAppliesTheForCondition) {
    Table t({"NAME;C;10;0", "AGE;N;3;0"}, {"NAME", "AGE"}, {{"B", "1"}, {"A", "20"}, {"C", "30"}});
    // Reports made while the rows were written would otherwise stand in front of those of the
    // build.
    t.table->reports.clear();
    t.create("NAME", false, "AGE > 10");
    // The build runs in two passes. Each starts with {-1, pass, records}, goes on with {pass, n,
    // 0} and ends with zeros. The first pass reports the three records. The second also announces
    // 3 but reports two steps, since B with an AGE of 1 fails the condition and leaves two keys to
    // place.
    const std::vector<std::array<std::int32_t, 3>> expected = {{-1, 1, 3}, {1, 1, 0}, {1, 2, 0}, {1, 3, 0}, {0, 0, 0},
                                                               {-1, 2, 3}, {2, 1, 0}, {2, 2, 0}, {0, 0, 0}};
    EXPECT_EQ(t.table->reports, expected);
    const std::vector<std::uint8_t> bytes = readFile(t.index());
    EXPECT_EQ(le16(bytes, 0), 7);
    // The FOR text starts at offset 282. The length is given to the string so that the comparison
    // takes in the closing zero: eight characters and one more byte.
    EXPECT_EQ(text(bytes, 282, 9), std::string("AGE > 10\0", 9));

    // Reopened, the condition still holds for later writes.
    DZobjNTXFile& file = t.open();
    EXPECT_TRUE(file.Tag()->HasFor);
    EXPECT_EQ(file.Tag()->ForExpr, "AGE > 10");
    appendRows(*t.table, {"NAME", "AGE"}, {{"D", "5"}, {"E", "50"}});
    // Record 2 had passed with 20 and now fails, so writing it must take A out. D never went in
    // and E did, which leaves C and E.
    t.rewrite(2, "AGE", "0");
    EXPECT_EQ(storedWalk(t.tag()), (std::vector<Entry>{{"C", 3}, {"E", 5}}));
}

TEST(NtxFile, DescendingIsOnlyAFlagOfTheCreatingObject) {
    Table t({"NAME;C;10;0"}, {"NAME"}, column({"B", "A", "C"}));
    t.create("NAME", false, "", false);
    // The flag byte is set in the file by the object that creates it.
    EXPECT_EQ(readFile(t.index())[279], 1);
    DZobjNTXFile& file = t.open();
    // On opening, the flag is not taken over: the tag is ascending and the walk runs from A to C.
    EXPECT_TRUE(file.Tag()->Ascending);
    EXPECT_EQ(storedWalk(t.tag()), (std::vector<Entry>{{"A", 2}, {"B", 1}, {"C", 3}}));
    appendRows(*t.table, {"NAME"}, column({"D"}));
    // The header is written again with the append, from an object that is ascending, and that
    // clears the byte.
    EXPECT_EQ(readFile(t.index())[279], 0);
}

// A page takes 50 keys of this length. Key 51 closes the first leaf and goes into a new root, and
// the leaf opened to its right gets nothing.
TEST(NtxFile, BulkBuildOfOneKeyMoreThanAPageLeavesAnEmptyRightmostLeaf) {
    const std::vector<std::string> keys = names(51);
    Table t({"NAME;C;10;0"}, {"NAME"}, column(keys));
    t.create("NAME");
    const std::vector<std::uint8_t> bytes = readFile(t.index());
    // The header, the full leaf at 1024, the empty leaf at 2048 and the root at 3072.
    ASSERT_EQ(bytes.size(), 4u * 1024);
    const std::size_t root = le32(bytes, 4);
    EXPECT_EQ(root, 3072u);
    EXPECT_EQ(le16(bytes, root), 1);
    const std::size_t item0 = root + le16(bytes, root + 2);
    // A page with n keys has n + 1 children. The last child hangs on the item in slot n, whose key
    // and record do not count, so with one key the second slot must still be read.
    const std::size_t item1 = root + le16(bytes, root + 4);
    EXPECT_EQ(le32(bytes, item0), 1024u);
    EXPECT_EQ(le32(bytes, item0 + 4), 51u);
    EXPECT_EQ(text(bytes, item0 + 8, 5), "K1050");
    EXPECT_EQ(le32(bytes, item1), 2048u);
    EXPECT_EQ(le16(bytes, 1024), 50);
    EXPECT_EQ(le16(bytes, 2048), 0);

    DZobjNTXFile& file = t.open();
    std::vector<Entry> expected = entriesOf(keys, 1, 51);
    EXPECT_EQ(storedWalk(t.tag()), expected);
    EXPECT_EQ(perlEntries(t.index(), "char"), expected);
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(storedWalk(t.tag(), true), expected);
    EXPECT_EQ(file.Tag()->Find(*textKey("K1050")), 51);

    // A key above every key goes in after the last one; the tree stays readable by others.
    appendRows(*t.table, {"NAME"}, column({"K2000", "K0000"}));
    EXPECT_EQ(storedWalk(t.tag()).back(), (Entry{"K2000", 52}));
    EXPECT_EQ(storedWalk(t.tag()).front(), (Entry{"K0000", 53}));
    EXPECT_EQ(perlEntries(t.index(), "char"), storedWalk(t.tag()));
}

TEST(NtxFile, DeepBuildIsReadTheSameByPerlXBase) {
    // Keys of 100 characters: eight a page, so 500 records make a tree of four levels.
    std::vector<std::string> keys;
    // The prime 503 does not divide 7919, so the 500 numbers are all different, and they come out
    // of order: N0, N374, N245 and so on. They vary in length, so the order of the tree is that of
    // the text and not of the numbers.
    for (int i = 0; i < 500; ++i) keys.push_back("N" + std::to_string((i * 7919) % 503));
    Table t({"NAME;C;100;0"}, {"NAME"}, column(keys));
    t.create("NAME");
    DZobjNTXFile& file = t.open();
    EXPECT_EQ(file.Tag()->MaxKeys, 8);
    const std::vector<Entry> engine = storedWalk(t.tag());
    ASSERT_EQ(engine.size(), keys.size());
    EXPECT_TRUE(
        std::is_sorted(engine.begin(), engine.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; }));
    EXPECT_EQ(perlEntries(t.index(), "char"), engine);
    std::vector<Entry> backwards = engine;
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(storedWalk(t.tag(), true), backwards);
    // Every thirteenth record is searched for by key and record together, to reach entries at
    // different depths without looking up all 500.
    for (std::size_t i = 0; i < keys.size(); i += 13) {
        EXPECT_EQ(file.Tag()->Find(*textKey(keys[i], static_cast<std::int32_t>(i + 1))),
                  static_cast<std::int32_t>(i + 1));
    }
}

// The tree kept current through many appends and rewrites, checked against the expected entries and
// against Perl XBase after every round.
TEST(NtxFile, KeptCurrentThroughAppendsAndRewrites) {
    struct Case {
        const char* field;
        int distinct;
        std::uint32_t dropOneIn;  // of the rewrites, one in this many leaves the FOR condition
    };
    // The number of distinct keys sets how often a key repeats. With 7 of them at eight keys a
    // page, equal keys run over several pages. The last figure sets how fast the tree shrinks:
    // with 1 every rewrite drops its record, with 4 about a quarter do.
    for (const Case c : {Case{"NAME;C;100;0", 400, 4}, Case{"NAME;C;100;0", 7, 4}, Case{"NAME;C;10;0", 1000, 4},
                         Case{"NAME;C;100;0", 400, 1}, Case{"NAME;C;100;0", 50, 2}}) {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.distinct) + " " + std::to_string(c.dropOneIn));
        Table t({c.field, "AGE;N;3;0"}, {}, {});
        t.create("NAME", false, "AGE > 0");
        DZobjNTXFile& file = t.open();
        // A model of the index kept beside it. Both change with each write, and the tree must
        // agree with the map after every round.
        std::map<std::int32_t, std::string> live;  // record -> key of the records that pass
        // A fixed seed, so each run makes the same writes and a failure can be repeated.
        std::uint32_t seed = 99;
        const auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            // The low bits of such a generator repeat after a short cycle, so bits 8 to 23 are
            // used, which gives 0 to 65535.
            return (seed >> 8) & 0xFFFF;
        };
        const auto keyFor = [&](std::uint32_t n) {
            // At most 1000 distinct numbers are added to 1000, so each has four digits and the
            // text order is the numeric order.
            return "V" + std::to_string(1000 + n % static_cast<std::uint32_t>(c.distinct));
        };
        for (int round = 0; round < 4; ++round) {
            for (int i = 0; i < 150; ++i) {
                const std::string key = keyFor(next());
                appendRows(*t.table, {"NAME", "AGE"}, {{key, "1"}});
                // After an append the record count is the number of the record just added.
                live[t.table->RecordCount] = key;
            }
            for (int i = 0; i < 200; ++i) {
                // The remainder runs from 0 to count - 1, and adding 1 makes it a record number. A
                // record that already left the index can be drawn again, and is then either put
                // back or written once more while still outside.
                const auto record =
                    static_cast<std::int32_t>(1 + next() % static_cast<std::uint32_t>(t.table->RecordCount));
                const std::uint32_t what = next() % c.dropOneIn;
                t.table->ReadRecord(record);
                if (what == 0) {
                    t.table->PutTextByName("AGE", "0");  // leaves the FOR condition
                    // Erasing a record that is not in the map does nothing, which matches a
                    // rewrite that leaves it outside the condition.
                    live.erase(record);
                } else {
                    const std::string key = keyFor(next());
                    t.table->PutTextByName("NAME", key);
                    t.table->PutTextByName("AGE", "1");
                    // One step for two cases: a record in the index changes its key, and one that
                    // had been dropped comes back.
                    live[record] = key;
                }
                t.table->WriteRecord(record);
            }
            file.Tag()->Release();
            std::vector<Entry> expected;
            for (const auto& [record, key] : live) expected.push_back({key, record});
            const std::vector<Entry> engine = storedWalk(t.tag());
            // The place of equal keys among themselves is left open, so the contents are compared
            // after sorting by key and record. The order of the tree itself is checked by the next
            // assertion.
            std::vector<Entry> sorted = engine;
            std::sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) {
                return a.key != b.key ? a.key < b.key : a.record < b.record;
            });
            std::sort(expected.begin(), expected.end(), [](const Entry& a, const Entry& b) {
                return a.key != b.key ? a.key < b.key : a.record < b.record;
            });
            ASSERT_EQ(sorted, expected) << "round " << round;
            ASSERT_TRUE(std::is_sorted(engine.begin(), engine.end(),
                                       [](const Entry& a, const Entry& b) { return a.key < b.key; }));
            // Here the unsorted walk is compared, so Perl XBase must meet equal keys in the same
            // sequence as the engine.
            ASSERT_EQ(perlEntriesOfForTag(t.index()), engine) << "round " << round;
        }
    }
}

TEST(NtxFile, EmptyingTheLastLeafKeepsTheKeyAboveIt) {
    // 60 keys: a full leaf, the 51st key in the root and nine keys in the rightmost leaf.
    const std::vector<std::string> keys = names(60);
    Table t({"NAME;C;10;0", "AGE;N;3;0"}, {"NAME", "AGE"}, passing(keys));
    t.create("NAME", false, "AGE > 0");
    t.open();
    // Takes out the nine keys of the rightmost leaf one at a time. The 51st key stands in the root
    // and must survive when the leaf beside it has none left.
    for (std::int32_t record = 52; record <= 60; ++record) t.rewrite(record, "AGE", "0");
    t.tag().Release();
    std::vector<Entry> expected = entriesOf(keys, 1, 51);
    EXPECT_EQ(storedWalk(t.tag()), expected);
    EXPECT_EQ(perlEntriesOfForTag(t.index()), expected);
    EXPECT_EQ(t.tag().Find(*textKey("K1050")), 51);
    // And the key above can go too.
    t.rewrite(51, "AGE", "0");
    // Record 51 is the last of the expected entries, so dropping the end of the list is enough.
    expected.pop_back();
    EXPECT_EQ(storedWalk(t.tag()), expected);
    EXPECT_EQ(perlEntriesOfForTag(t.index()), expected);
}

TEST(NtxFile, InteriorPageLeftWithoutKeysStillLeadsToItsLastChild) {
    // Eight keys a page: the first level-1 page holds seven keys over eight leaves, its last leaf
    // (keys 63 to 70) under the key above the page (71).
    const std::vector<std::string> keys = names(200);
    Table t({"NAME;C;100;0", "AGE;N;3;0"}, {"NAME", "AGE"}, passing(keys));
    t.create("NAME", false, "AGE > 0");
    t.open();
    EXPECT_EQ(t.tag().MaxKeys, 8);
    // Every key of that page and of all its leaves but the last goes.
    for (std::int32_t record = 1; record <= 63; ++record) t.rewrite(record, "AGE", "0");
    t.tag().Release();
    const std::vector<Entry> expected = entriesOf(keys, 64, 200);
    EXPECT_EQ(storedWalk(t.tag()), expected);
    EXPECT_EQ(perlEntriesOfForTag(t.index()), expected);
    // K1070 is the last key of the leaf that remains and K1071 the key above the page, so the two
    // searches cover both sides of the emptied page.
    EXPECT_EQ(t.tag().Find(*textKey("K1070")), 71);
    EXPECT_EQ(t.tag().Find(*textKey("K1071")), 72);
}

// The counter tells objects that share an index that someone else has written. Follows it through
// appends and rewrites, as seen by the writer and by a second reader.
TEST(NtxFile, EveryRecordWriteAdvancesTheChangeCounter) {
    Table t({"NAME;C;10;0"}, {"NAME"}, column({"A"}));
    t.create("NAME");
    {
        DZobjNTXFile alone(t.table.get(), "IND", true, false, false, false);
        // The file says 1, so a comparison would report a change; an object that has the file to
        // itself answers no whatever its count.
        alone.ChangeCount = 5;
        EXPECT_FALSE(alone.ChangedByOther());  // not shared: nobody else writes
    }
    DZobjNTXFile& file = t.open();
    // Opened after the build and before any write, so it remembers 1 until the append makes the
    // file say 2.
    DZobjNTXFile other(t.table.get(), "IND", false, true, false, false);
    EXPECT_FALSE(other.ChangedByOther());
    appendRows(*t.table, {"NAME"}, column({"B"}));
    EXPECT_EQ(le16(readFile(t.index()), 2), 2);
    EXPECT_TRUE(other.ChangedByOther());
    // The writer's own count moves with the file, so it does not take its own write for another's.
    EXPECT_FALSE(file.ChangedByOther());
    t.rewrite(1, "NAME", "C");
    EXPECT_EQ(le16(readFile(t.index()), 2), 3);

    // The count after 32767 is 1, so neither zero nor a negative 16-bit number is ever stored
    // here. The file still said 3, so the next value comes from the object's count.
    file.ChangeCount = 32767;
    t.rewrite(1, "NAME", "D");
    EXPECT_EQ(le16(readFile(t.index()), 2), 1);
    EXPECT_EQ(file.ChangeCount, 1);
}

TEST(NtxFile, ReindexHoldsTheWholeFileLockWhileItBuilds) {
    // What another process sees of the index file's locks at each report of the build.
    struct Watched : IndexedTable {
        using IndexedTable::IndexedTable;
        // The build calls this at each step, so looking at the locks from here catches the file
        // while the work is under way.
        void StatusUpdate(std::int32_t a, std::int32_t b, std::int32_t c) override {
            IndexedTable::StatusUpdate(a, b, c);
            seen.push_back(locksSeen(indexPath));
        }
        std::string indexPath;
        std::vector<std::vector<SeenLock>> seen;
    };
    Table t({"NAME;C;10;0"}, {"NAME"}, column({"D", "B", "A", "C"}));
    t.create("NAME");
    // The same table file opened a second time, through a class that can watch the reports. Its
    // index path must be set before the build starts.
    Watched table(t.folder.file("T.DBF"));
    table.indexPath = t.index();
    DZobjNTXFile file(&table, "IND", true, true, false, false);
    file.Reindex();
    // Guards the loop below, which would pass without checking anything if no report came. Four
    // records give two passes of a start, four steps and an end, twelve in all.
    ASSERT_GE(table.seen.size(), 10u);
    for (const std::vector<SeenLock>& locks : table.seen) {
        EXPECT_EQ(locks, (std::vector<SeenLock>{{0, DZO_DiskFile::wholeFileLength - 1}}));
    }
    // The lock must be given back at the end, or others would stay shut out of the index.
    EXPECT_TRUE(locksSeen(t.index()).empty());
    EXPECT_EQ(storedWalk(*file.Tag()).size(), 4u);
}

TEST(NtxFile, HeaderRewritesKeepTheBytesOfAnotherSoftware) {
    Table t({"NAME;C;10;0"}, {"NAME"}, column(names(300)));
    t.create("NAME");
    // Bytes outside the engine's fields, as another program may set them.
    const std::vector<std::size_t> foreign = {8, 9, 10, 11, 100, 280, 281, 600, 1023};
    std::vector<std::uint8_t> bytes = readFile(t.index());
    // The mark depends on the position, 0xA4 at offset 100 and 0xA8 at 600. It is never zero, so a
    // byte that was cleared or moved shows up.
    for (const std::size_t at : foreign) bytes.at(at) = static_cast<std::uint8_t>(0xA0 + at % 16);
    writeFile(t.index(), bytes);
    const auto kept = [&] {
        const std::vector<std::uint8_t> now = readFile(t.index());
        for (const std::size_t at : foreign) {
            if (now.at(at) != static_cast<std::uint8_t>(0xA0 + at % 16)) return false;
        }
        return true;
    };
    DZobjNTXFile& file = t.open();
    const std::size_t size = bytes.size();
    // The new names repeat the first 300 and add 200 more. The tag is not unique, so the repeated
    // ones count as well, which makes 800 entries.
    appendRows(*t.table, {"NAME"}, column(names(500)));
    t.tag().Release();
    // The file has to grow, so the check that follows is made after new pages were added and not
    // after a write that fitted in the old ones.
    EXPECT_GT(readFile(t.index()).size(), size);
    EXPECT_TRUE(kept());
    file.Reindex();
    EXPECT_TRUE(kept());
    const std::vector<Entry> entries = storedWalk(t.tag());
    EXPECT_EQ(entries.size(), 800u);
    EXPECT_EQ(perlEntries(t.index(), "char"), entries);
}

TEST(NtxFile, ZapLeavesAnEmptyRootAndReindexBuildsAgain) {
    Table t({"NAME;C;10;0"}, {"NAME"}, column(names(120)));
    t.create("NAME");
    DZobjNTXFile& file = t.open();
    // Raises the change counter to 2, so the 1 found after Zap shows that it was set back. It also
    // leaves a key that must come first in the rebuilt tree.
    t.rewrite(3, "NAME", "A");
    file.Zap();
    const std::vector<std::uint8_t> bytes = readFile(t.index());
    // Zap cuts the file back to the header and one page, and the root returns to 1024 from
    // wherever the build had placed it.
    ASSERT_EQ(bytes.size(), 2048u);
    EXPECT_EQ(le32(bytes, 4), 1024u);
    EXPECT_EQ(le16(bytes, 2), 1);
    EXPECT_EQ(le16(bytes, 1024), 0);
    EXPECT_TRUE(storedWalk(t.tag()).empty());
    EXPECT_EQ(t.tag().Position(positioning::first), 0);
    // In an empty tree both ends are reached at once, whether the move was to the first entry or
    // to the last.
    EXPECT_TRUE(t.tag().AtTop && t.tag().AtBottom);
    EXPECT_EQ(t.tag().Position(positioning::last), 0);
    EXPECT_TRUE(t.tag().AtTop && t.tag().AtBottom);

    file.Reindex();
    const std::vector<Entry> entries = storedWalk(t.tag());
    ASSERT_EQ(entries.size(), 120u);
    // The table was not touched by Zap, so the new build reads record 3 with its changed name, and
    // A sorts before the names with K.
    EXPECT_EQ(entries.front(), (Entry{"A", 3}));
    EXPECT_EQ(perlEntries(t.index(), "char"), entries);
}

TEST(NtxFile, UniqueTagKeepsOneEntryPerKey) {
    Table t({"NAME;C;10;0"}, {"NAME"}, column({"B", "A", "B", "C", "A"}));
    t.create("NAME", true);
    t.open();
    // Of equal keys the first record stays: B from record 1 and not 3, A from record 2 and not 5.
    EXPECT_EQ(storedWalk(t.tag()), (std::vector<Entry>{{"A", 2}, {"B", 1}, {"C", 4}}));
    // Record 6 repeats C and gets no entry, although its row is in the table; record 7 goes in.
    // The rule thus holds for later writes as well as for the build.
    appendRows(*t.table, {"NAME"}, column({"C", "D"}));
    EXPECT_EQ(storedWalk(t.tag()), (std::vector<Entry>{{"A", 2}, {"B", 1}, {"C", 4}, {"D", 7}}));
    EXPECT_EQ(perlEntries(t.index(), "char"), storedWalk(t.tag()));
}

TEST(NtxFile, SearchesWithAndWithoutExactMatch) {
    Table t({"NAME;C;10;0"}, {"NAME"}, column({"SMITH", "BROWN", "BAKER", "ADAMS"}));
    t.create("NAME");
    DZobjNTXFile& file = t.open();
    // Without exact matching a key that begins with the search text is a hit, so SM finds SMITH.
    t.table->ExactMatch = false;
    EXPECT_EQ(file.Tag()->Find(*textKey("SM")), 1);
    t.table->ExactMatch = true;
    EXPECT_EQ(file.Tag()->Find(*textKey("SM")), 0);
    // A miss inside the tree leaves the tag on the next higher key, here SMITH in record 1, and
    // that is not the end. The search for ZZ has no higher key and does set AtBottom.
    EXPECT_FALSE(file.Tag()->AtBottom);
    EXPECT_EQ(file.Tag()->Position(positioning::current), 1);
    EXPECT_EQ(file.Tag()->Find(*textKey("ZZ")), 0);
    EXPECT_TRUE(file.Tag()->AtBottom);

    // B serves as both bounds, and the range takes in the keys that begin with it: BAKER in record
    // 3 and BROWN in record 2. ADAMS lies before it, and the step to SMITH returns 0. Exact
    // matching is still on from above and does not narrow this.
    file.Tag()->SetRange(textKey("B").get(), true, textKey("B").get(), false, true);
    EXPECT_EQ(file.Tag()->CurrentKey.EntryLink, 3);
    EXPECT_EQ(file.Tag()->Position(positioning::next), 2);
    EXPECT_EQ(file.Tag()->Position(positioning::next), 0);
    EXPECT_TRUE(file.Tag()->AtBottom);
}

TEST(NtxFile, GeneralCollationStoresTextKeysInCapitals) {
    Table t({"NAME;C;10;0"}, {"NAME"}, column({"smith", "Adams"}));
    {
        DZobjNTXFile created(t.table.get(), "IND", true, false, true, true);
        // Set before AddTag, which builds the keys; the capitals have to be in force by then.
        created.GeneralCollation = true;
        ASSERT_TRUE(created.AddTag("IND", "NAME", "", true, false));
        // The key is stored as SMITH, and a search in small letters still reaches it.
        EXPECT_EQ(created.Tag()->Find(*textKey("smith")), 1);
    }
    EXPECT_EQ(perlEntries(t.index(), "char"), (std::vector<Entry>{{"ADAMS", 2}, {"SMITH", 1}}));
}

TEST(NtxFile, KeyExpressionsTakeStrAtTheWidthOfItsValue) {
    Table t({"NAME;C;10;0", "AGE;N;3;0"}, {"NAME", "AGE"}, {{"B", "7"}, {"A", "12"}});
    // The width STR uses when none is given belongs to the table's expression link. It is 10 at
    // first and -1 after the index was made, and with -1 STR takes the width of its value.
    EXPECT_EQ(t.table->ExpressionLink->StrWidth, 10);
    t.create("NAME + STR(AGE)");
    EXPECT_EQ(t.table->ExpressionLink->StrWidth, -1);
    DZobjNTXFile& file = t.open();
    // NAME gives 10 characters and STR(AGE) the 3 of the field, so 13 in all. In the first key
    // that is A, nine blanks and then 12 set to the right in three places.
    EXPECT_EQ(file.Tag()->KeyLength, 13);
    EXPECT_EQ(storedWalk(t.tag()), (std::vector<Entry>{{"A          12", 2}, {"B           7", 1}}));
}

// Builds the same index over a plain and an enciphered table. After deciphering, the second file
// must equal the first byte for byte, header included.
TEST(NtxFile, PagesGoThroughTheTablesCipher) {
    const std::vector<std::string> keys = names(70);
    Table plain({"NAME;C;10;0"}, {"NAME"}, column(keys));
    plain.create("NAME");
    Table secret({"NAME;C;10;0"}, {"NAME"}, column(keys), "Key");
    secret.create("NAME");
    const std::vector<std::uint8_t> clear = readFile(plain.index());
    std::vector<std::uint8_t> enciphered = readFile(secret.index());
    ASSERT_EQ(enciphered.size(), clear.size());
    EXPECT_NE(enciphered, clear);
    // In pieces of 512 bytes, positions from 0 in each.
    for (std::size_t at = 0; at < enciphered.size(); at += 512) {
        CryptBuffer("Key", &enciphered[at], &enciphered[at], false, 512);
    }
    EXPECT_EQ(enciphered, clear);
    // The enciphered file is untouched on disk, since the pieces were deciphered in memory, so the
    // engine has to decipher each page itself to find the key.
    DZobjNTXFile file(secret.table.get(), "IND", true, true, false, false);
    EXPECT_EQ(file.Tag()->Find(*textKey("K1060")), 61);
    EXPECT_EQ(storedWalk(*file.Tag()).size(), 70u);
}

TEST(NtxFile, WritersTakeTheLockRegionOfTheirProtocol) {
    Table t({"NAME;C;10;0"}, {"NAME"}, column({"A"}));
    t.create("NAME");
    DZobjNTXFile& file = t.open();
    // The protocol has to be set before the lock is taken, since it decides which bytes are
    // locked.
    file.SetLockProtocol(static_cast<std::uint8_t>(TdzLokProtocol::ClipLock));
    ASSERT_TRUE(file.LockIndex());
    // The region starts at 1000000000 and is as long, far beyond the data, so the locked bytes are
    // not those of the pages.
    EXPECT_EQ(locksSeen(t.index()), (std::vector<SeenLock>{{1000000000, 1000000000}}));
    // Given back at once, because the holder below has to lock a byte of the same region.
    file.Disk->UnlockRegion();
    // Another writer holding the region: the write fails after the retries, and neither the keys
    // nor the change counter moved.
    {
        // Shortens the time allowed for retries to 300 ms, for this block alone, so the failure
        // comes soon.
        const LockBudgetScope shortWait(std::chrono::milliseconds(300));
        // One byte is enough: it lies within the region the writer asks for, and the two overlap.
        const LockHolder other(t.index(), 1000000000, 1);
        EXPECT_EQ(errorOf([&] { appendRows(*t.table, {"NAME"}, column({"B"})); }),
                  "Error 33 in Lock of " + file.Disk->FileName);
    }
    // Takes the index off the table, so that no later work on the table reaches it while its state
    // is checked.
    t.table->indexes.clear();
    EXPECT_EQ(storedWalk(t.tag()), (std::vector<Entry>{{"A", 1}}));
    EXPECT_EQ(le16(readFile(t.index()), 2), 1);
}

// Spoils one number of a sound header at a time. The open must fail and set HeaderError, which
// tells this case from a file that is not there.
TEST(NtxFile, RefusesAHeaderThatDoesNotFitAPage) {
    Table t({"NAME;C;10;0"}, {"NAME"}, column({"A", "B"}));
    t.create("NAME");
    const std::vector<std::uint8_t> good = readFile(t.index());
    struct Case {
        const char* what;
        std::size_t offset;
        std::uint16_t value;
    };
    for (const Case& c :
         {Case{"negative key length", 14, 0xFFF0}, Case{"negative maximum keys", 18, 0x8000},
          Case{"negative half page", 20, 0xFFFF}, Case{"negative item size", 12, 0x8001},
          Case{"key longer than its item", 14, 11}, Case{"slots beyond the page", 18, 600},
          Case{"one key per page", 18, 1}, Case{"items laid out beyond the page", 12, 238}, Case{"no root", 4, 0}}) {
        SCOPED_TRACE(c.what);
        // Starts from the good bytes again, so one field is wrong in each case and the refusal has
        // one cause.
        std::vector<std::uint8_t> bad = good;
        byte_order::putLe16(&bad[c.offset], c.value);
        writeFile(t.index(), bad);
        DZobjNTXFile file(t.table.get(), "IND", false, true, false, false);
        EXPECT_FALSE(file.Opened);
        EXPECT_TRUE(file.HeaderError);
    }
}

TEST(NtxFile, DamagedPageIsRefusedRatherThanReadBeyondItsEnd) {
    Table t({"NAME;C;10;0"}, {"NAME"}, column({"B", "A", "C"}));
    t.create("NAME");
    std::vector<std::uint8_t> bytes = readFile(t.index());
    const std::size_t root = le32(bytes, 4);
    byte_order::putLe16(&bytes[root], 30000);             // more keys than slots
    byte_order::putLe16(&bytes[root + 2 + 2 * 2], 1020);  // the third slot beyond the page
    writeFile(t.index(), bytes);
    // The header is sound, so the file opens; the damage is met when the root page is read.
    DZobjNTXFile file(t.table.get(), "IND", false, true, false, false);
    const std::string message = errorOf([&] { file.Tag()->Reload(reload_mode::noPositioning); });
    EXPECT_NE(message.find("2112"), std::string::npos) << message;
}

TEST(NtxFile, APageBeyondTheEndOfTheFileIsAnError) {
    Table t({"NAME;C;10;0"}, {"NAME"}, column({"B", "A"}));
    t.create("NAME");
    std::vector<std::uint8_t> bytes = readFile(t.index());
    // The number is 4 MB plus 1024, still a multiple of the page size, so the position alone gives
    // it away and not its form.
    byte_order::putLe32(&bytes[4], 0x400400);  // the root 4 MB beyond the end
    writeFile(t.index(), bytes);
    {
        DZobjNTXFile file(t.table.get(), "IND", true, false, false, false);
        // Opening looks at the header and not at the root page, so the error comes with the first
        // search.
        ASSERT_TRUE(file.Opened);
        const std::string message = errorOf([&] { file.Tag()->Find(*textKey("A")); });
        EXPECT_NE(message.find("2112"), std::string::npos) << message;
        // An insert has to read the root too, and must fail there before it writes anything.
        EXPECT_NE(errorOf([&] { file.Tag()->InsertKey(*textKey("C", 3)); }).find("2112"), std::string::npos);
    }
    // Nothing was written where the root points.
    EXPECT_EQ(readFile(t.index()).size(), bytes.size());
}

TEST(NtxFile, OpeningFindsTheFileBesideTheTable) {
    Table t({"NAME;C;10;0"}, {"NAME"}, column({"A", "B"}));
    {
        // The name is given here in small letters and below with blanks round it; both must lead
        // to IND.NTX beside the table.
        DZobjNTXFile created(t.table.get(), "ind", true, false, true, true);
        ASSERT_TRUE(created.AddTag("IND", "NAME", "", true, false));
    }
    ASSERT_TRUE(std::filesystem::exists(t.index()));
    DZobjNTXFile file(t.table.get(), " Ind ", false, true, false, false);
    ASSERT_TRUE(file.Opened);
    EXPECT_EQ(file.IndexName, "IND.NTX");
    EXPECT_EQ(file.Tag()->TagName, "IND");
    // The comparison leaves out the folder and does not heed capitals, so a path from elsewhere
    // with the same file name counts as this index.
    EXPECT_TRUE(file.IsNamed("C:\\DB\\ind.ntx"));
    DZobjNTXFile missing(t.table.get(), "NONE", false, true, false, false);
    EXPECT_FALSE(missing.Opened);
    // A file that does not exist is not a damaged one, so HeaderError stays false and the caller
    // can tell the two apart.
    EXPECT_FALSE(missing.HeaderError);

    // Without a table there is no folder to look in, so the full path is given. The search works
    // on the stored keys and needs no record.
    DZobjNTXFile noTable(nullptr, t.index(), false, true, false, false);
    ASSERT_TRUE(noTable.Opened);
    EXPECT_EQ(noTable.Tag()->Find(*textKey("B")), 2);
    DZobjNTXFile createdWithoutTable(nullptr, t.folder.file("X"), true, false, true, true);
    // Building a tag needs the records of a table, so without one AddTag answers false.
    EXPECT_FALSE(createdWithoutTable.AddTag("X", "NAME", "", true, false));
}

TEST(NtxFile, AnotherProgramsKeyThatTheEngineCannotEvaluateIsNotOpenedForWriting) {
    TemporaryFolder folder;
    const std::string tablePath = copyFixture(folder, "from-perl-xbase/ntx-char.dbf");
    const std::string indexPath = copyFixture(folder, "from-perl-xbase/ntx-char.ntx");
    // The copy may come out read-only like its original; with the right to write added, a refusal
    // can only come from the key expression.
    std::filesystem::permissions(indexPath, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    DZO_dBaseFld table(tablePath, "", false, true);
    // The first test opens the same pair for reading and succeeds. For writing, new keys would
    // have to be computed from the expression, so an unknown name in it is an error at once.
    EXPECT_EQ(errorOf([&] { DZobjNTXFile file(&table, indexPath, true, true, false, false); }),
              "Field/variable NTX_CHAR.V1 is unknown");
}

TEST(NtxFile, BuildEndingOnAFullInteriorPageIsReadWholeByPerlXBase) {
    // Keys of 100 characters, eight a page: 72 keys fill the level above the leaves, 584 the one
    // above that; a key more and the pages still being filled end there.
    for (const int count : {72, 73, 80, 585}) {
        SCOPED_TRACE(count);
        const std::vector<std::string> keys = names(count);
        Table t({"NAME;C;100;0"}, {"NAME"}, column(keys));
        t.create("NAME");
        t.open();
        // The names rise with the record number, so the expected walk is simply records 1 to
        // count, and a leaf left out at the end would show as missing entries.
        const std::vector<Entry> expected = entriesOf(keys, 1, count);
        EXPECT_EQ(storedWalk(t.tag()), expected);
        EXPECT_EQ(perlEntries(t.index(), "char"), expected);
    }
}
