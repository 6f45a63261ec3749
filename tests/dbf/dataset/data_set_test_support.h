#pragma once
// Helpers of the data-set tests: a temporary folder whose alias file is empty, and data sets on
// tables built in it.

#include "dbf/dataset/dozidor_data_set.h"
#include "tests/dbf/table/table_test_support.h"

#include <memory>
#include <string>
#include <vector>

namespace data_set_test {

// Text in the data set's code page (1251) from a UTF-8 literal, and the OEM bytes a table holds.
std::string ansi(const std::string& utf8);
std::string oem(const std::string& utf8);

class DataSetFolder : public testing_support::TemporaryFolder {
public:
    // Points DOZIDOR_CFG_DIR at a folder of its own, so no /etc/dozidor.cfg takes part.
    DataSetFolder();
    ~DataSetFolder();

    // A closed data set on the table of that name in this folder.
    std::unique_ptr<TDozidorDataSet> dataSet(const std::string& tableName) const;
    // Builds the table and opens a data set on it.
    std::unique_ptr<TDozidorDataSet> openNew(table_test::BuilderKind kind, const std::string& tableName,
                                             const std::vector<std::string>& fieldLines) const;
    std::string configFolder() const { return file("cfg"); }
};

}  // namespace data_set_test
