// Implements single_instance_guard.h.
#include "platform/single_instance_guard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace platform {

namespace {
// Takes a lock file by name when the guard is made and keeps its descriptor open for as long as
// the guard lives.
std::string lockFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) return runtime;
    return std::filesystem::temp_directory_path().string();
}
}  // namespace

SingleInstanceGuard::SingleInstanceGuard(const std::string& name) {
    const std::string path = lockFolder() + "/" + name + ".lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    // The lock belongs to this one opening of the file, so a second guard in the same process is
    // refused too.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

SingleInstanceGuard::~SingleInstanceGuard() {
    // Closing drops the lock; the file itself stays on disk.
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace platform
