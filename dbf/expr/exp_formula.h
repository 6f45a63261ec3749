#pragma once
// Functions that the application defines at run time through a formula callback. A link of this
// kind asks the callback with "FIND" about a call name nothing else knows, and registers a function
// of that name that evaluates each call by asking the callback with "PARSE".
//
// The callback answers in a result area of 4096 bytes, zero-filled before each request, and a type
// letter: C a zero-terminated text, D a signed 32-bit Julian day in the first four bytes, F or N a
// double in the first eight, L a boolean (true when the first character is one of TrueChars). It
// returns 0 when it handled the request and -1 otherwise. The call being evaluated is handed over as
// a reference, so that the callback can fetch its arguments with FetchArgument; it is null for "FIND".

#include "dbf/expr/exp_registry.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>

using TdzFormulaArea = std::array<char, 4096>;

// (request, name, call, result area, type letter, change flag) → 0 handled, -1 not. The change
// flag is the callback's own; the engine sets it false and does not read it.
using TdzFormulaCallback = std::function<int(std::string_view request, std::string_view name, TdzExpFunction* call,
                                             TdzFormulaArea& area, char& typeLetter, bool& changed)>;

class TdzFormulaFunction : public TdzUserDefFunction {
public:
    // The callback belongs to the link that registers the function and outlives it.
    TdzFormulaFunction(std::string_view name, const TdzFormulaCallback& callback);

    std::string_view FunctionName() const override { return name_; }
    bool Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) override;

private:
    std::string name_;
    const TdzFormulaCallback& callback_;
};

class TdzFormulaLink : public TdzExpUserLink {
public:
    explicit TdzFormulaLink(TdzFormulaCallback callback) : FormulaCallback(std::move(callback)) {}

    const TdzFormulaCallback FormulaCallback;

    // Registers and returns a function for a name the callback knows; raises "There is no function
    // for %s" otherwise.
    TdzUserDefFunction& UnknownFunction(std::string_view name) override;
};
