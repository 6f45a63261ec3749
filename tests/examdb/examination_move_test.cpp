// The move of marked examinations between two tables, stopped by a killed process before each of its
// writes in turn, and the settling of the two tables that the split and merge dialog makes when it
// opens them again, itself stopped the same way: afterwards every examination is in exactly one
// table with its memo, the marked ones all moved or all left, and no record is marked as moving.
#include "dbf/base/disk_file.h"
#include "examdb/stored_examinations.h"
#include "platform/codepage.h"
#include "platform/data/data_field.h"
#include "tests/support/examination_records.h"
#include "tests/support/forked_process.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

using testing_support::ForkedProcess;

namespace {

namespace fs = std::filesystem;

const std::string mainTable = "React.DBF";
const std::string secondTable = "part.dbf";

// An examination as the checks see it.
struct Examination {
    std::string table;
    std::string memo;
    bool marked = false;
    bool operator==(const Examination&) const = default;
};
// By name; a name met twice, or a record marked as moving, is put under a name of its own.
using Examinations = std::map<std::string, Examination>;

std::string describe(const Examinations& examinations) {
    std::string text;
    for (const auto& [name, e] : examinations)
        text += name + ": " + e.table + (e.marked ? ", marked, " : ", ") + std::to_string(e.memo.size()) + " bytes; ";
    return text;
}

void readInto(Examinations& seen, TDozidorDataSet& table, const std::string& tableName) {
    for (table.First(); !table.Eof(); table.Next()) {
        std::string name = platform::cp1251ToUtf8(table.FieldByName("NAME").AsString());
        std::int32_t size = table.MemoSize("Res");
        std::string memo(static_cast<std::size_t>(size), '\0');
        table.ReadMemo("Res", memo.data(), size);
        if (table.FieldByName("FLG2").AsBoolean()) name += " (moving)";
        if (seen.contains(name)) name += " (twice)";
        seen[name] = {tableName, memo, table.FieldByName("FLG1").AsBoolean()};
    }
}

struct Tables {
    std::unique_ptr<TDozidorDataSet> main, second;
    explicit Tables(const std::string& folder)
        : main(testing_support::openExaminationTable(folder, mainTable)),
          second(testing_support::openExaminationTable(folder, secondTable)) {}
    Examinations examinations() {
        Examinations seen;
        readInto(seen, *main, mainTable);
        readInto(seen, *second, secondTable);
        return seen;
    }
};

void mark(TDozidorDataSet& table, const std::string& name) {
    for (table.First(); !table.Eof(); table.Next()) {
        if (platform::cp1251ToUtf8(table.FieldByName("NAME").AsString()) != name) continue;
        table.Edit();
        table.FieldByName("FLG1").SetAsBoolean(true);
        table.Post();
    }
}

// Five examinations in the main table, three of them marked, and two in the second table, one of
// them marked; every memo its own.
void prepare(const std::string& folder) {
    fs::create_directory(folder);
    for (const std::string& table : {mainTable, secondTable}) testing_support::createExaminationTable(folder, table);
    Tables tables(folder);
    char fill = 'a';
    for (const char* name : {"Андреев", "Борисов", "Васильев", "Гусев", "Демидов"})
        testing_support::appendExamination(*tables.main, name, "2026.01.01", std::string(990, fill++));
    for (const char* name : {"Орлова", "Соколов"})
        testing_support::appendExamination(*tables.second, name, "2026.01.02", std::string(990, fill++));
    for (const char* name : {"Андреев", "Васильев", "Демидов"}) mark(*tables.main, name);
    mark(*tables.second, "Соколов");
}

// The examinations moved from the main table as they were before, then as a whole move leaves them.
Examinations movedFrom(Examinations before) {
    for (auto& [name, examination] : before)
        if (examination.table == mainTable && examination.marked) examination.table = secondTable;
    return before;
}

// Runs the change in a forked process killed before its n-th write, on a copy of the folder; whether
// the change ended first. The copy is left for the caller.
bool killedBefore(const std::string& from, const std::string& run, std::int64_t point,
                  const std::function<void(Tables&)>& change) {
    fs::copy(from, run);
    ForkedProcess child([&](ForkedProcess&) {
        Tables tables(run);
        armWriteFault(point, WriteFaultAction::killProcess);
        change(tables);
    });
    const int status = child.wait();
    EXPECT_NE(status, 1) << "raised before write " << point;
    return status == 0;
}

// Stops the change before its first write, then its second, and so on, until it ends first; each
// stopped copy is checked, then removed. The number of points.
int sweep(const std::string& from, const std::string& runs, const std::function<void(Tables&)>& change,
          const std::function<void(const std::string& run, std::int64_t point)>& check) {
    std::int64_t point = 1;
    for (bool ended = false; !ended && point < 500; ++point) {
        const std::string run = runs + std::to_string(point);
        ended = killedBefore(from, run, point, change);
        check(run, point);
        fs::remove_all(run);
    }
    return int(point - 1);
}

void move(Tables& tables) { examdb::moveMarked(*tables.main, *tables.second); }
void settle(Tables& tables) { examdb::settleInterruptedMove(*tables.main, *tables.second); }

TEST(ExaminationMove, AKilledMoveSettledAtTheNextOpeningLeavesEveryExaminationOnceAndTheMoveWholeOrUndone) {
    testing_support::TemporaryFolder folder;
    const std::string before = folder.file("before");
    prepare(before);
    const Examinations unmoved = Tables(before).examinations();
    const Examinations moved = movedFrom(unmoved);
    {
        const std::string whole = folder.file("whole");
        fs::copy(before, whole);
        Tables tables(whole);
        move(tables);
        ASSERT_EQ(describe(tables.examinations()), describe(moved));
    }
    int settlePoints = 0;
    const int movePoints = sweep(before, folder.file("move"), move, [&](const std::string& run, std::int64_t point) {
        // The settling, stopped in turn at each of its writes, then made in full at the opening after.
        settlePoints += sweep(run, run + "-settle", settle, [&](const std::string& settled, std::int64_t again) {
            Tables tables(settled);
            settle(tables);
            const Examinations after = tables.examinations();
            EXPECT_TRUE(after == unmoved || after == moved)
                << "move killed before write " << point << ", settling before write " << again << ": "
                << describe(after);
        });
    });
    EXPECT_GT(movePoints, 10);
    EXPECT_GT(settlePoints, movePoints);
}

}  // namespace
