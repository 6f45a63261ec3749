// How data-set events reach the sources and their links, and how each link keeps its window of rows
// inside the rows the data set has buffered.
#include "platform/data/data_source.h"

#include "platform/data/data_error.h"
#include "platform/data/data_set.h"

#include <algorithm>

// ---- TDataSource ----

TDataSource::TDataSource(TDataSet* dataSet) { SetDataSet(dataSet); }

TDataSource::~TDataSource() {
    // The loop runs over a copy because each SetDataSource(nullptr) erases that link from links_.
    // Links leave while dataSet_ is still set, so each one can have the data set recount its
    // buffers.
    for (TDataLink* link : std::vector<TDataLink*>(links_)) link->SetDataSource(nullptr);
    SetDataSet(nullptr);
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
    if (dataSet == dataSet_) return;
    // The check comes before any member changes, so a refused data set leaves the source as it
    // was.
    if (dataSet && IsLinkedTo(dataSet)) DatabaseError(data_error::circularDataLink);
    if (dataSet_) dataSet_->UnregisterSource(*this);
    dataSet_ = dataSet;
    if (dataSet_) dataSet_->RegisterSource(*this);
    UpdateState();
}

void TDataSource::SetEnabled(bool value) {
    enabled_ = value;
    UpdateState();
}

TDataSetState TDataSource::State() const {
    if (!dataSet_ || !enabled_ || !dataSet_->Active()) return dsInactive;
    return dataSet_->State();
}

bool TDataSource::IsLinkedTo(TDataSet* dataSet) const {
    // Climbs from detail to master until a data set follows no source or a source has no data set.
    // If D follows this source, the first step finds it, and SetDataSet(D) is refused.
    while (dataSet) {
        const TDataSource* master = dataSet->GetDataSource();
        if (!master) return false;
        if (master == this) return true;
        dataSet = master->DataSet();
    }
    return false;
}

void TDataSource::Edit() {
    // State() yields dsBrowse only with a data set present, so dataSet_ needs no null test here.
    if (AutoEdit && State() == dsBrowse) dataSet_->Edit();
}

void TDataSource::DataEvent(TDataEvent event, TField* field, int distance) {
    // Handled ahead of the inactive test, since this event is what brings state_ out of
    // dsInactive.
    if (event == deUpdateState) {
        UpdateState();
        return;
    }
    if (state_ == dsInactive) return;
    NotifyLinks(event, field, distance);
    switch (event) {
        case deFieldChange:
        case deRecordChange:
            if (OnDataChange) OnDataChange(*this, field);
            break;
        case deDataSetChange:
        case deDataSetScroll:
        case deLayoutChange:
            if (OnDataChange) OnDataChange(*this, nullptr);
            break;
        case deUpdateRecord:
            if (OnUpdateData) OnUpdateData(*this);
            break;
        default: break;
    }
}

void TDataSource::UpdateState() {
    const TDataSetState state = State();
    if (state == state_) return;
    // Stored before anyone is told, so a nested call from a link or handler finds the state
    // already current and does not announce it twice.
    state_ = state;
    NotifyLinks(deUpdateState, nullptr, 0);
    if (OnStateChange) OnStateChange(*this);
}

void TDataSource::NotifyLinks(TDataEvent event, TField* field, int distance) {
    // A link may leave or join while it hears the event.
    for (TDataLink* link : std::vector<TDataLink*>(links_))
        if (std::find(links_.begin(), links_.end(), link) != links_.end()) link->DataEvent(event, field, distance);
}

// ---- TDataLink ----

TDataLink::~TDataLink() { SetDataSource(nullptr); }

void TDataLink::SetDataSource(TDataSource* source) {
    if (source == dataSource_) return;
    // Taken before dataSource_ changes, because DataSet() is reached through it. The old data set
    // is recounted only if it differs from the new one, which gets its own recount.
    TDataSet* before = DataSet();
    if (dataSource_) std::erase(dataSource_->links_, this);
    dataSource_ = source;
    if (dataSource_) dataSource_->links_.push_back(this);
    if (before && before != DataSet()) before->UpdateBufferCount();
    if (DataSet()) DataSet()->UpdateBufferCount();
    UpdateState();
}

TDataSet* TDataLink::DataSet() const { return dataSource_ ? dataSource_->DataSet() : nullptr; }

int TDataLink::RecordCount() const {
    if (!active_) return 0;
    // With 10 buffered rows, firstRecord_ 4 and bufferCount_ 3, the 6 rows left are cut to 3; with
    // 2 buffered rows and firstRecord_ 0 the result is 2.
    return std::clamp(DataSet()->recordCount_ - firstRecord_, 0, bufferCount_);
}

int TDataLink::ActiveRecord() const { return active_ ? DataSet()->activeRecord_ - firstRecord_ : 0; }

void TDataLink::SetActiveRecord(int row) {
    if (!active_) return;
    TDataSet& dataSet = *DataSet();
    const int index = row + firstRecord_;
    // Moves only the index and sends no event; a row outside the buffered records is ignored.
    if (index >= 0 && index < dataSet.recordCount_) dataSet.activeRecord_ = index;
}

void TDataLink::SetBufferCount(int value) {
    value = std::max(1, value);
    if (value == bufferCount_) return;
    bufferCount_ = value;
    if (!active_) return;
    // Fits the window to the new size first, then again after the data set has adjusted its
    // buffers, as the rows it is measured against may have changed.
    UpdateRange();
    DataSet()->UpdateBufferCount();
    UpdateRange();
}

bool TDataLink::Edit() {
    if (!ReadOnly && dataSource_) dataSource_->Edit();
    // editing_ follows the state events, not this call, so a ReadOnly link still returns true when
    // the data set is already being edited.
    return editing_;
}

void TDataLink::UpdateRecord() {
    updating_ = true;
    try {
        UpdateData();
    } catch (...) {
        // Cleared on an exception too, otherwise the link would go on ignoring field and record
        // changes.
        updating_ = false;
        throw;
    }
    updating_ = false;
}

void TDataLink::UpdateState() {
    const TDataSetState state = dataSource_ ? dataSource_->State() : dsInactive;
    const bool active = state != dsInactive;
    if (active != active_) {
        active_ = active;
        firstRecord_ = 0;
        if (active_) UpdateRange();
        ActiveChanged();
    }
    const bool editing = active && (state == dsEdit || state == dsInsert);
    if (editing != editing_) {
        editing_ = editing;
        EditingChanged();
    }
}

void TDataLink::UpdateRange() {
    const TDataSet& dataSet = *DataSet();
    const int active = dataSet.activeRecord_;
    // With bufferCount_ 3, active row 5 and 10 records, the first row may be 3 to 5, so a window
    // at 0 moves to 3. The outer max keeps highest from falling below lowest when there are fewer
    // records than rows, as std::clamp requires.
    const int lowest = std::max(0, active - bufferCount_ + 1);
    const int highest = std::max(lowest, std::min(active, dataSet.recordCount_ - bufferCount_));
    firstRecord_ = std::clamp(firstRecord_, lowest, highest);
}

void TDataLink::DataEvent(TDataEvent event, TField* field, int distance) {
    if (event == deUpdateState) {
        UpdateState();
        return;
    }
    if (!active_) return;
    switch (event) {
        case deFieldChange:
        case deRecordChange:
            if (!updating_) RecordChanged(field);
            break;
        case deDataSetChange:
        case deDataSetScroll:
        case deLayoutChange: {
            firstRecord_ += distance;  // the buffers moved under the window
            // Remembered after the buffer shift, so DataSetScrolled gets only the window's own
            // move: a 3-row window at 0 whose active row goes from 2 to 3 reports 1.
            const int kept = firstRecord_;
            UpdateRange();
            if (event == deDataSetChange)
                DataSetChanged();
            else if (event == deDataSetScroll)
                DataSetScrolled(firstRecord_ - kept);
            else
                LayoutChanged();
            break;
        }
        case deUpdateRecord: UpdateRecord(); break;
        case deCheckBrowseMode: CheckBrowseMode(); break;
        default: break;
    }
}

// ---- TMasterDataLink ----

void TMasterDataLink::SetFieldNames(const std::string& names) {
    if (names == fieldNames_) return;
    fieldNames_ = names;
    ActiveChanged();
}

void TMasterDataLink::ActiveChanged() {
    fields_.clear();
    if (Active()) fields_ = DataSet()->GetFieldList(fieldNames_);
    // A closed detail hears neither handler, but fields_ has already been rebuilt for when it
    // opens.
    if (!detail_.Active()) return;
    if (Active() && !fields_.empty()) {
        if (OnMasterChange) OnMasterChange();
    } else if (OnMasterDisable) {
        OnMasterDisable();
    }
}

void TMasterDataLink::CheckBrowseMode() {
    // A pending edit in the detail is posted or cancelled when the master is asked to settle its
    // own.
    if (detail_.Active()) detail_.CheckBrowseMode();
}

void TMasterDataLink::RecordChanged(TField* field) {
    if (DataSource()->State() == dsSetKey || !detail_.Active() || fields_.empty() || !OnMasterChange) return;
    // No field means the whole record may differ, as after a scroll, so the detail follows; a
    // single field counts only if it is in the list.
    if (!field || std::find(fields_.begin(), fields_.end(), field) != fields_.end()) OnMasterChange();
}
