#pragma once
// The vocabulary of the data-set framework: states, record-buffer modes and flags, field types,
// data events, option sets, and the value type that fields and searches exchange.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

enum TDataSetState : std::uint8_t {
    dsInactive,
    dsBrowse,
    dsEdit,
    dsInsert,
    dsSetKey,
    dsCalcFields,
    dsFilter,
    dsNewValue,
    dsOldValue,
    dsCurValue,
    dsBlockRead,
    dsInternalCalc,
    dsOpening,
};

// What GetRecord is asked to fetch and what it reports.
enum TGetMode : std::uint8_t { gmCurrent, gmNext, gmPrior };
enum TGetResult : std::uint8_t { grOK, grBOF, grEOF, grError };

// The flag a derived data set keeps in each record buffer: a fetched record, the crack before the
// first or after the last record (where an inserted buffer stands), or a record being inserted.
enum TBookmarkFlag : std::uint8_t { bfCurrent, bfBOF, bfEOF, bfInserted };

enum TFieldType : std::uint8_t {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftBoolean,
    ftFloat,
    ftDate,
    ftDateTime,
    ftMemo,
    ftBlob,
};

enum TFieldKind : std::uint8_t { fkData, fkCalculated, fkLookup, fkInternalCalc };

enum TBlobStreamMode : std::uint8_t { bmRead, bmWrite, bmReadWrite };

// What a data set tells its data sources and their links.
enum TDataEvent : std::uint8_t {
    deFieldChange,
    deRecordChange,
    deDataSetChange,
    deDataSetScroll,
    deLayoutChange,
    deUpdateRecord,
    deUpdateState,
    deCheckBrowseMode,
    dePropertyChange,
    deFieldListChange,
    deFocusControl,
};

// The answer of an OnEditError, OnPostError or OnDeleteError handler.
enum TDataAction : std::uint8_t { daFail, daAbort, daRetry };

// Option sets, as bit masks.
using TLocateOptions = unsigned;
inline constexpr TLocateOptions loCaseInsensitive = 1;
inline constexpr TLocateOptions loPartialKey = 2;

using TFilterOptions = unsigned;
inline constexpr TFilterOptions foCaseInsensitive = 1;
inline constexpr TFilterOptions foNoPartialCompare = 2;

using TIndexOptions = unsigned;
inline constexpr TIndexOptions ixPrimary = 1;
inline constexpr TIndexOptions ixUnique = 2;
inline constexpr TIndexOptions ixDescending = 4;
inline constexpr TIndexOptions ixCaseInsensitive = 8;
inline constexpr TIndexOptions ixExpression = 16;

// A record buffer is a block the derived data set allocates and lays out; the framework only moves
// the pointers.
using TRecordBuffer = std::uint8_t*;
// A bookmark is the derived data set's bytes for one record; empty means none.
using TBookmark = std::vector<std::uint8_t>;

// A field value or search key: Null (no value), a Boolean, an integer, a real or a text. Texts are
// in the data set's code page (1251). Dates travel as TDateTime reals.
using Variant = std::variant<std::monostate, bool, std::int32_t, double, std::string>;

inline bool VarIsNull(const Variant& value) { return std::holds_alternative<std::monostate>(value); }
// Null gives the empty text; Booleans "True" and "False"; reals in the shortest exact form.
std::string VarToStr(const Variant& value);

// Days since 30 December 1899, the time of day as the fraction.
using TDateTime = double;

// The native forms of dates in record buffers: ftDate holds the day number that counts 1 January of
// the year 1 as day 1 (32-bit); ftDateTime that day number times the milliseconds of a day, plus the
// milliseconds of the time of day (a real).
inline constexpr std::int32_t dateDelta = 693594;  // day number of 30 December 1899
inline constexpr double msecsPerDay = 86400000.0;
TDateTime DateDaysToDateTime(std::int32_t days);
std::int32_t DateTimeToDateDays(TDateTime value);
TDateTime DateTimeMSecsToDateTime(double msecs);
double DateTimeToDateTimeMSecs(TDateTime value);

// Valid dates of the years 1 to 9999 only; false otherwise.
bool TryEncodeDate(int year, int month, int day, TDateTime& value);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
