// Field objects over the in-memory data set: conversions, null values, code pages, text events,
// validation, persistent, calculated and lookup fields, memo fields through blob streams.
#include "platform/codepage.h"
#include "tests/platform/data/memory_data_set.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

using ::testing::ElementsAre;

namespace {

// Exercises field objects over an in-memory data set, from text conversion to memo streams. The
// fixture stores three records, opens the set and enters edit mode, so a test can write to the
// first record at once; after Post it must call Edit again before the next write. Refusals are
// compared as message texts through failureOf. Tests of persistent, calculated and lookup fields
// build their own data sets, because those fields are declared before Open binds them.
struct Fields : ::testing::Test {
    MemoryDataSet people{peopleSchema()};
    void SetUp() override {
        addPeople(people, 3);
        people.Open();
        people.Edit();
    }
    TField& fieldNamed(const char* name) { return people.FieldByName(name); }
};

// Only EDatabaseError is turned into text; an exception of another type escapes and fails the
// test. An action that succeeds returns a text unlike any expected message, so a missing refusal
// shows up in the comparison.
std::string failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const EDatabaseError& error) {
        return error.what();
    }
    return "no error";
}

}  // namespace

TEST_F(Fields, TextsConvertByFieldType) {
    // The NAME field holds 20 characters, so the 22-character text loses its last two. Blanks are
    // kept in strings but trimmed around integers, and a decimal comma is read back as a point.
    struct Case {
        const char* field;
        std::string written, read;
    } cases[] = {
        {"NAME", "  padded", "  padded"},
        {"NAME", "cut after twenty chars", "cut after twenty cha"},
        {"AGE", " 42 ", "42"},
        {"AGE", "-32768", "-32768"},
        {"COUNT", "2147483647", "2147483647"},
        {"SEX", "t", "True"},
        {"SEX", "FALSE", "False"},
        {"RATE", "2,5", "2.5"},
        {"RATE", "-0.125", "-0.125"},
        {"BORN", "05.03.2024", "05.03.2024"},
        {"BORN", "29.02.2000", "29.02.2000"},
        {"AGE", "", ""},
        {"BORN", "", ""},
    };
    for (const auto& c : cases) {
        fieldNamed(c.field).SetAsString(c.written);
        EXPECT_EQ(fieldNamed(c.field).AsString(), c.read) << c.field << " <- " << c.written;
        // Writing an empty text makes the field null. The empty cases follow filled ones for the
        // same fields, so they show a value being removed and not one that was never there.
        EXPECT_EQ(fieldNamed(c.field).IsNull(), c.read.empty()) << c.field;
    }
}

TEST_F(Fields, BadTextsAreRefusedAndLeaveTheValue) {
    // AGE ends at 32767 and COUNT at 2147483647, so 40000 and 3000000000 are well-formed numbers
    // that do not fit. The day and month 257 guard against narrowing to a byte: 257 - 256 = 1
    // would pass as a valid date.
    struct Case {
        const char* field;
        std::string written, message;
    } cases[] = {
        {"AGE", "abc", "'abc' is not a valid integer value"},
        {"AGE", "40000", "'40000' is outside the range of the field"},
        {"COUNT", "3000000000", "'3000000000' is outside the range of the field"},
        {"RATE", "1.2.3", "'1.2.3' is not a valid floating point value"},
        {"SEX", "yes", "'yes' is not a valid boolean value"},
        {"BORN", "31.02.2024", "'31.02.2024' is not a valid date"},
        {"BORN", "2024-01-01", "'2024-01-01' is not a valid date"},
        {"BORN", "257.01.2024", "'257.01.2024' is not a valid date"},
        {"BORN", "01.257.2024", "'01.257.2024' is not a valid date"},
    };
    for (const auto& c : cases) {
        // The value is read before each attempt, because a refused text must leave the field as it
        // was.
        const std::string before = fieldNamed(c.field).AsString();
        EXPECT_EQ(failureOf([&] { fieldNamed(c.field).SetAsString(c.written); }), c.message) << c.field;
        EXPECT_EQ(fieldNamed(c.field).AsString(), before) << c.field;
    }
    EXPECT_EQ(failureOf([&] { fieldNamed("AGE").SetAsInteger(70000); }), "'70000' is outside the range of the field");
    // Reading through an unsuitable type is refused as well, not only writing.
    EXPECT_EQ(failureOf([&] { fieldNamed("SEX").AsDateTime(); }), "Cannot access field 'SEX' as type DateTime");
}

TEST_F(Fields, ValuesAndClear) {
    fieldNamed("AGE").SetValue(7);
    fieldNamed("RATE").SetValue(0.5);
    fieldNamed("SEX").SetValue(false);
    fieldNamed("NAME").SetValue(std::string("V"));
    EXPECT_EQ(fieldNamed("AGE").Value(), Variant(std::int32_t(7)));
    EXPECT_EQ(fieldNamed("RATE").AsInteger(), 0);  // 0.5 rounds to the even neighbour
    EXPECT_EQ(fieldNamed("AGE").AsFloat(), 7.0);
    EXPECT_EQ(fieldNamed("SEX").Value(), Variant(false));
    EXPECT_EQ(fieldNamed("NAME").Value(), Variant(std::string("V")));
    for (const char* name : {"NAME", "AGE", "COUNT", "SEX", "RATE", "BORN"}) {
        fieldNamed(name).Clear();
        EXPECT_TRUE(fieldNamed(name).IsNull()) << name;
        EXPECT_TRUE(VarIsNull(fieldNamed(name).Value())) << name;
    }
    // An empty Variant sets the field to null, and a null integer reads as 0 without an error.
    fieldNamed("AGE").SetValue(Variant{});
    EXPECT_EQ(fieldNamed("AGE").AsInteger(), 0);
}

// The native date is the day number from 1 January of the year 1; TDateTime counts from 30.12.1899.
TEST_F(Fields, DatesTravelAsDayNumbers) {
    // 30.12.1899 is day 0 for TDateTime and day 693594 in storage, so the two differ by that
    // constant: 1 March 2000 is 36586 in TDateTime, and 36586 + 693594 = 730180.
    struct Case {
        int y, m, d;
        std::int32_t days;
    } cases[] = {{1899, 12, 30, 693594}, {1, 1, 1, 1}, {2000, 3, 1, 730180}, {9999, 12, 31, 3652059}};
    for (const auto& c : cases) {
        TDateTime date = 0;
        ASSERT_TRUE(TryEncodeDate(c.y, c.m, c.d, date));
        fieldNamed("BORN").SetAsDateTime(date);
        // The bytes are read from the stored record, which receives the edited value only on Post.
        people.Post();
        std::int32_t stored = 0;
        std::memcpy(&stored, people.storedBytes(0, "BORN").data(), 4);
        EXPECT_EQ(stored, c.days) << c.y;
        EXPECT_EQ(fieldNamed("BORN").AsDateTime(), date);
        // Post ended the edit, so the next case needs a new one before it can write.
        people.Edit();
    }
    TDateTime date = 0;
    // 2023 is not a leap year, and the calendar starts at year 1.
    EXPECT_FALSE(TryEncodeDate(2023, 2, 29, date));
    EXPECT_FALSE(TryEncodeDate(0, 1, 1, date));
}

TEST(DateTimeField, TextShowsTheTimeOfDay) {
    MemoryDataSet stamps{{{"AT", ftDateTime}}};
    stamps.Open();
    stamps.Append();
    stamps.FieldByName("AT").SetAsString("31.12.2023 23:59:58");
    EXPECT_EQ(stamps.FieldByName("AT").AsString(), "31.12.2023 23:59:58");
    TDateTime day = 0;
    TryEncodeDate(2023, 12, 31, day);
    // 23:59:58 is two seconds short of a full day, that is 86398 of 86400 seconds, added to the
    // day as a fraction. The tolerance of 1e-9 day is under a tenth of a millisecond.
    EXPECT_NEAR(stamps.FieldByName("AT").AsDateTime(), day + (86400 - 2) / 86400.0, 1e-9);
    // Hour 24 is refused and not carried over to the next day.
    EXPECT_EQ(failureOf([&] { stamps.FieldByName("AT").SetAsString("31.12.2023 24:00:00"); }),
              "'31.12.2023 24:00:00' is not a valid date");
}

// Strings are held in the table's code page and read back in the data set's.
TEST_F(Fields, TextIsTranslatedToTheTableCodePageAndBack) {
    const std::string ansi = platform::utf8ToCp1251("Иванов Ёж №5");
    fieldNamed("NAME").SetAsString(ansi);
    people.Post();
    // Only the length of the text is compared, so whatever follows it in the stored field does not
    // matter.
    EXPECT_EQ(people.storedBytes(0, "NAME").substr(0, ansi.size()), platform::ansiToOem(ansi));
    EXPECT_EQ(fieldNamed("NAME").AsString(), ansi);
    // With translation off the same stored bytes come back untouched, which shows that the
    // conversion happens on reading and did not alter the record.
    fieldNamed("NAME").Transliterate = false;
    EXPECT_EQ(fieldNamed("NAME").AsString(), platform::ansiToOem(ansi));
}

TEST_F(Fields, GetTextEventShapesWhatControlsShow) {
    // The flag tells the two callers apart: DisplayText passes true and gets the wording for show,
    // Text passes false and gets the plain value.
    fieldNamed("SEX").OnGetText = [](TField& field, std::string& text, bool displayText) {
        text = displayText ? (field.AsBoolean() ? "Male" : "Female") : field.AsString();
    };
    fieldNamed("SEX").SetAsBoolean(true);
    EXPECT_EQ(fieldNamed("SEX").DisplayText(), "Male");
    EXPECT_EQ(fieldNamed("SEX").Text(), "True");
    // The handler replaces the default storing, so it has to write the value itself. It uses
    // SetAsString, which does not come back to this event; calling SetText here would.
    fieldNamed("NAME").OnSetText = [](TField& field, const std::string& text) { field.SetAsString("<" + text + ">"); };
    fieldNamed("NAME").SetText("x");
    EXPECT_EQ(fieldNamed("NAME").AsString(), "<x>");
}

TEST_F(Fields, ValidateSeesTheProposedValueAndMayRefuseIt) {
    std::vector<int> seen;
    fieldNamed("AGE").OnValidate = [&](TField& field) {
        // During validation the field reads as the proposed value, so -1 is seen here although it
        // is never kept. The exception stops the write and 50 remains.
        seen.push_back(field.AsInteger());
        if (field.AsInteger() < 0) DatabaseError("Age below zero");
    };
    fieldNamed("AGE").SetAsInteger(50);
    EXPECT_EQ(failureOf([&] { fieldNamed("AGE").SetAsInteger(-1); }), "Age below zero");
    EXPECT_EQ(fieldNamed("AGE").AsInteger(), 50);
    EXPECT_THAT(seen, ElementsAre(50, -1));
}

TEST_F(Fields, OnChangeAndReadOnlyFields) {
    int changes = 0;
    fieldNamed("COUNT").OnChange = [&](TField&) { ++changes; };
    fieldNamed("COUNT").SetAsInteger(1);
    fieldNamed("COUNT").Clear();
    // Clearing a field counts as a change, so one write and one Clear make two.
    EXPECT_EQ(changes, 2);
    fieldNamed("COUNT").ReadOnly = true;
    EXPECT_FALSE(fieldNamed("COUNT").CanModify());
    EXPECT_EQ(failureOf([&] { fieldNamed("COUNT").SetAsInteger(5); }), "Field 'COUNT' cannot be modified");
    // Messages name the field by its display label once one is set, and by its field name until
    // then.
    fieldNamed("COUNT").DisplayLabel = "Count";
    EXPECT_EQ(failureOf([&] { fieldNamed("COUNT").SetAsInteger(5); }), "Field 'Count' cannot be modified");
}

TEST(PersistentFields, BindToTheDefinitionsByName) {
    MemoryDataSet people{peopleSchema()};
    addPeople(people, 2);
    // The fields are added in another order and letter case than the definitions. Binding goes by
    // name regardless of case, so age still gets number 2 and NAME number 1.
    auto& age = people.AddField<TSmallintField>("age");
    auto& name = people.AddField<TStringField>("NAME", 20);
    people.Open();
    // Once fields have been declared, opening creates none for the other definitions.
    EXPECT_EQ(people.FieldCount(), 2);
    EXPECT_EQ(age.FieldNo(), 2);
    EXPECT_EQ(name.FieldNo(), 1);
    EXPECT_EQ(name.AsString(), "P01");
    EXPECT_EQ(&people.FieldByName("Age"), &age);
    // Names are separated by semicolons, blanks around them are skipped, and the result follows
    // the order of the list, not that of the fields.
    EXPECT_EQ(people.GetFieldList("name; AGE"), (std::vector<TField*>{&name, &age}));
    EXPECT_EQ(failureOf([&] { people.FieldByName("MISSING"); }), "Field 'MISSING' not found");
    people.Close();
    EXPECT_EQ(people.FieldCount(), 2);  // persistent fields stay

    struct Case {
        std::function<void(MemoryDataSet&)> add;
        std::string message;
    } cases[] = {
        {[](MemoryDataSet& d) { d.AddField<TIntegerField>("AGE"); }, "Type mismatch for field 'AGE'"},
        {[](MemoryDataSet& d) { d.AddField<TStringField>("NAME", 10); }, "Size mismatch for field 'NAME'"},
        {[](MemoryDataSet& d) { d.AddField<TStringField>("GHOST", 10); }, "Field 'GHOST' not found"},
    };
    for (const auto& c : cases) {
        MemoryDataSet table{peopleSchema()};
        // Adding the field must succeed, as this call stands outside failureOf; the mismatch is
        // found only when Open binds it to a definition.
        c.add(table);
        EXPECT_EQ(failureOf([&] { table.Open(); }), c.message);
        // A failed Open must leave the data set closed.
        EXPECT_EQ(table.State(), dsInactive);
    }
    // A duplicate, by contrast, is refused as soon as it is added, and the comparison ignores
    // case.
    EXPECT_EQ(failureOf([&] { people.AddField<TStringField>("name", 20); }), "Duplicate field name 'name'");
}

// Calculated fields live after the record image, each as a presence byte and its native value.
TEST(CalculatedFields, AreComputedForEveryFetchedRecordAndOnChange) {
    MemoryDataSet people{peopleSchema()};
    addPeople(people, 3);
    auto& name = people.AddField<TStringField>("NAME", 20);
    auto& age = people.AddField<TSmallintField>("AGE");
    auto& label = people.AddField<TStringField>("LABEL", 30);
    // The kind has to be set before Open: LABEL has no definition, and as an ordinary data field
    // it would be refused as not found.
    label.FieldKind = fkCalculated;
    auto& twice = people.AddField<TIntegerField>("TWICE");
    twice.FieldKind = fkCalculated;
    std::vector<TDataSetState> states;
    people.OnCalcFields = [&](TDataSet& d) {
        states.push_back(d.State());
        label.SetAsString(name.AsString() + "!");
        twice.SetAsInteger(age.AsInteger() * 2);
    };
    people.Open();
    // LABEL takes 1 presence byte, 30 characters and a terminator, 32 in all; TWICE takes 1 + 4.
    // That makes 37 bytes and puts TWICE at offset 32.
    EXPECT_EQ(people.calcFieldsBytes(), (1 + 31) + (1 + 4));
    EXPECT_EQ(label.Offset(), 0);
    EXPECT_EQ(twice.Offset(), 32);
    EXPECT_EQ(label.FieldNo(), -1);
    EXPECT_FALSE(label.CanModify());
    std::vector<std::string> labels;
    for (; !people.Eof(); people.Next()) labels.push_back(label.AsString() + "=" + twice.AsString());
    EXPECT_THAT(labels, ElementsAre("P01!=42", "P02!=44", "P03!=46"));
    // The handler runs only in the calculating state, which lets it write fields that report
    // CanModify as false to others.
    EXPECT_TRUE(std::all_of(states.begin(), states.end(), [](TDataSetState s) { return s == dsCalcFields; }));

    people.Edit();
    age.SetAsInteger(10);
    // Setting a data field runs the calculation at once while AutoCalcFields is on. With it off,
    // the 11 written next leaves the old 20 in place until the record is fetched again.
    EXPECT_EQ(twice.AsInteger(), 20);
    people.AutoCalcFields = false;
    age.SetAsInteger(11);
    EXPECT_EQ(twice.AsInteger(), 20);
    people.Post();
    EXPECT_EQ(twice.AsInteger(), 22);  // the fetch after the post computes again
}

TEST(LookupFields, ShowTheMatchingRecordOfAnotherDataSet) {
    MemoryDataSet kinds{{{"CODE", ftInteger}, {"TITLE", ftString, 12}}};
    kinds.addStored({"1", "first"});
    kinds.addStored({"2", "second"});
    MemoryDataSet items{{{"NAME", ftString, 8}, {"KIND", ftInteger}}};
    items.addStored({"a", "2"});
    items.addStored({"b", "3"});
    items.AddField<TStringField>("NAME", 8);
    items.AddField<TIntegerField>("KIND");
    auto& title = items.AddField<TStringField>("KINDTITLE", 12);
    title.FieldKind = fkLookup;
    title.LookupDataSet = &kinds;
    // The value of KIND is searched for in CODE and TITLE of the match is shown. Record a has kind
    // 2 and gives second; record b has kind 3, which no stored kind matches, so the field is null.
    title.KeyFields = "KIND";
    title.LookupKeyFields = "CODE";
    title.LookupResultField = "TITLE";
    kinds.Open();
    items.Open();
    EXPECT_EQ(title.AsString(), "second");
    items.Next();
    EXPECT_TRUE(title.IsNull());
}

TEST(MemoFields, ContentsGoThroughTheBlobStream) {
    MemoryDataSet people{peopleSchema()};
    addPeople(people, 2);
    people.Open();
    TField& note = people.FieldByName("NOTE");
    EXPECT_TRUE(note.IsNull());
    // The case of the marker tells the states apart: lower case for a null memo, upper case once
    // it has contents.
    EXPECT_EQ(note.DisplayText(), "(memo)");
    EXPECT_EQ(note.AsString(), "");
    // The data set is still browsing, so the write is refused before the memo is touched.
    EXPECT_EQ(failureOf([&] { note.SetAsString("x"); }), "Dataset not in edit or insert mode");

    const std::string ansi = platform::utf8ToCp1251("Диагноз: норма");
    people.Edit();
    note.SetAsString(ansi);
    EXPECT_TRUE(note.Modified);
    people.Post();
    // The memo is stored in the table's code page and translated back on reading, like a string
    // field.
    EXPECT_EQ(people.memos.back(), platform::ansiToOem(ansi));
    EXPECT_EQ(note.AsString(), ansi);
    EXPECT_EQ(note.DisplayText(), "(MEMO)");
    EXPECT_EQ(note.Value(), Variant(ansi));

    MemoryDataSet blobs{{{"DATA", ftBlob}}};
    blobs.Open();
    blobs.Append();
    // The length is given because the first byte is zero, where a plain C string would end.
    const std::string bytes("\x00\xff\x80", 3);
    blobs.FieldByName("DATA").SetAsString(bytes);
    blobs.Post();
    // Blob bytes must come back exactly as written, with no code page translation, which would
    // alter the values above 0x7F.
    EXPECT_EQ(blobs.FieldByName("DATA").AsString(), bytes);
    EXPECT_EQ(blobs.FieldByName("DATA").DisplayText(), "(BLOB)");
}
