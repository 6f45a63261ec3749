#pragma once
// TCreateDozidorDataSet: creates the table file of a data set from field lines "Name;C;50;0"
// (name, type letter, length, decimals) and opens it.

#include "dbf/dataset/dozidor_data_set.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TCreateDozidorDataSet {
public:
    struct FieldLine {
        std::string name;  // at most 10 characters
        char type;
        std::int32_t length;
        std::int32_t decimals;
    };
    // Trailing blanks and semicolons are ignored; nothing for a line lacking a part or with a part
    // that is not a number.
    static std::optional<FieldLine> ParseFieldLine(std::string line);

    std::vector<std::string> CreateFields;
    bool AutoOverwrite = false;
    TDozidorDataSet* DBFTable = nullptr;
    TdzDBFTypes DBFType = TdzDBFTypes::DBaseIII;

    // Creates and opens the table; false when the user chose not to overwrite an existing one.
    bool CreateTable();
};
