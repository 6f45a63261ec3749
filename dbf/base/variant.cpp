#include "dbf/base/variant.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "dbf/base/dbf_date.h"
#include "dbf/base/engine_errors.h"
#include "dbf/base/float_text.h"
#include "dbf/base/text_helpers.h"

std::string TrueChars = "TtYyJj";
std::string FalseChars = "FfNn";

TdzVariant::TdzVariant(std::uint16_t capacity) {
    if (capacity != 0) {
        ValueBytes_ = std::make_unique<std::uint8_t[]>(capacity);
        Capacity_ = capacity;
    }
}

void TdzVariant::Clear() {
    ValueBytes_.reset();
    Capacity_ = 0;
    DataLength_ = 0;
    ValueType_ = VariantType::None;
}

void TdzVariant::SetLength(std::int32_t n) {
    if (n < 0) {
        throw std::invalid_argument("TdzVariant::SetLength: negative length");
    }
    if (n > Capacity_) {
        auto grown = std::make_unique<std::uint8_t[]>(n);
        if (Capacity_ > 0) {
            std::memcpy(grown.get(), ValueBytes_.get(), Capacity_);
        }
        ValueBytes_ = std::move(grown);
        Capacity_ = n;
    }
    DataLength_ = n;
}

bool TdzVariant::Assign(const TdzVariant* source) {
    Clear();
    if (source == nullptr) {
        return false;
    }
    if (source->Capacity_ > 0) {
        ValueBytes_ = std::make_unique<std::uint8_t[]>(source->Capacity_);
        std::memcpy(ValueBytes_.get(), source->ValueBytes_.get(), source->Capacity_);
    }
    Capacity_ = source->Capacity_;
    DataLength_ = source->DataLength_;
    ValueType_ = source->ValueType_;
    return true;
}

void* TdzVariant::CopyTo(void* buffer, std::int32_t n) const {
    if (IsEmpty()) {
        return nullptr;
    }
    const std::int32_t count = std::min(n, DataLength_);
    if (count > 0) {
        std::memcpy(buffer, ValueBytes_.get(), count);
    }
    return buffer;
}

void TdzVariant::setBytes(const void* bytes, std::int32_t n, VariantType type) {
    SetLength(n);
    if (n > 0) {
        std::memcpy(ValueBytes_.get(), bytes, n);
    }
    ValueType_ = type;
}

void TdzVariant::SetString(std::string_view text) {
    setBytes(text.data(), static_cast<std::int32_t>(text.size()), VariantType::Text);
}

void TdzVariant::SetPChar(const char* text) {
    SetString(text != nullptr ? std::string_view(text) : std::string_view());
}

void TdzVariant::SetFloat(double value) {
    setBytes(&value, sizeof value, VariantType::Number);
}

void TdzVariant::SetJulian(std::int32_t julian) {
    setBytes(&julian, sizeof julian, VariantType::Date);
}

void TdzVariant::SetBoolean(bool flag) {
    const std::uint8_t byte = flag ? 1 : 0;
    setBytes(&byte, 1, VariantType::Boolean);
}

void TdzVariant::SetBinary(const void* bytes, std::int32_t n) {
    setBytes(bytes, n, VariantType::Binary);
}

void TdzVariant::AppendBinary(const void* bytes, std::int32_t n) {
    if (bytes == nullptr || n == 0) {
        return;
    }
    const std::int32_t old = DataLength_;
    SetLength(old + n);
    std::memcpy(ValueBytes_.get() + old, bytes, n);
    ValueType_ = VariantType::Binary;
}

void TdzVariant::readPadded(void* out, std::size_t n) const {
    std::memset(out, 0, n);
    std::memcpy(out, ValueBytes_.get(), std::min<std::size_t>(n, DataLength_));
}

bool TdzVariant::AsBoolean() const {
    if (IsEmpty()) {
        return false;
    }
    switch (ValueType_) {
        case VariantType::Text:
            return TrueChars.find(static_cast<char>(ValueBytes_[0])) != std::string::npos;
        case VariantType::Number:
            return std::trunc(AsFloat()) != 0;
        case VariantType::Boolean:
        case VariantType::Binary:
            return ValueBytes_[0] != 0;
        case VariantType::None:
        case VariantType::Date:
            break;
    }
    return false;
}

double TdzVariant::AsFloat() const {
    if (IsEmpty()) {
        return 0;
    }
    switch (ValueType_) {
        case VariantType::Text:
            return textToFloat(AsString());
        case VariantType::Number:
        case VariantType::Binary: {
            double value = 0;
            readPadded(&value, sizeof value);
            return value;
        }
        case VariantType::Date:
            return AsJulian();
        case VariantType::Boolean:
            return ValueBytes_[0] != 0 ? 1.0 : 0.0;
        case VariantType::None:
            break;
    }
    return 0;
}

std::int32_t TdzVariant::AsJulian() const {
    if (IsEmpty()) {
        return 0;
    }
    switch (ValueType_) {
        case VariantType::Text:
            return GlobalDBFDate.StringToJulian(AsString());
        case VariantType::Number: {
            // Through the record text, so days outside the calendar become no date.
            const std::optional<std::int32_t> day = truncToInt32(AsFloat());
            return day ? GlobalDBFDate.StringToJulian(GlobalDBFDate.JulianToDTOS(*day)) : 0;
        }
        case VariantType::Date:
        case VariantType::Binary: {
            std::int32_t julian = 0;
            readPadded(&julian, sizeof julian);
            return julian;
        }
        case VariantType::None:
        case VariantType::Boolean:
            break;
    }
    return 0;
}

std::string TdzVariant::AsString() const {
    if (IsEmpty()) {
        return {};
    }
    switch (ValueType_) {
        case VariantType::Text:
        case VariantType::Binary:
            return std::string(reinterpret_cast<const char*>(ValueBytes_.get()), DataLength_);
        case VariantType::Number:
            return floatToText(AsFloat());
        case VariantType::Date:
            return GlobalDBFDate.JulianToDTOC(AsJulian());
        case VariantType::Boolean:
            return (ValueBytes_[0] != 0 ? TrueChars : FalseChars).substr(0, 1);
        case VariantType::None:
            break;
    }
    return {};
}

void TdzVariant::UpperText(const CollationTable* table) {
    if (ValueType_ != VariantType::Text) {
        return;
    }
    if (table == nullptr) {
        UpperPChar(reinterpret_cast<char*>(ValueBytes_.get()), DataLength_);
        return;
    }
    for (std::int32_t i = 0; i < DataLength_; ++i) {
        ValueBytes_[i] = (*table)[ValueBytes_[i]];
    }
}

void TdzVariant::PadText(std::int32_t n) {
    if (ValueType_ != VariantType::Text || n <= DataLength_) {
        return;
    }
    const std::int32_t old = DataLength_;
    SetLength(n);
    std::memset(ValueBytes_.get() + old, ' ', n - old);
}

void TdzVariant::TrimText() {
    if (ValueType_ != VariantType::Text) {
        return;
    }
    while (DataLength_ > 0 && ValueBytes_[DataLength_ - 1] == ' ') {
        --DataLength_;
    }
}

int TdzVariant::Compare(const TdzVariant* other, std::int32_t& position, int prefixResult,
                        const CollationTable* collation) const {
    if (other == nullptr) {
        position = 0;
        return 1;
    }
    VariantType type = ValueType_;
    if (ValueType_ != other->ValueType_) {
        if (ValueType_ == VariantType::Binary) {
            type = other->ValueType_;
        } else if (other->ValueType_ != VariantType::Binary) {
            type = VariantType::None;
        }
    }
    if (type == VariantType::None) {
        throw EDozidorError(std::string(engine_text::variantTypesMismatch));
    }
    position = 0;
    if (IsEmpty() || other->IsEmpty()) {
        return IsEmpty() == other->IsEmpty() ? 0 : (IsEmpty() ? -1 : 1);
    }
    switch (type) {
        case VariantType::Number: {
            double a = 0, b = 0;
            readPadded(&a, sizeof a);
            other->readPadded(&b, sizeof b);
            return a < b ? -1 : (a > b ? 1 : 0);
        }
        case VariantType::Date: {
            std::int32_t a = 0, b = 0;
            readPadded(&a, sizeof a);
            other->readPadded(&b, sizeof b);
            return a < b ? -1 : (a > b ? 1 : 0);
        }
        case VariantType::Boolean:
            if (ValueBytes_[0] == other->ValueBytes_[0]) {
                return 0;
            }
            return ValueBytes_[0] != 0 ? 1 : -1;
        case VariantType::Text:
        case VariantType::Binary:
        case VariantType::None:
            break;
    }
    const CollationTable* table = type == VariantType::Text ? collation : nullptr;
    const std::int32_t common = std::min(DataLength_, other->DataLength_);
    std::int32_t i = 0;
    int difference = 0;
    for (; i < common; ++i) {
        int a = ValueBytes_[i];
        int b = other->ValueBytes_[i];
        if (table) {
            a = (*table)[a];
            b = (*table)[b];
        }
        if (a != b) {
            difference = a - b;
            break;
        }
    }
    position = i + 1;
    if (i == common) {
        difference = DataLength_ - other->DataLength_;
    }
    if (type == VariantType::Text && difference < 0 && position > DataLength_) {
        return prefixResult;
    }
    return difference < 0 ? -1 : (difference > 0 ? 1 : 0);
}
