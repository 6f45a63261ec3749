// TdzExpHandler (exp_handler.h): parsing an expression once and evaluating it, as a raw value or as
// a variant for keys and conditions.
#include "dbf/expr/exp_handler.h"

#include "dbf/base/variant.h"
#include "dbf/expr/exp_errors.h"
#include "dbf/expr/exp_tokenizer.h"

TdzExpHandler::TdzExpHandler(TdzExpUserLink* link, std::string_view text, bool sqlPattern)
    : Link(link), Wildcard(sqlPattern ? '%' : '*') {
    if (!text.empty()) {
        RootNode = BuildTree(Tokenize(text));
    }
}

void TdzExpHandler::SetExpression(std::string_view text) {
    RootNode.reset();
    MaxLength = 0;
    MaxDecimals = 0;
    OperandCount = 0;
    LastResultType = exp_type::none;
    if (!text.empty()) {
        RootNode = BuildTree(Tokenize(text));
    }
}

std::string TdzExpHandler::ExpressionText() const { return RootNode ? RootNode->AsText() : std::string(); }

TdzExpValue* TdzExpHandler::EvaluateRaw(TdzExpValue& result) {
    LastResultType = exp_type::none;
    if (!RootNode) {
        return nullptr;
    }
    std::uint8_t type = exp_type::none;
    RootNode->Evaluate(result, type);
    LastResultType = type;
    return &result;
}

TdzVariant* TdzExpHandler::EvaluateVariant(TdzVariant& variant) {
    if (!EvaluateRaw(scratch_)) {
        return nullptr;
    }
    switch (LastResultType) {
        case exp_type::text:
            if (scratch_.text.size() > expResultLimit) {
                LastResultType = exp_type::none;
                raiseValueInvalid("text");
            }
            variant.SetString(scratch_.text);
            break;
        case exp_type::number: variant.SetFloat(scratch_.number); break;
        case exp_type::date:
            variant.SetJulian(scratch_.number == expEmptyDate ? 0 : julianOfDateValue(scratch_.number));
            break;
        case exp_type::boolean: variant.SetBoolean(scratch_.boolean); break;
        default: LastResultType = exp_type::none; return nullptr;
    }
    return &variant;
}

std::string TdzExpHandler::NamesOfKind(std::int32_t kindTag) const {
    return RootNode ? RootNode->NamesOfKind(kindTag) : std::string();
}

std::string TdzExpHandler::Tokenize(std::string_view text) { return tokenizeExpression(text); }
