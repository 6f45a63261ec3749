// MDX files: the bytes the engine writes (header, tag table, tag headers, pages, number keys), tags
// added, replaced and deleted, searches and ranges on each key type, the tree kept current through
// record writes, and every tag read back by Perl XBase.
#include "dbf/base/byte_order.h"
#include "dbf/base/dbf_date.h"
#include "dbf/index/mdx_file.h"
#include "dbf/index/mdx_format.h"
#include "dbf/table/table_file.h"
#include "tests/dbf/index/index_test_support.h"
#include "tests/dbf/table/table_test_support.h"
#include "tests/support/file_contents.h"
#include "tests/support/run_program.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace index_test;
using namespace table_test;
using ::testing::HasSubstr;

namespace {

// Reads up to the first zero byte, so the field in the file must be ended by one.
std::string textAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return std::string(reinterpret_cast<const char*>(&bytes.at(at)));
}

// Writes expected values with the same 15 digits that numberText gives to walked keys, so that
// both can be compared as text.
std::string g15(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

// A number key of the file as a value, read independently of the engine.
double decodeNumberKey(const std::uint8_t* disk) {
    // Bytes 2 to 11 each hold two decimal digits, the high half first, which makes 20 digits after
    // an implied "0.".
    std::string digits;
    for (int i = 2; i < 12; ++i) {
        digits += static_cast<char>('0' + (disk[i] >> 4));
        digits += static_cast<char>('0' + (disk[i] & 15));
    }
    // Byte 0 is the decimal exponent plus 52. The bytes 36 11 12 50 give the digits 1250... and
    // the exponent 54 - 52 = 2, so 0.125e2 = 12.5.
    const double magnitude = std::stod("0." + digits + "e" + std::to_string(disk[0] - 52));
    // The top bit of byte 1 is the sign: 2.5 below zero has 89 there where 5 has 09.
    return (disk[1] & 0x80) != 0 ? -magnitude : magnitude;
}

// The arguments of AddTag in their order. The defaults describe an ascending tag that takes every
// record, so a name and a key are enough for most tests.
struct TagSpec {
    std::string name;
    std::string key;
    std::string forText = "";
    bool ascending = true;
    bool unique = false;
};

// A dBase IV table, T.DBF unless a test names it otherwise, in its own temporary folder. The base
// declares the folder before the table, so the table closes before the folder goes.
struct Table : RowsTable<BuilderKind::DBaseIV> {
    using RowsTable::RowsTable;
    std::string index() const { return folder.file("T.MDX"); }

    // Creates T.MDX with the tags, the way the handler does, and leaves it closed.
    void createIndex(const std::vector<TagSpec>& tags) {
        // The file object lives for this call alone. Its end closes the index, and tests can then
        // read the bytes from disk. A failed ASSERT leaves this method but not the test that
        // called it.
        DZobjMDXFile file(table.get(), "T", true, false, true, true);
        ASSERT_TRUE(file.Opened);
        for (const TagSpec& t : tags)
            ASSERT_TRUE(file.AddTag(t.name, t.key, t.forText, t.ascending, t.unique)) << t.name;
    }
    // Opens T.MDX for the table's writes.
    std::unique_ptr<DZobjMDXFile> open() {
        auto file = std::make_unique<DZobjMDXFile>(table.get(), "T", true, true, false, false);
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
        EXPECT_TRUE(file->Opened);
        // The table keeps a plain pointer while the caller owns the file. No record may be written
        // through the table once the returned file is gone, unless the list is changed first.
        table->indexes = {file.get()};
        return file;
    }
};

// Every entry of the tag as Perl XBase's index_dump reads it, keys decoded by the tag's key type.
// The dump prints each key as its raw bytes, so lines are cut by the key length.
std::vector<Entry> perlEntries(const std::string& indexPath, const DZobjIndexTag& tag) {
    const TemporaryFolder folder;
    const std::string output = folder.file("dump.txt");
    const ProgramRun run =
        runProgram({"sh", "-c", "index_dump '" + indexPath + "' " + tag.TagName + " > '" + output + "'"});
    if (run.exitStatus != 0) throw std::runtime_error("index_dump failed on " + indexPath);
    const std::string dump = testing_support::fileContents(output);
    std::vector<Entry> entries;
    // A line of the dump is the raw key of KeyLength bytes, one separator, the record number and a
    // newline.
    const auto length = static_cast<std::size_t>(tag.KeyLength);
    for (std::size_t at = 0; at + length < dump.size();) {
        const std::string raw = dump.substr(at, length);
        // The newline is looked for behind the key, since the raw bytes of a number or date key
        // can contain the newline value themselves.
        const std::size_t end = dump.find('\n', at + length);
        // For a 10-byte key at 0 with record 2, the newline is at 12, so the number starts at 11
        // and is 12 - 0 - 10 - 1 = 1 character long.
        const std::int32_t record = std::stoi(dump.substr(at + length + 1, end - at - length - 1));
        at = end + 1;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(raw.data());
        std::string key;
        if (tag.KeyType == 'C') {
            // A key of blanks alone becomes empty, because npos + 1 wraps to 0.
            key = raw.substr(0, raw.find_last_not_of(' ') + 1);
        } else if (tag.KeyType == 'D') {
            double day = 0;
            // The key is the 8 bytes of a double. They are copied, since the text buffer need not
            // be aligned for reading a double in place.
            std::memcpy(&day, bytes, 8);
            key = g15(day);
        } else {
            key = g15(decodeNumberKey(bytes));
        }
        entries.push_back({key, record});
    }
    return entries;
}

// Drops the keys, for comparisons where only the order of the records can be checked.
std::vector<std::int32_t> records(const std::vector<Entry>& entries) {
    std::vector<std::int32_t> out;
    for (const Entry& e : entries) out.push_back(e.record);
    return out;
}

// The (key, record) pairs of values given per record, in key order, ties by record number. Keys are
// in the form perlEntries gives them.
std::vector<Entry> sortedEntries(const std::vector<std::string>& values, char keyType, bool ascending = true) {
    std::vector<std::pair<double, Entry>> keyed;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The values stand in append order, so the first one belongs to record 1.
        const auto record = static_cast<std::int32_t>(i + 1);
        if (keyType == 'C') {
            // Text is compared by the entry's key and the number beside it is unused. Values must
            // come without trailing blanks, as perlEntries cuts them off.
            keyed.push_back({0, {values[i], record}});
        } else if (keyType == 'D') {
            const std::int32_t day = GlobalDBFDate.StringToJulian(values[i]);
            // An empty date has day 0 but is keyed as 1.0E100, which puts it behind every real
            // date in an ascending tag.
            const double key = day == 0 ? 1.0E100 : day;
            keyed.push_back({key, {g15(key), record}});
        } else {
            keyed.push_back({std::stod(values[i]), {g15(std::stod(values[i])), record}});
        }
    }
    // The stable sort leaves equal keys in record order. A descending order swaps the comparison
    // instead of reversing the list, since reversing would also turn the ties round. Both
    // comparisons are strict, as the sort requires.
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
        const bool less = keyType == 'C' ? a.second.key < b.second.key : a.first < b.first;
        const bool greater = keyType == 'C' ? b.second.key < a.second.key : b.first < a.first;
        return ascending ? less : greater;
    });
    std::vector<Entry> out;
    for (const auto& k : keyed) out.push_back(k.second);
    return out;
}

// Perl XBase reads the tag as the engine walks it (number keys by their records only: the walk's
// key texts do not decode them).
void expectPerlReadsAsWalked(const std::string& indexPath, DZobjIndexTag& tag) {
    SCOPED_TRACE(tag.TagName);
    const std::vector<Entry> perl = perlEntries(indexPath, tag);
    const std::vector<Entry> walked = walk(tag);
    // keyText gives no usable text for the packed number keys of an MDX tag, so number tags are
    // compared by the sequence of their records.
    if (tag.KeyType == 'N') {
        EXPECT_EQ(records(perl), records(walked));
    } else {
        EXPECT_EQ(perl, walked);
    }
}

// Gives equal keys a fixed order, for trees whose ties depend on when each key was written. Keys
// are compared as text, so "10" comes before "9"; that does no harm while both sides are sorted
// this way.
std::vector<Entry> byKeyAndRecord(std::vector<Entry> entries) {
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.key != b.key ? a.key < b.key : a.record < b.record; });
    return entries;
}

// Fills up with zeros to the 12 bytes of a number key, so a case lists the leading bytes alone. At
// most 12 values may be given.
std::vector<std::uint8_t> bytesOf(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out(12, 0);
    std::size_t i = 0;
    for (int v : values) out[i++] = static_cast<std::uint8_t>(v);
    return out;
}

}  // namespace

TEST(MdxFile, NumberKeysInTheFileAndInTheTree) {
    struct Case {
        double value;
        std::vector<std::uint8_t> disk;
        std::vector<std::uint8_t> memory;
    };
    // The memory form starts with 02 for zero and positive values and with 01 for negative ones,
    // followed by the exponent and the digits. For a negative value those bytes are inverted: for
    // -2.5 the 35 becomes CA and the 25 becomes DA. A larger magnitude then compares lower, and
    // plain byte comparison gives the order of the values.
    const std::vector<Case> cases = {
        {0, bytesOf({0x34, 0x01}), bytesOf({0x02})},
        {5, bytesOf({0x35, 0x09, 0x50}), bytesOf({0x02, 0x35, 0x50})},
        {100, bytesOf({0x37, 0x09, 0x10}), bytesOf({0x02, 0x37, 0x10})},
        {12.5, bytesOf({0x36, 0x11, 0x12, 0x50}), bytesOf({0x02, 0x36, 0x12, 0x50})},
        {-2.5, bytesOf({0x35, 0x89, 0x25}),
         bytesOf({0x01, 0xCA, 0xDA, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
        {0.05, bytesOf({0x33, 0x09, 0x50}), bytesOf({0x02, 0x33, 0x50})},
        // 16 significant digits at most, 15 after the point at most.
        {1234567890.123456789, bytesOf({0x3E, 0x41, 0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34, 0x57}),
         bytesOf({0x02, 0x3E, 0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34, 0x57})},
        {0.1234567890123456789, bytesOf({0x34, 0x41, 0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34, 0x60}),
         bytesOf({0x02, 0x34, 0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34, 0x60})},
        {0.0000000000000004, bytesOf({0x34, 0x01}), bytesOf({0x02})},
        {0.0000000000000006, bytesOf({0x26, 0x09, 0x10}), bytesOf({0x02, 0x26, 0x10})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(g15(c.value));
        std::vector<std::uint8_t> disk(12), memory(12), back(12);
        mdx_format::NumberToBCD(c.value, disk.data());
        EXPECT_EQ(disk, c.disk);
        mdx_format::NumberKeyFromDisk(disk.data(), memory.data());
        EXPECT_EQ(memory, c.memory);
        // Byte 1 of the disk form has no place in the memory form, so the way back has to work it
        // out again from the sign and the digits. Comparing with the first disk bytes shows that
        // nothing is lost.
        mdx_format::NumberKeyToDisk(memory.data(), back.data());
        EXPECT_EQ(back, disk);
    }
    // The tree's form orders as the values do, zero below every positive value.
    const std::vector<double> ordered = {-1e20, -100, -2.5, -0.05, 0, 0.05, 0.5, 1, 12.5, 1e15, 1e200};
    // Comparing neighbours is enough, since the order carries over from pair to pair. The vectors
    // compare byte by byte as unsigned values, and equal forms would fail too.
    for (std::size_t i = 1; i < ordered.size(); ++i) {
        std::vector<std::uint8_t> a(12), b(12), disk(12);
        mdx_format::NumberToBCD(ordered[i - 1], disk.data());
        mdx_format::NumberKeyFromDisk(disk.data(), a.data());
        mdx_format::NumberToBCD(ordered[i], disk.data());
        mdx_format::NumberKeyFromDisk(disk.data(), b.data());
        EXPECT_LT(a, b) << g15(ordered[i - 1]) << " before " << g15(ordered[i]);
    }
}

TEST(MdxFile, NumberKeysBeyondTheDecimalFormAreRefused) {
    std::vector<std::uint8_t> disk(12);
    // The exponent is stored as 52 plus the number of digits before the point. 1e203 has 204 such
    // digits, and 52 + 204 = 256 does not fit a byte.
    for (const double value : {1e203, 1e204, 1e300, -5e210, std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_FALSE(mdx_format::NumberToBCD(value, disk.data())) << value;
    }
    // The largest magnitude that fits: 203 digits before the point give 52 + 203 = 255.
    ASSERT_TRUE(mdx_format::NumberToBCD(9.999999999999999e202, disk.data()));
    EXPECT_EQ(disk[0], 255);

    Table t({"AMOUNT;N;10;0"}, {"AMOUNT"}, column({"1", "20"}));
    // The two records give 1e200 and 2e201, both within the limit, so the tag can be built before
    // the larger values are tried.
    t.createIndex({{"BIG", "AMOUNT*1E200"}});
    auto file = t.open();
    DZobjIndexTag& tag = *file->FindTag("BIG");
    // A search key is converted to the file's form as well, so it meets the same limit. The
    // message names the tag and the value.
    EXPECT_THAT(errorOf([&] { tag.Find(*numberKey(1e204)); }), HasSubstr("BIG - 1E204"));
    // The error comes up through the append, because the index is told of the record during the
    // write.
    EXPECT_THAT(errorOf([&] { appendRows(*t.table, {"AMOUNT"}, column({"1000"})); }), HasSubstr("BIG - 1E203"));
    // Record 1 gives 1E202, which still fits; record 2, with 20, gives the 2E203 that the message
    // names.
    EXPECT_THAT(errorOf([&] { file->AddTag("HUGE", "AMOUNT*1E202", "", true, false); }), HasSubstr("HUGE - 2E203"));
}

TEST(MdxFile, NewFileHeaderAndTheProductionFlag) {
    Table t({"NAME;C;10;0"}, {}, {});
    // The flag byte of the table header must start at 0, or the later check for 1 would prove
    // nothing.
    ASSERT_EQ(readFile(t.folder.file("T.DBF")).at(28), 0);
    {
        // The name is given in lower case on purpose: the index name is expected in capitals and
        // with its extension.
        DZobjMDXFile file(t.table.get(), "t", true, false, true, true);
        ASSERT_TRUE(file.Opened);
        EXPECT_EQ(file.IndexName, "T.MDX");
    }
    const std::vector<std::uint8_t> bytes = readFile(t.index());
    ASSERT_EQ(bytes.size(), 2048u);
    const std::string today = GlobalDBFDate.JulianToDTOS(GlobalDBFDate.TodayJulian());
    // The date comes as YYYYMMDD and the header keeps a two-digit year, then month and day:
    // "20240315" gives 24, 3 and 15.
    const std::vector<std::uint8_t> date = {static_cast<std::uint8_t>(std::stoi(today.substr(2, 2))),
                                            static_cast<std::uint8_t>(std::stoi(today.substr(4, 2))),
                                            static_cast<std::uint8_t>(std::stoi(today.substr(6, 2)))};
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 1, bytes.begin() + 4), date);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 44, bytes.begin() + 47), date);
    EXPECT_EQ(textAt(bytes, 4), "T");
    EXPECT_EQ(le16(bytes, 20), 2);
    EXPECT_EQ(le16(bytes, 22), 1024);
    EXPECT_EQ(bytes[24], 1);
    EXPECT_EQ(bytes[25], 48);
    EXPECT_EQ(le16(bytes, 26), 32);
    EXPECT_EQ(le16(bytes, 28), 0);
    // The next free block: 4 blocks of 512 bytes are the 2048 bytes of a file without tags.
    EXPECT_EQ(le32(bytes, 32), 4u);
    // The table's header says it has its production index, at once.
    EXPECT_EQ(readFile(t.folder.file("T.DBF")).at(28), 1);
    EXPECT_TRUE(t.table->HeaderFlag1);
    // Opening the file sets the flag as well.
    t.table.reset();
    // The table was closed first, so that the changed byte is read from the file when the table is
    // opened again, and no object still holds the old header.
    std::vector<std::uint8_t> table = readFile(t.folder.file("T.DBF"));
    table[28] = 0;
    writeFile(t.folder.file("T.DBF"), table);
    t.table = std::make_unique<IndexedTable>(t.folder.file("T.DBF"));
    ASSERT_FALSE(t.table->HeaderFlag1);
    // The file object is a temporary that is gone at the end of the statement, so the next line
    // sees what opening and closing left on disk.
    ASSERT_TRUE(DZobjMDXFile(t.table.get(), "T", false, true, false, false).Opened);
    EXPECT_EQ(readFile(t.folder.file("T.DBF")).at(28), 1);

    // Another name, or one that only begins like the table's, is no production index.
    struct Other {
        const char* table;
        const char* index;
    };
    for (const Other o : {Other{"T.DBF", "OTHER"}, Other{"T.DBF", "T1"}, Other{"TAB.DBF", "T"}}) {
        SCOPED_TRACE(o.index);
        TemporaryFolder folder;
        buildTable(BuilderKind::DBaseIV, folder.file(o.table), {"N;C;5;0"});
        // Declared before the index file, which holds a pointer to it, so that the table outlives
        // the file.
        IndexedTable table(folder.file(o.table));
        DZobjMDXFile file(&table, o.index, true, false, true, true);
        ASSERT_TRUE(file.Opened);
        EXPECT_FALSE(table.HeaderFlag1);
    }
}

TEST(MdxFile, TagHeadersAndGeometryOfEachKeyType) {
    struct Case {
        const char* field;
        char keyType;
        std::uint16_t keyLength, entrySize, maxKeys;
    };
    // An entry is a 4-byte link and the key, rounded up to a multiple of 4: 4 + 10 = 14 gives 16,
    // 4 + 50 = 54 gives 56. A page has 1024 bytes, of which 8 come before the entries. The key
    // limit is one less than the entries that fit, which leaves room for the link after the last
    // key: 1016 / 56 is 18, so 17 keys.
    const std::vector<Case> cases = {
        {"K;C;10;0", 'C', 10, 16, 62}, {"K;N;8;2", 'N', 12, 16, 62},    {"K;D;8;0", 'D', 8, 12, 83},
        {"K;C;50;0", 'C', 50, 56, 17}, {"K;C;240;0", 'C', 240, 244, 3}, {"K;L;1;0", 'C', 1, 8, 126},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        Table t({c.field, "F;N;3;0"}, {}, {});
        // Descending, unique and with a FOR condition, so that each of these options shows in the
        // tag header for every key type.
        t.createIndex({{"KTAG", "K", "F > 1", false, true}});
        const std::vector<std::uint8_t> bytes = readFile(t.index());
        // First tag: header block 4, its empty root leaf block 6.
        ASSERT_EQ(bytes.size(), 8u * 512);
        EXPECT_EQ(le16(bytes, 28), 1);
        EXPECT_EQ(bytes[512 + 17], 1);
        EXPECT_EQ(le32(bytes, 544), 4u);
        EXPECT_EQ(textAt(bytes, 544 + 4), "KTAG");
        EXPECT_EQ(bytes[544 + 17], 0);
        EXPECT_EQ(bytes[544 + 19], 2);
        EXPECT_EQ(bytes[544 + 20], c.keyType);
        // The tag's header starts at block 4, and 4 * 512 = 2048. The offsets below count from
        // here.
        const std::size_t h = 2048;
        EXPECT_EQ(le32(bytes, h), 6u);
        EXPECT_EQ(bytes[h + 8], 0x10 | 0x40 | 0x08);
        EXPECT_EQ(bytes[h + 9], c.keyType);
        EXPECT_EQ(le16(bytes, h + 12), c.keyLength);
        EXPECT_EQ(le16(bytes, h + 14), c.maxKeys);
        EXPECT_EQ(le16(bytes, h + 18), c.entrySize);
        EXPECT_EQ(bytes[h + 23], 0x40);
        EXPECT_EQ(textAt(bytes, h + 24), "K");
        EXPECT_EQ(bytes[h + 245], 1);
        EXPECT_EQ(bytes[h + 246], 1);
        EXPECT_EQ(le32(bytes, h + 248), 6u);
        EXPECT_EQ(le32(bytes, h + 252), 6u);
        EXPECT_EQ(textAt(bytes, h + 762), "F > 1");
        // The root page at block 6 starts at byte 3072. All zeros mean no keys and a zero link,
        // which is an empty leaf.
        EXPECT_TRUE(std::all_of(bytes.begin() + 3072, bytes.end(), [](std::uint8_t b) { return b == 0; }));

        DZobjMDXFile file(t.table.get(), "T", false, true, false, false);
        ASSERT_TRUE(file.Opened);
        // The tag was stored as KTAG; the search by "ktag" shows that case does not matter.
        const DZobjIndexTag& tag = *file.FindTag("ktag");
        EXPECT_EQ(tag.KeyType, c.keyType);
        EXPECT_TRUE(tag.Descending);
        EXPECT_TRUE(tag.Unique);
        EXPECT_EQ(tag.ForExpr, "F > 1");
        EXPECT_EQ(tag.MaxKeys, c.maxKeys);
    }
}

TEST(MdxFile, TagTableInNameOrderAndTagsReplacedOrDeleted) {
    Table t({"NAME;C;20;0", "AGE;N;3;0", "SEX;C;1;0"}, {"NAME", "AGE", "SEX"},
            {{"SMITH", "40", "M"}, {"ADAMS", "25", "F"}, {"BAKER", "33", "F"}});
    // Added in the order NAME, AGE, SEX and in mixed case, while the table must hold them in
    // capitals and sorted by name.
    t.createIndex({{"name", "NAME"}, {"AGE", "AGE"}, {"Sex", "SEX"}});
    std::vector<std::uint8_t> bytes = readFile(t.index());
    EXPECT_EQ(le16(bytes, 28), 3);
    const std::vector<std::string> names = {"AGE", "NAME", "SEX"};
    for (std::size_t k = 1; k <= 3; ++k) EXPECT_EQ(textAt(bytes, 512 + 32 * k + 4), names[k - 1]);
    // Byte 17 of the 32-byte slot at 512 names the first tag's entry, and byte 17 of each entry
    // names the next one. Three tags give 1, 2, 3 and then 0 for the end.
    EXPECT_EQ(bytes[512 + 17], 1);
    EXPECT_EQ(bytes[544 + 17], 2);
    EXPECT_EQ(bytes[576 + 17], 3);
    EXPECT_EQ(bytes[608 + 17], 0);
    // The key type moves with its tag: AGE was added second but takes the first entry.
    EXPECT_EQ(bytes[544 + 20], 'N');
    EXPECT_EQ(le32(bytes, 576), 4u);  // NAME was added first

    {
        DZobjMDXFile file(t.table.get(), "T", true, false, false, false);
        ASSERT_EQ(file.TagCount(), 3);
        EXPECT_EQ(file.TagAt(0)->TagName, "AGE");
        // Replacing NAME by a descending tag on another key keeps three tags.
        ASSERT_TRUE(file.AddTag("Name", "SEX + NAME", "", false, false));
        ASSERT_EQ(file.TagCount(), 3);
        // The key puts SEX before NAME, so SMITH is keyed MSMITH. Descending order then gives
        // record 1, 3, 2.
        EXPECT_EQ(walk(*file.FindTag("NAME")), (std::vector<Entry>{{"MSMITH", 1}, {"FBAKER", 3}, {"FADAMS", 2}}));
        // Deleting ignores case as well. The second call finds nothing and says so with false.
        EXPECT_TRUE(file.DeleteTag("age"));
        EXPECT_FALSE(file.DeleteTag("AGE"));
    }
    bytes = readFile(t.index());
    EXPECT_EQ(le16(bytes, 28), 2);
    EXPECT_EQ(textAt(bytes, 544 + 4), "NAME");
    EXPECT_EQ(textAt(bytes, 576 + 4), "SEX");
    // With two tags left, the second entry ends the chain.
    EXPECT_EQ(bytes[576 + 17], 0);
    EXPECT_EQ(le32(bytes, 32) * 512, bytes.size());  // the next free block is the end of the file
    {
        DZobjMDXFile file(t.table.get(), "T", true, false, false, false);
        ASSERT_EQ(file.TagCount(), 2);
        EXPECT_EQ(walk(*file.FindTag("SEX")), (std::vector<Entry>{{"F", 2}, {"F", 3}, {"M", 1}}));
        // After a replacement and a deletion have moved things in the file, Perl must still read
        // the same entries as the engine.
        EXPECT_EQ(perlEntries(t.index(), *file.FindTag("NAME")), walk(*file.FindTag("NAME")));
        EXPECT_TRUE(file.DeleteTag("NAME"));
        EXPECT_TRUE(file.DeleteTag("SEX"));
        // Without tags the file shrinks to the header and the tag table, while it is still open.
        EXPECT_EQ(readFile(t.index()).size(), 2048u);
    }
    DZobjMDXFile file(t.table.get(), "T", false, true, false, false);
    ASSERT_TRUE(file.Opened);
    EXPECT_EQ(file.TagCount(), 0);
    EXPECT_EQ(readFile(t.index())[512 + 17], 0);
}

TEST(MdxFile, TagsThatDoNotFitAreRefusedAndTheFileStaysReadable) {
    Table t({"NAME;C;20;0"}, {"NAME"}, column({"B", "A"}));
    t.createIndex({{"NAME", "NAME"}});
    // Taken before the refused calls, to show afterwards that the header and the tag table did not
    // change.
    const std::vector<std::uint8_t> before = readFile(t.index());
    DZobjMDXFile file(t.table.get(), "T", true, false, false, false);
    struct Case {
        const char* what;
        TagSpec tag;
    };
    // Each case goes past one limit: 11 characters for the name, 4 + 220 = 224 for the key, 10 +
    // 260 = 270 for the condition. The blanks behind the expressions count towards the length. The
    // last case names an existing tag, which must survive the failed replacement.
    const std::vector<Case> cases = {
        {"empty name", {"", "NAME"}},
        {"name above 10 characters", {"ABCDEFGHIJK", "NAME"}},
        {"key expression above 220 characters", {"LONG", "NAME" + std::string(220, ' ')}},
        {"FOR expression above 261 characters", {"LONG", "NAME", "NAME = 'A'" + std::string(260, ' ')}},
        {"a key naming no field, replacing a tag", {"NAME", "NOSUCH"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Refused, or for the key an expression error.
        bool added = false;
        // errorOf catches what AddTag throws. On an exception the variable keeps its false, so
        // refusal by result and refusal by error are checked alike.
        errorOf([&] { added = file.AddTag(c.tag.name, c.tag.key, c.tag.forText, true, false); });
        EXPECT_FALSE(added);
        ASSERT_EQ(file.TagCount(), 1);
        EXPECT_EQ(walk(*file.TagAt(0)), (std::vector<Entry>{{"A", 2}, {"B", 1}}));
    }
    const std::vector<std::uint8_t> after = readFile(t.index());
    // Only the first 2048 bytes, the header and the tag table, have to be the same as before.
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 2048, after.begin()));

    // 47 tags fit the tag table; a 48th new one does not, a replaced one does.
    for (int i = 2; i <= 47; ++i) ASSERT_TRUE(file.AddTag("T" + std::to_string(i), "NAME", "", true, false));
    // NAME and T2 to T47 make 47. The table fills bytes 512 to 2047, which is 48 slots of 32
    // bytes, and the first slot is not a tag. Replacing T47 needs no new slot.
    EXPECT_FALSE(file.AddTag("T48", "NAME", "", true, false));
    EXPECT_TRUE(file.AddTag("T47", "NAME", "", false, false));
    EXPECT_EQ(file.TagCount(), 47);
}

TEST(MdxFile, KeyThatCannotBeEvaluatedAddsNoTag) {
    Table t({"NAME;C;20;0"}, {"NAME"}, column({"B", "A"}));
    t.createIndex({{"NAME", "NAME"}});
    {
        // Without a table nothing evaluates.
        DZobjMDXFile alone(nullptr, t.index(), true, false, false, false);
        ASSERT_TRUE(alone.Opened);
        EXPECT_FALSE(alone.AddTag("NEW", "NAME", "", true, false));
        // Replacing a tag must fail without losing the old one, so the count stays at 1.
        EXPECT_FALSE(alone.AddTag("NAME", "NAME", "", true, false));
        EXPECT_EQ(alone.TagCount(), 1);
    }
    // Opened again with the table, to check on disk that the old tag is whole.
    DZobjMDXFile file(t.table.get(), "T", false, true, false, false);
    ASSERT_EQ(file.TagCount(), 1);
    EXPECT_EQ(walk(*file.TagAt(0)), (std::vector<Entry>{{"A", 2}, {"B", 1}}));
}

TEST(MdxFile, EmptyTableGetsAnEmptyRootLeafThatGrows) {
    Table t({"NAME;C;50;0"}, {}, {});
    t.createIndex({{"NAME", "NAME"}});
    std::vector<std::uint8_t> bytes = readFile(t.index());
    EXPECT_EQ(le32(bytes, 3072), 0u);      // no keys
    EXPECT_EQ(le32(bytes, 3072 + 8), 0u);  // and a zero link after them: a leaf
    {
        auto file = t.open();
        std::vector<std::string> names;
        // 7 shares no factor with 40, so the 40 names N100 to N139 are all different and come out
        // of order.
        for (int i = 0; i < 40; ++i) names.push_back("N" + std::to_string(100 + (i * 7) % 40));
        appendRows(*t.table, {"NAME"}, column(names));
        file->TagAt(0)->Release();
        // A 50-byte key has 17 keys to a page, so 40 records cannot stay in the first leaf and the
        // root has to split.
        EXPECT_EQ(walk(*file->TagAt(0)), sortedEntries(names, 'C'));
        EXPECT_EQ(perlEntries(t.index(), *file->TagAt(0)), sortedEntries(names, 'C'));
    }
    // The root kept its block; pages split off it joined the tag's chain; the header's next free
    // block covers them.
    bytes = readFile(t.index());
    EXPECT_EQ(le32(bytes, 2048), 6u);
    EXPECT_GT(le32(bytes, 2048 + 252), 6u);
    EXPECT_EQ(le32(bytes, 32) * 512, bytes.size());
}

TEST(MdxFile, InsertsGrowTheTreeFromOneLeafInEitherOrder) {
    // Keys of 240 bytes, three to a page: leaves, interior pages and the root split again and again.
    std::vector<std::string> names;
    // 37 shares no factor with 80, so each name from N100 to N179 comes once, scattered over the
    // key range.
    for (int i = 0; i < 80; ++i) names.push_back("N" + std::to_string(100 + (i * 37) % 80));
    for (const bool ascending : {true, false}) {
        SCOPED_TRACE(ascending ? "ascending" : "descending");
        Table t({"NAME;C;240;0"}, {}, {});
        t.createIndex({{"NAME", "NAME", "", ascending}});
        auto file = t.open();
        appendRows(*t.table, {"NAME"}, column(names));
        // Every fifth record moves to the far end and back again.
        for (int r = 1; r <= 80; r += 5) {
            // "A" lies below every name, so the key goes to one end of the tree and then back to
            // its own place. Both moves take a key out of one leaf and put it into another, and
            // the final order is that of the unchanged names.
            for (const std::string& name : {std::string("A"), names[r - 1]}) {
                // The record is read again before each change, because a write stores the whole
                // record buffer.
                t.table->ReadRecord(r);
                t.table->PutTextByName("NAME", name);
                t.table->WriteRecord(r);
            }
        }
        DZobjIndexTag& tag = *file->TagAt(0);
        tag.Release();
        const std::vector<Entry> expected = sortedEntries(names, 'C', ascending);
        EXPECT_EQ(walk(tag), expected);
        // The backward walk uses the other direction of the tree and must give the same entries
        // reversed.
        std::vector<Entry> backwards = walk(tag, true);
        std::reverse(backwards.begin(), backwards.end());
        EXPECT_EQ(backwards, expected);
        EXPECT_EQ(perlEntries(t.index(), tag), expected);
        tag.Reload(reload_mode::noPositioning);
        EXPECT_FALSE(tag.Root->IsLeaf());
        EXPECT_EQ(tag.RootPage, 6);  // the root never moves
    }
}

TEST(MdxFile, BuildFillsPagesFromTheLeavesUp) {
    // Keys of 240 bytes: three to a page.
    std::vector<std::string> names;
    // The names run from J down to A, so the keys have to be sorted: A belongs to record 10.
    for (int i = 0; i < 10; ++i) names.push_back(std::string(1, static_cast<char>('J' - i)));
    Table t({"NAME;C;240;0"}, {"NAME"}, column(names));
    // Drops any reports from filling the table, so that those of the build stand alone.
    t.table->reports.clear();
    t.createIndex({{"NAME", "NAME"}});
    // Two phases, one over the 10 records and one over the 10 sorted keys. Each opens with -1, the
    // phase number and the total, reports every step, and closes with three zeros.
    std::vector<std::array<std::int32_t, 3>> reports = {{-1, 1, 10}};
    for (int r = 1; r <= 10; ++r) reports.push_back({1, r, 0});
    reports.push_back({0, 0, 0});
    reports.push_back({-1, 2, 10});
    for (int k = 1; k <= 10; ++k) reports.push_back({2, k, 0});
    reports.push_back({0, 0, 0});
    EXPECT_EQ(t.table->reports, reports);

    const std::vector<std::uint8_t> bytes = readFile(t.index());
    // Links count 512-byte blocks, and a page takes two of them, which is why the page numbers
    // below go up by 2.
    const auto page = [&](std::uint32_t block) { return static_cast<std::size_t>(block) * 512; };
    // Leaves A-C, D-F, G-I, J at blocks 6, 8, 10, 12; level 1: [6, 8, 10] at 14, [12] at 16; the
    // root [14, 16] at 18.
    const std::size_t header = 2048;
    EXPECT_EQ(le32(bytes, header), 18u);
    EXPECT_EQ(le32(bytes, header + 248), 6u);
    EXPECT_EQ(le32(bytes, header + 252), 18u);
    // A full leaf: MaxKeys keys and a zero link after them.
    EXPECT_EQ(le32(bytes, page(6)), 3u);
    EXPECT_EQ(le32(bytes, page(6) + 4), 0u);
    EXPECT_EQ(le32(bytes, page(6) + 8), 10u);  // A is record 10
    EXPECT_EQ(bytes[page(6) + 12], 'A');
    // An entry is 244 bytes, so the link after the third key is at 8 + 3 * 244 = 740 of the page.
    // Zero there marks the page as a leaf.
    EXPECT_EQ(le32(bytes, page(6) + 8 + 3 * 244), 0u);
    EXPECT_EQ(le32(bytes, page(8) + 4), 6u);  // the chain: the page allocated before
    // A full interior page: MaxKeys - 1 keys, MaxKeys links.
    EXPECT_EQ(le32(bytes, page(14)), 2u);
    // Each link stands before the highest key below it: block 6 ends with C and block 8 with F.
    // The third link has no key, as nothing on this page is higher.
    EXPECT_EQ(le32(bytes, page(14) + 8), 6u);
    EXPECT_EQ(bytes[page(14) + 12], 'C');
    EXPECT_EQ(le32(bytes, page(14) + 8 + 244), 8u);
    EXPECT_EQ(bytes[page(14) + 12 + 244], 'F');
    EXPECT_EQ(le32(bytes, page(14) + 8 + 2 * 244), 10u);
    // A page with one link and no key. The link is not zero, and this sets it apart from an empty
    // leaf.
    EXPECT_EQ(le32(bytes, page(16)), 0u);
    EXPECT_EQ(le32(bytes, page(16) + 8), 12u);
    EXPECT_EQ(le32(bytes, page(18)), 1u);
    EXPECT_EQ(le32(bytes, page(18) + 8), 14u);
    EXPECT_EQ(bytes[page(18) + 12], 'I');
    EXPECT_EQ(le32(bytes, page(18) + 8 + 244), 16u);

    DZobjMDXFile file(t.table.get(), "T", false, true, false, false);
    const std::vector<Entry> expected = sortedEntries(names, 'C');
    EXPECT_EQ(walk(*file.TagAt(0)), expected);
    std::vector<Entry> backwards = walk(*file.TagAt(0), true);
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(backwards, expected);
    EXPECT_EQ(perlEntries(t.index(), *file.TagAt(0)), expected);
}

TEST(MdxFile, PerlXBaseReadsEveryKeyTypeBuiltAndMaintained) {
    std::vector<std::string> names, numbers, dates;
    for (int i = 0; i < 400; ++i) {
        // The factors scatter the values and the moduli make some come twice. Among the first 200
        // rows, the amounts of records 1 and 200 are equal, and records 1, 51, 101 and 151 have an
        // empty date, so the build has ties to order. The names repeat from row 212 on.
        names.push_back("K" + std::to_string((i * 37) % 211));
        numbers.push_back(g15(((i * 53) % 199 - 99) * 1.25));
        dates.push_back(i % 50 == 0 ? "" : GlobalDBFDate.JulianToDTOS(2451545 + (i * 61) % 3000 - 1500));
    }
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 400; ++i) rows.push_back({names[i], numbers[i], dates[i]});
    const std::vector<std::vector<std::string>> firstHalf(rows.begin(), rows.begin() + 200);
    Table t({"NAME;C;20;0", "AMOUNT;N;10;2", "BORN;D;8;0"}, {"NAME", "AMOUNT", "BORN"}, firstHalf);
    // DOWN keys the same field as AMOUNT, so the two orders can be set against the same values.
    t.createIndex({{"NAME", "NAME"}, {"AMOUNT", "AMOUNT"}, {"BORN", "BORN"}, {"DOWN", "AMOUNT", "", false}});

    // Checks the tags against the first count records of the value lists, which must hold what the
    // table holds at that moment.
    const auto check = [&](DZobjMDXFile& file, std::size_t count, bool built) {
        const std::vector<std::string> n(names.begin(), names.begin() + count);
        const std::vector<std::string> a(numbers.begin(), numbers.begin() + count);
        const std::vector<std::string> d(dates.begin(), dates.begin() + count);
        struct Case {
            const char* tag;
            std::vector<Entry> expected;
        };
        const std::vector<Case> cases = {
            {"NAME", sortedEntries(n, 'C')}, {"AMOUNT", sortedEntries(a, 'N')}, {"BORN", sortedEntries(d, 'D')}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.tag);
            DZobjIndexTag& tag = *file.FindTag(c.tag);
            const std::vector<Entry> perl = perlEntries(t.index(), tag);
            // A build orders equal keys by record; later writes put a key behind its equals.
            if (built) {
                EXPECT_EQ(perl, c.expected);
            }
            // Holds for a built and for a maintained tree: the same keys with the same records,
            // with the order of ties left out.
            EXPECT_EQ(byKeyAndRecord(perl), byKeyAndRecord(c.expected));
            std::vector<Entry> inOrder = perl;
            // Sorts by key alone and keeps ties where they are. The result equals the input
            // exactly when the dump was in key order already.
            std::stable_sort(inOrder.begin(), inOrder.end(), [&](const Entry& x, const Entry& y) {
                return tag.KeyType == 'C' ? x.key < y.key : std::stod(x.key) < std::stod(y.key);
            });
            EXPECT_EQ(perl, inOrder);
            EXPECT_EQ(records(walk(tag)), records(perl));
        }
        // Descending: Perl reads the stored order, which is the values' order reversed.
        std::vector<Entry> down = perlEntries(t.index(), *file.FindTag("DOWN"));
        // Guards the order check below, which an empty or shortened dump would pass.
        ASSERT_EQ(down.size(), count);
        EXPECT_TRUE(std::is_sorted(down.begin(), down.end(),
                                   [](const Entry& x, const Entry& y) { return std::stod(x.key) > std::stod(y.key); }));
        EXPECT_EQ(records(walk(*file.FindTag("DOWN"))), records(down));
    };
    {
        DZobjMDXFile file(t.table.get(), "T", false, true, false, false);
        check(file, 200, true);
    }
    {
        auto file = t.open();
        const std::vector<std::vector<std::string>> secondHalf(rows.begin() + 200, rows.end());
        appendRows(*t.table, {"NAME", "AMOUNT", "BORN"}, secondHalf);
        // Rewrites move keys between pages: every tenth record takes the values of another.
        for (int r = 1; r <= 400; r += 10) {
            // An index into the lists and so one less than the record number: for r = 1 it is 7,
            // and record 1 takes the values of record 8.
            const int from = (r * 7) % 400;
            t.table->ReadRecord(r);
            t.table->PutTextByName("NAME", names[from]);
            t.table->PutTextByName("AMOUNT", numbers[from]);
            t.table->PutTextByName("BORN", dates[from]);
            t.table->WriteRecord(r);
            // The lists follow the table at once, because a later turn may copy from this row and
            // the final check compares with the lists.
            names[r - 1] = names[from];
            numbers[r - 1] = numbers[from];
            dates[r - 1] = dates[from];
        }
        for (int i = 0; i < file->TagCount(); ++i) file->TagAt(i)->Release();
        check(*file, 400, false);
    }
}

TEST(MdxFile, FullPagesOfAnotherWriterAreWalkedSearchedAndKeptCurrent) {
    TemporaryFolder folder;
    // The tests below write to both files, so they work on copies and leave the fixtures as they
    // are.
    const std::string tablePath = copyFixture(folder, "from-tdbf/PEOPLE.DBF");
    const std::string indexPath = copyFixture(folder, "from-tdbf/PEOPLE.mdx");
    // The writer ordered the text keys by a locale collation, which this engine does not know:
    // those are walked, not searched. Some values it keys in other forms than this engine: an empty
    // date as 18991230, a number by the double's first 16 digits (994.65 as 994.6499999999999).
    const std::vector<std::string> tags = {"NAME", "NUM", "CODE", "NAMEDESC", "BIRTH"};
    const std::vector<std::string> searched = {"NUM", "CODE", "BIRTH"};
    // The tag whose keys this engine forms exactly as the other writer did. After the rewrites, it
    // alone can be held to one entry per record.
    const std::vector<std::string> sharedForms = {"CODE"};
    const std::vector<std::string> fields = {"NAME", "NUM", "BIRTH", "CODE"};
    IndexedTable table(tablePath);
    DZobjMDXFile file(&table, indexPath, true, true, false, false);
    ASSERT_TRUE(file.Opened);
    ASSERT_EQ(file.TagCount(), 5);
    for (const std::string& name : tags) {
        ASSERT_NE(file.FindTag(name), nullptr) << name;
        // The recorded order was made by the other writer, so this checks that a walk here follows
        // that writer's tree, with freedom among equal keys.
        expectWholeWalk(table, *file.FindTag(name), walkOrder(fixturePath("from-tdbf/orders/PEOPLE." + name + ".txt")));
        expectPerlReadsAsWalked(indexPath, *file.FindTag(name));
    }
    for (const std::string& name : searched) expectEveryKeyFound(*file.FindTag(name));
    // Appends into full leaves of every tag, copies of other records; rewrites of CODE move its
    // keys between full leaves.
    table.indexes = {&file};
    // The copies have keys that exist already, so they go into leaves all over the tree. With them
    // the records reach the 1500 that the next loop runs to.
    appendCopiesOfRecords(table, fields, 300);
    for (std::int32_t r = 1; r <= 1500; r += 7) {
        table.ReadRecord(r);
        // Spreads the new codes between -90000 and 99999, so that keys move far: record 1 gets
        // 7919 - 90000 = -82081.
        table.PutTextByName("CODE", std::to_string((r * 7919) % 190000 - 90000));
        table.WriteRecord(r);
    }
    for (std::int32_t i = 0; i < file.TagCount(); ++i) file.TagAt(i)->Release();
    // Where the keys of a record are not found as this engine forms them, a rewrite adds them again.
    for (const std::string& name : tags) expectPerlReadsAsWalked(indexPath, *file.FindTag(name));
    for (const std::string& name : sharedForms) {
        // expectWholeWalk demands each record once, which the tags with differing key forms need
        // not meet after a rewrite.
        expectWholeWalk(table, *file.FindTag(name));
        expectEveryKeyFound(*file.FindTag(name));
    }
}

TEST(MdxFile, TagHeaderRewritesKeepTheBytesOfAnotherSoftware) {
    TemporaryFolder folder;
    IndexedTable table(copyFixture(folder, "from-tdbf/PEOPLE.DBF"));
    const std::string indexPath = copyFixture(folder, "from-tdbf/PEOPLE.mdx");
    DZobjMDXFile file(&table, indexPath, true, true, false, false);
    ASSERT_TRUE(file.Opened);
    table.indexes = {&file};
    // Each tag header outside the engine's fields; the writer keeps bytes 4 and 20 there.
    const auto otherSoftwaresBytes = [&] {
        // Reads every tag header, sets the fields that the engine may change to zero and returns
        // the rest. Two results are equal when the engine left the remaining bytes alone.
        const std::vector<std::uint8_t> bytes = readFile(indexPath);
        std::vector<std::vector<std::uint8_t>> headers;
        for (std::int32_t i = 0; i < file.TagCount(); ++i) {
            const DZobjMDXTag& tag = *file.TagOf(i);
            const auto start = bytes.begin() + tag.HeaderPage * 512;
            // A tag header is two blocks, 1024 bytes, from the block that HeaderPage names.
            std::vector<std::uint8_t> header(start, start + 1024);
            for (const int at :
                 {0, 1, 2, 3, 8, 9, 12, 13, 14, 15, 18, 19, 23, 246, 248, 249, 250, 251, 252, 253, 254, 255}) {
                header[static_cast<std::size_t>(at)] = 0;
            }
            // The key expression starts at byte 24 and is cleared together with its closing zero;
            // what lies behind it still counts.
            std::fill_n(header.begin() + 24, tag.KeyExpr.size() + 1, 0);
            headers.push_back(header);
        }
        return headers;
    };
    const std::vector<std::vector<std::uint8_t>> written = otherSoftwaresBytes();
    ASSERT_EQ(written.size(), 5u);
    // Makes sure that the fixture has such a byte. If it were zero, the comparison could not show
    // whether it was kept.
    ASSERT_EQ(written[0][20], 2);

    // CODE keys moved into one leaf split it; each record gets its own key back.
    const std::size_t size = readFile(indexPath).size();
    // Record 1 lends its code to 60 other records, 2, 22 and so on up to 1182, so that their keys
    // all fall into the same place.
    table.ReadRecord(1);
    const std::string other = table.StringGetByName("CODE");
    std::vector<std::string> own;
    for (std::int32_t r = 2; r <= 1200; r += 20) {
        table.ReadRecord(r);
        own.push_back(table.StringGetByName("CODE"));
        table.StringPutByName("CODE", other);
        table.WriteRecord(r);
    }
    for (std::int32_t r = 2; r <= 1200; r += 20) {
        table.ReadRecord(r);
        // The codes were saved in steps of 20 records, so r / 20 finds them again: record 2 has
        // index 0, record 22 index 1.
        table.StringPutByName("CODE", own[static_cast<std::size_t>(r / 20)]);
        table.WriteRecord(r);
    }
    for (std::int32_t i = 0; i < file.TagCount(); ++i) file.TagAt(i)->Release();
    // Growth shows that pages really were split, and so that the tag headers were written again.
    EXPECT_GT(readFile(indexPath).size(), size);
    EXPECT_EQ(otherSoftwaresBytes(), written);
    // Every record has its own code back, so the recorded order must hold again.
    expectWholeWalk(table, *file.FindTag("CODE"), walkOrder(fixturePath("from-tdbf/orders/PEOPLE.CODE.txt")));

    // A rebuild writes each tag header anew and must keep the other writer's bytes too.
    file.Reindex();
    EXPECT_EQ(otherSoftwaresBytes(), written);
    for (std::int32_t i = 0; i < file.TagCount(); ++i) expectPerlReadsAsWalked(indexPath, *file.TagAt(i));
    expectWholeWalk(table, *file.FindTag("CODE"), walkOrder(fixturePath("from-tdbf/orders/PEOPLE.CODE.txt")));
}

TEST(MdxFile, SearchesAndRangesOnEachKeyType) {
    Table t({"NAME;C;10;0", "AMOUNT;N;8;2", "BORN;D;8;0"}, {"NAME", "AMOUNT", "BORN"},
            {{"SMITH", "12.5", "20200315"},
             {"ADAMS", "-2.5", ""},
             {"JONES", "0", "19991231"},
             {"BAKER", "0.05", "20200101"},
             {"SMALL", "100", "20000101"}});
    t.createIndex({{"NAME", "NAME"}, {"AMOUNT", "AMOUNT"}, {"BORN", "BORN"}, {"DOWN", "AMOUNT", "", false}});
    DZobjMDXFile file(t.table.get(), "T", false, true, false, false);

    DZobjIndexTag& name = *file.FindTag("NAME");
    t.table->ExactMatch = false;
    // Without exact matching a beginning is enough. SMALL and SMITH both start with SM, and the
    // first of them in key order is record 5.
    EXPECT_EQ(name.Find(*textKey("SM")), 5);
    t.table->ExactMatch = true;
    EXPECT_EQ(name.Find(*textKey("SM")), 0);
    // Trailing blanks in the search key do not matter, even when an exact match is asked for.
    EXPECT_EQ(name.Find(*textKey("SMITH  ")), 1);
    // With the last argument true, a range from "S" to "S" takes in all keys that begin with S,
    // although exact matching is still on.
    name.SetRange(textKey("S").get(), true, textKey("S").get(), false, true);
    EXPECT_EQ(records(walk(name)), (std::vector<std::int32_t>{5, 1}));

    DZobjIndexTag& amount = *file.FindTag("AMOUNT");
    EXPECT_EQ(records(walk(amount)), (std::vector<std::int32_t>{2, 3, 4, 1, 5}));
    EXPECT_EQ(amount.Find(*numberKey(0.05)), 4);
    // A text key is converted to a number for a number tag.
    EXPECT_EQ(amount.Find(*textKey("100")), 5);
    // A search that fails leaves the tag at the next higher key: after -3 that is -2.5, record 2.
    // Above the last key there is none, and AtBottom is set.
    EXPECT_EQ(amount.Find(*numberKey(-3)), 0);
    EXPECT_EQ(amount.Position(positioning::current), 2);
    EXPECT_EQ(amount.Find(*numberKey(1000)), 0);
    EXPECT_TRUE(amount.AtBottom);
    amount.SetRange(numberKey(-1).get(), true, numberKey(50).get(), false, false);
    // The bounds -1 and 50 need not be keys themselves; 0, 0.05 and 12.5 lie between them.
    EXPECT_EQ(records(walk(amount)), (std::vector<std::int32_t>{3, 4, 1}));

    DZobjIndexTag& down = *file.FindTag("DOWN");
    EXPECT_EQ(records(walk(down)), (std::vector<std::int32_t>{5, 1, 4, 3, 2}));
    EXPECT_EQ(down.Find(*numberKey(0)), 3);
    // In a descending tag the key that follows the missing 1 is 0.05, the next lower one.
    EXPECT_EQ(down.Find(*numberKey(1)), 0);
    EXPECT_EQ(down.Position(positioning::current), 4);  // the next key in the tag's order

    DZobjIndexTag& born = *file.FindTag("BORN");
    EXPECT_EQ(records(walk(born)), (std::vector<std::int32_t>{3, 5, 4, 1, 2}));  // the empty date last
    // A date tag takes its search key as text in the form YYYYMMDD or as a day number.
    EXPECT_EQ(born.Find(*textKey("20200101")), 4);
    EXPECT_EQ(born.Find(*numberKey(GlobalDBFDate.StringToJulian("19991231"))), 3);
    born.SetRange(textKey("20000101").get(), true, textKey("20201231").get(), false, false);
    // 19991231 falls before the range, and the empty date, keyed behind all others, falls after
    // it.
    EXPECT_EQ(records(walk(born)), (std::vector<std::int32_t>{5, 4, 1}));
}

TEST(MdxFile, DescendingTagsStoreKeysDescending) {
    // Enough keys for interior pages in every tag, whose keyless links are then read.
    std::vector<std::vector<std::string>> rows;
    // 100 records are more than the 83 keys of a date page, the largest limit here, so each tag
    // gets pages above its leaves. The factors share nothing with 100, so no key repeats and the
    // strict comparisons below hold.
    for (int r = 1; r <= 100; ++r) {
        rows.push_back({"N" + std::to_string(10 + (r * 7) % 100), std::to_string((r * 3) % 100 - 50),
                        GlobalDBFDate.JulianToDTOS(2451545 + (r * 11) % 100)});
    }
    Table t({"NAME;C;200;0", "AMOUNT;N;6;0", "BORN;D;8;0"}, {"NAME", "AMOUNT", "BORN"}, rows);
    t.createIndex({{"NAME", "NAME", "", false},
                   {"MIXED", "STR(AMOUNT, 6)+NAME", "", false},
                   {"AMOUNT", "AMOUNT", "", false},
                   {"BORN", "BORN", "", false}});
    auto file = t.open();
    // Two more records, inserted into the trees at both ends.
    appendRows(*t.table, {"NAME", "AMOUNT", "BORN"}, {{"N00", "-99", "19000101"}, {"N999", "99", "20991231"}});
    for (int i = 0; i < file->TagCount(); ++i) file->TagAt(i)->Release();
    for (const char* name : {"NAME", "MIXED", "AMOUNT", "BORN"}) {
        SCOPED_TRACE(name);
        DZobjIndexTag& tag = *file->FindTag(name);
        // Perl reads the stored order, so it shows whether the keys really are descending in the
        // file and not merely walked backwards.
        const std::vector<Entry> perl = perlEntries(t.index(), tag);
        ASSERT_EQ(perl.size(), 102u);
        EXPECT_EQ(records(walk(tag)), records(perl));
        std::vector<Entry> backwards = walk(tag, true);
        std::reverse(backwards.begin(), backwards.end());
        EXPECT_EQ(records(backwards), records(perl));
        for (std::size_t i = 1; i < perl.size(); ++i) {
            if (tag.KeyType == 'C') {
                // Text keys are compared as text; the others as numbers, since as text "9" would
                // come after "10".
                EXPECT_GT(perl[i - 1].key, perl[i].key);
            } else {
                EXPECT_GT(std::stod(perl[i - 1].key), std::stod(perl[i].key));
            }
        }
        // The keyless last link of the root reads with a key below every key.
        tag.Reload(reload_mode::noPositioning);
        ASSERT_FALSE(tag.Root->IsLeaf());
        // The last entry of an interior page has a link but no key in the file. The engine
        // supplies a value below every real key, as the end of a descending order needs.
        const DZobjIndexKeyData& last = tag.Root->Entry(tag.Root->Count() - 1);
        if (tag.KeyType == 'C') {
            EXPECT_TRUE(last.IsEmpty());
        } else if (tag.KeyType == 'D') {
            EXPECT_DOUBLE_EQ(last.AsFloat(), 1.7E-308);
        } else {
            // One zero byte is below the 01 and 02 that real number keys start with.
            ASSERT_EQ(last.DataLength(), 1);
            EXPECT_EQ(last.ValueBytes()[0], 0);
        }
    }
    // The two late records lie at the ends of each tag; finding them shows that the search reaches
    // both edges.
    EXPECT_EQ(file->FindTag("NAME")->Find(*textKey("N00")), 101);
    EXPECT_EQ(file->FindTag("AMOUNT")->Find(*numberKey(99)), 102);
    EXPECT_EQ(file->FindTag("BORN")->Find(*textKey("19000101")), 101);
}

TEST(MdxFile, RecordWritesKeepEveryTagCurrent) {
    Table t({"NAME;C;10;0", "AGE;N;3;0"}, {"NAME", "AGE"}, {{"B", "30"}, {"A", "20"}, {"B", "10"}});
    // One unique tag, one with a condition and one plain tag, so that a single record write has to
    // be treated in three ways.
    t.createIndex({{"NAME", "NAME", "", true, true}, {"ADULT", "NAME", "AGE >= 18"}, {"AGE", "AGE"}});
    auto file = t.open();
    DZobjIndexTag& name = *file->FindTag("NAME");
    DZobjIndexTag& adult = *file->FindTag("ADULT");
    DZobjIndexTag& age = *file->FindTag("AGE");
    EXPECT_EQ(walk(name), (std::vector<Entry>{{"A", 2}, {"B", 1}}));  // unique: the first B only
    EXPECT_EQ(walk(adult), (std::vector<Entry>{{"A", 2}, {"B", 1}}));
    appendRows(*t.table, {"NAME", "AGE"}, {{"C", "10"}, {"A", "50"}});
    // Record 5 has a second A, which the unique tag leaves out; C is new and goes in.
    EXPECT_EQ(walk(name), (std::vector<Entry>{{"A", 2}, {"B", 1}, {"C", 4}}));
    // Record 4 is 10 years old and fails the condition, record 5 passes it.
    EXPECT_EQ(walk(adult), (std::vector<Entry>{{"A", 2}, {"A", 5}, {"B", 1}}));
    EXPECT_EQ(records(walk(age)), (std::vector<std::int32_t>{3, 4, 2, 1, 5}));

    // A changed key moves; a record that stops passing the FOR condition leaves that tag.
    t.table->ReadRecord(1);
    t.table->PutTextByName("NAME", "D");
    t.table->PutTextByName("AGE", "5");
    t.table->WriteRecord(1);
    // Record 3 still has the name B, but it was left out of the unique tag and does not enter when
    // record 1 gives the key up.
    EXPECT_EQ(walk(name), (std::vector<Entry>{{"A", 2}, {"C", 4}, {"D", 1}}));
    EXPECT_EQ(walk(adult), (std::vector<Entry>{{"A", 2}, {"A", 5}}));
    EXPECT_EQ(records(walk(age)), (std::vector<std::int32_t>{1, 3, 4, 2, 5}));
    for (int i = 0; i < file->TagCount(); ++i) expectPerlReadsAsWalked(t.index(), *file->TagAt(i));
}

TEST(MdxFile, ForConditionThatNoRecordPassesStillGivesATree) {
    Table t({"NAME;C;10;0", "AGE;N;3;0"}, {"NAME", "AGE"}, {{"B", "3"}, {"A", "4"}});
    t.createIndex({{"ADULT", "NAME", "AGE >= 18"}});
    auto file = t.open();
    DZobjIndexTag& adult = *file->TagAt(0);
    // The root page exists although the build had no key to store, and the append below needs a
    // page to go to.
    EXPECT_GT(adult.RootPage, 0);
    EXPECT_TRUE(walk(adult).empty());
    appendRows(*t.table, {"NAME", "AGE"}, {{"C", "30"}});
    EXPECT_EQ(walk(adult), (std::vector<Entry>{{"C", 3}}));
    expectPerlReadsAsWalked(t.index(), adult);
}

TEST(MdxFile, ATreeEmptiedByWritesTakesKeysAgain) {
    std::vector<std::vector<std::string>> rows;
    // 31 shares no factor with 600, so all names differ and the keys are removed in scattered
    // order.
    for (int i = 0; i < 600; ++i) rows.push_back({"NAME" + std::to_string(i * 31 % 600), "5"});
    Table t({"NAME;C;20;0", "AGE;N;3;0"}, {"NAME", "AGE"}, rows);
    t.createIndex({{"GROWN", "NAME", "AGE > 0"}});
    auto file = t.open();
    // Sets the age of every step-th record, beginning with from. The age decides whether a record
    // passes the condition and so whether its key is in the tag.
    const auto setAge = [&](std::int32_t from, std::int32_t step, const char* age) {
        for (std::int32_t n = from; n <= 600; n += step) {
            t.table->ReadRecord(n);
            t.table->PutTextByName("AGE", age);
            t.table->WriteRecord(n);
        }
    };
    // No record passes any more, so all 600 keys are taken out one by one, through every leaf of
    // the tree.
    setAge(1, 1, "0");
    DZobjIndexTag& tag = *file->TagAt(0);
    tag.Release();
    EXPECT_TRUE(walk(tag).empty());
    setAge(1, 40, "7");
    tag.Release();
    // Records 1, 41 and so on up to 561 pass again, which makes 15.
    EXPECT_EQ(walk(tag).size(), 15u);
    expectPerlReadsAsWalked(t.index(), tag);
}

TEST(MdxFile, ReindexWritesTheFileCompactlyAgain) {
    std::vector<std::string> names;
    for (int i = 0; i < 150; ++i) names.push_back("N" + std::to_string((i * 17) % 150));
    Table t({"NAME;C;50;0", "AGE;N;3;0"}, {"NAME"}, column(names));
    t.createIndex({{"NAME", "NAME"}, {"AGE", "AGE"}});
    // The size of a freshly built file with these records is the measure for the rebuild.
    const std::vector<std::uint8_t> fresh = readFile(t.index());
    auto file = t.open();
    for (int r = 1; r <= 60; ++r) {
        t.table->ReadRecord(r);
        // Moving 60 keys to a narrow range and back splits pages in both places, and the file
        // grows beyond what its records need.
        t.table->PutTextByName("NAME", "M" + std::to_string(r));
        t.table->WriteRecord(r);
    }
    for (int r = 1; r <= 60; ++r) {
        t.table->ReadRecord(r);
        // With the original names back, the expected order can be taken from the list again.
        t.table->PutTextByName("NAME", names[r - 1]);
        t.table->WriteRecord(r);
    }
    for (int i = 0; i < file->TagCount(); ++i) file->TagAt(i)->Release();
    EXPECT_GT(readFile(t.index()).size(), fresh.size());
    // Read before the rebuild, which may change it; the cast reaches the field that the MDX tag
    // adds to its base.
    const std::int32_t firstPage = static_cast<DZobjMDXTag*>(file->FindTag("NAME"))->FirstPage;
    file->Reindex();
    EXPECT_EQ(readFile(t.index()).size(), fresh.size());
    EXPECT_EQ(walk(*file->FindTag("NAME")), sortedEntries(names, 'C'));
    EXPECT_EQ(perlEntries(t.index(), *file->FindTag("NAME")), sortedEntries(names, 'C'));
    // The rebuilt chain goes on from the old one.
    const std::vector<std::uint8_t> bytes = readFile(t.index());
    const std::uint32_t header = le32(bytes, 576);  // NAME, the second entry
    // The header link counts blocks; byte 248 of the tag header holds the first page, which must
    // still be the one from before.
    EXPECT_EQ(le32(bytes, header * 512 + 248), static_cast<std::uint32_t>(firstPage));
}

TEST(MdxFile, RenameWritesTheNewTableNameIntoTheHeader) {
    Table t({"NAME;C;10;0"}, {"NAME"}, column({"A"}));
    t.createIndex({{"NAME", "NAME"}});
    DZobjMDXFile file(t.table.get(), "T", true, false, false, false);
    ASSERT_TRUE(file.Rename(t.folder.file("renamed_table.dbf")));
    // The new name keeps the case it was given, and the extension becomes MDX.
    EXPECT_EQ(file.IndexName, "renamed_table.MDX");
    const std::vector<std::uint8_t> bytes = readFile(t.folder.file("renamed_table.MDX"));
    // The header takes the first 8 characters in capitals and a closing zero. The length of 9 is
    // passed on both sides so that the zero is compared too.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[4]), 9), std::string("RENAMED_\0", 9));
    EXPECT_EQ(walk(*file.TagAt(0)), (std::vector<Entry>{{"A", 1}}));
}

TEST(MdxFile, RefusesHeadersItCannotReadPagesWith) {
    Table t({"NAME;C;10;0"}, {"NAME"}, column({"A", "B"}));
    t.createIndex({{"NAME", "NAME"}});
    const std::vector<std::uint8_t> good = readFile(t.index());
    struct Case {
        const char* what;
        std::size_t offset;
        std::uint16_t value;
    };
    // Each case damages one field of a good file. 70 entries of 16 bytes are 1120 and exceed the
    // 1024 of a page, a key of 20 exceeds its entry of 16, and a number key must have 12 bytes
    // where this tag has 10.
    for (const Case& c : {Case{"another block size", 22, 512}, Case{"more tags than the table holds", 28, 48},
                          Case{"entries beyond the page", 2048 + 14, 70}, Case{"one key per page", 2048 + 14, 1},
                          Case{"key longer than its entry", 2048 + 12, 20}, Case{"entry length zero", 2048 + 18, 0},
                          Case{"no root", 2048, 0}, Case{"number key of another length", 2048 + 9, 'N'}}) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bad = good;
        // The key type is a single byte; a 16-bit write would also change the byte after it, and
        // the case would test two things.
        if (c.offset == 2048 + 9)
            bad[c.offset] = static_cast<std::uint8_t>(c.value);
        else
            byte_order::putLe16(&bad[c.offset], c.value);
        writeFile(t.index(), bad);
        DZobjMDXFile file(t.table.get(), "T", false, true, false, false);
        // Opening does not throw here: it reports the damage through the two flags.
        EXPECT_FALSE(file.Opened);
        EXPECT_TRUE(file.HeaderError);
    }
    // Entries whose page size passes the range of a number.
    std::vector<std::uint8_t> huge = good;
    byte_order::putLe16(&huge[2048 + 14], 0xFFFF);
    // 65535 * 65535 is 4294836225, more than a signed 32-bit number holds, so an overflowed
    // product could look like a small page.
    byte_order::putLe16(&huge[2048 + 18], 0xFFFF);
    writeFile(t.index(), huge);
    EXPECT_TRUE(DZobjMDXFile(t.table.get(), "T", false, true, false, false).HeaderError);
    // A tag header at a block whose byte position no file reaches.
    std::vector<std::uint8_t> far = good;
    // The first tag entry starts at 544 with the block of its header. This block times 512 is
    // about 722 billion bytes, and opening fails with an error that names 2112.
    byte_order::putLe32(&far[512 + 32], 0x541A0000);
    writeFile(t.index(), far);
    const std::string message = errorOf([&] { DZobjMDXFile(t.table.get(), "T", false, true, false, false); });
    EXPECT_NE(message.find("2112"), std::string::npos) << message;
    // A damaged key count reads no further than the page.
    std::vector<std::uint8_t> bytes = good;
    byte_order::putLe32(&bytes[3072], 30000);
    writeFile(t.index(), bytes);
    DZobjMDXFile file(t.table.get(), "T", false, true, false, false);
    ASSERT_TRUE(file.Opened);
    file.TagAt(0)->Reload(reload_mode::noPositioning);
    // The count of 30000 is cut to 62, the most keys of 10 bytes that a page takes.
    EXPECT_EQ(file.TagAt(0)->Root->Count(), 62);
}

TEST(MdxFile, APageBeyondTheEndOfTheFileIsAnError) {
    Table t({"NAME;C;10;0"}, {"NAME"}, column({"B", "A"}));
    t.createIndex({{"NAME", "NAME"}});
    std::vector<std::uint8_t> bytes = readFile(t.index());
    byte_order::putLe32(&bytes[2048], 8192);  // the root 4 MB beyond the end
    writeFile(t.index(), bytes);
    {
        DZobjMDXFile file(t.table.get(), "T", true, false, false, false);
        // The root is read when it is first needed, so the file still opens and the error comes
        // with the search.
        ASSERT_TRUE(file.Opened);
        DZobjIndexTag& tag = *file.TagAt(0);
        const std::string message = errorOf([&] { tag.Find(*textKey("A")); });
        EXPECT_NE(message.find("2112"), std::string::npos) << message;
        // An insert has to read the root as well, and it must fail before it writes anything.
        EXPECT_NE(errorOf([&] { tag.InsertKey(*textKey("C", 3)); }).find("2112"), std::string::npos);
    }
    // Nothing was written where the root points.
    EXPECT_EQ(readFile(t.index()).size(), bytes.size());
}

TEST(MdxFile, PagesGoThroughTheTablesCipher) {
    const std::vector<std::string> names = {"DELTA", "ALPHA", "CHARLIE", "BRAVO", "ECHO"};
    Table plain({"NAME;C;20;0"}, {"NAME"}, column(names));
    plain.createIndex({{"NAME", "NAME"}});
    // The same rows with a password, so that the two index files differ by the cipher alone.
    Table secret({"NAME;C;20;0"}, {"NAME"}, column(names), "Key");
    secret.createIndex({{"NAME", "NAME"}});
    const std::vector<std::uint8_t> clear = readFile(plain.index());
    const std::vector<std::uint8_t> enciphered = readFile(secret.index());
    // Enciphering keeps the length, so the sizes must agree before the contents can be expected to
    // differ.
    ASSERT_EQ(enciphered.size(), clear.size());
    EXPECT_NE(enciphered, clear);
    DZobjMDXFile file(secret.table.get(), "T", false, true, false, false);
    ASSERT_TRUE(file.Opened);
    // Finding a key shows that pages read back through the table are deciphered before they are
    // searched.
    EXPECT_EQ(file.TagAt(0)->Find(*textKey("CHARLIE")), 3);
    EXPECT_EQ(walk(*file.TagAt(0)).size(), 5u);
}

TEST(MdxFile, KeysOfTheSortersLimitAreRefusedOnAnEmptyTableToo) {
    Table t({"NAME;C;250;0", "AGE;N;3;0"}, {"NAME"}, {});
    t.createIndex({{"AGE", "AGE"}});
    {
        DZobjMDXFile file(t.table.get(), "T", true, false, false, false);
        ASSERT_TRUE(file.Opened);
        // The key has 250 bytes. There is no record to sort, and the tag must be refused all the
        // same, before anything of it is stored.
        EXPECT_EQ(errorOf([&] { file.AddTag("LONG", "NAME", "", true, false); }),
                  "Sort key length greater than 240 bytes");
        EXPECT_EQ(file.TagCount(), 1);
    }
    // Records come, and the file is rebuilt.
    appendRows(*t.table, {"NAME", "AGE"}, {{"B", "2"}, {"A", "1"}});
    {
        // The two records were appended with no index listed in the table, so the index file does
        // not know them until Reindex reads the table.
        DZobjMDXFile file(t.table.get(), "T", true, false, false, false);
        ASSERT_TRUE(file.Opened);
        // "(none)" is what errorOf gives when nothing was thrown.
        EXPECT_EQ(errorOf([&] { file.Reindex(); }), "(none)");
    }
    DZobjMDXFile reopened(t.table.get(), "T", false, true, false, false);
    ASSERT_TRUE(reopened.Opened);
    ASSERT_EQ(reopened.TagCount(), 1);
    // Age 1 belongs to record 2, so that record comes first; the refused tag has left no trace in
    // the file.
    EXPECT_EQ(records(walk(*reopened.FindTag("AGE"))), (std::vector<std::int32_t>{2, 1}));
}
