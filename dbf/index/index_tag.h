#pragma once
// DZobjIndexTag: one index order. It evaluates its key expression and FOR condition on the table's
// records, keeps its tree in step with every record write, searches, and moves first, last, next
// and prior inside an optional key range. The formats derive from it and supply the page and header
// layouts through the virtual operations.

#include "dbf/expr/exp_handler.h"
#include "dbf/index/index_key.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class DZO_dBaseDBF;
class DZO_dBaseFld;
class DZobjIndexFile;
class TdzSort;

// Status operations of an index build: reading the records, writing the sorted keys.
namespace build_status {
constexpr std::int32_t readingRecords = 1;
constexpr std::int32_t writingKeys = 2;
}  // namespace build_status

// Where Reload leaves the tag once it has read the root afresh.
namespace reload_mode {
constexpr int firstKey = 0;
// On the table's current record; the first key when it has none in the tree.
constexpr int currentRecord = 1;
// The root alone, with no current entry: the caller positions.
constexpr int noPositioning = 2;
}  // namespace reload_mode

// Where a format keeps a tag's header: its size in bytes and the offset of the root it names.
struct TagHeaderGeometry {
    std::int32_t bytes;
    std::int32_t rootAt;
    static constexpr std::int32_t largest = 1024;
};

class DZobjIndexTag {
public:
    // The header page is kept; the formats then read the header, or for -1 allocate a new one.
    DZobjIndexTag(DZobjIndexFile* indexFile, std::int32_t headerPage, const std::string& tagName,
                  TagHeaderGeometry header);
    // Frees the chain; the formats' destructors wrote it and the header while their writers existed.
    virtual ~DZobjIndexTag();
    DZobjIndexTag(const DZobjIndexTag&) = delete;
    DZobjIndexTag& operator=(const DZobjIndexTag&) = delete;

    // Turns an evaluated or searched key into the form the tree holds.
    virtual void AdjustKey(DZobjIndexKeyData& key, bool trim);
    // Stores the texts and flags and builds both expression handlers; the formats then settle the
    // key type, geometry and header and build the tree.
    virtual bool InitTag(const std::string& tagName, const std::string& keyText, const std::string& forText,
                         bool ascending, bool unique);
    virtual bool InsertKey(const DZobjIndexKeyData& key);
    // The root page as the header on the disk names it now; while this object's own split is under
    // way, the one in memory. With keepImage, under the writers' lock, the header read becomes the
    // image a record write's marks start from.
    std::int32_t ReadRoot(bool keepImage = false);
    virtual bool ReadPage(std::int32_t pageNo, DZobjIndexKey& page);
    // One entry of a page whose entries the format's ReadPage left in the page's image.
    virtual void ReadEntry(const DZobjIndexKey& page, std::int32_t index, DZobjIndexKeyData& entry) const;
    virtual bool WritePage(DZobjIndexKey& page);
    virtual bool ReadHeader();
    // A dirty header is written, naming the root (none while the tree is lost).
    bool WriteHeader();
    // Writes the header naming that root: the format's fields go into the header as the file holds
    // it, so every byte this engine does not set stays as other software wrote it.
    void StoreHeader(std::int32_t root);
    virtual void MakeKeyExpression();
    virtual void MakeForExpression();
    // The key of the table's current record; false without a key handler. done is always set.
    virtual bool EvaluateKey(DZobjIndexKeyData& value, bool& done);
    // Whether the table's current record passes the FOR condition; false without a handler.
    virtual bool EvaluateFor();

    // Positions on the key, whose EntryLink names the wanted record (or anyRecord); its record or 0.
    std::int32_t Find(const DZobjIndexKeyData& key);
    // A lookup that leaves the tag's position as it was.
    std::int32_t FindExact(const DZobjIndexKeyData& key);
    // The positioning codes of the table (-1 next, -2 prior, -3 first, -4 last, -5 current); the
    // record number reached or 0.
    std::int32_t Position(std::int32_t code);
    std::int32_t SyncToRecord(std::int32_t recordNumber);
    // Keeps the tree right after the record was appended or rewritten; whether the key changed.
    bool KeyUpdate(std::int32_t recordNumber, bool appended);
    // Takes the entry of the table's current record, as that record number, out of the tree.
    void ForgetKey(std::int32_t recordNumber);
    // Empty bounds clear that side; then positions on the first key of the range.
    void SetRange(const DZobjIndexKeyData* low, bool lowInclusive, const DZobjIndexKeyData* high,
                  bool highEqualChecksLow, bool prefixMatch);
    // 0 inside the range; -1 beyond the high bound (or AtTop), 2 below the low bound, 1 on a low
    // bound that does not count (or AtBottom).
    int RangeCheck();
    // A reload_mode.
    void Reload(int mode);
    void Release();
    // Lost: the tree on disk is no longer whole (a write failed part way, or a rebuild cut it): the
    // header is written naming no root, and the file is refused on opening until it is rebuilt.
    // Not lost: a rebuild makes it whole, and the next header write names its root again.
    void SetTreeLost(bool lost);
    // A write of the tree; a failure loses the tree, as the chain in memory is gone with it and
    // the pages written before may hold a part of its change.
    void WriteOrLoseTree(const std::function<void()>& write);
    std::int32_t HeaderBytes() const { return headerGeometry_.bytes; }
    // For the formats whose header names the root. The pages of a split hold the keys only
    // together: from before them until the header is written after them, it names no root, so a
    // file left with a split half done is refused on opening; other programs read every finished
    // file as before. A rebuild marks the header so too.
    void MarkSplitUnderWay();
    // Around a record write that changes this tag's keys, from before the table's record is written
    // until the tag has followed it: the header names no root, so a writer that dies in between
    // leaves the file refused on opening instead of an index that lacks the record. A file opened
    // alone keeps the mark until its chain is written. With writeThrough the mark is on the disk
    // before the record is written, and the pages before the header that lifts it.
    void BeginRecordWrite(bool writeThrough);
    void EndRecordWrite();
    // Whether the table's record buffer, written over its saved record, changes this tag's key or
    // whether the record passes the FOR condition.
    bool WriteChangesKey();
    std::string KeyExpressionText() const;
    // Puts a new root above the root page, which keeps its number for the new root.
    void GrowRoot(DZobjIndexKey& page);

    // The first step of a bulk build: every record of the table in physical order, deleted ones
    // too, with status operation 1; the key of each, or with filtered of each that passes the FOR
    // condition, goes to the sorter as the tree will hold it.
    void SortTableKeys(TdzSort& sorter, bool filtered);

    // The owner table, or none.
    DZO_dBaseFld* Table() const;
    // -1, 0 or 1 of a against b as this tag orders keys (negated when Descending).
    int CompareKeys(const DZobjIndexKeyData& a, const DZobjIndexKeyData& b, int prefixResult) const;

    std::string TagName;
    std::string KeyExpr;
    std::int16_t KeyLength = 0;
    std::uint16_t EntrySize = 0;
    std::uint16_t MaxKeys = 0;
    std::int16_t HalfPage = 0;
    std::string ForExpr;
    DZobjIndexKeyData RangeLow;
    DZobjIndexKeyData RangeHigh;
    std::int32_t RangeHighPrefix = -1;
    bool LowInclusive = false;
    bool HighEqualChecksLow = false;
    DZobjIndexFile* IndexFile;
    std::int32_t HeaderPage;
    std::int32_t RootPage = 0;
    DZobjIndexKey* Root = nullptr;
    bool HeaderDirty = false;
    bool Ascending = true;
    bool Unique = false;
    bool HasFor = false;
    char KeyType = 'C';
    DZobjIndexKeyData CurrentKey;
    bool AtTop = false;
    bool AtBottom = false;
    bool KeyChanged = false;
    bool Descending = false;
    bool Reversed = false;
    bool Updating = false;
    std::unique_ptr<TdzExpHandler> KeyHandler;
    std::unique_ptr<TdzExpHandler> ForHandler;

protected:
    // For a format's constructor, whose header reader the base constructor cannot reach: header
    // page -1 takes a new header page, to be written; any other is read. Whether the header is one
    // the format can use.
    bool TakeHeader();
    // For a format's destructor, while its page and header writers still exist: Release, whose
    // failure was reported already.
    void ReleaseQuietly() noexcept;

    // The root the header is to name now, none while the tree is lost; the pages of a split reach
    // the disk before the header that names the root again, also through a power cut.
    std::int32_t RootToStore();
    // The header page as ReadSettledHeader gives it; whether the whole header was read.
    bool ReadHeaderImage(std::uint8_t* header);
    // The format's fields of the header naming that root, put into the header image.
    virtual void PutHeader(std::uint8_t* header, std::int32_t root) = 0;

private:
    // A header without a root is another program's mark: the file is shared, and this object neither
    // lost its tree nor marks a split of its own.
    bool waitsForOthers() const;
    void markOutOfRange();
    std::unique_ptr<TdzExpHandler> makeHandler(const std::string& text) const;
    // Other programs may change a shared file while this tag holds its chain.
    bool sharedFile() const;
    bool chainDirty() const;
    // Reads the chain afresh and stands on the key's entry (its EntryLink the record), the flags
    // kept: 0 on it, -1 on the next greater entry (it is gone), 1 past every entry.
    int standOn(const DZobjIndexKeyData& key);
    // For a move to the next or prior entry in a shared file, under the index lock: unless the file
    // still holds the root and every page of the chain as they were read, the chain is read again,
    // on the current entry; standOn's answer, else 0. Only the pages tell: another program may
    // change them without touching the table's header, and two writes in one millisecond stamp it
    // alike.
    int followOtherWriters();
    bool chainStillInFile();
    // After a record write: a shared file's changed pages reach the file before the index lock ends.
    void finishUpdate(bool loaded);
    // The header names no root until this object writes it again.
    void mark();
    // The mark on the disk before the pages it covers, which go there before it is lifted.
    void markOnTheDisk();
    // a and b as the tree holds keys, compared.
    bool sameKey(const DZobjIndexKeyData& a, const DZobjIndexKeyData& b);
    // Index pages point at table records and memos: those reach the disk first.
    void flushAfterTable();
    // The header on the disk names no root by this object's doing: a split, a record write or a
    // lost tree.
    bool marked_ = false;
    bool markOnDisk_ = false;
    // The pages go to the disk before the header that lifts the mark; and the table and memo before
    // them where a power cut is to lose no more than the write in flight (the write goes through, or
    // the file is opened alone).
    bool pagesBeforeRoot_ = false;
    bool tableBeforeRoot_ = false;
    bool recordWrite_ = false;
    // The header image is the header as the file holds it: it was read under the writers' lock
    // this record write holds, or the file is opened alone.
    bool headerFromImage_ = false;
    bool writeThrough_ = false;
    bool treeLost_ = false;
    const TagHeaderGeometry headerGeometry_;
    // The header as last read or written; a rebuild that cut the file writes from it.
    std::vector<std::uint8_t> headerImage_;
};
