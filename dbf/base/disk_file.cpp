// DZO_DiskFile (disk_file.h) over the platform's file handles and byte-range locks. Positions are
// signed 32-bit, so no transfer reaches beyond byte 2^31 - 1.
#include "dbf/base/disk_file.h"

#include "dbf/base/engine_errors.h"
#include "dbf/base/open_file_list.h"
#include "platform/file_error_code.h"
#include "platform/path_resolver.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <vector>

namespace fe = platform::file_error;

namespace {

// Held in 64 bits so that sums of position and count can be compared with it without overflowing.
constexpr std::int64_t largestPosition = std::numeric_limits<std::int32_t>::max();

std::string currentFolder() {
    std::vector<char> buffer(4096);
    // ERANGE means the buffer is too small, so it doubles and tries again. On other failures the
    // root stands in, which keeps the expanded path absolute.
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return "/";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

// The code of a read or write that cannot start, or none.
std::int32_t transferRefusal(bool open, std::int32_t position, std::int32_t count) {
    // The upper limit is not tested here because the callers treat it differently: ReadAt shortens
    // the transfer, WriteAt refuses it.
    if (!open) return fe::invalidHandle;
    if (position < 0 || count < 0) return fe::invalidParameter;
    return fe::none;
}

std::string_view lastComponent(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Works on the text alone, without looking at the disk. A name with a double backslash, or whose
// first colon lies beyond index 1, comes back unchanged; other names become absolute, with empty,
// "." and ".." parts resolved. In folder /data/db, "../x//y.dbf" gives "/data/x/y.dbf".
std::string ExpandFilePath(std::string_view name) {
    const std::size_t colon = name.find(':');
    if (name.find("\\\\") != std::string_view::npos || (colon != std::string_view::npos && colon > 1)) {
        return std::string(name);
    }
    const std::string full =
        !name.empty() && name.front() == '/' ? std::string(name) : currentFolder() + "/" + std::string(name);
    // The parts are views into full, which must stay unchanged until path is built.
    std::vector<std::string_view> parts;
    std::string_view rest = full;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // A ".." at the root has nothing to remove and is dropped.
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string path;
    for (std::string_view part : parts) {
        path += '/';
        path += part;
    }
    return path.empty() ? "/" : path;
}

// Only works out the name and notes whether the file exists at this moment; opening is left to
// OpenFile or CreateNew.
DZO_DiskFile::DZO_DiskFile(std::string_view name, bool readWrite, bool shared)
    : FileName(platform::resolvePath(ExpandFilePath(name))), Shared(shared), ReadWrite(readWrite) {
    ExistedAtCreate = platform::fileExists(FileName);
}

DZO_DiskFile::~DZO_DiskFile() { DZO_DiskFile::CloseFile(); }

// Callers do not count on the hook throwing: each one has a path for the case where this returns.
void DZO_DiskFile::CheckError(std::int32_t code, std::int32_t subcode) {
    if (code == fe::none) return;
    LastError = code;
    RaiseError(code, subcode, FileName);
}

void DZO_DiskFile::RaiseError(std::int32_t code, std::int32_t subcode, const std::string& information) {
    EngineErrorHook(code, subcode, information);
}

// Objects open on the same file share one platform handle and one mutex; position, dirty flag and
// lock count stay with each object. Opening an open object only resets LastError.
void DZO_DiskFile::OpenFile() {
    LastError = 0;
    if (!Closed) return;
    std::int32_t code = fe::none;
    {
        // The list stays locked from the search to the entry, so two threads cannot both miss each
        // other and open the file separately. The block ends before CheckError, so this guard is
        // released before the error hook runs.
        DZobjFileColl& list = OpenFileList();
        std::lock_guard<std::recursive_mutex> guard(list.Section);
        // Someone may have created the file under another spelling since this object was made.
        FileName = platform::resolvePath(FileName);
        if (DZO_DiskFile* other = FindOpenFile(FileName)) {
            // The handle is already open in the other object's sharing mode, so that mode replaces
            // the one this object asked for.
            Handle = other->Handle;
            FileLock = other->FileLock;
            Shared = other->Shared;
        } else {
            std::unique_ptr<platform::DiskFile> file;
            code = platform::DiskFile::open(FileName, ReadWrite, Shared, file);
            if (code == fe::none) {
                Handle = std::move(file);
                FileLock = std::make_shared<std::mutex>();
            }
        }
        if (code == fe::none) {
            FilePosition = 0;
            if (list.FindIndex(this) < 0) list.AddFile(this);
            Closed = false;
        }
    }
    CheckError(code, subcode::open);
}

void DZO_DiskFile::CreateNew() {
    LastError = 0;
    std::int32_t code;
    {
        DZobjFileColl& list = OpenFileList();
        std::lock_guard<std::recursive_mutex> guard(list.Section);
        FileName = platform::resolvePath(FileName);
        // A file that is on the open list is refused before the disk is touched.
        code = FindOpenFile(FileName) ? fe::invalidAccessCode : platform::createEmptyFile(FileName);
    }
    CheckError(code, subcode::create);
    if (code == fe::none) OpenFile();
}

// Moves the objects using this file over to the replacement's handle, without closing and
// reopening them. They keep their existing mutex, so they still exclude one another.
void DZO_DiskFile::TakeReplacement(DZO_DiskFile& replacement) {
    DZobjFileColl& list = OpenFileList();
    std::lock_guard<std::recursive_mutex> guard(list.Section);
    // A copy is needed because the loop can overwrite this object's own Handle, and the later
    // comparisons still need the old value. It also keeps the old handle alive until the function
    // ends.
    const std::shared_ptr<platform::DiskFile> replaced = Handle;
    const std::shared_ptr<platform::DiskFile> fresh = replacement.Handle;
    // The replacement is marked closed by hand, so its later CloseFile returns at once and leaves
    // the handed-over file alone.
    list.RemoveFile(&replacement);
    replacement.Handle.reset();
    replacement.FileLock.reset();
    replacement.FilePosition = 0;
    replacement.Dirty = false;
    replacement.Closed = true;
    for (DZO_DiskFile* each : list) {
        if (each->Handle == replaced) each->Handle = fresh;
    }
    Handle = fresh;
    FilePosition = 0;
}

void DZO_DiskFile::CloseFile() {
    if (Closed) return;
    // This copy keeps the mutex alive until the guard has released it, even if this is the last
    // object using it.
    const std::shared_ptr<std::mutex> section = FileLock;
    {
        // The file mutex is taken before the list mutex. Code that needs both must keep this
        // order, or two threads can block each other.
        std::lock_guard<std::mutex> guard(*section);
        if (LockCount > 0) {
            // Nested locks collapse into one, so a single UnlockRegion reaches the platform lock:
            // a count of 3 becomes 1, then 0.
            LockCount = 1;
            UnlockRegion();
        }
        LastError = 0;
        DZobjFileColl& list = OpenFileList();
        std::lock_guard<std::recursive_mutex> listGuard(list.Section);
        list.RemoveFile(this);
        // What this object wrote is on the disk once it is closed.
        if (Dirty) (void)Handle->flush();
        Dirty = false;
        if (FindOpenFile(FileName) == nullptr) FilePosition = 0;
        // Drops this object's share only; the handle itself goes when its last holder lets go.
        Handle.reset();
        Closed = true;
    }
    FileLock.reset();
}

std::int32_t DZO_DiskFile::ReadAt(std::int32_t position, void* buffer, std::int32_t count) {
    std::size_t done = 0;
    // The handle is tested first, because neither it nor FileLock may be dereferenced on a closed
    // object.
    std::int32_t code = transferRefusal(Handle != nullptr, position, count);
    if (code == fe::none) {
        // No file holds bytes beyond the largest position.
        const auto reachable = static_cast<std::size_t>(std::min<std::int64_t>(count, largestPosition - position));
        // With position 2147483640 and count 100, reachable is 7, so at most 7 bytes are read and
        // the result counts as a short read.
        std::lock_guard<std::mutex> guard(*FileLock);
        code = Handle->readAt(static_cast<std::uint64_t>(position), buffer, reachable, done);
    }
    BytesDone = static_cast<std::int32_t>(done);
    LastError = code;
    if (code != fe::none) {
        CheckError(code, subcode::readAt);
        return BytesDone;
    }
    // The position advances by the count asked for, not by the bytes received, and stops at the
    // largest position.
    FilePosition = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t(position) + count, largestPosition));
    // A short read is not raised through the hook; callers must look at the returned count or
    // LastError.
    if (BytesDone < count) LastError = fe::shortRead;
    return BytesDone;
}

std::int32_t DZO_DiskFile::WriteAt(std::int32_t position, const void* buffer, std::int32_t count) {
    std::size_t done = 0;
    std::int32_t code = transferRefusal(Handle != nullptr, position, count);
    // A write past the limit is refused whole, not shortened: at position 2147483640 a count of 7
    // passes and 8 does not.
    if (code == fe::none && std::int64_t(position) + count > largestPosition) code = fe::fileTooLarge;
    if (code == fe::none) {
        std::lock_guard<std::mutex> guard(*FileLock);
        code = Handle->writeAt(static_cast<std::uint64_t>(position), buffer, static_cast<std::size_t>(count), done);
    }
    BytesDone = static_cast<std::int32_t>(done);
    // A failed write may still have changed some bytes, so the flag is set before the error check
    // and CloseFile will flush them.
    if (done > 0) Dirty = true;
    LastError = code;
    if (code != fe::none) {
        CheckError(code, subcode::writeAt);
        return BytesDone;
    }
    FilePosition = position + count;
    Dirty = true;
    return BytesDone;
}

std::int32_t DZO_DiskFile::FileSize() {
    std::int32_t code = fe::invalidHandle;
    std::uint64_t size = 0;
    if (Handle) {
        std::lock_guard<std::mutex> guard(*FileLock);
        code = Handle->size(size);
    }
    // Larger sizes would not fit the signed 32-bit result. If the hook returns, the 0 given for a
    // failure looks the same as an empty file.
    if (code == fe::none && size > static_cast<std::uint64_t>(largestPosition)) code = fe::fileTooLarge;
    if (code != fe::none) {
        CheckError(code, subcode::fileSize);
        return 0;
    }
    return static_cast<std::int32_t>(size);
}

void DZO_DiskFile::FlushFile() {
    if (Closed) return;
    std::int32_t code;
    {
        std::lock_guard<std::mutex> guard(*FileLock);
        code = Handle->flush();
        Dirty = false;
    }
    CheckError(code, subcode::flush);
}

// Cutting the file needs write mode and sole access; for a shared file that means a successful
// LockAll beforehand.
void DZO_DiskFile::Truncate(std::int32_t size) {
    LastError = 0;
    std::int32_t code = fe::invalidHandle;
    if (Handle) {
        std::lock_guard<std::mutex> guard(*FileLock);
        if (size < 0) {
            code = fe::invalidParameter;
        } else if (ReadWrite && HasSoleAccess()) {
            code = Handle->truncate(static_cast<std::uint64_t>(size));
        } else {
            code = fe::accessDenied;
        }
    }
    CheckError(code, subcode::truncate);
}

bool DZO_DiskFile::RenameFile(std::string_view newName) {
    // The file is closed for the rename and opened again afterwards, under the old name if the
    // rename failed. Region locks held before are given up.
    CloseFile();
    const std::string expanded = ExpandFilePath(newName);
    std::string target = platform::resolvePath(expanded);
    // The new name differs from the old one in letter case alone: the file takes the new spelling.
    if (target == FileName) target = FileName.substr(0, FileName.rfind('/') + 1) + std::string(lastComponent(expanded));
    const std::int32_t code = platform::renameNoReplace(FileName, target);
    if (code == fe::none) FileName = target;
    OpenFile();
    // Reported only now, from the saved code, because OpenFile resets LastError.
    CheckError(code, subcode::rename);
    return code == fe::none;
}

// An object holds one region at a time, and locking the same region again only raises the count.
// After locking start 100, length 1 twice, two unlocks are needed; on a shared file, asking for
// start 200 meanwhile fails with lockViolation.
bool DZO_DiskFile::LockRegion(std::uint32_t start, std::uint32_t length) {
    if (!Shared) {
        // Nobody else has the file open: nothing to exclude.
        LastError = 0;
        ++LockCount;
        LockStart = start;
        LockLength = length;
        return true;
    }
    if (LockCount > 0) {
        if (start != LockStart || length != LockLength) {
            LastError = fe::lockViolation;
            return false;
        }
        LastError = 0;
        ++LockCount;
        return true;
    }
    // Stored before the attempt; the values mean something only while LockCount is above 0, so a
    // failed lock needs no undoing.
    LockStart = start;
    LockLength = length;
    LastError = Handle ? Handle->lockRegion(this, start, length) : fe::invalidHandle;
    if (LastError != fe::none) return false;
    ++LockCount;
    return true;
}

bool DZO_DiskFile::UnlockRegion() {
    LastError = 0;
    if (LockCount > 0) {
        // Only the outermost unlock of a shared file reaches the platform; inner ones just lower
        // the count.
        if (LockCount == 1 && Shared) {
            LastError = Handle ? Handle->unlockRegion(this, LockStart, LockLength) : fe::invalidHandle;
        }
        // On failure the count stays, so the region still counts as held and the unlock can be
        // tried again. Without a lock the call succeeds and changes nothing but LastError.
        if (LastError == fe::none) --LockCount;
    }
    return LastError == fe::none;
}

// An unshared file succeeds without raising LockCount, since HasSoleAccess is already true for it.
bool DZO_DiskFile::LockAll() { return Shared ? LockRegion(0, wholeFileLength) : true; }

bool DZO_DiskFile::HasSoleAccess() const {
    // A lock on part of the file is not enough; the region must be exactly the one LockAll takes.
    return !Shared || (LockCount > 0 && LockStart == 0 && LockLength == wholeFileLength);
}
