#pragma once
// The data-set framework's database error: an English message and no code. The framework raises it
// for its own checks, and the data sets derived from it for their refusals, with the texts below.

#include <stdexcept>
#include <string>

class EDatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void DatabaseError(const std::string& message);

// The framework's messages; "%s" stands for a name, filled by DatabaseErrorFmt.
namespace data_error {
inline constexpr const char* closedDataSet = "Cannot perform this operation on a closed dataset";
inline constexpr const char* openDataSet = "Cannot perform this operation on an open dataset";
inline constexpr const char* emptyDataSet = "Cannot perform this operation on an empty dataset";
inline constexpr const char* notEditing = "Dataset not in edit or insert mode";
inline constexpr const char* readOnlyDataSet = "Cannot modify a read-only dataset";
inline constexpr const char* recordNotFound = "Record not found";
inline constexpr const char* fieldNotFound = "Field '%s' not found";
inline constexpr const char* fieldReadOnly = "Field '%s' cannot be modified";
inline constexpr const char* fieldTypeMismatch = "Type mismatch for field '%s'";
inline constexpr const char* fieldSizeMismatch = "Size mismatch for field '%s'";
inline constexpr const char* fieldNameMissing = "Field name missing";
inline constexpr const char* fieldWithoutDataSet = "Field '%s' has no dataset";
inline constexpr const char* duplicateFieldName = "Duplicate field name '%s'";
inline constexpr const char* invalidIntegerValue = "'%s' is not a valid integer value";
inline constexpr const char* invalidFloatValue = "'%s' is not a valid floating point value";
inline constexpr const char* invalidBooleanValue = "'%s' is not a valid boolean value";
inline constexpr const char* invalidDateValue = "'%s' is not a valid date";
inline constexpr const char* integerOutOfRange = "'%s' is outside the range of the field";
inline constexpr const char* indexNotFound = "Index '%s' not found";
inline constexpr const char* circularDataLink = "Circular datalinks are not allowed";
}  // namespace data_error

// Raises the message with its one "%s" replaced by the name.
[[noreturn]] void DatabaseErrorFmt(const char* message, const std::string& name);
