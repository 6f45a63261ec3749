#pragma once
// The program's own file and folder, and the working folder.

#include <string>

namespace platform {

std::string programFilePath();  // full path of the running executable
std::string programFolder();    // its folder, without a trailing "/"
std::string currentFolder();

// Raises InOutError when the folder cannot be made current.
void changeCurrentFolder(const std::string& folder);

}  // namespace platform
