// TDozidorDataSet (dozidor_data_set.h): properties, opening and closing, record buffers and
// bookmarks, editing, deleting and the field values; the index and whole-table services are in
// dozidor_data_set_indexes.cpp.
#include "dbf/dataset/dozidor_data_set.h"

#include "dbf/base/engine_errors.h"
#include "dbf/base/float_text.h"
#include "dbf/base/text_helpers.h"
#include "dbf/dataset/blob_stream.h"
#include "dbf/dataset/database_aliases.h"
#include "platform/codepage.h"
#include "platform/convert_error.h"
#include "platform/data/data_error.h"
#include "platform/data/stream.h"
#include "platform/disk_file.h"
#include "platform/path_resolver.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

namespace {

// The information block after the calculated fields: record number (4), bookmark flag (1), bookmark (11).
constexpr int infoRecordNumber = 0;
constexpr int infoFlag = 4;
// The four-byte record number in front puts the flag at offset 4 and the bookmark at 5; with its
// 11 bytes the block is 16 bytes long.
constexpr int infoBookmark = 5;
constexpr int infoSize = infoBookmark + TDozidorDataSet::bookmarkBytes;

// Ten digits hold the largest 32-bit record number, 2147483647, so the text has one fixed width.
// Record 42 becomes eight blanks, "42" and the NUL, which is copied along as the eleventh byte.
void writeBookmark(std::uint8_t* at, std::int32_t recordNumber) {
    char text[TDozidorDataSet::bookmarkBytes + 1];
    std::snprintf(text, sizeof text, "%10d", static_cast<int>(recordNumber));
    std::memcpy(at, text, TDozidorDataSet::bookmarkBytes);
}

// The native date value of "yyyymmdd"; false for anything else or an impossible date.
bool dateDaysOf(const std::string& text, std::int32_t& days) {
    // Blank and all-zero dates end here as "no date". The length and digit tests also guarantee
    // that std::stoi below gets pure digits and cannot throw.
    if (text.size() != 8 || text == "00000000") return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    TDateTime value = 0;
    // The calendar check: "20240229" passes as 2024, 2, 29, while "20230229" is refused because
    // that year has no such day. On refusal days keeps its old value.
    if (!TryEncodeDate(std::stoi(text.substr(0, 4)), std::stoi(text.substr(4, 2)), std::stoi(text.substr(6, 2)), value))
        return false;
    days = DateTimeToDateDays(value);
    return true;
}

bool isEditing(TDataSetState state) { return state == dsEdit || state == dsInsert; }

}  // namespace

TDozidorDataSet::TDozidorDataSet() : indexDefs_(*this), masterLink_(*this) {
    // Both callbacks hold this object's address, so they are valid only while it stays where it
    // was built.
    masterLink_.OnMasterChange = [this] { MasterChanged(); };
    masterLink_.OnMasterDisable = [this] { MasterDisabled(); };
}

TDozidorDataSet::~TDozidorDataSet() {
    // A failing close must not escape a destructor; the handler goes with the members anyway.
    try {
        // Closing has to happen here: once the base destructor runs, virtual calls no longer reach
        // this class's InternalClose.
        Close();
    } catch (...) {
    }
}

// ---- properties ----

void TDozidorDataSet::SetDatabaseName(const std::string& value) {
    if (value == databaseName_) return;
    CheckInactive();
    // What is kept is the name the alias registry hands back, which DatabaseFolder later resolves
    // to a folder.
    databaseName_ = database_aliases::RegisterDatabaseName(value);
    DataEvent(dePropertyChange);
}

std::string TDozidorDataSet::DatabaseFolder() const { return database_aliases::DatabaseFolder(databaseName_); }

void TDozidorDataSet::SetEncryptionKey(const std::string& value) {
    // The handler receives the key in its constructor, so a change while the table is open would
    // not reach it.
    CheckInactive();
    encryptionKey_ = value;
}

void TDozidorDataSet::SetTableName(const std::string& value) {
    CheckInactive();
    // The index files belong to the table named before; left in the list, the next InternalOpen
    // would try to open them on the new one.
    if (value != tableName_) indexFiles_.clear();
    tableName_ = value;
    DataEvent(dePropertyChange);
}

// Can be changed at any time: an open handler is told at once, and for a closed data set
// InternalOpen passes the stored value on. SetUseDeleted and SetUserID work the same way.
void TDozidorDataSet::SetLockProtocol(TdzLokProtocol value) {
    lockProtocol_ = value;
    if (handler_) handler_->SetLockProtocol(static_cast<std::uint8_t>(value));
}

void TDozidorDataSet::SetUseDeleted(bool value) {
    useDeleted_ = value;
    if (handler_) handler_->DeletedVisible = value;
}

void TDozidorDataSet::SetUserID(std::int32_t value) {
    userID_ = value;
    if (handler_) handler_->SetUserID(static_cast<std::uint32_t>(value));
}

// Two sources count: the property, which acts at once even on an open table, and the mode the
// handler was opened in. Clearing the property does not make a table writable that was opened
// read-only.
bool TDozidorDataSet::ReadOnly() const { return readOnly_ || (handler_ && !handler_->ReadWrite); }

void TDozidorDataSet::SetMasterSource(TDataSource* source) {
    // Refuses a master that itself depends on this data set, since each would then keep moving the
    // other.
    if (source && IsLinkedTo(source)) DatabaseError(data_error::circularDataLink);
    masterLink_.SetDataSource(source);
}

// ---- buffers ----

std::uint8_t* TDozidorDataSet::UseRecordBuffer(TRecordBuffer buffer) {
    std::uint8_t* previous = handler_ ? handler_->RecordBuffer : nullptr;
    // A null buffer changes nothing, so a loan made for an empty view leaves the handler on the
    // buffer it already has.
    if (handler_ && buffer && State() != dsFilter) handler_->RecordBuffer = buffer;
    return previous;
}

void TDozidorDataSet::RestoreRecordBuffer() {
    // This goes back to the handler's own buffer, not to the one used before. Loans therefore do
    // not nest: when an inner one ends, the outer operation has lost its buffer too.
    if (handler_ && State() != dsFilter) handler_->RecordBuffer = handler_->OwnRecordBuffer;
}

// The size is known only after InternalOpen has computed it. Zeroed memory starts the information
// block with record number 0, which LockAndReadRecord takes as "no record".
TRecordBuffer TDozidorDataSet::AllocRecordBuffer() { return static_cast<TRecordBuffer>(std::calloc(bufferSize_, 1)); }

void TDozidorDataSet::FreeRecordBuffer(TRecordBuffer& buffer) {
    std::free(buffer);
    buffer = nullptr;
}

std::int32_t TDozidorDataSet::RecordNumberOf(TRecordBuffer buffer) const {
    std::int32_t number = 0;
    // Copied bytewise because the block follows a record of arbitrary length, so the number may
    // lie at an unaligned address.
    std::memcpy(&number, buffer + infoOffset_ + infoRecordNumber, 4);
    return number;
}

void TDozidorDataSet::SetRecordNumber(TRecordBuffer buffer, std::int32_t number) {
    std::memcpy(buffer + infoOffset_ + infoRecordNumber, &number, 4);
}

void TDozidorDataSet::GetBookmarkData(TRecordBuffer buffer, std::uint8_t* bookmark) {
    std::memcpy(bookmark, BookmarkOf(buffer), bookmarkBytes);
}

void TDozidorDataSet::SetBookmarkData(TRecordBuffer buffer, const std::uint8_t* bookmark) {
    std::memcpy(BookmarkOf(buffer), bookmark, bookmarkBytes);
}

TBookmarkFlag TDozidorDataSet::GetBookmarkFlag(TRecordBuffer buffer) {
    return static_cast<TBookmarkFlag>(buffer[infoOffset_ + infoFlag]);
}

void TDozidorDataSet::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) {
    buffer[infoOffset_ + infoFlag] = flag;
}

void TDozidorDataSet::ClearCalcFields(TRecordBuffer buffer) {
    // The area starts right behind the record image and ends where the information block begins,
    // so the record number and bookmark survive the clearing.
    std::memset(buffer + recordSize_, 0, std::size_t(CalcFieldsSize()));
}

int TDozidorDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
    if (a.empty() || b.empty()) return TDataSet::CompareBookmarks(a, b);
    // Bytewise order equals record order because the numbers are right-aligned: for records 9 and
    // 10 the first difference is a blank against "1", and the blank is smaller.
    const int order = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

TRecordBuffer TDozidorDataSet::ActiveRecordBuffer() {
    switch (State()) {
        case dsBrowse: return IsEmpty() ? nullptr : ActiveBuffer();
        case dsEdit:
        case dsInsert:
        case dsNewValue: return ActiveBuffer();
        case dsCalcFields: return CalcBuffer();
        // While a filter is evaluated, fields must come from the record the handler is testing,
        // not from the row on display.
        case dsFilter: return handler_ ? handler_->RecordBuffer : nullptr;
        case dsOldValue:
            // Old values come from the saved image while an edit runs. Without one the active
            // buffer serves, so old and current values are then the same.
            return editing_ && handler_ && !handler_->SavedRecord.empty() ? handler_->SavedRecord.data()
                                                                          : ActiveBuffer();
        default: return nullptr;
    }
}

// ---- open and close ----

void TDozidorDataSet::CheckActive() {
    // With updatingIndexDefs_ set, the check passes even on a closed data set, and the memo
    // methods then lend no buffer.
    if (updatingIndexDefs_) return;
    TDataSet::CheckActive();
    if (busyState_ == 1) DatabaseError(std::string(engine_text::tableBusyIndexing));
}

std::unique_ptr<DBFObject> TDozidorDataSet::OpenTable(bool readWrite, bool shared) {
    if (tableName_.empty()) DatabaseError(std::string(engine_text::tableNameMissing));
    // The completed name is written back to the property: after opening "CUST", TableName reads
    // "CUST.DBF".
    tableName_ = AddDefaultExt(tableName_, ".DBF");
    const std::string path = DatabaseFolder() + tableName_;
    if (!platform::fileExists(platform::resolvePath(path)))
        DatabaseError(formatEngineText(engine_text::cannotFindFile, {ExpandFilePath(platform::resolvePath(path))}));
    return std::make_unique<DBFObject>(path, encryptionKey_, readWrite, shared, this);
}

// The order matters: the handler must exist before the field definitions are read from it, and the
// fields must be created and bound before CalcFieldsSize can be used to lay out the buffer. Index
// files come after that, and the master range last, because it works on the master tag chosen just
// before.
void TDozidorDataSet::InternalOpen() {
    handler_ = OpenTable(!readOnly_, !Exclusive);
    handler_->DeletedVisible = useDeleted_;
    handler_->WriteThrough = WriteThrough;
    handler_->SetReadAhead(false);
    handler_->SetLockProtocol(static_cast<std::uint8_t>(lockProtocol_));
    handler_->SetUserID(static_cast<std::uint32_t>(userID_));
    InternalInitFieldDefs();
    if (DefaultFields()) CreateFields();
    BindFields(true);
    // Calculated as long so that the sum can be tested before it is narrowed to 16 bits. With a
    // record of 100 bytes and 9 bytes of calculated fields, the information block starts at 109,
    // the bookmark at 114, and the buffer has 125 bytes.
    const long info = long(handler_->RecordLength) + CalcFieldsSize();
    if (info + infoSize > std::numeric_limits<std::uint16_t>::max())
        throw std::range_error("The record buffer of " + tableName_ + " does not fit in 64 KB");
    recordSize_ = static_cast<std::uint16_t>(handler_->RecordLength);
    infoOffset_ = static_cast<std::uint16_t>(info);
    bookmarkOffset_ = static_cast<std::uint16_t>(info + infoBookmark);
    bufferSize_ = static_cast<std::uint16_t>(info + infoSize);
    bookmarkSize_ = bookmarkBytes;
    // Nothing is read yet; the flag makes the first gmNext fetch read the first record.
    InternalFirst();
    if (!indexFiles_.empty()) {
        indexDefs_.Updated = false;
        for (const std::string& name : indexFiles_) OpenIndexFile(name, true);
        UpdateIndexDefs();
        // There is no position worth keeping, since the cursor still stands before the first
        // record.
        ChooseIndexNameOrNaturalOrder(false);
    }
    editing_ = false;
    ApplyMasterRange();
}

void TDozidorDataSet::InternalClose() {
    // The fields are unbound and destroyed while the handler still exists; it goes after them.
    BindFields(false);
    if (DefaultFields()) DestroyFields();
    handler_.reset();
    editing_ = false;
}

void TDozidorDataSet::InternalInitFieldDefs() {
    FieldDefs().Clear();
    std::unique_ptr<DBFObject> temporary;
    DBFObject* table = handler_.get();
    // Field definitions can be asked for while the data set is closed. A second handler, read-only
    // and shared, then supplies them and closes the table again when this method returns.
    if (!table) {
        temporary = OpenTable(false, true);
        table = temporary.get();
    }
    // The handler numbers fields from 1, not 0.
    for (std::int32_t field = 1; field <= table->FieldCount; ++field) {
        const std::string name = table->FieldName(field);
        const std::int32_t length = table->FieldLength(field);
        const bool decimals = table->FieldDecimals(field) > 0;
        switch (table->FieldType(field)) {
            case 'C': FieldDefs().Add(name, ftString, length); break;
            case 'D': FieldDefs().Add(name, ftDate); break;
            case 'L': FieldDefs().Add(name, ftBoolean); break;
            case 'M': FieldDefs().Add(name, ftMemo); break;
            case 'B':
            case 'G': FieldDefs().Add(name, ftBlob); break;
            case 'N':
            // Without decimals the width decides: four characters reach from -999 to 9999 and fit
            // 16 bits, whereas five could hold 99999, which does not. Wider fields become 32-bit
            // integers, and GetFieldData checks whether the value fits.
            case 'F': FieldDefs().Add(name, decimals ? ftFloat : length < 5 ? ftSmallint : ftInteger); break;
            case 'I': FieldDefs().Add(name, ftInteger); break;
            case 'T': FieldDefs().Add(name, ftDateTime); break;
            default: break;
        }
    }
}

// ---- positioning ----

void TDozidorDataSet::InternalFirst() { beforeFirst_ = true; }

void TDozidorDataSet::InternalLast() {
    RestoreRecordBuffer();
    // Other users may have appended since the count was last taken.
    handler_->RefreshHeader();
    // This read only places the handler. With afterLast_ set, the next gmPrior fetch reads the
    // last record again, this time into the framework's buffer.
    handler_->ReadRecord(positioning::last);
    afterLast_ = true;
}

TGetResult TDozidorDataSet::GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) {
    TGetResult result = grOK;
    // Taken and cleared in one step, whatever the mode, so the permission to show the stored
    // record covers a single fetch.
    const bool posted = std::exchange(posted_, false);
    {
        // The loan has a block of its own so that it ends before GetCalcFields below: field reads
        // made there take out loans themselves.
        RecordBufferLoan loan(*this, buffer);
        try {
            switch (mode) {
                case gmCurrent:
                    // Before the first or after the last record there is no current one to read.
                    if (beforeFirst_ || afterLast_) {
                        result = grError;
                    } else {
                        // The post's own fetch: no lock is held, so reading back what was just
                        // written would tell nothing more.
                        if (posted) handler_->AllowStoredRecordRead();
                        handler_->ReadRecord(positioning::current);
                    }
                    break;
                case gmNext:
                    // From before the first record, "next" means the first one; a plain step would
                    // start from wherever the handler happens to stand. gmPrior mirrors this at
                    // the other end.
                    handler_->ReadRecord(beforeFirst_ ? positioning::first : positioning::next);
                    beforeFirst_ = false;
                    break;
                case gmPrior:
                    handler_->ReadRecord(afterLast_ ? positioning::last : positioning::prior);
                    afterLast_ = false;
                    break;
            }
        } catch (const std::exception&) {
            // A failed read turns into a result code, and its own message is dropped. The caller
            // sees an exception only if it asked for one with doCheck.
            result = grError;
        }
    }
    // The end is tested first, so grEOF wins if the handler reports both ends at once.
    if (result == grOK) result = handler_->AtEOF ? grEOF : handler_->AtBOF ? grBOF : grOK;
    if (result == grOK) {
        SetBookmarkFlag(buffer, bfCurrent);
        // The number has to be in place before GetCalcFields, because RecNo reads it from the
        // calculation buffer while calculated fields are being worked out.
        SetRecordNumber(buffer, handler_->CurrentRecNo);
        GetCalcFields(buffer);
        writeBookmark(BookmarkOf(buffer), handler_->CurrentRecNo);
    } else if (result == grError && doCheck) {
        DatabaseError(std::string(engine_text::recordBeyondRange));
    }
    return result;
}

int TDozidorDataSet::GetRecordCount() {
    if (!handler_) DatabaseError(data_error::closedDataSet);
    // The quick answer is the handler's count. With ExactCount the table is walked from first to
    // last instead, which costs one read per record but counts just those the handler stops at.
    if (!ExactCount) return handler_->RecordCount;
    const std::int32_t remembered = RecNo();
    int count = 0;
    RestoreRecordBuffer();
    handler_->ReadRecord(positioning::first);
    while (!handler_->AtEOF) {
        ++count;
        handler_->ReadRecord(positioning::next);
    }
    // RecNo gives 0 when there is no row, and ReadRecord would take 0 for a positioning code
    // rather than a record.
    if (remembered > 0) handler_->ReadRecord(remembered);
    // The walk moved the handler off the row the framework last fetched.
    CursorPosChanged();
    return count;
}

int TDozidorDataSet::GetRecNo() {
    if (!handler_) DatabaseError(data_error::closedDataSet);
    // The number comes from the buffer of the row on display, not from the handler, which other
    // operations may have moved.
    TRecordBuffer buffer = State() == dsCalcFields ? CalcBuffer() : ActiveBuffer();
    return buffer ? RecordNumberOf(buffer) : 0;
}

void TDozidorDataSet::SetRecNo(int value) {
    CheckBrowseMode();
    // Numbers below 1 would be taken for positioning codes.
    if (value < 1) return;
    RestoreRecordBuffer();
    handler_->ReadRecord(value);
    beforeFirst_ = afterLast_ = false;
    // The read above only moved the handler; this makes the framework fetch its rows again around
    // the new position.
    Resync(true, true);
    DoAfterScroll();
}

void TDozidorDataSet::InternalGotoBookmark(const std::uint8_t* bookmark) {
    // The length is bounded because a bookmark passed in need not contain a NUL within its 11
    // bytes.
    const std::string text(reinterpret_cast<const char*>(bookmark),
                           strnlen(reinterpret_cast<const char*>(bookmark), bookmarkBytes));
    try {
        RestoreRecordBuffer();
        char* end = nullptr;
        const long number = std::strtol(text.c_str(), &end, 10);
        // strtol skips the leading blanks, so "        42" gives 42. Text without digits, trailing
        // characters and numbers outside 1 to 2147483647 are refused; a number below 1 would
        // otherwise act as a positioning code.
        if (end == text.c_str() || *end != '\0' || number < 1 || number > std::numeric_limits<std::int32_t>::max())
            throw std::invalid_argument(text);
        handler_->ReadRecord(static_cast<std::int32_t>(number));
        // The number may be well formed and still lead to no record, for instance beyond the end
        // of the table. Each failure in this block ends in the same "invalid bookmark" error.
        if (handler_->AtEOF || handler_->AtBOF) throw std::out_of_range(text);
    } catch (const std::exception&) {
        DatabaseError(std::string(engine_text::bookmarkInvalid) + tableName_);
    }
    beforeFirst_ = afterLast_ = false;
}

void TDozidorDataSet::InternalSetToRecord(TRecordBuffer buffer) { InternalGotoBookmark(BookmarkOf(buffer)); }

bool TDozidorDataSet::GetCurrentRecord(TRecordBuffer buffer) {
    // The active buffer must show a fetched record; rows flagged otherwise, such as one being
    // inserted, have nothing stored to copy.
    if (IsEmpty() || GetBookmarkFlag(ActiveBuffer()) != bfCurrent) return false;
    UpdateCursorPos();
    // UpdateCursorPos has brought the handler to the active row. Just the record image is copied,
    // so the caller's buffer needs recordSize_ bytes and gets no information block.
    std::memcpy(buffer, handler_->RecordBuffer, recordSize_);
    return true;
}

// Record numbers can serve as row positions only in natural order and without a filter; a tag
// reorders the rows and a filter leaves gaps.
bool TDozidorDataSet::IsSequenced() { return (!handler_ || handler_->MasterTag == nullptr) && !Filtered(); }

// ---- editing ----

void TDozidorDataSet::DoAfterInsert() {
    // The flags are set before the base class runs the AfterInsert event, so its handlers already
    // find the handler past the end.
    handler_->AtEOF = true;
    handler_->AtBOF = false;
    TDataSet::DoAfterInsert();
}

void TDozidorDataSet::InternalInitRecord(TRecordBuffer buffer) {
    RecordBufferLoan loan(*this, buffer);
    handler_->BlankRecord();
    // For a new record the blank image becomes the saved one. When a record under edit is blanked,
    // the image saved earlier stays.
    if (State() != dsEdit) handler_->SavedRecord.assign(buffer, buffer + recordSize_);
}

void TDozidorDataSet::LockAndReadRecord(TRecordBuffer buffer) {
    // Without a buffer (an empty view) the handler's own record is the one.
    const std::int32_t record = buffer ? RecordNumberOf(buffer) : handler_->CurrentRecNo;
    if (record < 1) return;
    // LockRecord takes no argument and works on the handler's current record, so the number must
    // be set first.
    handler_->CurrentRecNo = record;
    if (!handler_->LockRecord()) DatabaseError(std::string(engine_text::recordLockedByAnotherUser));
    try {
        handler_->ReadRecord(record);
    } catch (...) {
        // A failed read gives the lock back before the error goes on. After success the lock
        // stays, and the caller has to release it.
        handler_->UnlockRegion();
        throw;
    }
}

void TDozidorDataSet::InternalEdit() {
    TRecordBuffer buffer = ActiveBuffer();
    RecordBufferLoan loan(*this, buffer);
    LockAndReadRecord(buffer);
    // Set last, so a refused lock or failed read leaves no edit marked as running. The record lock
    // is kept for the length of the edit.
    editing_ = true;
}

void TDozidorDataSet::InternalPost() {
    TRecordBuffer buffer = ActiveBuffer();
    {
        RecordBufferLoan loan(*this, buffer);
        // The record the buffer holds, even if a read moved the handler since the edit began.
        if (State() == dsEdit)
            handler_->WriteRecord(RecordNumberOf(buffer));
        else
            handler_->AppendRecord();
    }
    // Reached only if the write succeeded. When it throws, the lock and editing_ stay as they were
    // and the edit can go on.
    handler_->UnlockRegion();
    editing_ = beforeFirst_ = afterLast_ = false;
    posted_ = true;
}

void TDozidorDataSet::InternalCancel() {
    RestoreRecordBuffer();
    handler_->CancelEdit();
    editing_ = false;
}

// The append flag is ignored: adding and inserting both end in AppendRecord.
void TDozidorDataSet::InternalAddRecord(TRecordBuffer buffer, bool) {
    {
        RecordBufferLoan loan(*this, buffer);
        handler_->AppendRecord();
    }
    handler_->UnlockRegion();
    editing_ = false;
    posted_ = true;
}

void TDozidorDataSet::ChangeDeletionMark(void (DZO_dBaseFld::*change)(), std::string_view failure) {
    {
        TRecordBuffer buffer = ActiveBuffer();
        RecordBufferLoan loan(*this, buffer);
        // Only the mark is this change's: what other users posted meanwhile stays.
        LockAndReadRecord(buffer);
        // A record already marked deleted would otherwise be hidden from the change that recalls
        // it. Both ways out below put the user's setting back; an error in LockAndReadRecord comes
        // before the switch and needs no undoing.
        handler_->DeletedVisible = true;
        try {
            (handler_.get()->*change)();
        } catch (const std::exception&) {
            handler_->DeletedVisible = useDeleted_;
            handler_->UnlockRegion();
            DatabaseError(std::string(failure));
        }
        handler_->UnlockRegion();
    }
    handler_->DeletedVisible = useDeleted_;
}

void TDozidorDataSet::InternalDelete() {
    ChangeDeletionMark(&DZO_dBaseFld::DeleteRecord, engine_text::cannotDeleteRecord);
    // Deleted in the middle of an edit: the edit ends here, and with it its record lock.
    if (editing_) {
        handler_->UnlockRegion();
        editing_ = false;
    }
    handler_->ReadRecord(positioning::current);
    // After the last record in view is deleted, the reread ends past the end, so the handler steps
    // back to the record before it.
    if (handler_->AtEOF) handler_->ReadRecord(positioning::prior);
}

void TDozidorDataSet::UndeleteRecord() {
    CheckActive();
    ChangeDeletionMark(&DZO_dBaseFld::UndeleteRecord, engine_text::cannotRecallRecord);
}

void TDozidorDataSet::InternalRefresh() {
    TRecordBuffer buffer = ActiveBuffer();
    // Other users' appends count from now on.
    handler_->RefreshHeader();
    if (buffer) {
        RecordBufferLoan loan(*this, buffer);
        handler_->ReadRecord(RecordNumberOf(buffer));
    }
    handler_->RebuildFilter();
}

// ---- field values ----

bool TDozidorDataSet::GetFieldData(TField& field, void* buffer) {
    // The result tells whether the field has a value, false meaning null. A null buffer asks just
    // that question, without copying anything.
    if (!handler_ || (State() == dsBrowse && IsEmpty())) return false;
    TRecordBuffer record = ActiveRecordBuffer();
    if (!record) return false;
    // Calculated and lookup fields have no number in the table; their values lie in the area
    // behind the record image.
    if (field.FieldNo() < 1) return GetCalcFieldData(record + recordSize_, field, buffer);
    if (buffer) std::memset(buffer, 0, std::size_t(field.DataSize()));
    const std::int32_t number = field.FieldNo();
    RecordBufferLoan loan(*this, record);
    switch (field.DataType()) {
        case ftString: {
            const std::string text = handler_->DisplayText(number);
            if (text.empty()) return false;
            // Text longer than the field is cut. No terminator is copied; the zero fill above pads
            // what the text leaves free.
            if (buffer) std::memcpy(buffer, text.data(), std::min(text.size(), std::size_t(field.Size())));
            return true;
        }
        case ftSmallint:
        case ftInteger: {
            // Fractions are rounded, by default with halves going to the even neighbour: 2.5 gives
            // 2 and 3.5 gives 4.
            const double value = std::nearbyint(handler_->NumberGet(number));
            const bool small = field.DataType() == ftSmallint;
            // Tested as a double, since converting an out-of-range value to an integer is
            // undefined. 3000000000 in a ten-character field raises the error, even when the
            // caller only asked whether there is a value.
            if (!(small ? value >= INT16_MIN && value <= INT16_MAX : value >= INT32_MIN && value <= INT32_MAX)) {
                throw platform::ConvertError("'" + floatToText(value) + "' is not a valid integer value");
            }
            if (!buffer) return true;
            if (small) {
                const auto small = static_cast<std::int16_t>(value);
                std::memcpy(buffer, &small, 2);
            } else {
                const auto whole = static_cast<std::int32_t>(value);
                std::memcpy(buffer, &whole, 4);
            }
            return true;
        }
        case ftBoolean: {
            const std::uint8_t value = handler_->LogicGet(number) ? 1 : 0;
            if (buffer) std::memcpy(buffer, &value, 1);
            return true;
        }
        case ftFloat:
        case ftDateTime: {
            const double value = handler_->NumberGet(number);
            if (buffer) std::memcpy(buffer, &value, 8);
            return true;
        }
        case ftDate: {
            std::string text = handler_->StringGet(number);
            TrimPChar(text);
            std::int32_t days = 0;
            // A blank date is empty after trimming, fails the length test and so reads as null, as
            // does an impossible date.
            if (!dateDaysOf(text, days)) return false;
            if (buffer) std::memcpy(buffer, &days, 4);
            return true;
        }
        case ftMemo:
        // The record holds a number for the memo, 0 meaning none. Only its presence is reported
        // here; the contents are read through CreateBlobStream.
        case ftBlob: return handler_->NumberGet(number) != 0;
        case ftUnknown: return false;
    }
    return false;
}

void TDozidorDataSet::SetFieldData(TField& field, const void* buffer) {
    const TDataSetState state = State();
    if (state != dsEdit && state != dsInsert && state != dsCalcFields && state != dsFilter && state != dsNewValue &&
        state != dsInternalCalc)
        DatabaseError(data_error::notEditing);
    TRecordBuffer record = ActiveRecordBuffer();
    if (!record) DatabaseError(data_error::notEditing);
    if (field.FieldNo() < 1) {
        SetCalcFieldData(record + recordSize_, field, buffer);
    } else {
        // While calculated fields are being worked out, table fields may be read but not written.
        if (state == dsCalcFields) DatabaseError(data_error::notEditing);
        if (field.ReadOnly && state != dsFilter) DatabaseErrorFmt(data_error::fieldReadOnly, field.DisplayName());
        // Runs before anything is stored, so a value refused by an exception leaves the record
        // unchanged.
        field.Validate(buffer);
        if (field.FieldKind == fkInternalCalc) return;
        const std::int32_t number = field.FieldNo();
        RecordBufferLoan loan(*this, record);
        switch (field.DataType()) {
            case ftString: handler_->PutText(number, buffer ? static_cast<const char*>(buffer) : ""); break;
            case ftSmallint: {
                std::int16_t value = 0;
                if (buffer) std::memcpy(&value, buffer, 2);
                // A null number is stored as 0 and reads back as 0, not as null; the integer and
                // float cases do the same.
                handler_->NumberPut(number, value);
                break;
            }
            case ftInteger: {
                std::int32_t value = 0;
                if (buffer) std::memcpy(&value, buffer, 4);
                handler_->NumberPut(number, value);
                break;
            }
            case ftBoolean: handler_->LogicPut(number, buffer && *static_cast<const std::uint8_t*>(buffer) != 0); break;
            case ftFloat:
            case ftDateTime: {
                double value = 0;
                if (buffer) std::memcpy(&value, buffer, 8);
                handler_->NumberPut(number, value);
                break;
            }
            case ftDate: {
                // Eight blanks stand for "no date" and remain for a null buffer, a day count below
                // 1 or a year beyond four digits, which would overrun the eight characters. 5
                // March 2024 is stored as "20240305".
                std::string text(8, ' ');
                if (buffer) {
                    std::int32_t days = 0;
                    std::memcpy(&days, buffer, 4);
                    int year = 0, month = 0, day = 0;
                    if (days > 0) {
                        DecodeDate(DateDaysToDateTime(days), year, month, day);
                        char formatted[16];
                        std::snprintf(formatted, sizeof formatted, "%04d%02d%02d", year, month, day);
                        if (year >= 1 && year <= 9999) text = formatted;
                    }
                }
                handler_->StringPut(number, text);
                break;
            }
            default: break;
        }
    }
    // Calculation, filter and new-value access are not edits by the user, so they raise no field
    // change event.
    if (state != dsCalcFields && state != dsFilter && state != dsNewValue) DataEvent(deFieldChange, &field);
}

std::unique_ptr<TStream> TDozidorDataSet::CreateBlobStream(TField& field, TBlobStreamMode mode) {
    return std::make_unique<THCBlobStream>(field, mode);
}

int TDozidorDataSet::Translate(const char* source, char* dest, bool toOem) {
    if (!source) {
        dest[0] = '\0';
        return 0;
    }
    const std::size_t length = std::strlen(source);
    if (TranslateASCII) {
        const std::string_view text(source, length);
        const std::string converted = toOem ? platform::ansiToOem(text) : platform::oemToAnsi(text);
        // The converted text is a separate string, so source and dest may be the same buffer. No
        // NUL is written after it; a caller who needs one must provide it, as the zero-filled key
        // buffer in SetKeyRangeEx does.
        std::memcpy(dest, converted.data(), converted.size());
    } else if (source != dest) {
        std::memcpy(dest, source, length);
    }
    return int(length);
}

// ---- filters ----

void TDozidorDataSet::ApplyFilter(const std::string& text, TFilterOptions options) {
    // On a closed or unfiltered data set nothing happens here, and the callers merely store their
    // property.
    if (handler_ && Filtered()) {
        CheckBrowseMode();
        handler_->SwitchFilter(true);
        // Literals in the expression meet field texts as the file holds them.
        handler_->SetFilter(ToOem(text), (options & foCaseInsensitive) != 0, (options & foNoPartialCompare) == 0);
        First();
    }
}

void TDozidorDataSet::SetFilterText(const std::string& value) {
    // Applied before it is stored: if the handler rejects the expression with an exception, the
    // property keeps the old text. SetFilterOptions follows the same order.
    ApplyFilter(value, FilterOptions());
    TDataSet::SetFilterText(value);
}

void TDozidorDataSet::SetFilterOptions(TFilterOptions value) {
    ApplyFilter(Filter(), value);
    TDataSet::SetFilterOptions(value);
}

void TDozidorDataSet::SetFiltered(bool value) {
    if (!handler_) {
        TDataSet::SetFiltered(value);
        return;
    }
    CheckBrowseMode();
    if (value != Filtered()) {
        // The property has to change first, because ApplyFilter does nothing unless Filtered
        // already returns true.
        TDataSet::SetFiltered(value);
        handler_->SwitchFilter(value);
        if (value) ApplyFilter(Filter(), FilterOptions());
    }
    First();
}

// ---- key ranges ----

void TDozidorDataSet::SetKeyRange(const std::string& low, const std::string& high) {
    SetKeyRangeEx(low, high, 1, 1, 0);
}

void TDozidorDataSet::SetKeyRangeEx(const std::string& low, const std::string& high, std::uint8_t a, std::uint8_t b,
                                    std::uint8_t c) {
    CheckBrowseMode();
    // Keys go to the handler as the index holds them: at most 255 characters, in the OEM code page.
    const auto oemKey = [this](const std::string& key) {
        // The array is zeroed and at most 255 bytes are copied, so the key stays terminated after
        // Translate has converted it in place.
        char text[256] = {};
        std::memcpy(text, key.data(), std::min<std::size_t>(key.size(), 255));
        Translate(text, text, true);
        return std::string(text);
    };
    handler_->SetRange(oemKey(low), oemKey(high), a != 0, b != 0, c != 0);
    First();
}

// ---- memos ----

void TDozidorDataSet::PrepareMemoAccess() { CheckActive(); }

std::int32_t TDozidorDataSet::MemoSize(const std::string& fieldName) {
    PrepareMemoAccess();
    // With no buffer to lend, the handler reads the memo of the record in its current buffer.
    RecordBufferLoan loan(*this, updatingIndexDefs_ ? nullptr : ActiveBuffer());
    return handler_->MemoLengthByName(fieldName);
}

void TDozidorDataSet::ReadMemo(const std::string& fieldName, void* buffer, std::int32_t& size) {
    PrepareMemoAccess();
    if (size <= 0) {
        size = 0;
        return;
    }
    RecordBufferLoan loan(*this, updatingIndexDefs_ ? nullptr : ActiveBuffer());
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    // A failed read and an empty memo look alike to the caller: size 0 and a NUL in the first
    // byte. That byte exists because sizes below 1 were turned away above.
    if (!handler_->MemoReadByName(fieldName, bytes, size) || size == 0) {
        size = 0;
        bytes[0] = 0;
    }
}

std::int32_t TDozidorDataSet::WriteMemo(const std::string& fieldName, const void* buffer, std::int32_t& size) {
    PrepareMemoAccess();
    // Stricter than SetFieldData: calculation and filter states are refused, because a memo
    // belongs to a record being edited or inserted.
    if (!isEditing(State())) DatabaseError(data_error::notEditing);
    RecordBufferLoan loan(*this, updatingIndexDefs_ ? nullptr : ActiveBuffer());
    return handler_->MemoWriteByName(fieldName, static_cast<const std::uint8_t*>(buffer), size);
}
