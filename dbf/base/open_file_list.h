#pragma once
// DZobjFileColl: the process-wide list of open engine files, through which objects for one path find
// each other's handle. It does not own the file objects.

#include "dbf/base/collection.h"

#include <cstdint>
#include <mutex>
#include <string>

class DZO_DiskFile;

// The open-file list frees nothing: the file objects belong to their owners.
struct KeepFileObject {
    void operator()(DZO_DiskFile*) const {}
};

class DZobjFileColl : public TdzCollection<DZO_DiskFile, KeepFileObject> {
public:
    // Releases the region locks of every listed object, as the list ends with the process.
    ~DZobjFileColl();

    void AddFile(DZO_DiskFile* file);
    // Takes the object out by identity.
    void RemoveFile(DZO_DiskFile* file);
    // -1 when absent.
    std::int32_t FindIndex(const DZO_DiskFile* file);
    // Releases the region locks of every listed object that holds one; errors are ignored.
    void UnlockAll();

    // Taken for every list operation; a file operation that needs both takes its FileLock first.
    // Recursive, so that an opener holds it from the search for the path to the adding.
    std::recursive_mutex Section;
};

DZobjFileColl& OpenFileList();

// Under the list's section, the first open object whose FileName is the name, byte for byte; none
// when absent.
DZO_DiskFile* FindOpenFile(const std::string& fullName);

// OpenFileList().UnlockAll().
void UnlockAllFiles();
