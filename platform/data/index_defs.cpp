// Implements index_defs.h.
#include "platform/data/index_defs.h"

#include "platform/data/data_error.h"
#include "platform/data/data_set.h"

#include <strings.h>

// Keeps index descriptions in the order they were added and looks them up by a linear scan, so the
// first of several equal names wins.
void TIndexDefs::Add(const std::string& name, const std::string& fields, TIndexOptions options) {
    defs_.push_back({name, fields, options});
}

int TIndexDefs::IndexOf(const std::string& name) const {
    for (int i = 0; i < Count(); ++i) {
        const std::string& own = defs_[std::size_t(i)].Name;
        if (own.size() == name.size() && strcasecmp(own.c_str(), name.c_str()) == 0) return i;
    }
    return -1;
}

const TIndexDef& TIndexDefs::Find(const std::string& name) const {
    const int i = IndexOf(name);
    if (i < 0) DatabaseErrorFmt(data_error::indexNotFound, name);
    return defs_[std::size_t(i)];
}

void TIndexDefs::Update() {
    if (Updated) return;
    // The flag is set after the refill returns, so one that throws is tried again next time.
    dataSet_.UpdateIndexDefs();
    Updated = true;
}
