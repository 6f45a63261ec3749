// The tokenizer (exp_tokenizer.h): expression text to the token stream, and the operator codes'
// names and precedences.
#include "dbf/expr/exp_tokenizer.h"

#include "dbf/expr/exp_errors.h"

namespace exp_op {

// Translates expression text into the token stream in one pass without looking ahead. Each
// operator character is written at once as a precedence byte and a code; when the next character
// forms a pair with it, dropPreviousOperator takes those two bytes back and the pair's operator is
// written instead. This works because the operators written here have precedences 2 to 6, values
// no other stream byte has. Comparisons fall under the default precedence, 5.
std::uint8_t precedenceOf(std::uint8_t code) {
    switch (code) {
        case power: return 2;
        case times:
        case divide: return 3;
        case plus:
        case minus: return 4;
        case logicalNot: return 6;
        case logicalAnd: return 7;
        case logicalOr: return 8;
        default: return 5;
    }
}

std::string_view nameOf(std::uint8_t code) {
    switch (code) {
        case equal: return "=";
        case notEqual: return "#";
        case greater: return ">";
        case less: return "<";
        case greaterEqual: return ">=";
        case lessEqual: return "<=";
        case inString: return "in string";
        case exactlyEqual: return "exactly equal";
        case plus: return "+";
        case minus: return "-";
        case times: return "*";
        case divide: return "/";
        case power: return "^";
        case logicalAnd: return ".AND.";
        case logicalOr: return ".OR.";
        case logicalNot: return ".NOT.";
        default: return {};
    }
}

}  // namespace exp_op

namespace {

// Operator codes start at 129, so 0 is free to mean "no operator" and the result can be tested
// directly as a condition.
std::uint8_t singleCharOperator(char c) {
    switch (c) {
        case '!': return exp_op::logicalNot;
        case '#': return exp_op::notEqual;
        case '+': return exp_op::plus;
        case '-': return exp_op::minus;
        case '*': return exp_op::times;
        case '/': return exp_op::divide;
        case '^': return exp_op::power;
        case '=': return exp_op::equal;
        case '<': return exp_op::less;
        case '>': return exp_op::greater;
        default: return 0;
    }
}

// The operator that a character forms together with the character before it ("**", "!=", "<=",
// "=>", "<>", "==", ...); 0 when the two form none.
std::uint8_t twoCharOperator(char previous, char c) {
    switch (c) {
        case '*': return previous == '*' ? exp_op::power : 0;
        case '=':
            switch (previous) {
                case '!': return exp_op::notEqual;
                case '<': return exp_op::lessEqual;
                case '=': return exp_op::exactlyEqual;
                case '>': return exp_op::greaterEqual;
                default: return 0;
            }
        case '<': return previous == '=' ? exp_op::lessEqual : 0;
        case '>':
            switch (previous) {
                case '<': return exp_op::notEqual;
                case '=': return exp_op::greaterEqual;
                default: return 0;
            }
        default: return 0;
    }
}

// The precedence must come first: dropPreviousOperator looks for it in the second byte from the
// end.
void writeOperator(std::string& stream, std::uint8_t code) {
    stream += static_cast<char>(exp_op::precedenceOf(code));
    stream += static_cast<char>(code);
}

// Drops the operator written for the previous character, when one was.
void dropPreviousOperator(std::string& stream) {
    const std::size_t n = stream.size();
    // The check matters after "->", where the previous character was '>' but the stream ends in a
    // dot, so there is no operator to remove.
    if (n >= 2 && exp_stream::isPrecedence(static_cast<unsigned char>(stream[n - 2]))) {
        stream.resize(n - 2);
    }
}

}  // namespace

std::string tokenizeExpression(std::string_view text) {
    if (text.size() > expExpressionLimit) {
        raiseExpressionError(exp_text::cannotBeEvaluated);
    }
    std::string stream;
    // No character adds more than the two bytes of an operator, so the stream never has to grow
    // beyond this.
    stream.reserve(text.size() * 2);
    bool inLiteral = false;
    char closer = 0;
    // The end mark follows the start mark: a "}" that opened a text literal also closes a text.
    char endMark = 0;
    char previous = 0;
    for (const char c : text) {
        // Applies inside literals too, since these bytes are the stream's own codes: a tab (9)
        // would read as openParen. The cast keeps characters from 128 up from comparing as
        // negative.
        if (static_cast<unsigned char>(c) < 32) {
            raiseExpressionError(exp_text::cannotBeEvaluated);
        }
        if (inLiteral) {
            // A literal has no escape for its closing character: 'a''b' becomes two texts, one
            // after the other.
            if (c == closer) {
                stream += endMark;
                inLiteral = false;
            } else {
                stream += c;
            }
        } else if (c == '{' || c == '[' || c == '"' || c == '\'' || c == ']' || c == '}') {
            inLiteral = true;
            // Only the opening brackets have a different closer; quotes, "]" and "}" are closed by
            // the same character that opened them.
            closer = c == '{' ? '}' : c == '[' ? ']' : c;
            stream += c == '{' ? exp_stream::dateStart : exp_stream::textStart;
            endMark = c == '{' ? exp_stream::dateEnd : exp_stream::textEnd;
        } else if (c == ' ') {
            stream += exp_stream::separator;
        } else if (c == ',') {
            stream += exp_stream::comma;
        } else if (c == '(') {
            stream += exp_stream::openParen;
        } else if (c == ')') {
            stream += exp_stream::closeParen;
        } else if (c == '>' && previous == '-') {
            // "->" reads as a dot.
            dropPreviousOperator(stream);
            // The minus is already in the stream when '>' arrives. For "A->B" its bytes 4 and 138
            // are removed and the stream reads "A.B".
            stream += '.';
        } else if (const std::uint8_t pair = twoCharOperator(previous, c)) {
            // Pairs are tried before single operators, or "<=" would stay two operators. Here '<'
            // has left 5 and 132, which give way to 5 and 134.
            dropPreviousOperator(stream);
            writeOperator(stream, pair);
        } else if (const std::uint8_t single = singleCharOperator(c)) {
            writeOperator(stream, single);
        } else {
            stream += c;
        }
        // Set for blanks as well, so "< =" with a blank between stays two operators.
        previous = c;
    }
    return stream;
}
