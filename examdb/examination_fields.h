#pragma once
// What the two database dialogs share about the examination table on screen: the grid columns, the
// texts of the sex and eye fields, which fields may be edited, and the ordering by name or date.

#include "dbf/dataset/dozidor_data_set.h"
#include "platform/ui/db_grid.h"

#include <vector>

namespace examdb {

// Date, time, name, age, sex, eye, diagnosis.
std::vector<TColumn> examinationColumns();
// Sets the field texts and the read-only fields; for the table's AfterOpen, as the fields are made
// anew on every opening.
void setUpExaminationFields(TDozidorDataSet& table);
// Item 0 of the "Упорядочить" group: record-number order; 1 by name, 2 by date, each through a
// scratch index file built anew. The file is named after the table ("React.DBF" orders through
// "ReactInd.NDX"), so programs ordering their own tables in one folder do not meet in it.
void orderExaminations(TDozidorDataSet& table, int item);

}  // namespace examdb
