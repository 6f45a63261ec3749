#include "dbf/base/engine_errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string messageOf(std::int32_t code, std::int32_t subcode, const std::string& information) {
    try {
        RaiseEngineError(code, subcode, information);
    } catch (const EDozidorError& e) {
        return e.what();
    }
    return "(no exception)";
}

struct MessageCase {
    std::int32_t code;
    std::int32_t subcode;
    std::string information;
    std::string message;
};

TEST(EngineErrors, NumberedErrorMessages) {
    const std::vector<MessageCase> cases = {
        {2, 1107, "/data/DBase/REACT.DBF", "File not found - /data/DBase/REACT.DBF"},
        {2, 1107, "", "File not found - "},
        {5, 1107, "a.dbf", "File access denied - a.dbf"},
        {32, 1107, "a.dbf", "File access denied - a.dbf"},
        {33, -7, "a.dbf", "Record locked by another user - a.dbf"},
        {1004, -7, "REACT.DBF", "dBase field is of incorrect type - REACT.DBF"},
        {1011, 1261, "t.dbf", "Number too large to fit in field - t.dbf"},
        {87, 1107, "/data/a.dbf", "Dozidor Error 87, SubCode 1107.\r /data/a.dbf>1107"},
        {2112, -7, "", "Dozidor Error 2112.\r"},
        {2112, -7, "/x/i.ntx", "Dozidor Error 2112.\r /x/i.ntx>-7"},
        {5117, 5114, "Tag Field is Empty", "Dozidor Error 5117, SubCode 5114.\r Tag Field is Empty>5114"},
        {0, -7, "", "Dozidor Error 0.\r"},
        {-1, 1101, "", "Dozidor Error -1, SubCode 1101.\r"},
    };
    for (const MessageCase& c : cases) {
        EXPECT_EQ(messageOf(c.code, c.subcode, c.information), c.message) << "code " << c.code;
    }
}

TEST(EngineErrors, EveryCodeText) {
    const std::vector<std::pair<std::int32_t, std::string>> texts = {
        {2, "File not found"},
        {3, "Path not found"},
        {4, "Too many open files"},
        {5, "File access denied"},
        {12, "Invalid file access code"},
        {15, "Invalid drive number"},
        {32, "File access denied"},
        {33, "Record locked by another user"},
        {100, "Disk read error"},
        {101, "Disk write error"},
        {102, "File not assigned"},
        {103, "File not open"},
        {104, "File not open for input"},
        {105, "File not open for output"},
        {106, "Invalid numeric format"},
        {150, "Disk is write-protected"},
        {152, "Drive not ready"},
        {162, "Hardware failure"},
        {183, "File already exists"},
        {1001, "dBase DBF file header invalid"},
        {1002, "dBase record request beyond EOF"},
        {1003, "dBase field name is invalid"},
        {1004, "dBase field is of incorrect type"},
        {1005, "dBase memo record has format error"},
        {1006, "Formula expression cannot be translated"},
        {1011, "Number too large to fit in field"},
    };
    for (const auto& [code, text] : texts) {
        EXPECT_EQ(messageOf(code, 1101, "f"), text + " - f");
    }
    // Neighbours of table entries are not in the table.
    for (std::int32_t code : {1, 6, 31, 34, 107, 151, 161, 182, 221, 1000, 1007, 1010, 1012}) {
        EXPECT_EQ(messageOf(code, -7, ""), "Dozidor Error " + std::to_string(code) + ".\r");
    }
}

struct HookRecord {
    static inline int calls = 0;
    static inline std::int32_t code = 0;
    static inline std::int32_t subcode = 0;
    static inline std::string information;
    static void hook(std::int32_t c, std::int32_t s, const std::string& i) {
        ++calls;
        code = c;
        subcode = s;
        information = i;
    }
};

TEST(EngineErrors, ReplacedHookThatReturns) {
    ASSERT_EQ(EngineErrorHook, &RaiseEngineError);
    EXPECT_THROW((void)reportEngineError(2, 1107, "x"), EDozidorError);

    EngineErrorHook = HookRecord::hook;
    EXPECT_EQ(reportEngineError(183, 1106, "/t/b.dbf"), 183);
    EngineErrorHook = RaiseEngineError;

    EXPECT_EQ(HookRecord::calls, 1);
    EXPECT_EQ(HookRecord::code, 183);
    EXPECT_EQ(HookRecord::subcode, 1106);
    EXPECT_EQ(HookRecord::information, "/t/b.dbf");
}

TEST(EngineErrors, FixedTextsWithBlanks) {
    EXPECT_EQ(engine_text::tableExistsOverwrite, "Table exists.  Do you want to overwrite?");
    EXPECT_EQ(std::string(engine_text::bookmarkInvalid) + "REACT", "Bookmark is invalid for table REACT");
    EXPECT_EQ(engine_text::masterDetailFieldMismatch, "Master/Detail relation failed, field missmatch for %s");
}

TEST(EngineErrors, FormatFillsPlaceholdersInOrder) {
    EXPECT_EQ(formatEngineText(engine_text::argumentNeeded, {"Number", "2", "SUBSTR"}),
              "Number needed for Argument 2 of SUBSTR");
    EXPECT_EQ(formatEngineText(engine_text::errorInLock, {"33", "/d/i.cdx"}), "Error 33 in Lock of /d/i.cdx");
    EXPECT_EQ(formatEngineText(engine_text::cannotFindIndexTag, {"NAME%s"}), "Cannot find index tag NAME%s");
    EXPECT_EQ(formatEngineText("100%", {}), "100%");
    EXPECT_THROW(formatEngineText(engine_text::errorInLock, {"33"}), std::invalid_argument);
    EXPECT_THROW(formatEngineText(engine_text::tableNameMissing, {"x"}), std::invalid_argument);
}

}  // namespace
