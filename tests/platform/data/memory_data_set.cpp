// Implements memory_data_set.h: the in-memory data set and its blob stream, the people table and
// the recording link.
#include "tests/platform/data/memory_data_set.h"

#include "platform/codepage.h"
#include "platform/data/stream.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

namespace {

// Keeps table records as flat byte images in a vector and serves them to the data set framework
// through a cursor index. The constructor fixes where each column lies in the image, and opening
// adds room behind it for calculated fields, the record's identity and a bookmark flag. GetRecord
// moves the cursor and copies an image into a framework buffer; field reads and writes then work
// on whichever buffer ActiveRecordBuffer picks for the current state, and InternalPost copies the
// image back. Filtering and searching lend a scratch buffer through filterBuffer_ while the state
// is dsFilter. Memo text lives in memos, with just its index in the image.
int nativeSize(const MemoryColumn& column) {
    switch (column.type) {
        case ftString: return column.size;
        case ftSmallint: return 2;
        case ftInteger:
        case ftDate:
        case ftMemo:
        case ftBlob: return 4;
        case ftBoolean: return 1;
        case ftFloat:
        case ftDateTime: return 8;
        case ftUnknown: return 0;
    }
    return 0;
}

}  // namespace

// Holds one memo of the active record; a changed stream stores a new memo when it goes.
class MemoryBlobStream : public TStream {
public:
    // The buffer is picked once, here, and kept for the life of the stream, so the stream must be
    // gone before that buffer is freed or starts to hold another record.
    MemoryBlobStream(MemoryDataSet& dataSet, TField& field, TBlobStreamMode mode)
        : dataSet_(dataSet), field_(field), buffer_(dataSet.ActiveRecordBuffer()) {
        if (!buffer_) return;
        if (mode != bmRead) {
            if (field.ReadOnly) DatabaseErrorFmt(data_error::fieldReadOnly, field.DisplayName());
            if (dataSet.State() != dsEdit && dataSet.State() != dsInsert) DatabaseError(data_error::notEditing);
        }
        // A stream opened with bmWrite starts empty and already counts as modified, so closing it
        // without a single Write still stores an empty memo in place of the old one.
        if (mode == bmWrite) {
            modified_ = true;
            return;
        }
        // The presence byte is skipped without a look: a field that was not filled has a zeroed
        // image, so its index is 0 and the text is the empty first entry of memos.
        std::int32_t index = 0;
        std::memcpy(&index, buffer_ + dataSet.FieldOffset(field.FieldNo()) + 1, 4);
        data_ = dataSet.memos[std::size_t(index)];
        if (field.Transliterate) data_ = platform::oemToAnsi(data_);
    }
    ~MemoryBlobStream() override {
        // Nothing is stored unless the data set is still being edited, so the stream has to be
        // destroyed before Post for its text to reach the record.
        if (!modified_ || (dataSet_.State() != dsEdit && dataSet_.State() != dsInsert)) return;
        // The new text goes to a new entry instead of over the old one. The stored record and
        // savedImage_ still carry the old index, so cancelling the edit or reading the old value
        // finds the earlier memo.
        dataSet_.memos.push_back(field_.Transliterate ? platform::ansiToOem(data_) : data_);
        const auto index = std::int32_t(dataSet_.memos.size() - 1);
        std::uint8_t* at = buffer_ + dataSet_.FieldOffset(field_.FieldNo());
        at[0] = 1;
        std::memcpy(at + 1, &index, 4);
        field_.Modified = true;
        dataSet_.calls.push_back("memo stored");
    }
    std::int32_t Read(void* buffer, std::int32_t count) override {
        // With 10 bytes of data, position 7 and count 5, the result is 3. A position past the end
        // gives a negative remainder, which the clamp turns into 0. The count must not be
        // negative, since clamp needs its lower bound not to exceed the upper.
        const auto n = std::clamp<std::int32_t>(std::int32_t(data_.size()) - position_, 0, count);
        std::memcpy(buffer, data_.data() + position_, std::size_t(n));
        position_ += n;
        return n;
    }
    std::int32_t Write(const void* buffer, std::int32_t count) override {
        // Everything after the position is dropped before the new bytes go in: writing 2 bytes at
        // position 3 of a 10-byte memo leaves 5 bytes. A position past the end is filled up with
        // zero bytes.
        data_.resize(std::size_t(position_));
        data_.append(static_cast<const char*>(buffer), std::size_t(count));
        position_ += count;
        modified_ = true;
        return count;
    }
    std::int32_t Seek(std::int32_t offset, TSeekOrigin origin) override {
        // The offset is added as it stands, so a move back from the current position or from the
        // end takes a negative offset.
        position_ = origin == soBeginning ? offset
                    : origin == soCurrent ? position_ + offset
                                          : std::int32_t(data_.size()) + offset;
        return position_;
    }

private:
    MemoryDataSet& dataSet_;
    TField& field_;
    TRecordBuffer buffer_;
    std::string data_;
    std::int32_t position_ = 0;
    bool modified_ = false;
};

MemoryDataSet::MemoryDataSet(std::vector<MemoryColumn> schema) : schema_(std::move(schema)) {
    for (const MemoryColumn& column : schema_) {
        // Each field takes one presence byte plus its native size. For the people schema the
        // offsets are 0, 21, 24, 29, 31, 40 and 45, and the image is 50 bytes long.
        offsets_.push_back(imageSize_);
        imageSize_ += 1 + nativeSize(column);
    }
}

// Closing has to happen here: once this destructor is done, virtual calls from the base class no
// longer reach InternalClose and the other overrides of this class.
MemoryDataSet::~MemoryDataSet() { Close(); }

void MemoryDataSet::addStored(const std::vector<std::string>& texts) {
    // The zeroed image makes every field null at first, so empty texts and columns beyond the end
    // of texts need no further work. Identities count upward and are not given out again after a
    // deletion, so an old bookmark cannot come to mean a newer record.
    Record record{nextId_++, std::vector<std::uint8_t>(std::size_t(imageSize_), 0)};
    for (std::size_t i = 0; i < schema_.size() && i < texts.size(); ++i) {
        const std::string& text = texts[i];
        std::uint8_t* at = record.image.data() + offsets_[i];
        if (text.empty()) continue;
        at[0] = 1;
        switch (schema_[i].type) {
            case ftString: {
                const std::string oem = platform::ansiToOem(text);
                // Blanks go in first and the text over them: "P01" in a 20-character column
                // becomes 3 characters and 17 blanks, and a longer text is cut at the column size.
                std::memset(at + 1, ' ', std::size_t(schema_[i].size));
                std::memcpy(at + 1, oem.data(), std::min(oem.size(), std::size_t(schema_[i].size)));
                break;
            }
            case ftSmallint: {
                const auto v = std::int16_t(std::stoi(text));
                std::memcpy(at + 1, &v, 2);
                break;
            }
            case ftInteger: {
                const std::int32_t v = std::stoi(text);
                std::memcpy(at + 1, &v, 4);
                break;
            }
            // Just "T" is true; another non-empty text is stored as a present false, not as null.
            case ftBoolean: at[1] = text == "T" ? 1 : 0; break;
            case ftFloat: {
                const double v = std::stod(text);
                std::memcpy(at + 1, &v, 8);
                break;
            }
            case ftDate: {
                TDateTime date = 0;
                // The text is eight digits, year, month and day: "20240101" is split into 2024, 01
                // and 01. The image keeps a whole number of days.
                TryEncodeDate(std::stoi(text.substr(0, 4)), std::stoi(text.substr(4, 2)), std::stoi(text.substr(6, 2)),
                              date);
                const std::int32_t days = DateTimeToDateDays(date);
                std::memcpy(at + 1, &days, 4);
                break;
            }
            case ftDateTime: {
                // Unlike a date, a date-time is given as the number itself and not as calendar
                // digits.
                const double v = std::stod(text);
                std::memcpy(at + 1, &v, 8);
                break;
            }
            case ftMemo:
            case ftBlob: {
                // Memo text is converted to the stored code page, while blob bytes are kept as
                // given.
                memos.push_back(schema_[i].type == ftMemo ? platform::ansiToOem(text) : text);
                const auto index = std::int32_t(memos.size() - 1);
                std::memcpy(at + 1, &index, 4);
                break;
            }
            case ftUnknown: break;
        }
    }
    records.push_back(std::move(record));
}

// The field name is matched without regard to case, and an unknown name gives an empty string. For
// a known field, a record number out of range makes at() throw.
std::string MemoryDataSet::storedBytes(int record, const std::string& field) const {
    for (std::size_t i = 0; i < schema_.size(); ++i)
        if (strcasecmp(schema_[i].name.c_str(), field.c_str()) == 0) {
            const auto* at = records.at(std::size_t(record)).image.data() + offsets_[i] + 1;
            return std::string(reinterpret_cast<const char*>(at), std::size_t(nativeSize(schema_[i])));
        }
    return {};
}

// ---- layout ----

std::int32_t MemoryDataSet::idOf(TRecordBuffer buffer) const {
    std::int32_t id = 0;
    // Copied bytewise because the identity follows an image of arbitrary length and so need not be
    // aligned for a 32-bit read.
    std::memcpy(&id, idAt(buffer), 4);
    return id;
}

// The flag is the last byte of the buffer, right behind the 4-byte identity.
std::uint8_t& MemoryDataSet::flagOf(TRecordBuffer buffer) const { return buffer[imageSize_ + CalcFieldsSize() + 4]; }

TRecordBuffer MemoryDataSet::AllocRecordBuffer() {
    calls.push_back("AllocRecordBuffer");
    // Zeroed memory means that all fields start as null. The size comes from InternalOpen, so
    // buffers can be allocated only after it has set bufferSize_, and they must be released with
    // free.
    return static_cast<TRecordBuffer>(std::calloc(std::size_t(bufferSize_), 1));
}

void MemoryDataSet::FreeRecordBuffer(TRecordBuffer& buffer) {
    std::free(buffer);
    buffer = nullptr;
}

void MemoryDataSet::GetBookmarkData(TRecordBuffer buffer, std::uint8_t* bookmark) {
    std::memcpy(bookmark, idAt(buffer), 4);
}

void MemoryDataSet::SetBookmarkData(TRecordBuffer buffer, const std::uint8_t* bookmark) {
    // From here on the buffer stands for another record: idOf, and with it edit, post and delete,
    // follow the identity written here, not the image.
    std::memcpy(idAt(buffer), bookmark, 4);
}

TBookmarkFlag MemoryDataSet::GetBookmarkFlag(TRecordBuffer buffer) { return TBookmarkFlag(flagOf(buffer)); }

void MemoryDataSet::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) { flagOf(buffer) = flag; }

void MemoryDataSet::ClearCalcFields(TRecordBuffer buffer) {
    // Clears just the stretch between the image and the identity, so the stored fields and the
    // bookmark survive.
    std::memset(buffer + imageSize_, 0, std::size_t(CalcFieldsSize()));
}

int MemoryDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
    // Empty bookmarks hold no identity to read and are left to the base class. For the others,
    // identity order is also record order, because records are appended with rising identities and
    // otherwise only erased.
    if (a.empty() || b.empty()) return TDataSet::CompareBookmarks(a, b);
    std::int32_t x = 0, y = 0;
    std::memcpy(&x, a.data(), 4);
    std::memcpy(&y, b.data(), 4);
    return x < y ? -1 : x > y ? 1 : 0;
}

// ---- open and close ----

void MemoryDataSet::InternalOpen() {
    calls.push_back("InternalOpen");
    // The order matters: definitions come first, default fields are made from them, and then the
    // fields are bound. The buffer size is worked out after that, from the calculated-field size
    // then in force, plus 4 bytes of identity and 1 of flag.
    InternalInitFieldDefs();
    if (DefaultFields()) CreateFields();
    BindFields(true);
    bufferSize_ = imageSize_ + CalcFieldsSize() + 5;
    bookmarkSize_ = 4;
    open_ = true;
    InternalFirst();
}

void MemoryDataSet::InternalClose() {
    calls.push_back("InternalClose");
    // Fields are unbound before the default ones are destroyed, the reverse of opening. Records
    // and memos stay, so the data set can be opened again with the same contents.
    BindFields(false);
    if (DefaultFields()) DestroyFields();
    open_ = false;
}

void MemoryDataSet::InternalInitFieldDefs() {
    // Cleared first so that opening again does not add the same columns twice.
    FieldDefs().Clear();
    for (const MemoryColumn& column : schema_)
        FieldDefs().Add(column.name, column.type, column.type == ftString ? column.size : 0);
}

// ---- cursor ----

int MemoryDataSet::indexOfId(std::int32_t id) const {
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].id == id) return int(i);
    return -1;
}

// Tells whether the filter handler lets a record through. With filtering off or no handler set,
// every record passes.
bool MemoryDataSet::accepts(int index) {
    if (!Filtered() || !OnFilterRecord) return true;
    std::vector<std::uint8_t> scratch(std::size_t(bufferSize_), 0);
    // Only the image is filled in; the calculated fields, identity and flag of the scratch buffer
    // remain zero while the handler runs.
    std::memcpy(scratch.data(), records[std::size_t(index)].image.data(), std::size_t(imageSize_));
    filterBuffer_ = scratch.data();
    // In dsFilter, ActiveRecordBuffer returns filterBuffer_, so the fields the handler reads come
    // from this record and not from the active one.
    const TDataSetState saved = SetTempState(dsFilter);
    // A handler that leaves the flag alone keeps the record.
    bool accept = true;
    try {
        OnFilterRecord(*this, accept);
    } catch (...) {
        // The handler may throw. Without this the data set would stay in dsFilter with
        // filterBuffer_ pointing at the scratch vector that is about to be destroyed.
        RestoreState(saved);
        filterBuffer_ = nullptr;
        throw;
    }
    RestoreState(saved);
    filterBuffer_ = nullptr;
    return accept;
}

void MemoryDataSet::InternalFirst() {
    calls.push_back("InternalFirst");
    // One place before the first record, so that the next gmNext fetch lands on index 0.
    cursor_ = -1;
}

void MemoryDataSet::InternalLast() {
    calls.push_back("InternalLast");
    // One place after the last record, so that a gmPrior fetch lands on the last one.
    cursor_ = int(records.size());
}

TGetResult MemoryDataSet::GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) {
    const int size = int(records.size());
    TGetResult result = grOK;
    if (mode == gmCurrent) {
        // A gmCurrent request does not move the cursor; a cursor outside the records or on a
        // record the filter rejects is an error.
        if (cursor_ < 0 || cursor_ >= size || !accepts(cursor_)) result = grError;
    } else {
        const int step = mode == gmNext ? 1 : -1;
        // Steps on past rejected records. With 3 records and the cursor at 3, gmPrior gives 2,
        // while gmNext gives 4, which is brought back to 3 and reported as grEOF. With no records,
        // gmNext ends at 0, also grEOF.
        int at = std::clamp(cursor_, -1, size) + step;
        while (at >= 0 && at < size && !accepts(at)) at += step;
        cursor_ = std::clamp(at, -1, size);
        if (cursor_ < 0)
            result = grBOF;
        else if (cursor_ >= size)
            result = grEOF;
    }
    if (result == grError && doCheck) DatabaseError("Record request beyond range of table");
    // The buffer is left untouched when no record was fetched.
    if (result != grOK) return result;
    const Record& record = records[std::size_t(cursor_)];
    std::memcpy(buffer, record.image.data(), std::size_t(imageSize_));
    std::memcpy(idAt(buffer), &record.id, 4);
    flagOf(buffer) = bfCurrent;
    // Comes last because a calculation may read the stored fields, and GetRecNo in that state
    // needs the identity and flag already in place.
    GetCalcFields(buffer);
    return grOK;
}

// The filter is not asked here; a rejected record can become the cursor position, and a gmCurrent
// fetch then reports the error.
void MemoryDataSet::InternalGotoBookmark(const std::uint8_t* bookmark) {
    std::int32_t id = 0;
    std::memcpy(&id, bookmark, 4);
    const int index = indexOfId(id);
    // As a table's read of a record it no longer has: the cursor ends up after the last record.
    cursor_ = index < 0 ? int(records.size()) : index;
    if (index < 0) DatabaseError("Bookmark is invalid for table");
}

void MemoryDataSet::InternalSetToRecord(TRecordBuffer buffer) {
    calls.push_back("InternalSetToRecord");
    InternalGotoBookmark(idAt(buffer));
}

int MemoryDataSet::GetRecordCount() {
    CheckActive();
    // Counts every stored record, including those the filter hides.
    return int(records.size());
}

int MemoryDataSet::GetRecNo() {
    CheckActive();
    // While calculated fields are being worked out, the record in question is in CalcBuffer, which
    // may be another row than the active one.
    TRecordBuffer buffer = State() == dsCalcFields ? CalcBuffer() : ActiveBuffer();
    // A row whose flag is not bfCurrent has no stored record behind it, so its number is 0.
    // Otherwise the number is the 1-based place among all records, filtered or not.
    if (!buffer || GetBookmarkFlag(buffer) != bfCurrent) return 0;
    return indexOfId(idOf(buffer)) + 1;
}

void MemoryDataSet::SetRecNo(int value) {
    CheckBrowseMode();
    // A number out of range is ignored without an error and without scroll events.
    if (value < 1 || value > int(records.size())) return;
    DoBeforeScroll();
    cursor_ = value - 1;
    // Setting cursor_ alone changes no buffer; Resync fetches the window again around the new
    // position.
    Resync(true, true);
    DoAfterScroll();
}

// ---- editing ----

void MemoryDataSet::InternalInitRecord(TRecordBuffer buffer) { std::memset(buffer, 0, std::size_t(imageSize_)); }

void MemoryDataSet::InternalEdit() {
    // As a table does: the record is read again (the cursor goes to it), then locked.
    const std::int32_t id = idOf(ActiveBuffer());
    const int index = indexOfId(id);
    cursor_ = index;
    // Copies just the image, so the identity and flag behind it stay. It runs before the lock
    // check, so a refused edit still leaves the row showing the stored values.
    std::memcpy(ActiveBuffer(), records[std::size_t(index)].image.data(), std::size_t(imageSize_));
    if (locked.count(id)) DatabaseError("Record is locked by another user");
    calls.push_back("InternalEdit");
    // Kept for reads in dsOldValue, and taken only once the lock check has passed.
    savedImage_ = records[std::size_t(index)].image;
}

void MemoryDataSet::InternalPost() {
    TRecordBuffer buffer = ActiveBuffer();
    if (State() == dsEdit) {
        calls.push_back("InternalPost edit");
        // Found by identity, not by cursor_, which later fetches may have moved to another record.
        const int index = indexOfId(idOf(buffer));
        std::memcpy(records[std::size_t(index)].image.data(), buffer, std::size_t(imageSize_));
        cursor_ = index;
    } else {
        calls.push_back("InternalPost insert");
        // A new record goes to the end of the vector wherever the insert was begun, and gets its
        // identity only now.
        records.push_back({nextId_++, std::vector<std::uint8_t>(buffer, buffer + imageSize_)});
        cursor_ = int(records.size()) - 1;
    }
    savedImage_.clear();
}

void MemoryDataSet::InternalAddRecord(TRecordBuffer buffer, bool append) {
    // The append flag changes just the logged text; both kinds of call add the record at the end.
    calls.push_back(append ? "InternalAddRecord append" : "InternalAddRecord insert");
    records.push_back({nextId_++, std::vector<std::uint8_t>(buffer, buffer + imageSize_)});
    cursor_ = int(records.size()) - 1;
}

void MemoryDataSet::InternalCancel() {
    calls.push_back("InternalCancel");
    // Edits change only the active buffer until they are posted, so there is no stored record to
    // put back.
    savedImage_.clear();
}

void MemoryDataSet::InternalDelete() {
    calls.push_back("InternalDelete");
    // The active row's identity decides which record goes, since cursor_ may stand on a different
    // one after the window was filled.
    const int index = indexOfId(idOf(ActiveBuffer()));
    records.erase(records.begin() + index);
    // The record after the deleted one, or the one before it when it was the last.
    cursor_ = std::min(index, int(records.size()) - 1);
}

// ---- fields ----

TRecordBuffer MemoryDataSet::ActiveRecordBuffer() {
    switch (State()) {
        // With no rows the buffer holds no record, and the null result makes GetFieldData report
        // the field as null.
        case dsBrowse: return IsEmpty() ? nullptr : ActiveBuffer();
        case dsEdit:
        case dsInsert:
        case dsNewValue: return ActiveBuffer();
        case dsCalcFields: return CalcBuffer();
        case dsFilter: return filterBuffer_;
        // Without an edit in progress there is no saved image, and the old value is the current
        // one.
        case dsOldValue: return savedImage_.empty() ? ActiveBuffer() : savedImage_.data();
        default: return nullptr;
    }
}

bool MemoryDataSet::GetFieldData(TField& field, void* buffer) {
    TRecordBuffer record = ActiveRecordBuffer();
    if (!record) return false;
    // Fields numbered below 1 have no column in the image; their values lie in the
    // calculated-field area behind it.
    if (field.FieldNo() < 1) return GetCalcFieldData(record + imageSize_, field, buffer);
    const std::uint8_t* at = record + FieldOffset(field.FieldNo());
    if (!at[0]) return false;
    // A call without a buffer only asks whether the field has a value.
    if (!buffer || field.DataSize() == 0) return true;
    if (field.DataType() == ftString) {
        std::memset(buffer, 0, std::size_t(field.DataSize()));
        std::string text(reinterpret_cast<const char*>(at + 1), std::size_t(field.Size()));
        // For text of nothing but blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so
        // the whole text is erased. Such a field is then reported as null although its presence
        // byte is set.
        text.erase(text.find_last_not_of(' ') + 1);
        if (text.empty()) return false;
        std::memcpy(buffer, text.data(), text.size());
        return true;
    }
    std::memcpy(buffer, at + 1, std::size_t(field.DataSize()));
    return true;
}

void MemoryDataSet::SetFieldData(TField& field, const void* buffer) {
    const TDataSetState state = State();
    if (state != dsEdit && state != dsInsert && state != dsCalcFields && state != dsFilter && state != dsNewValue)
        DatabaseError(data_error::notEditing);
    TRecordBuffer record = ActiveRecordBuffer();
    if (field.FieldNo() < 1) {
        SetCalcFieldData(record + imageSize_, field, buffer);
    } else {
        // While fields are being calculated only calculated fields may be written, not the stored
        // ones.
        if (state == dsCalcFields) DatabaseError(data_error::notEditing);
        if (field.ReadOnly && state != dsFilter) DatabaseErrorFmt(data_error::fieldReadOnly, field.DisplayName());
        // Runs before the first byte of the image is changed.
        field.Validate(buffer);
        std::uint8_t* at = record + FieldOffset(field.FieldNo());
        // A null buffer makes the field null. A string is also blanked, while other types keep
        // their old bytes, which the cleared presence byte hides from GetFieldData.
        at[0] = buffer ? 1 : 0;
        if (field.DataType() == ftString) {
            std::memset(at + 1, ' ', std::size_t(field.Size()));
            if (buffer) {
                const char* text = static_cast<const char*>(buffer);
                std::memcpy(at + 1, text, std::min(std::strlen(text), std::size_t(field.Size())));
            }
        } else if (buffer) {
            std::memcpy(at + 1, buffer, std::size_t(field.DataSize()));
        }
    }
    // Writes in the calculating, filter and new-value states raise no field change event.
    if (state != dsCalcFields && state != dsFilter && state != dsNewValue) DataEvent(deFieldChange, &field);
}

std::unique_ptr<TStream> MemoryDataSet::CreateBlobStream(TField& field, TBlobStreamMode mode) {
    // The caller owns the stream, and a changed memo reaches the record only when the caller lets
    // it go.
    return std::make_unique<MemoryBlobStream>(*this, field, mode);
}

int MemoryDataSet::Translate(const char* source, char* dest, bool toOem) {
    if (!source) {
        dest[0] = '\0';
        return 0;
    }
    // The source is copied before dest is written, so both may point to the same memory.
    const std::string text(source);
    const std::string converted = toOem ? platform::ansiToOem(text) : platform::oemToAnsi(text);
    std::memcpy(dest, converted.data(), converted.size());
    return int(text.size());
}

// ---- searching ----

std::string MemoryDataSet::fieldTextOf(int index, TField& field) {
    std::vector<std::uint8_t> scratch(std::size_t(bufferSize_), 0);
    std::memcpy(scratch.data(), records[std::size_t(index)].image.data(), std::size_t(imageSize_));
    // The same loan of a scratch buffer as in accepts, here so that AsString reads and formats the
    // field of any record without moving the cursor.
    filterBuffer_ = scratch.data();
    const TDataSetState saved = SetTempState(dsFilter);
    std::string text = field.AsString();
    RestoreState(saved);
    filterBuffer_ = nullptr;
    return text;
}

bool MemoryDataSet::Locate(const std::string& keyFields, const Variant& keyValues, TLocateOptions options) {
    CheckBrowseMode();
    TField& field = FieldByName(keyFields);
    const std::string key = VarToStr(keyValues);
    for (int i = 0; i < int(records.size()); ++i) {
        std::string text = fieldTextOf(i, field);
        // Cutting the text to the key's length turns the comparison into a prefix test: "P01" is
        // cut to "P0" and matches the key "P0".
        if (options & loPartialKey) text = text.substr(0, key.size());
        const bool match = options & loCaseInsensitive ? strcasecmp(text.c_str(), key.c_str()) == 0 : text == key;
        if (!match) continue;
        // Scroll events come only once a match is found, so a failed search leaves the cursor
        // alone and raises none.
        DoBeforeScroll();
        cursor_ = i;
        Resync(true, true);
        DoAfterScroll();
        return true;
    }
    return false;
}

Variant MemoryDataSet::Lookup(const std::string& keyFields, const Variant& keyValues, const std::string& resultFields) {
    // Each argument names a single field. Cursor and window stay where they are, and the result is
    // the field's text whatever its type; without a match it is a default Variant.
    TField& key = FieldByName(keyFields);
    TField& result = FieldByName(resultFields);
    for (int i = 0; i < int(records.size()); ++i)
        if (fieldTextOf(i, key) == VarToStr(keyValues)) return fieldTextOf(i, result);
    return {};
}

std::vector<MemoryColumn> peopleSchema() {
    return {{"NAME", ftString, 20}, {"AGE", ftSmallint}, {"COUNT", ftInteger}, {"SEX", ftBoolean},
            {"RATE", ftFloat},      {"BORN", ftDate},    {"NOTE", ftMemo}};
}

// The leading zero makes names sort in number order up to 99: 7 gives "P07" and 12 gives "P12".
std::string personName(int i) { return (i < 10 ? "P0" : "P") + std::to_string(i); }

// Record 3, for example, is P03, aged 23, with COUNT 300 and SEX true, as odd numbers are. The
// empty last text leaves NOTE null.
void addPeople(MemoryDataSet& dataSet, int count) {
    for (int i = 1; i <= count; ++i)
        dataSet.addStored(
            {personName(i), std::to_string(20 + i), std::to_string(i * 100), i % 2 ? "T" : "F", "1.5", "20240101", ""});
}

std::vector<std::string> RecordingLink::window() {
    std::vector<std::string> names;
    // Reading a row means making it the link's active record for a moment, so the original one is
    // remembered here and set again after the loop.
    const int active = ActiveRecord();
    for (int row = 0; row < RecordCount(); ++row) {
        SetActiveRecord(row);
        names.push_back(DataSet()->FieldByName("NAME").AsString());
    }
    SetActiveRecord(active);
    return names;
}
