// Implements temporary_settings.h with mkstemp.
#include "tests/support/temporary_settings.h"

#include "tests/support/file_contents.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace testing_support {

// Reserves a unique file name with mkstemp, then works by path alone: with() replaces the contents
// and opens them as settings, contents() reads them back.
TemporarySettings::TemporarySettings() {
    std::string pattern = (std::filesystem::temp_directory_path() / "varnex-settings-XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw std::runtime_error("cannot make a temporary settings file");
    ::close(fd);
    path_ = pattern;
}

TemporarySettings::~TemporarySettings() { std::filesystem::remove(path_); }

platform::IniFile TemporarySettings::with(const std::string& text) const {
    // The unnamed stream closes at the end of this statement, so the text is in the file before
    // IniFile opens it.
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << text;
    return platform::IniFile(path_);
}

std::string TemporarySettings::contents() const { return fileContents(path_); }

}  // namespace testing_support
