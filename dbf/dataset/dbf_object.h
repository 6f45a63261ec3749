#pragma once
// DBFObject: the open-table handler a TDozidorDataSet owns; it hands the handler's progress reports,
// formula requests and record acceptance to the owning data set.

#include "dbf/handler/open_table_handler.h"

class TDozidorDataSet;

class DBFObject : public DZO_dBHandler {
public:
    // Opens the table; owner may be null. The opening is reported again once the owner is known, so
    // that what the table does on opening reaches this class.
    DBFObject(const std::string& path, const std::string& key, bool readWrite, bool shared, TDozidorDataSet* owner);

    void StatusUpdate(std::int32_t stat1, std::int32_t stat2, std::int32_t stat3) override;
    std::int32_t FormulaCallback(std::string_view request, std::string_view name, TdzExpFunction* call,
                                 TdzFormulaArea& area, char& typeLetter, bool& changed) override;
    bool AcceptRecord() override;

    TDozidorDataSet* Owner;
};
