// Implements byte_range_lock.h on open-file-description locks (F_OFD_SETLK), after checking the
// regions held through this process.
#include "platform/byte_range_lock.h"

#include "platform/file_error_code.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

namespace platform {
namespace {

int setLock(int fd, short type, std::uint64_t start, std::uint64_t length) {
    struct flock request {};
    request.l_type = type;
    request.l_whence = SEEK_SET;
    request.l_start = static_cast<off_t>(start);
    request.l_len = static_cast<off_t>(length);
    request.l_pid = 0;  // required by open-file-description locks
    // The request does not wait for a lock; only an interruption by a signal is tried again.
    while (::fcntl(fd, F_OFD_SETLK, &request) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

}  // namespace

std::int32_t ByteRangeLocks::lock(int fd, bool writable, const void* holder, std::uint32_t start,
                                  std::uint32_t length) {
    const Region region{holder, start, std::uint64_t(start) + length};
    std::lock_guard<std::mutex> guard(mutex_);
    // An empty region has no byte to share with another.
    for (const Region& held : regions_) {
        if (held.start < held.end && region.start < region.end && held.start < region.end && region.start < held.end) {
            return file_error::lockViolation;
        }
    }
    if (length != 0) {
        const int err = setLock(fd, writable ? F_WRLCK : F_RDLCK, start, length);
        if (err == EAGAIN || err == EACCES) return file_error::lockViolation;
        if (err != 0) return fileErrorCode(err);
    }
    regions_.push_back(region);
    return file_error::none;
}

std::int32_t ByteRangeLocks::unlock(int fd, const void* holder, std::uint32_t start, std::uint32_t length) {
    const std::uint64_t end = std::uint64_t(start) + length;
    std::lock_guard<std::mutex> guard(mutex_);
    const auto held = std::find_if(regions_.begin(), regions_.end(), [&](const Region& r) {
        return r.holder == holder && r.start == start && r.end == end;
    });
    if (held == regions_.end()) return file_error::notLocked;
    if (length != 0) {
        if (const int err = setLock(fd, F_UNLCK, start, length); err != 0) return fileErrorCode(err);
    }
    regions_.erase(held);
    return file_error::none;
}

}  // namespace platform
