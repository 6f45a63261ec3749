// The one refusal of TdzExpUserLink (exp_registry.h): a function name the link does not know.
#include "dbf/expr/exp_registry.h"

#include "dbf/expr/exp_errors.h"
#include "platform/codepage.h"

bool TdzUserDefFunction::Execute(TdzExpFunction&, TdzExpValue&, std::uint8_t&) { return false; }

TdzUserDefFieldVar::TdzUserDefFieldVar(std::string_view name) : NameText(platform::cp1251UpperText(name)) {}

bool TdzUserDefFieldVar::ReadValue(TdzExpValue&, std::uint8_t&) { return false; }

TdzUserDefFunction& TdzExpUserLink::UnknownFunction(std::string_view name) {
    raiseExpressionError(engine_text::noFunctionFor, {name});
}
