// Raising the expression errors (exp_errors.h) as EDozidorExpression with their texts filled.
#include "dbf/expr/exp_errors.h"

void raiseExpressionError(std::string_view pattern, std::initializer_list<std::string_view> arguments) {
    throw EDozidorExpression(formatEngineText(pattern, arguments));
}

void raiseValueInvalid(std::string_view filler) { raiseExpressionError(engine_text::valueRequiredInvalid, {filler}); }
