// Implements stored_examinations.h.
//
// A move is made in four steps, each record written through to the disk: the examinations to move
// are marked as moving in the source; they are copied to the target, where the copies carry the mark;
// the source's are deleted and packed away; the copies' marks are cleared. Whatever step a crash
// stops, settling the two tables gives the same result as one of the two ends: the side holding fewer
// live moving records is the one whose records are on their way out (the copies while they are being
// made, the originals while they are being deleted), so its moving records are dropped and the other
// side's marks cleared. Equal numbers mean the copies are complete and both sides hold the same
// examinations: dropping either side's is right.
#include "examdb/stored_examinations.h"

#include "platform/data/data_field.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <set>

namespace examdb {

namespace {

// Flg2 marks the records of a move under way, originals and copies. The programs store it false in
// every examination and read it nowhere; Flg1 is the operator's row mark, also on rows that stay.
constexpr const char* movingField = "FLG2";

bool marked(TDozidorDataSet& table) { return table.FieldByName("FLG1").AsBoolean(); }
bool moving(TDozidorDataSet& table) { return table.FieldByName(movingField).AsBoolean(); }

void setMoving(TDozidorDataSet& table, bool value) {
    table.Edit();
    table.FieldByName(movingField).SetAsBoolean(value);
    table.Post();
}

int countMoving(TDozidorDataSet& table) {
    int count = 0;
    for (table.First(); !table.Eof(); table.Next()) count += moving(table) ? 1 : 0;
    return count;
}

// The moving records of the table are deleted and packed away.
void dropMoving(TDozidorDataSet& table) {
    table.First();
    while (!table.Eof()) {
        if (moving(table))
            table.Delete();  // the next record becomes the current one
        else
            table.Next();
    }
    packExaminations(table);
}

void clearMoving(TDozidorDataSet& table) {
    for (table.First(); !table.Eof(); table.Next())
        if (moving(table)) setMoving(table, false);
}

void reopen(TDozidorDataSet& table, bool writeThrough) {
    table.Close();
    table.WriteThrough = writeThrough;
    table.Open();
}

// Runs the change with both tables reopened to write every record through to the disk, and reopens
// them as they were afterwards. After a failure a table that the failure left closed stays closed.
void writingThrough(TDozidorDataSet& first, TDozidorDataSet& second, const std::function<void()>& change) {
    const bool firstWas = first.WriteThrough, secondWas = second.WriteThrough;
    reopen(first, true);
    reopen(second, true);
    try {
        change();
    } catch (...) {
        for (auto [table, was] : {std::pair{&first, firstWas}, {&second, secondWas}}) {
            try {
                if (table->Active()) reopen(*table, was);
            } catch (...) {
                // The change's own failure is the one to report.
            }
            table->WriteThrough = was;
        }
        throw;
    }
    reopen(first, firstWas);
    reopen(second, secondWas);
}

}  // namespace

void packExaminations(TDozidorDataSet& table) {
    table.First();
    table.Close();
    try {
        table.Exclusive = true;
        table.Open();
        table.Pack();
        table.Close();
    } catch (...) {
        // Another program holds the table: it stays closed, and the next pack removes the records.
        table.Close();
        table.Exclusive = false;
        throw;
    }
    table.Exclusive = false;
    table.Open();
}

void moveMarked(TDozidorDataSet& source, TDozidorDataSet& target) {
    writingThrough(source, target, [&] {
        for (source.First(); !source.Eof(); source.Next())
            if (marked(source)) setMoving(source, true);
        std::set<int> copied;
        std::exception_ptr failure;
        try {
            for (source.First(); !source.Eof(); source.Next()) {
                if (!moving(source)) continue;
                const int record = source.RecNo();
                source.CopyRecordTo(target);
                copied.insert(record);
            }
        } catch (...) {
            // Taking back what was copied could fail in the same way; the rest stays where it is.
            failure = std::current_exception();
            for (source.First(); !source.Eof(); source.Next())
                if (moving(source) && !copied.contains(source.RecNo())) setMoving(source, false);
        }
        dropMoving(source);
        clearMoving(target);
        if (failure) std::rethrow_exception(failure);
    });
}

void settleInterruptedMove(TDozidorDataSet& first, TDozidorDataSet& second) {
    const int inFirst = countMoving(first), inSecond = countMoving(second);
    if (inFirst == 0 && inSecond == 0) return;
    TDozidorDataSet& leaving = inFirst < inSecond ? first : second;
    TDozidorDataSet& staying = &leaving == &first ? second : first;
    writingThrough(first, second, [&] {
        if (std::min(inFirst, inSecond) > 0) dropMoving(leaving);
        clearMoving(staying);
    });
}

}  // namespace examdb
