// Expressions over a table: its field variables and the table functions, names that are unknown,
// and functions a formula callback defines.
#include "dbf/base/name_list.h"
#include "dbf/expr/exp_handler.h"
#include "dbf/expr/exp_nodes.h"
#include "dbf/table/field_layer.h"
#include "tests/dbf/expr/exp_test_link.h"
#include "tests/dbf/table/table_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace table_test;

namespace {

// A table whose formula callback knows MYFUNC: twice its first argument.
class CallbackTable : public DZO_dBaseFld {
public:
    using DZO_dBaseFld::DZO_dBaseFld;

    // Answers 0 for MYFUNC, whatever the request, and -1 for other names. Of the two requests the
    // tests see, FIND asks only whether the name is known, while PARSE also wants a value.
    std::int32_t FormulaCallback(std::string_view request, std::string_view name, TdzExpFunction* call,
                                 TdzFormulaArea& area, char& typeLetter, bool&) override {
        // Recorded before the name is checked, so a request for an unknown name would show up in
        // the list too.
        requests.push_back(std::string(request) + " " + std::string(name));
        if (name != "MYFUNC") return -1;
        if (request == "PARSE") {
            TdzExpValue argument;
            std::uint8_t type = 0;
            FetchArgument(*call, 0, argument, type, exp_type::number);
            const double twice = argument.number * 2;
            // The result goes back as the raw bytes of a double at the start of the area, and the
            // type letter N tells the caller to read it as a number.
            std::memcpy(area.data(), &twice, sizeof twice);
            typeLetter = 'N';
        }
        return 0;
    }

    std::vector<std::string> requests;
};

// Each test starts on a fresh table of twelve records, positioned on the last: Name12, age 12,
// born 19991231, Sex false because 12 is even.
class TableFunctions : public ::testing::Test {
protected:
    void SetUp() override {
        buildTable(BuilderKind::DBaseIV, folder_.file("t.dbf"),
                   {"Name;C;300;0", "Age;N;3;0", "Born;D;8;0", "Sex;L;1;0", "Res;M;10;0"});
        table_ = std::make_unique<CallbackTable>(folder_.file("T.DBF"), "", true, false);
        for (int i = 1; i <= 12; ++i) {
            table_->BlankRecord();
            table_->PutTextByName("Name", "Name" + std::to_string(i));
            table_->NumberPutByName("Age", i);
            table_->PutTextByName("Born", "19991231");
            table_->PutTextByName("Sex", i % 2 ? "T" : "F");
            table_->AppendRecord();
        }
        // The expected values in the tests are those of record 12, so the position is set
        // explicitly after the appends.
        table_->ReadRecord(12);
    }

    std::string outcome(std::string_view text) { return outcomeOf(table_->ExpressionLink.get(), text); }

    // Declared before the table so that it is destroyed after it: the table goes first, while its
    // folder still exists.
    TemporaryFolder folder_;
    std::unique_ptr<CallbackTable> table_;
};

TEST_F(TableFunctions, FieldsAndTableFunctions) {
    // Each pair is an expression and its outcome as "kind:value". The date is a Julian day number:
    // 2451545 is 1 January 2000, so 31 December 1999 gives 2451544.
    const std::vector<std::pair<std::string, std::string>> cases = {
        // clang-format off
        {"RECNO()", "number:12"},
        {"TRIM(NAME) + '!'", "text:Name12!"},
        {"AGE + 1", "number:13"},
        {"DTOS(BORN)", "text:19991231"},
        {"BORN", "date:2451544"},
        {"SEX", "boolean:.F."},
        {"DELETED()", "boolean:.F."},
        {"BOF()", "boolean:.F."},
        {"EOF()", "boolean:.F."},
        {"TYPE('name')", "text:C"},
        {"TYPE('BORN')", "text:D"},
        {"RES", "type 9"},  // a memo is a reference to its field, never its text
        {"LEN(NAME)", "number:300"},  // the standard LEN of the text
        // clang-format on
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(outcome(text), expected) << text;
    }
    table_->DeleteRecord();
    EXPECT_EQ(outcome("DELETED()"), "boolean:.T.");
    // Record 12 is the last, so the step to the next one runs off the end and sets EOF.
    table_->ReadRecord(positioning::next);
    EXPECT_EQ(outcome("EOF()"), "boolean:.T.");
}

TEST_F(TableFunctions, RecnoCarriesItsWidth) {
    table_->ExpressionLink->StrWidth = -1;
    // With a width of -1, STR pads to the width its argument brings along: seven characters for
    // RECNO, three for AGE, which is the declared length of that field.
    EXPECT_EQ(outcome("STR(RECNO())"), "text:     12");
    EXPECT_EQ(outcome("STR(AGE)"), "text: 12");
}

// Runs the table's own LEN directly, since LEN(NAME) in an expression reaches the standard one. It
// takes the field's name as text, not the field's value.
TEST_F(TableFunctions, LenOfTheTableGivesTheLengthByte) {
    TdzExpHandler handler(table_->ExpressionLink.get(), {});
    TdzUserDefFunction* len = table_->ExpressionLink->Functions.Find("LEN");
    ASSERT_NE(len, nullptr);
    std::vector<std::unique_ptr<TdzExpBaseObject>> arguments;
    arguments.push_back(std::make_unique<TdzExpTextLit>("name"));
    TdzExpFunction call(handler, *len, std::move(arguments));
    TdzExpValue result;
    std::uint8_t type = 0;
    EXPECT_TRUE(len->Execute(call, result, type));
    EXPECT_EQ(type, exp_type::number);
    // Only the low byte of the field length comes back: 300 - 256 = 44.
    EXPECT_EQ(result.number, 44);
    EXPECT_EQ(result.width, 0);
}

TEST_F(TableFunctions, UnknownNamesAndFields) {
    EXPECT_EQ(outcome("NOPE(1)"), "error:There is no function for NOPE");
    // This error leaves outcome() as an exception, hence errorOf; the unknown function above comes
    // back as an ordinary outcome text.
    EXPECT_EQ(errorOf([&] { outcome("TYPE('NOFIELD')"); }),
              "dBase field name is invalid - " + table_->FileName + "->NOFIELD");
}

void ignoreEngineError(std::int32_t, std::int32_t, const std::string&) {}

TEST_F(TableFunctions, ANonFieldGivesNeutralValuesWhenTheErrorHookComesBack) {
    // The hook is shared by the whole program, so both outcomes are collected first and the
    // raising hook is put back before anything is checked.
    EngineErrorHook = ignoreEngineError;
    const std::string type = outcome("TYPE('NOFIELD')");
    const std::string length = outcome("LEN(TYPE('NOFIELD'))");
    EngineErrorHook = RaiseEngineError;
    EXPECT_EQ(type, "text:");
    EXPECT_EQ(length, "number:0");
}

TEST_F(TableFunctions, CallbackFunctionsAreFoundOnce) {
    EXPECT_EQ(outcome("MYFUNC(AGE) + 1"), "number:25");
    EXPECT_EQ(outcome("myfunc(3)"), "number:6");
    // FIND is asked once although two expressions use the function, the second in lower case;
    // PARSE comes once per evaluation.
    EXPECT_EQ(table_->requests, (std::vector<std::string>{"FIND MYFUNC", "PARSE MYFUNC", "PARSE MYFUNC"}));
}

}  // namespace
