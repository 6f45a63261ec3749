#pragma once
// A settings file of sections and "key=value" lines, with the semantics the programs expect of an
// INI file: sections and keys are found without regard to case; a missing key, or an integer that is
// not a number, yields the caller's default; Booleans are written 1 and 0 and read as an integer
// other than 0.
//
// Several programs share one file, so the object keeps every line it does not know (sections, keys,
// comments, their order), reads the file when it is made (no cache across objects), and on each
// write reads the file again, changes the one line and replaces the file atomically (a temporary
// file in the same folder, then rename). Written as UTF-8; read as UTF-8, or as code page 1251 when
// the file is not valid UTF-8. A value with leading or trailing blanks is written in double quotes,
// which reading removes.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class IniFile {
public:
    explicit IniFile(std::string path);
    virtual ~IniFile() = default;

    const std::string& fileName() const { return path_; }

    std::string readString(const std::string& section, const std::string& key, const std::string& defaultValue) const;
    std::int32_t readInteger(const std::string& section, const std::string& key, std::int32_t defaultValue) const;
    bool readBool(const std::string& section, const std::string& key, bool defaultValue) const;
    // The keys and values of the first section of that name, in file order (repeated keys included).
    std::vector<std::pair<std::string, std::string>> readSection(const std::string& section) const;

    // Raise InOutError when the file cannot be replaced.
    void writeString(const std::string& section, const std::string& key, const std::string& value);
    void writeInteger(const std::string& section, const std::string& key, std::int32_t value);
    void writeBool(const std::string& section, const std::string& key, bool value);

private:
    std::string path_;
    std::vector<std::string> lines_;  // UTF-8, without line ends
};

}  // namespace platform
