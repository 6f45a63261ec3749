// Variant texts and the framework's date conversions, through std::chrono's civil calendar.
#include "platform/data/data_types.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace {
// 30 December 1899 counted from the epoch of std::chrono::sys_days.
constexpr int dateTimeEpochInSysDays = -25569;
}  // namespace

std::string VarToStr(const Variant& value) {
    struct Visitor {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
        std::string operator()(std::int32_t i) const { return std::to_string(i); }
        std::string operator()(double d) const {
            // The longest result, such as -1.23456789012345e-308, has 22 characters and fits with
            // its terminator.
            char text[32];
            std::snprintf(text, sizeof text, "%.15g", d);
            return text;
        }
        std::string operator()(const std::string& s) const { return s; }
    };
    return std::visit(Visitor{}, value);
}

TDateTime DateDaysToDateTime(std::int32_t days) { return double(days - dateDelta); }

// Floor, not a plain cast, drops the time of day: -0.25 belongs to day -1 and gives 693593, where
// a cast would give 693594.
std::int32_t DateTimeToDateDays(TDateTime value) { return std::int32_t(std::floor(value)) + dateDelta; }

TDateTime DateTimeMSecsToDateTime(double msecs) { return msecs / msecsPerDay - dateDelta; }

// Rounded to whole milliseconds, because most times of day have no exact binary fraction.
double DateTimeToDateTimeMSecs(TDateTime value) { return std::round((value + dateDelta) * msecsPerDay); }

bool TryEncodeDate(int year, int month, int day, TDateTime& value) {
    using namespace std::chrono;
    // The chrono types keep only a byte of the month and the day: check them before they are cut.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return false;
    const year_month_day date{std::chrono::year(year), std::chrono::month(unsigned(month)),
                              std::chrono::day(unsigned(day))};
    // Catches days that the month lacks, such as 31 April or 29 February 1900.
    if (!date.ok()) return false;
    // Subtracting the negative epoch adds 25569, so 1 January 1970, day 0 for sys_days, becomes
    // 25569.
    value = double(sys_days(date).time_since_epoch().count() - dateTimeEpochInSysDays);
    return true;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
    using namespace std::chrono;
    // Reverses TryEncodeDate: 25569.75 floors to 25569, the epoch offset brings it to 0, and the
    // date is 1 January 1970. The range of value is not checked.
    const year_month_day date{sys_days(days(std::int64_t(std::floor(value)) + dateTimeEpochInSysDays))};
    year = int(date.year());
    month = int(unsigned(date.month()));
    day = int(unsigned(date.day()));
}
