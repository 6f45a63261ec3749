#pragma once
// TMIniFile is the settings file of the programs: an INI file in the current folder, created when
// absent. Each object serves one load or save.

#include "platform/ini_file.h"

#include <string>

class TMIniFile : public platform::IniFile {
public:
    // fileName is relative to the current folder; a file that is absent is created holding one blank
    // line. Raises platform::InOutError when it cannot be created.
    explicit TMIniFile(const std::string& fileName);
};
