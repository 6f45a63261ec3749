// The parser: reads the token stream into a list of items (literals, names, calls, parentheses and
// operators waiting for their operands) and reduces the list by precedence to one tree.
#include "dbf/base/dbf_date.h"
#include "dbf/expr/exp_errors.h"
#include "dbf/expr/exp_handler.h"
#include "dbf/expr/exp_standard_functions.h"
#include "dbf/expr/exp_tokenizer.h"
#include "platform/codepage.h"

#include <algorithm>
#include <vector>

namespace {

using Node = std::unique_ptr<TdzExpBaseObject>;

constexpr std::uint8_t lowestPrecedence = 2;
constexpr std::uint8_t highestPrecedence = 8;

bool isControl(char c) { return static_cast<unsigned char>(c) <= static_cast<unsigned char>(exp_stream::separator); }

bool isLetterOrUnderscore(char c) { return (c >= 'A' && c <= 'Z') || c == '_'; }

// Position of the closing parenthesis that matches the one at `open`, nested ones counted.
std::size_t matchingClose(std::string_view stream, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < stream.size(); ++i) {
        if (stream[i] == exp_stream::openParen) {
            ++depth;
        } else if (stream[i] == exp_stream::closeParen && --depth == 0) {
            return i;
        }
    }
    raiseExpressionError(engine_text::missingClosingParentheses);
}

// The pieces of an argument stream between the commas that stand outside parentheses and literals.
std::vector<std::string_view> splitArguments(std::string_view stream) {
    std::vector<std::string_view> pieces;
    if (stream.empty()) {
        return pieces;
    }
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < stream.size(); ++i) {
        switch (stream[i]) {
            case exp_stream::openParen:
            case exp_stream::textStart:
            case exp_stream::dateStart: ++depth; break;
            case exp_stream::closeParen:
            case exp_stream::textEnd:
            case exp_stream::dateEnd: --depth; break;
            case exp_stream::comma:
                if (depth == 0) {
                    pieces.push_back(stream.substr(start, i - start));
                    start = i + 1;
                }
                break;
            default: break;
        }
    }
    pieces.push_back(stream.substr(start));
    return pieces;
}

// One leading and one trailing "." taken off a word of two or more characters.
std::string_view withoutDots(std::string_view word) {
    if (word.size() < 2) {
        return word;
    }
    if (word.front() == '.') {
        word.remove_prefix(1);
    }
    if (!word.empty() && word.back() == '.') {
        word.remove_suffix(1);
    }
    return word;
}

class TreeBuilder {
public:
    TreeBuilder(TdzExpHandler& handler, std::string_view stream) : handler_(handler), stream_(stream) {}

    Node build() {
        while (skipSeparators()) {
            const std::size_t start = at_;
            readWord();
            if (at_ == start) {
                readControl();
                continue;
            }
            const std::string word = platform::cp1251UpperText(std::string_view(stream_).substr(start, at_ - start));
            if (Node item = itemOfWord(word)) {
                items_.push_back(std::move(item));
            }
        }
        reduce();
        if (items_.size() != 1) {
            raiseExpressionError(exp_text::cannotBeEvaluated);
        }
        return std::move(items_.front());
    }

private:
    bool skipSeparators() {
        while (at_ < stream_.size() && stream_[at_] == exp_stream::separator) {
            ++at_;
        }
        return at_ < stream_.size();
    }

    // A word that begins with "." ends with the next ".".
    void readWord() {
        if (stream_[at_] == '.') {
            ++at_;
            while (at_ < stream_.size() && !isControl(stream_[at_]) && stream_[at_] != '.') {
                ++at_;
            }
            if (at_ < stream_.size() && stream_[at_] == '.') {
                ++at_;
            }
            return;
        }
        while (at_ < stream_.size() && !isControl(stream_[at_])) {
            ++at_;
        }
    }

    bool callFollows() const { return at_ < stream_.size() && stream_[at_] == exp_stream::openParen; }

    void readControl() {
        const char c = stream_[at_];
        if (exp_stream::isPrecedence(static_cast<unsigned char>(c))) {
            readOperator();
        } else if (c == exp_stream::openParen) {
            items_.push_back(parenthesis());
        } else if (c == exp_stream::closeParen) {
            raiseExpressionError(engine_text::unexpectedClosingParentheses);
        } else if (c == exp_stream::textStart) {
            auto literal = std::make_unique<TdzExpTextLit>(literalText(exp_stream::textEnd));
            ++handler_.OperandCount;
            items_.push_back(std::move(literal));
        } else if (c == exp_stream::dateStart) {
            const std::string_view text = literalText(exp_stream::dateEnd);
            auto literal = std::make_unique<TdzExpDateLit>(GlobalDBFDate.StringToJulian(text));
            ++handler_.OperandCount;
            items_.push_back(std::move(literal));
        } else {
            // A comma outside an argument list, or a byte no tokenizer writes.
            raiseExpressionError(exp_text::cannotBeEvaluated);
        }
    }

    void readOperator() {
        if (at_ + 1 >= stream_.size()) {
            raiseExpressionError(exp_text::cannotBeEvaluated);
        }
        const auto precedence = static_cast<std::uint8_t>(stream_[at_]);
        const auto code = static_cast<std::uint8_t>(stream_[at_ + 1]);
        const bool waitingBefore = !items_.empty() && items_.back()->NodeKind == exp_node_kind::operatorWaiting;
        if ((code == exp_op::plus || code == exp_op::minus) && (items_.empty() || waitingBefore)) {
            // A sign: it becomes the first character of the next word.
            stream_[at_ + 1] = code == exp_op::plus ? '+' : '-';
            ++at_;
            return;
        }
        items_.push_back(makeOperator(code, precedence));
        at_ += 2;
    }

    Node makeOperator(std::uint8_t code, std::uint8_t precedence) const {
        auto op = std::make_unique<TdzExpOperator>(code, precedence);
        op->CaseInsensitive = handler_.CaseInsensitive;
        op->WildcardMatch = handler_.WildcardMatch;
        op->Wildcard = handler_.Wildcard;
        return op;
    }

    // The bytes after the start mark up to the end mark or the end of the stream.
    std::string_view literalText(char endMark) {
        const std::size_t begin = at_ + 1;
        std::size_t end = stream_.find(endMark, begin);
        if (end == std::string::npos) {
            end = stream_.size();
        }
        at_ = std::min(end + 1, stream_.size());
        return std::string_view(stream_).substr(begin, end - begin);
    }

    // The inside of the parenthesis at the current position, which must be closed.
    std::string_view enclosed() {
        const std::size_t close = matchingClose(stream_, at_);
        const std::string_view inside = std::string_view(stream_).substr(at_ + 1, close - at_ - 1);
        at_ = close + 1;
        return inside;
    }

    Node parenthesis() { return std::make_unique<TdzExpContainer>(handler_.BuildTree(enclosed())); }

    Node itemOfWord(std::string_view word) {
        // Dotted keywords stand before the rule that a word followed by "(" is a call: .NOT.(A).
        if (word.size() >= 2 && (word.front() == '.' || word.back() == '.')) {
            if (Node keyword = keywordItem(withoutDots(word))) {
                return keyword;
            }
        }
        if (word.front() == '+' || word.front() == '-') {
            if (Node signedOperand = signedItem(word)) {
                return signedOperand;
            }
        }
        if (callFollows()) {
            return call(word);
        }
        if (isLetterOrUnderscore(word.front()) || word.front() == '.') {
            const std::string_view name = withoutDots(word);
            if (Node keyword = word.size() >= 2 ? keywordItem(name) : nullptr) {
                return keyword;
            }
            return fieldVariable(name);
        }
        if (word.front() == '+' || word.front() == '-' || (word.front() >= '0' && word.front() <= '9')) {
            auto literal = std::make_unique<TdzExpNumLit>(word);
            ++handler_.OperandCount;
            handler_.MaxLength = std::max(handler_.MaxLength, literal->NodeLength);
            handler_.MaxDecimals = std::max(handler_.MaxDecimals, literal->NodeDecimals);
            return literal;
        }
        return nullptr;  // a word of any other first character (a Cyrillic name) makes no item
    }

    // A sign before a name, a parenthesis or a call applies to it; a minus negates it. Otherwise
    // the signed word is a number literal.
    Node signedItem(std::string_view word) {
        const std::string_view rest = word.substr(1);
        Node operand;
        if (rest.empty() && callFollows()) {
            operand = parenthesis();
        } else if (!rest.empty() && isLetterOrUnderscore(rest.front())) {
            operand = itemOfWord(rest);
        } else {
            return nullptr;
        }
        if (word.front() == '+') {
            return operand;
        }
        Node negation = makeOperator(exp_op::minus, exp_op::precedenceOf(exp_op::minus));
        negation->NodeKind = exp_node_kind::operatorWithOperands;
        negation->RightNode = std::move(operand);
        return negation;
    }

    Node keywordItem(std::string_view name) const {
        if (name == "T" || name == "TRUE") {
            ++handler_.OperandCount;
            return std::make_unique<TdzExpBlnLit>(true);
        }
        if (name == "F" || name == "FALSE") {
            ++handler_.OperandCount;
            return std::make_unique<TdzExpBlnLit>(false);
        }
        if (name == "AND") {
            return makeOperator(exp_op::logicalAnd, exp_op::precedenceOf(exp_op::logicalAnd));
        }
        if (name == "OR") {
            return makeOperator(exp_op::logicalOr, exp_op::precedenceOf(exp_op::logicalOr));
        }
        if (name == "NOT") {
            return makeOperator(exp_op::logicalNot, exp_op::precedenceOf(exp_op::logicalNot));
        }
        return nullptr;
    }

    Node fieldVariable(std::string_view name) const {
        TdzUserDefFieldVar* variable = handler_.Link ? handler_.Link->FindFieldVar(name) : nullptr;
        if (!variable) {
            raiseExpressionError(engine_text::fieldVariableUnknown, {name});
        }
        ++handler_.OperandCount;
        handler_.MaxLength = std::max(handler_.MaxLength, variable->VarLength);
        handler_.MaxDecimals = std::max(handler_.MaxDecimals, variable->VarDecimals);
        return std::make_unique<TdzExpFieldvar>(handler_, *variable);
    }

    Node call(std::string_view name) {
        // An unclosed argument list is refused before the name is looked up (and perhaps registered).
        const std::string_view arguments = enclosed();
        TdzUserDefFunction* function = StandardFunctions().Find(name);
        if (!function && handler_.Link) {
            function = handler_.Link->FindFunction(name);
        }
        if (!function) {
            if (!handler_.Link) {
                raiseExpressionError(engine_text::noFunctionFor, {name});
            }
            function = &handler_.Link->UnknownFunction(name);
        }
        std::vector<Node> nodes;
        for (const std::string_view piece : splitArguments(arguments)) {
            nodes.push_back(handler_.BuildTree(piece));
        }
        ++handler_.OperandCount;
        return std::make_unique<TdzExpFunction>(handler_, *function, std::move(nodes));
    }

    // For each precedence from the tightest: the leftmost waiting operator of it takes the item
    // after it as its right operand and the item before it (none for .NOT.) as its left one.
    void reduce() {
        for (std::uint8_t precedence = lowestPrecedence; precedence <= highestPrecedence; ++precedence) {
            while (items_.size() > 1) {
                const auto waiting = std::find_if(items_.begin(), items_.end(), [&](const Node& item) {
                    return item->NodeKind == exp_node_kind::operatorWaiting &&
                           static_cast<const TdzExpOperator&>(*item).Precedence == precedence;
                });
                if (waiting == items_.end()) {
                    break;
                }
                std::size_t k = waiting - items_.begin();
                auto& op = static_cast<TdzExpOperator&>(*items_[k]);
                if (k + 1 < items_.size()) {
                    op.RightNode = std::move(items_[k + 1]);
                    items_.erase(items_.begin() + k + 1);
                }
                if (op.OpCode != exp_op::logicalNot && k > 0) {
                    op.LeftNode = std::move(items_[k - 1]);
                    items_.erase(items_.begin() + k - 1);
                }
                op.NodeKind = exp_node_kind::operatorWithOperands;
            }
        }
    }

    TdzExpHandler& handler_;
    std::string stream_;
    std::size_t at_ = 0;
    std::vector<Node> items_;
};

}  // namespace

std::unique_ptr<TdzExpBaseObject> TdzExpHandler::BuildTree(std::string_view stream) {
    if (stream.empty()) {
        return nullptr;
    }
    return TreeBuilder(*this, stream).build();
}
