// Feeds random bytes to the expression parser and evaluator: as an expression text, as a soup of
// the language's own tokens, and as a raw token stream. Every bad input must end in an engine error.
#include "dbf/base/variant.h"
#include "dbf/expr/exp_handler.h"
#include "platform/convert_error.h"
#include "tests/dbf/expr/exp_test_link.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// Besides whole names, calls and literals there are lone pieces such as an open brace and a single
// quote, so that unclosed constructs turn up often.
constexpr std::string_view tokens[] = {
    "NAME",     "AGE",    "BIRTH",      "P",       "Q",      "NOTES", "A",       "X",        "T",        "LEN",
    "UPPER(",   "DTOS(",  "STR(",       "SUBSTR(", "PADL(",  "AT(",   "IIF(",    "DESCEND(", "SOUNDEX(", "MOD(",
    "CTOD(",    "SPACE(", "CHR(",       "DATE()",  "EMPTY(", "VAL(",  "PROPER(", "STRZERO(", "DTOC(",    "INT(",
    "CEILING(", "(",      ")",          ",",       " ",      "+",     "-",       "*",        "/",        "^",
    "**",       "=",      "==",         "#",       "<>",     "<",     ">",       "<=",       ">=",       "!",
    ".AND.",    ".OR.",   ".NOT.",      "AND",     "NOT",    ".T.",   ".F.",     "TRUE",     "'SM*'",    "'abc  '",
    "\"x\"",    "[y]",    "{19991231}", "{",       "'",      "0",     "1",       "-5",       "2.50",     "1E300",
    "4095",     "-1",     "0.5",        "->",      "ИМЯ",
};

std::string tokenSoup(const std::uint8_t* data, std::size_t size) {
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        // The remainder maps any byte to an entry. Bytes 0, 35, 1 give "NAME+AGE"; no separator is
        // added, so 0, 1 give "NAMEAGE".
        text += tokens[data[i] % std::size(tokens)];
    }
    return text;
}

// Evaluates the tree both ways, then takes the handler's text for it and sets that as a new
// expression. The second evaluation thus runs on a tree parsed from the handler's own output.
void exercise(TdzExpHandler& handler) {
    TdzExpValue result;
    handler.EvaluateRaw(result);
    TdzVariant key;
    handler.EvaluateVariant(key);
    handler.NamesOfKind(17);
    const std::string text = handler.ExpressionText();
    // A text above the limit is not set again, so the round trip covers only lengths within it.
    if (text.size() <= expExpressionLimit) {
        handler.SetExpression(text);
        handler.EvaluateRaw(result);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte selects the mode, so an empty input has nothing to run.
    if (size == 0) {
        return 0;
    }
    // Made at the first input and kept for the whole process, so all inputs share one link.
    static const auto link = makeTestLink();
    // The remainder gives 0 for plain text, 1 for token soup and 2 for a raw token stream: a first
    // byte of 5 selects the stream. The mode byte itself is not part of the expression.
    const std::uint8_t mode = data[0] % 3;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        if (mode == 2) {
            TdzExpHandler handler(link.get(), {});
            // The tree is built straight from the bytes, which brings in token sequences that the
            // text parser might never produce.
            handler.RootNode = handler.BuildTree(rest);
            exercise(handler);
        } else {
            // The constructor takes the text inside the try block, so a refusal while parsing is
            // caught like one during evaluation.
            TdzExpHandler handler(link.get(), mode == 0 ? std::string(rest) : tokenSoup(data + 1, size - 1));
            exercise(handler);
        }
    } catch (const EDozidorExpression&) {
    } catch (const platform::ConvertError&) {
    }
    return 0;
}
