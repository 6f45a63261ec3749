// Implements ini_file.h: the file kept as lines, how sections and keys are found among them, and
// the replacement of the whole file on each write.
#include "platform/ini_file.h"

#include "platform/codepage.h"
#include "platform/io_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <utility>

namespace platform {

namespace {

constexpr const char* blanks = " \t";

std::string trim(const std::string& s) {
    const size_t first = s.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// Case-blind comparison: Cyrillic folds through the 1251 case table, anything else by its ASCII case.
std::string fold(const std::string& s) {
    // The round trip tells whether every character exists in code page 1251; if one does not, the
    // conversion would lose it and different names could look equal.
    const std::string ansi = utf8ToCp1251(s);
    if (cp1251ToUtf8(ansi) == s) return cp1251LowerText(ansi);
    std::string out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

std::vector<std::string> load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
    const std::string text = isValidUtf8(bytes) ? bytes : cp1251ToUtf8(bytes);

    std::vector<std::string> lines;
    std::istringstream split(text);
    for (std::string line; std::getline(split, line);) lines.push_back(std::move(line));
    return lines;
}

// The lines without the carriage return of a CR LF ending, as they are read; the loaded lines keep
// it, so that a write leaves every other line as it was.
std::vector<std::string> withoutCarriageReturns(std::vector<std::string> lines) {
    for (std::string& line : lines) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
    }
    return lines;
}

bool endsInCarriageReturn(const std::string& line) { return !line.empty() && line.back() == '\r'; }

void save(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";

    // The temporary file sits beside the target because rename cannot cross file systems. mkostemp
    // replaces the X's in this string, so temp then holds the real name.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) throw InOutError("Cannot write " + path + ": " + std::strerror(errno));
    // mkostemp creates the file for its owner only, and the rename would pass that on. The old
    // file's mode is copied instead, or 0644 used for a new file.
    struct stat original {};
    ::fchmod(fd, ::stat(path.c_str(), &original) == 0 ? original.st_mode & 07777 : 0644);
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // On disk before the rename, so a power cut leaves the old file or the new one, never an empty one.
    ok = ok && ::fsync(fd) == 0;
    // close stands first so that it runs even after a failed write, and its own failure counts
    // too.
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        // Saved before unlink, which may overwrite errno.
        const int error = errno;
        ::unlink(temp.c_str());
        throw InOutError("Cannot write " + path + ": " + std::strerror(error));
    }
}

// "[name]" on a line of its own, blanks around it allowed.
std::optional<std::string> sectionName(const std::string& line) {
    const std::string t = trim(line);
    if (t.size() < 2 || t.front() != '[') return std::nullopt;
    // The first "]" ends the name and the rest of the line is ignored, so "[ Main ] x" names
    // "Main".
    const size_t close = t.find(']');
    if (close == std::string::npos) return std::nullopt;
    return trim(t.substr(1, close - 1));
}

std::optional<std::string> keyName(const std::string& line) {
    const std::string t = trim(line);
    if (t.empty() || t.front() == ';') return std::nullopt;
    // The first "=" divides the line, so "a=b=c" is key "a" with value "b=c".
    const size_t eq = t.find('=');
    if (eq == std::string::npos) return std::nullopt;
    return trim(t.substr(0, eq));
}

// Where a section starts and ends, and where a key of it stands.
struct Place {
    std::optional<size_t> header;
    size_t insertAt = 0;  // after the section's last key
    std::optional<size_t> keyLine;
};

Place find(const std::vector<std::string>& lines, const std::string& section, const std::string& key) {
    Place place;
    // Blanks around the names count no more than in the file, where a write leaves none.
    const std::string wantedSection = fold(trim(section));
    const std::string wantedKey = fold(trim(key));
    for (size_t i = 0; i < lines.size(); ++i) {
        if (const auto name = sectionName(lines[i])) {
            if (place.header) break;
            if (fold(*name) == wantedSection) {
                place.header = i;
                place.insertAt = i + 1;
            }
            continue;
        }
        if (!place.header) continue;
        if (const auto name = keyName(lines[i])) {
            place.insertAt = i + 1;
            if (fold(*name) == wantedKey) {
                place.keyLine = i;
                break;
            }
        }
    }
    return place;
}

std::string quoteIfNeeded(const std::string& value) {
    if (value.empty()) return value;
    const bool blankAtEdge = std::strchr(blanks, value.front()) || std::strchr(blanks, value.back());
    const bool quoted =
        value.size() >= 2 && value.front() == value.back() && (value.front() == '"' || value.front() == '\'');
    return blankAtEdge || quoted ? '"' + value + '"' : value;
}

std::string unquote(const std::string& raw) {
    std::string value = trim(raw);
    // One matching pair is removed, after the outer blanks; blanks inside the quotes stay.
    if (value.size() >= 2 && value.front() == value.back() && (value.front() == '"' || value.front() == '\''))
        value = value.substr(1, value.size() - 2);
    return value;
}

// Decimal, or hexadecimal after "$" or "0x"; anything else, or a number beyond 32 bits, is not one.
std::optional<std::int32_t> parseInteger(const std::string& text) {
    std::string_view s = text;
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (s.starts_with("$")) {
        base = 16;
        s.remove_prefix(1);
    } else if (s.starts_with("0x") || s.starts_with("0X")) {
        base = 16;
        s.remove_prefix(2);
    }
    // from_chars takes a sign of its own, which would let "--5" or "$-5" pass for numbers.
    if (s.empty() || s.front() == '-') return std::nullopt;
    std::int64_t magnitude = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
    if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
    if (base == 16 && magnitude <= 0xFFFFFFFFLL)
        magnitude = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)), lines_(withoutCarriageReturns(load(path_))) {}

std::string IniFile::readString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const {
    const Place place = find(lines_, section, key);
    if (!place.keyLine) return defaultValue;
    const std::string& line = lines_[*place.keyLine];
    return unquote(line.substr(line.find('=') + 1));
}

std::int32_t IniFile::readInteger(const std::string& section, const std::string& key, std::int32_t defaultValue) const {
    // An empty string is not a number, so a missing key and an empty value both end in the
    // default.
    return parseInteger(readString(section, key, "")).value_or(defaultValue);
}

bool IniFile::readBool(const std::string& section, const std::string& key, bool defaultValue) const {
    // Text such as "true" is no integer and gives the default, not true.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

std::vector<std::pair<std::string, std::string>> IniFile::readSection(const std::string& section) const {
    std::vector<std::pair<std::string, std::string>> entries;
    const Place place = find(lines_, section, "");
    if (!place.header) return entries;
    for (size_t i = *place.header + 1; i < lines_.size() && !sectionName(lines_[i]); ++i)
        if (const auto name = keyName(lines_[i]))
            entries.emplace_back(*name, unquote(lines_[i].substr(lines_[i].find('=') + 1)));
    return entries;
}

void IniFile::writeString(const std::string& section, const std::string& key, const std::string& value) {
    std::vector<std::string> lines = load(path_);
    const Place place = find(withoutCarriageReturns(lines), section, key);
    const std::string quoted = quoteIfNeeded(value);
    // A changed or new line ends as the line it replaces or follows.
    const auto ending = [&](std::size_t line) {
        return line < lines.size() && endsInCarriageReturn(lines[line]) ? "\r" : "";
    };
    if (place.keyLine) {
        std::string& line = lines[*place.keyLine];
        line = line.substr(0, line.find('=') + 1) + quoted + ending(*place.keyLine);
    } else if (place.header) {
        const std::string line = trim(key) + "=" + quoted + ending(place.insertAt - 1);
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(place.insertAt), line);
    } else {
        const std::string end = lines.empty() ? "" : ending(lines.size() - 1);
        lines.push_back("[" + trim(section) + "]" + end);
        lines.push_back(trim(key) + "=" + quoted + end);
    }
    save(path_, lines);
    lines_ = withoutCarriageReturns(std::move(lines));
}

void IniFile::writeInteger(const std::string& section, const std::string& key, std::int32_t value) {
    writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(const std::string& section, const std::string& key, bool value) {
    writeString(section, key, value ? "1" : "0");
}

}  // namespace platform
