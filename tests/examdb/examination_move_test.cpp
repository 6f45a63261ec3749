// The move of marked examinations between two tables, stopped before each of its writes in turn by a
// killed process or by a power cut, and the settling of the two tables that the split and merge
// dialog makes when it opens them again, itself killed the same way: afterwards every examination is
// in exactly one table with its memo, the marked ones all moved or all left, and no record is marked
// as moving.
#include "examdb/stored_examinations.h"
#include "platform/codepage.h"
#include "platform/data/data_field.h"
#include "platform/write_fault.h"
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
};
// By name; a name met twice, or a record marked as moving, is put under a name of its own.
using Examinations = std::map<std::string, Examination>;

// Each memo is one letter repeated: it is named by its letter and length.
std::string describe(const Examinations& examinations) {
    std::string text;
    for (const auto& [name, e] : examinations) {
        const bool oneLetter = !e.memo.empty() && e.memo == std::string(e.memo.size(), e.memo[0]);
        text += name + ": " + e.table + (e.marked ? ", marked, " : ", ") + std::to_string(e.memo.size()) + " x " +
                (oneLetter ? e.memo.substr(0, 1) : "?") + "; ";
    }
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

// Runs the change in a forked process on a copy of the folder, stopped where arm sets the fault
// point; a power cut armed there falls after the change's return all the same, keeping nothing that
// it left unflushed. Whether the change returned. The copy is left for the caller.
bool stopped(const std::string& from, const std::string& run, const std::function<void()>& arm,
             const std::function<void(Tables&)>& change) {
    fs::copy(from, run);
    ForkedProcess child([&](ForkedProcess& self) {
        Tables tables(run);
        arm();
        change(tables);
        self.send();
        cutPowerNow(PowerCut::none());  // a plain kill when a kill is armed
    });
    const bool returned = child.receive() != 0;
    EXPECT_NE(child.wait(), 1) << "the change raised";
    return returned;
}

// Kills the change before its first write, then its second, and so on, until it returns first; each
// stopped copy is checked, then removed. The number of points.
int killSweep(const std::string& from, const std::string& runs, const std::function<void(Tables&)>& change,
              const std::function<void(const std::string& run, std::int64_t point)>& check) {
    std::int64_t point = 1;
    for (bool returned = false; !returned && point < 500; ++point) {
        const std::string run = runs + std::to_string(point);
        returned = stopped(
            from, run, [&] { armWriteFault(point, WriteFaultAction::killProcess); }, change);
        check(run, point);
        fs::remove_all(run);
    }
    return int(point - 1);
}

void move(Tables& tables) { examdb::moveMarked(*tables.main, *tables.second); }
void settle(Tables& tables) { examdb::settleInterruptedMove(*tables.main, *tables.second); }

// The examinations of the folder's two tables after the settling that the dialog makes at their
// opening, or the error that stopped it.
std::string settledExaminations(const std::string& run) {
    try {
        Tables tables(run);
        settle(tables);
        return describe(tables.examinations());
    } catch (const std::exception& e) {
        return std::string("unreadable: ") + e.what();
    }
}

// The tables before the move, and the examinations before it and after it in full.
class ExaminationMove : public ::testing::Test {
protected:
    void SetUp() override {
        prepare(before);
        unmoved = describe(Tables(before).examinations());
        const std::string whole = folder.file("whole");
        fs::copy(before, whole);
        Tables tables(whole);
        move(tables);
        moved = describe(tables.examinations());
        ASSERT_EQ(moved, describe(movedFrom(Tables(before).examinations())));
    }

    testing_support::TemporaryFolder folder;
    const std::string before = folder.file("before");
    std::string unmoved, moved;
};

TEST_F(ExaminationMove, AKilledMoveSettledAtTheNextOpeningLeavesEveryExaminationOnceAndTheMoveWholeOrUndone) {
    int settlePoints = 0;
    const int movePoints =
        killSweep(before, folder.file("move"), move, [&](const std::string& run, std::int64_t point) {
            // The settling, killed in turn at each of its writes, then made in full at the opening after.
            settlePoints +=
                killSweep(run, run + "-settle", settle, [&](const std::string& settled, std::int64_t again) {
                    const std::string after = settledExaminations(settled);
                    EXPECT_TRUE(after == unmoved || after == moved)
                        << "move killed before write " << point << ", settling before write " << again << ": " << after;
                });
        });
    EXPECT_GT(movePoints, 10);
    EXPECT_GT(settlePoints, movePoints);
}

// What the move reported done is on the disk: a cut after its return keeps it whole without settling.
TEST_F(ExaminationMove, APowerCutAtAnyWriteOfAMoveSettlesToTheMoveWholeOrUndone) {
    int point = 1;
    for (bool returned = false; !returned && point < 500; ++point) {
        for (const PowerCut& keep : powerCutStates(3)) {
            const std::string run = folder.file("cut" + std::to_string(point));
            returned = stopped(
                before, run, [&] { armPowerCut(point, keep); }, move);
            if (returned) {
                EXPECT_EQ(describe(Tables(run).examinations()), moved) << "power cut after the move returned";
            } else {
                const std::string after = settledExaminations(run);
                EXPECT_TRUE(after == unmoved || after == moved)
                    << "power cut before write " << point << ", " << describe(keep) << ": " << after;
            }
            fs::remove_all(run);
            if (returned) break;
        }
    }
    EXPECT_GT(point, 10);
}

}  // namespace
