// The data-set test folder and the data sets built in it (data_set_test_support.h).
#include "tests/dbf/dataset/data_set_test_support.h"

#include "dbf/dataset/database_aliases.h"
#include "platform/codepage.h"

#include <cstdlib>
#include <filesystem>

namespace data_set_test {

std::string ansi(const std::string& utf8) { return platform::utf8ToCp1251(utf8); }

std::string oem(const std::string& utf8) { return platform::utf8ToCp866(utf8); }

// LoadAliases must follow setenv: it rebuilds the list from the folder the variable names. The
// variable and the list belong to the whole process, so two of these objects alive at once would
// share them, and the first one destroyed would unset the variable for both.
DataSetFolder::DataSetFolder() {
    std::filesystem::create_directory(configFolder());
    // The last argument overwrites a value that is already in the environment.
    setenv("DOZIDOR_CFG_DIR", configFolder().c_str(), 1);
    database_aliases::LoadAliases();
}

DataSetFolder::~DataSetFolder() {
    unsetenv("DOZIDOR_CFG_DIR");
    database_aliases::LoadAliases();
}

// The folder itself serves as database name, so no alias is needed.
std::unique_ptr<TDozidorDataSet> DataSetFolder::dataSet(const std::string& tableName) const {
    auto result = std::make_unique<TDozidorDataSet>();
    result->SetDatabaseName(path());
    result->SetTableName(tableName);
    return result;
}

std::unique_ptr<TDozidorDataSet> DataSetFolder::openNew(table_test::BuilderKind kind, const std::string& tableName,
                                                        const std::vector<std::string>& fieldLines) const {
    table_test::buildTable(kind, file(tableName), fieldLines);
    auto result = dataSet(tableName);
    result->Open();
    return result;
}

}  // namespace data_set_test
