// Evaluation of the tree: text comparison with wildcards, mixed numbers and dates, operator
// type rules and their errors, arithmetic faults, text forms and variable lists.
#include "dbf/base/variant.h"
#include "dbf/expr/exp_handler.h"
#include "tests/dbf/expr/exp_test_cases.h"

#include <gtest/gtest.h>

namespace {

// An outcome is written as type, colon and value, so a case checks the result type as well as the
// result. With = the trailing blanks of the left text do not count, and a star is a wildcard in
// the right operand but a plain character in the left one: 'SMITH' = 'SM*' holds, 'SM*' = 'SMITH'
// does not. Text after a star is taken where it is first found, with no later place tried: for
// 'ABCABC' = '*ABC' the first ABC matches, the second is left over, and the result is .F.
TEST(ExpressionEvaluation, ComparesTextsWithTrailingBlanksAndWildcards) {
    auto link = makeTestLink();
    expectOutcomes(link.get(), {
                                   {"'ABC  ' = 'ABC'", "boolean:.T."},
                                   {"'AB' = 'ABC'", "boolean:.F."},
                                   {"'AB' < 'ABC'", "boolean:.T."},
                                   {"'ab' > 'AB'", "boolean:.T."},
                                   {"NAME = 'Smith'", "boolean:.T."},
                                   {"'SMITH' = 'SM*'", "boolean:.T."},
                                   {"'SMITH' = '*'", "boolean:.T."},
                                   {"'SMITH' = '*MI*'", "boolean:.T."},
                                   {"'SMITH' = '*TH'", "boolean:.T."},
                                   {"'ABCABC' = '*ABC'", "boolean:.F."},
                                   {"'SMITH' = 'MI*'", "boolean:.F."},
                                   {"'SM*' = 'SMITH'", "boolean:.F."},
                                   {"'SMITH' # 'SM*'", "boolean:.F."},
                                   {"'abc' = 'ABC'", "boolean:.F."},
                                   // "==" compares exactly: equal text of equal length, no wildcard.
                                   {"'AB' == 'AB'", "boolean:.T."},
                                   {"'AB' == 'AB '", "boolean:.F."},
                                   {"'SMITH' == 'SM*'", "boolean:.F."},
                                   {"A == 2", "boolean:.T."},
                                   {"P == .T.", "boolean:.T."},
                               });
    // The same comparisons with case ignored. The setting has to reach the wildcard match too, so
    // 'smith' = 'SM*' turns true along with the plain 'abc' = 'ABC'.
    expectOutcomes(link.get(),
                   {
                       {"'abc' = 'ABC'", "boolean:.T."},
                       {"'smith' = 'SM*'", "boolean:.T."},
                       // Letters beyond a-z fold in 866, the code page of table text: data_set_views_test.cpp.
                       {"'smith' = 'SMITH'", "boolean:.T."},
                   },
                   {.caseInsensitive = true});
    // With wildcards off the star is compared as an ordinary character, so a pair that was equal
    // above no longer is.
    expectOutcomes(link.get(), {{"'SMITH' = 'SM*'", "boolean:.F."}}, {.wildcardMatch = false});
    // The SQL form replaces the star instead of adding to it: % now stands for the rest of the
    // text and * is an ordinary character.
    expectOutcomes(link.get(),
                   {
                       {"'SMITH' = 'SM%'", "boolean:.T."},
                       {"'SMITH' = 'SM*'", "boolean:.F."},
                   },
                   {.sqlPattern = true});
}

// The comparison settings are fixed in the parsed expression, so a change to the handler has no
// effect until a text is set again.
TEST(ExpressionEvaluation, TakesComparisonSettingsWhenTheTextIsParsed) {
    auto link = makeTestLink();
    TdzExpHandler handler(link.get(), "'abc' = 'ABC'");
    // Set after the constructor has parsed the text, hence the first evaluation below still tells
    // the two cases apart.
    handler.CaseInsensitive = true;
    TdzExpValue result;
    ASSERT_NE(handler.EvaluateRaw(result), nullptr);
    EXPECT_FALSE(result.boolean);
    // The text is the same as before on purpose. SetExpression must parse it again even so; if it
    // passed over an unchanged text, the new setting would never take hold and the result would
    // stay false.
    handler.SetExpression("'abc' = 'ABC'");
    ASSERT_NE(handler.EvaluateRaw(result), nullptr);
    EXPECT_TRUE(result.boolean);
}

// Minus between texts moves the trailing blanks of the left one to the end, keeping the total
// length; a left text of blanks alone keeps its first, so three blanks - 'X' gives one blank, X
// and two blanks. In sums of dates and numbers the right operand decides the type: BIRTH + 1 is a
// number, 1 + BIRTH a date, both 2451545. Dates count as day numbers, which lets BIRTH equal
// 2451544. The power operator drops the fraction of its exponent: 2 ^ 3.9 is 2 ^ 3, or 8.
TEST(ExpressionEvaluation, CombinesTextsNumbersAndDates) {
    auto link = makeTestLink();
    expectOutcomes(link.get(), {
                                   {"'AB  ' - 'CD'", "text:ABCD  "},
                                   {"'AB' + 'CD'", "text:ABCD"},
                                   {"'   ' - 'X'", "text: X  "},
                                   {"DATE() - DATE()", "date:0"},
                                   {"DATE() + 1 - DATE()", "date:1"},
                                   {"BIRTH + 1", "number:2451545"},
                                   {"1 + BIRTH", "date:2451545"},
                                   {"BIRTH = 2451544", "boolean:.T."},
                                   {"BIRTH > {19990101}", "boolean:.T."},
                                   {"7 / 2", "number:3.5"},
                                   {"2 ^ 3.9", "number:8"},
                                   // Powers: x^0 is 1, negative exponents give the reciprocal, huge ones do not loop.
                                   {"2 ^ 0", "number:1"},
                                   {"2 ^ -2", "number:0.25"},
                                   {"0 ^ 0", "number:1"},
                                   {"1 ^ 1E15", "number:1"},
                                   {"-1 ^ 1000000000000001", "number:-1"},
                                   {"0.5 ^ 1E15", "number:0"},
                               });
}

// Operands of different types get the message about the two sides; operands of one type that the
// operator cannot use get a message about the value required. An argument left out is reported
// like one of the wrong type, as LEFT('ABC') shows for argument 2. Results too large for a double
// are refused as well: 1E300 * 1E300 would be 1E600. Too small a result is no fault, since 0.5 ^
// 1E15 gives 0 in the test above.
TEST(ExpressionEvaluation, RefusesMismatchedOperandsAndArithmeticFaults) {
    auto link = makeTestLink();
    expectOutcomes(link.get(), {
                                   {"1 = 'A'", "error:The two sides of an operation do not match"},
                                   {".T. + .T.", "error:A number value is required but invalid"},
                                   {".T. > .F.", "error:A assigned value is required but invalid"},
                                   {"'A' * 'B'", "error:A assigned value is required but invalid"},
                                   {"A .AND. B", "error:A assigned value is required but invalid"},
                                   {".NOT. 5", "error:A boolean value is required but invalid"},
                                   {"LEFT('ABC')", "error:Number needed for Argument 2 of LEFT"},
                                   {"UPPER(5)", "error:Text needed for Argument 1 of UPPER"},
                                   {"DTOS('x')", "error:Date needed for Argument 1 of DTOS"},
                                   {"IIF(1, 2, 3)", "error:Boolean needed for Argument 1 of IIF"},
                                   // Operands without a value, or fields without a value form, are refused.
                                   {"() + ()", "error:Target value missing for + operation"},
                                   {".NOT. ()", "error:Target value missing for .NOT. operation"},
                                   {"IIF(.F., 1) = IIF(.F., 1)", "error:Target value missing for = operation"},
                                   {"NOTES = NOTES", "error:A assigned value is required but invalid"},
                                   {"NOTES + 'x'", "error:The two sides of an operation do not match"},
                                   {"1 / 0", "error:A number value is required but invalid"},
                                   {"0 ^ -1", "error:A number value is required but invalid"},
                                   {"1E300 * 1E300", "error:A number value is required but invalid"},
                                   {"2 ^ 1E15", "error:A number value is required but invalid"},
                                   {"-1E308 - 1E308", "error:A number value is required but invalid"},
                               });
}

// Two limits are checked at their edges. A text inside an expression may have 4095 characters:
// 4000 + 95 just fits, 4000 + 96 does not. The minus is held to the same limit, because it moves
// blanks and does not remove them.
TEST(ExpressionEvaluation, LongTextsAreRefusedNotCut) {
    auto link = makeTestLink();
    expectOutcomes(link.get(), {
                                   {"LEN(SPACE(4000) + SPACE(95))", "number:4095"},
                                   {"LEN(SPACE(4000) + SPACE(96))", "error:A text value is required but invalid"},
                                   {"LEN(SPACE(4000) - SPACE(96))", "error:A text value is required but invalid"},
                               });
    // A variant takes less than an expression can work with: 255 characters pass and 256 are
    // refused, although the same length is accepted as an intermediate text above.
    TdzVariant key;
    TdzExpHandler fits(link.get(), "SPACE(255)");
    ASSERT_NE(fits.EvaluateVariant(key), nullptr);
    EXPECT_EQ(key.DataLength(), 255);
    TdzExpHandler tooLong(link.get(), "SPACE(256)");
    // The handler is built outside this check, so the expression must parse without an error and
    // the refusal must come from the evaluation.
    EXPECT_THROW(tooLong.EvaluateVariant(key), EDozidorExpression);
}

// The variant's type follows the expression's result, again with the right operand deciding for
// dates: BIRTH + 0.75 is a number and shows its fraction, while 0.75 + BIRTH is a date and shows
// the day alone.
TEST(ExpressionEvaluation, DeliversVariantsByType) {
    auto link = makeTestLink();
    TdzVariant value;
    const struct {
        const char* expression;
        VariantType type;
        // A std::string and not a const char* like the expression, because one case builds its ten
        // blanks with a constructor.
        std::string asString;
    } cases[] = {
        {"UPPER(NAME)+DTOS(BIRTH)", VariantType::Text, "SMITH     19991231"},
        {"AGE / 8", VariantType::Number, "5.25"},
        {"BIRTH + 0.75", VariantType::Number, "2451544.75"},
        {"0.75 + BIRTH", VariantType::Date, "12/31/1999"},
        {"CTOD('')", VariantType::Date, std::string(10, ' ')},
        {"AGE > 30", VariantType::Boolean, "T"},
    };
    // One variant serves all the cases in turn, so each evaluation must replace both the type and
    // the content left by the one before.
    for (const auto& c : cases) {
        TdzExpHandler handler(link.get(), c.expression);
        // Success is reported by returning the address of the caller's own variant.
        ASSERT_EQ(handler.EvaluateVariant(value), &value) << c.expression;
        EXPECT_EQ(value.ValueType(), c.type) << c.expression;
        EXPECT_EQ(value.AsString(), c.asString) << c.expression;
    }
    // An expression without a value is not an error here: the evaluation returns null and the
    // result type is none. IIF(.F., 1) belongs to these because its condition selects the third
    // argument, which was left out.
    for (const char* noVariant : {"NOTES", "()", "IIF(.F., 1)"}) {
        TdzExpHandler handler(link.get(), noVariant);
        EXPECT_EQ(handler.EvaluateVariant(value), nullptr) << noVariant;
        EXPECT_EQ(handler.ResultType(), exp_type::none) << noVariant;
    }
}

// IIF evaluates just the branch it selects. While P is true the 1 / 0 is never reached and the
// result is 42 / 2 = 21.
TEST(ExpressionEvaluation, RaisesTheErrorAndEvaluatesAgainAfterwards) {
    auto link = makeTestLink();
    TdzExpHandler handler(link.get(), "IIF(P, AGE / A, 1 / 0)");
    TdzExpValue result;
    ASSERT_NE(handler.EvaluateRaw(result), nullptr);
    EXPECT_EQ(result.number, 21);
    // The cast is unchecked and relies on makeTestLink having made P as a FixedFieldVar. The
    // reference lets the test change the value behind the handler's back.
    auto& p = static_cast<FixedFieldVar&>(*link->FindFieldVar("P"));
    p.setValue(booleanValue(false));
    EXPECT_THROW(handler.EvaluateRaw(result), EDozidorExpression);
    // The same handler is used after the exception, with no new parse. An evaluation broken off
    // midway must therefore leave nothing behind that alters the next one.
    p.setValue(booleanValue(true));
    ASSERT_NE(handler.EvaluateRaw(result), nullptr);
    EXPECT_EQ(result.number, 21);
}

// Key and condition texts as other programs stored them in the index files of the fixtures.
TEST(ExpressionEvaluation, ReadsKeysOfIndexFilesWrittenElsewhere) {
    TdzExpUserLink link;
    auto facility = std::make_unique<FixedFieldVar>("FACILITY", exp_type::text, textValue("Audio     "), 10);
    // Taken before the move, which leaves the pointer empty. The object itself stays where it is
    // and now belongs to the link, so the reference remains good for changing the value later.
    FixedFieldVar& facilityField = *facility;
    link.AddFieldVar(std::move(facility));
    link.AddFieldVar(std::make_unique<FixedFieldVar>("ROOMNAME", exp_type::text, textValue("Mach Rm   "), 10));
    // V1 exists in the link, so the error expected for ntx_char->v1 proves that the table name is
    // part of the lookup and is not dropped to find a field of that name.
    link.AddFieldVar(std::make_unique<FixedFieldVar>("V1", exp_type::text, textValue("10"), 2));
    // The TRIM matters: == counts trailing blanks, and the ten-character field would otherwise
    // give "AUDIO     ", which is not equal to "AUDIO".
    const char* audioOnly = "TRIM(UPPER(facility))==\"AUDIO\"";
    expectOutcomes(&link, {
                              {"roomname", "text:Mach Rm   "},
                              {audioOnly, "boolean:.T."},
                              // "->" names a field of another table, which no link holds.
                              {"ntx_char->v1", "error:Field/variable NTX_CHAR.V1 is unknown"},
                          });
    // "Audio2" begins with the wanted text, so this would fail if == accepted a matching
    // beginning.
    facilityField.setValue(textValue("Audio2    "));
    expectOutcomes(&link, {{audioOnly, "boolean:.F."}});
}

TEST(ExpressionText, RebuildsTheExpression) {
    auto link = makeTestLink();
    const struct {
        const char* expression;
        const char* text;
    } cases[] = {
        {"UPPER(NAME)+DTOS(BIRTH)", "UPPER(NAME)+DTOS(BIRTH)"},
        {"upper( name ) + dtos( birth )", "UPPER(NAME)+DTOS(BIRTH)"},
        {"P .AND. Q", "P.AND.Q"},
        {".NOT. P", ".NOT.P"},
        {"A == B", "Aexactly equalB"},
        {"(A + 1.50) * -X", "(A+1.50)*-X"},
        {"-(A)", "-(A)"},
        {"1E2 + 1.5E1", "100+15.000"},
        {"'abc' + [d'e]", "\"abc\"+\"d'e\""},
        {"{19991231}", "{12/31/1999}"},
        {"SUBSTR(NAME,2,) + PADL(NAME,,'x')", "SUBSTR(NAME,2,)+PADL(NAME,,\"x\")"},
        {"DATE()", "DATE()"},
        {"()", "()"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TdzExpHandler(link.get(), c.expression).ExpressionText(), c.text) << c.expression;
    }
}

TEST(ExpressionText, ListsVariablesOfAKind) {
    auto link = makeTestLink();
    // The last argument, 16, is the kind under which this variable is listed below; the variables
    // from makeTestLink are listed under 17.
    link->AddFieldVar(std::make_unique<FixedFieldVar>("MEMVAR", exp_type::number, numberValue(1), 1, 16));
    TdzExpHandler handler(link.get(), "NAME + STR(AGE + MEMVAR) + IIF(P, (NAME), DTOS(BIRTH))");
    // Names come in the order of the expression, each followed by a semicolon, and a repeated name
    // is listed again. Both branches of the IIF contribute, whatever the value of P, since the
    // list is made from the expression without evaluating it.
    EXPECT_EQ(handler.NamesOfKind(17), "NAME;AGE;P;NAME;BIRTH;");
    EXPECT_EQ(handler.NamesOfKind(16), "MEMVAR;");
    EXPECT_EQ(TdzExpHandler(link.get(), "").NamesOfKind(17), "");
}

}  // namespace
