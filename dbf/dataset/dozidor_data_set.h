#pragma once
// TDozidorDataSet: one table file as a data set of the framework. It owns the open-table handler
// while open and lends the framework's record buffers to it, so records are read and written in
// place.
//
// Record buffer: the record image (RecordLength bytes, as the file holds it), the calculated-field
// area (one presence byte and the value per calculated or lookup field), then the information
// block: record number (4 bytes), bookmark flag (1 byte), bookmark (11 bytes). The bookmark is the
// record number right-aligned in 10 characters with leading blanks, then a NUL, so that text order
// is numeric order.

#include "dbf/base/lock_protocol.h"
#include "dbf/dataset/dbf_object.h"
#include "platform/data/data_set.h"
#include "platform/data/data_source.h"
#include "platform/data/index_defs.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class TdzDBFTypes : std::uint8_t { Clipper, DBaseIII, DBaseIV, FoxPro2 };

using TdzStatusReport = std::function<void(std::int32_t stat1, std::int32_t stat2, std::int32_t stat3)>;
// (who, st, rsl, Typ, Chg, tf): the expression engine's request and name, its result area and type
// letter; tf is set by a handler that answered.
using TdzFormulaMake =
    std::function<void(std::string_view who, std::string_view st, char* rsl, char& Typ, bool& Chg, bool& tf)>;

class TDozidorDataSet : public TDataSet {
public:
    static constexpr int bookmarkBytes = 11;

    TDozidorDataSet();
    ~TDozidorDataSet() override;

    // ---- properties ----
    const std::string& DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const std::string& value);
    const std::string& EncryptionKey() const { return encryptionKey_; }
    void SetEncryptionKey(const std::string& value);
    bool Exclusive = false;
    bool ExactCount = false;
    // Taken by the table when it opens; see DZO_dBaseDBF::WriteThrough.
    bool WriteThrough = false;
    TIndexDefs& IndexDefs() { return indexDefs_; }
    const std::vector<std::string>& IndexFiles() const { return indexFiles_; }
    // Reopens the index files: each name in its own folder or that of DatabaseName, ".NDX" added.
    void SetIndexFiles(const std::vector<std::string>& names);
    const std::string& IndexName() const { return indexName_; }
    // The master tag by name; empty is record-number order.
    void SetIndexName(const std::string& name);
    TdzLokProtocol LockProtocol() const { return lockProtocol_; }
    void SetLockProtocol(TdzLokProtocol value);
    TDataSource* MasterSource() const { return masterLink_.DataSource(); }
    void SetMasterSource(TDataSource* source);
    const std::string& MasterFields() const { return masterLink_.FieldNames(); }
    void SetMasterFields(const std::string& names) { masterLink_.SetFieldNames(names); }
    bool ReadOnly() const;
    void SetReadOnly(bool value) { readOnly_ = value; }
    const std::string& TableName() const { return tableName_; }
    void SetTableName(const std::string& value);
    bool TranslateASCII = true;
    bool UseDeleted() const { return useDeleted_; }
    void SetUseDeleted(bool value);
    std::int32_t UserID() const { return userID_; }
    void SetUserID(std::int32_t value);
    TdzFormulaMake OnFormula;
    TdzStatusReport OnStatus;

    // The folder of DatabaseName, ending with "/" unless empty.
    std::string DatabaseFolder() const;
    // The open handler; null while closed.
    DBFObject* Handler() const { return handler_.get(); }
    // The buffer field reads and writes use in the current state; null when there is none.
    TRecordBuffer ActiveRecordBuffer();

    // ---- framework operations ----
    void CheckActive() override;
    int GetRecordCount() override;
    int GetRecNo() override;
    void SetRecNo(int value) override;
    bool IsSequenced() override;
    bool GetFieldData(TField& field, void* buffer) override;
    void SetFieldData(TField& field, const void* buffer) override;
    std::unique_ptr<TStream> CreateBlobStream(TField& field, TBlobStreamMode mode) override;
    int Translate(const char* source, char* dest, bool toOem) override;
    bool GetCurrentRecord(TRecordBuffer buffer) override;
    int CompareBookmarks(const TBookmark& a, const TBookmark& b) override;
    TDataSource* GetDataSource() override { return MasterSource(); }
    void SetFiltered(bool value) override;
    void SetFilterText(const std::string& value) override;
    void SetFilterOptions(TFilterOptions value) override;
    // Clears the deletion mark of the active record.
    void UndeleteRecord();

    // ---- services ----
    // Names separated by blanks, commas or semicolons, double quotes around a name with blanks.
    void OpenIndexFiles(const std::string& list, const std::string& tag);
    // Builds a new index file; every index file is closed afterwards, so callers reopen theirs.
    void CreateIndex(const std::string& indexFile, const std::string& tag, const std::string& keyExpr,
                     const std::string& forExpr, std::uint8_t uniqueness, std::uint8_t sortOrder);
    std::int32_t IndexTagCount();
    // Empty for a tag number out of range.
    std::string IndexTagName(std::int32_t n);
    std::string IndexTagKey(std::int32_t n);
    std::string IndexTagFilter(std::int32_t n);
    std::string CurrentTagName();
    void SelectTag(const std::string& name) { SetIndexName(name); }
    bool Locate(const std::string& keyFields, const Variant& keyValues, TLocateOptions options) override;
    Variant Lookup(const std::string& keyFields, const Variant& keyValues, const std::string& resultFields) override;
    // The handler's sequential search; nonzero on a hit, and the data set then stands there.
    std::uint16_t SearchRecord(const std::string& value, std::uint16_t& fieldNumber, std::int32_t& recNo,
                               std::int32_t limit);
    void UpdateIndexDefs() override;
    // Appends a copy of the current record, memos included, to the table of another open data set
    // of the same layout.
    void CopyRecordTo(TDozidorDataSet& target);
    // An empty table of the same kind and fields, enciphered with key unless it is empty.
    void CopyStructure(const std::string& fileName, const std::string& key);
    // Removes the records marked deleted; the table must be open exclusively.
    void Pack();
    // Byte length of the memo of the active record; 0 without one.
    std::int32_t MemoSize(const std::string& fieldName);
    // Copies at most size bytes of the memo as stored; size becomes the number copied.
    void ReadMemo(const std::string& fieldName, void* buffer, std::int32_t& size);
    // Stores size bytes as the memo of the record being edited or inserted; the new block number.
    std::int32_t WriteMemo(const std::string& fieldName, const void* buffer, std::int32_t& size);
    // A key range on the master tag; empty keys remove it.
    void SetKeyRange(const std::string& low, const std::string& high);
    void SetKeyRangeEx(const std::string& low, const std::string& high, std::uint8_t a, std::uint8_t b, std::uint8_t c);

protected:
    TRecordBuffer AllocRecordBuffer() override;
    void FreeRecordBuffer(TRecordBuffer& buffer) override;
    TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) override;
    int GetRecordSize() override { return recordSize_; }
    void InternalOpen() override;
    void InternalClose() override;
    bool IsCursorOpen() override { return handler_ != nullptr; }
    void InternalInitFieldDefs() override;
    void InternalFirst() override;
    void InternalLast() override;
    void InternalInitRecord(TRecordBuffer buffer) override;
    void InternalEdit() override;
    void InternalPost() override;
    void InternalCancel() override;
    void InternalDelete() override;
    void InternalAddRecord(TRecordBuffer buffer, bool append) override;
    void InternalRefresh() override;
    void InternalGotoBookmark(const std::uint8_t* bookmark) override;
    void InternalSetToRecord(TRecordBuffer buffer) override;
    void GetBookmarkData(TRecordBuffer buffer, std::uint8_t* bookmark) override;
    void SetBookmarkData(TRecordBuffer buffer, const std::uint8_t* bookmark) override;
    TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) override;
    void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) override;
    void ClearCalcFields(TRecordBuffer buffer) override;
    bool GetCanModify() override { return !ReadOnly(); }
    void DoAfterInsert() override;

private:
    friend class RecordBufferLoan;
    friend class THCBlobStream;

    // Creates the handler over DatabaseFolder + TableName (".DBF" added to the property when it
    // has no extension).
    std::unique_ptr<DBFObject> OpenTable(bool readWrite, bool shared);
    // Points the handler's current record at a buffer of ours; nothing in the filter state, where
    // the record under test must stay in place.
    std::uint8_t* UseRecordBuffer(TRecordBuffer buffer);
    void RestoreRecordBuffer();
    std::int32_t RecordNumberOf(TRecordBuffer buffer) const;
    void SetRecordNumber(TRecordBuffer buffer, std::int32_t number);
    std::uint8_t* BookmarkOf(TRecordBuffer buffer) const { return buffer + bookmarkOffset_; }
    void ApplyFilter(const std::string& text, TFilterOptions options);
    // Deletes or recalls the active record with deleted records visible for the call.
    void ChangeDeletionMark(void (DZO_dBaseFld::*change)(), std::string_view failure);
    // Locks the buffer's record ("Record is locked by another user" when another user holds it),
    // then reads it into the buffer, so that what the lock guards is read under it. Nothing for no
    // record.
    void LockAndReadRecord(TRecordBuffer buffer);
    // Opens one index file of the list; "already open" is refused unless ignored.
    void OpenIndexFile(const std::string& name, bool ignoreAlreadyOpen);
    // What a changed index file list does: the data set is opened for it when closed.
    void IndexFilesChanged();
    // The handler onto the record the active buffer shows.
    void ReturnToShownRecord();
    // The handler's master tag; physical order switches the handler's read-ahead on, which would
    // hide other users' writes, so it is switched off again.
    void ChooseMasterTag(const std::string& tagName, bool keepPosition);
    // IndexName's tag, or natural order (IndexName emptied) when no open index file holds it.
    void ChooseIndexNameOrNaturalOrder(bool keepPosition);
    std::int32_t FindTagForKey(const std::string& keyFields);
    // Master/detail: the key range follows the master's current record.
    void MasterChanged();
    void MasterDisabled();
    void ApplyMasterRange();
    std::string BuildMasterKey();
    // Text in the table's code page, as keys and search texts are compared there.
    std::string ToOem(const std::string& text);
    // Lends the active buffer for a memo method; "Dataset not in edit or insert mode" when writing
    // outside those states.
    void PrepareMemoAccess();

    std::string databaseName_;
    std::unique_ptr<DBFObject> handler_;
    bool beforeFirst_ = false;
    bool afterLast_ = false;
    std::uint16_t recordSize_ = 0;
    std::uint16_t bookmarkOffset_ = 0;
    std::uint16_t infoOffset_ = 0;
    std::uint16_t bufferSize_ = 0;
    TIndexDefs indexDefs_;
    std::vector<std::string> indexFiles_;
    std::string indexName_;
    bool readOnly_ = false;
    std::string tableName_;
    bool useDeleted_ = false;
    std::string encryptionKey_;
    TdzLokProtocol lockProtocol_ = TdzLokProtocol::Default;
    std::uint8_t busyState_ = 0;
    std::int32_t userID_ = 0;
    bool editing_ = false;
    // A record was just posted: the framework's next fetch of the current record shows it as stored.
    bool posted_ = false;
    TMasterDataLink masterLink_;
    bool updatingIndexDefs_ = false;
};

// Lends a buffer of the data set to its handler for one operation and gives the handler its own
// buffer back on the way out, also when the operation fails.
class RecordBufferLoan {
public:
    RecordBufferLoan(TDozidorDataSet& dataSet, TRecordBuffer buffer) : dataSet_(dataSet) {
        dataSet_.UseRecordBuffer(buffer);
    }
    ~RecordBufferLoan() { dataSet_.RestoreRecordBuffer(); }
    RecordBufferLoan(const RecordBufferLoan&) = delete;
    RecordBufferLoan& operator=(const RecordBufferLoan&) = delete;

private:
    TDozidorDataSet& dataSet_;
};
