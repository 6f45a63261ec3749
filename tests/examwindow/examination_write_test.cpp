// The examination write that both programs share, stopped by a killed process before each of its
// writes in turn: reopened, the table holds the examinations written before and the new one whole,
// memo included, or nothing new; never a blank or half-written examination.
#include "dbf/base/disk_file.h"
#include "examwindow/examination_table.h"
#include "platform/codepage.h"
#include "tests/support/examination_records.h"
#include "tests/support/forked_process.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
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

class ExaminationWrite : public ::testing::TestWithParam<Program> {};

INSTANTIATE_TEST_SUITE_P(Programs, ExaminationWrite,
                         ::testing::Values(Program{"React.DBF", 990}, Program{"Tamsel.DBF", 660}),
                         [](const auto& info) { return fs::path(info.param.table).stem().string(); });

TEST_P(ExaminationWrite, AKillAtAnyWriteLeavesTheNewExaminationWholeOrAbsent) {
    const Program program = GetParam();
    testing_support::TemporaryFolder folder;
    const std::string before = folder.file("before");
    fs::create_directory(before);
    testing_support::createExaminationTable(before, program.table);
    {
        auto table = testing_support::openExaminationTable(before, program.table);
        for (const char* name : {"Первый", "Второй"})
            testing_support::appendExamination(*table, name, "2026.01.02",
                                               std::string(std::size_t(program.resultSize), '\x05'));
    }
    const std::vector<std::string> earlier = storedRecords(before, program.table);
    const std::string whole = folder.file("whole");
    fs::copy(before, whole);
    writeExamination(whole, program);
    const std::vector<std::string> later = storedRecords(whole, program.table);
    ASSERT_EQ(later.size(), earlier.size() + 1);
    ASSERT_TRUE(later.back().ends_with("|" + std::string(std::size_t(program.resultSize), '\x01')));

    int point = 1;
    for (bool completed = false; !completed && point < 300; ++point) {
        const std::string run = folder.file("point" + std::to_string(point));
        fs::copy(before, run);
        ForkedProcess writer([&](ForkedProcess&) {
            armWriteFault(point, WriteFaultAction::killProcess);
            writeExamination(run, program);
        });
        const int status = writer.wait();
        ASSERT_NE(status, 1) << "the write raised before write " << point;
        completed = status == 0;
        const std::vector<std::string> stored = storedRecords(run, program.table);
        EXPECT_TRUE(stored == earlier || stored == later)
            << "killed before write " << point << ": " << stored.size() << " records";
        fs::remove_all(run);
    }
    EXPECT_GT(point, 3);
}

}  // namespace
