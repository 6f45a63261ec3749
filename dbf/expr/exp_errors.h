#pragma once
// Raising the expression language's errors, and the one text of it that the engine's table of fixed
// texts does not hold.

#include "dbf/base/engine_errors.h"

#include <initializer_list>
#include <string_view>

namespace exp_text {
inline constexpr std::string_view cannotBeEvaluated = "Expression cannot be evaluated";
}  // namespace exp_text

// Raises EDozidorExpression with the text, its placeholders filled in order.
[[noreturn]] void raiseExpressionError(std::string_view pattern,
                                       std::initializer_list<std::string_view> arguments = {});

// "A %s value is required but invalid" with the filler.
[[noreturn]] void raiseValueInvalid(std::string_view filler);
