#pragma once
// The engine's exceptions, its numbered errors with the one replaceable hook they pass through, and
// the fixed message texts every engine part raises with.

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

// Numbered errors of files, tables, memos and indexes; sort, value and filter errors.
class EDozidorError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Table password mismatches.
class EDozidorEncryption : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Expression parse and evaluation errors.
class EDozidorExpression : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A numbered error is (code, subcode, information): an operating-system code of the original platform,
// a run-time I/O code (100-106, 150-162) or an engine code from 1001 up; the failed operation or
// subcode::none; normally the full path of the file concerned, possibly empty.
using EngineErrorProc = void (*)(std::int32_t code, std::int32_t subcode, const std::string& information);

// Builds the message of a numbered error and raises EDozidorError with it.
[[noreturn]] void RaiseEngineError(std::int32_t code, std::int32_t subcode, const std::string& information);

// Process-wide; holds RaiseEngineError until an application stores its own routine. A plain function
// pointer, so it is set before any static object of the engine can fail.
extern EngineErrorProc EngineErrorHook;

// Passes a numbered error to EngineErrorHook. The default hook does not come back; when a replaced
// hook returns, the code is handed back so the caller keeps it and returns its failure result.
[[nodiscard]] std::int32_t reportEngineError(std::int32_t code, std::int32_t subcode, const std::string& information);

// The engine's own error codes; those of the file services are platform::file_error.
namespace engine_error {
inline constexpr std::int32_t headerInvalid = 1001;
inline constexpr std::int32_t recordBeyondEof = 1002;
inline constexpr std::int32_t fieldNameInvalid = 1003;
inline constexpr std::int32_t fieldTypeIncorrect = 1004;
inline constexpr std::int32_t memoFormatError = 1005;
inline constexpr std::int32_t formulaNotTranslated = 1006;
inline constexpr std::int32_t numberTooLarge = 1011;
inline constexpr std::int32_t notAnIndex = 2112;
inline constexpr std::int32_t tagFieldEmpty = 5117;
}  // namespace engine_error

// The operation that failed, carried as the subcode of a numbered error.
namespace subcode {
inline constexpr std::int32_t none = -7;
inline constexpr std::int32_t readAt = 1101;
inline constexpr std::int32_t writeAt = 1102;
inline constexpr std::int32_t fileSize = 1105;
inline constexpr std::int32_t rename = 1106;
inline constexpr std::int32_t open = 1107;
inline constexpr std::int32_t create = 1108;
inline constexpr std::int32_t truncate = 1109;
inline constexpr std::int32_t flush = 1111;
inline constexpr std::int32_t memoLock = 1112;
inline constexpr std::int32_t headerCheck = 1204;
inline constexpr std::int32_t recordRead = 1207;
inline constexpr std::int32_t datePut = 1251;
inline constexpr std::int32_t numberField = 1261;
inline constexpr std::int32_t logicalPut = 1262;
inline constexpr std::int32_t fieldNameLookup = 1298;
inline constexpr std::int32_t fieldTypeCheck = 1299;
inline constexpr std::int32_t sharedTableRefused = 2105;
inline constexpr std::int32_t tagNameMissing = 5114;
inline constexpr std::int32_t memoFileMissing = 6101;
inline constexpr std::int32_t memoBlockInvalid = 6199;
}  // namespace subcode

// The fixed texts; "%s" and "%d" are filled with formatEngineText.
namespace engine_text {
inline constexpr std::string_view variantCannotBeSorted = "Variant type cannot be sorted";
inline constexpr std::string_view sortKeyTooLong = "Sort key length greater than 240 bytes";
inline constexpr std::string_view sortKeysAfterRetrieval = "Cannot add sort keys after beginning retrieval";
inline constexpr std::string_view cannotFindIndexTag = "Cannot find index tag %s";
inline constexpr std::string_view errorInLock = "Error %s in Lock of %s";
inline constexpr std::string_view passwordForUnencrypted = "A Password is included for unencrypted file %s";
inline constexpr std::string_view noPasswordForEncrypted = "No Password for encrypted file %s";
inline constexpr std::string_view invalidPassword = "Invalid Password for encrypted file %s";
inline constexpr std::string_view filterNotBoolean = "Filter expression must return boolean result";
inline constexpr std::string_view variantTypesMismatch = "Variant types mismatch for compare";
inline constexpr std::string_view noFunctionFor = "There is no function for %s";
inline constexpr std::string_view argumentNeeded = "%s needed for Argument %d of %s";
inline constexpr std::string_view targetValueMissing = "Target value missing for %s operation";
inline constexpr std::string_view sidesDoNotMatch = "The two sides of an operation do not match";
inline constexpr std::string_view valueRequiredInvalid = "A %s value is required but invalid";
inline constexpr std::string_view fieldVariableUnknown = "Field/variable %s is unknown";
inline constexpr std::string_view missingClosingParentheses = "Missing closing parentheses";
inline constexpr std::string_view unexpectedClosingParentheses = "Unexpected closing parentheses found";
inline constexpr std::string_view tableBusyCopying = "Table is busy copying";
inline constexpr std::string_view tableBusyIndexing = "Table is busy building an index";
inline constexpr std::string_view notInEditOrInsert = "Dataset not in edit or insert mode";
inline constexpr std::string_view masterDetailNoIndex = "Master/Detail relation failed, no index open for %s";
inline constexpr std::string_view masterDetailFieldMismatch = "Master/Detail relation failed, field missmatch for %s";
inline constexpr std::string_view tableNotAssigned = "A table is not assigned to this object";
inline constexpr std::string_view tableIsOpen = "Cannot perform this operation on an open table";
inline constexpr std::string_view tableExistsOverwrite = "Table exists.  Do you want to overwrite?";
inline constexpr std::string_view fieldListInvalid = "Field list is invalid";
inline constexpr std::string_view tableNameMissing = "Table name missing";
inline constexpr std::string_view cannotFindFile = "Cannot find file %s";
inline constexpr std::string_view errorGetting = "Error getting %s";
inline constexpr std::string_view indexFileAlreadyOpen = "Index file %s already open";
inline constexpr std::string_view recordBeyondRange = "Record request beyond range of table";
inline constexpr std::string_view cannotDeleteRecord = "Cannot delete the record";
inline constexpr std::string_view cannotRecallRecord = "Cannot recall the record";
inline constexpr std::string_view bookmarkInvalid = "Bookmark is invalid for table ";
inline constexpr std::string_view recordLockedByAnotherUser = "Record is locked by another user";
inline constexpr std::string_view tagFieldIsEmpty = "Tag Field is Empty";
}  // namespace engine_text

// Fills the placeholders of a fixed text in order: each "%s" and "%d" takes the next argument as it
// stands (integers are passed as their decimal text). Throws std::invalid_argument when the count of
// arguments differs from the count of placeholders.
std::string formatEngineText(std::string_view pattern, std::initializer_list<std::string_view> arguments);
