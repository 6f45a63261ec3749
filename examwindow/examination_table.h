#pragma once
// The table every examination is stored in, one record each: its folder, the field lines it is
// created from, and the names of the fields the programs read and write.

#include <string>
#include <vector>

namespace examination_table {

// Beside the program; the programs and the dialogs open it under this database name.
inline const std::string databaseName = "DBase";
// The record layout (name;type;length;decimals). "Res" holds the result grid as a binary memo;
// "Flg1" is the mark of the split and merge dialog; "Flg2" and "Delay" are kept but not used.
const std::vector<std::string>& fieldLines();

}  // namespace examination_table
