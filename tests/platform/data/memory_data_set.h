#pragma once
// A data set over a vector of fixed-size records in memory, derived from the framework the way a
// table's data set is: it lays out the record buffers (record image, calculated-field area,
// information block), fetches by cursor moves, keeps bookmarks as record identities, translates
// text to code page 866 in the image, keeps memos in a side store and hears OnFilterRecord in the
// filter state. Every framework call it receives is written to calls, so tests can check what the
// framework asked of the derived class.

#include "platform/data/data_set.h"
#include "platform/data/data_source.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct MemoryColumn {
    std::string name;
    TFieldType type;
    int size = 0;  // characters of a string field
};

class MemoryDataSet : public TDataSet {
public:
    explicit MemoryDataSet(std::vector<MemoryColumn> schema);
    ~MemoryDataSet() override;

    // A stored record: its identity (the bookmark) and its image, one presence byte and the native
    // value per field; strings blank-padded and in code page 866, memos as an index into memos.
    struct Record {
        std::int32_t id;
        std::vector<std::uint8_t> image;
    };
    std::vector<Record> records;
    std::vector<std::string> memos{""};  // index 0 is "no memo"

    // Appends a record from texts in field order through a scratch buffer (before Open or while browsing).
    void addStored(const std::vector<std::string>& texts);
    // The stored bytes of a field of record i (0-based), presence byte excluded.
    std::string storedBytes(int record, const std::string& field) const;

    bool readOnly = false;
    // Identities that another user holds locked: Edit fails for them.
    std::set<std::int32_t> locked;
    std::vector<std::string> calls;

    int GetRecordCount() override;
    int GetRecNo() override;
    void SetRecNo(int value) override;
    bool GetFieldData(TField& field, void* buffer) override;
    void SetFieldData(TField& field, const void* buffer) override;
    std::unique_ptr<TStream> CreateBlobStream(TField& field, TBlobStreamMode mode) override;
    int Translate(const char* source, char* dest, bool toOem) override;
    bool Locate(const std::string& keyFields, const Variant& keyValues, TLocateOptions options) override;
    Variant Lookup(const std::string& keyFields, const Variant& keyValues, const std::string& resultFields) override;
    int CompareBookmarks(const TBookmark& a, const TBookmark& b) override;

    // The buffer that field reads and writes use in the current state.
    TRecordBuffer ActiveRecordBuffer();
    int imageSize() const { return imageSize_; }
    int calcFieldsBytes() const { return CalcFieldsSize(); }

protected:
    TRecordBuffer AllocRecordBuffer() override;
    void FreeRecordBuffer(TRecordBuffer& buffer) override;
    TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) override;
    int GetRecordSize() override { return imageSize_; }
    void InternalOpen() override;
    void InternalClose() override;
    bool IsCursorOpen() override { return open_; }
    void InternalInitFieldDefs() override;
    void InternalFirst() override;
    void InternalLast() override;
    void InternalInitRecord(TRecordBuffer buffer) override;
    void InternalEdit() override;
    void InternalPost() override;
    void InternalCancel() override;
    void InternalDelete() override;
    void InternalAddRecord(TRecordBuffer buffer, bool append) override;
    void InternalRefresh() override { calls.push_back("InternalRefresh"); }
    void InternalGotoBookmark(const std::uint8_t* bookmark) override;
    void InternalSetToRecord(TRecordBuffer buffer) override;
    void GetBookmarkData(TRecordBuffer buffer, std::uint8_t* bookmark) override;
    void SetBookmarkData(TRecordBuffer buffer, const std::uint8_t* bookmark) override;
    TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) override;
    void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) override;
    void ClearCalcFields(TRecordBuffer buffer) override;
    bool GetCanModify() override { return !readOnly; }

private:
    friend class MemoryBlobStream;
    // Information block after the calculated fields: identity (4 bytes), bookmark flag (1 byte).
    std::uint8_t* idAt(TRecordBuffer buffer) const { return buffer + imageSize_ + CalcFieldsSize(); }
    std::int32_t idOf(TRecordBuffer buffer) const;
    std::uint8_t& flagOf(TRecordBuffer buffer) const;
    int FieldOffset(int fieldNo) const { return offsets_[std::size_t(fieldNo - 1)]; }
    int indexOfId(std::int32_t id) const;
    bool accepts(int index);
    // Scratch image of record i for reading its fields in the filter state.
    std::string fieldTextOf(int index, TField& field);

    std::vector<MemoryColumn> schema_;
    std::vector<int> offsets_;
    int imageSize_ = 0;
    int bufferSize_ = 0;
    bool open_ = false;
    // Cursor: -1 before the first record, records.size() after the last.
    int cursor_ = -1;
    std::int32_t nextId_ = 1;
    std::vector<std::uint8_t> savedImage_;  // the record as it was when the edit began
    TRecordBuffer filterBuffer_ = nullptr;
};

// The people table of the tests: NAME C20, AGE smallint, COUNT integer, SEX Boolean, RATE real,
// BORN date, NOTE memo. Record i (from 1) is named personName(i), aged 20 + i, with COUNT i * 100.
std::vector<MemoryColumn> peopleSchema();
std::string personName(int i);
void addPeople(MemoryDataSet& dataSet, int count);

// A link that keeps what it heard and can read the NAME of every row of its window.
class RecordingLink : public TDataLink {
public:
    explicit RecordingLink(TDataSource& source, int bufferCount = 1) {
        SetBufferCount(bufferCount);
        SetDataSource(&source);
    }
    std::vector<std::string> heard;
    std::vector<std::string> window();

protected:
    void ActiveChanged() override { heard.push_back(Active() ? "active" : "inactive"); }
    void DataSetChanged() override { heard.push_back("changed"); }
    void DataSetScrolled(int distance) override { heard.push_back("scrolled " + std::to_string(distance)); }
    void EditingChanged() override { heard.push_back(Editing() ? "editing" : "not editing"); }
    void RecordChanged(TField* field) override { heard.push_back("record " + (field ? field->FieldName() : "")); }
    void UpdateData() override { heard.push_back("update data"); }
};
