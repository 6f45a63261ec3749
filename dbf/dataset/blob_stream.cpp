// THCBlobStream (blob_stream.h): loading a memo into memory, reading, writing and seeking in it,
// and storing it back, translated between the OEM and ANSI code pages when the data set asks for
// it.
#include "dbf/dataset/blob_stream.h"

#include "dbf/dataset/dozidor_data_set.h"
#include "platform/data/data_error.h"
#include "platform/data/data_field.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>

namespace {

bool isEditing(const TDataSet& dataSet) { return dataSet.State() == dsEdit || dataSet.State() == dsInsert; }

// Converts the bytes in place through the data set's Translate, which reads up to a NUL.
void translate(TDozidorDataSet& dataSet, std::vector<std::uint8_t>& data, bool toOem) {
    data.push_back(0);
    char* text = reinterpret_cast<char*>(data.data());
    dataSet.Translate(text, text, toOem);
    data.pop_back();
}

}  // namespace

THCBlobStream::THCBlobStream(TField& field, TBlobStreamMode mode)
    : field_(field),
      dataSet_(dynamic_cast<TDozidorDataSet&>(*field.DataSet())),
      recordBuffer_(dataSet_.ActiveRecordBuffer()),
      fieldNumber_(static_cast<std::uint32_t>(field.FieldNo())) {
    if (!recordBuffer_) return;
    if (mode != bmRead) {
        if (field.ReadOnly) DatabaseErrorFmt(data_error::fieldReadOnly, field.DisplayName());
        if (!isEditing(dataSet_)) DatabaseError(data_error::notEditing);
    }
    if (mode == bmWrite)
        DiscardData();
    else
        LoadMemo();
}

THCBlobStream::~THCBlobStream() {
    if (modified_ && isEditing(dataSet_)) {
        try {
            StoreMemo();
        } catch (const std::exception& error) {
            // Nothing may leave a destructor; the application shows the failure and goes on.
            std::fprintf(stderr, "%s\n", error.what());
        }
    }
}

void THCBlobStream::LoadMemo() {
    DBFObject& handler = *dataSet_.Handler();
    RecordBufferLoan loan(dataSet_, recordBuffer_);
    std::int32_t length = handler.MemoLength(static_cast<std::int32_t>(fieldNumber_));
    if (length <= 0) return;
    data_.assign(static_cast<std::size_t>(length), 0);
    handler.MemoRead(static_cast<std::int32_t>(fieldNumber_), data_.data(), length);
    data_.resize(static_cast<std::size_t>(std::max(length, 0)));
    position_ = 0;
    if (field_.Transliterate) translate(dataSet_, data_, false);
}

void THCBlobStream::StoreMemo() {
    DBFObject& handler = *dataSet_.Handler();
    RecordBufferLoan loan(dataSet_, dataSet_.ActiveRecordBuffer());
    if (field_.Transliterate) translate(dataSet_, data_, true);
    std::int32_t size = static_cast<std::int32_t>(data_.size());
    const std::uint8_t empty = 0;
    handler.MemoWrite(static_cast<std::int32_t>(fieldNumber_), data_.empty() ? &empty : data_.data(), size);
    field_.Modified = true;
    dataSet_.DataEvent(deFieldChange, &field_);
}

void THCBlobStream::DiscardData() {
    data_.clear();
    position_ = 0;
    modified_ = true;
}

std::int32_t THCBlobStream::Read(void* buffer, std::int32_t count) {
    const auto size = static_cast<std::int32_t>(data_.size());
    if (data_.empty() || count <= 0 || position_ < 0 || position_ >= size) return 0;
    const std::int32_t n = std::min(count, size - position_);
    std::memcpy(buffer, data_.data() + position_, static_cast<std::size_t>(n));
    position_ += n;
    return n;
}

std::int32_t THCBlobStream::Write(const void* buffer, std::int32_t count) {
    // A position before the start has no bytes to write to.
    if (count <= 0 || position_ < 0) return 0;
    data_.resize(static_cast<std::size_t>(position_));
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    data_.insert(data_.end(), bytes, bytes + count);
    position_ += count;
    modified_ = true;
    return count;
}

std::int32_t THCBlobStream::Seek(std::int32_t offset, TSeekOrigin origin) {
    switch (origin) {
        case soBeginning: position_ = offset; break;
        case soCurrent: position_ += offset; break;
        case soEnd: position_ = static_cast<std::int32_t>(data_.size()) + offset; break;
    }
    return position_;
}
