// The process-wide list of open engine files (open_file_list.h), guarded by its recursive section.
#include "dbf/base/open_file_list.h"

#include "dbf/base/disk_file.h"

// Keeps one list of file objects for the process and takes its recursive section around each
// operation. The list holds bare pointers whose fields the name search and the unlocking read, so
// an object must be removed before it is destroyed.
DZobjFileColl::~DZobjFileColl() { UnlockAll(); }

void DZobjFileColl::AddFile(DZO_DiskFile* file) {
    std::lock_guard<std::recursive_mutex> guard(Section);
    Add(file);
}

void DZobjFileColl::RemoveFile(DZO_DiskFile* file) {
    std::lock_guard<std::recursive_mutex> guard(Section);
    RemoveItem(file);
}

std::int32_t DZobjFileColl::FindIndex(const DZO_DiskFile* file) {
    std::lock_guard<std::recursive_mutex> guard(Section);
    return IndexOf(file);
}

void DZobjFileColl::UnlockAll() {
    std::lock_guard<std::recursive_mutex> guard(Section);
    for (DZO_DiskFile* file : *this) {
        if (file->LockCount > 0 && file->Shared && file->Handle) {
            (void)file->Handle->unlockRegion(file, file->LockStart, file->LockLength);
        }
    }
}

DZobjFileColl& OpenFileList() {
    static DZobjFileColl list;
    return list;
}

DZO_DiskFile* FindOpenFile(const std::string& fullName) {
    DZobjFileColl& list = OpenFileList();
    std::lock_guard<std::recursive_mutex> guard(list.Section);
    for (DZO_DiskFile* file : list) {
        // The guard ends with the return, so a caller that needs the object to stay listed must
        // hold Section around both the call and its use.
        if (file->FileName == fullName) return file;
    }
    return nullptr;
}

void UnlockAllFiles() { OpenFileList().UnlockAll(); }
