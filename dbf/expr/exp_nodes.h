#pragma once
// The nodes of a parsed expression. Each node evaluates itself into a result buffer, shows itself
// as text and lists the field variables below it; a node owns its operands and its arguments, never
// the function and variable objects of the registries.

#include "dbf/expr/exp_registry.h"
#include "dbf/expr/exp_tokenizer.h"
#include "dbf/expr/exp_value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TdzExpHandler;

namespace exp_node_kind {
inline constexpr std::uint8_t parenthesis = 0;
inline constexpr std::uint8_t operatorWithOperands = 2;
inline constexpr std::uint8_t operatorWaiting = 3;  // only while parsing
inline constexpr std::uint8_t functionCall = 4;
inline constexpr std::uint8_t fieldVariable = 5;
inline constexpr std::uint8_t textLiteral = 6;
inline constexpr std::uint8_t numberLiteral = 7;
inline constexpr std::uint8_t dateLiteral = 8;
inline constexpr std::uint8_t booleanLiteral = 9;
}  // namespace exp_node_kind

class TdzExpBaseObject {
public:
    explicit TdzExpBaseObject(std::uint8_t kind) : NodeKind(kind) {}
    TdzExpBaseObject(const TdzExpBaseObject&) = delete;
    TdzExpBaseObject& operator=(const TdzExpBaseObject&) = delete;
    virtual ~TdzExpBaseObject() = default;

    std::uint8_t NodeKind;
    std::uint8_t NodeType = exp_type::none;
    std::int32_t NodeLength = 0;
    std::int32_t NodeDecimals = 0;
    std::unique_ptr<TdzExpBaseObject> LeftNode;
    // The right operand, or the inside of a parenthesis.
    std::unique_ptr<TdzExpBaseObject> RightNode;

    virtual std::string NodeName() const { return {}; }
    virtual std::int32_t KindTag() const { return -1; }
    // The text form: the left operand's, the node's name, the right operand's, without blanks.
    virtual std::string AsText() const;
    // The names of the field variables of that kind tag, each followed by ";", left to right.
    virtual std::string NamesOfKind(std::int32_t kindTag) const;
    // Writes the node's value into the buffer and its type into the out type.
    virtual TdzExpValue& Evaluate(TdzExpValue& result, std::uint8_t& type);
};

// A parenthesis; its inside is RightNode (none for "()", which has no value).
class TdzExpContainer : public TdzExpBaseObject {
public:
    explicit TdzExpContainer(std::unique_ptr<TdzExpBaseObject> inside);
    std::string AsText() const override;
    std::string NamesOfKind(std::int32_t kindTag) const override;
    TdzExpValue& Evaluate(TdzExpValue& result, std::uint8_t& type) override;
};

// A function call. Empty arguments ("F(A,,B)") stay in ArgNodes as none and read as missing.
class TdzExpFunction : public TdzExpBaseObject {
public:
    TdzExpFunction(TdzExpHandler& owner, TdzUserDefFunction& function,
                   std::vector<std::unique_ptr<TdzExpBaseObject>> arguments);

    TdzExpHandler& OwnerHandler;
    TdzUserDefFunction& FunctionObj;
    std::vector<std::unique_ptr<TdzExpBaseObject>> ArgNodes;
    // Areas of this call for arguments a function needs beside the one in its result buffer.
    TdzExpValue scratch[2];

    std::string NodeName() const override { return std::string(FunctionObj.FunctionName()); }
    std::string AsText() const override;
    std::string NamesOfKind(std::int32_t kindTag) const override;
    TdzExpValue& Evaluate(TdzExpValue& result, std::uint8_t& type) override;
};

class TdzExpFieldvar : public TdzExpBaseObject {
public:
    TdzExpFieldvar(TdzExpHandler& owner, TdzUserDefFieldVar& variable);

    TdzExpHandler& OwnerHandler;
    TdzUserDefFieldVar& FieldVarObj;

    std::string NodeName() const override { return std::string(FieldVarObj.VarName()); }
    std::int32_t KindTag() const override { return FieldVarObj.KindTag(); }
    TdzExpValue& Evaluate(TdzExpValue& result, std::uint8_t& type) override;
};

// A binary operator, .NOT., or a minus sign before a name, a parenthesis or a call (OpCode 138
// without a left operand).
class TdzExpOperator : public TdzExpBaseObject {
public:
    TdzExpOperator(std::uint8_t code, std::uint8_t precedence);

    std::uint8_t OpCode;
    std::uint8_t Precedence;
    bool CaseInsensitive = false;
    bool WildcardMatch = true;
    char Wildcard = '*';

    std::string NodeName() const override { return std::string(exp_op::nameOf(OpCode)); }
    TdzExpValue& Evaluate(TdzExpValue& result, std::uint8_t& type) override;
    // Compares two texts after dropping their trailing blanks; the right one may carry the wildcard
    // at either end. Negative, 0 or positive.
    int CompareText(std::string& left, std::string& right) const;

private:
    TdzExpValue& evaluateNegation(TdzExpValue& result, std::uint8_t& type);
    // The operator applied to two operands of one kind; each leaves the result's type in NodeType.
    void evaluateBoolean(TdzExpValue& result);
    void evaluateNumber(TdzExpValue& result);
    void evaluateText(TdzExpValue& result);

    TdzExpValue leftValue_;
    TdzExpValue rightValue_;
};

class TdzExpTextLit : public TdzExpBaseObject {
public:
    explicit TdzExpTextLit(std::string_view text);
    std::string LitText;
    std::string NodeName() const override { return '"' + LitText + '"'; }
    TdzExpValue& Evaluate(TdzExpValue& result, std::uint8_t& type) override;
};

class TdzExpNumLit : public TdzExpBaseObject {
public:
    // A word that is no number gives 0.
    explicit TdzExpNumLit(std::string_view word);
    double LitValue;
    // The value with NodeDecimals decimals.
    std::string NodeName() const override;
    TdzExpValue& Evaluate(TdzExpValue& result, std::uint8_t& type) override;
};

class TdzExpDateLit : public TdzExpBaseObject {
public:
    explicit TdzExpDateLit(double julian);
    double LitValue;
    std::string NodeName() const override;
    TdzExpValue& Evaluate(TdzExpValue& result, std::uint8_t& type) override;
};

class TdzExpBlnLit : public TdzExpBaseObject {
public:
    explicit TdzExpBlnLit(bool value);
    std::uint8_t LitValue;
    std::string NodeName() const override { return LitValue ? ".T." : ".F."; }
    TdzExpValue& Evaluate(TdzExpValue& result, std::uint8_t& type) override;
};

// Evaluates argument `position` (from 0) of the call into the buffer and checks its type against the
// required one (2 accepts any; numbers and dates pass for each other). A missing argument has type 1.
// Fails with "%s needed for Argument %d of %s".
TdzExpValue& FetchArgument(TdzExpFunction& call, int position, TdzExpValue& result, std::uint8_t& type,
                           std::uint8_t required);

// Characters after the first "." of the text; 0 without one.
std::int32_t CountDecimals(std::string_view text);

// The whole part of a date value as a Julian day; values outside 32 bits are refused.
std::int32_t julianOfDateValue(double value);
