// The registries, the link's name lookup and STR width, and functions defined through the formula
// callback.
#include "dbf/expr/exp_formula.h"
#include "dbf/expr/exp_standard_functions.h"
#include "tests/dbf/expr/exp_test_link.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Answers with a fixed number whatever the arguments, so an outcome shows which registered
// function ran.
class NamedFunction : public TdzUserDefFunction {
public:
    NamedFunction(std::string name, double value) : name_(std::move(name)), value_(value) {}
    // The view points into name_, so it is valid only while this object lives.
    std::string_view FunctionName() const override { return name_; }
    // The type travels beside the value, so both are set before the call reports success.
    bool Execute(TdzExpFunction&, TdzExpValue& result, std::uint8_t& type) override {
        result.setNumber(value_);
        type = exp_type::number;
        return true;
    }

private:
    std::string name_;
    double value_;
};

TEST(ExpressionRegistries, FindWholeNamesExactlyAndAnswerOutsideTheList) {
    TdzExpUserLink link;
    link.AddFunction(std::make_unique<NamedFunction>("TWICE", 2));
    // A second registration under the same name is kept, as the count of 2 below shows, but lookup
    // by name does not reach it.
    link.AddFunction(std::make_unique<NamedFunction>("TWICE", 3));
    EXPECT_NE(link.FindFunction("TWICE"), nullptr);
    EXPECT_EQ(link.FindFunction("TWICE"), link.Functions.ItemAt(0)) << "the first registered wins";
    // Lookup tells case apart. Names in expressions may still be written small, because they are
    // turned to capitals before they are looked up.
    EXPECT_EQ(link.FindFunction("twice"), nullptr);
    EXPECT_EQ(link.FindFunction("TWIC"), nullptr);
    EXPECT_EQ(link.Functions.NameAt(-1), "");
    EXPECT_EQ(link.Functions.NameAt(2), "");
    EXPECT_EQ(link.Functions.ItemAt(-1), nullptr);
    EXPECT_EQ(link.Functions.ItemAt(2), nullptr);

    EXPECT_TRUE(link.Functions.Add(nullptr)) << "a missing function changes nothing";
    EXPECT_EQ(link.Functions.Count(), 2);
    EXPECT_FALSE(link.AddFieldVar(nullptr)) << "a missing variable is refused";
    EXPECT_EQ(link.FieldVars.Count(), 0);

    EXPECT_EQ(TdzUserDefFieldVar(platform::utf8ToCp1251("name_ы")).VarName(), platform::utf8ToCp1251("NAME_Ы"));
    EXPECT_EQ(TdzUserDefFieldVar().KindTag(), 16);
    EXPECT_THROW(link.UnknownFunction("NOPE"), EDozidorExpression);
}

TEST(ExpressionRegistries, StandardFunctionsComeFirstThenTheLink) {
    auto link = makeTestLink();
    // A standard function wins over one of the same name in the link, so the 99 does not appear in
    // any outcome. Without a link the standard functions still work, while fields and other
    // functions are unknown.
    link->AddFunction(std::make_unique<NamedFunction>("LEN", 99));
    link->AddFunction(std::make_unique<NamedFunction>("RECNO", 12));
    EXPECT_EQ(outcomeOf(link.get(), "LEN('AB')"), "number:2");
    EXPECT_EQ(outcomeOf(link.get(), "LEN"), "number:7") << "the field named LEN";
    EXPECT_EQ(outcomeOf(link.get(), "recno()"), "number:12");
    EXPECT_EQ(outcomeOf(link.get(), "FOO()"), "error:There is no function for FOO");
    EXPECT_EQ(outcomeOf(nullptr, "RECNO()"), "error:There is no function for RECNO");
    EXPECT_EQ(outcomeOf(nullptr, "UPPER('a')"), "text:A");
    EXPECT_EQ(outcomeOf(nullptr, "NAME"), "error:Field/variable NAME is unknown");
}

TEST(ExpressionRegistries, StrTakesItsDefaultWidthFromTheLink) {
    auto link = makeTestLink();
    EXPECT_EQ(link->StrWidth, 10);
    EXPECT_EQ(outcomeOf(link.get(), "STR(42)"), "text:        42");
    EXPECT_EQ(outcomeOf(nullptr, "STR(42)"), "text:        42");
    link->StrWidth = 4;
    EXPECT_EQ(outcomeOf(link.get(), "STR(42)"), "text:  42");
    // A negative width makes STR use the width that the value carries: AGE is 3 wide, so 42 gets
    // one blank before it, also through parentheses.
    link->StrWidth = -1;
    EXPECT_EQ(outcomeOf(link.get(), "STR(AGE)"), "text: 42") << "the field's own width";
    EXPECT_EQ(outcomeOf(link.get(), "STR((AGE))"), "text: 42");
    EXPECT_EQ(outcomeOf(link.get(), "STR(AGE, 5)"), "text:   42");
    // A value that carries no width gets 10, also when it was computed from one that did.
    EXPECT_EQ(outcomeOf(link.get(), "STR(42)"), "text:        42");
    EXPECT_EQ(outcomeOf(link.get(), "STR(AGE + 1)"), "text:        43");
}

// A callback that knows TWICE (a number), HELLO (a text), EPOCH (a date) and YES (a boolean), and
// counts its requests.
struct FormulaScript {
    std::vector<std::string> requests;

    // The return value tells whether the name is known: -1 refuses it and 0 accepts it. FIND comes
    // while parsing and has no call object; PARSE comes at each evaluation and must fill area and
    // letter.
    int operator()(std::string_view request, std::string_view name, TdzExpFunction* call, TdzFormulaArea& area,
                   char& letter, bool&) {
        requests.push_back(std::string(request) + " " + std::string(name));
        if (name != "TWICE" && name != "HELLO" && name != "EPOCH" && name != "YES" && name != "BAD" && name != "LONG") {
            return -1;
        }
        if (request == "FIND") {
            EXPECT_EQ(call, nullptr);
            return 0;
        }
        EXPECT_NE(call, nullptr);
        if (name == "TWICE") {
            TdzExpValue argument;
            std::uint8_t type = 0;
            const double twice = 2 * FetchArgument(*call, 0, argument, type, exp_type::number).number;
            // The area holds raw bytes and the letter tells how to read them, so the copied type
            // must match it: a double for N, a 32-bit integer for D.
            std::memcpy(area.data(), &twice, sizeof twice);
            letter = 'N';
        } else if (name == "HELLO") {
            std::memcpy(area.data(), "hello", 5);
            letter = 'C';
        } else if (name == "EPOCH") {
            const std::int32_t julian = 2444240;
            std::memcpy(area.data(), &julian, sizeof julian);
            letter = 'D';
        } else if (name == "YES") {
            area[0] = 'y';
            letter = 'L';
        } else if (name == "LONG") {
            // Filling the whole area leaves no terminator, so the text has to end at a bound; LEN
            // then gives 4095.
            area.fill('x');
            letter = 'C';
        } else {
            // For a letter that names no type the call still succeeds, with an outcome of type 1.
            letter = 'Q';
        }
        return 0;
    }
};

TEST(FormulaCallback, DefinesFunctionsFoundOnceAndEvaluatedEachCall) {
    FormulaScript script;
    // The script is captured by reference, because a copy would collect the requests where the
    // test cannot see them.
    TdzFormulaLink link([&](auto&&... args) { return script(args...); });
    TdzExpHandler handler(&link, "twice(21) + TWICE(1)");
    EXPECT_EQ(script.requests, std::vector<std::string>{"FIND TWICE"}) << "the second call finds it registered";
    TdzExpValue result;
    ASSERT_NE(handler.EvaluateRaw(result), nullptr);
    EXPECT_EQ(result.number, 44);
    // One FIND and two PARSE requests, one for each call; the calls give 42 and 2, together 44.
    EXPECT_EQ(script.requests.size(), 3u);
    EXPECT_EQ(script.requests.back(), "PARSE TWICE");

    TdzExpHandler again(&link, "TWICE(2)");
    EXPECT_EQ(script.requests.size(), 3u) << "no second FIND";

    EXPECT_EQ(outcomeOf(&link, "HELLO()"), "text:hello");
    EXPECT_EQ(outcomeOf(&link, "EPOCH()"), "date:2444240");
    EXPECT_EQ(outcomeOf(&link, "YES()"), "boolean:.T.");
    EXPECT_EQ(outcomeOf(&link, "BAD()"), "type 1");
    EXPECT_EQ(outcomeOf(&link, "LEN(LONG())"), "number:4095");
    EXPECT_EQ(outcomeOf(&link, "OTHER()"), "error:There is no function for OTHER");
    // A refused name leaves nothing registered.
    EXPECT_EQ(link.FindFunction("OTHER"), nullptr);
}

}  // namespace
