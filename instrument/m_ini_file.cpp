// Implements TMIniFile (m_ini_file.h): the file is created, when absent, before the INI file reads it.

#include "instrument/m_ini_file.h"

#include "platform/folders.h"
#include "platform/io_error.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {
std::string createdIfAbsent(const std::string& fileName) {
    const std::string path = platform::currentFolder() + "/" + fileName;
    if (!std::filesystem::exists(path)) {
        std::ofstream out(path, std::ios::binary);
        out << " \n";
        // Flushing also fails on a stream that never opened, so one test covers both opening and
        // writing.
        if (!out.flush()) throw platform::InOutError("Cannot create " + path + ": " + std::strerror(errno));
    }
    return path;
}
}  // namespace

TMIniFile::TMIniFile(const std::string& fileName) : platform::IniFile(createdIfAbsent(fileName)) {}
