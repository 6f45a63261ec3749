// TdzDBFDate (dbf_date.h). Locale texts follow the engine settings' short date format; a two-digit
// year falls within 50 years before and 49 after the current one.
#include "dbf/base/dbf_date.h"

#include "dbf/base/engine_settings.h"
#include "platform/codepage.h"
#include "platform/convert_error.h"

#include <ctime>

const TdzDBFDate GlobalDBFDate;

namespace {

// Two-digit years of locale texts fall within 50 years before and 49 after the current year.
constexpr int twoDigitYearWindow = 50;

void appendDigits(std::string& text, int value, int width) {
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width) {
        text.append(width - digits.size(), '0');
    }
    text += digits;
}

CivilDate localToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// The locale's short date format, upper-cased; with CenturyOn "Y"s go in at the first "Y" (or at
// the start) until it holds "YYYY".
std::string centuryDateFormat(bool centuryOn) {
    std::string format = platform::cp1251UpperText(engineSettings().shortDateFormat);
    if (centuryOn) {
        const std::size_t firstY = format.find('Y');
        const std::size_t at = firstY == std::string::npos ? 0 : firstY;
        while (format.find("YYYY") == std::string::npos) {
            format.insert(at, 1, 'Y');
        }
    }
    return format;
}

// Writes a date with a format of D, M and Y runs, "/" for the date separator and quoted literals.
std::string formatDate(const std::string& format, const CivilDate& date) {
    std::string text;
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        if (c == '\'' || c == '"') {
            const std::size_t close = format.find(c, i + 1);
            const std::size_t end = close == std::string::npos ? format.size() : close;
            text.append(format, i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        std::size_t run = 1;
        while (i + run < format.size() && format[i + run] == c) {
            ++run;
        }
        switch (c) {
            case 'D': appendDigits(text, date.day, run == 1 ? 1 : 2); break;
            case 'M': appendDigits(text, date.month, run == 1 ? 1 : 2); break;
            case 'Y':
                if (run <= 2) {
                    appendDigits(text, date.year % 100, 2);
                } else {
                    appendDigits(text, date.year, 4);
                }
                break;
            case '/': text.append(run, engineSettings().dateSeparator); break;
            default: text.append(run, c); break;
        }
        i += run;
    }
    return text;
}

enum class DateOrder { MonthDayYear, DayMonthYear, YearMonthDay };

DateOrder dateOrderOf(const std::string& format) {
    for (char c : format) {
        switch (platform::cp1251Upper(static_cast<unsigned char>(c))) {
            case 'D': return DateOrder::DayMonthYear;
            case 'Y': return DateOrder::YearMonthDay;
            case 'M': return DateOrder::MonthDayYear;
            default: break;
        }
    }
    return DateOrder::MonthDayYear;
}

// Reads a locale date text: two or three numbers between date separators in the order of the short
// date format, blanks allowed around each; two numbers are month and day (day and month in a
// day-first format) of the current year.
class LocaleDateReader {
public:
    explicit LocaleDateReader(std::string_view text) : text_(text) {}

    bool read(CivilDate& date) {
        const EngineSettings& settings = engineSettings();
        const char separator = settings.dateSeparator;
        Number n1, n2, n3;
        if (!number(n1) || !character(separator) || !number(n2)) {
            return false;
        }
        const DateOrder order = dateOrderOf(settings.shortDateFormat);
        if (character(separator)) {
            if (!number(n3)) {
                return false;
            }
            Number year = n3;
            switch (order) {
                case DateOrder::MonthDayYear: date = {0, n1.value, n2.value}; break;
                case DateOrder::DayMonthYear: date = {0, n2.value, n1.value}; break;
                case DateOrder::YearMonthDay:
                    year = n1;
                    date = {0, n2.value, n3.value};
                    break;
            }
            date.year = year.value;
            if (year.digits <= 2) {
                const int centuryBase = localToday().year - twoDigitYearWindow;
                date.year += centuryBase / 100 * 100;
                if (date.year < centuryBase) {
                    date.year += 100;
                }
            }
        } else {
            // Only a day-first format puts the day first; a year-first one drops the year and
            // keeps month before day.
            date = order == DateOrder::DayMonthYear ? CivilDate{localToday().year, n2.value, n1.value}
                                                    : CivilDate{localToday().year, n1.value, n2.value};
        }
        character(separator);
        blanks();
        return pos_ == text_.size() && isValidCivilDate(date.year, date.month, date.day);
    }

private:
    struct Number {
        int value = 0;
        int digits = 0;
    };

    void blanks() {
        while (pos_ < text_.size() && text_[pos_] == ' ') {
            ++pos_;
        }
    }

    // At most four digits' worth: reading stops once the value reaches 1000.
    bool number(Number& n) {
        blanks();
        const std::size_t start = pos_;
        n.value = 0;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9' && n.value < 1000) {
            n.value = n.value * 10 + (text_[pos_] - '0');
            ++pos_;
        }
        n.digits = static_cast<int>(pos_ - start);
        return n.digits > 0;
    }

    bool character(char c) {
        blanks();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

bool isEightDigits(std::string_view text) {
    if (text.size() != 8) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

int digitsValue(std::string_view digits) {
    int value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

void TdzDBFDate::DecodeJulian(std::int32_t julian, std::uint16_t& month, std::uint16_t& day,
                              std::uint16_t& year) const {
    const CivilDate date = civilFromJulianDay(julian);
    month = static_cast<std::uint16_t>(date.month);
    day = static_cast<std::uint16_t>(date.day);
    year = static_cast<std::uint16_t>(date.year);
}

std::int32_t TdzDBFDate::TodayJulian() const {
    const CivilDate today = localToday();
    return julianDayFromCivil(today.year, today.month, today.day);
}

int TdzDBFDate::DayOfWeekJulian(std::int32_t julian) const {
    if (julian <= 0) {
        return 0;
    }
    // Julian day 0 was a Monday. In 64 bits, so the largest day number does not overflow.
    return static_cast<int>((std::int64_t{julian} + 1) % 7 + 1);
}

std::string TdzDBFDate::JulianToDTOS(std::int32_t julian) const {
    if (julian <= 0) {
        return std::string(8, ' ');
    }
    const CivilDate date = civilFromJulianDay(julian);
    std::string text;
    appendDigits(text, date.year, 4);
    appendDigits(text, date.month, 2);
    appendDigits(text, date.day, 2);
    return text;
}

std::string TdzDBFDate::JulianToDTOC(std::int32_t julian) const {
    const std::string format = centuryDateFormat(CenturyOn);
    if (julian <= 0) {
        return std::string(format.size(), ' ');
    }
    return formatDate(format, civilFromJulianDay(julian));
}

std::int32_t TdzDBFDate::StringToJulian(std::string_view text) const {
    std::string_view trimmed = text;
    while (!trimmed.empty() && trimmed.back() == ' ') {
        trimmed.remove_suffix(1);
    }
    if (trimmed.empty() || text == "00000000") {
        return 0;
    }
    if (isEightDigits(trimmed)) {
        const int year = digitsValue(trimmed.substr(0, 4));
        const int month = digitsValue(trimmed.substr(4, 2));
        const int day = digitsValue(trimmed.substr(6, 2));
        // An impossible date (30 February) becomes date value 0 rather than an error.
        return isValidCivilDate(year, month, day) ? julianDayFromCivil(year, month, day) : JulianOffset;
    }
    CivilDate date;
    if (!LocaleDateReader(trimmed).read(date)) {
        throw platform::ConvertError("'" + std::string(trimmed) + "' is not a valid date");
    }
    return julianDayFromCivil(date.year, date.month, date.day);
}
