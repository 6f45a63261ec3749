// Implements examination_records.h; records go in through the engine's data set.
#include "tests/support/examination_records.h"

#include "dbf/dataset/create_data_set.h"
#include "examwindow/examination_table.h"
#include "platform/codepage.h"
#include "platform/folders.h"
#include "platform/path_resolver.h"

namespace testing_support {

// Makes, opens and fills tables of the examination layout through the engine, so a test can
// prepare records without the window. createExaminationTable leaves an empty table,
// openExaminationTable returns an open data set the caller owns, and appendExamination adds a
// record to such an open set.
std::string examinationFile(const std::string& name) {
    return platform::resolvePath(platform::programFolder() + "/DBase/" + name);
}

std::unique_ptr<TDozidorDataSet> openExaminationTable(const std::string& tableName) {
    return openExaminationTable(platform::programFolder() + "/DBase", tableName);
}

std::unique_ptr<TDozidorDataSet> openExaminationTable(const std::string& folder, const std::string& tableName) {
    auto table = std::make_unique<TDozidorDataSet>();
    table->SetDatabaseName(folder);
    table->SetTableName(tableName);
    table->Open();
    return table;
}

void createExaminationTable(const std::string& folder, const std::string& tableName) {
    TDozidorDataSet table;
    table.SetDatabaseName(folder);
    table.SetTableName(tableName);
    TCreateDozidorDataSet creator;
    creator.DBFTable = &table;
    creator.DBFType = TdzDBFTypes::DBaseIV;
    creator.CreateFields = examination_table::fieldLines();
    creator.CreateTable();
}

void appendExamination(TDozidorDataSet& table, const std::string& name, const std::string& date,
                       const std::optional<std::string>& memo) {
    // Sixteen values in the order of the layout's fields; the empty Variant at the end stands for
    // the memo.
    table.AppendRecord({platform::utf8ToCp1251(name), std::string("30"), true, true, std::string(), date,
                        std::string("10:00:00"), false, false, std::int32_t(1), std::int32_t(1), std::int32_t(2),
                        std::int32_t(3), false, std::int32_t(0), Variant()});
    // No memo and an empty one differ: an empty string still goes on to WriteMemo with size 0.
    if (!memo) return;
    // The memo is written in a second step: the cursor moves to the last record, Edit opens it and
    // Post stores the change.
    table.Last();
    table.Edit();
    std::int32_t size = std::int32_t(memo->size());
    table.WriteMemo("Res", memo->data(), size);
    table.Post();
}

}  // namespace testing_support
