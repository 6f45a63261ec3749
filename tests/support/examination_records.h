#pragma once
// The examination tables of the programs' window tests, as the tests reach them beside the window:
// the files in the program's DBase folder, a data set on them, records added directly, and bytes
// as hex for finding them in an independent reader's dump.

#include "dbf/dataset/dozidor_data_set.h"

#include <memory>
#include <optional>
#include <string>

namespace testing_support {

// A file of the program's DBase folder; the engine names the files it creates in capitals.
std::string examinationFile(const std::string& name);
// An open data set on the program's table ("React.DBF", "Tamsel.DBF").
std::unique_ptr<TDozidorDataSet> openExaminationTable(const std::string& tableName);
// The same on a table of the examination layout in any folder.
std::unique_ptr<TDozidorDataSet> openExaminationTable(const std::string& folder, const std::string& tableName);
// An empty table of the examination layout with its memo file, made as the programs make theirs.
void createExaminationTable(const std::string& folder, const std::string& tableName);

// A record with the given name and date (UTF-8) and a memo of the given bytes, or none.
void appendExamination(TDozidorDataSet& table, const std::string& name, const std::string& date,
                       const std::optional<std::string>& memo);

}  // namespace testing_support
