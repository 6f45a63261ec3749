#pragma once
// DZO_DiskFile: the base of every file the engine opens (tables, memos, indexes): positioned reads
// and writes, size, flush, truncate, rename, create, and byte-range locks with nesting, every failure
// a numbered engine error. Within the process each path is opened once: further objects for the
// same path share the first one's handle and critical section, and the last one to close closes it.
//
// On this platform a handle is a POSIX descriptor (platform::DiskFile): exclusive openers and any
// other opener exclude each other through flock, byte ranges are open-file-description locks with
// 32-bit unsigned offsets, and file names pass through the case-blind resolver, so FileName holds
// the spelling found on disk rather than an upper-cased one.

#include "platform/disk_file.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

// The first value of a StatusUpdate: start (then the operation and its total), the operation's own
// code for each step (then the count), or end (then the count or 0).
namespace status_report {
inline constexpr std::int32_t start = -1;
inline constexpr std::int32_t end = 0;
}  // namespace status_report

class DZO_DiskFile {
public:
    // The whole-file region of LockAll and HasSoleAccess.
    static constexpr std::uint32_t wholeFileLength = 2147483647;

    // Takes the full path of the name; opens nothing.
    DZO_DiskFile(std::string_view name, bool readWrite, bool shared);
    virtual ~DZO_DiskFile();
    DZO_DiskFile(const DZO_DiskFile&) = delete;
    DZO_DiskFile& operator=(const DZO_DiskFile&) = delete;

    virtual void CloseFile();
    virtual void RaiseError(std::int32_t code, std::int32_t subcode, const std::string& information);
    virtual std::int32_t FileSize();
    virtual void FlushFile();
    virtual bool LockAll();
    // Never raises: false with the code in LastError (33 while this object holds another region).
    virtual bool LockRegion(std::uint32_t start, std::uint32_t length);
    // Returns the bytes read; fewer than asked is no error but leaves LastError 221.
    virtual std::int32_t ReadAt(std::int32_t position, void* buffer, std::int32_t count);
    // Never replaces an existing file; returns whether the file was moved.
    virtual bool RenameFile(std::string_view newName);
    virtual void OpenFile();
    // Creates or empties the file and opens it; refused while anyone else has it open.
    virtual void CreateNew();
    // The open replacement's file was put in place of this one's: this object and every other of the
    // process that shares its handle go on with the replacement's handle, which never leaves the
    // process, so no other program gets at the file in between. The replacement is left closed.
    void TakeReplacement(DZO_DiskFile& replacement);
    // Progress reports of long operations; tables pass them on.
    virtual void StatusUpdate(std::int32_t, std::int32_t, std::int32_t) {}
    virtual void Truncate(std::int32_t size);
    virtual bool UnlockRegion();
    // Writes all bytes or raises; returns the bytes written.
    virtual std::int32_t WriteAt(std::int32_t position, const void* buffer, std::int32_t count);

    // Nothing for code 0; else LastError := code and RaiseError (code, subcode, FileName).
    void CheckError(std::int32_t code, std::int32_t subcode);
    // Not shared, or holding the whole-file region.
    bool HasSoleAccess() const;

    std::shared_ptr<std::mutex> FileLock;        // shared by the objects of one path
    std::shared_ptr<platform::DiskFile> Handle;  // none when not open
    std::int32_t LastError = 0;
    bool ExistedAtCreate = false;
    std::string FileName;
    std::int32_t FilePosition = 0;
    bool Shared;
    bool ReadWrite;
    std::int32_t BytesDone = 0;
    std::int32_t LockCount = 0;
    std::uint32_t LockStart = 0;
    std::uint32_t LockLength = 0;
    bool Dirty = false;
    bool Closed = true;
};

// A name with two consecutive backslashes, or whose first colon stands after its second character,
// unchanged; any other name as a full path against the current folder, with "." and ".." taken out.
std::string ExpandFilePath(std::string_view name);
