// The engine's file-name and fixed-text helpers (text_helpers.h). Case-blind comparison folds ASCII
// letters only.
#include "dbf/base/text_helpers.h"

#include "platform/codepage.h"

namespace {

// Takes paths apart, adds default extensions, pads and trims text, and compares zero-terminated
// strings. The extension helpers look for the name behind slashes only, while
// FileNameWithoutFolder and FolderOfPath also cut at a colon; these two split a path into parts
// that join back to the whole. Returned views point into the caller's text and must not outlive
// it.
std::string_view fileNamePart(std::string_view path) {
    const std::size_t separator = path.find_last_of("/\\");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

unsigned char asciiUpper(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }

template <typename Fold>
int compareZeroTerminated(const char* a, const char* b, Fold fold) {
    // Read as unsigned, so bytes above 127 order after ASCII even where char is signed.
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    // Testing only x for zero is enough: if b ends first, its zero differs from the folded byte of
    // a and stops the loop.
    while (*x != 0 && fold(*x) == fold(*y)) {
        ++x;
        ++y;
    }
    return static_cast<int>(fold(*x)) - static_cast<int>(fold(*y));
}

}  // namespace

std::string AddDefaultExt(std::string_view name, std::string_view extension) {
    std::string result(name);
    // The dot is sought in the name part alone: "a.b/c" gets the extension, while "c." counts as
    // having one.
    if (fileNamePart(name).find('.') == std::string_view::npos) {
        result += extension;
    }
    return result;
}

std::string FileBaseName(std::string_view path) {
    const std::string_view name = fileNamePart(path);
    // Only the last extension goes: "a.b.c" gives "a.b". Without a dot, rfind gives npos and
    // substr keeps the whole name.
    return std::string(name.substr(0, name.rfind('.')));
}

void PadPChar(std::string& text, char character, std::size_t n) {
    if (text.size() < n) {
        text.append(n - text.size(), character);
    }
}

void TrimPChar(std::string& text) { text.erase(TrimmedPChar(text).size()); }

std::string_view TrimmedPChar(std::string_view text) {
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

void UpperPChar(char* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        // Exactly n bytes are folded in place; a zero byte does not end the run.
        bytes[i] = static_cast<char>(platform::cp1251Upper(static_cast<unsigned char>(bytes[i])));
    }
}

int ComparePChar(const char* a, const char* b) {
    return compareZeroTerminated(a, b, [](unsigned char c) { return c; });
}

int ComparePCharNoCase(const char* a, const char* b) { return compareZeroTerminated(a, b, asciiUpper); }

std::string_view FileNameWithoutFolder(std::string_view path) {
    const std::size_t cut = path.find_last_of("\\:/");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string_view FolderOfPath(std::string_view path) {
    const std::size_t cut = path.find_last_of("\\:/");
    // The separator stays with the folder: "C:f" gives "C:", and a bare name gives an empty view.
    return cut == std::string_view::npos ? std::string_view() : path.substr(0, cut + 1);
}
