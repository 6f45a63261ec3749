#pragma once
// TdzExpHandler holds one parsed expression (an index key, a FOR condition, a filter) and evaluates
// it per record through the field variables and functions of its link.

#include "dbf/expr/exp_nodes.h"
#include "dbf/expr/exp_registry.h"
#include "dbf/expr/exp_value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TdzVariant;

class TdzExpHandler {
public:
    // Parses the text unless it is empty; a parse error propagates out of the constructor. With the
    // SQL-pattern flag the wildcard is "%" instead of "*".
    TdzExpHandler(TdzExpUserLink* link, std::string_view text, bool sqlPattern = false);
    TdzExpHandler(const TdzExpHandler&) = delete;
    TdzExpHandler& operator=(const TdzExpHandler&) = delete;
    virtual ~TdzExpHandler() = default;

    // Not owned; outlives the handler.
    TdzExpUserLink* Link;
    std::uint8_t LastResultType = exp_type::none;
    // Largest length and decimals of the field variables and number literals parsed.
    std::int32_t MaxLength = 0;
    std::int32_t MaxDecimals = 0;
    std::unique_ptr<TdzExpBaseObject> RootNode;
    // Literals, calls and field variables parsed.
    std::int32_t OperandCount = 0;
    // Copied into the operators when they are parsed; changes count from the next SetExpression.
    bool CaseInsensitive = false;
    bool WildcardMatch = true;
    char Wildcard = '*';

    // Replaces the tree; after a parse error the handler has none.
    void SetExpression(std::string_view text);
    // The tree's text form; empty without a tree.
    virtual std::string ExpressionText() const;
    // Evaluates into the caller's buffer; none (and LastResultType 0) without a tree.
    virtual TdzExpValue* EvaluateRaw(TdzExpValue& result);
    // Evaluates and stores text, number, date (its Julian day; 0 for the empty date) or boolean in
    // the variant; any other type gives none and LastResultType 0. Texts longer than expResultLimit
    // are refused.
    virtual TdzVariant* EvaluateVariant(TdzVariant& variant);
    std::uint8_t ResultType() const { return LastResultType; }
    // The names of the tree's variables of that kind tag (17: table fields), each followed by ";".
    std::string NamesOfKind(std::int32_t kindTag) const;

    static std::string Tokenize(std::string_view text);
    // Builds the tree of a token stream (also the insides of parentheses and calls); none for an
    // empty stream.
    std::unique_ptr<TdzExpBaseObject> BuildTree(std::string_view stream);

private:
    TdzExpValue scratch_;
};
