#pragma once
// TdzVariant: a typed value in a growable byte buffer, as index keys, sort keys and expression
// results carry it, compared optionally through a 256-byte collation table.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// A weight for each byte value; texts compare by the weights of their bytes.
using CollationTable = std::array<std::uint8_t, 256>;

// Stored forms: text = the characters (no terminator, blanks significant); number = an 8-byte IEEE
// double in machine order; date = a signed 32-bit Julian day; boolean = one byte, 0 false; binary = any.
enum class VariantType : std::uint8_t { None = 0, Text = 1, Number = 2, Date = 3, Boolean = 4, Binary = 5 };

// A text is true when its first character is one of TrueChars; a boolean becomes the first
// character of TrueChars or FalseChars.
extern std::string TrueChars;   // "TtYyJj"
extern std::string FalseChars;  // "FfNn"

class TdzVariant {
public:
    explicit TdzVariant(std::uint16_t capacity = 0);
    TdzVariant(const TdzVariant&) = delete;
    TdzVariant& operator=(const TdzVariant&) = delete;

    // The bytes of the value; null when nothing was ever stored. Capacity bytes are writable.
    std::uint8_t* ValueBytes() { return valueBytes_.get(); }
    const std::uint8_t* ValueBytes() const { return valueBytes_.get(); }
    std::int32_t Capacity() const { return capacity_; }
    std::int32_t DataLength() const { return dataLength_; }
    VariantType ValueType() const { return valueType_; }
    // No bytes at all, whatever the type.
    bool IsEmpty() const { return !valueBytes_ || dataLength_ == 0; }

    // Releases the buffer; empty and of type None.
    void Clear();
    // Grows the buffer to exactly n bytes when n exceeds Capacity, keeping its bytes; then DataLength
    // is n. The type stays.
    void SetLength(std::int32_t n);
    // A copy of the source's whole buffer, lengths and type; false (and cleared) without a source.
    bool Assign(const TdzVariant* source);
    // Copies min(n, DataLength) bytes; null and nothing copied when empty.
    void* CopyTo(void* buffer, std::int32_t n) const;

    void SetString(std::string_view text);
    // A null text is the empty text.
    void SetPChar(const char* text);
    void SetFloat(double value);
    void SetJulian(std::int32_t julian);
    void SetBoolean(bool flag);
    void SetBinary(const void* bytes, std::int32_t n);
    // Adds bytes behind the current ones; the value becomes binary. Nothing for null bytes or n 0.
    void AppendBinary(const void* bytes, std::int32_t n);

    bool AsBoolean() const;
    // Throws platform::ConvertError for a text that is no number.
    double AsFloat() const;
    // Throws platform::ConvertError for a text that is no date.
    std::int32_t AsJulian() const;
    std::string AsString() const;

    // Texts only. Without a table the system's ANSI upper-case mapping.
    void UpperText(const CollationTable* table);
    void PadText(std::int32_t n);
    void TrimText();

    // -1, 0 or 1 for this value against the other. For texts, position is the 1-based byte where the
    // compare stopped (the shorter length + 1 when one is a prefix of the other) and prefixResult is the
    // answer when this text is a proper prefix of the other; texts compare through the collation table
    // when one is given. Throws EDozidorError when the types cannot be compared.
    int Compare(const TdzVariant* other, std::int32_t& position, int prefixResult,
                const CollationTable* collation) const;

private:
    // The first n bytes of the value, with bytes beyond DataLength read as zero.
    void readPadded(void* out, std::size_t n) const;
    void setBytes(const void* bytes, std::int32_t n, VariantType type);

    std::unique_ptr<std::uint8_t[]> valueBytes_;
    std::int32_t capacity_ = 0;
    std::int32_t dataLength_ = 0;
    VariantType valueType_ = VariantType::None;
};
