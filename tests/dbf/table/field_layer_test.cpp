// The field layer: values of each type put and read, the texts shown, lookups and type checks, and
// the Visual FoxPro binary forms.
#include "dbf/base/byte_order.h"
#include "dbf/table/field_layer.h"
#include "tests/dbf/table/table_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace table_test;

namespace {

// Gives each test a fresh dBASE IV table with no records, a folder of its own and a blanked
// current record. Tests put values into that record and read them back through raw(), mostly
// without writing it to the file. Field numbers follow the list in SetUp, from Name as 1 to Ole as
// 9.
class FieldLayer : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = folder_.file("exam.dbf");
        buildTable(BuilderKind::DBaseIV, path_,
                   {"Name;C;300;0", "Num;N;6;2", "Whole;N;4;0", "Flo;F;8;2", "Born;D;8;0", "Sex;L;1;0", "Res;M;10;0",
                    "Pic;B;10;0", "Ole;G;10;0"});
        table_ = std::make_unique<DZO_dBaseFld>(path_, "", true, false);
        table_->BlankRecord();
    }

    // The stored characters at full field width, padding included, so that the tests can check
    // alignment as well as value.
    std::string raw(const std::string& name) { return table_->StringGetByName(name); }

    TemporaryFolder folder_;
    std::string path_;
    std::unique_ptr<DZO_dBaseFld> table_;
};

TEST_F(FieldLayer, LongCharacterField) {
    const std::int32_t name = table_->FieldNumber("NAME");
    ASSERT_EQ(name, 1);
    // The length of a long C field is spread over two descriptor bytes, the low one at 16 and the
    // one normally used for decimals at 17: 44 + 1 * 256 = 300. Its decimals must therefore read
    // as 0, not 1.
    EXPECT_EQ(table_->FieldTable[0].bytes[16], 44);
    EXPECT_EQ(table_->FieldTable[0].bytes[17], 1);
    EXPECT_EQ(table_->FieldLength(name), 300);
    EXPECT_EQ(table_->FieldDecimals(name), 0);
    // Offsets count from the start of the record, whose byte 0 is the deletion mark. Name takes 1
    // to 300, so the second field starts at 301.
    EXPECT_EQ(table_->FieldOffset(2), 301);
    const std::string text(300, 'A');
    // 303 characters go into a field of 300: the surplus is cut without an error, unlike a number
    // that is too wide.
    table_->StringPut(name, text + "cut");
    EXPECT_EQ(table_->StringGet(name), text);
}

TEST_F(FieldLayer, NumberPutFormatsAndRefusesWhatDoesNotFit) {
    struct Case {
        const char* field;
        double value;
        std::string stored;
    };
    // Values are rounded to the field's decimals and set right-aligned: 0.125 with two decimals is
    // an exact half and gives 0.13, padded to six characters. 999.99 fills the six exactly. A memo
    // field takes a number too, as its block number in ten characters.
    const std::vector<Case> cases = {
        {"Num", 3.14159, "  3.14"}, {"Whole", 2.5, "   3"},    {"Whole", -2.5, "  -3"}, {"Num", 0.125, "  0.13"},
        {"Num", -0.125, " -0.13"},  {"Num", 999.99, "999.99"}, {"Whole", 0, "   0"},    {"Res", 12, "        12"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(table_->NumberPutByName(c.field, c.value)) << c.value;
        EXPECT_EQ(raw(c.field), c.stored) << c.value;
    }
    // Puts a known value back, because the cases above left another one in Num. The refused puts
    // that follow must leave these characters untouched.
    table_->NumberPutByName("Num", 3.14159);
    EXPECT_EQ(errorOf([&] { table_->NumberPutByName("Num", 123456.7); }),
              "Number too large to fit in field - NUM - 123456.70");
    EXPECT_EQ(raw("Num"), "  3.14");
    // No text holds a value that is not finite.
    for (const double value : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity()}) {
        // Only the start of the message is compared, since rfind with position 0 finds the text
        // nowhere but at the beginning. How the value itself is spelled is left open.
        EXPECT_EQ(errorOf([&] {
                      table_->NumberPutByName("Num", value);
                  }).rfind("Number too large to fit in field - NUM - ", 0),
                  0u);
        EXPECT_EQ(raw("Num"), "  3.14");
    }
    // This message repeats the name as the caller spelled it, while the one for a number too large
    // gives the field's own upper-case name.
    EXPECT_EQ(errorOf([&] { table_->NumberPutByName("Sex", 1); }), "dBase field is of incorrect type - Sex");
}

TEST_F(FieldLayer, NumberGetReadsPointDecimals) {
    table_->StringPutByName("Num", " 12.5");
    EXPECT_DOUBLE_EQ(table_->NumberGetByName("Num"), 12.5);
    table_->StringPutByName("Num", "");
    EXPECT_EQ(table_->NumberGetByName("Num"), 0);
    // StringPut does not check the text, so a comma gets into the field and only the numeric read
    // refuses it. The message quotes the stored text with its padding, three blanks before 1,5.
    table_->StringPutByName("Num", "1,5");
    EXPECT_EQ(errorOf([&] { table_->NumberGetByName("Num"); }),
              "dBase field is of incorrect type - Invalid number in field EXAM->NUM (   1,5)");
}

TEST_F(FieldLayer, PutTextByType) {
    // N and F fields differ here: N parses the text and formats it anew, so a comma is refused and
    // 7.5 becomes 7.50. F keeps the text as given and only aligns it, comma included.
    EXPECT_EQ(errorOf([&] { table_->PutTextByName("Num", "12,5"); }), "dBase field is of incorrect type - ");
    EXPECT_TRUE(table_->PutTextByName("Flo", "12,5"));
    EXPECT_EQ(raw("Flo"), "    12,5");
    EXPECT_TRUE(table_->PutTextByName("Num", "7.5  "));
    EXPECT_EQ(raw("Num"), "  7.50");
    EXPECT_TRUE(table_->PutTextByName("Num", ""));
    EXPECT_EQ(raw("Num"), "  0.00");

    // One character settles the value: Y, J and T in either case or a digit other than 0 give T,
    // while N, F, 0 and an empty text give F. Anything else, such as x, is an error and not F.
    const std::vector<std::pair<std::string, std::string>> logicals = {
        {"y", "T"}, {"J", "T"}, {"0", "F"}, {"7", "T"}, {"n", "F"}, {"", "F"}, {"False", "F"},
    };
    for (const auto& [text, stored] : logicals) {
        EXPECT_TRUE(table_->PutTextByName("Sex", text)) << text;
        EXPECT_EQ(raw("Sex"), stored) << text;
    }
    EXPECT_EQ(errorOf([&] { table_->PutTextByName("Sex", "x"); }), "dBase field is of incorrect type - SEX");

    EXPECT_TRUE(table_->PutTextByName("Born", "19991231"));
    EXPECT_EQ(raw("Born"), "19991231");
    // Dates are exchanged as Julian day numbers: 31 December 1999 is day 2451544.
    EXPECT_EQ(table_->DateGetByName("Born"), 2451544);
}

TEST_F(FieldLayer, LogicalAndDateValues) {
    // Reading is more lenient than putting text: a character that is not a yes, even the question
    // mark, reads as false without an error.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"T", true}, {"t", true}, {"Y", true}, {"j", true}, {"F", false}, {"?", false}, {" ", false}, {"", false},
    };
    for (const auto& [text, value] : cases) {
        table_->StringPutByName("Sex", text);
        EXPECT_EQ(table_->LogicGetByName("Sex"), value) << '"' << text << '"';
    }
    EXPECT_TRUE(table_->DatePutByName("Born", 2444240));
    EXPECT_EQ(raw("Born"), "19800101");
    // Zero stands for no date in both directions: it is stored as eight blanks, and blanks read
    // back as 0. A negative day is an error.
    EXPECT_TRUE(table_->DatePutByName("Born", 0));
    EXPECT_EQ(raw("Born"), "        ");
    EXPECT_EQ(table_->DateGetByName("Born"), 0);
    EXPECT_EQ(errorOf([&] { table_->DatePutByName("Born", -1); }), "dBase field is of incorrect type - ");
    // A put by number to a field of the wrong type answers false here instead of throwing.
    EXPECT_FALSE(table_->DatePut(table_->FieldNumber("Name"), 2444240));
    table_->StringPutByName("Born", "2020x1");
    EXPECT_EQ(errorOf([&] { table_->DateGetByName("Born"); }),
              "dBase field is of incorrect type - Invalid date in field EXAM->BORN (2020x1  )");
}

TEST_F(FieldLayer, DisplayTexts) {
    struct Case {
        const char* field;
        std::string stored;
        std::string shown;
    };
    // Memo kinds show a marker instead of their content: upper case when the field holds a block
    // number, lower case when it is blank or 0. An empty number shows as zero with the field's
    // decimals, and text loses the blanks on both sides.
    const std::vector<Case> cases = {
        {"Res", "        12", "---MEMO---"},
        {"Res", "          ", "---memo---"},
        {"Res", "         0", "---memo---"},
        {"Pic", "         3", "--BINARY--"},
        {"Pic", "", "--binary--"},
        {"Ole", "         5", "-GENERAL--"},
        {"Ole", "0", "-general--"},
        {"Num", "", "0.00"},
        {"Num", "  3.50", "3.50"},
        {"Whole", "", "0"},
        {"Sex", "y", "T"},
        {"Sex", "?", "F"},
        {"Name", "  Ivan  ", "Ivan"},
    };
    for (const Case& c : cases) {
        table_->StringPutByName(c.field, c.stored);
        EXPECT_EQ(table_->DisplayTextByName(c.field), c.shown) << c.field << " '" << c.stored << "'";
    }
}

TEST_F(FieldLayer, LookupAndTypeChecks) {
    EXPECT_NE(table_->FindField("name"), nullptr);
    EXPECT_NE(table_->FindField("NAME   "), nullptr);
    // FieldNumber answers 0 for an unknown name, whereas FindField and the calls by name throw.
    // Code that only asks whether a field exists should use FieldNumber.
    EXPECT_EQ(table_->FieldNumber("nothing"), 0);
    EXPECT_EQ(errorOf([&] { table_->FindField("nothing"); }),
              "dBase field name is invalid - " + table_->FileName + "->nothing");
    EXPECT_EQ(errorOf([&] { table_->DisplayTextByName("nothing"); }),
              "dBase field name is invalid - " + table_->FileName + "->nothing");
    EXPECT_EQ(errorOf([&] { table_->LogicGetByName("Name"); }), "dBase field is of incorrect type - Name");
    // Number reads also take memo block fields.
    EXPECT_EQ(errorOf([&] { table_->NumberGetByName("Res"); }), "(none)");
    // Numbers outside the field range answer neutral values.
    EXPECT_EQ(table_->StringGet(0), "");
    EXPECT_EQ(table_->FieldType(99), '\0');
    EXPECT_FALSE(table_->NumberPut(99, 1));
}

TEST_F(FieldLayer, LookupsOfAnySpellingInAnyOrder) {
    // Each lookup after others of the same and of other spellings, blanks behind and letter case.
    const std::vector<std::pair<std::string, std::int32_t>> lookups = {
        {"Sex", 6},  {"name", 1},    {"NAME  ", 1}, {"Name", 1}, {"sex", 6},  {"Born", 5}, {"Num", 2},
        {"num", 2},  {"Nothing", 0}, {"Whole", 3},  {"Sex", 6},  {"", 0},     {"  ", 0},   {"Nu", 0},
        {"Numb", 0}, {"OLE", 9},     {"ole ", 9},   {"Num", 2},  {"nAmE", 1}, {"Ole", 9},  {"Name", 1},
    };
    for (const auto& [name, number] : lookups) {
        EXPECT_EQ(table_->FieldNumber(name), number) << "'" << name << "'";
        // FindField throws for a name that does not exist, so it is asked only where a number is
        // expected. Nu and Numb make sure that neither a shorter nor a longer name matches Num.
        const FieldDescriptor* field = number == 0 ? nullptr : table_->FindField(name);
        EXPECT_EQ(field == nullptr ? 0 : field->number(), number) << "'" << name << "'";
    }
}

TEST(FieldLookup, FirstOfTwoFieldsOfOneNameAndCyrillicLettersOfEitherCase) {
    TemporaryFolder folder;
    const std::string path = folder.file("twice.dbf");
    // "ИМЯ" in code page 1251, and a second field that damage names like the first.
    buildTable(BuilderKind::DBaseIII, path, {"\xC8\xCC\xDF;C;5;0", "AA;C;5;0", "AB;C;5;0"});
    std::vector<std::uint8_t> file = readFile(folder.file("TWICE.DBF"));
    // Descriptors of 32 bytes follow a header of 32, so this is the second letter of the third
    // field's name, byte 97. AB turns into AA; after that AA must find field 2, and AB nothing.
    file[32 + 2 * 32 + 1] = 'A';
    writeFile(folder.file("TWICE.DBF"), file);
    DZO_dBaseFld table(path, "", false, false);
    const std::vector<std::pair<std::string, std::int32_t>> lookups = {
        {"aa", 2}, {"AB", 0}, {"AA", 2}, {"ab", 0}, {"aA", 2}, {"\xE8\xEC\xFF", 1}, {"\xC8\xEC\xDF", 1}, {"aa", 2},
    };
    for (const auto& [name, number] : lookups) EXPECT_EQ(table.FieldNumber(name), number) << name;
}

TEST_F(FieldLayer, BlankRecordShowsFormattedZeros) {
    table_->StringPutByName("Name", "x");
    table_->BlankRecord();
    EXPECT_EQ(raw("Num"), "  0.00");
    EXPECT_EQ(raw("Flo"), "    0.00");
    EXPECT_EQ(raw("Name"), std::string(300, ' '));
    EXPECT_EQ(raw("Res"), std::string(10, ' '));
    // Byte 0 is the deletion mark, and a blank means the record is not deleted.
    EXPECT_EQ(table_->RecordBuffer[0], ' ');
    // Blanking marks all fields as changed, even those whose content stayed the same. Once the
    // record is appended and read back, no mark may remain.
    EXPECT_TRUE(
        std::all_of(table_->FieldChanged.begin(), table_->FieldChanged.end(), [](std::uint8_t m) { return m == 1; }));
    table_->AppendRecord();
    table_->ReadRecord(1);
    EXPECT_TRUE(
        std::none_of(table_->FieldChanged.begin(), table_->FieldChanged.end(), [](std::uint8_t m) { return m == 1; }));
}

TEST_F(FieldLayer, FillFromVariantLeavesTheOwnRecord) {
    table_->StringPutByName("Name", "own");
    // The key buffer is laid out like a record, with the deletion byte first and each field at its
    // usual offset. Name starts at 1 and Whole at 301 + 6 = 307; the missing value for Whole
    // becomes a formatted zero.
    std::vector<std::uint8_t> key(static_cast<std::size_t>(table_->RecordLength) + 1, 0);
    table_->FillFromVariant(key.data(), "Name; Whole", {std::string("Key"), std::nullopt});
    // After the call the table must work on its own buffer, or later puts would land in the
    // caller's key.
    EXPECT_EQ(table_->RecordBuffer, table_->OwnRecordBuffer);
    EXPECT_EQ(std::string(key.begin() + 1, key.begin() + 4), "Key");
    EXPECT_EQ(std::string(key.begin() + 301 + 6, key.begin() + 301 + 10), "   0");
    EXPECT_EQ(raw("Name").substr(0, 3), "own");
}

// A Visual FoxPro table, written by hand: its binary field forms.
TEST(VisualFoxFields, BinaryForms) {
    TemporaryFolder folder;
    const std::string path = folder.file("vfp.dbf");
    const std::vector<std::pair<std::string, char>> fields = {
        {"WHEN", 'T'}, {"PRICE", 'Y'}, {"CNT", 'I'}, {"AMOUNT", 'B'}};
    const std::vector<int> lengths = {8, 8, 4, 8};
    // Header, four descriptors, the terminator and the 263 bytes that Visual FoxPro keeps behind
    // it: 424 bytes in all.
    const int headerLength = 32 + 32 * 4 + 1 + 263;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(headerLength), 0);
    bytes[0] = 0x30;
    byte_order::putLe16(&bytes[8], static_cast<std::uint16_t>(headerLength));
    // The deletion byte and the four fields make 29 bytes. In the record WHEN starts at 1, PRICE
    // at 9, CNT at 17 and AMOUNT at 21, the offsets used below.
    byte_order::putLe16(&bytes[10], 1 + 8 + 8 + 4 + 8);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::uint8_t* d = &bytes[32 + 32 * i];
        std::copy(fields[i].first.begin(), fields[i].first.end(), d);
        d[11] = static_cast<std::uint8_t>(fields[i].second);
        d[16] = static_cast<std::uint8_t>(lengths[i]);
    }
    bytes[32 + 32 * 4] = 0x0D;
    bytes.push_back(0x1A);
    writeFile(path, bytes);

    DZO_dBaseFld table(path, "", true, false);
    ASSERT_EQ(table.FieldCount, 4);
    table.BlankRecord();
    const std::uint8_t* record = table.RecordBuffer;
    // Blanked binary fields hold zeros, not blanks.
    EXPECT_EQ(byte_order::getLe32(record + 1), 1721425u);
    EXPECT_EQ(byte_order::getLe64(record + 9), 0u);

    EXPECT_TRUE(table.NumberPut(1, 86400000));
    EXPECT_EQ(byte_order::getLe32(record + 1), 1721426u);
    EXPECT_EQ(byte_order::getLe32(record + 5), 0u);
    EXPECT_EQ(table.NumberGet(1), 86400000);
    // Eight blanks in a T field are not taken as a number but read as day 2415019, which is 30
    // December 1899.
    std::fill_n(table.RecordBuffer + 1, 8, ' ');
    EXPECT_EQ(table.NumberGet(1), (2415019.0 - 1721425.0) * 86400000.0);

    // Currency is rounded to the nearest ten-thousandth.
    EXPECT_TRUE(table.NumberPut(2, 2.71828));
    EXPECT_EQ(static_cast<std::int64_t>(byte_order::getLe64(record + 9)), 27183);
    EXPECT_DOUBLE_EQ(table.NumberGet(2), 2.7183);
    EXPECT_TRUE(table.NumberPut(2, -1.00006));
    EXPECT_EQ(static_cast<std::int64_t>(byte_order::getLe64(record + 9)), -10001);
    // 1/32 is an exact half of a ten-thousandth: away from zero, not to the even neighbour.
    for (const double half : {0.03125, -0.03125}) {
        EXPECT_TRUE(table.NumberPut(2, half));
        EXPECT_EQ(static_cast<std::int64_t>(byte_order::getLe64(record + 9)), half > 0 ? 313 : -313);
    }

    EXPECT_TRUE(table.NumberPut(3, -7.9));
    EXPECT_EQ(static_cast<std::int32_t>(byte_order::getLe32(record + 17)), -7);
    EXPECT_EQ(table.NumberGet(3), -7);
    EXPECT_NE(errorOf([&] { table.NumberPut(3, 1e12); }), "(none)");

    // In a Visual FoxPro table type B is an eight-byte double, not the binary memo it is in the
    // dBASE IV table above.
    EXPECT_TRUE(table.NumberPut(4, 3.25));
    EXPECT_EQ(byte_order::getLeDouble(record + 21), 3.25);
    EXPECT_EQ(table.NumberGet(4), 3.25);
}

}  // namespace
