#pragma once
// A settings file of a test's own in the temporary folder, removed when the object goes.

#include "platform/ini_file.h"

#include <string>

namespace testing_support {

class TemporarySettings {
public:
    TemporarySettings();
    ~TemporarySettings();
    TemporarySettings(const TemporarySettings&) = delete;
    TemporarySettings& operator=(const TemporarySettings&) = delete;

    const std::string& path() const { return path_; }
    // Writes the text as the whole file and opens it.
    platform::IniFile with(const std::string& text) const;
    std::string contents() const;

private:
    std::string path_;
};

}  // namespace testing_support
