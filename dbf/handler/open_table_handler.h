#pragma once
// DZO_dBHandler: one open table as the data set sees it. It positions in the order of a master tag
// (or in physical order) and skips deleted, filtered-out and owner-rejected records; it searches
// keys, keeps a key range, a filter bitmap and a read-ahead buffer of whole records, and keeps every
// open index file current and locked around each record write.

#include "dbf/expr/exp_handler.h"
#include "dbf/handler/huge_set.h"
#include "dbf/index/index_file.h"
#include "dbf/table/field_layer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Option bits of DZO_dBHandler::SearchRecords.
namespace search_options {
inline constexpr std::uint16_t caseBlind = 1;
inline constexpr std::uint16_t wholeField = 2;
inline constexpr std::uint16_t wildcards = 4;
inline constexpr std::uint16_t usualVisit = 8;
inline constexpr std::uint16_t keepOrder = 16;
inline constexpr std::uint16_t anchored = 32;
}  // namespace search_options

class DZO_dBHandler : public DZO_dBaseFld {
public:
    static constexpr std::int32_t indexPlaces = 63;
    // Read-ahead fills this many bytes, cut down to whole records.
    static constexpr std::int32_t readAheadBytes = 32768;

    // Opens the table as the field layer does; no index file is open, physical order, no range, no
    // filter, read-ahead off but allowed.
    DZO_dBHandler(const std::string& fileName, const std::string& password, bool readWrite, bool shared);
    // Frees the filter, every index file (each writes its dirty pages and header) and the buffer.
    ~DZO_dBHandler() override;

    std::int32_t ReadAt(std::int32_t position, void* buffer, std::int32_t count) override;
    // Renames the table and memo, then every index file named after the table; false when the
    // table could not be renamed.
    bool RenameFile(std::string_view newName) override;
    std::int32_t WriteAt(std::int32_t position, const void* buffer, std::int32_t count) override;
    void AppendRecord() override;
    bool RecordEvent(std::uint8_t event, std::int32_t value) override;
    // The positioning codes (or a record number) in master-tag order; codes skip deleted records
    // unless they are visible, records outside the filter and records AcceptRecord refuses.
    void ReadRecord(std::int32_t code) override;
    void WriteRecord(std::int32_t recordNumber) override;
    void SetLockProtocol(std::uint8_t protocol) override;
    bool RecnoLockForm() override;

    // Positions on the key in the master tag; the result is also kept in Found.
    virtual bool Seek(const std::string& key);
    // The record of the key in the named tag, 0 when the key is not there, -1 without such a tag;
    // neither the record nor the master tag moves.
    virtual std::int32_t FindInTag(const std::string& tagName, const std::string& key);
    virtual void Skip(std::int32_t count);
    // Whether the owner accepts the current record; true here.
    virtual bool AcceptRecord();
    // Every open index file's writers' lock; a lock that cannot be had raises, and the files locked
    // before it are unlocked again.
    virtual bool LockIndexes();
    // Enciphers the table, its memos, descriptors and open indexes anew; an empty password deciphers
    // them. Copies are converted and put in place when all are done and on disk, so a change that
    // fails leaves the files as they were, and one cut short by a crash is finished or undone at the
    // table's next opening (password_change.h). On return every file it wrote is on disk. Refused
    // ("File access denied") for a table opened shared.
    virtual void ChangeKey(const std::string& newPassword);
    bool UnlockIndexes();

    // ---- Index files and the master tag

    // Closes every index file, opens the names of the list (blanks, commas and semicolons separate
    // them, double quotes group a name with its blanks) and, when all opened, makes the tag the order.
    // 0 when every name opened; 1 for a list without names; else the first failing OpenIndexFile's.
    std::int32_t OpenIndexList(const std::string& list, const std::string& tagName);
    // 0 opened, -1 empty name or already open; a missing file is error 2, a file that is no index of
    // its kind error 2112 (the codes are answered when the error hook returns).
    std::int32_t OpenIndexFile(const std::string& name);
    void CloseIndexes();
    // The first empty place (1 to 63) takes the file.
    std::int32_t AddIndexFile(std::unique_ptr<DZobjIndexFile> file);
    // The file name upper-cased with the default extension ".NDX", in the table's folder when it names
    // none; folders keep their spelling.
    std::string IndexFileName(const std::string& name) const;
    // The highest place whose file has that name, 0 when it is not open.
    std::int32_t FindIndexFile(const std::string& path) const;
    // Tags counted from 1 over the open files in place order.
    DZobjIndexTag* TagByNumber(std::int32_t number) const;
    // Empty name: physical order, answering 0; else the place of the tag's file. An unknown name
    // raises "Cannot find index tag %s". The master tag chosen again keeps its range.
    std::int32_t SetMasterTag(const std::string& tagName, bool keepPosition);
    // Whether an open index file holds a tag SetMasterTag would choose by that name.
    bool HasTag(const std::string& tagName) const;

    // ---- Whole-table maintenance and the sequential search

    // Builds a new index from every record (sort order 0 ascending, 1 descending, 7 and 8 the same
    // with the general collation; uniqueness 0 unique). Every index file is closed first and stays
    // closed; the new file is not left open. 0 when built; a refusal's error code (5117, 2 or 2112)
    // when the error hook returns.
    std::int32_t CreateIndex(const std::string& fileName, const std::string& tagName, const std::string& keyExpr,
                             const std::string& forExpr, std::uint8_t uniqueness, std::uint8_t sortOrder);
    // Rebuilds every open index from the table.
    void Reindex();
    // Removes the deleted records and their memos, then rebuilds the indexes when any went. The
    // packed table is written to a new file that takes the table's place in one rename, so a pack
    // cut short leaves the table as it was or packed. Refused ("File access denied") for a table
    // opened shared.
    void Pack();
    // Appends the current record to a table of the same layout, its memos copied into the target's
    // memo file.
    void CopyRecordTo(DZO_dBaseFld& target);
    // Writes a new, empty table of the same kind and fields.
    void CopyStructure(const std::string& fileName);
    // The sequential search of SearchOptions; field 0 searches every field. From the record after
    // recordNumber (0: from the first), up to the record last (0: no limit). Found: recordNumber and
    // fieldNumber name the record and field, and the handler stands there.
    std::uint16_t SearchRecords(const std::string& text, std::uint16_t& fieldNumber, std::int32_t& recordNumber,
                                std::int32_t last);

    // Empty texts are no bound; then the first record of the range, a blank image when it is empty.
    void SetRange(const std::string& low, const std::string& high, bool lowInclusive, bool highEqualChecksLow,
                  bool prefixMatch);
    void ClearRange();

    // Parses the expression (a boolean one, else EDozidorError) and marks every visible record it
    // accepts; the filter is then active when it is switched on.
    void SetFilter(const std::string& text, bool caseInsensitive, bool wildcardMatch);
    void SwitchFilter(bool on);
    // Marks the records again, for changes other users made; only while the filter is active.
    void RebuildFilter();

    void AllowReadAhead(bool allowed);
    void SetReadAhead(bool on);

    // Gives up the edit of the current record: the memo file keeps the blocks its rewrites replaced
    // (the record on disk still points at them), the record lock is released and the record is read
    // again.
    void CancelEdit();

    // The tag that orders positioning; none = physical order. Always a tag of an open index file.
    DZobjIndexTag* MasterTag = nullptr;
    // Places 1 to 63 are elements 0 to 62; a file takes the first empty place when it is opened.
    std::array<std::unique_ptr<DZobjIndexFile>, indexPlaces> IndexFiles;
    // File positions of the first byte in the buffer and of the byte after the last; -1: empty.
    std::int32_t ReadAheadStart = -1;
    std::int32_t ReadAheadEnd = 0;
    std::vector<std::uint8_t> ReadAheadBuffer;
    std::int32_t ReadAheadSize = 0;
    bool ReadAheadOn = false;
    bool ReadAheadAllowed = true;
    bool Found = false;
    // A failed Seek stands on the next key instead of at the end.
    bool SoftSeek = false;
    // The owner has switched filtering on (an expression or its own record test).
    bool FilterRequested = false;
    // Positioning uses FilterBits: filtering is on and the filter expression is not empty.
    bool FilterBitsActive = false;
    // Set bit = the record satisfies the filter expression.
    std::unique_ptr<TdzHugeSet> FilterBits;
    std::unique_ptr<TdzExpHandler> FilterExpression;
    std::string FilterText;
    // Bits of SearchRecords (search_options).
    std::uint16_t SearchOptions = search_options::caseBlind;

private:
    // While a whole-table walk runs in a mode of its own, the table's return to the normal mode after
    // each read is undone.
    friend class HeldTableMode;
    std::optional<std::uint8_t> heldTableMode_;
    // The field holds a memo block number (M, G, and B outside Visual FoxPro tables).
    bool isMemoField(std::int32_t field);
    // The current record's memo block in the field; 0 for no memo or no memo field.
    std::int32_t memoBlockOf(std::int32_t field);
    // The current record's memo in the field, deciphered.
    std::vector<std::uint8_t> memoOf(std::int32_t field);
    // The length of the longest memo of any record, deleted ones too; the position is left anywhere.
    std::int32_t longestMemo();
    // The steps of Pack: the new file with the table's first records, a kept record at its place,
    // the end mark and header, and the copy put in place of the table with the indexes discarded
    // for their rebuild (a failure before the move raises with the table as it was; a moved copy
    // whose folder flush failed answers that flush's code for the end of the pack).
    void startPackedCopy(std::unique_ptr<DZO_DiskFile>& copy, std::int32_t records);
    void putPackedRecord(DZO_DiskFile& copy, std::int32_t place);
    void finishPackedCopy(DZO_DiskFile& copy, std::int32_t records);
    platform::Replacement replaceByPackedCopy(DZO_DiskFile& copy);
    // The steps of ChangeKey: a converted copy put in place of its file (raises when it is not moved;
    // the code of the folder's flush); the conversion itself, done on a copy of the table and its
    // memo file.
    std::int32_t putConvertedCopy(DZO_DiskFile& file, const std::string& copy);
    void convertPassword(const std::string& newPassword);

    // The end of a record write for every index file (DZobjIndexFile::EndRecordWrite); the scope of
    // a write ends it also when the write fails.
    void endRecordWrite();
    class RecordWriteEnd {
    public:
        explicit RecordWriteEnd(DZO_dBHandler& handler) : handler_(handler) {}
        ~RecordWriteEnd();
        RecordWriteEnd(const RecordWriteEnd&) = delete;
        RecordWriteEnd& operator=(const RecordWriteEnd&) = delete;

    private:
        DZO_dBHandler& handler_;
    };

    // LockIndexes for the one who waits: a search under ClipLock reads.
    bool lockIndexes(lock_protocol::Waiter waiter);

    bool filterExists() const;
    bool filterAccepts();
    void markFilterBits();
    // The record standing in the image passes the deleted, filter and owner tests.
    bool visible();
    // Skip without hidden deleted records or filters: moves the tag (or the record number) at once.
    void skipDirect(std::int32_t count);
    // A record number from the filter bitmap for a positioning code; 0 when none is left.
    std::int32_t filterBitFor(std::int32_t code) const;
    DZobjIndexTag* findTag(const std::string& name) const;
    template <typename Action>
    void forEachIndexFile(Action action) const {
        for (const auto& file : IndexFiles) {
            if (file) action(*file);
        }
    }
};
