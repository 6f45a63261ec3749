// The functions that a formula callback defines (exp_formula.h): the "FIND" request that registers
// one, and the "PARSE" request that evaluates each call.
#include "dbf/expr/exp_formula.h"

#include "dbf/base/engine_errors.h"
#include "dbf/base/variant.h"
#include "dbf/expr/exp_errors.h"
#include "platform/codepage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

constexpr int notHandled = -1;

}  // namespace

TdzFormulaFunction::TdzFormulaFunction(std::string_view name, const TdzFormulaCallback& callback)
    : name_(platform::cp1251UpperText(name)), callback_(callback) {}

bool TdzFormulaFunction::Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) {
    TdzFormulaArea area{};
    char letter = 0;
    bool changed = false;
    type = exp_type::none;
    if (callback_("PARSE", name_, &call, area, letter, changed) == notHandled) {
        return false;
    }
    switch (letter) {
        case 'C': {
            // At most the text limit of an expression, also when the callback left no terminator.
            const auto end = std::find(area.begin(), area.begin() + expTextLimit, '\0');
            result.text.assign(area.begin(), end);
            type = exp_type::text;
            return true;
        }
        case 'D': {
            std::int32_t julian = 0;
            std::memcpy(&julian, area.data(), sizeof julian);
            result.setNumber(julian);
            type = exp_type::date;
            return true;
        }
        case 'F':
        case 'N': {
            double number = 0;
            std::memcpy(&number, area.data(), sizeof number);
            result.setNumber(number);
            type = exp_type::number;
            return true;
        }
        case 'L':
            result.boolean = area[0] != '\0' && TrueChars.find(area[0]) != std::string::npos;
            type = exp_type::boolean;
            return true;
        default: return false;
    }
}

TdzUserDefFunction& TdzFormulaLink::UnknownFunction(std::string_view name) {
    TdzFormulaArea area{};
    char letter = 0;
    bool changed = false;
    if (!FormulaCallback || FormulaCallback("FIND", name, nullptr, area, letter, changed) == notHandled) {
        raiseExpressionError(engine_text::noFunctionFor, {name});
    }
    auto function = std::make_unique<TdzFormulaFunction>(name, FormulaCallback);
    TdzUserDefFunction& registered = *function;
    if (!Functions.Add(std::move(function))) {
        raiseExpressionError(engine_text::noFunctionFor, {name});
    }
    return registered;
}
