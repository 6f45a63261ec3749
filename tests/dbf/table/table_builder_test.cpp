// The table builders: header, descriptors and memo file of each kind, and the field definitions
// they refuse.
#include "dbf/base/byte_order.h"
#include "dbf/table/table_builder.h"
#include "tests/dbf/table/table_test_support.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

using namespace table_test;

namespace {

// Descriptors are 32 bytes long and follow a 32-byte header start, so number counts from 1 and 0
// would give the header itself. The iterators are not checked: the file must hold at least 32 *
// number + 32 bytes.
std::vector<std::uint8_t> descriptor(const std::vector<std::uint8_t>& file, int number) {
    return std::vector<std::uint8_t>(file.begin() + 32 * number, file.begin() + 32 * number + 32);
}

TEST(TableBuilder, DBaseIvTableWithMemoFile) {
    TemporaryFolder folder;
    // The name goes in as lower case without an extension; the files that appear are EXAM.DBF and
    // EXAM.DBT.
    buildTable(BuilderKind::DBaseIV, folder.file("exam"), {"Name;C;50;0", "Sex;L;1;0", "Res;M;10;0"});
    const std::vector<std::uint8_t> table = readFile(folder.file("EXAM.DBF"));
    // 32 header bytes, three descriptors of 32 and the terminator make 129, and the end mark makes
    // 130. This has to be an ASSERT because the lines below index up to byte 129.
    ASSERT_EQ(table.size(), 130u);  // header length + the end-of-file byte
    EXPECT_EQ(table[0], 0x8B);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The year is stored without its century, so 2031 would be stored as 31. The day is left out
    // of the comparison.
    EXPECT_EQ(table[1], (local.tm_year + 1900) % 100);
    EXPECT_EQ(table[2], local.tm_mon + 1);
    EXPECT_EQ(byte_order::getLe32(&table[4]), 0u);
    EXPECT_EQ(byte_order::getLe16(&table[8]), 129);
    // One deletion flag byte plus the fields: 1 + 50 + 1 + 10.
    EXPECT_EQ(byte_order::getLe16(&table[10]), 62);
    EXPECT_EQ(table[128], 0x0D);
    EXPECT_EQ(table[129], 0x1A);
    const std::vector<std::uint8_t> name = descriptor(table, 1);
    // The explicit length 5 makes the zero byte part of the comparison, so the name must be
    // terminated as well as upper case.
    EXPECT_EQ(std::string(name.begin(), name.begin() + 5), std::string("NAME\0", 5));
    EXPECT_EQ(name[11], 'C');
    EXPECT_EQ(name[16], 50);

    const std::vector<std::uint8_t> memo = readFile(folder.file("EXAM.DBT"));
    // The whole memo header is compared, so each byte not set below must be zero, the rest of the
    // eight-byte name included. Bytes 20 and 21 are a word with its low byte first: 0x00, 0x02 is
    // 2 * 256.
    std::vector<std::uint8_t> expected(24, 0);
    expected[0] = 1;
    for (int i = 0; i < 4; ++i) expected[8 + i] = static_cast<std::uint8_t>("EXAM"[i]);
    expected[18] = 2;
    expected[19] = 1;
    expected[21] = 2;  // 512
    EXPECT_EQ(memo, expected);
}

TEST(TableBuilder, MemoFileOfEachKind) {
    TemporaryFolder folder;
    buildTable(BuilderKind::DBaseIII, folder.file("three.dbf"), {"Res;M;10;0"});
    const std::vector<std::uint8_t> three = readFile(folder.file("THREE.DBT"));
    // One block of 512 bytes and the end mark behind it; the dBase IV memo file above has neither
    // the padding nor the mark.
    ASSERT_EQ(three.size(), 513u);
    EXPECT_EQ(readFile(folder.file("THREE.DBF"))[0], 0x83);
    EXPECT_EQ(byte_order::getLe32(three.data()), 1u);
    EXPECT_EQ(std::string(three.begin() + 8, three.begin() + 16), std::string("THREE\0\0\0", 8));
    EXPECT_EQ(three[512], 0x1A);

    // A G field needs a memo file just as an M field does. The numbers in this one are stored high
    // byte first, unlike those of the table header.
    buildTable(BuilderKind::FoxPro, folder.file("fox.dbf"), {"Pic;G;10;0"});
    const std::vector<std::uint8_t> fox = readFile(folder.file("FOX.FPT"));
    ASSERT_EQ(fox.size(), 512u);
    EXPECT_EQ(readFile(folder.file("FOX.DBF"))[0], 0xF5);
    // The first free block is the one behind the 512 header bytes: 512 / 64 = 8, with the block
    // length of 64 checked below.
    EXPECT_EQ(byte_order::getBe32(fox.data()), 8u);
    EXPECT_EQ(byte_order::getBe16(fox.data() + 6), 64);
}

TEST(TableBuilder, PlainTableHasNoMemoFile) {
    TemporaryFolder folder;
    // Each kind is built over the same name, so a build must replace an existing table. A memo
    // file left by one of the three would still be there for the checks after the loop.
    for (BuilderKind kind : {BuilderKind::DBaseIII, BuilderKind::DBaseIV, BuilderKind::FoxPro}) {
        buildTable(kind, folder.file("plain.dbf"), {"Name;C;50;0", "Sex;L;1;0"});
        EXPECT_EQ(readFile(folder.file("PLAIN.DBF"))[0], 0x03);
    }
    EXPECT_FALSE(std::filesystem::exists(folder.file("PLAIN.DBT")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("PLAIN.FPT")));
}

TEST(TableBuilder, FieldSizesNamesAndTypes) {
    TemporaryFolder folder;
    // Each definition breaks a rule that the builder mends without an error: names become upper
    // case and are cut to 10 characters, D is forced to 8,0, L to 1,0 and a memo kind such as B to
    // 10,0.
    buildTable(BuilderKind::DBaseIII, folder.file("f"),
               {"Diagnosis;C;300;0", "born;d;10;2", "Flag;L;5;0", "LongFieldName;N;5;2", "Pic;B;4;4"});
    const std::vector<std::uint8_t> table = readFile(folder.file("F.DBF"));
    struct Expected {
        std::string name;
        char type;
        int length;
        int decimals;
    };
    // A C field keeps its length in two bytes, with the decimals byte as the high one: 300 = 1 *
    // 256 + 44.
    const std::vector<Expected> fields = {
        {"DIAGNOSIS", 'C', 44, 1}, {"BORN", 'D', 8, 0}, {"FLAG", 'L', 1, 0},
        {"LONGFIELDN", 'N', 5, 2}, {"PIC", 'B', 10, 0},
    };
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::vector<std::uint8_t> d = descriptor(table, static_cast<int>(i) + 1);
        // The name is read up to its zero byte. A ten-letter name fills bytes 0 to 9, so byte 10
        // must stay zero to end it.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.data())), fields[i].name);
        EXPECT_EQ(d[11], fields[i].type) << fields[i].name;
        EXPECT_EQ(d[16], fields[i].length) << fields[i].name;
        EXPECT_EQ(d[17], fields[i].decimals) << fields[i].name;
        EXPECT_EQ(d[10], 0) << fields[i].name;
    }
    // The record length counts the full 300 of the C field and the corrected sizes of the others,
    // after one byte for the deletion flag: 325.
    EXPECT_EQ(byte_order::getLe16(&table[10]), 1 + 300 + 8 + 1 + 5 + 10);
    EXPECT_EQ(table[0], 0x83);
}

TEST(TableBuilder, FreedBuilderCreatesItsTable) {
    TemporaryFolder folder;
    {
        // CreateTable is not called here: the end of the scope frees the builder, and that writes
        // the files.
        DZO_DB4Build builder(folder.file("late"));
        builder.AddField("Res", 'M', 10, 0);
    }
    // 32 + 32 + 1 header bytes and the end mark.
    EXPECT_EQ(readFile(folder.file("LATE.DBF")).size(), 66u);
    EXPECT_EQ(readFile(folder.file("LATE.DBT")).size(), 24u);
}

TEST(TableBuilder, RefusesFieldsThatDoNotFit) {
    TemporaryFolder folder;
    DZO_DBFBuild builder(folder.file("big"));
    // Lengths and decimals of N fields have one byte each, so 255 is the most they hold; a C
    // length has two bytes, so 65536 is one too many.
    EXPECT_NE(errorOf([&] { builder.AddField("Num", 'N', 300, 0); }), "(none)");
    EXPECT_NE(errorOf([&] { builder.AddField("Num", 'N', 10, 256); }), "(none)");
    EXPECT_NE(errorOf([&] { builder.AddField("Text", 'C', 65536, 0); }), "(none)");
    builder.AddField("Text", 'C', 65534, 0);
    // The record would be 65536 bytes long: one more than its two header bytes hold.
    EXPECT_EQ(errorOf([&] { builder.AddField("More", 'C', 1, 0); }),
              "dBase DBF file header invalid - " + folder.file("BIG.DBF") + "->More");
    // A refused field leaves the definition as it was: one field, and a record of 1 + 65534 bytes.
    EXPECT_EQ(builder.Count(), 1);
    EXPECT_EQ(builder.BuildRecordLength, 65535);
    // A field without a name is skipped without an error, and neither the count nor the record
    // length changes.
    builder.AddField("", 'C', 10, 0);
    EXPECT_EQ(builder.Count(), 1);
    // The builder stays usable after its refusals, and the largest record length reaches the file
    // whole.
    builder.CreateTable();
    EXPECT_EQ(byte_order::getLe16(&readFile(folder.file("BIG.DBF"))[10]), 65535);
}

}  // namespace
