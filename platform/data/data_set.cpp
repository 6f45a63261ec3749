// TDataSet: states, the record-buffer window and its scrolling, editing, bookmarks, events and
// fields, on the operations the derived data set supplies.
#include "platform/data/data_set.h"

#include "platform/abort.h"
#include "platform/data/data_source.h"
#include "platform/data/stream.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

// The definitions keep a reference to this data set, which is still being built here; their
// constructor just stores it and calls nothing on it.
TDataSet::TDataSet() : fieldDefs_(*this) {}

TDataSet::~TDataSet() {
    // The sources let go without asking this half-destroyed data set anything.
    for (TDataSource* source : sources_) {
        // The pointer goes first, so that UpdateState already finds the source without a data set.
        source->dataSet_ = nullptr;
        source->UpdateState();
    }
}

// ---- state ----

void TDataSet::SetActive(bool value) {
    // Setting the value it already has does nothing, so no open or close events run twice.
    if (value == (state_ != dsInactive)) return;
    if (value) {
        DoBeforeOpen();
        OpenCursor();
        SetState(dsBrowse);
        DoAfterOpen();
        if (!IsEmpty()) DoAfterScroll();
    } else {
        DoBeforeClose();
        // The state changes before the buffers are freed: sources told of it already get nullptr
        // from ActiveBuffer instead of a row about to vanish.
        SetState(dsInactive);
        CloseCursor();
        DoAfterClose();
    }
}

void TDataSet::OpenCursor() {
    // Set directly, without SetState, so no source hears of a half-open data set. In this state
    // SetBufferCount neither reads records nor sends events; reading is left to GetNextRecords
    // below.
    state_ = dsOpening;
    defaultFields_ = fields_.empty();
    try {
        InternalOpen();
        fieldDefs_.Updated = true;
        UpdateBufferCount();
        ClearBuffers();
        GetNextRecords();
        // ActivateBuffers cleared both flags when the first record arrived, so the start is marked
        // again here. In an empty table eof_ is also still true from ClearBuffers.
        bof_ = true;
    } catch (...) {
        state_ = dsInactive;
        CloseCursor();
        throw;
    }
}

void TDataSet::CloseCursor() {
    FreeBuffers();
    // OpenCursor also comes here after a failed open, when the cursor may not have been opened at
    // all.
    if (IsCursorOpen()) InternalClose();
    calcFieldsSize_ = 0;
}

void TDataSet::CheckActive() {
    if (state_ == dsInactive) DatabaseError(data_error::closedDataSet);
}

void TDataSet::CheckInactive() {
    if (state_ != dsInactive) DatabaseError(data_error::openDataSet);
}

void TDataSet::CheckCanModify() {
    if (!CanModify()) DatabaseError(data_error::readOnlyDataSet);
}

void TDataSet::SetState(TDataSetState value) {
    if (value == state_) return;
    state_ = value;
    // Each real change of state starts with an unmodified record. Setting the same state again
    // returns earlier and keeps the flag.
    modified_ = false;
    DataEvent(deUpdateState);
}

// Enters a state for internal work without telling the sources: the raised disableCount_ makes
// DataEvent stop before them. Each call needs a RestoreState with the returned value, on the
// exception path too, or the controls stay disabled.
TDataSetState TDataSet::SetTempState(TDataSetState value) {
    const TDataSetState saved = state_;
    if (disableCount_++ == 0) stateWhenDisabled_ = state_;
    state_ = value;
    return saved;
}

// Lowers the count directly instead of through EnableControls, so the sources get no events for
// the temporary state.
void TDataSet::RestoreState(TDataSetState value) {
    state_ = value;
    --disableCount_;
}

// Runs the operation until it succeeds or the handler gives up. Without a handler, or when the
// handler leaves the action alone, the error is raised again; an action other than daFail and
// daAbort makes the loop try once more, so the operation must be repeatable.
void TDataSet::CheckOperation(const std::function<void()>& operation, const TDataSetErrorEvent& onError) {
    for (;;) {
        try {
            operation();
            return;
        } catch (EDatabaseError& error) {
            TDataAction action = daFail;
            if (onError) onError(*this, error, action);
            if (action == daFail) throw;
            if (action == daAbort) Abort();
        }
    }
}

// ---- the buffer window ----

TRecordBuffer TDataSet::ActiveBuffer() const {
    if (state_ == dsInactive || recordCount_ == 0) return nullptr;
    return buffers_[std::size_t(activeRecord_)];
}

// The window must hold as many rows as the largest link of any source asks for, and at least one,
// so that the data set has a current record even without controls.
void TDataSet::UpdateBufferCount() {
    if (state_ == dsInactive || !IsCursorOpen()) return;
    int count = 1;
    for (const TDataSource* source : sources_)
        for (const TDataLink* link : source->links_) count = std::max(count, link->BufferCount());
    SetBufferCount(count);
}

// Resizes the window and keeps one buffer more than its rows: the spare at index recordCount_,
// into which the next record is read before it is known whether there is one.
void TDataSet::SetBufferCount(int count) {
    if (count == bufferCount_) return;
    bool changed = false;
    if (recordCount_ > count) {
        // Keep the active record: rows before it go first, then rows after it.
        const int dropped = std::max(0, activeRecord_ - (count - 1));
        std::rotate(buffers_.begin(), buffers_.begin() + dropped, buffers_.end());
        activeRecord_ -= dropped;
        recordCount_ = std::min(recordCount_ - dropped, count);
        // The links' first visible rows are indexes into the same window, so they shift by the
        // same amount, but not below 0.
        for (TDataSource* source : sources_)
            for (TDataLink* link : source->links_) link->firstRecord_ = std::max(0, link->firstRecord_ - dropped);
        CursorPosChanged();
        changed = true;
    }
    while (buffers_.size() > std::size_t(count) + 1) {
        FreeRecordBuffer(buffers_.back());
        buffers_.pop_back();
    }
    while (buffers_.size() < std::size_t(count) + 1) buffers_.push_back(AllocRecordBuffer());
    const bool grown = count > bufferCount_;
    bufferCount_ = count;
    // A larger window is filled at once in browse state alone; reading neighbours moves the
    // derived cursor, which an edit or insert in progress must not suffer here.
    if (grown && state_ == dsBrowse) changed = GetNextRecords() + GetPriorRecords() > 0 || changed;
    if (changed && state_ != dsOpening) DataEvent(deDataSetChange);
}

void TDataSet::FreeBuffers() {
    for (TRecordBuffer& buffer : buffers_) FreeRecordBuffer(buffer);
    buffers_.clear();
    bufferCount_ = 0;
    recordCount_ = 0;
    activeRecord_ = 0;
    currentRecord_ = -1;
}

void TDataSet::ClearBuffers() {
    recordCount_ = 0;
    activeRecord_ = 0;
    currentRecord_ = -1;
    bof_ = true;
    eof_ = true;
}

// Makes the buffer at row 0 the whole window and the active record. It also clears bof_ and eof_,
// so callers that stand at an end set their flag afterwards.
void TDataSet::ActivateBuffers() {
    recordCount_ = 1;
    activeRecord_ = 0;
    currentRecord_ = 0;
    bof_ = false;
    eof_ = false;
}

// Moves one buffer and slides those between by one place; just the pointers move, not the record
// contents. From 0 to 3, A B C D becomes B C D A; from 3 to 0 it becomes D A B C.
void TDataSet::MoveBuffer(int from, int to) {
    const auto at = [this](int i) { return buffers_.begin() + i; };
    if (from < to)
        std::rotate(at(from), at(from + 1), at(to + 1));
    else if (from > to)
        std::rotate(at(to), at(from), at(from + 1));
}

// Brings the derived data set's cursor to the record in the given row. currentRecord_ remembers
// the row it stands on, -1 when that is unknown, so repeated reads from the same row need no
// repositioning.
void TDataSet::SetCurrentRecord(int index) {
    if (currentRecord_ == index) return;
    TRecordBuffer buffer = buffers_[std::size_t(index)];
    CursorPosChanged();  // until the derived data set has got there
    switch (GetBookmarkFlag(buffer)) {
        case bfCurrent:
        // An inserted row carries the bookmark of the record it was put before, so it too leads to
        // a real place in the table.
        case bfInserted: InternalSetToRecord(buffer); break;
        case bfBOF: InternalFirst(); break;
        case bfEOF: InternalLast(); break;
    }
    // Reached just when the positioning raised nothing; otherwise the position stays unknown and
    // the next call tries again.
    currentRecord_ = index;
}

void TDataSet::UpdateCursorPos() {
    if (recordCount_ > 0) SetCurrentRecord(activeRecord_);
}

// Reads the record after the last row into the spare buffer and takes it into the window. The
// index activeRecord_ stays as it is: when a full window scrolls, the same index means the next
// record, and MoveBy relies on that.
bool TDataSet::GetNextRecord() {
    if (recordCount_ > 0) SetCurrentRecord(recordCount_ - 1);
    if (GetRecord(buffers_[std::size_t(recordCount_)], gmNext, true) != grOK) {
        CursorPosChanged();
        return false;
    }
    if (recordCount_ == 0)
        ActivateBuffers();
    else if (recordCount_ < bufferCount_)
        ++recordCount_;
    else
        MoveBuffer(0, recordCount_);  // the window scrolls: the first row goes
    currentRecord_ = recordCount_ - 1;
    return true;
}

// The mirror of GetNextRecord: the record before row 0 goes to the front. While the window still
// grows, activeRecord_ rises with it to stay on the same record; in a full window the index stays
// and so means the record before.
bool TDataSet::GetPriorRecord() {
    if (recordCount_ > 0) SetCurrentRecord(0);
    if (GetRecord(buffers_[std::size_t(recordCount_)], gmPrior, true) != grOK) {
        CursorPosChanged();
        return false;
    }
    if (recordCount_ == 0) {
        ActivateBuffers();
    } else {
        MoveBuffer(recordCount_, 0);  // when the window is full, its last row goes
        if (recordCount_ < bufferCount_) {
            ++recordCount_;
            ++activeRecord_;
        }
    }
    currentRecord_ = 0;
    return true;
}

// Fills the free rows below and stops when the window is full, so it does not scroll. Returns how
// many records it read.
int TDataSet::GetNextRecords() {
    int count = 0;
    while (recordCount_ < bufferCount_ && GetNextRecord()) ++count;
    return count;
}

int TDataSet::GetPriorRecords() {
    int count = 0;
    while (recordCount_ < bufferCount_ && GetPriorRecord()) ++count;
    return count;
}

// Rebuilds the window around the record at the derived cursor, which the caller must have placed.
// With exact that record must be readable, and the error leaves the old rows in place; otherwise
// the next or the prior record will do, and when there is none the window becomes empty.
void TDataSet::Resync(bool exact, bool center) {
    TRecordBuffer spare = buffers_[std::size_t(recordCount_)];
    if (exact) {
        CursorPosChanged();
        if (GetRecord(spare, gmCurrent, true) != grOK) DatabaseError(data_error::recordNotFound);
    } else if (GetRecord(spare, gmCurrent, false) != grOK && GetRecord(spare, gmNext, false) != grOK &&
               GetRecord(spare, gmPrior, false) != grOK) {
        ClearBuffers();
        DataEvent(deDataSetChange);
        return;
    }
    // The number of rows wanted above the record: its old row, so that the display does not jump,
    // or the middle. With 10 rows centred that is 9 / 2 = 4.
    int before = center ? (bufferCount_ - 1) / 2 : activeRecord_;
    MoveBuffer(recordCount_, 0);
    ActivateBuffers();
    try {
        while (before > 0 && GetPriorRecord()) --before;
        GetNextRecords();
        // Near the end of the table too few records follow, so the rows still free are filled from
        // above.
        GetPriorRecords();
    } catch (...) {
        DataEvent(deDataSetChange);
        throw;
    }
    DataEvent(deDataSetChange);
}

// ---- navigation ----

void TDataSet::First() { FillFromEnd(true); }

void TDataSet::Last() { FillFromEnd(false); }

// Empties the window and fills it from one end. Going to the last record, each GetPriorRecord puts
// a row in front and raises activeRecord_, so the active record ends up in the bottom row.
void TDataSet::FillFromEnd(bool first) {
    CheckBrowseMode();
    DoBeforeScroll();
    ClearBuffers();
    const auto tell = [&] {
        (first ? bof_ : eof_) = true;
        DataEvent(deDataSetChange);
    };
    try {
        if (first) {
            InternalFirst();
            GetNextRecords();
        } else {
            InternalLast();
            GetPriorRecords();
        }
    } catch (...) {
        // The old rows are already gone, so the sources must be told even when reading failed.
        tell();
        throw;
    }
    tell();
    DoAfterScroll();
}

// Moves the active record by up to distance records and returns how far it got, negative for
// backwards. Rows inside the window cost no read. In a full window of 3 with row 1 active,
// MoveBy(3) steps to row 2, then scrolls twice: scrolled is -2 and the result 3, if the records
// exist.
int TDataSet::MoveBy(int distance) {
    CheckBrowseMode();
    int moved = 0;
    DoBeforeScroll();
    if ((distance > 0 && !eof_) || (distance < 0 && !bof_)) {
        bof_ = false;
        eof_ = false;
        const int oldRecordCount = recordCount_;
        int scrolled = 0;
        const auto tell = [&] {
            // When the number of rows changed, a scroll distance cannot describe the new window,
            // so a full change is sent instead.
            if (recordCount_ != oldRecordCount)
                DataEvent(deDataSetChange);
            else
                DataEvent(deDataSetScroll, nullptr, scrolled);
        };
        try {
            for (; distance > 0; --distance, ++moved) {
                if (activeRecord_ < recordCount_ - 1) {
                    ++activeRecord_;
                    continue;
                }
                // Must be taken before the read, which may itself fill the window: a window that
                // was not full gains a row and does not scroll.
                const bool full = recordCount_ == bufferCount_;
                if (!GetNextRecord()) {
                    eof_ = true;
                    break;
                }
                if (full)
                    --scrolled;
                else
                    ++activeRecord_;
            }
            for (; distance < 0; ++distance, --moved) {
                if (activeRecord_ > 0) {
                    --activeRecord_;
                    continue;
                }
                const bool full = recordCount_ == bufferCount_;
                if (!GetPriorRecord()) {
                    bof_ = true;
                    break;
                }
                if (full)
                    ++scrolled;
                else
                    --activeRecord_;
            }
        } catch (...) {
            tell();
            throw;
        }
        tell();
    }
    DoAfterScroll();
    return moved;
}

// ---- editing ----

void TDataSet::CheckBrowseMode() {
    CheckActive();
    DataEvent(deCheckBrowseMode);
    if (state_ == dsEdit || state_ == dsInsert) {
        UpdateRecord();
        if (modified_)
            Post();
        else
            Cancel();
    }
}

void TDataSet::UpdateRecord() {
    if (state_ != dsEdit && state_ != dsInsert && state_ != dsSetKey) DatabaseError(data_error::notEditing);
    DataEvent(deUpdateRecord);
}

void TDataSet::Edit() {
    if (state_ == dsEdit || state_ == dsInsert) return;
    if (recordCount_ == 0) {
        Insert();
        // An empty data set has nothing to edit, so Edit starts a new record there.
        return;
    }
    CheckBrowseMode();
    CheckCanModify();
    DoBeforeEdit();
    // The derived data set reads the record again, which moves its cursor, also when it then refuses.
    CursorPosChanged();
    CheckOperation([this] { InternalEdit(); }, OnEditError);
    GetCalcFields(ActiveBuffer());
    SetState(dsEdit);
    DataEvent(deRecordChange);
    DoAfterEdit();
}

void TDataSet::InitRecord(TRecordBuffer buffer) {
    InternalInitRecord(buffer);
    ClearCalcFields(buffer);
    SetBookmarkFlag(buffer, bfInserted);
}

void TDataSet::BeginInsertAppend() {
    CheckBrowseMode();
    CheckCanModify();
    DoBeforeInsert();
    DoBeforeScroll();
}

void TDataSet::EndInsertAppend() {
    SetState(dsInsert);
    try {
        DoOnNewRecord();
    } catch (...) {
        DropInsert();
        throw;
    }
    // Values that OnNewRecord filled in do not count as changes by the user, so that
    // CheckBrowseMode still cancels a record nobody touched.
    modified_ = false;
    DataEvent(deDataSetChange);
    DoAfterInsert();
    DoAfterScroll();
}

void TDataSet::DropInsert() {
    // The new row is still active here, and its bookmark flag tells where the cursor goes back to:
    // the record it stood before, or an end of the table. Resync then reads from there.
    UpdateCursorPos();
    SetState(dsBrowse);
    Resync();
}

void TDataSet::Insert() {
    BeginInsertAppend();
    // Must be taken before the buffers move, while the active row is still the old record.
    const TBookmark current = GetBookmark();
    // The spare becomes the new record's row and the rows from there slide down. With A B C full
    // and B active the window becomes A, new, B, and C's buffer is the spare.
    MoveBuffer(recordCount_, activeRecord_);
    TRecordBuffer buffer = buffers_[std::size_t(activeRecord_)];
    InitRecord(buffer);
    // The new record stands before the one that was active; the cursor goes back there on Cancel.
    if (recordCount_ == 0)
        SetBookmarkFlag(buffer, bfBOF);
    else if (!current.empty())
        SetBookmarkData(buffer, current.data());
    if (recordCount_ < bufferCount_) ++recordCount_;
    currentRecord_ = -1;
    EndInsertAppend();
}

void TDataSet::Append() {
    BeginInsertAppend();
    ClearBuffers();
    TRecordBuffer buffer = buffers_[0];
    InitRecord(buffer);
    // With this flag GetPriorRecords below starts from InternalLast, so the rows above the new
    // record fill with the last ones of the table while activeRecord_ stays on the new one.
    SetBookmarkFlag(buffer, bfEOF);
    recordCount_ = 1;
    bof_ = false;
    GetPriorRecords();
    EndInsertAppend();
}

// An error from the handlers or from InternalPost leaves the state as it was, so the user can
// correct the record and post again.
void TDataSet::Post() {
    UpdateRecord();
    DataEvent(deCheckBrowseMode);
    DoBeforePost();
    CheckOperation([this] { InternalPost(); }, OnPostError);
    FinishPost();
}

void TDataSet::AddRecord(const std::vector<Variant>& values, bool append) {
    if (append)
        Append();
    else
        Insert();
    // All or nothing: a record the values or the add refused is not left in insert for a later post.
    try {
        for (std::size_t i = 0; i < values.size() && i < fields_.size(); ++i)
            if (!VarIsNull(values[i])) fields_[i]->SetValue(values[i]);
        UpdateRecord();
        DataEvent(deCheckBrowseMode);
        DoBeforePost();
        CheckOperation([this, append] { InternalAddRecord(ActiveBuffer(), append); }, OnPostError);
    } catch (...) {
        if (state_ == dsInsert) DropInsert();
        throw;
    }
    FinishPost();
}

void TDataSet::FinishPost() {
    CursorPosChanged();
    SetState(dsBrowse);
    Resync();
    DoAfterPost();
}

void TDataSet::Cancel() {
    if (state_ != dsEdit && state_ != dsInsert) return;
    DataEvent(deCheckBrowseMode);
    DoBeforeCancel();
    const bool editing = state_ == dsEdit;
    // Reading neighbour rows may have left the derived cursor elsewhere; InternalCancel and Resync
    // must start from the active record.
    UpdateCursorPos();
    if (editing) InternalCancel();
    SetState(dsBrowse);
    Resync();
    DoAfterCancel();
}

void TDataSet::Delete() {
    CheckActive();
    if (state_ == dsInsert || state_ == dsSetKey) {
        Cancel();
        return;
    }
    if (recordCount_ == 0) DatabaseError(data_error::emptyDataSet);
    CheckCanModify();
    DataEvent(deCheckBrowseMode);
    DoBeforeDelete();
    DoBeforeScroll();
    // The derived data set deletes at its own cursor, which scrolling may have left on another
    // row; without this the wrong record could go.
    UpdateCursorPos();
    CheckOperation([this] { InternalDelete(); }, OnDeleteError);
    CursorPosChanged();
    SetState(dsBrowse);
    Resync();
    DoAfterDelete();
    DoAfterScroll();
}

void TDataSet::Refresh() {
    Run(BeforeRefresh);
    CheckBrowseMode();
    UpdateCursorPos();
    try {
        InternalRefresh();
    } catch (...) {
        // The failed refresh may have moved the cursor or changed the table, so the window is
        // rebuilt before the error goes on.
        CursorPosChanged();
        Resync();
        throw;
    }
    CursorPosChanged();
    Resync();
    Run(AfterRefresh);
}

// ---- bookmarks ----

bool TDataSet::BookmarkAvailable() {
    return (state_ == dsBrowse || state_ == dsEdit || state_ == dsInsert) && recordCount_ > 0 &&
           GetBookmarkFlag(ActiveBuffer()) == bfCurrent;
}

TBookmark TDataSet::GetBookmark() {
    if (!BookmarkAvailable()) return {};
    TBookmark bookmark(static_cast<std::size_t>(bookmarkSize_));
    GetBookmarkData(ActiveBuffer(), bookmark.data());
    return bookmark;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
    if (bookmark.empty()) return;
    CheckBrowseMode();
    // A bookmark of another size cannot be this data set's; reading it would run past its end.
    if (bookmark.size() != std::size_t(bookmarkSize_)) DatabaseError("Bookmark is invalid");
    DoBeforeScroll();
    // A refused bookmark may have moved the derived cursor all the same.
    CursorPosChanged();
    InternalGotoBookmark(bookmark.data());
    // Exact, because landing on a neighbour would hide that the bookmarked record is gone.
    Resync(true, true);
    DoAfterScroll();
}

// Empty bookmarks are equal to each other and come before others. The rest compare by bytes, a
// prefix before the longer one, which need not be the order of the records.
int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
    if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : a.empty() ? -1 : 1;
    const int order = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (order != 0) return order < 0 ? -1 : 1;
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// ---- controls and events ----

void TDataSet::DisableControls() {
    if (disableCount_++ == 0) stateWhenDisabled_ = state_;
}

void TDataSet::EnableControls() {
    // A call without a matching DisableControls is ignored, and nested calls wait for the
    // outermost one. The events missed meanwhile are replaced by at most one state change and one
    // full data change.
    if (disableCount_ == 0 || --disableCount_ > 0) return;
    if (stateWhenDisabled_ != state_) DataEvent(deUpdateState);
    if (state_ != dsInactive) DataEvent(deDataSetChange);
}

void TDataSet::DataEvent(TDataEvent event, TField* field, int distance) {
    if (event == deFieldChange && field) {
        // This part runs with controls disabled too: the flag decides between Post and Cancel,
        // whether anything is shown or not.
        if (field->FieldKind == fkData || field->FieldKind == fkInternalCalc) modified_ = true;
        // Calculated fields do not start a new calculation, else setting one within GetCalcFields
        // would call it again without end. The calculation precedes Change, so OnChange sees the
        // new results.
        if (AutoCalcFields && !field->Calculated() && (state_ == dsEdit || state_ == dsInsert))
            GetCalcFields(ActiveBuffer());
        field->Change();
    } else if (event == dePropertyChange) {
        fieldDefs_.Updated = false;
    }
    if (disableCount_ > 0) return;
    // Goes over a copy, since a source's handlers may register or unregister sources, which would
    // invalidate the iteration.
    for (TDataSource* source : std::vector<TDataSource*>(sources_)) source->DataEvent(event, field, distance);
}

void TDataSet::RegisterSource(TDataSource& source) { sources_.push_back(&source); }

void TDataSet::UnregisterSource(TDataSource& source) {
    std::erase(sources_, &source);
    UpdateBufferCount();
}

// Follows the chain from the source to its data set, to that one's own source and so on; true
// means that linking to it would close a circle.
bool TDataSet::IsLinkedTo(const TDataSource* source) {
    while (source) {
        TDataSet* dataSet = source->DataSet();
        if (!dataSet) return false;
        if (dataSet == this) return true;
        source = dataSet->GetDataSource();
    }
    return false;
}

// ---- fields ----

void TDataSet::InitFieldDefs() {
    InternalInitFieldDefs();
    fieldDefs_.Updated = true;
}

TField* TDataSet::FindField(const std::string& name) const {
    for (const auto& field : fields_)
        if (field->FieldName().size() == name.size() && strcasecmp(field->FieldName().c_str(), name.c_str()) == 0)
            return field.get();
    return nullptr;
}

TField& TDataSet::FieldByName(const std::string& name) const {
    TField* field = FindField(name);
    if (!field) DatabaseErrorFmt(data_error::fieldNotFound, name);
    return *field;
}

// Splits at semicolons, trims spaces and skips empty pieces: "Id; Name;" gives Id and Name. An
// unknown name raises the error from FieldByName.
std::vector<TField*> TDataSet::GetFieldList(const std::string& names) const {
    std::vector<TField*> list;
    std::size_t start = 0;
    while (start <= names.size()) {
        std::size_t end = names.find(';', start);
        if (end == std::string::npos) end = names.size();
        std::string name = names.substr(start, end - start);
        name.erase(0, name.find_first_not_of(' '));
        name.erase(name.find_last_not_of(' ') + 1);
        if (!name.empty()) list.push_back(&FieldByName(name));
        start = end + 1;
    }
    return list;
}

TField& TDataSet::AddField(std::unique_ptr<TField> field) {
    if (Active()) DatabaseError(data_error::openDataSet);
    if (FindField(field->FieldName())) DatabaseErrorFmt(data_error::duplicateFieldName, field->FieldName());
    field->dataSet_ = this;
    fields_.push_back(std::move(field));
    return *fields_.back();
}

void TDataSet::CreateFields() {
    for (int i = 0; i < fieldDefs_.Count(); ++i) fieldDefs_[i].CreateField(*this);
}

void TDataSet::DestroyFields() { fields_.clear(); }

// Connects the fields to the table's columns, or just clears their numbers when binding is false.
// Calculated and lookup fields get consecutive places in the calculated area, a presence byte plus
// DataSize each: a string of size 20 takes bytes 0 to 21, an integer after it starts at 22, and
// the area is 27 bytes.
void TDataSet::BindFields(bool binding) {
    calcFieldsSize_ = 0;
    for (const auto& field : fields_) {
        field->fieldNo_ = -1;
        if (!binding) continue;
        if (field->FieldKind != fkData) {
            field->offset_ = calcFieldsSize_;
            calcFieldsSize_ += field->DataSize() + 1;
            continue;
        }
        const TFieldDef* def = fieldDefs_.Find(field->FieldName());
        if (!def) DatabaseErrorFmt(data_error::fieldNotFound, field->DisplayName());
        if (def->DataType != field->DataType()) DatabaseErrorFmt(data_error::fieldTypeMismatch, field->DisplayName());
        // The derived data set copies the table's characters into a buffer of the field's size.
        if (def->DataType == ftString && def->Size != field->Size())
            DatabaseErrorFmt(data_error::fieldSizeMismatch, field->DisplayName());
        field->fieldNo_ = def->FieldNo;
    }
}

bool TDataSet::GetCalcFieldData(const std::uint8_t* area, const TField& field, void* buffer) const {
    const TDataSetState state = State();
    if (state != dsBrowse && state != dsEdit && state != dsInsert && state != dsCalcFields) return false;
    const std::uint8_t* at = area + field.Offset();
    if (!at[0]) return false;
    // A null buffer just asks whether there is a value. Places are packed without alignment, so
    // values are copied by bytes.
    if (buffer) std::memcpy(buffer, at + 1, std::size_t(field.DataSize()));
    return true;
}

void TDataSet::SetCalcFieldData(std::uint8_t* area, const TField& field, const void* buffer) {
    std::uint8_t* at = area + field.Offset();
    at[0] = buffer ? 1 : 0;
    if (buffer)
        std::memcpy(at + 1, buffer, std::size_t(field.DataSize()));
    else
        std::memset(at + 1, 0, std::size_t(field.DataSize()));
}

// Computes the lookup and calculated fields of one buffer. Without such fields it returns at once,
// and OnCalcFields does not run either.
void TDataSet::GetCalcFields(TRecordBuffer buffer) {
    if (calcFieldsSize_ == 0 || !buffer) return;
    // Calls can nest, for instance when a handler causes another calculation, so the previous
    // buffer is put back on both ways out.
    TRecordBuffer outer = calcBuffer_;
    const TDataSetState saved = SetTempState(dsCalcFields);
    calcBuffer_ = buffer;
    try {
        ClearCalcFields(buffer);
        for (const auto& field : fields_) {
            if (field->FieldKind != fkLookup || !field->LookupDataSet || !field->LookupDataSet->Active()) continue;
            const std::vector<TField*> keys = GetFieldList(field->KeyFields);
            // Lookup works with a single key field; with none or several the field stays null, as
            // ClearCalcFields left it.
            if (keys.size() != 1) continue;
            field->SetValue(
                field->LookupDataSet->Lookup(field->LookupKeyFields, keys[0]->Value(), field->LookupResultField));
        }
        // Runs after the lookups, so the handler can already use their results.
        Run(OnCalcFields);
    } catch (...) {
        calcBuffer_ = outer;
        RestoreState(saved);
        throw;
    }
    calcBuffer_ = outer;
    RestoreState(saved);
}

std::unique_ptr<TStream> TDataSet::CreateBlobStream(TField&, TBlobStreamMode) { return nullptr; }

int TDataSet::Translate(const char* source, char* dest, bool) {
    if (!source) {
        dest[0] = '\0';
        return 0;
    }
    const std::size_t length = std::strlen(source);
    if (source != dest) std::memcpy(dest, source, length);
    return int(length);
}

bool TDataSet::Locate(const std::string&, const Variant&, TLocateOptions) { return false; }

// Without a search in the derived data set, Lookup gives null, and GetCalcFields then clears the
// lookup field with it.
Variant TDataSet::Lookup(const std::string&, const Variant&, const std::string&) { return {}; }
