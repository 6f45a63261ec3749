#pragma once
// DZobjIndexFile: one open index file. It holds the tags, allocates pages, passes every page through
// the table's password cipher and locks the file for writers under the table's lock protocol.
// The formats derive from it and from DZobjIndexTag.

#include "dbf/base/collection.h"
#include "dbf/base/disk_file.h"
#include "dbf/base/lock_protocol.h"
#include "dbf/index/index_tag.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class DZO_dBaseFld;

class DZobjIndexFile {
public:
    // The table whose records are indexed, or none.
    explicit DZobjIndexFile(DZO_dBaseFld* owner);
    // Frees the tags first, so every chain and header is written before the file closes.
    virtual ~DZobjIndexFile();
    DZobjIndexFile(const DZobjIndexFile&) = delete;
    DZobjIndexFile& operator=(const DZobjIndexFile&) = delete;

    // Answers the tag's InitTag.
    virtual bool AddTag(const std::string& tagName, const std::string& keyText, const std::string& forText,
                        bool ascending, bool unique);
    virtual bool DeleteTag(const std::string& tagName);
    // Through the owner table's RaiseError; without one through EngineErrorHook.
    virtual void ReportError(std::int32_t code, std::int32_t subcode, const std::string& information);
    virtual std::int32_t AllocPage();
    virtual std::int32_t ResetEnd();
    // Whole pages at a byte position, deciphered (read) or enciphered on a copy (write) when the
    // table is enciphered. ReadPage answers whether count bytes were read.
    virtual bool ReadPage(std::int32_t position, void* buffer, std::int32_t count);
    virtual void WritePage(std::int32_t position, const void* buffer, std::int32_t count);
    // The position and bytes (deciphered) of the last whole page ReadPage read in a shared file;
    // position -1 after a short read or in a file opened alone. A page of a tag's chain keeps them,
    // to tell later whether the file still holds it.
    std::int32_t LastReadPosition = -1;
    std::vector<std::uint8_t> LastReadBytes;
    // Writes every tag's chain and header, and the file's own header, and flushes the file: a
    // failure raises here, where closing would pass over it.
    virtual void WriteOut();
    virtual void Reindex();
    // Leaves the file refused on opening until the Reindex that follows has written it whole; the
    // base leaves it as it is.
    virtual void DiscardForRebuild();
    // The table got a new name: the file takes it with its own extension.
    virtual bool Rename(const std::string& newTableName);
    // The record was appended or rewritten: every tag follows it.
    virtual bool RecordChanged(std::int32_t recordNumber, bool appended);
    // Before and after a record write (DZobjIndexTag::BeginRecordWrite): every tag whose key the
    // write changes, each tag for an append, is marked.
    void BeginRecordWrite(bool appended, bool writeThrough);
    void EndRecordWrite();
    // The append of the table's current record as that record number is taken back: no tag keeps
    // its key. Failures are left to the one that made the append fail.
    void ForgetRecord(std::int32_t recordNumber) noexcept;
    virtual bool ChangedByOther();
    virtual void SetLockProtocol(std::uint8_t protocol);
    // Every whole 512-byte block from the table's ReadKey to its WriteKey.
    virtual void ReEncrypt();

    // Opens or creates the disk file: the name trimmed, upper-cased, given the default extension
    // and, with an owner and no folder, put in the table's folder. Create makes a new file (not
    // shared) when overwrite is asked or none exists; otherwise an existing file is opened with the
    // given modes, and a missing one gives none.
    std::unique_ptr<DZO_DiskFile> OpenDisk(DZO_dBaseFld* owner, const std::string& fileName,
                                           std::string_view defaultExtension, bool readWrite, bool shared, bool create,
                                           bool overwrite);
    // The writers' lock, waited for as WaitForIndexLock does; then a tag whose header names no root
    // (a split mark nobody else can hold now, so a dead writer's) refuses the file with 2112, and the
    // lock is let go. The holder releases it with the disk file's UnlockRegion.
    bool LockIndex(lock_protocol::Waiter waiter = lock_protocol::Waiter::writer);
    // The writers' lock of a shared file, waited for under the engine's wait rule
    // (lock_protocol::WaitForLock); raises "Error %s in Lock of %s" when the wait runs out.
    void WaitForIndexLock(lock_protocol::Waiter waiter);
    // One try of the writers' lock; true at once when not shared.
    bool TryLockIndex();
    // The name without folder equals IndexName, letters compared without case.
    bool IsNamed(std::string_view name) const;
    std::int32_t TagCount() const { return Tags.Count(); }
    // None outside 0 .. count-1.
    DZobjIndexTag* TagAt(std::int32_t index) const;
    DZobjIndexTag* FindTag(const std::string& name) const;
    // A file named as the owner table, but for the extension, is its production index: the table's
    // header says so at once.
    void MarkProductionIndex();
    // A tag's header page, its root the 4 bytes at rootAt. With othersMark (a shared file whose
    // header this object did not mark itself), a header naming no root is read again under the
    // writers' lock, which a live writer holds while its split leaves the header so; one still
    // naming none is a dead writer's mark: error 2112 once the file is open, false while it opens.
    // Whether the whole page was read.
    bool ReadSettledHeader(std::int32_t page, std::uint8_t* header, std::int32_t count, std::int32_t rootAt,
                           bool othersMark);

    std::string IndexName;
    TdzCollection<DZobjIndexTag> Tags;
    DZO_dBaseFld* Owner;
    std::unique_ptr<DZO_DiskFile> Disk;
    bool RecNoTieBreak = false;
    bool GeneralCollation = false;
    std::int32_t NextPage = -1;
    bool ExactSearch;
    bool Opened = false;
    bool HeaderError = false;
    std::uint8_t LockProtocol = 0;
    std::uint32_t LockTop = 0;
    std::uint32_t LockBase = 0;
    std::uint32_t LockSpan = 0;

protected:
    // Page input and output of the formats whose page numbers count 512-byte blocks: a block
    // outside what a file may hold is error 2112 and is neither read nor written.
    bool ReadBlock(std::int32_t block, void* buffer, std::int32_t count);
    void WriteBlock(std::int32_t block, const void* buffer, std::int32_t count);

private:
    friend class RebuildHold;
    // The byte position of a block, or -1 after reporting one outside what a file may hold.
    std::int32_t blockPosition(std::int32_t block);
    bool holdForRebuild();
    void endRebuildHold() noexcept;

    std::int32_t rebuildHolds_ = 0;
};

// The writers' lock of a shared file held for a scope, so that the pages read meanwhile are none of
// another writer's half-done work; waited for under the engine's wait rule. Inside this program's own
// write the file is held already.
class ReaderLock {
public:
    explicit ReaderLock(DZobjIndexFile& file);
    ~ReaderLock();
    ReaderLock(const ReaderLock&) = delete;
    ReaderLock& operator=(const ReaderLock&) = delete;

private:
    DZO_DiskFile* taken_ = nullptr;
};

// The frame of every rebuild (Reindex, Zap, a tag added or deleted), which cuts the file or moves
// pages and header pages that other programs keep in memory. A shared file is held alone for the
// rebuild's length: its open is made exclusive, so nobody can open it meanwhile, and its whole-file
// lock is taken. While another program has the file open the hold is refused, before anything
// changes, with "File access denied" as for the pack of a shared table. Holds of one file nest.
class RebuildHold {
public:
    explicit RebuildHold(DZobjIndexFile& file);
    ~RebuildHold();
    RebuildHold(const RebuildHold&) = delete;
    RebuildHold& operator=(const RebuildHold&) = delete;

    // False after a refusal whose report came back: the rebuild must not run.
    explicit operator bool() const { return held_; }

private:
    DZobjIndexFile& file_;
    bool held_;
};
