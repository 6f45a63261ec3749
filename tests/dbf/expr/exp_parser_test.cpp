// Tokenizing and parsing: precedence, signs, keywords, literals, names and the parse errors.
#include "dbf/expr/exp_handler.h"
#include "tests/dbf/expr/exp_test_cases.h"

#include <gtest/gtest.h>

namespace {

// Google Test builds a new fixture for each TEST_F, so no test sees what another one changed in
// its link.
class ExpressionParsing : public ::testing::Test {
protected:
    std::unique_ptr<TdzExpUserLink> link_ = makeTestLink();
};

// The rows choose operands whose result differs under another grouping. With A, B and C as 2, 3
// and 4, A+B*C is 14 and (A+B)*C is 20. Powers group from the left: 2^3^2 is 8^2, or 64, where
// grouping from the right would give 512. P is true and Q is false.
TEST_F(ExpressionParsing, EvaluatesByPrecedenceKeywordsAndSigns) {
    // Blanks and points decide how a word is read. A name directly before a parenthesis is a call,
    // so NOT(P) looks for a function, while NOT (P) and .NOT.(P) negate. A point without blanks
    // around it joins a name, as in X.AND.Y. A lone T is a field, and a point on either side makes
    // it a boolean. A minus must touch its number, so - 5 fails.
    expectOutcomes(link_.get(), {
                                    {"A+B*C", "number:14"},
                                    {"A-B-C", "number:-5"},
                                    {"2^3^2", "number:64"},
                                    {"2**3", "number:8"},
                                    {"(A+B)*C", "number:20"},
                                    // (Q AND Q) OR P against Q AND (Q OR P); P OR (P AND Q) against (P OR P) AND Q.
                                    {"Q .AND. Q .OR. P", "boolean:.T."},
                                    {"P .OR. P .AND. Q", "boolean:.T."},
                                    {"P AND Q", "boolean:.F."},
                                    {"3 - -5", "number:8"},
                                    {".NOT. A = B", "boolean:.T."},
                                    {"!P", "boolean:.F."},
                                    {".T.", "boolean:.T."},
                                    {"TRUE", "boolean:.T."},
                                    {"true", "boolean:.T."},
                                    {".T", "boolean:.T."},
                                    {"T.", "boolean:.T."},
                                    {".F. .OR. FALSE", "boolean:.F."},
                                    {"f", "error:Field/variable F is unknown"},
                                    {"T", "text:tee"},
                                    {"RUE+ND+OT", "text:ruendot"},
                                    {"X.AND.Y", "error:Field/variable X.AND.Y is unknown"},
                                    {"P .AND. Q", "boolean:.F."},
                                    {"NOT(P)", "error:There is no function for NOT"},
                                    {".NOT.(P)", "boolean:.F."},
                                    {"NOT (P)", "boolean:.F."},
                                    {"P = .NOT. Q", "error:Expression cannot be evaluated"},
                                    {"P .AND. .NOT. Q", "boolean:.T."},
                                    {"UPPER (NAME)", "error:Field/variable UPPER is unknown"},
                                    {"upper(name)", "text:SMITH     "},
                                    {"A->B", "error:Field/variable A.B is unknown"},
                                    {"-5", "number:-5"},
                                    {"+5", "number:5"},
                                    {"- 5", "error:Expression cannot be evaluated"},
                                    {"+", "number:0"},
                                    {"*", "error:Target value missing for * operation"},
                                    {"* 5", "error:Target value missing for * operation"},
                                    {"5 -", "error:Target value missing for - operation"},
                                    {"1 2", "error:Expression cannot be evaluated"},
                                    // A sign before a name, a parenthesis or a call applies to its operand.
                                    {"-X", "number:-5"},
                                    {"+X", "number:5"},
                                    {"-(A+B)", "number:-5"},
                                    {"-LEN(NAME)", "number:-10"},
                                    {"-AGE*2", "number:-84"},
                                    {"A - -X", "number:7"},
                                    {"-NAME", "error:A number value is required but invalid"},
                                    {"-.5", "number:-0.5"},
                                    {"1E2", "number:100"},
                                    {"1.5X", "number:0"},
                                    {"A <> B", "boolean:.T."},
                                    {"A != B", "boolean:.T."},
                                    {"A # B", "boolean:.T."},
                                    {"A => B", "boolean:.F."},
                                    {"A =< B", "boolean:.T."},
                                    {"A >= 2 .AND. A <= 2", "boolean:.T."},
                                });
}

// An unclosed literal runs to the end of the text, but an unclosed parenthesis is an error, and it
// is reported ahead of the unknown function FOO. In braces, eight digits that name no day, as
// 20000230, give 2415019, while seven digits are refused. Empty braces give day 0, not the empty
// date of CTOD('').
TEST_F(ExpressionParsing, ReadsLiteralsAndRefusesMalformedText) {
    // A word that makes no item raises no error of its own: NAME + ИМЯ fails because the + is left
    // without a right operand. A tab does not count as a blank, and a line feed is refused even
    // inside quotes.
    expectOutcomes(link_.get(), {
                                    {"\"abc\"", "text:abc"},
                                    {"'abc'", "text:abc"},
                                    {"[abc]", "text:abc"},
                                    {"]abc]", "text:abc"},
                                    // A closing brace that opens a literal opens a text, which the next brace closes.
                                    {"}abc}", "text:abc"},
                                    {"}abc} + 'x'", "text:abcx"},
                                    {"'a[b]\"c'", "text:a[b]\"c"},
                                    {"'abc", "text:abc"},
                                    {"'ab'+'c", "text:abc"},
                                    {"'a b, (c)'", "text:a b, (c)"},
                                    {"{19991231}", "date:2451544"},
                                    {"{20000230}", "date:2415019"},
                                    {"{}", "date:0"},
                                    {"{1234567}", "convert:'1234567' is not a valid date"},
                                    {"(1", "error:Missing closing parentheses"},
                                    {"UPPER(1", "error:Missing closing parentheses"},
                                    {"FOO(1", "error:Missing closing parentheses"},
                                    {"1)", "error:Unexpected closing parentheses found"},
                                    {"()", "type 1"},
                                    {"( )", "error:Expression cannot be evaluated"},
                                    {"1,2", "error:Expression cannot be evaluated"},
                                    {"1\t+2", "error:Expression cannot be evaluated"},
                                    {"'a\nb'", "error:Expression cannot be evaluated"},
                                    // Words that begin with a Cyrillic letter make no item.
                                    {"ИМЯ", "error:Expression cannot be evaluated"},
                                    {"NAME + ИМЯ", "error:Target value missing for + operation"},
                                    {"FOO(1)", "error:There is no function for FOO"},
                                });
}

TEST_F(ExpressionParsing, TakesTextsUpToTheLimitAndRefusesLongerOnes) {
    // The two quotes and limit minus 2 letters fill the limit exactly, so the blank added below is
    // one character too many.
    const std::string longest = "'" + std::string(expExpressionLimit - 2, 'x') + "'";
    EXPECT_EQ(outcomeOf(link_.get(), longest), "text:" + std::string(expExpressionLimit - 2, 'x'));
    EXPECT_EQ(outcomeOf(link_.get(), longest + " "), "error:Expression cannot be evaluated");
    // The text is twice the depth plus one long. A limit of 9 gives depth 4 and 9 characters; a
    // limit of 10 would give 11 and a refusal, so this case relies on an odd limit.
    const std::size_t depth = expExpressionLimit / 2;
    EXPECT_EQ(outcomeOf(link_.get(), std::string(depth, '(') + "1" + std::string(depth, ')')), "number:1");
    std::string chain = "1";
    while (chain.size() + 2 <= expExpressionLimit) {
        chain += "+1";
    }
    // The chain's length is odd: 9 characters hold the first 1 and four times +1, and 9 / 2 + 1 is
    // 5, the sum.
    EXPECT_EQ(outcomeOf(link_.get(), chain), "number:" + std::to_string(chain.size() / 2 + 1));
}

// An operator becomes two bytes. The comparisons share the first, and two spellings of one
// operator, <> and !=, give the same pair. Parentheses, commas, blanks and the bounds of literals
// become single bytes, while the + inside 'x+y' stays a plus sign. An arrow becomes a point, which
// is why A->B is looked up as A.B.
TEST(ExpressionTokenizer, WritesControlCodesAndOperatorPairs) {
    const struct {
        const char* text;
        // The expected bytes are split into adjacent literals where a hex escape meets a digit or
        // a letter from A to F. Unsplit, the B after \x89 would be read as part of the escape.
        std::string stream;
    } cases[] = {
        // clang-format off
        {"A+B", std::string("A\x04\x89" "B")},
        {"a, (b)", std::string("a\x1b\x1c\x09" "b\x0a")},
        {"A**B", std::string("A\x02\x8d" "B")},
        {"A<>B", std::string("A\x05\x82" "B")},
        {"A!=B", std::string("A\x05\x82" "B")},
        {"A==B", std::string("A\x05\x88" "B")},
        {"A=>B", std::string("A\x05\x85" "B")},
        {"A=<B", std::string("A\x05\x86" "B")},
        {"A->B", "A.B"},
        {"'x+y'{1}[z]", std::string("\x0bx+y\x0c\x0d" "1\x0e\x0bz\x0c")},
        {"}a}", std::string("\x0b" "a\x0c")},
        {"", ""},
        // clang-format on
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TdzExpHandler::Tokenize(c.text), c.stream) << c.text;
    }
}

// A call counts as one operand and its arguments count as well, while parentheses add none: NAME,
// STR, AGE, 10 and 2 make five. The widths are the largest found: 1.2345 has 6 characters and 4
// decimals against 3 and 0 for AGE. Text literals and call results bring 0.
TEST(ExpressionHandler, CountsOperandsAndWidths) {
    auto link = makeTestLink();
    const struct {
        const char* expression;
        std::int32_t maxLength, maxDecimals, operandCount;
    } cases[] = {
        {"NAME+STR(AGE,10,2)", 10, 0, 5},       {"AGE*1.2345", 6, 4, 2},  {"(AGE) + (((1)))", 3, 0, 2},
        {"UPPER('abc')+DTOS(DATE())", 0, 0, 4}, {"P .AND. .T.", 1, 0, 2}, {"-X", 5, 0, 1},
    };
    for (const auto& c : cases) {
        // Parsing in the constructor already sets the counts, so nothing is evaluated here.
        TdzExpHandler handler(link.get(), c.expression);
        EXPECT_EQ(handler.MaxLength, c.maxLength) << c.expression;
        EXPECT_EQ(handler.MaxDecimals, c.maxDecimals) << c.expression;
        EXPECT_EQ(handler.OperandCount, c.operandCount) << c.expression;
    }
}

TEST(ExpressionHandler, WithoutTextOrAfterAFailedParseHasNoTree) {
    auto link = makeTestLink();
    TdzExpHandler handler(link.get(), "AGE");
    TdzExpValue result;
    ASSERT_NE(handler.EvaluateRaw(result), nullptr);
    EXPECT_EQ(handler.ResultType(), exp_type::number);

    // An operator without its right operand parses and fails at evaluation.
    handler.SetExpression("AGE +");
    EXPECT_THROW(handler.EvaluateRaw(result), EDozidorExpression);

    // A failed parse also gives up the previous tree and text, so the handler cannot go on
    // answering for the old expression. Evaluating it then returns a null pointer and does not
    // throw.
    EXPECT_THROW(handler.SetExpression("(AGE"), EDozidorExpression);
    EXPECT_EQ(handler.RootNode, nullptr);
    EXPECT_EQ(handler.EvaluateRaw(result), nullptr);
    EXPECT_EQ(handler.ResultType(), exp_type::none);
    EXPECT_EQ(handler.ExpressionText(), "");

    // An empty text is no error, but it leaves no tree either.
    handler.SetExpression("");
    EXPECT_EQ(handler.EvaluateRaw(result), nullptr);
    EXPECT_EQ(handler.OperandCount, 0);
    EXPECT_THROW(TdzExpHandler(link.get(), "1)"), EDozidorExpression);
}

}  // namespace
