// Engine dates: record and locale texts to Julian days and back, two-digit years, and every day of
// the calendar against Python's.
#include "dbf/base/dbf_date.h"
#include "platform/convert_error.h"
#include "tests/dbf/base/engine_settings_scope.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Checks how GlobalDBFDate turns texts into Julian day numbers and back, and how it finds calendar
// parts and weekdays. Tables of known cases cover record texts, locale texts and the limits of the
// calendar, and a last test compares the whole calendar with a list printed by a Python script.
// Locale texts depend on the date format and separator, so those tests set up an
// EngineSettingsScope before they convert.
TEST(DbfDate, JulianOffsetIsDayOfDateValueZero) {
    EXPECT_EQ(GlobalDBFDate.JulianOffset, 2415019);
    EXPECT_TRUE(GlobalDBFDate.CenturyOn);
}

// Eight digits are read as year, month and day although the locale in force is dd.MM.yyyy.
TEST(DbfDate, StringToJulianRecordTexts) {
    EngineSettingsScope locale("dd.MM.yyyy", '.');
    // Two different values mean "no date" here. An empty or blank text and a bare "00000000" give
    // 0, while an impossible date gives 2415019, and so does "00000000" with two blanks after it.
    // 1900 is not a leap year but 2000 is, hence the two 29 February cases.
    const std::vector<std::pair<std::string, std::int32_t>> cases = {
        {"19991231", 2451544},
        {"19800101", 2444240},
        {"00010101", 1721426},
        {"99991231", 5373484},
        {"20000229", 2451604},
        {"19991231  ", 2451544},
        // Impossible dates are date value 0, never an error.
        {"20000230", 2415019},
        {"19001329", 2415019},
        {"19990132", 2415019},
        {"19000229", 2415019},
        {"00000101", 2415019},
        {"00000000  ", 2415019},
        {"00000000", 0},
        {"", 0},
        {"        ", 0},
    };
    for (const auto& [text, julian] : cases) {
        EXPECT_EQ(GlobalDBFDate.StringToJulian(text), julian) << '"' << text << '"';
    }
}

struct LocaleCase {
    std::string format;
    char separator;
    std::string text;
    std::int32_t julian;  // 0: not a date
};

// Unlike record texts, a locale text that is no date raises ConvertError.
TEST(DbfDate, StringToJulianLocaleTexts) {
    // 364 days before 31 December 1999, which is 2451544.
    const std::int32_t newYear1999 = 2451180;
    // Blanks around the numbers, single digits, one trailing separator and a full year under a
    // two-digit format are accepted. A trailing letter, a foreign separator, a missing part, year
    // 0 and a five-digit year are refused.
    const std::vector<LocaleCase> cases = {
        {"dd.MM.yyyy", '.', "31.12.1999", 2451544},
        {"dd.MM.yyyy", '.', "1.1.1999", newYear1999},
        {"dd.MM.yyyy", '.', " 01 . 01 . 1999 ", newYear1999},
        {"dd.MM.yyyy", '.', "01.01.1999.", newYear1999},
        {"dd.MM.yy", '.', "01.01.1999", newYear1999},
        {"dd.MM.yyyy", '.', "01.01.0001", 1721426},
        {"MM/dd/yyyy", '/', "12/31/1999", 2451544},
        {"M/d/yy", '/', "12/31/1999", 2451544},
        {"yyyy-MM-dd", '-', "1999-12-31", 2451544},
        {"dd.MM.yyyy", '.', "30.02.1999", 0},
        {"dd.MM.yyyy", '.', "31.12.1999x", 0},
        {"dd.MM.yyyy", '.', "12/31/1999", 0},
        {"dd.MM.yyyy", '.', "0000000", 0},
        {"dd.MM.yyyy", '.', "31", 0},
        {"dd.MM.yyyy", '.', "31..1999", 0},
        {"dd.MM.yyyy", '.', "01.01.0000", 0},
        {"dd.MM.yyyy", '.', "01.01.19999", 0},
    };
    for (const LocaleCase& c : cases) {
        EngineSettingsScope locale(c.format, c.separator);
        // 0 can mark the refused texts because the earliest date in the table is already 1721426.
        if (c.julian == 0) {
            EXPECT_THROW(GlobalDBFDate.StringToJulian(c.text), platform::ConvertError) << c.format << " " << c.text;
        } else {
            EXPECT_EQ(GlobalDBFDate.StringToJulian(c.text), c.julian) << c.format << " " << c.text;
        }
    }
}

struct FormatCase {
    std::string format;
    char separator;
    std::string text;  // of 1 February 2003 where a test does not say otherwise
};

// Missing parts of the year are filled in from today, so the expected years are computed from
// TodayJulian and not written as constants.
TEST(DbfDate, LocaleTextsWithoutFullYear) {
    std::uint16_t month = 0, day = 0, year = 0;
    GlobalDBFDate.DecodeJulian(GlobalDBFDate.TodayJulian(), month, day, year);
    const int thisYear = year;

    // Two numbers: month and day of this year, in the order the format gives them.
    const std::vector<FormatCase> twoNumbers = {
        {"dd.MM.yy", '.', "15.3"},
        {"yyyy-MM-dd", '-', "3-15"},
        {"M/d/yy", '/', "3/15"},
    };
    // Each text must come out as 15 March: "15.3" under a day-first format, "3-15" and "3/15"
    // where the month comes first.
    for (const FormatCase& c : twoNumbers) {
        EngineSettingsScope locale(c.format, c.separator);
        GlobalDBFDate.DecodeJulian(GlobalDBFDate.StringToJulian(c.text), month, day, year);
        EXPECT_EQ(year, thisYear) << c.format;
        EXPECT_EQ(month, 3) << c.format;
        EXPECT_EQ(day, 15) << c.format;
    }

    EngineSettingsScope locale("dd.MM.yy", '.');

    // Two-digit years lie within fifty years before and 49 after this year.
    for (int offset : {-50, -1, 0, 1, 49}) {
        const int full = thisYear + offset;
        // Adding 100 and cutting the first digit keeps a leading zero: 2005 gives 5, then 105,
        // then "05".
        const std::string text = "01.06." + std::to_string(full % 100 + 100).substr(1);
        GlobalDBFDate.DecodeJulian(GlobalDBFDate.StringToJulian(text), month, day, year);
        EXPECT_EQ(year, full) << text;
    }
}

TEST(DbfDate, TextsOfJulianDays) {
    EngineSettingsScope locale("dd.MM.yy", '.');
    // Day numbers of 0 and below give eight blanks, whereas 1, a positive number before the
    // calendar starts, gives eight zeros.
    EXPECT_EQ(GlobalDBFDate.JulianToDTOS(0), "        ");
    EXPECT_EQ(GlobalDBFDate.JulianToDTOS(-5), "        ");
    EXPECT_EQ(GlobalDBFDate.JulianToDTOS(2451544), "19991231");
    EXPECT_EQ(GlobalDBFDate.JulianToDTOS(1721426), "00010101");
    EXPECT_EQ(GlobalDBFDate.JulianToDTOS(1), "00000000");
    // Weekdays run from 1 for Sunday to 7 for Saturday; 31 December 1999 was a Friday.
    EXPECT_EQ(GlobalDBFDate.DayOfWeekJulian(2451544), 6);
    EXPECT_EQ(GlobalDBFDate.DayOfWeekJulian(2451545), 7);
    EXPECT_EQ(GlobalDBFDate.DayOfWeekJulian(2451546), 1);
    EXPECT_EQ(GlobalDBFDate.DayOfWeekJulian(0), 0);
    EXPECT_EQ(GlobalDBFDate.DayOfWeekJulian(-3), 0);
    EXPECT_EQ(GlobalDBFDate.DayOfWeekJulian(2147483647), 3);  // the largest day number, without overflow
    EXPECT_EQ(GlobalDBFDate.JulianToDTOC(2451544), "31.12.1999");
    EXPECT_EQ(GlobalDBFDate.JulianToDTOC(0), std::string(10, ' '));
}

// A short year in the format is widened to four digits, and a format without a year gets it put in
// front, as in "200301.02". A slash in the format stands for the separator, but a hyphen stays as
// it is. Quoted text comes out in capitals.
TEST(DbfDate, LocaleFormatsGetFourDigitYears) {
    const std::int32_t february2003 = 2452672;
    const std::vector<FormatCase> cases = {
        {"dd.MM.yy", '.', "01.02.2003"}, {"dd.MM.yyyy", '.', "01.02.2003"}, {"M/d/yy", '/', "2/1/2003"},
        {"M/d/yy", '-', "2-1-2003"},     {"yy/MM/dd", '.', "2003.02.01"},   {"y-MM-dd", '/', "2003-02-01"},
        {"dd.MM", '.', "200301.02"},     {"d 'de' MM", '/', "20031 DE 02"},
    };
    for (const FormatCase& c : cases) {
        EngineSettingsScope locale(c.format, c.separator);
        EXPECT_EQ(GlobalDBFDate.JulianToDTOC(february2003), c.text) << c.format;
    }
    // The blank date is as wide as a real one: four digits of year and five characters of "dd.MM"
    // make 9.
    EngineSettingsScope locale("dd.MM", '.');
    EXPECT_EQ(GlobalDBFDate.JulianToDTOC(0), std::string(9, ' '));
}

// 1721425 and 5373485 are the days just before and just after the calendar. The parts start at 9
// so that a call that wrote nothing would show.
TEST(DbfDate, DecodeOutsideCalendarGivesZeros) {
    for (std::int32_t julian : {0, -1, 1721425, 5373485}) {
        std::uint16_t month = 9, day = 9, year = 9;
        GlobalDBFDate.DecodeJulian(julian, month, day, year);
        EXPECT_EQ(month + day + year, 0) << julian;
    }
}

// Every day of 0001-01-01..9999-12-31 against the calendar of Python's datetime.
TEST(DbfDate, EveryDayAgainstPython) {
    // Python counts 1 January of year 1 as day 1, so adding 1721425 gives 1721426. isoweekday has
    // 7 for Sunday, which % 7 + 1 turns into 1, and Saturday's 6 into 7.
    const char* script =
        "import datetime, sys\n"
        "first = datetime.date(1, 1, 1).toordinal()\n"
        "last = datetime.date(9999, 12, 31).toordinal()\n"
        "out = []\n"
        "for n in range(first, last + 1):\n"
        "    d = datetime.date.fromordinal(n)\n"
        "    out.append(f'{n + 1721425} {d.year:04}{d.month:02}{d.day:02} {d.isoweekday() % 7 + 1}\\n')\n"
        "    if len(out) == 100000:\n"
        "        sys.stdout.write(''.join(out)); out = []\n"
        "sys.stdout.write(''.join(out))\n";
    const std::string scriptPath = testing::TempDir() + "/every_day.py";
    std::FILE* file = std::fopen(scriptPath.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(script, file);
    std::fclose(file);
    std::FILE* days = popen(("/usr/bin/python3 " + scriptPath).c_str(), "r");
    ASSERT_NE(days, nullptr);

    EngineSettingsScope locale("dd.MM.yyyy", '.');
    long lines = 0, wrong = 0;
    std::string firstWrong;
    // Rises by one with each line, so a skipped or repeated day stops the loop.
    std::int32_t expectedJulian = 1721426;
    char line[64];
    while (std::fgets(line, sizeof line, days) != nullptr) {
        ++lines;
        int julian = 0, dayOfWeek = 0;
        // Eight digits and the terminating zero; %8s keeps sscanf within it.
        char dtos[9] = {};
        if (std::sscanf(line, "%d %8s %d", &julian, dtos, &dayOfWeek) != 3 || julian != expectedJulian++) {
            ADD_FAILURE() << "unreadable line " << line;
            break;
        }
        const std::string text(dtos);
        // "19991231" becomes "31.12.1999", the form of the locale set above.
        const std::string dtoc = text.substr(6, 2) + "." + text.substr(4, 2) + "." + text.substr(0, 4);
        std::uint16_t month = 0, day = 0, year = 0;
        GlobalDBFDate.DecodeJulian(julian, month, day, year);
        const bool right = GlobalDBFDate.JulianToDTOS(julian) == text && GlobalDBFDate.StringToJulian(text) == julian &&
                           year == std::stoi(text.substr(0, 4)) && month == std::stoi(text.substr(4, 2)) &&
                           day == std::stoi(text.substr(6, 2)) && GlobalDBFDate.DayOfWeekJulian(julian) == dayOfWeek &&
                           GlobalDBFDate.JulianToDTOC(julian) == dtoc && GlobalDBFDate.StringToJulian(dtoc) == julian;
        // Counts each wrong day but keeps the text of the first, so a general fault gives one
        // short report.
        if (!right && wrong++ == 0) {
            firstWrong = line;
        }
    }
    EXPECT_EQ(pclose(days), 0);
    // 5373484 - 1721426 + 1 days; a list that ended early would fail here.
    EXPECT_EQ(lines, 3652059);
    EXPECT_EQ(wrong, 0) << "first wrong day: " << firstWrong;
}

}  // namespace
