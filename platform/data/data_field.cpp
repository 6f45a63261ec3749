// Field definitions and the field classes: each converts between its native form (data_field.h)
// and texts, numbers and Variants.
#include "platform/data/data_field.h"

#include "platform/data/data_error.h"
#include "platform/data/data_set.h"
#include "platform/data/stream.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Whole text as a decimal integer, blanks around it allowed.
bool parseInteger(const std::string& text, std::int64_t& value) {
    const std::string t = trimmed(text);
    if (t.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(t.c_str(), &end, 10);
    return errno == 0 && *end == '\0';
}

// A point or a comma as the decimal separator.
bool parseFloat(const std::string& text, double& value) {
    std::string t = trimmed(text);
    if (t.empty()) return false;
    std::replace(t.begin(), t.end(), ',', '.');
    char* end = nullptr;
    value = std::strtod(t.c_str(), &end);
    return *end == '\0' && std::isfinite(value);
}

}  // namespace

// ---- definitions ----

TField* TFieldDef::CreateField(TDataSet& dataSet) const {
    std::unique_ptr<TField> field;
    switch (DataType) {
        case ftString: field = std::make_unique<TStringField>(Name, Size); break;
        case ftSmallint: field = std::make_unique<TSmallintField>(Name); break;
        case ftInteger: field = std::make_unique<TIntegerField>(Name); break;
        case ftBoolean: field = std::make_unique<TBooleanField>(Name); break;
        case ftFloat: field = std::make_unique<TFloatField>(Name); break;
        case ftDate: field = std::make_unique<TDateField>(Name); break;
        case ftDateTime: field = std::make_unique<TDateTimeField>(Name); break;
        case ftMemo: field = std::make_unique<TMemoField>(Name); break;
        case ftBlob: field = std::make_unique<TBlobField>(Name); break;
        case ftUnknown: return nullptr;
    }
    field->Required = Required;
    return &dataSet.AddField(std::move(field));
}

void TFieldDefs::Add(const std::string& name, TFieldType dataType, int size, bool required) {
    if (name.empty()) DatabaseError(data_error::fieldNameMissing);
    if (IndexOf(name) >= 0) DatabaseErrorFmt(data_error::duplicateFieldName, name);
    defs_.emplace_back(name, dataType, size, required, Count() + 1);
}

int TFieldDefs::IndexOf(const std::string& name) const {
    for (int i = 0; i < Count(); ++i)
        if (sameName(defs_[std::size_t(i)].Name, name)) return i;
    return -1;
}

const TFieldDef* TFieldDefs::Find(const std::string& name) const {
    const int i = IndexOf(name);
    return i < 0 ? nullptr : &defs_[std::size_t(i)];
}

void TFieldDefs::Update() {
    if (!Updated) dataSet_.InitFieldDefs();
}

// ---- TField ----

TField::TField(TFieldType dataType, std::string fieldName, int size)
    : fieldName_(std::move(fieldName)), dataType_(dataType), size_(size) {}

bool TField::CanModify() const {
    if (ReadOnly || !dataSet_ || FieldKind == fkCalculated || FieldKind == fkInternalCalc) return false;
    return dataSet_->CanModify();
}

bool TField::IsNull() { return !GetData(nullptr); }

bool TField::GetData(void* buffer) {
    if (!dataSet_) DatabaseErrorFmt(data_error::fieldWithoutDataSet, DisplayName());
    if (inValidate_) {
        if (!validating_) return false;
        if (buffer) std::memcpy(buffer, validating_, std::size_t(DataSize()));
        return true;
    }
    return dataSet_->GetFieldData(*this, buffer);
}

void TField::SetData(const void* buffer) {
    if (!dataSet_) DatabaseErrorFmt(data_error::fieldWithoutDataSet, DisplayName());
    dataSet_->SetFieldData(*this, buffer);
}

void TField::Validate(const void* buffer) {
    if (!OnValidate) return;
    validating_ = buffer;
    inValidate_ = true;
    try {
        OnValidate(*this);
    } catch (...) {
        inValidate_ = false;
        throw;
    }
    inValidate_ = false;
}

void TField::Change() {
    if (OnChange) OnChange(*this);
}

void TField::ConversionError(const char* typeName) const {
    DatabaseError("Cannot access field '" + DisplayName() + "' as type " + typeName);
}

std::string TField::AsString() { ConversionError("String"); }
void TField::SetAsString(const std::string&) { ConversionError("String"); }
std::int32_t TField::AsInteger() { ConversionError("Integer"); }
void TField::SetAsInteger(std::int32_t) { ConversionError("Integer"); }
double TField::AsFloat() { ConversionError("Float"); }
void TField::SetAsFloat(double) { ConversionError("Float"); }
bool TField::AsBoolean() { ConversionError("Boolean"); }
void TField::SetAsBoolean(bool) { ConversionError("Boolean"); }
TDateTime TField::AsDateTime() { ConversionError("DateTime"); }
void TField::SetAsDateTime(TDateTime) { ConversionError("DateTime"); }
Variant TField::Value() { ConversionError("Variant"); }

void TField::SetValue(const Variant& value) {
    struct Visitor {
        TField& field;
        void operator()(std::monostate) const { field.Clear(); }
        void operator()(bool b) const { field.SetAsBoolean(b); }
        void operator()(std::int32_t i) const { field.SetAsInteger(i); }
        void operator()(double d) const {
            if (field.DataType() == ftDate || field.DataType() == ftDateTime)
                field.SetAsDateTime(d);
            else
                field.SetAsFloat(d);
        }
        void operator()(const std::string& s) const { field.SetAsString(s); }
    };
    std::visit(Visitor{*this}, value);
}

Variant TField::OldValue() {
    TDataSet& dataSet = *dataSet_;
    const TDataSetState saved = dataSet.SetTempState(dsOldValue);
    try {
        Variant value = Value();
        dataSet.RestoreState(saved);
        return value;
    } catch (...) {
        dataSet.RestoreState(saved);
        throw;
    }
}

std::string TField::GetText(bool displayText) {
    if (OnGetText) {
        std::string text;
        OnGetText(*this, text, displayText);
        return text;
    }
    return FormatText(displayText);
}

void TField::SetText(const std::string& text) {
    if (OnSetText)
        OnSetText(*this, text);
    else
        SetAsString(text);
}

// ---- TStringField ----

TStringField::TStringField(std::string fieldName, int size) : TField(ftString, std::move(fieldName), size) {
    Transliterate = true;
    DisplayWidth = size;
}

std::string TStringField::AsString() {
    std::vector<char> buffer(std::size_t(DataSize()), '\0');
    if (!GetData(buffer.data())) return {};
    buffer.back() = '\0';
    if (Transliterate) DataSet()->Translate(buffer.data(), buffer.data(), false);
    return buffer.data();
}

void TStringField::SetAsString(const std::string& value) {
    // Cut to the field first, so the translation never writes beyond it.
    std::vector<char> buffer(std::size_t(DataSize()), '\0');
    std::memcpy(buffer.data(), value.data(), std::min(value.size(), std::size_t(Size())));
    if (Transliterate) DataSet()->Translate(buffer.data(), buffer.data(), true);
    SetData(buffer.data());
}

std::int32_t TStringField::AsInteger() {
    const std::string text = AsString();
    std::int64_t value = 0;
    if (text.empty()) return 0;
    if (!parseInteger(text, value) || value < INT32_MIN || value > INT32_MAX)
        DatabaseErrorFmt(data_error::invalidIntegerValue, text);
    return std::int32_t(value);
}

void TStringField::SetAsInteger(std::int32_t value) { SetAsString(std::to_string(value)); }

double TStringField::AsFloat() {
    const std::string text = AsString();
    double value = 0;
    if (text.empty()) return 0;
    if (!parseFloat(text, value)) DatabaseErrorFmt(data_error::invalidFloatValue, text);
    return value;
}

void TStringField::SetAsFloat(double value) { SetAsString(VarToStr(value)); }

bool TStringField::AsBoolean() {
    const std::string text = trimmed(AsString());
    if (text.empty()) return false;
    return std::strchr("TtYy1", text[0]) != nullptr;
}

void TStringField::SetAsBoolean(bool value) { SetAsString(value ? "T" : "F"); }

Variant TStringField::Value() {
    if (IsNull()) return {};
    return AsString();
}

// ---- TIntegerField, TSmallintField ----

TIntegerField::TIntegerField(std::string fieldName) : TIntegerField(ftInteger, std::move(fieldName)) {}

TIntegerField::TIntegerField(TFieldType dataType, std::string fieldName) : TField(dataType, std::move(fieldName), 0) {}

std::string TIntegerField::AsString() {
    if (IsNull()) return {};
    return std::to_string(AsInteger());
}

void TIntegerField::SetAsString(const std::string& value) {
    if (trimmed(value).empty()) {
        Clear();
        return;
    }
    std::int64_t number = 0;
    if (!parseInteger(value, number)) DatabaseErrorFmt(data_error::invalidIntegerValue, value);
    if (number < minValue_ || number > maxValue_) DatabaseErrorFmt(data_error::integerOutOfRange, trimmed(value));
    SetAsInteger(std::int32_t(number));
}

std::int32_t TIntegerField::AsInteger() {
    std::int32_t value = 0;
    return GetData(&value) ? value : 0;
}

void TIntegerField::SetAsInteger(std::int32_t value) {
    if (value < minValue_ || value > maxValue_) DatabaseErrorFmt(data_error::integerOutOfRange, std::to_string(value));
    SetData(&value);
}

double TIntegerField::AsFloat() { return AsInteger(); }

void TIntegerField::SetAsFloat(double value) {
    const double rounded = std::nearbyint(value);
    if (!(rounded >= minValue_ && rounded <= maxValue_))
        DatabaseErrorFmt(data_error::integerOutOfRange, VarToStr(value));
    SetAsInteger(std::int32_t(rounded));
}

Variant TIntegerField::Value() {
    if (IsNull()) return {};
    return AsInteger();
}

TSmallintField::TSmallintField(std::string fieldName) : TIntegerField(ftSmallint, std::move(fieldName)) {
    minValue_ = INT16_MIN;
    maxValue_ = INT16_MAX;
}

std::int32_t TSmallintField::AsInteger() {
    std::int16_t value = 0;
    return GetData(&value) ? value : 0;
}

void TSmallintField::SetAsInteger(std::int32_t value) {
    if (value < minValue_ || value > maxValue_) DatabaseErrorFmt(data_error::integerOutOfRange, std::to_string(value));
    const auto small = std::int16_t(value);
    SetData(&small);
}

// ---- TBooleanField ----

TBooleanField::TBooleanField(std::string fieldName) : TField(ftBoolean, std::move(fieldName), 0) { DisplayWidth = 5; }

std::string TBooleanField::AsString() {
    std::uint8_t value = 0;
    if (!GetData(&value)) return {};
    return value ? "True" : "False";
}

void TBooleanField::SetAsString(const std::string& value) {
    const std::string text = trimmed(value);
    if (text.empty()) {
        Clear();
        return;
    }
    const auto beginsWord = [&](const char* word) { return strncasecmp(word, text.c_str(), text.size()) == 0; };
    if (text.size() <= 4 && beginsWord("True"))
        SetAsBoolean(true);
    else if (text.size() <= 5 && beginsWord("False"))
        SetAsBoolean(false);
    else
        DatabaseErrorFmt(data_error::invalidBooleanValue, text);
}

bool TBooleanField::AsBoolean() {
    std::uint8_t value = 0;
    return GetData(&value) && value != 0;
}

void TBooleanField::SetAsBoolean(bool value) {
    const std::uint8_t byte = value ? 1 : 0;
    SetData(&byte);
}

Variant TBooleanField::Value() {
    if (IsNull()) return {};
    return AsBoolean();
}

// ---- TFloatField ----

TFloatField::TFloatField(std::string fieldName) : TField(ftFloat, std::move(fieldName), 0) {}

std::string TFloatField::AsString() {
    if (IsNull()) return {};
    return VarToStr(AsFloat());
}

void TFloatField::SetAsString(const std::string& value) {
    if (trimmed(value).empty()) {
        Clear();
        return;
    }
    double number = 0;
    if (!parseFloat(value, number)) DatabaseErrorFmt(data_error::invalidFloatValue, value);
    SetAsFloat(number);
}

double TFloatField::AsFloat() {
    double value = 0;
    return GetData(&value) ? value : 0;
}

void TFloatField::SetAsFloat(double value) { SetData(&value); }

std::int32_t TFloatField::AsInteger() {
    const double rounded = std::nearbyint(AsFloat());
    if (!(rounded >= INT32_MIN && rounded <= INT32_MAX)) DatabaseErrorFmt(data_error::invalidIntegerValue, AsString());
    return std::int32_t(rounded);
}

Variant TFloatField::Value() {
    if (IsNull()) return {};
    return AsFloat();
}

// ---- TDateTimeField, TDateField ----

TDateTimeField::TDateTimeField(std::string fieldName) : TDateTimeField(ftDateTime, std::move(fieldName)) {}

TDateTimeField::TDateTimeField(TFieldType dataType, std::string fieldName) : TField(dataType, std::move(fieldName), 0) {
    DisplayWidth = dataType == ftDate ? 10 : 19;
}

TDateTime TDateTimeField::AsDateTime() {
    double msecs = 0;
    return GetData(&msecs) ? DateTimeMSecsToDateTime(msecs) : 0;
}

void TDateTimeField::SetAsDateTime(TDateTime value) {
    const double msecs = DateTimeToDateTimeMSecs(value);
    SetData(&msecs);
}

std::string TDateTimeField::AsString() {
    if (IsNull()) return {};
    const TDateTime value = AsDateTime();
    int year = 0, month = 0, day = 0;
    DecodeDate(value, year, month, day);
    char text[32];
    int length = std::snprintf(text, sizeof text, "%02d.%02d.%04d", day, month, year);
    if (DataType() == ftDateTime) {
        const auto msecs = std::int64_t(std::llround((value - std::floor(value)) * msecsPerDay));
        const auto seconds = int(msecs / 1000);
        length += std::snprintf(text + length, sizeof text - std::size_t(length), " %02d:%02d:%02d", seconds / 3600,
                                seconds / 60 % 60, seconds % 60);
    }
    return text;
}

void TDateTimeField::SetAsString(const std::string& value) {
    const std::string text = trimmed(value);
    if (text.empty()) {
        Clear();
        return;
    }
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0, used = 0;
    TDateTime date = 0;
    const int parts =
        std::sscanf(text.c_str(), "%d.%d.%d%n %d:%d:%d%n", &day, &month, &year, &used, &hour, &minute, &second, &used);
    const bool timeOk = parts == 3 || (parts == 6 && DataType() == ftDateTime && hour < 24 && minute < 60 &&
                                       second < 60 && hour >= 0 && minute >= 0 && second >= 0);
    if (!timeOk || used != int(text.size()) || !TryEncodeDate(year, month, day, date))
        DatabaseErrorFmt(data_error::invalidDateValue, text);
    SetAsDateTime(date + (hour * 3600 + minute * 60 + second) / 86400.0);
}

Variant TDateTimeField::Value() {
    if (IsNull()) return {};
    return AsDateTime();
}

TDateField::TDateField(std::string fieldName) : TDateTimeField(ftDate, std::move(fieldName)) {}

TDateTime TDateField::AsDateTime() {
    std::int32_t days = 0;
    return GetData(&days) ? DateDaysToDateTime(days) : 0;
}

void TDateField::SetAsDateTime(TDateTime value) {
    const std::int32_t days = DateTimeToDateDays(value);
    SetData(&days);
}

// ---- TBlobField, TMemoField ----

TBlobField::TBlobField(std::string fieldName) : TBlobField(ftBlob, std::move(fieldName)) {}

TBlobField::TBlobField(TFieldType dataType, std::string fieldName) : TField(dataType, std::move(fieldName), 0) {}

std::string TBlobField::AsString() {
    const std::unique_ptr<TStream> stream = DataSet()->CreateBlobStream(*this, bmRead);
    return stream ? stream->ReadAll() : std::string();
}

void TBlobField::SetAsString(const std::string& value) {
    std::unique_ptr<TStream> stream = DataSet()->CreateBlobStream(*this, bmWrite);
    if (!stream) return;
    if (!value.empty()) stream->Write(value.data(), std::int32_t(value.size()));
    stream.reset();  // the stream stores the contents when it goes
}

Variant TBlobField::Value() {
    if (IsNull()) return {};
    return AsString();
}

std::string TBlobField::FormatText(bool displayText) {
    if (!displayText) return AsString();
    const bool memo = DataType() == ftMemo;
    return IsNull() ? (memo ? "(memo)" : "(blob)") : (memo ? "(MEMO)" : "(BLOB)");
}

TMemoField::TMemoField(std::string fieldName) : TBlobField(ftMemo, std::move(fieldName)) { Transliterate = true; }
