#pragma once
// Typed access to the fields of a table's current record: lookup by name or number, text, number,
// date, logical and memo values with the conversions and display texts of each field type.

#include "dbf/expr/exp_formula.h"
#include "dbf/table/table_file.h"
#include "dbf/table/table_functions.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class DZO_dBaseFld : public DZO_dBaseDBF {
public:
    // Opens the table; an encrypted one whose descriptors do not add up to the record length was
    // opened with a wrong password (EDozidorEncryption).
    DZO_dBaseFld(const std::string& fileName, const std::string& password, bool readWrite, bool shared);

    void ReadRecord(std::int32_t code) override;

    // Null after error 1003 when no field has that name.
    virtual const FieldDescriptor* FindField(const std::string& name);
    virtual bool BlankRecord();
    virtual std::int32_t DateGetByName(const std::string& name);
    virtual std::int32_t DateGet(std::int32_t field);
    virtual bool DatePutByName(const std::string& name, std::int32_t julian);
    virtual bool DatePut(std::int32_t field, std::int32_t julian);
    virtual void DeleteRecord();
    virtual std::string StringGetByName(const std::string& name);
    virtual std::string StringGet(std::int32_t field);
    virtual bool StringPutByName(const std::string& name, const std::string& text);
    virtual bool StringPut(std::int32_t field, const std::string& text);
    virtual std::int32_t FieldDecimals(std::int32_t field);
    virtual std::int32_t FieldLength(std::int32_t field);
    virtual std::int32_t FieldOffset(std::int32_t field);
    virtual std::string FieldName(std::int32_t field);
    virtual char FieldType(std::int32_t field);
    // Functions the application defines at run time, asked "FIND" and "PARSE" as TdzFormulaLink
    // describes; -1: none here.
    virtual std::int32_t FormulaCallback(std::string_view request, std::string_view name, TdzExpFunction* call,
                                         TdzFormulaArea& area, char& typeLetter, bool& changed);
    virtual bool LogicGetByName(const std::string& name);
    virtual bool LogicGet(std::int32_t field);
    virtual bool LogicPutByName(const std::string& name, bool value);
    virtual bool LogicPut(std::int32_t field, bool value);
    virtual double NumberGetByName(const std::string& name);
    virtual double NumberGet(std::int32_t field);
    virtual bool NumberPutByName(const std::string& name, double value);
    virtual bool NumberPut(std::int32_t field, double value);
    virtual std::string DisplayTextByName(const std::string& name);
    virtual std::string DisplayText(std::int32_t field);
    virtual bool PutTextByName(const std::string& name, const std::string& text);
    virtual bool PutText(std::int32_t field, const std::string& text);
    virtual void UndeleteRecord();

    // 0 when no field has that name; raises nothing.
    std::int32_t FieldNumber(const std::string& name);
    void ClearFieldChanged();
    std::string FieldText(const FieldDescriptor& field, const std::uint8_t* record) const;
    void PutFieldText(const FieldDescriptor& field, const std::string& text, std::uint8_t* record);

    DZobjMemo* MemoObject(std::int32_t field);
    std::int32_t MemoFieldNumber(const std::string& name);
    std::int32_t MemoLength(std::int32_t field);
    std::int32_t MemoLengthByName(const std::string& name);
    bool MemoRead(std::int32_t field, std::uint8_t* buffer, std::int32_t& size);
    bool MemoReadByName(const std::string& name, std::uint8_t* buffer, std::int32_t& size);
    std::int32_t MemoWrite(std::int32_t field, const std::uint8_t* data, std::int32_t& size);
    std::int32_t MemoWriteByName(const std::string& name, const std::uint8_t* data, std::int32_t& size);

    // Blanks the record image and stores each value (nothing: Null, stored as an empty text) into the
    // field of the same place in the ";"-separated name list.
    void FillFromVariant(std::uint8_t* record, const std::string& names,
                         const std::vector<std::optional<std::string>>& values);

    const FieldDescriptor* CurrentField = nullptr;
    // Through which the table's key, filter and search expressions reach its fields and functions.
    std::unique_ptr<TdzDBFExpUserLink> ExpressionLink;

protected:
    const FieldDescriptor* LocateField(const std::string& name);
    bool CheckFieldType(const std::string& name, char letter);

private:
    const FieldDescriptor* Field(std::int32_t field) const;
    // A visual FoxPro field of one of the binary forms B, G, I, M, T, Y.
    bool BinaryForm(const FieldDescriptor& field) const;
    void MarkChanged(const FieldDescriptor& field);
    void StoreDeletionMark(std::uint8_t mark);
    void CheckLayout();
    std::string ValueErrorText(const char* what, const FieldDescriptor& field, const std::string& text) const;
    std::int32_t MemoBlock(std::int32_t field);
    std::uint8_t* FieldBytes(const FieldDescriptor& field) const;
    // The field's bytes in the record up to the first zero byte, as FieldText has them.
    std::string_view FieldView(const FieldDescriptor& field, const std::uint8_t* record) const;

    // The fields' names upper-cased, and the spelling each was last found by: a program names a
    // field the same way each time, so most lookups match that spelling byte for byte, and mostly
    // the field after the one found before.
    std::vector<std::string> upperNames_;
    std::vector<std::optional<std::string>> lookedUpAs_;
    std::size_t nextLookup_ = 0;
};
