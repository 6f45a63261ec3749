#pragma once
// Binds expressions to one table: the table's link with a field variable per field, the table
// functions RECNO, DELETED, BOF, EOF, TYPE and LEN, and the functions the application defines at run
// time through the table's formula callback.

#include "dbf/expr/exp_formula.h"
#include "dbf/expr/exp_registry.h"

#include <cstdint>
#include <string_view>

class DZO_dBaseFld;
struct FieldDescriptor;

// The link of one table; unknown call names go to the table's FormulaCallback.
class TdzDBFExpUserLink : public TdzFormulaLink {
public:
    // Registers the table functions; the table outlives the link.
    explicit TdzDBFExpUserLink(DZO_dBaseFld& table);
};

// A field of the table's current record as an expression variable.
class TdzlDBFFieldVars : public TdzUserDefFieldVar {
public:
    TdzlDBFFieldVars(DZO_dBaseFld& table, std::int32_t fieldNumber, const FieldDescriptor& field);

    std::int32_t KindTag() const override { return 17; }
    // C text, D date, F and N number with the field's length as width, L boolean; the fields of
    // other types (memos among them) as a reference to the field.
    bool ReadValue(TdzExpValue& result, std::uint8_t& type) override;

    std::int32_t FieldNo;
    DZO_dBaseFld& OwnerDBF;
};

// A function of the expression language that reads the table it belongs to.
class TdzlDBFTableFunction : public TdzUserDefFunction {
public:
    explicit TdzlDBFTableFunction(DZO_dBaseFld& table) : OwnerDBF(table) {}
    DZO_dBaseFld& OwnerDBF;
};

class TdzlDBFRecNo : public TdzlDBFTableFunction {
public:
    using TdzlDBFTableFunction::TdzlDBFTableFunction;
    std::string_view FunctionName() const override { return "RECNO"; }
    bool Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) override;
};

class TdzlDBFDeleted : public TdzlDBFTableFunction {
public:
    using TdzlDBFTableFunction::TdzlDBFTableFunction;
    std::string_view FunctionName() const override { return "DELETED"; }
    bool Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) override;
};

class TdzlDBFBOF : public TdzlDBFTableFunction {
public:
    using TdzlDBFTableFunction::TdzlDBFTableFunction;
    std::string_view FunctionName() const override { return "BOF"; }
    bool Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) override;
};

class TdzlDBFEOF : public TdzlDBFTableFunction {
public:
    using TdzlDBFTableFunction::TdzlDBFTableFunction;
    std::string_view FunctionName() const override { return "EOF"; }
    bool Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) override;
};

// TYPE(name): the field's type letter; a name that is no field is error 1003.
class TdzlDBFType : public TdzlDBFTableFunction {
public:
    using TdzlDBFTableFunction::TdzlDBFTableFunction;
    std::string_view FunctionName() const override { return "TYPE"; }
    bool Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) override;
};

// LEN(name): the field's length byte (without a C field's high byte). Calls of LEN reach the
// standard function of that name first.
class TdzlDBFLen : public TdzlDBFTableFunction {
public:
    using TdzlDBFTableFunction::TdzlDBFTableFunction;
    std::string_view FunctionName() const override { return "LEN"; }
    bool Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) override;
};
