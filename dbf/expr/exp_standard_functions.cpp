// The standard functions that take any type (DESCEND, EMPTY, IIF), and the registry of all 35.
#include "dbf/expr/exp_standard_functions.h"

#include "dbf/expr/exp_function_args.h"

namespace {

// DESCEND mirrors dates around this day number.
constexpr double descendDateBase = 5231808;

}  // namespace

bool TdzUDFDescend::Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) {
    FetchArgument(call, 0, result, type, exp_type::any);
    if (type == exp_type::date) {
        if (result.number != expEmptyDate) {
            result.number = descendDateBase - result.number;
        }
    } else if (exp_type::isNumeric(type)) {
        if (result.number != 0) {
            result.number = -result.number;
        }
    } else if (type == exp_type::text) {
        for (char& c : result.text) {
            c = static_cast<char>(256 - static_cast<unsigned char>(c));
        }
    } else if (type == exp_type::boolean) {
        result.boolean = !result.boolean;
    }
    return true;
}

bool TdzUDFEmpty::Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) {
    FetchArgument(call, 0, result, type, exp_type::any);
    bool empty = false;
    if (type == exp_type::date) {
        empty = result.number == expEmptyDate;
    } else if (exp_type::isNumeric(type)) {
        empty = result.number == 0;
    } else if (type == exp_type::text) {
        // A text of blanks is not empty.
        empty = result.text.empty();
    } else if (type == exp_type::boolean) {
        empty = !result.boolean;
    }
    result.boolean = empty;
    type = exp_type::boolean;
    return true;
}

bool TdzUDFIIF::Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) {
    const bool condition = FetchArgument(call, 0, result, type, exp_type::boolean).boolean;
    FetchArgument(call, condition ? 1 : 2, result, type, exp_type::any);
    return true;
}

namespace {

std::unique_ptr<TdzFunctionReg> makeStandardFunctions() {
    auto registry = std::make_unique<TdzFunctionReg>();
    TdzFunctionReg& functions = *registry;
    functions.Add(std::make_unique<TdzUDFAllTrim>());
    functions.Add(std::make_unique<TdzUDFAsc>());
    functions.Add(std::make_unique<TdzUDFAt>());
    functions.Add(std::make_unique<TdzUDFAtC>());
    functions.Add(std::make_unique<TdzUDFCeiling>());
    functions.Add(std::make_unique<TdzUDFChr>());
    functions.Add(std::make_unique<TdzUDFCTOD>());
    functions.Add(std::make_unique<TdzUDFDate>());
    functions.Add(std::make_unique<TdzUDFDescend>());
    functions.Add(std::make_unique<TdzUDFDOW>());
    functions.Add(std::make_unique<TdzUDFDTOC>());
    functions.Add(std::make_unique<TdzUDFDTOS>());
    functions.Add(std::make_unique<TdzUDFEmpty>());
    functions.Add(std::make_unique<TdzUDFFloor>());
    functions.Add(std::make_unique<TdzUDFIIF>());
    functions.Add(std::make_unique<TdzUDFInt>());
    functions.Add(std::make_unique<TdzUDFLeft>());
    functions.Add(std::make_unique<TdzUDFLen>());
    functions.Add(std::make_unique<TdzUDFLower>());
    functions.Add(std::make_unique<TdzUDFLTrim>());
    functions.Add(std::make_unique<TdzUDFMod>());
    functions.Add(std::make_unique<TdzUDFPadC>());
    functions.Add(std::make_unique<TdzUDFPadL>());
    functions.Add(std::make_unique<TdzUDFPadR>());
    functions.Add(std::make_unique<TdzUDFProper>());
    functions.Add(std::make_unique<TdzUDFRight>());
    functions.Add(std::make_unique<TdzUDFRTrim>());
    functions.Add(std::make_unique<TdzUDFSoundex>());
    functions.Add(std::make_unique<TdzUDFSpace>());
    functions.Add(std::make_unique<TdzUDFStr>());
    functions.Add(std::make_unique<TdzUDFStrZero>());
    functions.Add(std::make_unique<TdzUDFSubStr>());
    functions.Add(std::make_unique<TdzUDFTrim>());
    functions.Add(std::make_unique<TdzUDFUpper>());
    functions.Add(std::make_unique<TdzUDFVal>());
    return registry;
}

}  // namespace

const TdzFunctionReg& StandardFunctions() {
    static const std::unique_ptr<TdzFunctionReg> registry = makeStandardFunctions();
    return *registry;
}
