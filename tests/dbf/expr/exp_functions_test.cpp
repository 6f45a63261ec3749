// The 35 standard functions: typical, boundary and refused arguments.
#include "dbf/base/dbf_date.h"
#include "dbf/expr/exp_standard_functions.h"
#include "tests/dbf/base/engine_settings_scope.h"
#include "tests/dbf/expr/exp_test_cases.h"

#include <gtest/gtest.h>

namespace {

// The prefix of an outcome names the kind of result, such as number, text, date or error. This
// refusal serves arguments outside a function's range, so the tables below share one copy of its
// wording.
const std::string invalidNumber = "error:A number value is required but invalid";

// The third argument of AT picks an occurrence, not a start position. A stands at 2, 4 and 6 in
// BANANA, so 2 gives 4, while 5 and 1E100 give the last one, 6; 0 and -3 give 0. Matches may
// overlap: the second ANA begins at 4, inside the first. A text in place of the number counts as
// missing, so '2' gives the first occurrence.
TEST(StandardFunctions, SearchAndCutTexts) {
    // LEN without parentheses reads the field of that name in this link, value 7; LEN('') calls
    // the function.
    auto link = makeTestLink();
    // Counts lose their fraction and are bounded to the text: LEFT takes two characters for 2.9
    // and all three for 1E100. The start of SUBSTR is not bounded: positions count from 1, and 0,
    // -2 or 6 in a text of five gives an empty text. A length that is left out or is no number
    // means the rest of the text.
    expectOutcomes(link.get(), {
                                   {"AT('A', 'BANANA')", "number:2"},
                                   {"AT('A', 'BANANA', 2)", "number:4"},
                                   {"AT('A', 'BANANA', 5)", "number:6"},
                                   {"AT('AN', 'BANANA', 2)", "number:4"},
                                   {"AT('ANA', 'BANANA', 2)", "number:4"},
                                   {"AT('X', 'BANANA')", "number:0"},
                                   {"AT('A', 'BANANA', 0)", "number:0"},
                                   {"AT('A', 'BANANA', -3)", "number:0"},
                                   {"AT('A', 'BANANA', 1E100)", "number:6"},
                                   {"AT('A', 'BANANA', '2')", "number:2"},
                                   {"AT('', 'BANANA')", "number:0"},
                                   {"AT('A')", "error:Text needed for Argument 2 of AT"},
                                   {"ATC('a', 'BANANA')", "number:2"},
                                   {"ATC('б', 'АБВ')", "number:2"},
                                   {"LEFT('ABC', 0.005)", "text:"},
                                   {"LEFT('ABC', -1)", "text:"},
                                   {"LEFT('ABC', -1E100)", "text:"},
                                   {"LEFT('ABC', 2.9)", "text:AB"},
                                   {"LEFT('ABC', 1E100)", "text:ABC"},
                                   {"RIGHT('ABC', 5)", "text:ABC"},
                                   {"RIGHT('ABC', 2)", "text:BC"},
                                   {"RIGHT('ABC', 0)", "text:"},
                                   {"RIGHT('ABC', -2)", "text:"},
                                   {"SUBSTR('ABCDE', 2, 3)", "text:BCD"},
                                   {"SUBSTR('ABCDE', 4)", "text:DE"},
                                   {"SUBSTR('ABCDE', 0)", "text:"},
                                   {"SUBSTR('ABCDE', 6)", "text:"},
                                   {"SUBSTR('ABCDE', 5, 9)", "text:E"},
                                   {"SUBSTR('ABCDE', 2, 0)", "text:"},
                                   {"SUBSTR('ABCDE', -2)", "text:"},
                                   {"SUBSTR('ABCDE', -2, 3)", "text:"},
                                   {"SUBSTR('ABCDE', 2, -1)", "text:"},
                                   {"SUBSTR('ABCDE', 2, 'x')", "text:BCDE"},
                                   {"SUBSTR('ABCDE', 1E100, 1E100)", "text:"},
                                   {"SUBSTR('ABCDE')", "error:Number needed for Argument 2 of SUBSTR"},
                                   // An empty argument is a missing one.
                                   {"SUBSTR('ABCDE',2,)", "text:BCDE"},
                                   {"SUBSTR('ABCDE',,2)", "error:Number needed for Argument 2 of SUBSTR"},
                                   {"LEN('AB  ')", "number:4"},
                                   {"LEN('')", "number:0"},
                                   {"LEN", "number:7"},
                                   {"ALLTRIM('  a b  ')", "text:a b"},
                                   {"LTRIM('  a ')", "text:a "},
                                   {"RTRIM('  a ')", "text:  a"},
                                   {"TRIM('a  ')", "text:a"},
                                   {"ASC('A')", "number:65"},
                                   {"ASC('Я')", "number:223"},
                                   {"ASC('')", "number:0"},
                               });
}

// PADC gives the odd fill character to the right: AB in 5 lacks 3, so one blank goes before it and
// two after. PADL keeps the left part of a text that is too long, ABC of ABCDEF, not its end. A
// fill must be a text of exactly one character, so 'XY', '' and 1 are refused. Widths run from 0
// to 4095, and the rows with -1 and 4096 lie just outside.
TEST(StandardFunctions, FillAndShapeTexts) {
    // DESCEND reverses the sort order of its argument. Text codes are taken from 256: A is 65 and
    // becomes 191, B is 66 and becomes 190. The link's BIRTH is day 2451544, and 2780264 is
    // 5231808 less that day. The empty date stays 1e+100.
    auto link = makeTestLink();
    // In SOUNDEX a vowel does not separate equal codes: in TYMCZAK the M gives 5, C and Z share a
    // 2, and the K after the A merges into it as well, hence T520. Cyrillic letters add no digit.
    // PROPER starts a new word after a blank, hyphen, point, underscore or opening parenthesis,
    // but not after an apostrophe, backquote or digit, so the n in O'neil stays small.
    expectOutcomes(link.get(), {
                                   {"PADC('AB', 5)", "text: AB  "},
                                   {"PADC('AB', 6, '-')", "text:--AB--"},
                                   {"PADL('AB', 4)", "text:  AB"},
                                   {"PADL('ABCDEF', 3)", "text:ABC"},
                                   {"PADR('AB', 4, '*')", "text:AB**"},
                                   {"PADR('AB', 2)", "text:AB"},
                                   {"PADR('AB', 0)", "text:"},
                                   {"LEN(PADR('AB', 4095))", "number:4095"},
                                   {"PADR('AB', 4, 'XY')", "error:A Char value is required but invalid"},
                                   {"PADR('AB', 4, '')", "error:A Char value is required but invalid"},
                                   {"PADC('AB', 5, 1)", "error:A Char value is required but invalid"},
                                   {"PADL('AB', -1)", invalidNumber},
                                   {"PADR('AB', 4096)", invalidNumber},
                                   {"SPACE(3)", "text:   "},
                                   {"SPACE(0)", "text:"},
                                   {"SPACE(-1)", invalidNumber},
                                   {"SPACE(4096)", invalidNumber},
                                   {"UPPER('abcабвё')", "text:ABCАБВЁ"},
                                   {"LOWER('ABCАБВЁ')", "text:abcабвё"},
                                   {"PROPER(\"иван o'neil-smith 1ST\")", "text:Иван O'neil-Smith 1st"},
                                   {"PROPER('a.b_c`d(e')", "text:A.B_C`d(E"},
                                   {"CHR(65)", "text:A"},
                                   {"CHR(65.9)", "text:A"},
                                   {"CHR(0)", "text:"},
                                   {"CHR(255)", "text:я"},
                                   {"CHR(256)", "error:A Byte value is required but invalid"},
                                   {"CHR(-1)", "error:A Byte value is required but invalid"},
                                   {"CHR(1E100)", "error:A Byte value is required but invalid"},
                                   {"SOUNDEX('ROBERT')", "text:R163"},
                                   {"SOUNDEX('robert')", "text:R163"},
                                   {"SOUNDEX('TYMCZAK')", "text:T520"},
                                   {"SOUNDEX('A')", "text:A000"},
                                   {"SOUNDEX('')", "text:0000"},
                                   // The first letter takes part in the merging unchanged, so P and F do not merge.
                                   {"SOUNDEX('PFISTER')", "text:P123"},
                                   {"SOUNDEX('Ашот')", "text:А000"},
                                   {"DESCEND('AB')", "text:їѕ"},  // codes 191 and 190
                                   {"DESCEND(.T.)", "boolean:.F."},
                                   {"DESCEND(5)", "number:-5"},
                                   {"DESCEND(0)", "number:0"},
                                   {"DESCEND(BIRTH)", "date:2780264"},
                                   {"DESCEND(CTOD(''))", "date:1e+100"},
                               });
}

// STR fills the whole width with stars when the number does not fit, so 12345 in 3 gives ***.
// Halves go to the even neighbour: 2.5 becomes 2 and 0.125 becomes 0.12, and both are exact in
// binary, so no representation error decides the result. INT(-0.5) must print without a minus
// sign. STRZERO puts its zeros before the sign, as in 000-5.
TEST(StandardFunctions, FormatAndReadNumbers) {
    auto link = makeTestLink();
    // CEILING and FLOOR answer only within 32-bit integers: FLOOR(-2147483648) passes, while
    // -2147483648.5 would go down to -2147483649 and is refused. INT has no such bound, as 1E15
    // shows. MOD cuts both numbers to integers first, so 7.9 and 3.9 leave 7 mod 3, or 1, and a
    // divisor of 0.5 becomes 0 and is refused. The lowest integer with divisor -1 has its own row
    // because the quotient does not fit in 32 bits, which leaves even the C++ remainder undefined.
    expectOutcomes(link.get(), {
                                   {"STR(3.14159, 8, 2)", "text:    3.14"},
                                   {"STR(12345, 3)", "text:***"},
                                   {"STR(1234567, 5)", "text:*****"},
                                   {"STR(42)", "text:        42"},
                                   {"STR(AGE)", "text:        42"},
                                   {"STR(-42.5, 6, 1)", "text: -42.5"},
                                   {"STR(2.5, 3)", "text:  2"},
                                   {"STR(0.125, 5, 2)", "text: 0.12"},
                                   {"STR(INT(-0.5), 2)", "text: 0"},
                                   {"STR(1, 3, 'x')", "text:  1"},
                                   {"STR(1, 'x')", "text:         1"},
                                   {"STR(1E300, 10)", "text:**********"},
                                   {"STR(1, 0)", "text:"},
                                   {"STR(1, -1)", invalidNumber},
                                   {"STR(1, 4096)", invalidNumber},
                                   {"STR(1, 5, -1)", invalidNumber},
                                   {"STR('1')", "error:Number needed for Argument 1 of STR"},
                                   {"STRZERO(5, 3)", "text:005"},
                                   {"STRZERO(-5, 5)", "text:000-5"},
                                   {"STRZERO(12345, 3)", "text:***"},
                                   {"VAL('3.5')", "number:3.5"},
                                   {"VAL(' 12 ')", "number:12"},
                                   {"VAL('-2.5E2')", "number:-250"},
                                   {"VAL('')", "number:0"},
                                   {"VAL('abc')", "number:0"},
                                   {"VAL('NAN')", "number:0"},
                                   {"VAL('3,5')", "number:0"},
                                   {"CEILING(1.2)", "number:2"},
                                   {"CEILING(-1.2)", "number:-1"},
                                   {"FLOOR(1.8)", "number:1"},
                                   {"FLOOR(-1.2)", "number:-2"},
                                   {"CEILING(1E10)", invalidNumber},
                                   {"FLOOR(-2147483648.5)", invalidNumber},
                                   {"FLOOR(-2147483648)", "number:-2147483648"},
                                   {"INT(-2.7)", "number:-2"},
                                   {"INT(1E15 + 0.5)", "number:1e+15"},
                                   {"MOD(-7, 3)", "number:-1"},
                                   {"MOD(7, -3)", "number:1"},
                                   {"MOD(7.9, 3.9)", "number:1"},
                                   {"MOD(7, 0)", invalidNumber},
                                   {"MOD(7, 0.5)", invalidNumber},
                                   {"MOD(7, 1E10)", invalidNumber},
                                   {"MOD(-2147483648, -1)", "number:0"},
                               });
    // VAL goes by the decimal sign in force when it is evaluated, so this change must come after
    // the rows above, which expect a point.
    EngineSettingsScope commaLocale("dd.MM.yyyy", '.', ',');
    // VAL gives 0, not an error, unless the whole text is a number. The two texts therefore swap
    // their results: '3,5' is now 3.5, and '3.5' is no number.
    expectOutcomes(link.get(), {
                                   {"VAL('3,5')", "number:3.5"},
                                   {"VAL('3.5')", "number:0"},
                               });
}

// Two values stand for a lacking date. CTOD('') gives the empty date, 1e+100, for which EMPTY is
// true; CTOD of blanks gives day 0, for which EMPTY is false, although the plain number 0 is
// empty. DTOS writes blanks and DOW gives 0 for both. DOW counts from Sunday as 1, so Friday, 31
// December 1999, is 6.
TEST(StandardFunctions, HandleDatesAndTheEmptyDate) {
    auto link = makeTestLink();
    // Without a date the results keep the width of a written one: 8 for 19991231 and 10 for
    // 12/31/1999.
    const std::string eightBlanks(8, ' ');
    const std::string tenBlanks(10, ' ');
    // IIF evaluates only the branch it chooses, so 1 / 0 in the other raises nothing. The result
    // has the type of the chosen branch, and a chosen branch that is missing gives type 1. For
    // DTOC, a second argument of 1 selects the form of DTOS, while 2 leaves the display form.
    expectOutcomes(link.get(), {
                                   {"CTOD('19991231')", "date:2451544"},
                                   {"CTOD('12/31/1999')", "date:2451544"},
                                   {"CTOD('  ')", "date:0"},
                                   {"CTOD('')", "date:1e+100"},
                                   {"DTOS(BIRTH)", "text:19991231"},
                                   {"DTOS(CTOD(''))", "text:" + eightBlanks},
                                   {"DTOS(1E100)", "text:" + eightBlanks},
                                   {"DTOS(0)", "text:" + eightBlanks},
                                   {"DTOS(1E15)", "error:A date value is required but invalid"},
                                   {"DTOC(BIRTH)", "text:12/31/1999"},
                                   {"DTOC(BIRTH, 1)", "text:19991231"},
                                   {"DTOC(BIRTH, 2)", "text:12/31/1999"},
                                   {"DTOC(CTOD(''))", "text:" + tenBlanks},
                                   // The second argument is not evaluated for the empty date.
                                   {"DTOC(CTOD(''), 1 / 0)", "text:" + tenBlanks},
                                   {"DOW(BIRTH)", "number:6"},
                                   {"DOW(CTOD(''))", "number:0"},
                                   {"DOW(0)", "number:0"},
                                   {"DOW(-5)", "number:0"},
                                   {"DOW(1E100)", "number:0"},
                                   {"EMPTY('   ')", "boolean:.F."},
                                   {"EMPTY('')", "boolean:.T."},
                                   {"EMPTY(0)", "boolean:.T."},
                                   {"EMPTY(CTOD(''))", "boolean:.T."},
                                   {"EMPTY(CTOD('  '))", "boolean:.F."},
                                   {"EMPTY(.F.)", "boolean:.T."},
                                   {"EMPTY(BIRTH)", "boolean:.F."},
                                   {"EMPTY(NOTES)", "boolean:.F."},
                                   {"IIF(.T., 'A', 1)", "text:A"},
                                   {"IIF(.F., 'A', 1)", "number:1"},
                                   {"IIF(.F., 'A')", "type 1"},
                                   {"IIF(.T.,,'A')", "type 1"},
                                   {"IIF(.T., 1, 1 / 0)", "number:1"},
                                   {"IIF(P, NOTES, 1)", "type 9"},
                               });
    EXPECT_EQ(outcomeOf(link.get(), "DATE()"), "date:" + numberText(GlobalDBFDate.TodayJulian()));
    // The rows above write the month first and use slashes, so this setting must follow them. DTOC
    // still writes a four-digit year, although the format has only yy.
    EngineSettingsScope dottedLocale("dd.MM.yy", '.');
    expectOutcomes(link.get(), {
                                   {"DTOC(BIRTH)", "text:31.12.1999"},
                                   {"CTOD('31.12.1999')", "date:2451544"},
                                   {"CTOD('1999-12-31')", "convert:'1999-12-31' is not a valid date"},
                               });
}

// Strictly ascending names also prove that none is registered twice.
TEST(StandardFunctions, AreRegisteredOnceInAlphabeticalOrder) {
    const TdzFunctionReg& functions = StandardFunctions();
    // Ends the test on a wrong count, because one extra or lost name would shift those after it
    // and the loop would report them too.
    ASSERT_EQ(functions.Count(), 35);
    const char* names[] = {"ALLTRIM", "ASC",   "AT",   "ATC",     "CEILING", "CHR",  "CTOD",   "DATE",  "DESCEND",
                           "DOW",     "DTOC",  "DTOS", "EMPTY",   "FLOOR",   "IIF",  "INT",    "LEFT",  "LEN",
                           "LOWER",   "LTRIM", "MOD",  "PADC",    "PADL",    "PADR", "PROPER", "RIGHT", "RTRIM",
                           "SOUNDEX", "SPACE", "STR",  "STRZERO", "SUBSTR",  "TRIM", "UPPER",  "VAL"};
    // The bound must equal the length of names, since a larger one would read past the array; a
    // new function changes it together with the count above.
    for (int i = 0; i < 35; ++i) {
        EXPECT_EQ(functions.NameAt(i), names[i]);
    }
}

}  // namespace
