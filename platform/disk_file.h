#pragma once
// One open file of the process with the share modes and byte-range locks the engine's files are
// built on: POSIX descriptors in place of the original platform's file handles, every failure given
// as that platform's error code (platform/file_error_code.h), 0 for success.

#include "platform/byte_range_lock.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class DiskFile {
public:
    // Opens an existing file for reading, or for reading and writing. A shared opener admits other
    // shared openers; an exclusive one admits nobody else, in this process or another (flock), and
    // a refusal either way is shareViolation.
    static std::int32_t open(const std::string& path, bool readWrite, bool shared, std::unique_ptr<DiskFile>& file);

    ~DiskFile();
    DiskFile(const DiskFile&) = delete;
    DiskFile& operator=(const DiskFile&) = delete;

    // Reads until count bytes have come or the file ends; done says how many came.
    std::int32_t readAt(std::uint64_t position, void* buffer, std::size_t count, std::size_t& done);
    // Writes all count bytes or fails; done says how many reached the file. A file opened for
    // reading only refuses writes and truncation with accessDenied.
    std::int32_t writeAt(std::uint64_t position, const void* buffer, std::size_t count, std::size_t& done);
    std::int32_t size(std::uint64_t& bytes);
    std::int32_t flush();
    std::int32_t truncate(std::uint64_t size);

    // A shared opener's hold becomes exclusive at once, or shareViolation while any other opener
    // has the file open; then the shared hold stays. shareAgain turns an exclusive hold shared.
    std::int32_t holdAlone();
    std::int32_t shareAgain();

    // Byte-range locks, see ByteRangeLocks; the holder is the engine object that asks.
    std::int32_t lockRegion(const void* holder, std::uint32_t start, std::uint32_t length);
    std::int32_t unlockRegion(const void* holder, std::uint32_t start, std::uint32_t length);

private:
    DiskFile(int fd, bool writable) : fd_(fd), writable_(writable) {}

    int fd_;
    bool writable_;
    ByteRangeLocks locks_;
};

// Creates the file, or empties it when it exists, unless another opener (of this process or
// another) has it open: then shareViolation, and the file keeps its bytes.
std::int32_t createEmptyFile(const std::string& path);

// Moves a file to a new name; an existing file of that name is never replaced (alreadyExists), and
// a file that another opener has open is not moved (shareViolation). Moving
// it to its own name succeeds and changes nothing.
std::int32_t renameNoReplace(const std::string& from, const std::string& to);

// What replaceFile did: whether the file was moved into place, and the code of what failed (0 for
// nothing). A file whose move could not be made to last (the folder's flush failed) is in place
// all the same: moved, with the flush's code.
struct Replacement {
    bool moved = false;
    std::int32_t code = 0;
};

// Puts the file from in place of the file to in one step, replacing it, with the replaced file's
// permissions, and makes the change last through a power cut. For the engine's pack and password
// change of an exclusive table, which replace files on purpose; every other move is renameNoReplace.
// Handles open on either file stay open: one on from reads and writes the file now named to.
Replacement replaceFile(const std::string& from, const std::string& to);

// Flushes the folder that holds the file: a new name, a rename or a removal in it lasts through a
// power cut from then on.
std::int32_t flushFolderOf(const std::string& path);
// The folder that holds the file, "." for a bare name.
std::string folderOf(const std::string& path);

// Removes a file; a missing one is no error.
std::int32_t removeFile(const std::string& path);

bool fileExists(const std::string& path);

}  // namespace platform
