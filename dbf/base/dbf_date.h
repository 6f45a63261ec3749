#pragma once
// TdzDBFDate converts the engine's Julian day numbers (0 or less: no date) to and from the "yyyymmdd"
// text of records and keys and the locale's date text; a class library date value is the Julian day
// minus JulianOffset.

#include "dbf/base/civil_calendar.h"

#include <cstdint>
#include <string>
#include <string_view>

class TdzDBFDate {
public:
    // Date values count days from 30 December 1899.
    constexpr TdzDBFDate()
        : JulianOffset(2444240 - (julianDayFromCivil(1980, 1, 1) - julianDayFromCivil(1899, 12, 30))) {}

    // Julian day of the class library's date value 0 (30 December 1899): 2415019.
    std::int32_t JulianOffset;
    // The locale date text always shows a four-digit year.
    bool CenturyOn = true;

    // Outside 0001-01-01..9999-12-31 (the class library's date range) all three are 0.
    void DecodeJulian(std::int32_t julian, std::uint16_t& month, std::uint16_t& day, std::uint16_t& year) const;
    std::int32_t TodayJulian() const;
    // 0 for no date, else 1 = Sunday .. 7 = Saturday.
    int DayOfWeekJulian(std::int32_t julian) const;
    // "yyyymmdd"; eight blanks for no date.
    std::string JulianToDTOS(std::int32_t julian) const;
    // The locale's short date format, upper-cased and with a four-digit year; for no date as many
    // blanks as that format has characters. Day and month names are not part of the locale settings:
    // runs of three or more D or M print as two digits.
    std::string JulianToDTOC(std::int32_t julian) const;
    // Eight digits read as yyyymmdd (an impossible date gives JulianOffset); empty, blank or
    // "00000000" gives 0; anything else is read as a locale date text and throws
    // platform::ConvertError when it is none.
    std::int32_t StringToJulian(std::string_view text) const;
};

extern const TdzDBFDate GlobalDBFDate;
