// Implements folders.h; the program's own file comes from /proc/self/exe.
#include "platform/folders.h"

#include "platform/io_error.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace platform {

// Asks the system where the running executable is and reads or changes the working folder, which
// belongs to the whole process, so a change affects relative paths in every thread.
std::string programFilePath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

// "/opt/app/run" gives "/opt/app".
std::string programFolder() { return std::filesystem::path(programFilePath()).parent_path().string(); }

std::string currentFolder() { return std::filesystem::current_path().string(); }

void changeCurrentFolder(const std::string& folder) {
    if (::chdir(folder.c_str()) != 0)
        throw InOutError("Cannot change to folder " + folder + ": " + std::strerror(errno));
}

}  // namespace platform
