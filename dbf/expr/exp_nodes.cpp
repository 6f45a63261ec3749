// The expression nodes other than the operators (exp_nodes.h): containers, calls, field variables
// and literals, and the fetching of function arguments; the operators are in exp_operator.cpp.
#include "dbf/expr/exp_nodes.h"

#include "dbf/base/dbf_date.h"
#include "dbf/base/float_text.h"
#include "dbf/expr/exp_errors.h"

#include <array>
#include <charconv>
#include <optional>

std::string TdzExpBaseObject::AsText() const {
    std::string text = LeftNode ? LeftNode->AsText() : std::string();
    text += NodeName();
    if (RightNode) {
        text += RightNode->AsText();
    }
    return text;
}

std::string TdzExpBaseObject::NamesOfKind(std::int32_t kindTag) const {
    std::string names = LeftNode ? LeftNode->NamesOfKind(kindTag) : std::string();
    if (KindTag() == kindTag) {
        names += NodeName();
        names += ';';
    }
    if (RightNode) {
        names += RightNode->NamesOfKind(kindTag);
    }
    return names;
}

TdzExpValue& TdzExpBaseObject::Evaluate(TdzExpValue& result, std::uint8_t& type) {
    type = exp_type::none;
    return result;
}

TdzExpContainer::TdzExpContainer(std::unique_ptr<TdzExpBaseObject> inside)
    : TdzExpBaseObject(exp_node_kind::parenthesis) {
    RightNode = std::move(inside);
}

std::string TdzExpContainer::AsText() const { return '(' + (RightNode ? RightNode->AsText() : std::string()) + ')'; }

std::string TdzExpContainer::NamesOfKind(std::int32_t kindTag) const {
    return RightNode ? RightNode->NamesOfKind(kindTag) : std::string();
}

TdzExpValue& TdzExpContainer::Evaluate(TdzExpValue& result, std::uint8_t& type) {
    if (!RightNode) {
        type = exp_type::noValue;
        return result;
    }
    return RightNode->Evaluate(result, type);
}

TdzExpFunction::TdzExpFunction(TdzExpHandler& owner, TdzUserDefFunction& function,
                               std::vector<std::unique_ptr<TdzExpBaseObject>> arguments)
    : TdzExpBaseObject(exp_node_kind::functionCall),
      OwnerHandler(owner),
      FunctionObj(function),
      ArgNodes(std::move(arguments)) {}

std::string TdzExpFunction::AsText() const {
    std::string text = NodeName() + '(';
    for (std::size_t i = 0; i < ArgNodes.size(); ++i) {
        if (i > 0) {
            text += ',';
        }
        if (ArgNodes[i]) {
            text += ArgNodes[i]->AsText();
        }
    }
    return text + ')';
}

std::string TdzExpFunction::NamesOfKind(std::int32_t kindTag) const {
    std::string names;
    for (const auto& argument : ArgNodes) {
        if (argument) {
            names += argument->NamesOfKind(kindTag);
        }
    }
    return names;
}

TdzExpValue& TdzExpFunction::Evaluate(TdzExpValue& result, std::uint8_t& type) {
    if (!FunctionObj.Execute(*this, result, type)) {
        type = exp_type::noValue;
    }
    return result;
}

TdzExpFieldvar::TdzExpFieldvar(TdzExpHandler& owner, TdzUserDefFieldVar& variable)
    : TdzExpBaseObject(exp_node_kind::fieldVariable), OwnerHandler(owner), FieldVarObj(variable) {
    NodeLength = variable.VarLength;
}

TdzExpValue& TdzExpFieldvar::Evaluate(TdzExpValue& result, std::uint8_t& type) {
    if (!FieldVarObj.ReadValue(result, type)) {
        type = exp_type::noValue;
    }
    return result;
}

TdzExpTextLit::TdzExpTextLit(std::string_view text) : TdzExpBaseObject(exp_node_kind::textLiteral), LitText(text) {
    NodeType = exp_type::text;
    NodeLength = static_cast<std::int32_t>(text.size());
}

TdzExpValue& TdzExpTextLit::Evaluate(TdzExpValue& result, std::uint8_t& type) {
    result.text = LitText;
    type = exp_type::text;
    return result;
}

namespace {

// Optional sign, digits, fraction, exponent after E; the whole word must convert.
double numberOfWord(std::string_view word) {
    std::string_view digits = word;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || !(digits.front() == '.' || (digits.front() >= '0' && digits.front() <= '9'))) {
        return 0;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return 0;
    }
    return negative ? -value : value;
}

}  // namespace

TdzExpNumLit::TdzExpNumLit(std::string_view word)
    : TdzExpBaseObject(exp_node_kind::numberLiteral), LitValue(numberOfWord(word)) {
    NodeType = exp_type::number;
    NodeLength = static_cast<std::int32_t>(word.size());
    NodeDecimals = CountDecimals(word);
}

std::string TdzExpNumLit::NodeName() const {
    // A double has at most 309 digits before the point.
    std::string text(320 + NodeDecimals, '\0');
    const auto [end, error] =
        std::to_chars(text.data(), text.data() + text.size(), LitValue, std::chars_format::fixed, NodeDecimals);
    text.resize(error == std::errc() ? end - text.data() : 0);
    return text;
}

TdzExpValue& TdzExpNumLit::Evaluate(TdzExpValue& result, std::uint8_t& type) {
    result.setNumber(LitValue);
    type = exp_type::number;
    return result;
}

TdzExpDateLit::TdzExpDateLit(double julian) : TdzExpBaseObject(exp_node_kind::dateLiteral), LitValue(julian) {
    NodeType = exp_type::date;
}

std::string TdzExpDateLit::NodeName() const {
    return '{' + GlobalDBFDate.JulianToDTOC(static_cast<std::int32_t>(LitValue)) + '}';
}

TdzExpValue& TdzExpDateLit::Evaluate(TdzExpValue& result, std::uint8_t& type) {
    result.setNumber(LitValue);
    type = exp_type::date;
    return result;
}

TdzExpBlnLit::TdzExpBlnLit(bool value) : TdzExpBaseObject(exp_node_kind::booleanLiteral), LitValue(value ? 1 : 0) {
    NodeType = exp_type::boolean;
}

TdzExpValue& TdzExpBlnLit::Evaluate(TdzExpValue& result, std::uint8_t& type) {
    result.boolean = LitValue != 0;
    type = exp_type::boolean;
    return result;
}

namespace {

std::string_view kindName(std::uint8_t type) {
    switch (type) {
        case exp_type::text: return "Text";
        case exp_type::number: return "Number";
        case exp_type::date: return "Date";
        case exp_type::boolean: return "Boolean";
        default: return "Unknown Value";
    }
}

}  // namespace

TdzExpValue& FetchArgument(TdzExpFunction& call, int position, TdzExpValue& result, std::uint8_t& type,
                           std::uint8_t required) {
    TdzExpBaseObject* argument =
        position >= 0 && position < static_cast<int>(call.ArgNodes.size()) ? call.ArgNodes[position].get() : nullptr;
    if (argument) {
        argument->Evaluate(result, type);
    } else {
        type = exp_type::noValue;
    }
    if (required == exp_type::any || type == required || (exp_type::isNumeric(type) && exp_type::isNumeric(required))) {
        return result;
    }
    raiseExpressionError(engine_text::argumentNeeded,
                         {kindName(required), std::to_string(position + 1), call.FunctionObj.FunctionName()});
}

std::int32_t CountDecimals(std::string_view text) {
    const std::size_t point = text.find('.');
    return point == std::string_view::npos ? 0 : static_cast<std::int32_t>(text.size() - point - 1);
}

std::int32_t julianOfDateValue(double value) {
    const std::optional<std::int32_t> julian = truncToInt32(value);
    if (!julian) {
        raiseValueInvalid("date");
    }
    return *julian;
}
