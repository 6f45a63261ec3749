// DBFObject (dbf_object.h): the handler's reports and requests passed on to the owning data set.
#include "dbf/dataset/dbf_object.h"

#include "dbf/dataset/dozidor_data_set.h"

// Passes the table handler's status reports, formula requests and record filtering to the event
// handlers of the owning data set. Without an owner, status goes to the base class, formula
// requests are declined with -1 and records are accepted. Owner is a plain pointer and must stay
// valid as long as these calls can come.
DBFObject::DBFObject(const std::string& path, const std::string& key, bool readWrite, bool shared,
                     TDozidorDataSet* owner)
    : DZO_dBHandler(path, key, readWrite, shared), Owner(owner) {
    RecordEvent(record_event::opened, 0);
}

void DBFObject::StatusUpdate(std::int32_t stat1, std::int32_t stat2, std::int32_t stat3) {
    if (!Owner) {
        DZO_dBHandler::StatusUpdate(stat1, stat2, stat3);
        return;
    }
    if (Owner->OnStatus) Owner->OnStatus(stat1, stat2, stat3);
}

std::int32_t DBFObject::FormulaCallback(std::string_view request, std::string_view name, TdzExpFunction*,
                                        TdzFormulaArea& area, char& typeLetter, bool& changed) {
    if (!Owner || !Owner->OnFormula) return -1;
    bool handled = false;
    // The event handler runs in the dsFilter state; the earlier state is put back on both ways
    // out, return and exception.
    const TDataSetState saved = Owner->SetTempState(dsFilter);
    try {
        Owner->OnFormula(request, name, area.data(), typeLetter, changed, handled);
    } catch (...) {
        Owner->RestoreState(saved);
        throw;
    }
    Owner->RestoreState(saved);
    return handled ? 0 : -1;
}

bool DBFObject::AcceptRecord() {
    // An inactive or unfiltered data set accepts the record without running the event handler.
    if (!Owner || !Owner->Active() || !Owner->Filtered() || !Owner->OnFilterRecord) return true;
    bool accept = true;
    const TDataSetState saved = Owner->SetTempState(dsFilter);
    try {
        Owner->OnFilterRecord(*Owner, accept);
    } catch (...) {
        Owner->RestoreState(saved);
        throw;
    }
    Owner->RestoreState(saved);
    return accept;
}
