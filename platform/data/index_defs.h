#pragma once
// TIndexDefs: the descriptions of a data set's indexes (name, fields separated by ";" or the whole
// key expression, options) as the data set publishes them; the data set refills them on Update.

#include "platform/data/data_types.h"

#include <string>
#include <vector>

class TDataSet;

struct TIndexDef {
    std::string Name;
    std::string Fields;
    TIndexOptions Options = 0;
};

class TIndexDefs {
public:
    explicit TIndexDefs(TDataSet& dataSet) : dataSet_(dataSet) {}

    void Add(const std::string& name, const std::string& fields, TIndexOptions options);
    void Clear() { defs_.clear(); }
    int Count() const { return int(defs_.size()); }
    const TIndexDef& operator[](int index) const { return defs_.at(std::size_t(index)); }
    // Names compare without case; -1 when there is none.
    int IndexOf(const std::string& name) const;
    // "Index '%s' not found" when there is none.
    const TIndexDef& Find(const std::string& name) const;
    // Copies the definitions, not the data set.
    void Assign(const TIndexDefs& other) { defs_ = other.defs_; }

    // False while the definitions may be out of date; Update has the data set refill them.
    bool Updated = false;
    void Update();

private:
    TDataSet& dataSet_;
    std::vector<TIndexDef> defs_;
};
