// Raising the framework's database error, with a name filled into its message.
#include "platform/data/data_error.h"

void DatabaseError(const std::string& message) { throw EDatabaseError(message); }

void DatabaseErrorFmt(const char* message, const std::string& name) {
    std::string text = message;
    if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, name);
    throw EDatabaseError(text);
}
