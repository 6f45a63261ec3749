// CDX files: the bytes the engine writes, the packing of leaves, number and GENERAL keys, tags
// added, replaced and deleted, the tree kept current through record writes, the production index,
// the cipher, and files of other software read both ways with Perl XBase.
#include "dbf/base/byte_order.h"
#include "dbf/base/dbf_date.h"
#include "dbf/index/cdx_file.h"
#include "dbf/index/cdx_format.h"
#include "dbf/table/table_file.h"
#include "tests/dbf/index/index_test_support.h"
#include "tests/dbf/table/table_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace index_test;
using namespace table_test;

namespace {

// Turns a key into text such as "BF F0", so that a failed comparison prints readable bytes. The
// first byte goes in without a leading blank, which is why the format depends on whether text is
// still empty.
std::string hex(std::string_view bytes) {
    std::string text;
    // Four chars are exactly enough for a blank, two hex digits and the terminating zero. That
    // holds because each char is taken as std::uint8_t first: a negative char widened directly
    // would print eight digits and be cut off by snprintf.
    char piece[4];
    for (const char c : bytes) {
        std::snprintf(piece, sizeof piece, text.empty() ? "%02X" : " %02X",
                      static_cast<unsigned>(static_cast<std::uint8_t>(c)));
        text += piece;
    }
    return text;
}

// What createIndex passes to AddTag for one tag. The defaults describe an ascending, non-unique
// tag over all records in MACHINE order, so a test spells out just what differs from that. An
// empty forText means no filter.
struct TagSpec {
    std::string name;
    std::string key;
    std::string forText = "";
    bool ascending = true;
    bool unique = false;
    std::uint8_t collation = cdx_format::collationMachine;
};

// A FoxPro table in a temporary folder together with at most one open CDX file. createIndex works
// on a file object of its own and closes it, while open, tag and close share the member file. tag
// needs a preceding open.
struct Table : RowsTable<BuilderKind::FoxPro> {
    using RowsTable::RowsTable;
    std::string index(const std::string& name = "T.CDX") const { return folder.file(name); }

    // Creates the file with its tags, the way the handler does, and leaves it closed.
    void createIndex(const std::vector<TagSpec>& tags, const std::string& name = "T") {
        // The third flag is true here and nowhere else in these tests: it makes a new file. The
        // object is local, so leaving the function closes it, and the bytes can then be read from
        // disk or the file opened again through open().
        DZobjCDXFile file(table.get(), name, true, false, true, false);
        ASSERT_TRUE(file.Opened);
        for (const TagSpec& t : tags) {
            // Set for each tag after the file object exists. Making a file puts NewTagCollation
            // back to MACHINE, so a value assigned before the constructor would be lost, and one
            // left from the previous tag must not carry over to the next.
            NewTagCollation = t.collation;
            ASSERT_TRUE(file.AddTag(t.name, t.key, t.forText, t.ascending, t.unique)) << t.name;
        }
    }
    // Opens the file shared, told of the table's writes.
    DZobjCDXFile& open(const std::string& name = "T") {
        // The new object is built before the assignment destroys an old one, so for a moment both
        // would have the file open. Tests that reopen call close() first.
        file = std::make_unique<DZobjCDXFile>(table.get(), name, true, true, false, false);
        EXPECT_TRUE(file->Opened);
        // The table passes its record writes on to the indexes in this list. Without this line,
        // appends and rewrites would leave the tags as they were.
        table->indexes = {file.get()};
        return *file;
    }
    // The table's list is emptied before the file object goes, so that the table does not hold a
    // pointer to a destroyed index and later writes to the table do not reach it.
    void close() {
        table->indexes.clear();
        file.reset();
    }
    DZobjIndexTag& tag(const std::string& name) {
        DZobjIndexTag* found = file->FindTag(name);
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    // A member of the derived struct, so it is destroyed before the table held by the base: the
    // index still has a live table behind it while it closes.
    std::unique_ptr<DZobjCDXFile> file;
};

// The walk of a CDX tag in the entries' form: number keys decoded, date keys as yyyymmdd.
std::vector<Entry> cdxWalk(DZobjIndexTag& tag, bool backwards = false) {
    // The general walk supplies the record numbers and, for text tags, the final keys. For number
    // and date tags the keys are the stored bytes, so a second pass in the same direction replaces
    // them. A date stored as the number 2451545 comes out as "20000101".
    std::vector<Entry> entries = walk(tag, backwards);
    if (tag.KeyType == 'C') return entries;
    // The second pass has to start from a fresh state, not from where the first walk left the tag.
    // The index i then runs in step with it, and entries.at throws if this pass meets more entries
    // than the first one did.
    tag.Reload(reload_mode::noPositioning);
    std::size_t i = 0;
    for (std::int32_t record = tag.Position(backwards ? positioning::last : positioning::first); record != 0;
         record = tag.Position(backwards ? positioning::prior : positioning::next), ++i) {
        const std::string bytes(reinterpret_cast<const char*>(tag.CurrentKey.ValueBytes()),
                                static_cast<std::size_t>(tag.CurrentKey.DataLength()));
        // The bytes may be fewer than eight, since trailing zero bytes are not stored;
        // numericKeyValue copes with the short form.
        const double value = cdx_format::numericKeyValue(bytes);
        entries.at(i).key =
            tag.KeyType == 'D' ? GlobalDBFDate.JulianToDTOS(static_cast<std::int32_t>(value)) : numberText(value);
    }
    return entries;
}

std::vector<std::int32_t> recordsOf(const std::vector<Entry>& entries) {
    std::vector<std::int32_t> records;
    for (const Entry& e : entries) records.push_back(e.record);
    return records;
}

// Pseudo-random names with repeats.
std::vector<std::string> scrambled(int count, int distinct, std::uint32_t seed = 12345) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        // A linear congruential step in unsigned arithmetic, where overflow wraps by definition,
        // so the same seed gives the same names on every platform. The expected results of the
        // tests depend on that.
        seed = seed * 1103515245u + 12345u;
        // The lowest bits of such a generator repeat after a few steps, so they are shifted out.
        // The number n alone decides the name: n = 27 gives "BNAME27". With count above distinct,
        // repeats are certain, which exercises equal keys.
        const int n = static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(distinct));
        names.push_back(std::string(1, static_cast<char>('A' + n % 26)) + "NAME" + std::to_string(n));
    }
    return names;
}

}  // namespace

// A leaf entry packs a record number and two counts, of duplicate and trailing bytes. The key
// length sets the count width, and the record number gets the bits left over. For key length 10 a
// count takes 4 bits, so 3 bytes leave 24 - 8 = 16 bits for records up to 65535. Record 70000 with
// key length 8 needs a fourth byte. Record bits stop at 31, so 5 bytes with 4-bit counts leave one
// bit unused. Key length 0 still gets counts of one bit.
TEST(CdxFormat, LeafWidthsGrowWithTheLargestRecord) {
    struct Case {
        std::int32_t keyLength;
        std::uint32_t largest;
        std::uint8_t entryBytes, recordBits, countBits;
        std::uint32_t recordMask;
    };
    for (const Case& c :
         {Case{10, 0, 3, 16, 4, 0xFFFF}, Case{10, 65535, 3, 16, 4, 0xFFFF}, Case{8, 70000, 4, 24, 4, 0xFFFFFF},
          Case{240, 1000, 4, 16, 8, 0xFFFF}, Case{1, 0, 3, 22, 1, 0x3FFFFF}, Case{0, 0, 3, 22, 1, 0x3FFFFF},
          Case{240, 0x7FFFFFFF, 6, 31, 8, 0x7FFFFFFF}, Case{10, 20000000, 5, 31, 4, 0x7FFFFFFF}}) {
        SCOPED_TRACE(std::to_string(c.keyLength) + " " + std::to_string(c.largest));
        const cdx_format::LeafWidths w = cdx_format::leafWidthsFor(c.keyLength, c.largest);
        EXPECT_EQ(w.entryBytes, c.entryBytes);
        EXPECT_EQ(w.recordBits, c.recordBits);
        EXPECT_EQ(w.recordMask, c.recordMask);
        EXPECT_EQ(w.dupBits, c.countBits);
        EXPECT_EQ(w.trailBits, c.countBits);
        EXPECT_EQ(w.dupMask, (1u << c.countBits) - 1);
    }
}

TEST(CdxFormat, LeafKeysShareLeadingBytesAndDropTrailingOnes) {
    std::array<std::uint8_t, 512> node{};
    const cdx_format::LeafWidths widths = cdx_format::leafWidthsFor(5, 100);
    cdx_format::LeafPacker packer(node.data(), 5, widths);
    packer.Add("ABC", 7, false);
    packer.Add("ABD", 300 % 101, false);
    // 488 bytes follow the 24-byte head of a 512-byte leaf. Two entries take 6 of them from the
    // front. The keys take 4 from the back: "ABC" in full, then just the "D" of "ABD", whose "AB"
    // is shared with the key before it. That leaves 478, the number the node itself stores at
    // offset 12.
    EXPECT_EQ(packer.Free(), 488 - 6 - 4);
    EXPECT_EQ(le16({node.begin(), node.end()}, 12), 478);
    // Key bytes grow downwards from the end of the page while the entries grow upwards from offset
    // 24. The first key fills bytes 509 to 511 and the next one ends just below it, at 508.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&node[509]), 3), "ABC");
    EXPECT_EQ(node[508], 'D');
    // Entry 0: record 7, duplicate 0, trailing 2; entry 1: duplicate 2, trailing 2; counts of 3 bits
    // at the top of each entry's last two bytes.
    EXPECT_EQ(byte_order::getLe32(&node[24]) & 0x3FFFF, 7u);
    EXPECT_EQ(byte_order::getLe16(&node[25]), 2 << 13);
    EXPECT_EQ(byte_order::getLe16(&node[28]), (2 << 13) | (2 << 10));
    // Unpacking rebuilds each key from the one before it: two bytes of "ABC" plus the stored "D"
    // give "ABD". The trailing count of 2 stands for the padding up to key length 5 and does not
    // come back as part of the key.
    const std::vector<cdx_format::LeafEntry> back = cdx_format::unpackLeaf(node.data(), 5, false);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].key, "ABC");
    EXPECT_EQ(back[1].key, "ABD");
    EXPECT_EQ(back[1].record, 300u % 101);
    // A key that does not fit, or is longer than the key length, is refused.
    EXPECT_THROW(packer.Add("ABCDEF", 1, false), std::out_of_range);
    // For key length 5 the counts take 3 bits each, so a 3-byte entry leaves 18 bits for the
    // record, at most 262143. Record 1048576 would spill into the counts, so it has to be refused
    // although the key itself fits.
    EXPECT_THROW(packer.Add("ABE", 1u << 20, false), std::out_of_range);
}

TEST(CdxFormat, LeafCountsWiderThanTheirWordReadAsNoEntries) {
    std::array<std::uint8_t, 512> node{};
    cdx_format::LeafPacker packer(node.data(), 5, cdx_format::leafWidthsFor(5, 100));
    packer.Add("ABC", 7, false);
    // Shows that the node reads well before the widths are changed, so the empty result below can
    // come from nothing but the two counts.
    ASSERT_EQ(cdx_format::unpackLeaf(node.data(), 5, false).size(), 1u);
    // A damaged node: duplicate and trailing counts of 12 bits each in one 16-bit word.
    node[cdx_format::lDupBits] = node[cdx_format::lTrailBits] = 12;
    // 12 + 12 = 24 bits cannot lie in 16. The reader takes the node as having no entries and does
    // not shift by impossible amounts or read key bytes from wrong places.
    EXPECT_TRUE(cdx_format::unpackLeaf(node.data(), 5, false).empty());
}

// A key is the IEEE double with its high byte first. For positive values the sign bit is turned,
// for negative ones every bit, and trailing zero bytes are dropped. 10.0 is 40 24 and becomes C0
// 24; -2.0 is C0 followed by zeros and becomes 3F FF to the end. Negative zero must give the same
// key as zero, or equal values would sort apart.
TEST(CdxFormat, NumberKeysAreBigEndianWithTheSignTurned) {
    struct Case {
        double value;
        const char* bytes;
    };
    for (const Case& c : {Case{1.0, "BF F0"}, Case{0.0, "80"}, Case{-0.0, "80"}, Case{2.0, "C0"}, Case{10.0, "C0 24"},
                          Case{100.0, "C0 59"}, Case{2451545.0, "C1 42 B4 2C 80"}, Case{2.5, "C0 04"},
                          Case{-2.0, "3F FF FF FF FF FF FF FF"}}) {
        SCOPED_TRACE(c.value);
        const std::string key = cdx_format::numericKey(c.value);
        EXPECT_EQ(hex(key), c.bytes);
        EXPECT_EQ(cdx_format::numericKeyValue(key), c.value);
    }
    // Stored keys order as their values, negative ones too.
    const std::vector<double> ordered = {-1e300, -100, -2.5, -2.0, -0.5, 0, 0.25, 2.0, 2.5, 10, 1e300};
    for (std::size_t i = 1; i < ordered.size(); ++i) {
        // std::string compares bytes as unsigned, and a string that is the beginning of another is
        // less. Dropping the trailing zeros therefore keeps the order: 2.0 as C0 sorts before 2.5
        // as C0 04.
        EXPECT_LT(cdx_format::numericKey(ordered[i - 1]), cdx_format::numericKey(ordered[i])) << ordered[i];
    }
}

TEST(CdxFormat, GeneralKeysWeighLettersThenAccents) {
    struct Case {
        std::string text;
        const char* key;
    };
    // Weights of the letters come first and the codes of accents follow after the last letter, so
    // \xC9 followed by a gives 66 60 F1, not 66 F1 60. Some characters expand to two weights, as
    // \xC6 does to those of a and e. The literal is split after \xC9 because the letter a is a hex
    // digit and would otherwise become part of the escape.
    for (const Case& c : {Case{"Ab", "60 61"}, Case{"\xC9", "66 F1"},
                          Case{"\xC9"
                               "a",
                               "66 60 F1"},
                          Case{"\xC6", "60 66"}, Case{"\xDF", "76 76"}, Case{"\xDE\xC9", "77 69 66 F1"},
                          Case{"ab", "60 61"}, Case{"0 9", "56 11 5F"}, Case{"!", "12"}, Case{"a!b", "60 12 61"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(hex(cdx_format::generalKey(c.text)), c.key);
    }
    // Letters compare without case and accents first, accents only between equal letters.
    EXPECT_LT(cdx_format::generalKey("apple"), cdx_format::generalKey("Banana"));
    // The plain letter's key 66 is the beginning of the accented one's key 66 F1 and so sorts just
    // before it.
    EXPECT_LT(cdx_format::generalKey("e"), cdx_format::generalKey("\xE9"));
    EXPECT_LT(cdx_format::generalKey("\xE9"), cdx_format::generalKey("f"));
    // Only the characters marked for expansion expand, not those that share their primary weight.
    EXPECT_LT(cdx_format::generalKey("!"), cdx_format::generalKey("0"));
}

// Ten characters are the limit: NAMEORDER2 fits, while both twelve-character names would be cut to
// the same NAMEORDER_ and could not be told apart. Refusal must come before anything is written,
// hence the comparison of the whole file.
TEST(CdxFile, TagNamesBeyondTenCharactersAreRefusedAndAFailedReplacementKeepsTheTag) {
    Table t({"NAME;C;10;0"}, {"NAME"}, column({"B", "A"}));
    t.createIndex({{"NAMEORDER", "NAME"}});
    DZobjCDXFile file(t.table.get(), "T", true, false, false, false);
    ASSERT_TRUE(file.Opened);
    const std::vector<std::uint8_t> before = readFile(t.index());
    EXPECT_FALSE(file.AddTag("NAMEORDER_01", "NAME", "", true, false));
    EXPECT_FALSE(file.AddTag("NAMEORDER_02", "NAME", "", false, false));
    EXPECT_EQ(readFile(t.index()), before);
    // The replacement fails by an exception, since its key names an unknown field. The old tag has
    // to stay complete until the new key is known to work, so it is still listed and still walks
    // in order.
    EXPECT_NE(errorOf([&] { file.AddTag("NAMEORDER", "NOSUCH", "", true, false); }), "(none)");
    ASSERT_EQ(file.TagCount(), 1);
    EXPECT_EQ(walk(*file.FindTag("NAMEORDER")), (std::vector<Entry>{{"A", 2}, {"B", 1}}));
    ASSERT_TRUE(file.AddTag("NAMEORDER2", "NAME", "", false, false));
    EXPECT_EQ(file.TagCount(), 2);
    EXPECT_EQ(perlEntries(t.index(), "char", "NAMEORDER"), (std::vector<Entry>{{"A", 2}, {"B", 1}}));
    // This tag is descending, yet Perl reads A before B. The tree is stored in ascending order
    // whatever the tag's direction; the direction is applied when the engine walks it.
    EXPECT_EQ(perlEntries(t.index(), "char", "NAMEORDER2"), (std::vector<Entry>{{"A", 2}, {"B", 1}}));
}

TEST(CdxFile, NewFileHoldsTheEmptyDirectory) {
    Table t({"NAME;C;10;0"}, {}, {});
    t.createIndex({}, "OTHER");
    const std::vector<std::uint8_t> bytes = readFile(t.index("OTHER.CDX"));
    // 1024 bytes of directory header and one empty 512-byte leaf. The root link at offset 0
    // therefore points to 1024, and the leaf has no entries, no neighbours and all 488 bytes free.
    ASSERT_EQ(bytes.size(), 1536u);
    EXPECT_EQ(le32(bytes, 0), 1024u);
    EXPECT_EQ(le16(bytes, 12), 10);
    EXPECT_EQ(bytes[14], 0xE0);
    EXPECT_EQ(bytes[15], 1);
    EXPECT_EQ(le16(bytes, 504), 0);
    EXPECT_EQ(le16(bytes, 506), 1);
    EXPECT_EQ(le16(bytes, 510), 1);
    EXPECT_EQ(le16(bytes, 1024), 3);
    EXPECT_EQ(le16(bytes, 1026), 0);
    EXPECT_EQ(le32(bytes, 1028), 0xFFFFFFFFu);
    EXPECT_EQ(le32(bytes, 1032), 0xFFFFFFFFu);
    EXPECT_EQ(le16(bytes, 1036), 488);
    // From here on stand the widths for key length 10 and no records yet: 16 record bits and two
    // counts of 4 bits, together 24 bits or 3 bytes per entry, the same as leafWidthsFor(10, 0)
    // gives.
    EXPECT_EQ(le32(bytes, 1038), 0xFFFFu);
    EXPECT_EQ(bytes[1042], 0x0F);
    EXPECT_EQ(bytes[1043], 0x0F);
    EXPECT_EQ(bytes[1044], 16);
    EXPECT_EQ(bytes[1045], 4);
    EXPECT_EQ(bytes[1046], 4);
    EXPECT_EQ(bytes[1047], 3);
    // Not named after the table: no production index.
    EXPECT_EQ(readFile(t.folder.file("T.DBF"))[28] & 1, 0);
}

TEST(CdxFile, TheTablesOwnFileIsItsProductionIndex) {
    Table t({"NAME;C;10;0"}, {"NAME"}, column({"A"}));
    NewTagCollation = cdx_format::collationGeneral;
    t.createIndex({});
    // No tag was added, so making the file is by itself enough to put the collation back. Code
    // that wants GENERAL has to choose it after the file is made.
    EXPECT_EQ(NewTagCollation, cdx_format::collationMachine);
    // The production flag lives in the table's own header on disk, bit 0 of byte 28, and in
    // HeaderFlag1 in memory. Both have to change together.
    EXPECT_EQ(readFile(t.folder.file("T.DBF"))[28] & 1, 1);
    EXPECT_TRUE(t.table->HeaderFlag1);

    // A file whose name only begins like the table's is not the table's own.
    for (const char* index : {"TA", "T", "TAB1"}) {
        SCOPED_TRACE(index);
        // The table is TAB, so the names tried are a shorter beginning, a single letter and a
        // longer name. A comparison over the length of just one of the two names would wrongly
        // accept some of them.
        Table other({"NAME;C;10;0"}, {"NAME"}, column({"A"}), "", "TAB.DBF");
        other.createIndex({}, index);
        EXPECT_EQ(readFile(other.folder.file("TAB.DBF"))[28] & 1, 0);
        EXPECT_FALSE(other.table->HeaderFlag1);
    }
}

TEST(CdxFile, TagsOfEveryKindAreBuiltOpenedAndSearched) {
    const std::vector<std::vector<std::string>> rows = {
        {"SMITH", "42", "19800115"},  {"JONES", "-3.5", "20000101"},    {"BROWN", "0", ""},
        {"ADAMS", "100", "19991231"}, {"SMITHERS", "7.25", "20200315"}, {"BROWN", "-40", "19000101"}};
    Table t({"NAME;C;20;0", "AGE;N;8;2", "BORN;D;8;0"}, {"NAME", "AGE", "BORN"}, rows);
    t.createIndex({{"NAME", "NAME"},
                   {"AGE", "AGE", "", false},
                   {"BORN", "BORN"},
                   {"ADULT", "NAME", "AGE >= 18"},
                   {"ONCE", "NAME", "", true, true}});
    DZobjCDXFile& file = t.open();
    ASSERT_EQ(file.TagCount(), 5);
    // The directory lists the tags by name.
    std::vector<std::string> names;
    for (DZobjIndexTag* tag : file.Tags) names.push_back(tag->TagName);
    EXPECT_EQ(names, (std::vector<std::string>{"ADULT", "AGE", "BORN", "NAME", "ONCE"}));

    DZobjIndexTag& name = t.tag("NAME");
    EXPECT_EQ(name.KeyType, 'C');
    EXPECT_EQ(name.KeyLength, 20);
    // An interior entry is the key plus 4 bytes for the record and 4 for the child link, and a
    // page has 500 bytes after its 12-byte head. For key length 20 that is 500 / 28 = 17 entries;
    // for the 8-byte number key below it is 500 / 16 = 31.
    EXPECT_EQ(name.MaxKeys, 17);
    EXPECT_EQ(
        cdxWalk(name),
        (std::vector<Entry>{{"ADAMS", 4}, {"BROWN", 3}, {"BROWN", 6}, {"JONES", 2}, {"SMITH", 1}, {"SMITHERS", 5}}));
    EXPECT_EQ(recordsOf(cdxWalk(name, true)), (std::vector<std::int32_t>{5, 1, 2, 6, 3, 4}));
    // Descending: walked from the highest value down.
    // Written with MACHINE order, read back without a collation name, which orders the same.
    EXPECT_EQ(static_cast<DZobjCDXTag&>(name).Collation, cdx_format::collationNone);
    EXPECT_EQ(readFile(t.index())[name.HeaderPage + 494], 0);
    DZobjIndexTag& age = t.tag("AGE");
    EXPECT_EQ(age.KeyType, 'N');
    EXPECT_EQ(age.KeyLength, 8);
    EXPECT_EQ(age.MaxKeys, 31);
    EXPECT_EQ(readFile(t.index())[age.HeaderPage + 502], 1);
    EXPECT_TRUE(age.Reversed);
    EXPECT_EQ(cdxWalk(age),
              (std::vector<Entry>{{"100", 4}, {"42", 1}, {"7.25", 5}, {"0", 3}, {"-3.5", 2}, {"-40", 6}}));
    DZobjIndexTag& born = t.tag("BORN");
    EXPECT_EQ(born.KeyType, 'D');
    EXPECT_EQ(recordsOf(cdxWalk(born)), (std::vector<std::int32_t>{3, 6, 1, 4, 2, 5}));  // the empty date first
    // The filter leaves records 1 (42) and 4 (100). They come in the order of the key NAME, not of
    // AGE: ADAMS, then SMITH.
    EXPECT_EQ(recordsOf(cdxWalk(t.tag("ADULT"))), (std::vector<std::int32_t>{4, 1}));
    // Of equal keys a unique tag keeps the first record, so BROWN appears with record 3 and record
    // 6 is left out.
    EXPECT_EQ(recordsOf(cdxWalk(t.tag("ONCE"))), (std::vector<std::int32_t>{4, 3, 2, 1, 5}));

    // Searches: equal keys in record order, prefixes only when the table's search is not exact.
    EXPECT_EQ(name.Find(*textKey("BROWN")), 3);
    EXPECT_EQ(name.Position(positioning::next), 6);
    // A record number in the search key picks one entry among equal ones. The step after it then
    // leaves BROWN and reaches JONES in record 2.
    EXPECT_EQ(name.Find(*textKey("BROWN", 6)), 6);
    EXPECT_EQ(name.Position(positioning::next), 2);
    t.table->ExactMatch = false;
    EXPECT_EQ(name.Find(*textKey("SMITHE")), 5);
    t.table->ExactMatch = true;
    EXPECT_EQ(name.Find(*textKey("SMITHE")), 0);
    // A failed search stops where the key would stand. After SMITHE there is still SMITHERS, so
    // the tag is not at its bottom; ZZ lies beyond the last key and leaves it there.
    EXPECT_FALSE(name.AtBottom);
    EXPECT_EQ(name.Find(*textKey("ZZ")), 0);
    EXPECT_TRUE(name.AtBottom);
    EXPECT_EQ(age.Find(*numberKey(-3.5)), 2);
    // Number and date tags take a search key as text or as a number and convert it to the stored
    // form first. Compared as text, "100" would not match the eight-byte key.
    EXPECT_EQ(age.Find(*textKey("100")), 4);
    EXPECT_EQ(born.Find(*textKey("19991231")), 4);
    EXPECT_EQ(born.Find(*numberKey(GlobalDBFDate.StringToJulian("20200315"))), 5);

    // Ranges, in the tag's own direction.
    name.SetRange(textKey("B").get(), true, textKey("S").get(), false, true);
    // ADAMS lies below B and drops out. SMITH and SMITHERS are in although they sort after a bare
    // S: the upper bound takes in keys that begin with it.
    EXPECT_EQ(recordsOf(walk(name)), (std::vector<std::int32_t>{3, 6, 2, 1, 5}));
    age.SetRange(textKey("-5").get(), true, textKey("50").get(), false, false);
    // Bounds are given as low and high even for a descending tag; the walk still goes from high to
    // low. 100 and -40 fall outside -5 to 50, which leaves 42, 7.25, 0 and -3.5.
    EXPECT_EQ(recordsOf(cdxWalk(age)), (std::vector<std::int32_t>{1, 5, 3, 2}));
}

TEST(CdxFile, PerlXBaseReadsEveryTagTheEngineWrites) {
    const std::vector<std::string> names = scrambled(700, 300);
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The remainder is made an int before 1000 is taken off, since a size_t below zero would
        // wrap to a huge number. The amounts run from -250 to 250 in quarters, so they are exact
        // in a double and about half of them fall under the filter of LOW.
        const double amount = static_cast<double>(static_cast<int>(i * 7919 % 2001) - 1000) / 4;
        char day[16];
        // The day stays between 1 and 28, so each combination with a month is a real date.
        std::snprintf(day, sizeof day, "%04zu%02zu%02zu", 1950 + i % 70, 1 + i % 12, 1 + i % 28);
        rows.push_back({names[i], std::to_string(amount), day});
    }
    Table t({"NAME;C;20;0", "AMOUNT;N;10;2", "BORN;D;8;0"}, {"NAME", "AMOUNT", "BORN"}, rows);
    t.createIndex({{"NAME", "NAME"}, {"AMOUNT", "AMOUNT"}, {"BORN", "BORN"}, {"LOW", "NAME", "AMOUNT < 0"}});
    const std::map<std::string, std::string> types = {
        {"NAME", "char"}, {"AMOUNT", "num"}, {"BORN", "date"}, {"LOW", "char"}};
    const auto crossCheck = [&](DZobjCDXFile& file, std::size_t expected) {
        for (const auto& [tagName, type] : types) {
            SCOPED_TRACE(tagName);
            DZobjIndexTag& tag = *file.FindTag(tagName);
            // Changed pages stay in memory until the tag is released. Perl reads the file from
            // disk, so without this it would see an older tree than the engine does.
            tag.Release();
            const std::vector<Entry> engine = cdxWalk(tag);
            // LOW holds just the records with a negative amount, so its size is not the row count;
            // for this tag the comparison with Perl has to suffice.
            if (tagName != "LOW") {
                EXPECT_EQ(engine.size(), expected);
            }
            EXPECT_EQ(perlEntries(t.index(), type, tagName), engine);
        }
    };

    crossCheck(t.open(), rows.size());
    // After many inserts and rewrites in place, which split leaves and interior nodes.
    appendRows(*t.table, {"NAME", "AMOUNT", "BORN"}, rows);
    for (std::int32_t n = 1; n <= 400; n += 3) {
        t.table->ReadRecord(n);
        t.table->PutTextByName("NAME", names[static_cast<std::size_t>(n * 13 % 700)]);
        // The new amount is negative, so a record that was outside LOW now enters it, while its
        // entries in NAME and AMOUNT move. The number of entries in the unfiltered tags stays at
        // 1400, as rewrites replace keys and add none.
        t.table->PutTextByName("AMOUNT", std::to_string(-n));
        t.table->WriteRecord(n);
    }
    crossCheck(*t.file, 2 * rows.size());
    t.close();
    crossCheck(t.open(), 2 * rows.size());
}

TEST(CdxFile, UpkeepMatchesAFreshBuildAndReindexWritesItCompactly) {
    std::vector<std::string> names = scrambled(300, 120, 777);
    Table t({"NAME;C;30;0"}, {"NAME"}, column(names));
    t.createIndex({{"NAME", "NAME"}, {"DOWN", "NAME", "", false}});
    DZobjCDXFile& file = t.open();
    // Appends, rewrites that change the key, rewrites that keep it.
    std::vector<std::string> more = scrambled(500, 400, 99);
    appendRows(*t.table, {"NAME"}, column(more));
    names.insert(names.end(), more.begin(), more.end());
    for (std::int32_t n = 1; n <= static_cast<std::int32_t>(names.size()); n += 4) {
        t.table->ReadRecord(n);
        // Of the records 1, 5, 9, 13 and so on, 1, 9 and 17 get a Z in front and move to the far
        // end of the tree. 5 and 13 are written with the same name and must not gain a second
        // entry.
        if (n % 8 == 1) names[static_cast<std::size_t>(n - 1)] = "Z" + names[static_cast<std::size_t>(n - 1)];
        t.table->PutTextByName("NAME", names[static_cast<std::size_t>(n - 1)]);
        t.table->WriteRecord(n);
    }
    std::vector<Entry> expected;
    for (std::size_t i = 0; i < names.size(); ++i) expected.push_back({names[i], static_cast<std::int32_t>(i + 1)});
    // Equal names are ordered by record number, the same rule the tree follows, so the sorted list
    // can be compared entry by entry.
    std::sort(expected.begin(), expected.end(),
              [](const Entry& a, const Entry& b) { return a.key != b.key ? a.key < b.key : a.record < b.record; });
    for (DZobjIndexTag* tag : file.Tags) tag->Release();
    EXPECT_EQ(walk(t.tag("NAME")), expected);
    // Descending: the same entries walked from the other end.
    EXPECT_EQ(walk(t.tag("DOWN"), true), expected);
    EXPECT_EQ(walk(t.tag("DOWN")), std::vector<Entry>(expected.rbegin(), expected.rend()));
    // Every key leads to its record.
    for (std::size_t i = 0; i < expected.size(); i += 11) {
        // The names repeat, so the search key carries the record number as well; by name alone the
        // search would stop at the first of the equal entries.
        EXPECT_EQ(t.tag("NAME").Find(*textKey(expected[i].key, expected[i].record)), expected[i].record);
    }

    const std::size_t grown = readFile(t.index()).size();
    file.Reindex();
    EXPECT_EQ(walk(t.tag("NAME")), expected);
    t.close();
    // Measured after closing, when everything is on disk. Pages split by inserts are left partly
    // filled, while Reindex packs them in key order and so needs fewer.
    EXPECT_LT(readFile(t.index()).size(), grown);
    // The same bytes as a file built afresh with the tags in the directory's order.
    const std::vector<std::uint8_t> rebuilt = readFile(t.index());
    std::filesystem::remove(t.index());
    t.createIndex({{"DOWN", "NAME", "", false}, {"NAME", "NAME"}});
    EXPECT_EQ(readFile(t.index()), rebuilt);
}

TEST(CdxFile, HeaderRewritesKeepTheBytesOfAnotherSoftware) {
    Table t({"NAME;C;30;0"}, {"NAME"}, column(scrambled(300, 120)));
    t.createIndex({{"NAME", "NAME"}});
    // Bytes outside the engine's fields of the directory's and the tag's header, as another
    // program may set them.
    const std::vector<std::size_t> foreign = {4, 5, 6, 7, 16, 20, 400, 1000, 1023};
    // Gives a value from A0 to AF that depends on the offset: 4 gives A4 and 1023 gives AF. It is
    // never zero, so a header that was cleared, or whose bytes were shifted by one, shows up.
    const auto mark = [](std::size_t at) { return static_cast<std::uint8_t>(0xA0 + at % 16); };
    std::int32_t tagHeader = t.open().FindTag("NAME")->HeaderPage;
    t.close();
    std::vector<std::uint8_t> bytes = readFile(t.index());
    // The directory's header starts at offset 0 and the tag's at tagHeader, so one loop marks the
    // same offsets in both. The file is closed at this point, so no page in memory can overwrite
    // the marks later.
    for (const std::size_t at : foreign) bytes.at(at) = bytes.at(static_cast<std::size_t>(tagHeader) + at) = mark(at);
    writeFile(t.index(), bytes);
    const auto kept = [&](std::int32_t header) {
        const std::vector<std::uint8_t> now = readFile(t.index());
        for (const std::size_t at : foreign) {
            if (now.at(at) != mark(at) || now.at(static_cast<std::size_t>(header) + at) != mark(at)) return false;
        }
        return true;
    };
    DZobjCDXFile& file = t.open();
    appendRows(*t.table, {"NAME"}, column(scrambled(500, 400, 99)));
    for (DZobjIndexTag* tag : file.Tags) tag->Release();
    // The directory is a tag of its own with its own header and is not covered by the loop over
    // file.Tags, so it has to be released separately before the bytes are checked.
    file.TagDirectory->Release();
    EXPECT_GT(readFile(t.index()).size(), bytes.size());
    EXPECT_TRUE(kept(tagHeader));
    file.Reindex();
    // Reindex lays the file out anew, so the tag's header may stand elsewhere; the old offset must
    // not be used after it.
    tagHeader = t.tag("NAME").HeaderPage;
    EXPECT_TRUE(kept(tagHeader));
    EXPECT_EQ(walk(t.tag("NAME")).size(), 800u);
    t.close();
    EXPECT_TRUE(kept(tagHeader));
}

TEST(CdxFile, ATreeEmptiedByWritesTakesKeysAgain) {
    std::vector<std::vector<std::string>> rows;
    // 31 and 1500 have no common factor, so i * 31 % 1500 meets each number once: 1500 different
    // names in scattered order, enough for a tree of several levels.
    for (int i = 0; i < 1500; ++i) rows.push_back({"NAME" + std::to_string(i * 31 % 1500), "5"});
    Table t({"NAME;C;20;0", "AGE;N;3;0"}, {"NAME", "AGE"}, rows);
    t.createIndex({{"GROWN", "NAME", "AGE > 0"}});
    t.open();
    const auto setAge = [&](std::int32_t from, std::int32_t step, const char* age) {
        for (std::int32_t n = from; n <= 1500; n += step) {
            t.table->ReadRecord(n);
            t.table->PutTextByName("AGE", age);
            t.table->WriteRecord(n);
        }
    };
    // Every record now fails AGE > 0, so each write takes one key out until the tree is empty. The
    // entries are removed one by one, with no rebuild in between.
    setAge(1, 1, "0");
    DZobjIndexTag& tag = t.tag("GROWN");
    tag.Release();
    EXPECT_TRUE(walk(tag).empty());
    // Records 1, 101, 201 up to 1401 come back, 15 in all. The emptied tree has to accept them as
    // a new one would.
    setAge(1, 100, "7");
    tag.Release();
    EXPECT_EQ(walk(tag).size(), 15u);
    EXPECT_EQ(perlEntries(t.index(), "char", "GROWN"), walk(tag));
}

TEST(CdxFile, AddTagReplacesDeleteTagRemoves) {
    Table t({"NAME;C;10;0", "AGE;N;3;0"}, {"NAME", "AGE"}, {{"B", "2"}, {"A", "1"}, {"C", "3"}});
    t.createIndex({{"NAME", "NAME"}, {"NAMEX", "AGE"}});
    {
        DZobjCDXFile& file = t.open();
        // The same name in another case replaces the tag; a longer name that begins with it stays.
        NewTagCollation = cdx_format::collationMachine;
        ASSERT_TRUE(file.AddTag("name", "AGE", "", false, false));
        EXPECT_EQ(file.TagCount(), 2);
        // AGE descending now stands under the old name: 3, 2 and 1 belong to records 3, 1 and 2.
        EXPECT_EQ(recordsOf(cdxWalk(t.tag("NAME"))), (std::vector<std::int32_t>{3, 1, 2}));
        EXPECT_EQ(recordsOf(cdxWalk(t.tag("NAMEX"))), (std::vector<std::int32_t>{2, 1, 3}));
        // A name longer than the directory holds is refused: cut, it could be another tag's.
        EXPECT_FALSE(file.AddTag("ABCDEFGHIJKLM", "NAME", "", true, false));
        ASSERT_TRUE(file.AddTag("ABCDEFGHIJ", "NAME", "", true, false));
        // A key that cannot be evaluated builds nothing and leaves the file as it was.
        EXPECT_FALSE(
            DZobjCDXFile(nullptr, t.index(), true, false, false, false).AddTag("NOTABLE", "NAME", "", true, false));
        EXPECT_FALSE(file.DeleteTag("NONE"));
        EXPECT_TRUE(file.DeleteTag("abcdefghij"));
    }
    t.close();
    {
        DZobjCDXFile& file = t.open();
        std::vector<std::string> names;
        for (DZobjIndexTag* tag : file.Tags) names.push_back(tag->TagName);
        EXPECT_EQ(names, (std::vector<std::string>{"NAME", "NAMEX"}));
        EXPECT_EQ(perlEntries(t.index(), "num", "NAME").size(), 3u);
        EXPECT_TRUE(file.DeleteTag("NAME"));
        EXPECT_TRUE(file.DeleteTag("NAMEX"));
        EXPECT_EQ(file.TagCount(), 0);
        EXPECT_FALSE(file.DeleteTag("NAME"));
    }
    t.close();
    // With its last tag gone the file is back to the size of a new one: the directory's header and
    // one leaf. It still opens, as a file without tags.
    EXPECT_EQ(readFile(t.index()).size(), 1536u);
    EXPECT_EQ(t.open().TagCount(), 0);
}

TEST(CdxFile, HeaderOptionsKeepOnlyTheUniqueAndForBits) {
    Table t({"NAME;C;10;0"}, {"NAME"}, column({"B", "A"}));
    t.createIndex({{"NAME", "NAME"}});
    // The first tag's header follows the directory's header of 1024 bytes and the directory's leaf
    // of 512.
    const std::size_t header = 1536;
    struct Case {
        std::uint8_t stored, written;
        bool unique;
    };
    // Each case puts an option byte on disk and names what a rewrite makes of it. 0x63 loses bit 2
    // and becomes 0x61; 0x64 loses bit 4 and becomes 0x60. Uniqueness is decided by bit 1 alone.
    for (const Case c : {Case{0x61, 0x61, true}, Case{0x63, 0x61, true}, Case{0x64, 0x60, false}}) {
        SCOPED_TRACE(static_cast<int>(c.stored));
        std::vector<std::uint8_t> bytes = readFile(t.index());
        bytes[header + 14] = c.stored;
        writeFile(t.index(), bytes);
        t.open();
        DZobjIndexTag& tag = t.tag("NAME");
        EXPECT_EQ(tag.Unique, c.unique);
        // Opening does not change the header, so Release would have no cause to write it. Setting
        // the flag forces the rewrite that the next line reads back.
        tag.HeaderDirty = true;
        tag.Release();
        EXPECT_EQ(readFile(t.index())[header + 14], c.written);
        t.close();
    }
}

TEST(CdxFile, RefusesInvalidTagHeaders) {
    Table t({"NAME;C;10;0"}, {"NAME"}, column({"B", "A"}));
    t.createIndex({{"NAME", "NAME"}});
    const std::vector<std::uint8_t> good = readFile(t.index());
    struct Case {
        const char* what;
        std::size_t offset;
        std::uint32_t value;
        int size;
    };
    // Each case damages one field of an otherwise good file. 1030 is inside the file but not a
    // multiple of 512; 1 << 20 is a multiple but past the end. 241 is one more than the longest
    // key, and 0x8000 is negative when read as a signed 16-bit number. A zero as the first byte of
    // the expression text makes it empty.
    for (const Case& c : {Case{"directory without root", 0, 0, 4}, Case{"tag without root", 1536, 0, 4},
                          Case{"root off a page", 1536, 1030, 4}, Case{"root past the end", 1536, 1u << 20, 4},
                          Case{"key too long", 1536 + 12, 241, 2}, Case{"negative key length", 1536 + 12, 0x8000, 2},
                          Case{"no key expression", 1536 + 512, 0, 1}}) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bad = good;
        if (c.size == 4)
            byte_order::putLe32(&bad[c.offset], c.value);
        else if (c.size == 2)
            byte_order::putLe16(&bad[c.offset], static_cast<std::uint16_t>(c.value));
        else
            bad[c.offset] = static_cast<std::uint8_t>(c.value);
        writeFile(t.index(), bad);
        DZobjCDXFile file(t.table.get(), "T", false, true, false, false);
        EXPECT_FALSE(file.Opened);
        EXPECT_TRUE(file.HeaderError);
    }
    DZobjCDXFile missing(t.table.get(), "NONE", false, true, false, false);
    EXPECT_FALSE(missing.Opened);
    // Opened is false in both situations; HeaderError tells a damaged file from one that is not
    // there.
    EXPECT_FALSE(missing.HeaderError);
}

TEST(CdxFile, ANodeBeyondTheEndOfTheFileIsAnError) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 300; ++i) rows.push_back({"N" + std::to_string(i * 7 % 300)});
    Table t({"NAME;C;10;0"}, {"NAME"}, rows);
    t.createIndex({{"NAME", "NAME"}});
    std::vector<std::uint8_t> bytes = readFile(t.index());
    // The one tag's header follows the directory; its root is interior. Its first child moves 4 MB
    // beyond the end.
    const std::size_t root = le32(bytes, 1536);
    // The test needs an interior root. If the keys fitted in one leaf, the offset below would hit
    // packed entries, not a child link.
    ASSERT_LT(le16(bytes, root + cdx_format::nAttributes), cdx_format::attributeLeaf);
    // An interior entry is the 10 key bytes, 4 bytes of record and then the child link, stored
    // high byte first unlike the header fields. 0x400000 is a multiple of 512, so it looks like a
    // proper page position and fails just for lying beyond the end.
    byte_order::putBe32(&bytes[root + cdx_format::interiorEntries + 10 + 4], 0x400000);
    writeFile(t.index(), bytes);
    {
        DZobjCDXFile file(t.table.get(), "T", true, false, false, false);
        // Opening succeeds, because the root itself is in order; the bad link shows when something
        // follows it. N0 is the lowest key, so both the search and the insert go down through the
        // first child.
        ASSERT_TRUE(file.Opened);
        DZobjIndexTag& tag = *file.FindTag("NAME");
        const std::string message = errorOf([&] { tag.Find(*textKey("N0")); });
        EXPECT_NE(message.find("2112"), std::string::npos) << message;
        EXPECT_NE(errorOf([&] { tag.InsertKey(*textKey("N0", 301)); }).find("2112"), std::string::npos);
    }
    // Nothing was written where the link points.
    EXPECT_EQ(readFile(t.index()).size(), bytes.size());
}

TEST(CdxFile, KeysOfATagOfKeyLengthZeroAreCutToNothing) {
    Table t({"NAME;C;10;0"}, {"NAME"}, column({"B", "A"}));
    t.createIndex({{"NAME", "NAME"}});
    std::vector<std::uint8_t> bytes = readFile(t.index());
    byte_order::putLe16(&bytes[1536 + cdx_format::hKeyLength], 0);
    writeFile(t.index(), bytes);
    DZobjCDXFile file(t.table.get(), "T", true, false, false, false);
    ASSERT_TRUE(file.Opened);
    DZobjIndexTag& tag = *file.FindTag("NAME");
    // Written without a range error, which the page write on release could only end in.
    EXPECT_EQ(errorOf([&] {
                  // The key C is cut to zero bytes before it is stored. Insert and release are in
                  // one lambda because an error could appear at either step, and the write of the
                  // page happens at the second.
                  tag.InsertKey(*textKey("C", 3));
                  tag.Release();
              }),
              "(none)");
}

TEST(CdxFile, GeneralTagsOrderByTheCollation) {
    const std::vector<std::string> words = {"banana",
                                            "Apple",
                                            "\xE9t\xE9",
                                            "ete",
                                            "Zebra",
                                            "apple",
                                            "\xC6sop",
                                            "cote",
                                            "c\xF4te",
                                            "Stra\xDF"
                                            "e",
                                            "strasse"};
    Table t({"WORD;C;12;0"}, {"WORD"}, column(words));
    t.createIndex({{"WORD", "WORD", "", true, false, cdx_format::collationGeneral}, {"RAW", "WORD"}});
    DZobjCDXFile& file = t.open();
    DZobjIndexTag& general = t.tag("WORD");
    // Twice the field's 12 characters, since one character can yield two bytes, as \xC6 and \xDF
    // do by expanding.
    EXPECT_EQ(general.KeyLength, 24);
    EXPECT_EQ(readFile(t.index())[general.HeaderPage + 15], 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&readFile(t.index())[general.HeaderPage + 494])), "GENERAL");
    // Without case and accents first; equal keys (Stra\xDFe, strasse) in record order.
    const std::vector<std::int32_t> order = {7, 2, 6, 1, 8, 9, 4, 3, 10, 11, 5};
    // Record 7, \xC6sop, counts as aesop and comes before Apple. Apple and apple have equal keys
    // and stand in record order, 2 before 6. cote and ete come before their accented forms, which
    // differ from them in the tail alone.
    EXPECT_EQ(recordsOf(walk(general)), order);
    EXPECT_EQ(recordsOf(perlEntries(t.index(), "char", "WORD")), order);
    // The search text goes through the same weighing as the stored keys, so APPLE finds Apple, the
    // first of the equal entries. The accent in the next search does count and leads to record 9,
    // not to cote in record 8.
    EXPECT_EQ(general.Find(*textKey("APPLE")), 2);
    EXPECT_EQ(general.Find(*textKey("c\xF4te")), 9);
    // Kept in order through writes too, which store the accents' tail lowered.
    appendRows(*t.table, {"WORD"}, column({"\xC9t\xE9", "apples", "Cote"}));
    t.table->ReadRecord(1);
    t.table->PutTextByName("WORD", "\xC6sops");
    t.table->WriteRecord(1);
    general.Release();
    // The rewritten record 1 moves from banana to aesops, right behind record 7. Cote (14) joins
    // cote (8) ahead of the accented record 9, and record 12 follows record 3, whose key it
    // shares.
    const std::vector<std::int32_t> after = {7, 1, 2, 6, 13, 8, 14, 9, 4, 3, 12, 10, 11, 5};
    EXPECT_EQ(recordsOf(walk(general)), after);
    EXPECT_EQ(recordsOf(perlEntries(t.index(), "char", "WORD")), after);
    EXPECT_EQ(general.Find(*textKey("\xC9t\xE9", 12)), 12);
    EXPECT_EQ(general.Find(*textKey("\xC9T\xC9")), 3);
    // The MACHINE tag beside it orders bytes.
    EXPECT_EQ(walk(t.tag("RAW")).front().key, "Apple");
    EXPECT_EQ(file.TagCount(), 2);
}

TEST(CdxFile, GeneralKeysEndingInTheWeightOfABlankAreFoundAndKeptCurrent) {
    // '/' weighs 0x20, the byte of a blank, and has no secondary code: such keys end in 0x20.
    std::vector<std::string> paths;
    // 37 and 400 have no common factor, so the 400 paths are all different and each search has
    // exactly one right record. Taking the final 0x20 for padding would shorten the stored key and
    // make these searches miss.
    for (int i = 0; i < 400; ++i) paths.push_back(std::to_string(i * 37 % 400) + "/");
    Table t({"PATH;C;8;0"}, {"PATH"}, column(paths));
    t.createIndex({{"PATH", "PATH", "", true, false, cdx_format::collationGeneral}});
    t.open();
    DZobjIndexTag& tag = t.tag("PATH");
    for (std::size_t i = 0; i < paths.size(); i += 7) {
        ASSERT_EQ(tag.Find(*textKey(paths[i])), static_cast<std::int32_t>(i + 1)) << paths[i];
    }
    // Rewrites find and replace the old entries, also those that end a leaf.
    for (std::int32_t n = 1; n <= 400; n += 3) {
        t.table->ReadRecord(n);
        t.table->PutTextByName("PATH", "9" + paths[static_cast<std::size_t>(n - 1)]);
        t.table->WriteRecord(n);
    }
    tag.Release();
    EXPECT_EQ(walk(tag).size(), paths.size());
    // Record 1 changed from "0/" to "90/". Record 371 holds "90/" as well, so the search returns
    // the lower of the two. The next line shows that the old entry "0/" is really gone and was not
    // left beside the new one.
    EXPECT_EQ(tag.Find(*textKey("9" + paths[0])), 1);
    EXPECT_EQ(tag.Find(*textKey(paths[0])), 0);
}

TEST(CdxFile, PagesGoThroughTheTablesCipher) {
    const std::vector<std::string> names = scrambled(200, 150);
    Table plain({"NAME;C;20;0"}, {"NAME"}, column(names));
    plain.createIndex({{"NAME", "NAME"}});
    Table secret({"NAME;C;20;0"}, {"NAME"}, column(names), "Key");
    secret.createIndex({{"NAME", "NAME"}});
    const std::vector<std::uint8_t> clear = readFile(plain.index());
    EXPECT_NE(readFile(secret.index()), clear);
    // Deciphered page by page, the file equals the one written without a key, so the cipher alters
    // the bytes of pages and nothing about their layout.
    EXPECT_EQ(decipheredPages(secret.index(), "Key"), clear);
    secret.open();
    // Names repeat, and a search by name alone gives the lowest record that has it, so the
    // expected record is the first occurrence of names[17], not simply 18. Records count from 1,
    // hence the + 1.
    const auto first = std::find(names.begin(), names.end(), names[17]) - names.begin() + 1;
    EXPECT_EQ(secret.tag("NAME").Find(*textKey(names[17])), first);
    appendRows(*secret.table, {"NAME"}, column({"AAAA"}));
    // Generated names have NAME after their first letter, so "AAAA" sorts before even "ANAME0" and
    // must come first. It is the 201st record.
    EXPECT_EQ(walk(secret.tag("NAME")).front(), (Entry{"AAAA", 201}));
}

TEST(CdxFile, ChangeCounterTellsOfOtherWriters) {
    Table t({"NAME;C;10;0"}, {"NAME"}, column({"A"}));
    t.createIndex({{"NAME", "NAME"}});
    DZobjCDXFile& mine = t.open();
    DZobjCDXFile other(t.table.get(), "T", true, true, false, false);
    EXPECT_FALSE(mine.ChangedByOther());
    // Raises the counter in the memory of the second file object. The first one learns of it when
    // Release has written the directory's header, where the counter stands at offset 8. The writer
    // knows its own count and does not take it for a foreign change.
    other.RecordChanged(1, false);
    EXPECT_EQ(other.TagDirectory->ChangeCount, 1);
    other.TagDirectory->Release();
    EXPECT_TRUE(mine.ChangedByOther());
    EXPECT_FALSE(other.ChangedByOther());
    EXPECT_EQ(le32(readFile(t.index()), 8), 1u);
    // A file opened for one user alone is never changed by another.
    DZobjCDXFile alone(t.table.get(), "T", false, false, false, false);
    EXPECT_FALSE(alone.ChangedByOther());
}

TEST(CdxFile, OpensAndSearchesFilesOfOtherSoftware) {
    struct Case {
        const char* table;
        const char* index;
        const char* tag;
        const char* type;
        bool searchable;  // text keys that the table's records give back
    };
    const std::vector<Case> cases = {
        {"from-perl-xbase/rooms.dbf", "from-perl-xbase/rooms.cdx", "ROOMNAME", "char", true},
        {"from-perl-xbase/rooms.dbf", "from-perl-xbase/rooms.cdx", "FACILITY", "char", true},
        {"from-perl-xbase/rooms.dbf", "from-perl-xbase/rooms.cdx", "AUDIO", "char", true},
        {"from-perl-xbase/rooms.dbf", "from-perl-xbase/rooms.cdx", "FILM", "char", true},
        {"from-perl-xbase/rooms.dbf", "from-perl-xbase/rooms.cdx", "MAIN", "char", true},
        {"from-ruby-dbf/foxprodb/setup.dbf", "from-ruby-dbf/foxprodb/setup.CDX", "KEY_NAME", "char", true},
        {"from-ruby-dbf/foxprodb/calls.dbf", "from-ruby-dbf/foxprodb/calls.CDX", "CALL_ID", "num", false},
        {"from-ruby-dbf/foxprodb/calls.dbf", "from-ruby-dbf/foxprodb/calls.CDX", "CONTACT_ID", "num", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.index) + " " + c.tag);
        TemporaryFolder folder;
        const std::string tablePath = copyFixture(folder, c.table);
        const std::string indexPath = copyFixture(folder, c.index);
        // Works on copies in a temporary folder. Each case starts from untouched files, and the
        // folder is gone with the end of the loop's round.
        DZO_dBaseFld table(tablePath, "", false, true);
        DZobjCDXFile file(&table, indexPath, false, true, false, false);
        ASSERT_TRUE(file.Opened);
        DZobjIndexTag* tag = file.FindTag(c.tag);
        ASSERT_NE(tag, nullptr);
        const std::vector<Entry> expected = perlEntries(indexPath, c.type, c.tag);
        ASSERT_FALSE(expected.empty());
        const std::vector<Entry> engine = walk(*tag);
        if (c.searchable) {
            EXPECT_EQ(engine, expected);
        } else {
            // The general walk gives the stored bytes of number keys while Perl gives numbers, so
            // the two are compared by record order alone. The continue skips the searches, which
            // use text keys.
            EXPECT_EQ(recordsOf(engine), recordsOf(expected));
            continue;
        }
        for (const Entry& e : expected) {
            // Checked in both directions: the key with its record number leads to the entry, and
            // the key computed anew from that record gives the stored text. AdjustKey brings the
            // computed value to the tag's form, without which the two could not be compared.
            ASSERT_EQ(tag->Find(*textKey(e.key, e.record)), e.record) << e.key;
            table.ReadRecord(e.record);
            DZobjIndexKeyData value;
            bool done = false;
            ASSERT_TRUE(tag->EvaluateKey(value, done));
            tag->AdjustKey(value, true);
            EXPECT_EQ(value.AsString(), e.key);
        }
    }
    // A key over a long field name that only the database container knew cannot be compiled.
    for (const std::string name : {"contacts", "types"}) {
        SCOPED_TRACE(name);
        TemporaryFolder folder;
        const std::string tablePath = copyFixture(folder, "from-ruby-dbf/foxprodb/" + name + ".dbf");
        const std::string indexPath = copyFixture(folder, "from-ruby-dbf/foxprodb/" + name + ".CDX");
        DZO_dBaseFld table(tablePath, "", false, true);
        // The key is compiled while the file is opened, so the constructor itself throws. A
        // damaged header, by contrast, leaves an object with HeaderError set.
        EXPECT_EQ(errorOf([&] { DZobjCDXFile(&table, indexPath, false, true, false, false); }),
                  "Field/variable CONTACT_TYPE_ID is unknown");
    }
}

TEST(CdxFile, KeptCurrentWhenOpenedFromAnotherSoftwaresFile) {
    TemporaryFolder folder;
    const std::string tablePath = copyFixture(folder, "from-perl-xbase/rooms.dbf");
    const std::string indexPath = copyFixture(folder, "from-perl-xbase/rooms.cdx");
    for (const std::string& path : {tablePath, indexPath}) {
        // The files are opened for writing below, so the owner needs write permission even where
        // the copied fixture has none. The option add leaves the other permissions as they are.
        std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    }
    IndexedTable table(tablePath);
    DZobjCDXFile file(&table, indexPath, true, true, false, false);
    ASSERT_TRUE(file.Opened);
    table.indexes = {&file};
    std::vector<std::vector<std::string>> rows;
    // 7 and 60 have no common factor, so the rooms 0 to 59 occur once each, out of order. Their
    // facility alternates between Audio and Film.
    for (int i = 0; i < 60; ++i) rows.push_back({"Room " + std::to_string(i * 7 % 60), i % 2 == 0 ? "Audio" : "Film"});
    appendRows(table, {"ROOMNAME", "FACILITY"}, rows);
    for (DZobjIndexTag* tag : file.Tags) tag->Release();
    for (const char* name : {"ROOMNAME", "FACILITY", "AUDIO", "FILM"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(perlEntries(indexPath, "char", name), walk(*file.FindTag(name)));
    }
    // The 42 entries that came with the file are still there beside the 60 new ones.
    EXPECT_EQ(walk(*file.FindTag("ROOMNAME")).size(), 42u + 60u);
}

TEST(CdxFile, ANumberOrDateTagOfAnotherKeyLengthIsADamagedHeader) {
    // Number and date keys are 8 bytes: the pages of a tag whose header says otherwise cannot take
    // them, and a page written back from memory has no caller left to report that to.
    for (const auto& [field, value] : {std::pair{"V;N;8;2", "1.1"}, std::pair{"V;D;8;0", "20240102"}}) {
        SCOPED_TRACE(field);
        std::vector<std::vector<std::string>> rows(400, {value});
        Table t({field}, {"V"}, rows);
        t.createIndex({{"V", "V"}});
        std::vector<std::uint8_t> bytes = readFile(t.index());
        // The tags were built with 8-byte keys, and just the length in the header is changed to 4.
        // Such a length is within the general limits, so it takes a check against the key type to
        // notice it.
        byte_order::putLe16(&bytes[1536 + cdx_format::hKeyLength], 4);
        writeFile(t.index(), bytes);
        DZobjCDXFile file(t.table.get(), "T", true, true, false, false);
        // Kept current the way the handler keeps a file that opened.
        if (file.Opened) {
            t.table->indexes = {&file};
            appendRows(*t.table, {"V"}, rows);
            file.FindTag("V")->Find(*textKey(""));
            // The file object is local to this round and is destroyed before the table, so the
            // table must let go of the pointer first.
            t.table->indexes.clear();
        }
        EXPECT_FALSE(file.Opened);
        EXPECT_TRUE(file.HeaderError);
    }
}
