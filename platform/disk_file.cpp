// Implements disk_file.h: share modes as flock locks, reads and writes with pread and pwrite.
#include "platform/disk_file.h"

#include "platform/file_error_code.h"
#include "platform/write_fault.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

// Opens, reads, writes, locks, renames and removes files through POSIX calls and turns each errno
// into a file error code. Opening takes a flock on the descriptor that lasts until the DiskFile
// closes it, and createEmptyFile and renameNoReplace take the same lock exclusively for a moment
// to find out whether anyone has the file open. Reads and writes carry their own position, so no
// file offset is shared between calls. When write_fault is armed, the changing operations also
// report their steps to it.
int flockNoWait(int fd, int operation) {
    while (::flock(fd, operation | LOCK_NB) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

}  // namespace

std::int32_t DiskFile::open(const std::string& path, bool readWrite, bool shared, std::unique_ptr<DiskFile>& file) {
    const int fd = ::open(path.c_str(), (readWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    // errno is turned into a code before any further call can overwrite it.
    if (fd < 0) return pathErrorCode(errno, path);
    struct stat st;
    // Opening a directory for reading succeeds, so it has to be refused here; for writing, open
    // itself fails with EISDIR, which gives the same code.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return file_error::accessDenied;
    }
    // LOCK_NB makes a conflicting hold fail at once with EWOULDBLOCK, which becomes
    // shareViolation, instead of waiting for the other opener.
    if (const int err = flockNoWait(fd, shared ? LOCK_SH : LOCK_EX); err != 0) {
        ::close(fd);
        return fileErrorCode(err);
    }
    // From here the DiskFile owns the descriptor; on every earlier return file is left untouched.
    file.reset(new DiskFile(fd, readWrite));
    return file_error::none;
}

// Closing the descriptor also gives up its flock, which lets other openers in.
DiskFile::~DiskFile() { ::close(fd_); }

std::int32_t DiskFile::readAt(std::uint64_t position, void* buffer, std::size_t count, std::size_t& done) {
    done = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (done < count) {
        const ssize_t n = ::pread(fd_, bytes + done, count - done, static_cast<off_t>(position + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return fileErrorCode(errno);
        }
        // End of file is no error, so callers must compare done with count. Reading 100 bytes at
        // position 50 of a 120-byte file gets 70, then 0, and returns none with done at 70.
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return file_error::none;
}

std::int32_t DiskFile::writeAt(std::uint64_t position, const void* buffer, std::size_t count, std::size_t& done) {
    done = 0;
    if (write_fault::armed()) {
        if (const int err = write_fault::beforeWrite(fd_, writable_, position, count); err != 0) {
            return fileErrorCode(err);
        }
    }
    if (!writable_) return file_error::accessDenied;
    const auto* bytes = static_cast<const char*>(buffer);
    while (done < count) {
        // A write may be cut short, so the loop goes on behind what was accepted: if 60 of 100
        // bytes went out, the next call writes 40 at position + 60.
        const ssize_t n = ::pwrite(fd_, bytes + done, count - done, static_cast<off_t>(position + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return fileErrorCode(errno);
        }
        // A write that moves nothing would repeat forever; the device has no room.
        if (n == 0) return file_error::diskFull;
        done += static_cast<std::size_t>(n);
    }
    return file_error::none;
}

std::int32_t DiskFile::size(std::uint64_t& bytes) {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return fileErrorCode(errno);
    bytes = static_cast<std::uint64_t>(st.st_size);
    return file_error::none;
}

std::int32_t DiskFile::flush() {
    // EINVAL means the descriptor does not support syncing, which counts as success.
    if (::fdatasync(fd_) != 0 && errno != EINVAL) return fileErrorCode(errno);
    if (write_fault::armed()) write_fault::flushed(fd_);
    return file_error::none;
}

std::int32_t DiskFile::truncate(std::uint64_t size) {
    if (!writable_) return file_error::accessDenied;
    if (write_fault::armed()) write_fault::beforeTruncate(fd_, size);
    // A size beyond the present end extends the file with zero bytes.
    while (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
        if (errno != EINTR) return fileErrorCode(errno);
    }
    return file_error::none;
}

std::int32_t DiskFile::holdAlone() {
    const int err = flockNoWait(fd_, LOCK_EX);
    // A refused conversion has dropped the shared hold; other shared openers keep it available.
    if (err != 0) (void)flockNoWait(fd_, LOCK_SH);
    // err still holds the result of the exclusive attempt, so taking the shared hold back does not
    // hide the refusal; 0 maps to none.
    return fileErrorCode(err);
}

std::int32_t DiskFile::shareAgain() { return fileErrorCode(flockNoWait(fd_, LOCK_SH)); }

std::int32_t DiskFile::lockRegion(const void* holder, std::uint32_t start, std::uint32_t length) {
    return locks_.lock(fd_, writable_, holder, start, length);
}

std::int32_t DiskFile::unlockRegion(const void* holder, std::uint32_t start, std::uint32_t length) {
    return locks_.unlock(fd_, holder, start, length);
}

std::int32_t createEmptyFile(const std::string& path) {
    const bool faultArmed = write_fault::armed();
    // Must be asked before the open, because O_CREAT would make the file exist either way.
    const bool existed = faultArmed && fileExists(path);
    // Never O_TRUNC: the file may be open elsewhere, which only the lock below can tell.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return pathErrorCode(errno, path);
    if (faultArmed && !existed) write_fault::created(path);
    std::int32_t code = fileErrorCode(flockNoWait(fd, LOCK_EX));
    if (code == file_error::none && faultArmed) write_fault::beforeTruncate(fd, 0);
    // Emptying happens only under the exclusive lock; after a refusal code is no longer none and
    // the bytes stay.
    if (code == file_error::none && ::ftruncate(fd, 0) != 0) code = fileErrorCode(errno);
    ::close(fd);
    return code;
}

std::int32_t renameNoReplace(const std::string& from, const std::string& to) {
    // As on the original platform, a file that someone has open stays where it is.
    if (write_fault::armed()) write_fault::beforeFolderChange();
    const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return pathErrorCode(errno, from);
    // flock belongs to each separate open, so a hold within this same process is noticed too. The
    // lock is kept until the close, past the rename.
    std::int32_t code = fileErrorCode(flockNoWait(fd, LOCK_EX));
    // A file moved to its own name stays as it is; that is no clash with an existing file.
    if (code == file_error::none && from != to &&
        ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        // The source was opened above, so ENOENT here usually concerns the target's folder, hence
        // the code is worked out from to.
        code = pathErrorCode(errno, to);
    } else if (code == file_error::none && from != to && write_fault::armed()) {
        write_fault::renamed(from, to);
    }
    ::close(fd);
    return code;
}

Replacement replaceFile(const std::string& from, const std::string& to) {
    struct stat replaced;
    // The permissions are set before the rename, so the new file never stands under the name to
    // with different ones. The mask drops the file type bits from st_mode. When to does not exist,
    // from keeps its own mode.
    if (::stat(to.c_str(), &replaced) == 0 && ::chmod(from.c_str(), replaced.st_mode & 07777) != 0) {
        return {false, pathErrorCode(errno, from)};
    }
    if (write_fault::armed()) {
        write_fault::beforeFolderChange();
        write_fault::beforeRemoval(to);
    }
    if (::rename(from.c_str(), to.c_str()) != 0) return {false, pathErrorCode(errno, to)};
    if (write_fault::armed()) write_fault::renamed(from, to);
    return {true, flushFolderOf(to)};
}

std::int32_t flushFolderOf(const std::string& path) {
    const int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fileErrorCode(errno);
    // A file system that cannot sync a directory answers EINVAL, taken as success.
    const std::int32_t code = ::fsync(fd) == 0 || errno == EINVAL ? file_error::none : fileErrorCode(errno);
    ::close(fd);
    if (code == file_error::none && write_fault::armed()) write_fault::folderFlushed(path);
    return code;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // "data/a.db" gives "data", "/a.db" gives "/" and "a.db" gives ".".
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::int32_t removeFile(const std::string& path) {
    const bool faultArmed = write_fault::armed();
    if (faultArmed) {
        write_fault::beforeFolderChange();
        write_fault::beforeRemoval(path);
    }
    if (::unlink(path.c_str()) == 0) {
        if (faultArmed) write_fault::removed(path);
        return file_error::none;
    }
    return errno == ENOENT ? file_error::none : fileErrorCode(errno);
}

bool fileExists(const std::string& path) {
    struct stat st;
    // True for a directory as well; any failure of stat, not just a missing file, gives false.
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace platform
