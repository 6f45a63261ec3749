// The standard functions on dates. A date value is a Julian day; 1.0E100 is the empty date.
#include "dbf/base/dbf_date.h"
#include "dbf/expr/exp_function_args.h"
#include "dbf/expr/exp_standard_functions.h"

namespace {

double dateArgument(TdzExpFunction& call, int position, TdzExpValue& result) {
    std::uint8_t type = exp_type::none;
    return FetchArgument(call, position, result, type, exp_type::date).number;
}

}  // namespace

bool TdzUDFCTOD::Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) {
    const std::string& text = textArgument(call, 0, result);
    result.setNumber(text.empty() ? expEmptyDate : GlobalDBFDate.StringToJulian(text));
    type = exp_type::date;
    return true;
}

bool TdzUDFDate::Execute(TdzExpFunction&, TdzExpValue& result, std::uint8_t& type) {
    result.setNumber(GlobalDBFDate.TodayJulian());
    type = exp_type::date;
    return true;
}

bool TdzUDFDOW::Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) {
    const double day = dateArgument(call, 0, result);
    result.setNumber(day == expEmptyDate || day <= 0 ? 0 : GlobalDBFDate.DayOfWeekJulian(julianOfDateValue(day)));
    type = exp_type::number;
    return true;
}

bool TdzUDFDTOC::Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) {
    const double day = dateArgument(call, 0, result);
    if (day == expEmptyDate) {
        result.text = GlobalDBFDate.JulianToDTOC(0);
    } else {
        const std::int32_t julian = julianOfDateValue(day);
        const std::optional<double> form = optionalNumber(call, 1, 0);
        result.text = form && *form == 1 ? GlobalDBFDate.JulianToDTOS(julian) : GlobalDBFDate.JulianToDTOC(julian);
    }
    type = exp_type::text;
    return true;
}

bool TdzUDFDTOS::Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) {
    const double day = dateArgument(call, 0, result);
    result.text = day == expEmptyDate ? std::string(8, ' ') : GlobalDBFDate.JulianToDTOS(julianOfDateValue(day));
    type = exp_type::text;
    return true;
}
