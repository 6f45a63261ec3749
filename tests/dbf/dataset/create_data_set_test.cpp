// The table creator: field lines, refusals, overwriting, and the examination program's whole road
// from creating its dBASE IV table to reading a stored result memo back, checked by Perl XBase.
#include "dbf/dataset/create_data_set.h"
#include "platform/data/data_field.h"
#include "tests/dbf/dataset/data_set_test_support.h"
#include "tests/dbf/table/table_dump.h"
#include "tests/support/hex_text.h"
#include "tests/support/message_box_recorder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace data_set_test;
using table_test::errorOf;

namespace {

// Ties a table creator, set to dBASE IV, to a data set in a folder of its own. A test fills
// CreateFields and calls CreateTable, which checks the field lines, asks about an existing file,
// writes the table and leaves the data set open on it. Creating again therefore needs a Close
// first. Errors in the field list are thrown, while a user's refusal only gives false.
struct Creator {
    DataSetFolder folder;
    // Initialised from the folder, so the folder must stay declared above it.
    std::unique_ptr<TDozidorDataSet> table = folder.dataSet("React");
    TCreateDozidorDataSet creator;

    Creator() {
        // The creator gets a plain pointer and the unique_ptr stays the owner. The creator is
        // declared last and so is destroyed before the table.
        creator.DBFTable = table.get();
        creator.DBFType = TdzDBFTypes::DBaseIV;
    }
};

}  // namespace

TEST(TableCreator, ParsesFieldLines) {
    using Line = TCreateDozidorDataSet::FieldLine;
    struct Case {
        const char* line;
        bool valid;
        Line parsed;
    };
    // Overlong parts are cut, not refused: a name to ten characters, and decimals to three digits,
    // so 2345 becomes 234. Extra separators and blanks at the end are ignored, but all four parts
    // must be there, and the type must be exactly one character.
    const std::vector<Case> cases = {
        {"Name;C;50;0", true, {"Name", 'C', 50, 0}},
        {"Rate;N;6;2 ;; ", true, {"Rate", 'N', 6, 2}},
        {"LongerThanTen;C;5;0", true, {"LongerThan", 'C', 5, 0}},
        {"Val;N;10;2345", true, {"Val", 'N', 10, 234}},
        {"Name;C;50", false, {}},
        {"Name;C;50;", false, {}},
        {"Name;CC;50;0", false, {}},
        {"Name;;50;0", false, {}},
        {"Name;C;x;0", false, {}},
        {"Name;C;50;y", false, {}},
        {"", false, {}},
        {";C;10;0", false, {}},
    };
    for (const Case& c : cases) {
        const auto parsed = TCreateDozidorDataSet::ParseFieldLine(c.line);
        // Stops the test on a mismatch, because the lines below read the parsed value and need it
        // to exist.
        ASSERT_EQ(parsed.has_value(), c.valid) << c.line;
        if (!parsed) continue;
        EXPECT_EQ(parsed->name, c.parsed.name) << c.line;
        EXPECT_EQ(parsed->type, c.parsed.type) << c.line;
        EXPECT_EQ(parsed->length, c.parsed.length) << c.line;
        EXPECT_EQ(parsed->decimals, c.parsed.decimals) << c.line;
    }
}

TEST(TableCreator, RefusesBeforeWritingAnything) {
    Creator c;
    const std::string path = c.folder.file("REACT.DBF");
    struct Case {
        std::vector<std::string> lines;
        const char* why;
    };
    // Names are compared in capitals and after the cut to ten characters, so Examination1 and
    // Examination2 both become EXAMINATIO and collide.
    for (const Case& k : {Case{{}, "empty"}, Case{{"Name;C;10;0", "Age;C;3"}, "no decimals"},
                          Case{{"Name;C;10;0", "NAME;N;3;0"}, "same name in capitals"},
                          Case{{"Examination1;C;10;0", "Examination2;C;3;0"}, "same first ten characters"}}) {
        c.creator.CreateFields = k.lines;
        EXPECT_EQ(errorOf([&] { c.creator.CreateTable(); }), "Field list is invalid") << k.why;
        // The check runs before any file is made, so a refused list leaves no half-made table
        // behind.
        EXPECT_FALSE(std::filesystem::exists(path)) << k.why;
    }
    TCreateDozidorDataSet unassigned;
    EXPECT_EQ(errorOf([&] { unassigned.CreateTable(); }), "A table is not assigned to this object");

    c.creator.CreateFields = {"Name;C;10;0"};
    // Success leaves the table open, which is what makes the second call fail.
    ASSERT_TRUE(c.creator.CreateTable());
    EXPECT_EQ(errorOf([&] { c.creator.CreateTable(); }), "Cannot perform this operation on an open table");
}

TEST(TableCreator, AsksBeforeOverwritingTheFileTheBuilderWrites) {
    Creator c;
    c.creator.CreateFields = {"Name;C;10;0"};
    ASSERT_TRUE(c.creator.CreateTable());
    // The record makes the old file differ from a newly created one, so the later comparison of
    // bytes can show whether it was touched.
    c.table->AppendRecord({std::string("kept")});
    c.table->Close();
    const auto before = table_test::readFile(c.folder.file("REACT.DBF"));

    testing_support::MessageBoxRecorder boxes;
    // Sets the reply to the coming question. Cancel must give false without an exception, keep the
    // file byte for byte and leave the table closed.
    boxes.answers = {platform::mrCancel};
    c.creator.CreateFields = {"Other;C;5;0"};
    EXPECT_FALSE(c.creator.CreateTable());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Table exists.  Do you want to overwrite?");
    EXPECT_EQ(boxes.boxes[0].kind, platform::MessageKind::Warning);
    EXPECT_EQ(boxes.boxes[0].buttons, platform::MessageButtons::OkCancel);
    EXPECT_EQ(table_test::readFile(c.folder.file("REACT.DBF")), before);
    EXPECT_FALSE(c.table->Active());

    // With Ok the old table is replaced: the record is gone and the new field is there.
    boxes.answers = {platform::mrOk};
    EXPECT_TRUE(c.creator.CreateTable());
    EXPECT_EQ(c.table->RecordCount(), 0);
    EXPECT_NE(c.table->FindField("Other"), nullptr);
    c.table->Close();

    c.creator.AutoOverwrite = true;
    c.creator.CreateFields = {"Third;C;5;0"};
    EXPECT_TRUE(c.creator.CreateTable());
    // Still the two boxes from before: with AutoOverwrite the file is replaced without a question.
    EXPECT_EQ(boxes.boxes.size(), 2u);
    EXPECT_NE(c.table->FindField("Third"), nullptr);
}

TEST(TableCreator, EachKindGetsItsVersionAndMemoFile) {
    struct Case {
        TdzDBFTypes type;
        std::uint8_t version;
        const char* memo;
    };
    for (const Case& k :
         {Case{TdzDBFTypes::Clipper, 0x83, "REACT.DBT"}, Case{TdzDBFTypes::DBaseIII, 0x83, "REACT.DBT"},
          Case{TdzDBFTypes::DBaseIV, 0x8B, "REACT.DBT"}, Case{TdzDBFTypes::FoxPro2, 0xF5, "REACT.FPT"}}) {
        Creator c;
        // Replaces the dBASE IV setting made by the Creator constructor.
        c.creator.DBFType = k.type;
        c.creator.CreateFields = table_test::examinationFields();
        ASSERT_TRUE(c.creator.CreateTable());
        EXPECT_TRUE(c.table->Active());
        EXPECT_EQ(c.table->FieldCount(), 16);
        // The first byte of a DBF file holds its version. Clipper and dBASE III share 0x83, and
        // only FoxPro has its memos in an FPT file.
        EXPECT_EQ(table_test::readFile(c.folder.file("REACT.DBF"))[0], k.version);
        EXPECT_TRUE(std::filesystem::exists(c.folder.file(k.memo))) << k.memo;
    }
}

// What the examination programs do with their table: create it, append a record from a list of
// values, move to the last record, edit, store the result grid as a binary memo, post, close; later
// read the memo back.
TEST(TableCreator, ExaminationRecordRoadCheckedByAnIndependentReader) {
    Creator c;
    c.creator.CreateFields = table_test::examinationFields();
    ASSERT_TRUE(c.creator.CreateTable());
    TDozidorDataSet& table = *c.table;
    // Sixteen values for sixteen fields, matched by position. The closing empty Variant leaves
    // that field without a value.
    table.AppendRecord({ansi("Петров Иван Сергеевич"), std::string("45"), true, false, ansi("Глаукома"),
                        std::string("2026.12.26"), std::string("16:05:00"), false, true, std::int32_t(3),
                        std::int32_t(1), std::int32_t(5), std::int32_t(7), true, std::int32_t(2), Variant()});
    table.Last();
    table.Edit();
    table.FieldByName("Age").SetAsString("46");
    std::string grid(990, '\0');
    // Spreads many byte values over the grid, zero included. The next two lines replace the first
    // two bytes with control characters, so the memo must be kept by length and not by content.
    for (std::size_t i = 0; i < grid.size(); ++i) grid[i] = char((i * 37) ^ (i >> 3));
    grid[0] = 0x1A;
    grid[1] = 0x1F;
    std::int32_t size = 990;
    table.WriteMemo("Res", grid.data(), size);
    table.Post();
    // Closed first, so that the outside reader finds the finished files.
    table.Close();

    const std::string path = c.folder.file("REACT.DBF");
    const std::string dump = table_test::toolDump("xbase", path);
    // Two readers that agree could still both show a wrong value, so the dump is also searched for
    // the expected bytes: the name in the OEM code page, the grid exactly as it was given.
    EXPECT_EQ(dump, table_test::engineDump(path));
    EXPECT_NE(dump.find(testing_support::hexBytes(oem("Петров Иван Сергеевич"))), std::string::npos) << dump;
    EXPECT_NE(dump.find(testing_support::hexBytes(grid)), std::string::npos);

    table.Open();
    table.Last();
    EXPECT_EQ(table.FieldByName("Name").AsString(), ansi("Петров Иван Сергеевич"));
    EXPECT_EQ(table.FieldByName("Age").AsString(), "46");
    EXPECT_EQ(table.FieldByName("Ampl").AsInteger(), 7);
    std::string back(990, '\0');
    // Set again because ReadMemo takes the room from this variable and writes the number of bytes
    // read into it.
    size = 990;
    table.ReadMemo("Res", back.data(), size);
    EXPECT_EQ(size, 990);
    EXPECT_EQ(back, grid);
}
