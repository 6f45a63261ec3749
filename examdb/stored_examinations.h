#pragma once
// What the database dialogs change in a table of stored examinations beyond a single record: the
// pack that removes deleted examinations, and the move of marked examinations from one table to
// another, made so that a crash at any moment leaves every examination in exactly one table once
// the two tables have been settled.

#include "dbf/dataset/dozidor_data_set.h"

namespace examdb {

// Removes the records marked deleted: the table is reopened exclusively, packed and reopened shared.
// Refused (another program holds the table), the table stays closed and the records stay marked for
// the next pack.
void packExaminations(TDozidorDataSet& table);

// Moves the examinations marked in Flg1 from source to the end of target, memos included, each
// table writing through to the disk meanwhile. A copy that fails moves the examinations copied before
// it all the same; the rest stay, and the failure is raised afterwards.
void moveMarked(TDozidorDataSet& source, TDozidorDataSet& target);

// Finishes or undoes a move between the two tables that a crash interrupted; nothing when none was
// under way. For the next opening of the two tables after a move.
void settleInterruptedMove(TDozidorDataSet& first, TDozidorDataSet& second);

}  // namespace examdb
