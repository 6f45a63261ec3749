// Evaluation of the operators: comparisons (texts with optional wildcards), arithmetic on numbers
// and dates, text concatenation, and the logical operators.
#include "dbf/base/text_helpers.h"
#include "dbf/expr/exp_errors.h"
#include "dbf/expr/exp_nodes.h"
#include "platform/codepage.h"

#include <cmath>

namespace {

// Beyond this many factors the power is taken in one step; the result is the same up to rounding
// and has long left the range of a double unless the base is 1 or -1.
constexpr double sequentialPowerLimit = 1024;

double checkedResult(double value) {
    if (!std::isfinite(value)) {
        raiseValueInvalid("number");
    }
    return value;
}

// The base taken as a factor as often as the whole part of the exponent says; negative exponents
// give the reciprocal, 0 gives 1.
double power(double base, double exponent) {
    const double n = std::fabs(std::trunc(exponent));
    double product = 1;
    if (n <= sequentialPowerLimit) {
        for (int i = 0; i < static_cast<int>(n); ++i) {
            product *= base;
        }
    } else {
        product = std::pow(base, n);
    }
    if (exponent <= -1) {
        if (product == 0) {
            raiseValueInvalid("number");
        }
        product = 1 / product;
    }
    return checkedResult(product);
}

bool comparisonHolds(std::uint8_t code, double difference) {
    switch (code) {
        case exp_op::equal: return difference == 0;
        case exp_op::notEqual: return difference != 0;
        case exp_op::greater: return difference > 0;
        case exp_op::less: return difference < 0;
        case exp_op::greaterEqual: return difference >= 0;
        default: return difference <= 0;  // lessEqual
    }
}

bool isComparison(std::uint8_t code) { return code >= exp_op::equal && code <= exp_op::lessEqual; }

void checkTextLength(std::size_t length) {
    if (length > expTextLimit) {
        raiseValueInvalid("text");
    }
}

}  // namespace

TdzExpOperator::TdzExpOperator(std::uint8_t code, std::uint8_t precedence)
    : TdzExpBaseObject(exp_node_kind::operatorWaiting), OpCode(code), Precedence(precedence) {}

int TdzExpOperator::CompareText(std::string& left, std::string& right) const {
    TrimPChar(left);
    TrimPChar(right);
    if (WildcardMatch && !right.empty() && (right.front() == Wildcard || right.back() == Wildcard)) {
        if (right.size() == 1) {
            return 0;
        }
        std::string_view subject = left;
        std::string_view pattern = right;
        std::string upperLeft;
        std::string upperRight;
        if (CaseInsensitive) {
            upperLeft = platform::cp866UpperText(left);
            upperRight = platform::cp866UpperText(right);
            subject = upperLeft;
            pattern = upperRight;
        }
        const bool leading = pattern.front() == Wildcard;
        const bool trailing = pattern.back() == Wildcard;
        pattern.remove_suffix(trailing ? 1 : 0);
        pattern.remove_prefix(leading && !pattern.empty() ? 1 : 0);
        const int order = subject.compare(pattern);
        if (order == 0) {
            return 0;
        }
        const std::size_t at = subject.find(pattern);
        const bool qualifies =
            at != std::string_view::npos && (leading || at == 0) && (trailing || at + pattern.size() == subject.size());
        return qualifies ? 0 : order;
    }
    if (CaseInsensitive)
        return ComparePChar(platform::cp866UpperText(left).c_str(), platform::cp866UpperText(right).c_str());
    return ComparePChar(left.c_str(), right.c_str());
}

TdzExpValue& TdzExpOperator::evaluateNegation(TdzExpValue& result, std::uint8_t& type) {
    RightNode->Evaluate(rightValue_, type);
    NodeType = type;
    if (type == exp_type::none || type == exp_type::noValue) {
        raiseExpressionError(engine_text::targetValueMissing, {exp_op::nameOf(OpCode)});
    }
    if (!exp_type::isNumeric(type)) {
        raiseValueInvalid("number");
    }
    result.setNumber(rightValue_.number == 0 ? 0 : -rightValue_.number);
    return result;
}

void TdzExpOperator::evaluateBoolean(TdzExpValue& result) {
    const bool l = leftValue_.boolean;
    const bool r = rightValue_.boolean;
    switch (OpCode) {
        case exp_op::equal:
        case exp_op::exactlyEqual: result.boolean = l == r; break;
        case exp_op::notEqual: result.boolean = l != r; break;
        case exp_op::logicalAnd: result.boolean = l && r; break;
        case exp_op::logicalOr: result.boolean = l || r; break;
        case exp_op::logicalNot: result.boolean = !r; break;
        case exp_op::plus:
        case exp_op::minus:
        case exp_op::times:
        case exp_op::divide:
        case exp_op::power: raiseValueInvalid("number");
        default: raiseValueInvalid("assigned");
    }
    NodeType = exp_type::boolean;
}

void TdzExpOperator::evaluateNumber(TdzExpValue& result) {
    const double l = leftValue_.number;
    const double r = rightValue_.number;
    if (isComparison(OpCode)) {
        result.boolean = comparisonHolds(OpCode, l - r);
        NodeType = exp_type::boolean;
        return;
    }
    switch (OpCode) {
        case exp_op::exactlyEqual:
            result.boolean = l == r;
            NodeType = exp_type::boolean;
            break;
        case exp_op::plus: result.setNumber(checkedResult(l + r)); break;
        case exp_op::minus: result.setNumber(checkedResult(l - r)); break;
        case exp_op::times: result.setNumber(checkedResult(l * r)); break;
        case exp_op::divide:
            if (r == 0) {
                raiseValueInvalid("number");
            }
            result.setNumber(checkedResult(l / r));
            break;
        case exp_op::power: result.setNumber(power(l, r)); break;
        default: raiseValueInvalid("assigned");
    }
}

void TdzExpOperator::evaluateText(TdzExpValue& result) {
    std::string& l = leftValue_.text;
    std::string& r = rightValue_.text;
    if (isComparison(OpCode)) {
        result.boolean = comparisonHolds(OpCode, CompareText(l, r));
        NodeType = exp_type::boolean;
    } else if (OpCode == exp_op::exactlyEqual) {
        result.boolean = l == r;
        NodeType = exp_type::boolean;
    } else if (OpCode == exp_op::plus) {
        checkTextLength(l.size() + r.size());
        result.text.assign(l).append(r);
    } else if (OpCode == exp_op::minus) {
        // The left text without its trailing blanks (its first character stays), the right text,
        // then the blanks that were taken off.
        checkTextLength(l.size() + r.size());
        std::size_t kept = l.size();
        while (kept > 1 && l[kept - 1] == ' ') {
            --kept;
        }
        result.text.assign(l, 0, kept).append(r).append(l.size() - kept, ' ');
    } else {
        raiseValueInvalid("assigned");
    }
}

TdzExpValue& TdzExpOperator::Evaluate(TdzExpValue& result, std::uint8_t& type) {
    const std::string_view name = exp_op::nameOf(OpCode);
    const bool isNot = OpCode == exp_op::logicalNot;
    if (!RightNode || (!LeftNode && !isNot && OpCode != exp_op::minus)) {
        raiseExpressionError(engine_text::targetValueMissing, {name});
    }
    if (!LeftNode && OpCode == exp_op::minus) {
        return evaluateNegation(result, type);
    }
    std::uint8_t leftType = exp_type::noValue;
    std::uint8_t rightType = exp_type::noValue;
    if (LeftNode) {
        LeftNode->Evaluate(leftValue_, leftType);
    }
    RightNode->Evaluate(rightValue_, rightType);
    NodeType = rightType;
    if (leftType != rightType && !(exp_type::isNumeric(leftType) && exp_type::isNumeric(rightType))) {
        if (!isNot) {
            raiseExpressionError(engine_text::sidesDoNotMatch);
        }
        if (rightType != exp_type::boolean) {
            raiseValueInvalid("boolean");
        }
    }
    // An operand that delivered nothing has nothing to compute with.
    if (rightType == exp_type::none || rightType == exp_type::noValue) {
        raiseExpressionError(engine_text::targetValueMissing, {name});
    }

    if (rightType == exp_type::boolean) {
        evaluateBoolean(result);
    } else if (exp_type::isNumeric(rightType)) {
        evaluateNumber(result);
    } else if (rightType == exp_type::text) {
        evaluateText(result);
    } else {  // field references
        raiseValueInvalid("assigned");
    }
    type = NodeType;
    return result;
}
