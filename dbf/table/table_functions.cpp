// The table's field variables and the table functions of expressions (table_functions.h).
#include "dbf/table/table_functions.h"

#include "dbf/expr/exp_nodes.h"
#include "dbf/table/field_layer.h"
#include "platform/codepage.h"

#include <memory>

namespace {

constexpr std::int32_t recnoWidth = 7;

// The field a TYPE or LEN call names in its text argument.
const FieldDescriptor* namedField(DZO_dBaseFld& table, TdzExpFunction& call) {
    TdzExpValue argument;
    std::uint8_t type = exp_type::none;
    FetchArgument(call, 0, argument, type, exp_type::text);
    return table.FindField(platform::cp1251UpperText(argument.text));
}

}  // namespace

TdzDBFExpUserLink::TdzDBFExpUserLink(DZO_dBaseFld& table)
    : TdzFormulaLink([&table](std::string_view request, std::string_view name, TdzExpFunction* call,
                              TdzFormulaArea& area, char& typeLetter, bool& changed) {
          return table.FormulaCallback(request, name, call, area, typeLetter, changed);
      }) {
    AddFunction(std::make_unique<TdzlDBFRecNo>(table));
    AddFunction(std::make_unique<TdzlDBFDeleted>(table));
    AddFunction(std::make_unique<TdzlDBFBOF>(table));
    AddFunction(std::make_unique<TdzlDBFEOF>(table));
    AddFunction(std::make_unique<TdzlDBFType>(table));
    AddFunction(std::make_unique<TdzlDBFLen>(table));
}

TdzlDBFFieldVars::TdzlDBFFieldVars(DZO_dBaseFld& table, std::int32_t fieldNumber, const FieldDescriptor& field)
    : TdzUserDefFieldVar(field.name()), FieldNo(fieldNumber), OwnerDBF(table) {
    VarLength = field.length();
    if (field.type() == 'N' || field.type() == 'F') VarDecimals = field.decimals();
}

bool TdzlDBFFieldVars::ReadValue(TdzExpValue& result, std::uint8_t& type) {
    switch (OwnerDBF.FieldType(FieldNo)) {
        case 'C':
            result.text = OwnerDBF.StringGet(FieldNo);
            type = exp_type::text;
            break;
        case 'D':
            result.setNumber(OwnerDBF.DateGet(FieldNo));
            type = exp_type::date;
            break;
        case 'F':
        case 'N':
            result.setNumber(OwnerDBF.NumberGet(FieldNo));
            result.width = VarLength;
            type = exp_type::number;
            break;
        case 'L':
            result.boolean = OwnerDBF.LogicGet(FieldNo);
            type = exp_type::boolean;
            break;
        default:
            result.fieldTable = &OwnerDBF;
            result.fieldNumber = FieldNo;
            type = exp_type::fieldReference;
    }
    return true;
}

bool TdzlDBFRecNo::Execute(TdzExpFunction&, TdzExpValue& result, std::uint8_t& type) {
    result.setNumber(OwnerDBF.CurrentRecNo);
    result.width = recnoWidth;
    type = exp_type::number;
    return true;
}

bool TdzlDBFDeleted::Execute(TdzExpFunction&, TdzExpValue& result, std::uint8_t& type) {
    result.boolean = OwnerDBF.IsDeleted();
    type = exp_type::boolean;
    return true;
}

bool TdzlDBFBOF::Execute(TdzExpFunction&, TdzExpValue& result, std::uint8_t& type) {
    result.boolean = OwnerDBF.AtBOF;
    type = exp_type::boolean;
    return true;
}

bool TdzlDBFEOF::Execute(TdzExpFunction&, TdzExpValue& result, std::uint8_t& type) {
    result.boolean = OwnerDBF.AtEOF;
    type = exp_type::boolean;
    return true;
}

bool TdzlDBFType::Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) {
    const FieldDescriptor* field = namedField(OwnerDBF, call);
    // No field (an error hook that comes back): the empty text, not a text holding a zero byte.
    if (field == nullptr) {
        result.text.clear();
    } else {
        result.text.assign(1, field->type());
    }
    type = exp_type::text;
    return true;
}

bool TdzlDBFLen::Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) {
    const FieldDescriptor* field = namedField(OwnerDBF, call);
    result.setNumber(field == nullptr ? 0 : field->bytes[table_format::dLength]);
    type = exp_type::number;
    return true;
}
