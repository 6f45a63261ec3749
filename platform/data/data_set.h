#pragma once
// TDataSet: the framework's cursor over the records of a derived data set. The framework owns the
// states, a window of record buffers (one per row that the linked controls show, plus one to fetch
// into), the field objects, the bookmarks as opaque bytes and the events; the derived class owns the
// table and lays out the buffers. It overrides the Internal... operations and the buffer, bookmark,
// field-data and record-count operations below.
//
// The window: buffers [0, recordCount) hold consecutive records of the current order; the active
// record is the one the fields read. Moving past either end of the window fetches with GetRecord and
// scrolls the window; Bof and Eof report that a move ran into the start or the end.
//
// A derived class must call Close() in its own destructor: closing needs its overrides.

#include "platform/data/data_error.h"
#include "platform/data/data_field.h"
#include "platform/data/data_types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TDataSource;
class TDataLink;
class TStream;

class TDataSet;
using TDataSetNotifyEvent = std::function<void(TDataSet&)>;
using TDataSetErrorEvent = std::function<void(TDataSet&, EDatabaseError&, TDataAction&)>;
using TFilterRecordEvent = std::function<void(TDataSet&, bool& accept)>;

class TDataSet {
public:
    TDataSet();
    virtual ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    // ---- state ----
    TDataSetState State() const { return state_; }
    bool Active() const { return state_ != dsInactive && state_ != dsOpening; }
    void SetActive(bool value);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    // "Cannot perform this operation on a closed dataset" while closed.
    virtual void CheckActive();
    // "Cannot perform this operation on an open dataset" while open.
    void CheckInactive();
    bool Modified() const { return modified_; }
    bool CanModify() { return GetCanModify(); }

    // ---- navigation ----
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    // Moves the active record; the number of records actually moved, negative backwards.
    int MoveBy(int distance);
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    bool IsEmpty() const { return recordCount_ == 0; }
    int RecordCount() { return GetRecordCount(); }
    int RecNo() { return GetRecNo(); }
    // -1 where the derived data set has no count or number.
    virtual int GetRecordCount() { return -1; }
    virtual int GetRecNo() { return -1; }
    virtual void SetRecNo(int) {}
    // Whether RecNo is the record's place in the order (controls may then use it for scrolling).
    virtual bool IsSequenced() { return true; }
    int RecordSize() { return GetRecordSize(); }

    // ---- editing ----
    // On an empty data set Edit inserts.
    void Edit();
    // A new record before the active one; Append puts it after the last record.
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    void Refresh();
    // Posts a modified edit, cancels an unmodified one.
    void CheckBrowseMode();
    // Has the linked controls store what they hold; "Dataset not in edit or insert mode" otherwise.
    void UpdateRecord();
    // A new record from values in field order, added by InternalAddRecord in one step; a Null value
    // leaves its field as the new record has it.
    void AppendRecord(const std::vector<Variant>& values) { AddRecord(values, true); }
    void InsertRecord(const std::vector<Variant>& values) { AddRecord(values, false); }

    // ---- bookmarks ----
    bool BookmarkAvailable();
    // Empty when no bookmark is available.
    TBookmark GetBookmark();
    void GotoBookmark(const TBookmark& bookmark);
    // Both empty 0, only the first -1, only the second 1; else the derived order.
    virtual int CompareBookmarks(const TBookmark& a, const TBookmark& b);

    // ---- controls ----
    // Nested; while disabled the data sources hear nothing, and enabling tells them once.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // ---- fields ----
    TFieldDefs& FieldDefs() { return fieldDefs_; }
    // Asks the derived data set for its definitions (InternalInitFieldDefs).
    void InitFieldDefs();
    int FieldCount() const { return int(fields_.size()); }
    TField& Fields(int index) const { return *fields_.at(std::size_t(index)); }
    // Names compare without case.
    TField* FindField(const std::string& name) const;
    // "Field '%s' not found" when there is none.
    TField& FieldByName(const std::string& name) const;
    // Names separated by ";".
    std::vector<TField*> GetFieldList(const std::string& names) const;
    // Persistent fields: added while closed; the data set owns them.
    TField& AddField(std::unique_ptr<TField> field);
    template <class F, class... Args>
    F& AddField(Args&&... args) {
        return static_cast<F&>(AddField(std::make_unique<F>(std::forward<Args>(args)...)));
    }
    // The native value of a field in the buffer the state chooses; false when it has none.
    virtual bool GetFieldData(TField& field, void* buffer) = 0;
    // nullptr clears the value.
    virtual void SetFieldData(TField& field, const void* buffer) = 0;
    // nullptr when the derived data set has no blob access.
    virtual std::unique_ptr<TStream> CreateBlobStream(TField& field, TBlobStreamMode mode);
    // Converts text between the data set's code page and its table's; the length of source.
    virtual int Translate(const char* source, char* dest, bool toOem);
    // The buffer of the active record; nullptr while closed or with no rows.
    TRecordBuffer ActiveBuffer() const;
    // The current record image into buffer; false when there is none.
    virtual bool GetCurrentRecord(TRecordBuffer buffer) {
        (void)buffer;
        return false;
    }

    // ---- filters, searches ----
    bool Filtered() const { return filtered_; }
    virtual void SetFiltered(bool value) { filtered_ = value; }
    const std::string& Filter() const { return filterText_; }
    virtual void SetFilterText(const std::string& value) { filterText_ = value; }
    TFilterOptions FilterOptions() const { return filterOptions_; }
    virtual void SetFilterOptions(TFilterOptions value) { filterOptions_ = value; }
    virtual bool Locate(const std::string& keyFields, const Variant& keyValues, TLocateOptions options);
    virtual Variant Lookup(const std::string& keyFields, const Variant& keyValues, const std::string& resultFields);

    // The data source this data set follows as a detail; nullptr.
    virtual TDataSource* GetDataSource() { return nullptr; }
    // Whether the source shows this data set, directly or through a chain of masters (a master
    // source that would close a circle).
    bool IsLinkedTo(const TDataSource* source);
    // Runs before the next read of IndexDefs of a derived data set.
    virtual void UpdateIndexDefs() {}

    bool AutoCalcFields = true;

    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
    TDataSetNotifyEvent OnCalcFields, OnNewRecord;
    TDataSetErrorEvent OnEditError, OnPostError, OnDeleteError;
    TFilterRecordEvent OnFilterRecord;

    // A state entered for a short while without telling anyone (reading fields in a filter, the old
    // value of a field); returns the state to restore.
    TDataSetState SetTempState(TDataSetState value);
    void RestoreState(TDataSetState value);

protected:
    // ---- what a derived data set supplies ----
    virtual TRecordBuffer AllocRecordBuffer() = 0;
    virtual void FreeRecordBuffer(TRecordBuffer& buffer) = 0;
    // Fetches the next, prior or current record into buffer; with doCheck an error raises.
    virtual TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) = 0;
    virtual int GetRecordSize() = 0;
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    virtual bool IsCursorOpen() = 0;
    virtual void InternalInitFieldDefs() = 0;
    // Before the first record / after the last: the next forward or backward fetch gives that record.
    virtual void InternalFirst() = 0;
    virtual void InternalLast() = 0;
    virtual void InternalInitRecord(TRecordBuffer buffer) = 0;
    virtual void InternalEdit() {}
    virtual void InternalPost() = 0;
    virtual void InternalCancel() {}
    virtual void InternalDelete() = 0;
    virtual void InternalAddRecord(TRecordBuffer buffer, bool append) = 0;
    virtual void InternalRefresh() {}
    virtual void InternalGotoBookmark(const std::uint8_t* bookmark) = 0;
    // Puts the cursor on the record the buffer holds.
    virtual void InternalSetToRecord(TRecordBuffer buffer) = 0;
    virtual void GetBookmarkData(TRecordBuffer buffer, std::uint8_t* bookmark) = 0;
    virtual void SetBookmarkData(TRecordBuffer buffer, const std::uint8_t* bookmark) = 0;
    virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) = 0;
    virtual void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) = 0;
    virtual void ClearCalcFields(TRecordBuffer buffer) { (void)buffer; }
    virtual bool GetCanModify() { return true; }

    // ---- events, overridable ----
    virtual void DoBeforeOpen() { Run(BeforeOpen); }
    virtual void DoAfterOpen() { Run(AfterOpen); }
    virtual void DoBeforeClose() { Run(BeforeClose); }
    virtual void DoAfterClose() { Run(AfterClose); }
    virtual void DoBeforeInsert() { Run(BeforeInsert); }
    virtual void DoAfterInsert() { Run(AfterInsert); }
    virtual void DoBeforeEdit() { Run(BeforeEdit); }
    virtual void DoAfterEdit() { Run(AfterEdit); }
    virtual void DoBeforePost() { Run(BeforePost); }
    virtual void DoAfterPost() { Run(AfterPost); }
    virtual void DoBeforeCancel() { Run(BeforeCancel); }
    virtual void DoAfterCancel() { Run(AfterCancel); }
    virtual void DoBeforeDelete() { Run(BeforeDelete); }
    virtual void DoAfterDelete() { Run(AfterDelete); }
    virtual void DoBeforeScroll() { Run(BeforeScroll); }
    virtual void DoAfterScroll() { Run(AfterScroll); }
    virtual void DoOnNewRecord() { Run(OnNewRecord); }

    // ---- services for a derived data set ----
    // Bytes of a bookmark; set by the derived data set when it opens.
    int bookmarkSize_ = 0;
    // Fields made from the definitions at open (the data set had none of its own).
    bool DefaultFields() const { return defaultFields_; }
    void CreateFields();
    void DestroyFields();
    // Binding gives data fields their numbers (checking type and size against the definitions) and
    // calculated and lookup fields their offsets in the calculated-field area.
    void BindFields(bool binding);
    // Bytes of the calculated-field area: one presence byte plus the native size per field.
    int CalcFieldsSize() const { return calcFieldsSize_; }
    TRecordBuffer CalcBuffer() const { return calcBuffer_; }
    // Computes the calculated and lookup fields of a fetched buffer (OnCalcFields).
    void GetCalcFields(TRecordBuffer buffer);
    // A calculated or lookup field's value in the calculated-field area that starts at area: false
    // when it holds none or the state shows no record values.
    bool GetCalcFieldData(const std::uint8_t* area, const TField& field, void* buffer) const;
    // Stores it there; no buffer clears it.
    static void SetCalcFieldData(std::uint8_t* area, const TField& field, const void* buffer);
    void DataEvent(TDataEvent event, TField* field = nullptr, int distance = 0);
    void SetState(TDataSetState value);
    void SetModified(bool value) { modified_ = value; }
    // The cursor no longer stands on the record of any buffer.
    void CursorPosChanged() { currentRecord_ = -1; }
    // Puts the cursor on the active record.
    void UpdateCursorPos();
    // Refills the window around the cursor's record. exact: that record must exist ("Record not
    // found"); center: it becomes the middle row, else it keeps the active row's place.
    void Resync(bool exact = false, bool center = false);

private:
    friend class TDataLink;
    friend class TDataSource;

    void Run(const TDataSetNotifyEvent& event) {
        if (event) event(*this);
    }
    void OpenCursor();
    void CloseCursor();
    // First or Last: the window refilled from that end of the records.
    void FillFromEnd(bool first);
    void AddRecord(const std::vector<Variant>& values, bool append);
    void BeginInsertAppend();
    void EndInsertAppend();
    // Back to browsing without the new record, the cursor on the record it stood before.
    void DropInsert();
    void InitRecord(TRecordBuffer buffer);
    void CheckCanModify();
    void CheckOperation(const std::function<void()>& operation, const TDataSetErrorEvent& onError);
    void FinishPost();

    // The buffer window.
    void SetBufferCount(int count);
    void UpdateBufferCount();
    void ClearBuffers();
    void ActivateBuffers();
    void MoveBuffer(int from, int to);
    void SetCurrentRecord(int index);
    bool GetNextRecord();
    bool GetPriorRecord();
    int GetNextRecords();
    int GetPriorRecords();
    void FreeBuffers();

    void RegisterSource(TDataSource& source);
    void UnregisterSource(TDataSource& source);

    TDataSetState state_ = dsInactive;
    bool modified_ = false;
    bool defaultFields_ = false;
    bool bof_ = true;
    bool eof_ = true;
    bool filtered_ = false;
    std::string filterText_;
    TFilterOptions filterOptions_ = 0;
    int disableCount_ = 0;
    TDataSetState stateWhenDisabled_ = dsInactive;

    // bufferCount_ rows plus the fetch buffer at recordCount_.
    std::vector<TRecordBuffer> buffers_;
    int bufferCount_ = 0;
    int recordCount_ = 0;
    int activeRecord_ = 0;
    int currentRecord_ = -1;
    TRecordBuffer calcBuffer_ = nullptr;
    int calcFieldsSize_ = 0;

    TFieldDefs fieldDefs_;
    std::vector<std::unique_ptr<TField>> fields_;
    std::vector<TDataSource*> sources_;
};
