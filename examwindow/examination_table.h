#pragma once
// The layout of the examination tables, one record per examination, which both examination programs
// and their database dialogs share: the folder, the field lines a table is created from, and the
// write of one examination. Each program keeps its own table of this layout there.

#include "dbf/dataset/dozidor_data_set.h"

#include <string>
#include <vector>

namespace examination_table {

// Beside the program; the programs and the dialogs open it under this database name.
inline const std::string databaseName = "DBase";
// The record layout (name;type;length;decimals). "Res" holds the result grid as a binary memo;
// "Flg1" is the mark of the split and merge dialog; "Flg2" and "Delay" are kept but not used.
const std::vector<std::string>& fieldLines();
// The length of a field of that layout, by its name as the lines spell it.
int fieldLength(const std::string& name);

// Stores one examination as a new record of the table, which it opens for the write and closes
// again, also when the write fails: the values of the fields before "Res", in their order, and the
// results as its memo.
void storeExamination(TDozidorDataSet& table, const std::vector<Variant>& fields, const std::string& results);

}  // namespace examination_table
