// TdzVariant (variant.h): setting, converting and comparing typed values in the byte buffer.
#include "dbf/base/variant.h"

#include "dbf/base/dbf_date.h"
#include "dbf/base/engine_errors.h"
#include "dbf/base/float_text.h"
#include "dbf/base/text_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

// Keeps one value as raw bytes plus a type tag, and converts or compares it according to that tag.
// The typed setters share setBytes, which sizes the buffer through SetLength, copies the bytes and
// sets the tag last. The As... readers return false, 0 or an empty text for an empty value before
// they look at the bytes, and read numbers and days through readPadded, so a short binary value is
// readable too. TrueChars and FalseChars are shared by all values, so changing them alters the
// boolean conversions of each.
std::string TrueChars = "TtYyJj";
std::string FalseChars = "FfNn";

TdzVariant::TdzVariant(std::uint16_t capacity) {
    if (capacity != 0) {
        valueBytes_ = std::make_unique<std::uint8_t[]>(capacity);
        capacity_ = capacity;
    }
}

void TdzVariant::Clear() {
    valueBytes_.reset();
    capacity_ = 0;
    dataLength_ = 0;
    valueType_ = VariantType::None;
}

void TdzVariant::SetLength(std::int32_t n) {
    if (n < 0) {
        throw std::invalid_argument("TdzVariant::SetLength: negative length");
    }
    // Growth is exact, with no spare room, and moves the buffer, so pointers taken from ValueBytes
    // earlier become invalid. The whole old capacity is copied, not only DataLength bytes, because
    // callers may have written beyond the length. A smaller n only lowers the length: after 5 and
    // then 2, going back to 5 shows the old last three bytes again.
    if (n > capacity_) {
        auto grown = std::make_unique<std::uint8_t[]>(n);
        if (capacity_ > 0) {
            std::memcpy(grown.get(), valueBytes_.get(), capacity_);
        }
        valueBytes_ = std::move(grown);
        capacity_ = n;
    }
    dataLength_ = n;
}

bool TdzVariant::Assign(const TdzVariant* source) {
    Clear();
    if (source == nullptr) {
        return false;
    }
    if (source->capacity_ > 0) {
        valueBytes_ = std::make_unique<std::uint8_t[]>(source->capacity_);
        std::memcpy(valueBytes_.get(), source->valueBytes_.get(), source->capacity_);
    }
    capacity_ = source->capacity_;
    dataLength_ = source->dataLength_;
    valueType_ = source->valueType_;
    return true;
}

void* TdzVariant::CopyTo(void* buffer, std::int32_t n) const {
    if (IsEmpty()) {
        return nullptr;
    }
    const std::int32_t count = std::min(n, dataLength_);
    if (count > 0) {
        std::memcpy(buffer, valueBytes_.get(), count);
    }
    return buffer;
}

void TdzVariant::setBytes(const void* bytes, std::int32_t n, VariantType type) {
    SetLength(n);
    // A null text arrives here as a null pointer with n 0; the copy is skipped, but the value
    // still gets its type, so an empty text is of type Text, not None.
    if (n > 0) {
        std::memcpy(valueBytes_.get(), bytes, n);
    }
    valueType_ = type;
}

void TdzVariant::SetString(std::string_view text) {
    setBytes(text.data(), static_cast<std::int32_t>(text.size()), VariantType::Text);
}

void TdzVariant::SetPChar(const char* text) {
    SetString(text != nullptr ? std::string_view(text) : std::string_view());
}

void TdzVariant::SetFloat(double value) { setBytes(&value, sizeof value, VariantType::Number); }

void TdzVariant::SetJulian(std::int32_t julian) { setBytes(&julian, sizeof julian, VariantType::Date); }

void TdzVariant::SetBoolean(bool flag) {
    const std::uint8_t byte = flag ? 1 : 0;
    setBytes(&byte, 1, VariantType::Boolean);
}

void TdzVariant::SetBinary(const void* bytes, std::int32_t n) { setBytes(bytes, n, VariantType::Binary); }

void TdzVariant::AppendBinary(const void* bytes, std::int32_t n) {
    if (bytes == nullptr || n == 0) {
        return;
    }
    const std::int32_t old = dataLength_;
    SetLength(old + n);
    std::memcpy(valueBytes_.get() + old, bytes, n);
    valueType_ = VariantType::Binary;
}

// Needs an existing buffer, so callers test IsEmpty first. Zeroing before the copy fills what a
// short value lacks: three stored bytes read as a double leave the other five at zero.
void TdzVariant::readPadded(void* out, std::size_t n) const {
    std::memset(out, 0, n);
    std::memcpy(out, valueBytes_.get(), std::min<std::size_t>(n, dataLength_));
}

bool TdzVariant::AsBoolean() const {
    if (IsEmpty()) {
        return false;
    }
    switch (valueType_) {
        case VariantType::Text: return TrueChars.find(static_cast<char>(valueBytes_[0])) != std::string::npos;
        // The fraction is dropped first, so 0.5 and -0.9 are false and 1.5 is true.
        case VariantType::Number: return std::trunc(AsFloat()) != 0;
        case VariantType::Boolean:
        case VariantType::Binary: return valueBytes_[0] != 0;
        case VariantType::None:
        case VariantType::Date: break;
    }
    return false;
}

double TdzVariant::AsFloat() const {
    if (IsEmpty()) {
        return 0;
    }
    switch (valueType_) {
        case VariantType::Text: return textToFloat(AsString());
        case VariantType::Number:
        case VariantType::Binary: {
            double value = 0;
            readPadded(&value, sizeof value);
            return value;
        }
        case VariantType::Date: return AsJulian();
        case VariantType::Boolean: return valueBytes_[0] != 0 ? 1.0 : 0.0;
        case VariantType::None: break;
    }
    return 0;
}

std::int32_t TdzVariant::AsJulian() const {
    if (IsEmpty()) {
        return 0;
    }
    switch (valueType_) {
        case VariantType::Text: return GlobalDBFDate.StringToJulian(AsString());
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
        case VariantType::Boolean: break;
    }
    return 0;
}

std::string TdzVariant::AsString() const {
    if (IsEmpty()) {
        return {};
    }
    switch (valueType_) {
        case VariantType::Text:
        case VariantType::Binary: return std::string(reinterpret_cast<const char*>(valueBytes_.get()), dataLength_);
        case VariantType::Number: return floatToText(AsFloat());
        case VariantType::Date: return GlobalDBFDate.JulianToDTOC(AsJulian());
        // substr yields an empty text if the list was emptied; with the initial lists true gives
        // "T" and false gives "F".
        case VariantType::Boolean: return (valueBytes_[0] != 0 ? TrueChars : FalseChars).substr(0, 1);
        case VariantType::None: break;
    }
    return {};
}

void TdzVariant::UpperText(const CollationTable* table) {
    if (valueType_ != VariantType::Text) {
        return;
    }
    if (table == nullptr) {
        UpperPChar(reinterpret_cast<char*>(valueBytes_.get()), dataLength_);
        return;
    }
    for (std::int32_t i = 0; i < dataLength_; ++i) {
        valueBytes_[i] = (*table)[valueBytes_[i]];
    }
}

void TdzVariant::PadText(std::int32_t n) {
    if (valueType_ != VariantType::Text || n <= dataLength_) {
        return;
    }
    const std::int32_t old = dataLength_;
    SetLength(n);
    // SetLength may leave old contents in the added bytes, so they are blanked here: padding from
    // length 3 to 5 fills offsets 3 and 4.
    std::memset(valueBytes_.get() + old, ' ', n - old);
}

void TdzVariant::TrimText() {
    if (valueType_ != VariantType::Text) {
        return;
    }
    // Only the length shrinks; buffer and capacity stay. A text of blanks alone ends with length 0
    // and counts as empty, though its type remains Text.
    while (dataLength_ > 0 && valueBytes_[dataLength_ - 1] == ' ') {
        --dataLength_;
    }
}

int TdzVariant::Compare(const TdzVariant* other, std::int32_t& position, int prefixResult,
                        const CollationTable* collation) const {
    if (other == nullptr) {
        position = 0;
        return 1;
    }
    // A binary value takes on the type of the other side; two different types without a binary
    // one, or None on either side, end in the error. This comes before the test for emptiness, so
    // mismatched types throw even when both values are empty.
    VariantType type = valueType_;
    if (valueType_ != other->valueType_) {
        if (valueType_ == VariantType::Binary) {
            type = other->valueType_;
        } else if (other->valueType_ != VariantType::Binary) {
            type = VariantType::None;
        }
    }
    if (type == VariantType::None) {
        throw EDozidorError(std::string(engine_text::variantTypesMismatch));
    }
    position = 0;
    // An empty value sorts before a non-empty one, and two empty ones are equal. position stays 0
    // here and prefixResult is not used, even for texts.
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
            if (valueBytes_[0] == other->valueBytes_[0]) {
                return 0;
            }
            return valueBytes_[0] != 0 ? 1 : -1;
        case VariantType::Text:
        case VariantType::Binary:
        case VariantType::None: break;
    }
    const CollationTable* table = type == VariantType::Text ? collation : nullptr;
    const std::int32_t common = std::min(dataLength_, other->dataLength_);
    std::int32_t i = 0;
    int difference = 0;
    for (; i < common; ++i) {
        int a = valueBytes_[i];
        int b = other->valueBytes_[i];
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
        difference = dataLength_ - other->dataLength_;
    }
    // For "AB" against "ABC" the loop ends with i = 2, position is 3 and the difference -1; since
    // 3 lies beyond this text's length of 2, prefixResult is returned. "AB" against "AC" stops at
    // i = 1 with position 2, so the answer is -1 whatever prefixResult holds.
    if (type == VariantType::Text && difference < 0 && position > dataLength_) {
        return prefixResult;
    }
    return difference < 0 ? -1 : (difference > 0 ? 1 : 0);
}
