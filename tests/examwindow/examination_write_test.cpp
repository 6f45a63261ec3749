// The examination write that both programs share, stopped before each of its writes in turn by a
// killed process or by a power cut: reopened, the table holds the examinations written before and
// the new one whole, memo included, or nothing new; never a blank or half-written examination.
#include "examwindow/examination_table.h"
#include "platform/codepage.h"
#include "platform/write_fault.h"
#include "tests/support/examination_records.h"
#include "tests/support/forked_process.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using testing_support::ForkedProcess;

namespace {

namespace fs = std::filesystem;

struct Program {
    const char* table;
    int resultSize;
};
void PrintTo(const Program& program, std::ostream* out) { *out << program.table; }

// Every record as the texts of its fields, each ended by "|", then its memo: what a reader of the
// table gets. A table that cannot be read gives the error alone.
std::vector<std::string> storedRecords(const std::string& folder, const std::string& tableName) {
    std::vector<std::string> records;
    try {
        auto table = testing_support::openExaminationTable(folder, tableName);
        for (table->First(); !table->Eof(); table->Next()) {
            std::string record;
            for (int field = 0; field + 1 < table->FieldCount(); ++field)
                record += table->Fields(field).AsString() + "|";
            std::int32_t size = table->MemoSize("Res");
            std::string memo(static_cast<std::size_t>(size), '\0');
            table->ReadMemo("Res", memo.data(), size);
            records.push_back(record + memo);
        }
    } catch (const std::exception& e) {
        return {std::string("unreadable: ") + e.what()};
    }
    return records;
}

// The fields of an examination as a run leaves them, with Cyrillic text.
std::vector<Variant> examinationFields() {
    return {platform::utf8ToCp1251("Петров Иван Сергеевич"),
            platform::utf8ToCp1251("45 лет"),
            true,
            false,
            platform::utf8ToCp1251("Глаукома"),
            std::string("2026.12.26"),
            std::string("16:05:07"),
            false,
            false,
            std::int32_t(3),
            std::int32_t(2),
            std::int32_t(5),
            std::int32_t(11),
            true,
            std::int32_t(0)};
}

// The write as the main window makes it, on a data set of its own; no byte of the results is blank.
void writeExamination(const std::string& folder, const Program& program) {
    TDozidorDataSet table;
    table.SetDatabaseName(folder);
    table.SetTableName(program.table);
    table.WriteThrough = true;
    examination_table::storeExamination(table, examinationFields(),
                                        std::string(std::size_t(program.resultSize), '\x01'));
}

// Runs the write in a forked process on a copy of the folder, stopped where arm sets the fault point;
// a power cut armed there falls after the write's return all the same, keeping nothing that it left
// unflushed. Whether the write returned.
bool stoppedWrite(const std::string& from, const std::string& run, const Program& program,
                  const std::function<void()>& arm) {
    fs::copy(from, run);
    ForkedProcess writer([&](ForkedProcess& self) {
        arm();
        writeExamination(run, program);
        self.send();
        cutPowerNow(PowerCut::none());  // a plain kill when a kill is armed
    });
    const bool returned = writer.receive() != 0;
    EXPECT_NE(writer.wait(), 1) << "the write raised";
    return returned;
}

// Two examinations stored, and the records before and after the write in full.
class ExaminationWrite : public ::testing::TestWithParam<Program> {
protected:
    void SetUp() override {
        fs::create_directory(before);
        testing_support::createExaminationTable(before, program.table);
        {
            auto table = testing_support::openExaminationTable(before, program.table);
            for (const char* name : {"Первый", "Второй"})
                testing_support::appendExamination(*table, name, "2026.01.02",
                                                   std::string(std::size_t(program.resultSize), '\x05'));
        }
        earlier = storedRecords(before, program.table);
        const std::string whole = folder.file("whole");
        fs::copy(before, whole);
        writeExamination(whole, program);
        later = storedRecords(whole, program.table);
        ASSERT_EQ(later.size(), earlier.size() + 1);
        ASSERT_TRUE(later.back().ends_with("|" + std::string(std::size_t(program.resultSize), '\x01')));
    }

    // Whether the table holds the records after the write, or those before it where that may be.
    ::testing::AssertionResult holdsWhole(const std::string& run, bool orNothingNew) const {
        const std::vector<std::string> stored = storedRecords(run, program.table);
        if (stored == later || (orNothingNew && stored == earlier)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << stored.size() << " records, the last " << ::testing::PrintToString(stored.back().substr(0, 60));
    }

    const Program program = GetParam();
    testing_support::TemporaryFolder folder;
    const std::string before = folder.file("before");
    std::vector<std::string> earlier, later;
};

INSTANTIATE_TEST_SUITE_P(Programs, ExaminationWrite,
                         ::testing::Values(Program{"React.DBF", 990}, Program{"Tamsel.DBF", 660}),
                         [](const auto& info) { return fs::path(info.param.table).stem().string(); });

TEST_P(ExaminationWrite, AKillAtAnyWriteLeavesTheNewExaminationWholeOrAbsent) {
    int point = 1;
    for (bool returned = false; !returned && point < 300; ++point) {
        const std::string run = folder.file("point" + std::to_string(point));
        returned = stoppedWrite(before, run, program, [&] { armWriteFault(point, WriteFaultAction::killProcess); });
        EXPECT_TRUE(holdsWhole(run, true)) << "killed before write " << point;
        fs::remove_all(run);
    }
    EXPECT_GT(point, 3);
}

// What the write reported done is on the disk: a cut after its return keeps the examination.
TEST_P(ExaminationWrite, APowerCutAtAnyWriteLosesAtMostTheExaminationInFlight) {
    int point = 1;
    for (bool returned = false; !returned && point < 300; ++point) {
        for (const PowerCut& keep : powerCutStates(3)) {
            const std::string run = folder.file("point" + std::to_string(point));
            returned = stoppedWrite(before, run, program, [&] { armPowerCut(point, keep); });
            if (returned)
                EXPECT_TRUE(holdsWhole(run, false)) << "power cut after the write returned";
            else
                EXPECT_TRUE(holdsWhole(run, true)) << "power cut before write " << point << ", " << describe(keep);
            fs::remove_all(run);
            if (returned) break;
        }
    }
    EXPECT_GT(point, 3);
}

}  // namespace
