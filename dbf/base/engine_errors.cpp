// The numbered-error messages built from the table of code texts, the default hook, and the filling
// of the fixed texts (engine_errors.h).
#include "dbf/base/engine_errors.h"

namespace {

// Turns numbered engine errors into message text and throws them, with a replaceable function
// pointer in between. reportEngineError calls whatever EngineErrorHook holds; by default that is
// RaiseEngineError, which builds the message and throws EDozidorError, so the code is returned
// only when a replaced hook comes back. Codes found in the table get its wording, others a generic
// one. formatEngineText works apart from this and fills the placeholders of fixed texts.
struct CodeText {
    std::int32_t code;
    std::string_view text;
};

constexpr CodeText codeTexts[] = {
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {12, "Invalid file access code"},
    {15, "Invalid drive number"},
    {32, "File access denied"},
    {33, "Record locked by another user"},
    {100, "Disk read error"},
    {101, "Disk write error"},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Invalid numeric format"},
    {150, "Disk is write-protected"},
    {152, "Drive not ready"},
    {162, "Hardware failure"},
    {183, "File already exists"},
    {1001, "dBase DBF file header invalid"},
    {1002, "dBase record request beyond EOF"},
    {1003, "dBase field name is invalid"},
    {1004, "dBase field is of incorrect type"},
    {1005, "dBase memo record has format error"},
    {1006, "Formula expression cannot be translated"},
    {1011, "Number too large to fit in field"},
};

std::string engineErrorMessage(std::int32_t code, std::int32_t subcode, const std::string& information) {
    // A listed code drops the subcode: code 2 with "a.dbf" gives "File not found - a.dbf". Empty
    // information still leaves the trailing " - ".
    for (const CodeText& entry : codeTexts) {
        if (entry.code == code) {
            std::string message(entry.text);
            message += " - ";
            message += information;
            return message;
        }
    }
    std::string message = "Dozidor Error " + std::to_string(code);
    // The name before "::" is looked up among namespaces and types only, so the parameter does not
    // hide the namespace. Code 2112, subcode 1101 and "a.mdx" give "Dozidor Error 2112, SubCode
    // 1101.", a carriage return, then " a.mdx>1101".
    if (subcode != subcode::none) {
        message += ", SubCode " + std::to_string(subcode);
    }
    message += ".\r";
    if (!information.empty()) {
        message += " " + information + ">" + std::to_string(subcode);
    }
    return message;
}

}  // namespace

void RaiseEngineError(std::int32_t code, std::int32_t subcode, const std::string& information) {
    throw EDozidorError(engineErrorMessage(code, subcode, information));
}

EngineErrorProc EngineErrorHook = RaiseEngineError;

std::int32_t reportEngineError(std::int32_t code, std::int32_t subcode, const std::string& information) {
    EngineErrorHook(code, subcode, information);
    return code;
}

std::string formatEngineText(std::string_view pattern, std::initializer_list<std::string_view> arguments) {
    std::string text;
    auto next = arguments.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // A "%" before any other character, or at the very end, is copied as it stands.
        const bool placeholder =
            pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == 's' || pattern[i + 1] == 'd');
        if (!placeholder) {
            text += pattern[i];
            continue;
        }
        if (next == arguments.end()) {
            throw std::invalid_argument("formatEngineText: too few arguments for " + std::string(pattern));
        }
        // The argument is appended without being scanned, so a "%s" inside a file name stays
        // literal.
        text += *next++;
        ++i;
    }
    if (next != arguments.end()) {
        throw std::invalid_argument("formatEngineText: too many arguments for " + std::string(pattern));
    }
    return text;
}
