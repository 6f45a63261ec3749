// Implements file_error_code.h: the table from errno values to file error codes.
#include "platform/file_error_code.h"

#include <sys/stat.h>

#include <cerrno>

namespace platform {

// Translates errno values into the platform's file error codes, with generalFailure for whatever
// the table does not list. pathErrorCode builds on it and looks at the file system again only for
// ENOENT, to tell a missing file from a missing folder.
std::int32_t fileErrorCode(int err) {
    switch (err) {
        case 0: return file_error::none;
        case ENOENT: return file_error::fileNotFound;
        case ENOTDIR: return file_error::pathNotFound;
        case EMFILE:
        case ENFILE: return file_error::tooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EISDIR: return file_error::accessDenied;
        case EBADF: return file_error::invalidHandle;
        case ENOMEM: return file_error::notEnoughMemory;
        case EXDEV: return file_error::notSameDevice;
        case EROFS: return file_error::writeProtect;
        // The errno of a flock refused under LOCK_NB, so a file held by another opener comes out
        // as shareViolation.
        case EWOULDBLOCK:
        case ETXTBSY: return file_error::shareViolation;
        case EINVAL: return file_error::invalidParameter;
        case ENOSPC:
        case EDQUOT: return file_error::diskFull;
        case ENOTEMPTY: return file_error::directoryNotEmpty;
        case EEXIST: return file_error::alreadyExists;
        case ENAMETOOLONG: return file_error::nameTooLong;
        case EFBIG: return file_error::fileTooLarge;
        case EIO: return file_error::ioDevice;
        default: return file_error::generalFailure;
    }
}

std::int32_t pathErrorCode(int err, const std::string& path) {
    if (err != ENOENT) return fileErrorCode(err);
    const std::string::size_type slash = path.find_last_of('/');
    // A bare name or one directly under the root has no folder that could be missing.
    if (slash == std::string::npos || slash == 0) return file_error::fileNotFound;
    struct stat st;
    const std::string folder = path.substr(0, slash);
    // For "/data/x/a.db", an absent "/data/x" gives pathNotFound; if it exists, fileNotFound.
    return ::stat(folder.c_str(), &st) == 0 ? file_error::fileNotFound : file_error::pathNotFound;
}

}  // namespace platform
