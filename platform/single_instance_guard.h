#pragma once
// Refuses a second copy of a program: an exclusive flock on "<name>.lock" in $XDG_RUNTIME_DIR (or
// the temporary folder). The kernel releases it when the owner ends, however it ends.

#include <string>

namespace platform {

class SingleInstanceGuard {
public:
    explicit SingleInstanceGuard(const std::string& name);
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // False when another process (or another guard of this one) holds the name, or the lock file
    // could not be opened.
    bool owned() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace platform
