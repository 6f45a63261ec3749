#pragma once
// Field definitions (what the table offers) and field objects (how the program and the controls read
// and write the values of the data set's current record). A field asks its data set for its value in
// the native form of its type and converts it: AsString, AsInteger, AsFloat, AsBoolean, AsDateTime,
// Value, and Text or DisplayText for the controls.
//
// Native forms in a record buffer, DataSize bytes: ftString the characters and a NUL (Size + 1),
// ftSmallint 16-bit, ftInteger 32-bit, ftBoolean one byte, ftFloat an 8-byte real, ftDate and
// ftDateTime as data_types.h says; memo and blob fields have none (their contents go through a stream).

#include "platform/data/data_types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TDataSet;
class TField;

class TFieldDef {
public:
    TFieldDef(std::string name, TFieldType dataType, int size, bool required, int fieldNo)
        : Name(std::move(name)), DataType(dataType), Size(size), Required(required), FieldNo(fieldNo) {}

    // A default field of the definition's type for the data set, which owns it; none for ftUnknown.
    TField* CreateField(TDataSet& dataSet) const;

    std::string Name;
    TFieldType DataType;
    int Size;
    bool Required;
    int FieldNo;  // from 1, in the order the definitions were added
};

class TFieldDefs {
public:
    explicit TFieldDefs(TDataSet& dataSet) : dataSet_(dataSet) {}

    void Add(const std::string& name, TFieldType dataType, int size = 0, bool required = false);
    void Clear() { defs_.clear(); }
    int Count() const { return int(defs_.size()); }
    const TFieldDef& operator[](int index) const { return defs_.at(std::size_t(index)); }
    // Names compare without case; -1 or nullptr when there is none.
    int IndexOf(const std::string& name) const;
    const TFieldDef* Find(const std::string& name) const;

    // False once the data set's properties changed; Update asks the data set for its definitions again.
    bool Updated = false;
    void Update();

private:
    TDataSet& dataSet_;
    std::vector<TFieldDef> defs_;
};

using TFieldNotifyEvent = std::function<void(TField&)>;
// Text is what a control shows (DisplayText true) or edits (false).
using TFieldGetTextEvent = std::function<void(TField&, std::string& text, bool displayText)>;
using TFieldSetTextEvent = std::function<void(TField&, const std::string& text)>;

class TField {
public:
    virtual ~TField() = default;
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    TDataSet* DataSet() const { return dataSet_; }
    const std::string& FieldName() const { return fieldName_; }
    TFieldType DataType() const { return dataType_; }
    int Size() const { return size_; }
    // Bytes of the native form; 0 for memo and blob fields.
    virtual int DataSize() const = 0;
    // The table field's number from 1 while bound; -1 for calculated and lookup fields.
    int FieldNo() const { return fieldNo_; }
    // Start of the field's presence byte in the calculated-field area, for calculated and lookup fields.
    int Offset() const { return offset_; }
    bool Calculated() const { return FieldKind != fkData; }
    bool Lookup() const { return FieldKind == fkLookup; }
    // The label when there is one, else the field name.
    const std::string& DisplayName() const { return DisplayLabel.empty() ? fieldName_ : DisplayLabel; }
    bool CanModify() const;
    bool IsNull();
    // Marked by a blob stream that wrote the field's contents.
    bool Modified = false;

    virtual std::string AsString();
    virtual void SetAsString(const std::string& value);
    virtual std::int32_t AsInteger();
    virtual void SetAsInteger(std::int32_t value);
    virtual double AsFloat();
    virtual void SetAsFloat(double value);
    virtual bool AsBoolean();
    virtual void SetAsBoolean(bool value);
    virtual TDateTime AsDateTime();
    virtual void SetAsDateTime(TDateTime value);
    // Null when the field has no value.
    virtual Variant Value();
    // Null clears the field.
    void SetValue(const Variant& value);
    // The value before the current edit began.
    Variant OldValue();
    void Clear() { SetData(nullptr); }

    // Through OnGetText when it is set.
    std::string Text() { return GetText(false); }
    std::string DisplayText() { return GetText(true); }
    // Through OnSetText when it is set, else AsString.
    void SetText(const std::string& text);

    // Native access; GetData(nullptr) only asks whether there is a value.
    bool GetData(void* buffer);
    void SetData(const void* buffer);
    // Runs OnValidate with the proposed native value readable through the field itself.
    void Validate(const void* buffer);
    // Runs OnChange; the data set calls it when the value changed.
    void Change();

    TFieldKind FieldKind = fkData;
    bool ReadOnly = false;
    bool Required = false;
    bool Visible = true;
    // Text codes of the field pass through the data set's Translate (1251 to and from the table's).
    bool Transliterate = false;
    std::string DisplayLabel;
    // Characters a control shows.
    int DisplayWidth = 10;

    // A lookup field shows LookupResultField of the LookupDataSet record whose LookupKeyFields equal
    // this data set's KeyFields.
    TDataSet* LookupDataSet = nullptr;
    std::string LookupKeyFields;
    std::string LookupResultField;
    std::string KeyFields;

    TFieldGetTextEvent OnGetText;
    TFieldSetTextEvent OnSetText;
    TFieldNotifyEvent OnValidate;
    TFieldNotifyEvent OnChange;

protected:
    TField(TFieldType dataType, std::string fieldName, int size);
    std::string GetText(bool displayText);
    // The type's own text, without OnGetText.
    virtual std::string FormatText(bool displayText) {
        (void)displayText;
        return AsString();
    }
    // Raises the framework's error that the value cannot be had in the asked type.
    [[noreturn]] void ConversionError(const char* typeName) const;

private:
    friend class TDataSet;
    TDataSet* dataSet_ = nullptr;
    std::string fieldName_;
    TFieldType dataType_;
    int size_;
    int fieldNo_ = -1;
    int offset_ = 0;
    const void* validating_ = nullptr;
    bool inValidate_ = false;
};

class TStringField : public TField {
public:
    explicit TStringField(std::string fieldName, int size = 20);
    int DataSize() const override { return Size() + 1; }
    std::string AsString() override;
    void SetAsString(const std::string& value) override;
    std::int32_t AsInteger() override;
    void SetAsInteger(std::int32_t value) override;
    double AsFloat() override;
    void SetAsFloat(double value) override;
    bool AsBoolean() override;
    void SetAsBoolean(bool value) override;
    Variant Value() override;
};

// ftSmallint and ftInteger.
class TIntegerField : public TField {
public:
    explicit TIntegerField(std::string fieldName);
    int DataSize() const override { return 4; }
    std::string AsString() override;
    void SetAsString(const std::string& value) override;
    std::int32_t AsInteger() override;
    void SetAsInteger(std::int32_t value) override;
    double AsFloat() override;
    void SetAsFloat(double value) override;
    Variant Value() override;

protected:
    TIntegerField(TFieldType dataType, std::string fieldName);
    std::int32_t minValue_ = INT32_MIN;
    std::int32_t maxValue_ = INT32_MAX;
};

class TSmallintField : public TIntegerField {
public:
    explicit TSmallintField(std::string fieldName);
    int DataSize() const override { return 2; }
    std::int32_t AsInteger() override;
    void SetAsInteger(std::int32_t value) override;
};

class TBooleanField : public TField {
public:
    explicit TBooleanField(std::string fieldName);
    int DataSize() const override { return 1; }
    std::string AsString() override;
    // "True", "False" or a beginning of either, in any case; empty clears.
    void SetAsString(const std::string& value) override;
    bool AsBoolean() override;
    void SetAsBoolean(bool value) override;
    std::int32_t AsInteger() override { return AsBoolean() ? 1 : 0; }
    Variant Value() override;
};

class TFloatField : public TField {
public:
    explicit TFloatField(std::string fieldName);
    int DataSize() const override { return 8; }
    std::string AsString() override;
    void SetAsString(const std::string& value) override;
    double AsFloat() override;
    void SetAsFloat(double value) override;
    std::int32_t AsInteger() override;
    void SetAsInteger(std::int32_t value) override { SetAsFloat(value); }
    Variant Value() override;
};

// ftDate and ftDateTime. Texts are "dd.mm.yyyy", with " hh:mm:ss" for date-times.
class TDateTimeField : public TField {
public:
    explicit TDateTimeField(std::string fieldName);
    int DataSize() const override { return 8; }
    std::string AsString() override;
    void SetAsString(const std::string& value) override;
    TDateTime AsDateTime() override;
    void SetAsDateTime(TDateTime value) override;
    double AsFloat() override { return AsDateTime(); }
    void SetAsFloat(double value) override { SetAsDateTime(value); }
    Variant Value() override;

protected:
    TDateTimeField(TFieldType dataType, std::string fieldName);
};

class TDateField : public TDateTimeField {
public:
    explicit TDateField(std::string fieldName);
    int DataSize() const override { return 4; }
    TDateTime AsDateTime() override;
    void SetAsDateTime(TDateTime value) override;
};

// ftBlob; the contents as bytes through the data set's blob stream.
class TBlobField : public TField {
public:
    explicit TBlobField(std::string fieldName);
    int DataSize() const override { return 0; }
    std::string AsString() override;
    void SetAsString(const std::string& value) override;
    Variant Value() override;

protected:
    TBlobField(TFieldType dataType, std::string fieldName);
    // Controls show "(MEMO)" or "(BLOB)" for a field with contents, the small-letter word without.
    std::string FormatText(bool displayText) override;
};

// ftMemo: a blob of text, transliterated by default.
class TMemoField : public TBlobField {
public:
    explicit TMemoField(std::string fieldName);
};
