#pragma once
// THCBlobStream: the contents of one memo or blob field of the current record as a stream. The
// whole memo is held in memory: loaded when the stream is made, written back to the memo file when
// a changed stream is freed in the edit or insert state (the record must then be posted).

#include "platform/data/data_types.h"
#include "platform/data/stream.h"

#include <cstdint>
#include <vector>

class TDozidorDataSet;
class TField;

class THCBlobStream : public TStream {
public:
    // "Field '%s' cannot be modified" or "Dataset not in edit or insert mode" for a change that is
    // not allowed; a field of another kind of data set is an invalid type cast.
    THCBlobStream(TField& field, TBlobStreamMode mode);
    ~THCBlobStream() override;

    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    std::int32_t Seek(std::int32_t offset, TSeekOrigin origin) override;

private:
    void LoadMemo();
    void DiscardData();
    // Writes the contents back into the memo file and the record image.
    void StoreMemo();

    TField& field_;
    TDozidorDataSet& dataSet_;
    TRecordBuffer recordBuffer_;
    std::uint32_t fieldNumber_;
    bool modified_ = false;
    // The contents; a write past the end fills the gap with zero bytes.
    std::vector<std::uint8_t> data_;
    std::int32_t position_ = 0;
};
