// What a caller sees of the engine's errors: the class and message of a numbered error, raised
// directly or through the hook, and the fixed texts as the engine parts raise them.
#include "dbf/base/engine_errors.h"
#include "dbf/base/key_sort.h"
#include "dbf/base/variant.h"
#include "dbf/dataset/dozidor_data_set.h"
#include "dbf/expr/exp_handler.h"
#include "dbf/table/field_layer.h"
#include "platform/data/data_error.h"
#include "platform/data/data_source.h"
#include "tests/dbf/dataset/data_set_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using table_test::BuilderKind;

namespace {

// "Class: message" of what the action raised.
std::string raisedBy(const std::function<void()>& action) {
    // The handlers are tried in order, so the one for EDatabaseError stands last: if a class above
    // derives from it, an error of that class is still reported under its own name. An exception
    // of any other type leaves this function and fails the running test.
    try {
        action();
    } catch (const EDozidorError& e) {
        return std::string("EDozidorError: ") + e.what();
    } catch (const EDozidorEncryption& e) {
        return std::string("EDozidorEncryption: ") + e.what();
    } catch (const EDozidorExpression& e) {
        return std::string("EDozidorExpression: ") + e.what();
    } catch (const EDatabaseError& e) {
        return std::string("EDatabaseError: ") + e.what();
    }
    // Reached when the action returns normally. No expected string equals this text, so a missing
    // error shows up as a plain mismatch.
    return "(nothing raised)";
}

struct MessageCase {
    std::int32_t code;
    std::int32_t subcode;
    std::string information;
    std::string message;
};

TEST(EngineErrors, NumberedErrorMessages) {
    // A subcode of -7 counts as none: the row with 2112 and "/x/i.ntx" gives "Dozidor Error 2112."
    // without a SubCode part, yet the number still follows the information as ">-7". With empty
    // information the message of a code without a text ends at the carriage return.
    const std::vector<MessageCase> cases = {
        // Codes with a text: the text, " - " and the information; the subcode never shows.
        // Operating-system codes.
        {2, 1107, "/data/DBase/REACT.DBF", "File not found - /data/DBase/REACT.DBF"},
        {2, 1107, "", "File not found - "},
        {5, 1107, "a.dbf", "File access denied - a.dbf"},
        {32, 1107, "a.dbf", "File access denied - a.dbf"},
        {33, -7, "a.dbf", "Record locked by another user - a.dbf"},
        {183, 1106, "b.dbf", "File already exists - b.dbf"},
        // Run-time I/O codes, at the ends of both ranges.
        {100, 1101, "t.dbf", "Disk read error - t.dbf"},
        {106, 1261, "t.dbf", "Invalid numeric format - t.dbf"},
        {150, 1102, "t.dbf", "Disk is write-protected - t.dbf"},
        {162, 1102, "t.dbf", "Hardware failure - t.dbf"},
        // Engine codes.
        {1001, 1204, "REACT.DBF", "dBase DBF file header invalid - REACT.DBF"},
        {1004, -7, "REACT.DBF", "dBase field is of incorrect type - REACT.DBF"},
        {1011, 1261, "t.dbf", "Number too large to fit in field - t.dbf"},
        // Codes without a text, among them gaps between those with one: the code, the subcode unless
        // there is none, a carriage return, and the information with the subcode behind it.
        {87, 1107, "/data/a.dbf", "Dozidor Error 87, SubCode 1107.\r /data/a.dbf>1107"},
        {151, 1102, "", "Dozidor Error 151, SubCode 1102.\r"},
        {1007, -7, "", "Dozidor Error 1007.\r"},
        {2112, -7, "", "Dozidor Error 2112.\r"},
        {2112, -7, "/x/i.ntx", "Dozidor Error 2112.\r /x/i.ntx>-7"},
        {5117, 5114, "Tag Field is Empty", "Dozidor Error 5117, SubCode 5114.\r Tag Field is Empty>5114"},
        {0, -7, "", "Dozidor Error 0.\r"},
        {-1, 1101, "", "Dozidor Error -1, SubCode 1101.\r"},
    };
    // The hook is global and another test replaces it, so the second check of each row means
    // something only while the default is installed.
    ASSERT_EQ(EngineErrorHook, &RaiseEngineError);
    for (const MessageCase& c : cases) {
        const std::string expected = "EDozidorError: " + c.message;
        EXPECT_EQ(raisedBy([&] { RaiseEngineError(c.code, c.subcode, c.information); }), expected) << "code " << c.code;
        // The result is dropped because the default hook throws; a code comes back only from a
        // hook that returns.
        EXPECT_EQ(raisedBy([&] { (void)reportEngineError(c.code, c.subcode, c.information); }), expected)
            << "code " << c.code << " through the hook";
    }
}

// EngineErrorHook takes a plain function, which can carry no state of its own, so the arguments it
// receives are kept in static members.
struct HookRecord {
    static inline int calls = 0;
    static inline std::int32_t code = 0;
    static inline std::int32_t subcode = 0;
    static inline std::string information;
    static void hook(std::int32_t c, std::int32_t s, const std::string& i) {
        // Returning instead of throwing is the point of this hook: control goes back into
        // reportEngineError, which then has to hand its caller a result.
        ++calls;
        code = c;
        subcode = s;
        information = i;
    }
};

TEST(EngineErrors, ReplacedHookThatReturns) {
    ASSERT_EQ(EngineErrorHook, &RaiseEngineError);
    // The counterpart to the replaced hook below: with the default installed the call never
    // returns.
    EXPECT_THROW((void)reportEngineError(2, 1107, "x"), EDozidorError);

    EngineErrorHook = HookRecord::hook;
    // With a hook that returns, the caller gets the error code itself, 183, and not the subcode.
    EXPECT_EQ(reportEngineError(183, 1106, "/t/b.dbf"), 183);
    // The default goes back before the remaining checks, since the other tests in this file rely
    // on it. The check above does not end the test when it fails, so this line is reached then
    // too.
    EngineErrorHook = RaiseEngineError;

    EXPECT_EQ(HookRecord::calls, 1);
    EXPECT_EQ(HookRecord::code, 183);
    EXPECT_EQ(HookRecord::subcode, 1106);
    EXPECT_EQ(HookRecord::information, "/t/b.dbf");
}

// The tables are built first because several actions capture them by reference; the actions run
// only in the loop at the end, while these locals are still alive.
TEST(EngineErrors, FixedTextsAsTheEnginePartsRaiseThem) {
    data_set_test::DataSetFolder folder;
    auto people = folder.openNew(BuilderKind::DBaseIII, "people.dbf", {"Name;C;10;0", "City;C;10;0"});
    people->AppendRecord({std::string("Smith"), std::string("Oslo")});
    // The index covers CITY alone. The master/detail case below names two master fields against
    // it.
    people->CreateIndex("bycity.ndx", "bycity.ndx", "CITY", "", 1, 0);
    people->OpenIndexFiles("bycity", "bycity");
    auto master = folder.openNew(BuilderKind::DBaseIII, "cities.dbf", {"City;C;10;0", "Name;C;10;0"});
    master->AppendRecord({std::string("Oslo"), std::string("Smith")});
    TDataSource masterSource(master.get());
    const std::string plainTable = folder.file("PLAIN.DBF");
    table_test::buildTable(BuilderKind::DBaseIII, plainTable, {"Name;C;10;0"});

    // One row: a label printed on failure, the call that has to fail, and the class and message in
    // the form raisedBy returns.
    struct RaisedCase {
        const char* what;
        std::function<void()> action;
        std::string raised;
    };
    const std::vector<RaisedCase> cases = {
        {"sorter", [] { TdzSort sort(241, false, true, nullptr); },
         "EDozidorError: Sort key length greater than 240 bytes"},
        {"value comparison",
         [] {
             // Both values look like 1, so the error comes from the types, text against number,
             // and not from a difference in value.
             TdzVariant text;
             TdzVariant number;
             text.SetString("1");
             number.SetFloat(1);
             std::int32_t position = 0;
             (void)text.Compare(&number, position, 0, nullptr);
         },
         "EDozidorError: Variant types mismatch for compare"},
        {"expression, \"%s\" and \"%d\" filled",
         [] {
             // SUBSTR gets one argument, and the message names the second. Both handler calls
             // stand inside the action, so the row holds whichever of them raises.
             TdzExpHandler handler(nullptr, {}, false);
             handler.SetExpression("SUBSTR('ABCDE')");
             TdzExpValue result;
             (void)handler.EvaluateRaw(result);
         },
         "EDozidorExpression: Number needed for Argument 2 of SUBSTR"},
        {"table password, \"%s\" filled with the path", [&] { DZO_dBaseFld table(plainTable, "Key", false, false); },
         "EDozidorEncryption: A Password is included for unencrypted file " + plainTable},
        {"data set, the table name behind a blank", [&] { people->GotoBookmark(TBookmark(11, ' ')); },
         "EDatabaseError: Bookmark is invalid for table people.dbf"},
        {"master/detail, spelled as it always was",
         [&] {
             // The rows run in list order on the same people data set, so this change to its
             // master settings comes after the bookmark case.
             people->SetMasterFields("City;Name");
             people->SetMasterSource(&masterSource);
         },
         "EDatabaseError: Master/Detail relation failed, field missmatch for people.dbf"},
    };
    for (const RaisedCase& c : cases) {
        EXPECT_EQ(raisedBy(c.action), c.raised) << c.what;
    }
}

TEST(EngineErrors, FormatFillsPlaceholdersInOrder) {
    // Values are passed as text for "%d" as well: "2" fills the argument number.
    EXPECT_EQ(formatEngineText(engine_text::argumentNeeded, {"Number", "2", "SUBSTR"}),
              "Number needed for Argument 2 of SUBSTR");
    EXPECT_EQ(formatEngineText(engine_text::errorInLock, {"33", "/d/i.cdx"}), "Error 33 in Lock of /d/i.cdx");
    // An inserted value is not searched for placeholders again, so the "%s" in the tag name stays
    // as it is and asks for no second value.
    EXPECT_EQ(formatEngineText(engine_text::cannotFindIndexTag, {"NAME%s"}), "Cannot find index tag NAME%s");
    // A percent sign that starts no placeholder is ordinary text.
    EXPECT_EQ(formatEngineText("100%", {}), "100%");
    // The number of values has to match the text exactly: one too few is refused here, one too
    // many in the next check.
    EXPECT_THROW(formatEngineText(engine_text::errorInLock, {"33"}), std::invalid_argument);
    EXPECT_THROW(formatEngineText(engine_text::tableNameMissing, {"x"}), std::invalid_argument);
}

}  // namespace
