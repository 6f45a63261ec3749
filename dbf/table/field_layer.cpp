// DZO_dBaseFld (field_layer.h): the typed reads and writes of field values, their conversions and
// the errors they raise.
#include "dbf/table/field_layer.h"

#include "dbf/base/byte_order.h"
#include "dbf/base/dbf_date.h"
#include "dbf/base/engine_errors.h"
#include "dbf/base/name_list.h"
#include "dbf/base/text_helpers.h"
#include "dbf/base/variant.h"
#include "dbf/table/field_number.h"
#include "platform/codepage.h"
#include "platform/convert_error.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace table_format;

namespace {

// A Visual FoxPro date-time counts days from this Julian day; four blanks stand for the date value 0.
constexpr std::int64_t dateTimeBase = 1721425;
// Subtracting the base gives 2415019 - 1721425 = 693594 days, which is what NumberGet counts for a
// date-time field still filled with blanks.
constexpr std::int64_t blankDay = 2415019;
constexpr std::uint32_t fourBlanks = 0x20202020;
constexpr double millisecondsPerDay = 86400000.0;

std::string trimRight(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// For text of blanks alone find_first_not_of answers npos; min turns that into the full size, so
// the whole text goes and the result is empty.
std::string trimLeft(std::string text) {
    text.erase(0, std::min(text.size(), text.find_first_not_of(' ')));
    return text;
}

// The search looks for the text as a whole inside TrueChars. An empty string is found in any
// string, so without the first test an empty field would count as true.
bool isTrueText(std::string_view text) { return !text.empty() && TrueChars.find(text) != std::string::npos; }

}  // namespace

// The layout is checked before any field gets its place. Offsets start at 1 because byte 0 of a
// record is the deletion mark: fields of 10 and 8 bytes come to lie at 1 and 11. upperNames_ and
// lookedUpAs_ run parallel to FieldTable, which LocateField relies on when it uses one index for
// all three.
DZO_dBaseFld::DZO_dBaseFld(const std::string& fileName, const std::string& password, bool readWrite, bool shared)
    : DZO_dBaseDBF(fileName, password, readWrite, shared) {
    CheckLayout();
    ExpressionLink = std::make_unique<TdzDBFExpUserLink>(*this);
    std::int32_t offset = 1;
    for (std::int32_t i = 0; i < FieldCount; ++i) {
        FieldDescriptor& field = FieldTable[static_cast<std::size_t>(i)];
        field.setPlace(i + 1, offset);
        offset += field.length();
        ExpressionLink->AddFieldVar(std::make_unique<TdzlDBFFieldVars>(*this, i + 1, field));
        const std::uint8_t* stored = &field.bytes[dName];
        // A stored name ends at its first zero byte, or fills all dNameSize bytes and then has no
        // zero at all.
        upperNames_.push_back(platform::cp1251UpperText(std::string(stored, std::find(stored, stored + dNameSize, 0))));
    }
    lookedUpAs_.resize(FieldTable.size());
    ClearFieldChanged();
}

// The sum starts at 1 for the deletion mark and is 64 bits wide, so many long fields can't
// overflow it. For an encrypted table any difference from RecordLength is reported as a wrong
// password, and that test comes first. Otherwise only a sum above RecordLength is refused: fields
// of 10 and 8 bytes need 19, and a record of 20 passes.
void DZO_dBaseFld::CheckLayout() {
    std::int64_t total = 1;
    for (const FieldDescriptor& field : FieldTable) total += field.length();
    if (Encrypted && total != RecordLength) {
        throw EDozidorEncryption(formatEngineText(engine_text::invalidPassword, {FileName}));
    }
    // Fields that reach past the record would be read and written outside the record buffer.
    if (total > RecordLength) RefuseTable();
}

// The flags tell what was stored since the last read, so they are cleared only after the base
// class has read the record.
void DZO_dBaseFld::ReadRecord(std::int32_t code) {
    DZO_dBaseDBF::ReadRecord(code);
    ClearFieldChanged();
}

void DZO_dBaseFld::ClearFieldChanged() { std::fill(FieldChanged.begin(), FieldChanged.end(), 0); }

// Field numbers count from 1. The methods that take a number start here and treat the null answer
// as a neutral result (0, empty or false) without raising an error.
const FieldDescriptor* DZO_dBaseFld::Field(std::int32_t field) const {
    if (field < 1 || field > FieldCount) return nullptr;
    return &FieldTable[static_cast<std::size_t>(field - 1)];
}

// Points into whichever buffer RecordBuffer names at the moment. FillFromVariant swaps that
// buffer, so the pointer must not be kept across calls.
std::uint8_t* DZO_dBaseFld::FieldBytes(const FieldDescriptor& field) const { return RecordBuffer + field.offset(); }

// strchr also finds the zero that ends its string, so a type byte of 0 would pass without the last
// test; the other strchr tests on types carry the same guard. Character, date, logical and plain
// number fields stay text in Visual FoxPro tables too.
bool DZO_dBaseFld::BinaryForm(const FieldDescriptor& field) const {
    return VersionByte == versionVisualFox && std::strchr("BGIMTY", field.type()) != nullptr && field.type() != 0;
}

// Flags are indexed by field number; index 0 belongs to the deletion mark.
void DZO_dBaseFld::MarkChanged(const FieldDescriptor& field) {
    FieldChanged[static_cast<std::size_t>(field.number())] = 1;
}

// Looks a name up in two passes. The first compares the name, byte for byte, with the spelling
// that last led to each field, starting behind the last hit, so a caller who goes through the
// fields in table order matches at the first try. The second folds the name to upper case and
// remembers the spelling. A spelling is remembered only at the first field of that name, so both
// passes give the same field.
const FieldDescriptor* DZO_dBaseFld::LocateField(const std::string& name) {
    const std::size_t count = FieldTable.size();
    // Names are short: comparing their bytes in a loop costs less than a call of memcmp.
    const auto sameSpelling = [&name](const std::optional<std::string>& spelling) {
        return spelling && spelling->size() == name.size() &&
               std::equal(name.begin(), name.end(), spelling->begin(), [](char a, char b) { return a == b; });
    };
    // The count of tries ends the loop, while i wraps from the last field to the first. With three
    // fields and a hit at index 2, the next search starts at 0.
    for (std::size_t tried = 0, i = nextLookup_; tried < count; ++tried, i = i + 1 < count ? i + 1 : 0) {
        if (sameSpelling(lookedUpAs_[i])) {
            nextLookup_ = i + 1 < count ? i + 1 : 0;
            return &FieldTable[i];
        }
    }
    const std::string upper = platform::cp1251UpperText(TrimmedPChar(name));
    // The first field of that name, as a damaged table may hold two.
    for (std::size_t i = 0; i < count; ++i) {
        if (upperNames_[i] == upper) {
            lookedUpAs_[i] = name;
            nextLookup_ = i + 1 < count ? i + 1 : 0;
            return &FieldTable[i];
        }
    }
    return nullptr;
}

// Sets CurrentField even when the name is unknown, then to null. The ByName methods read
// CurrentField right after this call, so they must test the result first.
const FieldDescriptor* DZO_dBaseFld::FindField(const std::string& name) {
    CurrentField = LocateField(name);
    if (CurrentField == nullptr)
        RaiseError(engine_error::fieldNameInvalid, subcode::fieldNameLookup, FileName + "->" + name);
    return CurrentField;
}

// The quiet lookup: an unknown name gives 0, with no error raised and CurrentField left as it was.
std::int32_t DZO_dBaseFld::FieldNumber(const std::string& name) {
    const FieldDescriptor* field = LocateField(name);
    return field == nullptr ? 0 : field->number();
}

bool DZO_dBaseFld::CheckFieldType(const std::string& name, char letter) {
    const FieldDescriptor* field = FindField(name);
    if (field == nullptr) return false;
    const char type = field->type();
    const bool accepted = type == letter || (letter == 'G' && (type == 'B' || type == 'M')) ||
                          (letter == 'N' && std::strchr("BFGIM", type) != nullptr && type != 0);
    if (!accepted) RaiseError(engine_error::fieldTypeIncorrect, subcode::fieldTypeCheck, name);
    return accepted;
}

// A copy, which stays valid when the record buffer is overwritten, unlike the view from FieldView.
std::string DZO_dBaseFld::FieldText(const FieldDescriptor& field, const std::uint8_t* record) const {
    return std::string(FieldView(field, record));
}

// The text ends at the first zero byte or at the field's full length; trailing blanks are kept. A
// four-byte field holding A, B and two zeros gives 2 characters, one holding A, B and two blanks
// gives 4. The view is good only as long as the record's bytes stay unchanged.
std::string_view DZO_dBaseFld::FieldView(const FieldDescriptor& field, const std::uint8_t* record) const {
    const auto* start = reinterpret_cast<const char*>(record + field.offset());
    const auto length = static_cast<std::size_t>(field.length());
    const void* end = std::memchr(start, 0, length);
    return {start, end == nullptr ? length : static_cast<std::size_t>(static_cast<const char*>(end) - start)};
}

// Blanks are laid down first so that no tail of a longer old value remains. Text, dates and
// logicals stand at the left, other types at the right: "12" in a number field of 5 bytes becomes
// three blanks and "12". Text longer than the field loses its end without an error, so callers for
// whom that matters must check the length before.
void DZO_dBaseFld::PutFieldText(const FieldDescriptor& field, const std::string& text, std::uint8_t* record) {
    std::uint8_t* start = record + field.offset();
    const auto length = static_cast<std::size_t>(field.length());
    std::fill_n(start, length, ' ');
    if (!text.empty()) {
        const std::size_t count = std::min(length, text.size());
        const bool left = field.type() == 'C' || field.type() == 'D' || field.type() == 'L';
        std::copy_n(text.begin(), count, start + (left ? 0 : length - count));
    }
    MarkChanged(field);
    RecordEvent(record_event::fieldStored, field.number());
}

std::string DZO_dBaseFld::StringGet(std::int32_t field) {
    const FieldDescriptor* descriptor = Field(field);
    return descriptor == nullptr ? std::string() : FieldText(*descriptor, RecordBuffer);
}

// Stores the characters as given whatever the field's type; PutText is the way that converts by
// type.
bool DZO_dBaseFld::StringPut(std::int32_t field, const std::string& text) {
    const FieldDescriptor* descriptor = Field(field);
    if (descriptor == nullptr) return false;
    PutFieldText(*descriptor, text, RecordBuffer);
    return true;
}

std::int32_t DZO_dBaseFld::FieldDecimals(std::int32_t field) {
    const FieldDescriptor* descriptor = Field(field);
    return descriptor == nullptr ? 0 : descriptor->decimals();
}

std::int32_t DZO_dBaseFld::FieldLength(std::int32_t field) {
    const FieldDescriptor* descriptor = Field(field);
    return descriptor == nullptr ? 0 : descriptor->length();
}

std::int32_t DZO_dBaseFld::FieldOffset(std::int32_t field) {
    const FieldDescriptor* descriptor = Field(field);
    return descriptor == nullptr ? 0 : descriptor->offset();
}

std::string DZO_dBaseFld::FieldName(std::int32_t field) {
    const FieldDescriptor* descriptor = Field(field);
    return descriptor == nullptr ? std::string() : descriptor->name();
}

char DZO_dBaseFld::FieldType(std::int32_t field) {
    const FieldDescriptor* descriptor = Field(field);
    return descriptor == nullptr ? '\0' : descriptor->type();
}

std::int32_t DZO_dBaseFld::FormulaCallback(std::string_view, std::string_view, TdzExpFunction*, TdzFormulaArea&, char&,
                                           bool&) {
    return -1;
}

// Joins the pieces as they are, so the message passed in what must end with its own blank.
std::string DZO_dBaseFld::ValueErrorText(const char* what, const FieldDescriptor& field,
                                         const std::string& text) const {
    return std::string(what) + FileBaseName(FileName) + "->" + field.name() + " (" + text + ")";
}

// Reads the binary form when the table and type have one and the field is long enough, else parses
// the field's text. An empty field gives 0. An unreadable one raises an error and also gives 0, so
// the result alone does not tell the two apart.
double DZO_dBaseFld::NumberGet(std::int32_t field) {
    const FieldDescriptor* descriptor = Field(field);
    if (descriptor == nullptr) return 0;
    const std::uint8_t* bytes = FieldBytes(*descriptor);
    if (BinaryForm(*descriptor) && descriptor->length() >= 4) {
        switch (descriptor->type()) {
            case 'B':
                if (descriptor->length() >= 8) return byte_order::getLeDouble(bytes);
                break;
            case 'T':
                // Four bytes of day number, then four of milliseconds within the day; the result
                // is milliseconds since dateTimeBase. Day 1721426 with 1000 ms gives 86401000. The
                // product is formed in 64 bits, as a single day's count already uses most of the
                // range of 32.
                if (descriptor->length() >= 8) {
                    const std::uint32_t dayBytes = byte_order::getLe32(bytes);
                    const std::uint32_t msBytes = byte_order::getLe32(bytes + 4);
                    const std::int64_t day = dayBytes == fourBlanks ? blankDay : static_cast<std::int32_t>(dayBytes);
                    const std::int64_t ms = msBytes == fourBlanks ? 0 : static_cast<std::int32_t>(msBytes);
                    return static_cast<double>((day - dateTimeBase) * 86400000LL + ms);
                }
                break;
            // Currency is a 64-bit count of ten-thousandths: a stored 12345 reads as 1.2345.
            case 'Y':
                if (descriptor->length() >= 8)
                    return static_cast<double>(static_cast<std::int64_t>(byte_order::getLe64(bytes))) / 10000.0;
                break;
            default: return static_cast<std::int32_t>(byte_order::getLe32(bytes));
        }
    }
    // Also reached by binary types whose field is too short for their value, as the switch above
    // then breaks out.
    const std::string_view text = TrimmedPChar(FieldView(*descriptor, RecordBuffer)).substr(0, 31);
    if (text.empty()) return 0;
    const std::optional<double> value = field_number::parse(text);
    if (!value) {
        RaiseError(engine_error::fieldTypeIncorrect, subcode::none,
                   ValueErrorText("Invalid number in field ", *descriptor, std::string(text)));
        return 0;
    }
    return *value;
}

// Refuses a wrong type or a value that doesn't fit before it touches the record, so a false result
// leaves the old value in place. B, F, G, M and N take numbers in any table, I, T and Y only in
// Visual FoxPro ones.
bool DZO_dBaseFld::NumberPut(std::int32_t field, double value) {
    const FieldDescriptor* descriptor = Field(field);
    if (descriptor == nullptr) return false;
    const char type = descriptor->type();
    const bool visualFox = VersionByte == versionVisualFox;
    if (!(std::strchr("BFGMN", type) != nullptr || (visualFox && std::strchr("ITY", type) != nullptr)) || type == 0) {
        RaiseError(engine_error::fieldTypeIncorrect, subcode::fieldTypeCheck, descriptor->name());
        return false;
    }
    if (BinaryForm(*descriptor) && descriptor->length() >= 4) {
        std::uint8_t* bytes = FieldBytes(*descriptor);
        // Raises the error and answers false, so that a case can refuse and leave in one
        // statement. It serves both values out of range and fields too short for the binary value.
        const auto tooLarge = [&] {
            RaiseError(engine_error::numberTooLarge, subcode::numberField, descriptor->name());
            return false;
        };
        switch (type) {
            case 'B':
                if (descriptor->length() < 8) return tooLarge();
                byte_order::putLeDouble(bytes, value);
                break;
            case 'T': {
                if (descriptor->length() < 8) return tooLarge();
                // The reverse of the sum in NumberGet: 90000000 ms is 1 whole day and a rest of
                // 3600000, stored as day 1721426 and 3600000 ms.
                const double days = std::trunc(value / millisecondsPerDay);
                const double day = days + dateTimeBase;
                // Written as a negated comparison because NaN fails every comparison and is
                // refused this way too. Converting a double outside the integer's range would be
                // undefined, so the test must come before the cast.
                if (!(std::fabs(day) <= std::numeric_limits<std::int32_t>::max())) return tooLarge();
                byte_order::putLe32(bytes, static_cast<std::uint32_t>(static_cast<std::int32_t>(day)));
                byte_order::putLe32(bytes + 4, static_cast<std::uint32_t>(static_cast<std::int32_t>(
                                                   std::trunc(value - days * millisecondsPerDay))));
                break;
            }
            case 'Y': {
                if (descriptor->length() < 8) return tooLarge();
                // Currency keeps four decimals: the nearest ten-thousandth, halves away from zero as
                // in the number fields.
                const double units = std::round(value * 10000.0);
                // The limit lies just below 2^63, the end of the 64-bit range. An amount of 2.5
                // passes as 25000 units.
                if (!(std::fabs(units) < 9.2e18)) return tooLarge();
                byte_order::putLe64(bytes, static_cast<std::uint64_t>(static_cast<std::int64_t>(units)));
                break;
            }
            default: {
                // Whole-number fields drop the fraction toward zero: 7.9 is stored as 7 and -7.9
                // as -7.
                const double whole = std::trunc(value);
                if (!(whole >= std::numeric_limits<std::int32_t>::min() &&
                      whole <= std::numeric_limits<std::int32_t>::max())) {
                    return tooLarge();
                }
                byte_order::putLe32(bytes, static_cast<std::uint32_t>(static_cast<std::int32_t>(whole)));
            }
        }
        MarkChanged(*descriptor);
        return true;
    }
    const std::string text = field_number::formatFixed(value, descriptor->decimals());
    if (!std::isfinite(value)) {
        RaiseError(engine_error::numberTooLarge, subcode::numberField,
                   descriptor->name() + " - " +
                       (std::isnan(value) ? "NAN"
                        : value > 0       ? "INF"
                                          : "-INF"));
        return false;
    }
    // PutFieldText would cut the text at its end and store a different number: 12345.67 in a field
    // of 6 would become "12345.". Hence the refusal here.
    if (static_cast<std::int32_t>(text.size()) > descriptor->bytes[dLength]) {
        RaiseError(engine_error::numberTooLarge, subcode::numberField, descriptor->name() + " - " + text);
        return false;
    }
    PutFieldText(*descriptor, text, RecordBuffer);
    return true;
}

// A text that can't be converted ends as an engine error and 0, so the ConvertError does not reach
// the caller. The field's type is not looked at; DateGetByName does that.
std::int32_t DZO_dBaseFld::DateGet(std::int32_t field) {
    const FieldDescriptor* descriptor = Field(field);
    if (descriptor == nullptr) return 0;
    const std::string text = FieldText(*descriptor, RecordBuffer);
    try {
        return GlobalDBFDate.StringToJulian(text);
    } catch (const platform::ConvertError&) {
        RaiseError(engine_error::fieldTypeIncorrect, subcode::none,
                   ValueErrorText("Invalid date in field ", *descriptor, text));
        return 0;
    }
}

// The value -1 is refused with an error whatever the field's type, while a field that is no date
// field gives false without one.
bool DZO_dBaseFld::DatePut(std::int32_t field, std::int32_t julian) {
    const FieldDescriptor* descriptor = Field(field);
    if (descriptor == nullptr) return false;
    if (julian == -1) {
        RaiseError(engine_error::fieldTypeIncorrect, subcode::datePut, "");
        return false;
    }
    if (descriptor->type() != 'D') return false;
    PutFieldText(*descriptor, GlobalDBFDate.JulianToDTOS(julian), RecordBuffer);
    return true;
}

// Tests the text of any type of field; LogicGetByName is the one that insists on a logical field.
bool DZO_dBaseFld::LogicGet(std::int32_t field) {
    const FieldDescriptor* descriptor = Field(field);
    return descriptor != nullptr && isTrueText(FieldView(*descriptor, RecordBuffer));
}

bool DZO_dBaseFld::LogicPut(std::int32_t field, bool value) {
    const FieldDescriptor* descriptor = Field(field);
    if (descriptor == nullptr) return false;
    if (descriptor->type() != 'L') {
        RaiseError(engine_error::fieldTypeIncorrect, subcode::fieldTypeCheck, descriptor->name());
        return false;
    }
    PutFieldText(*descriptor, value ? "T" : "F", RecordBuffer);
    return true;
}

// Gives a field as text for showing. Memo-like fields show a placeholder, in capitals when the
// field names a block and in small letters when it is empty or "0".
std::string DZO_dBaseFld::DisplayText(std::int32_t field) {
    const FieldDescriptor* descriptor = Field(field);
    if (descriptor == nullptr) return std::string();
    std::string text = trimRight(FieldText(*descriptor, RecordBuffer));
    // Captures text by reference and compares it as a string. A blank sorts before "0", so each
    // case must trim the left side before calling this: "   12" would count as empty, "12" does
    // not.
    const auto label = [&](const char* upper, const char* lower) { return std::string(text > "0" ? upper : lower); };
    switch (descriptor->type()) {
        case 'B': text = trimLeft(text); return label("--BINARY--", "--binary--");
        case 'G': text = trimLeft(text); return label("-GENERAL--", "-general--");
        case 'M':
            // In Visual FoxPro tables the block number is binary and its bytes can't be compared
            // as text, so it is reduced to "1" or "0" first.
            text = VersionByte == versionVisualFox ? (NumberGet(field) > 0.1 ? "1" : "0") : trimLeft(text);
            return label("---MEMO---", "---memo---");
        case 'D': return GlobalDBFDate.JulianToDTOC(GlobalDBFDate.StringToJulian(text));
        case 'F':
        case 'N':
            text = trimLeft(text);
            // An empty number field shows as zero with the field's decimals, "0.00" for two. Other
            // content is shown as stored, without being parsed.
            return text.empty() ? field_number::formatFixed(0, descriptor->decimals()) : text;
        case 'L': return isTrueText(text) ? "T" : "F";
        // Leading blanks go as well, which StringGet would keep.
        default: return trimLeft(text);
    }
}

// Stores text by the field's type: dates, logicals and numbers are converted and go through their
// own Put method with its checks, the rest is stored as it stands.
bool DZO_dBaseFld::PutText(std::int32_t field, const std::string& text) {
    const FieldDescriptor* descriptor = Field(field);
    if (descriptor == nullptr) return false;
    switch (descriptor->type()) {
        case 'D': return DatePut(field, GlobalDBFDate.StringToJulian(text));
        case 'L': {
            // Only the first character counts, and empty text is taken as 'F'. The letter lists
            // are asked before the digits, of which 0 means false and 1 to 9 mean true.
            const char first = text.empty() ? 'F' : text.front();
            bool value = false;
            if (TrueChars.find(first) != std::string::npos) {
                value = true;
            } else if (FalseChars.find(first) != std::string::npos) {
                value = false;
            } else if (first >= '0' && first <= '9') {
                value = first != '0';
            } else {
                RaiseError(engine_error::fieldTypeIncorrect, subcode::logicalPut, descriptor->name());
                return false;
            }
            return LogicPut(field, value);
        }
        case 'N': {
            std::string number = trimRight(text);
            if (number.size() > 32) number.resize(32);
            // Text of blanks alone stores 0 instead of failing as an unreadable number.
            if (number.empty()) return NumberPut(field, 0);
            const std::optional<double> value = field_number::parse(number);
            if (!value) {
                RaiseError(engine_error::fieldTypeIncorrect, subcode::numberField, "");
                return false;
            }
            return NumberPut(field, *value);
        }
        default: PutFieldText(*descriptor, text, RecordBuffer); return true;
    }
}

// Works on the buffer RecordBuffer names now, which lets FillFromVariant blank a caller's record.
// The deletion mark is blanked with the rest and flagged as changed along with all fields.
bool DZO_dBaseFld::BlankRecord() {
    std::fill_n(RecordBuffer, RecordLength, ' ');
    for (const FieldDescriptor& field : FieldTable) {
        // Binary fields must get a real zero: four blank bytes read as an integer would be
        // 538976288, in a memo field a block number that was never assigned.
        if (field.type() == 'F' || field.type() == 'N' || BinaryForm(field)) NumberPut(field.number(), 0);
    }
    std::fill(FieldChanged.begin(), FieldChanged.end(), 1);
    return RecordEvent(record_event::blanked, 0);
}

// Sets the mark in byte 0 and its flag at index 0, then writes the record at once; the caller
// needs no write of its own. When there is no current record, the buffer is left alone.
void DZO_dBaseFld::StoreDeletionMark(std::uint8_t mark) {
    // Without a current record a write would append a new one.
    if (CurrentRecNo < 1) {
        RaiseError(engine_error::recordBeyondEof, subcode::writeAt, FileName);
        return;
    }
    RecordBuffer[0] = mark;
    FieldChanged[0] = 1;
    WriteRecord(CurrentRecNo);
}

void DZO_dBaseFld::DeleteRecord() { StoreDeletionMark(deletedMark); }

void DZO_dBaseFld::UndeleteRecord() { StoreDeletionMark(liveMark); }

// Like the other ByName methods it first lets the check set CurrentField and then calls the
// numbered method. The check must stand first: after a failed lookup CurrentField is null.
std::int32_t DZO_dBaseFld::DateGetByName(const std::string& name) {
    return CheckFieldType(name, 'D') ? DateGet(CurrentField->number()) : 0;
}

bool DZO_dBaseFld::DatePutByName(const std::string& name, std::int32_t julian) {
    return CheckFieldType(name, 'D') && DatePut(CurrentField->number(), julian);
}

// No type check, so a field of any type can be read as its stored characters.
std::string DZO_dBaseFld::StringGetByName(const std::string& name) {
    return FindField(name) != nullptr ? StringGet(CurrentField->number()) : std::string();
}

bool DZO_dBaseFld::StringPutByName(const std::string& name, const std::string& text) {
    return FindField(name) != nullptr && StringPut(CurrentField->number(), text);
}

bool DZO_dBaseFld::LogicGetByName(const std::string& name) {
    return CheckFieldType(name, 'L') && LogicGet(CurrentField->number());
}

bool DZO_dBaseFld::LogicPutByName(const std::string& name, bool value) {
    return CheckFieldType(name, 'L') && LogicPut(CurrentField->number(), value);
}

double DZO_dBaseFld::NumberGetByName(const std::string& name) {
    return CheckFieldType(name, 'N') ? NumberGet(CurrentField->number()) : 0;
}

bool DZO_dBaseFld::NumberPutByName(const std::string& name, double value) {
    return CheckFieldType(name, 'N') && NumberPut(CurrentField->number(), value);
}

std::string DZO_dBaseFld::DisplayTextByName(const std::string& name) {
    CurrentField = LocateField(name);
    if (CurrentField == nullptr) {
        RaiseError(engine_error::fieldNameInvalid, subcode::fieldNameLookup, FileName + "->" + name);
        return std::string();
    }
    return DisplayText(CurrentField->number());
}

bool DZO_dBaseFld::PutTextByName(const std::string& name, const std::string& text) {
    return FindField(name) != nullptr && PutText(CurrentField->number(), text);
}

// Null for a field that can't hold a memo, and the callers also treat a null from OpenMemo that
// way.
DZobjMemo* DZO_dBaseFld::MemoObject(std::int32_t field) {
    const FieldDescriptor* descriptor = Field(field);
    if (descriptor == nullptr || std::strchr("BGM", descriptor->type()) == nullptr || descriptor->type() == 0)
        return nullptr;
    return OpenMemo();
}

// Field numbers start at 1, so 0 can tell the callers that the name is unknown or its type can't
// hold a memo; the error has been raised by then.
std::int32_t DZO_dBaseFld::MemoFieldNumber(const std::string& name) {
    if (!CheckFieldType(name, 'G')) return 0;
    OpenMemo();
    return CurrentField->number();
}

// The block number is kept in the field as a number, text or binary, and NumberGet reads either. A
// ten-character field ending in "12" gives block 12, an empty one block 0. Negative numbers, those
// above the 32-bit range and NaN are refused before the cast.
std::int32_t DZO_dBaseFld::MemoBlock(std::int32_t field) {
    const double block = std::trunc(NumberGet(field));
    if (!(block >= 0 && block <= std::numeric_limits<std::int32_t>::max())) {
        RaiseError(engine_error::memoFormatError, subcode::memoBlockInvalid, FileName);
        return 0;
    }
    return static_cast<std::int32_t>(block);
}

std::int32_t DZO_dBaseFld::MemoLength(std::int32_t field) {
    DZobjMemo* memo = MemoObject(field);
    return memo == nullptr ? 0 : memo->MemoLength(MemoBlock(field));
}

std::int32_t DZO_dBaseFld::MemoLengthByName(const std::string& name) {
    const std::int32_t field = MemoFieldNumber(name);
    return field == 0 ? 0 : MemoLength(field);
}

// True says only that the field has a memo object to read from; what was read shows in size and
// the buffer.
bool DZO_dBaseFld::MemoRead(std::int32_t field, std::uint8_t* buffer, std::int32_t& size) {
    DZobjMemo* memo = MemoObject(field);
    if (memo == nullptr) return false;
    memo->ReadMemo(buffer, MemoBlock(field), size);
    return true;
}

bool DZO_dBaseFld::MemoReadByName(const std::string& name, std::uint8_t* buffer, std::int32_t& size) {
    const std::int32_t field = MemoFieldNumber(name);
    return field != 0 && MemoRead(field, buffer, size);
}

// The field is set from block after the call, since WriteMemo is handed the old number and the
// memo may end up at another. The new number then stands in the record buffer only, so the record
// must still be written or the memo is not referred to.
std::int32_t DZO_dBaseFld::MemoWrite(std::int32_t field, const std::uint8_t* data, std::int32_t& size) {
    DZobjMemo* memo = MemoObject(field);
    if (memo == nullptr) return 0;
    std::int32_t block = MemoBlock(field);
    memo->WriteMemo(data, block, size);
    NumberPut(field, block);
    return block;
}

std::int32_t DZO_dBaseFld::MemoWriteByName(const std::string& name, const std::uint8_t* data, std::int32_t& size) {
    const std::int32_t field = MemoFieldNumber(name);
    return field == 0 ? 0 : MemoWrite(field, data, size);
}

// Builds a record in the caller's buffer, which must hold RecordLength bytes, by pointing
// RecordBuffer at it for the duration. Names and values pair up by position. With names "NAME;QTY"
// and the single value "Bolt", NAME gets the text and QTY keeps what BlankRecord gave it.
void DZO_dBaseFld::FillFromVariant(std::uint8_t* record, const std::string& names,
                                   const std::vector<std::optional<std::string>>& values) {
    RecordBuffer = record;
    // The destructor puts the table's own buffer back on each way out, also when a conversion
    // throws; otherwise later reads and stores would go to the caller's memory.
    struct Restore {
        DZO_dBaseFld* table;
        ~Restore() { table->RecordBuffer = table->OwnRecordBuffer; }
    } restore{this};
    BlankRecord();
    // Without names the result is a blank record.
    if (names.empty()) return;
    std::int32_t position = 1;
    std::size_t index = 0;
    std::string name;
    while (position <= static_cast<std::int32_t>(names.size())) {
        NextListItem(names, position, name);
        // A value that is absent from its slot is stored as empty text, which PutText turns into 0
        // for a number field and 'F' for a logical one. Names beyond the last value are skipped.
        if (index < values.size()) PutTextByName(name, values[index].value_or(std::string()));
        ++index;
    }
}
