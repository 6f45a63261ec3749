#pragma once
// Proleptic Gregorian calendar arithmetic between year-month-day and Julian day numbers, for the
// years 1 to 9999 that the engine's dates cover.

#include <cstdint>

struct CivilDate {
    int year = 0;
    int month = 0;
    int day = 0;
};

inline constexpr std::int32_t firstCivilJulianDay = 1721426;  // 0001-01-01
inline constexpr std::int32_t lastCivilJulianDay = 5373484;   // 9999-12-31

constexpr bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

constexpr int daysInMonth(int year, int month) {
    constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

constexpr bool isValidCivilDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

// The date must be valid.
constexpr std::int32_t julianDayFromCivil(int year, int month, int day) {
    // Count from 1 March so the leap day ends a year; eras of 400 years repeat exactly.
    const int y = month <= 2 ? year - 1 : year;
    const int era = y / 400;  // y >= 0 for years 1..9999
    const int yearOfEra = y - era * 400;
    const int dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra + 1721120;
}

// Outside firstCivilJulianDay..lastCivilJulianDay every part is 0.
constexpr CivilDate civilFromJulianDay(std::int32_t julian) {
    if (julian < firstCivilJulianDay || julian > lastCivilJulianDay) {
        return {};
    }
    const int days = julian - 1721120;
    const int era = days / 146097;
    const int dayOfEra = days - era * 146097;
    const int yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const int month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    const int year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}
