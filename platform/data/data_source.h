#pragma once
// TDataSource connects one data set to the data-aware controls; each control reaches it through a
// TDataLink, which sees a window of the data set's buffered rows (BufferCount of them) and hears the
// data set's events. TMasterDataLink is the link through which a detail data set follows the
// current record of its master.

#include "platform/data/data_types.h"

#include <functional>
#include <string>
#include <vector>

class TDataSet;
class TDataLink;
class TField;

class TDataSource {
public:
    explicit TDataSource(TDataSet* dataSet = nullptr);
    ~TDataSource();
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    TDataSet* DataSet() const { return dataSet_; }
    // "Circular datalinks are not allowed" when the data set follows this source.
    void SetDataSet(TDataSet* dataSet);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    // The data set's state; inactive without an open data set or while disabled.
    TDataSetState State() const;
    // Whether the data set follows this source, directly or through its chain of masters.
    bool IsLinkedTo(TDataSet* dataSet) const;
    // Puts the data set into edit when AutoEdit allows and it browses.
    void Edit();

    bool AutoEdit = true;
    // A field changed (field given) or the record or the window changed (nullptr).
    std::function<void(TDataSource&, TField*)> OnDataChange;
    std::function<void(TDataSource&)> OnStateChange;
    std::function<void(TDataSource&)> OnUpdateData;

private:
    friend class TDataSet;
    friend class TDataLink;
    void DataEvent(TDataEvent event, TField* field, int distance);
    void NotifyLinks(TDataEvent event, TField* field, int distance);
    void UpdateState();

    TDataSet* dataSet_ = nullptr;
    bool enabled_ = true;
    TDataSetState state_ = dsInactive;
    std::vector<TDataLink*> links_;
};

class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return dataSource_; }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;
    // An enabled source over an open data set.
    bool Active() const { return active_; }
    bool Editing() const { return editing_; }
    bool ReadOnly = false;

    // Rows this link wants buffered; the data set keeps as many as its most demanding link.
    int BufferCount() const { return bufferCount_; }
    void SetBufferCount(int value);
    // Buffered rows the link sees, at most BufferCount.
    int RecordCount() const;
    // The data set's active record as a row of this link's window; setting it makes another buffered
    // row the one the fields read (for drawing it), and must be set back.
    int ActiveRecord() const;
    void SetActiveRecord(int row);
    // Puts the data set into edit through the source (AutoEdit); whether it is editing then.
    bool Edit();
    // Runs UpdateData without hearing the field changes it makes.
    void UpdateRecord();

protected:
    virtual void ActiveChanged() {}
    virtual void CheckBrowseMode() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    // The link's window moved by distance rows.
    virtual void DataSetScrolled(int distance) {
        (void)distance;
        DataSetChanged();
    }
    virtual void EditingChanged() {}
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(TField* field) { (void)field; }
    // Store what the control holds into its field.
    virtual void UpdateData() {}

private:
    friend class TDataSet;
    friend class TDataSource;
    void DataEvent(TDataEvent event, TField* field, int distance);
    void UpdateState();
    // Keeps the active record inside the window and the window inside the buffered rows.
    void UpdateRange();

    TDataSource* dataSource_ = nullptr;
    bool active_ = false;
    bool editing_ = false;
    bool updating_ = false;
    int bufferCount_ = 1;
    int firstRecord_ = 0;
};

// The detail's link to its master: OnMasterChange when the master moves to another record or one of
// Fields changes, OnMasterDisable when the master closes or the field list is empty.
class TMasterDataLink : public TDataLink {
public:
    explicit TMasterDataLink(TDataSet& detail) : detail_(detail) {}

    const std::string& FieldNames() const { return fieldNames_; }
    void SetFieldNames(const std::string& names);
    // The master's fields named by FieldNames, while active.
    const std::vector<TField*>& Fields() const { return fields_; }

    std::function<void()> OnMasterChange;
    std::function<void()> OnMasterDisable;

protected:
    void ActiveChanged() override;
    void CheckBrowseMode() override;
    void LayoutChanged() override { ActiveChanged(); }
    void RecordChanged(TField* field) override;

private:
    TDataSet& detail_;
    std::string fieldNames_;
    std::vector<TField*> fields_;
};
