// Writes one fixed run of appends, edits, memo rewrites, deletes and a pack through the data set and
// the open-table handler, for each table kind with its index formats, and compares every file with the
// files the engine wrote when this test was made (tests/dbf/dataset/written_files/). Speed work on the
// write paths must leave every byte as it was; only the date and time of the last write are left out of
// the comparison. Run with VARNEX_WRITE_WRITTEN_FILES=1 to write the reference files anew, when a change is
// meant to change the bytes.
#include "dbf/handler/open_table_handler.h"
#include "tests/dbf/dataset/data_set_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace data_set_test;
using namespace table_test;

namespace {

struct Kind {
    const char* folder;
    BuilderKind builder;
    const char* memoFile;
    // Index file and tag of the name order, and of the number order.
    const char* nameFile;
    const char* nameTag;
    const char* numberFile;
    const char* numberTag;
};

const Kind kinds[] = {
    {"dbase3", BuilderKind::DBaseIII, "exams.dbt", "names.ntx", "", "numbers.ndx", ""},
    {"dbase4", BuilderKind::DBaseIV, "exams.dbt", "exams.mdx", "NAMES", "numbers.ndx", ""},
    {"foxpro", BuilderKind::FoxPro, "exams.fpt", "exams.cdx", "NAMES", "exams.cdx", "NUMBERS"},
};

std::string referenceFolder(const Kind& kind) {
    return std::string(std::getenv("VARNEX_TEST_SOURCE_DIR")) + "/tests/dbf/dataset/written_files/" + kind.folder;
}

std::string nameOf(int n) { return "Patient " + std::to_string((n * 7919) % 1000); }

// Memos from a few bytes to more than one block, so rewrites both fit in place and move.
std::string memoOf(int n, int round) {
    return "result " + std::to_string(n) + " " +
           std::string(static_cast<std::size_t>((n * 37 + round * 211) % 700), 'a' + n % 26);
}

void writeNote(TDozidorDataSet& dataSet, int n, int round) {
    const std::string memo = memoOf(n, round);
    std::int32_t size = static_cast<std::int32_t>(memo.size());
    dataSet.WriteMemo("Note", memo.data(), size);
}

// The run: data-set appends with memos, edits that move keys and rewrite memos, deletes and a recall, then
// handler appends written as the programs write an examination, a handler edit found by its key, and a pack.
void writeRun(const DataSetFolder& folder, const Kind& kind) {
    {
        auto table = folder.openNew(kind.builder, "exams.dbf",
                                    {"Name;C;24;0", "Number;N;7;0", "Born;D;8;0", "Done;L;1;0", "Note;M;10;0"});
        table->CreateIndex(kind.nameFile, kind.nameTag, "NAME", "", 1, 0);
        table->CreateIndex(kind.numberFile, kind.numberTag, "NUMBER", "", 1, 0);
    }
    const std::string nameTag = *kind.nameTag ? kind.nameTag : std::filesystem::path(kind.nameFile).stem().string();
    auto dataSet = folder.dataSet("exams.dbf");
    std::vector<std::string> files = {kind.nameFile};
    if (std::string(kind.numberFile) != kind.nameFile) files.push_back(kind.numberFile);
    const std::string fileList = files.size() == 1 ? files[0] : files[0] + " " + files[1];
    dataSet->SetIndexFiles(files);
    dataSet->SetIndexName(nameTag);
    dataSet->Open();
    for (int n = 0; n < 160; ++n) {
        dataSet->Append();
        dataSet->FieldByName("Name").SetAsString(nameOf(n));
        dataSet->FieldByName("Number").SetAsInteger(n * 13 % 500);
        TDateTime born = 0;
        TryEncodeDate(1970, n % 12 + 1, 15, born);
        dataSet->FieldByName("Born").SetAsDateTime(born);
        dataSet->FieldByName("Done").SetAsBoolean(n % 2 == 0);
        if (n % 3 != 1) writeNote(*dataSet, n, 0);
        dataSet->Post();
    }
    for (int n = 0; n < 160; n += 7) {
        dataSet->SetRecNo(n + 1);
        dataSet->Edit();
        dataSet->FieldByName("Name").SetAsString("Renamed " + nameOf(n));
        writeNote(*dataSet, n, 1);
        dataSet->Post();
    }
    for (int n = 5; n < 160; n += 11) {
        dataSet->SetRecNo(n + 1);
        dataSet->Delete();
    }
    dataSet->SetRecNo(17);
    dataSet->UndeleteRecord();
    dataSet->Close();

    {
        DZO_dBHandler handler(folder.file("exams.dbf"), "", true, true);
        handler.OpenIndexList(fileList, nameTag);
        for (int n = 160; n < 200; ++n) {
            handler.BlankRecord();
            handler.PutTextByName("Name", nameOf(n));
            handler.NumberPutByName("Number", n);
            handler.LogicPutByName("Done", true);
            handler.AppendRecord();
            if (!handler.LockRecord()) throw std::runtime_error("record lock refused");
            const std::string memo = memoOf(n, 2);
            std::int32_t size = static_cast<std::int32_t>(memo.size());
            handler.MemoWriteByName("Note", reinterpret_cast<const std::uint8_t*>(memo.data()), size);
            handler.WriteRecord(handler.CurrentRecNo);
            handler.Unlock();
        }
        if (!handler.Seek(nameOf(170))) throw std::runtime_error("appended key not found");
        if (!handler.LockRecord()) throw std::runtime_error("record lock refused");
        handler.PutTextByName("Name", "Found and renamed");
        handler.WriteRecord(handler.CurrentRecNo);
        handler.Unlock();
    }

    // The files as they stand now, kept apart, and the table packed.
    const std::filesystem::path unpacked = folder.file("unpacked");
    std::filesystem::create_directory(unpacked);
    for (const auto& entry : std::filesystem::directory_iterator(folder.file("")))
        if (entry.is_regular_file()) std::filesystem::copy_file(entry.path(), unpacked / entry.path().filename());
    DZO_dBHandler exclusive(folder.file("exams.dbf"), "", true, false);
    exclusive.OpenIndexList(fileList, nameTag);
    exclusive.Pack();
}

// The file without the date and time of its last write, which the table header and the MDX header carry.
std::vector<std::uint8_t> withoutDates(const std::string& path) {
    std::vector<std::uint8_t> bytes = readFile(path);
    const std::string extension = std::filesystem::path(path).extension().string();
    auto blank = [&bytes](std::size_t from, std::size_t length) {
        for (std::size_t i = from; i < from + length && i < bytes.size(); ++i) bytes[i] = 0;
    };
    if (extension == ".DBF") {
        blank(1, 3);
        blank(16, 4);  // the change stamp: the time of day in milliseconds
    }
    if (extension == ".MDX") {
        blank(1, 3);
        blank(44, 3);
    }
    return bytes;
}

// The run's files under the folder, by their relative paths; the data set's configuration folder is not the run's.
std::vector<std::string> filesOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = std::filesystem::relative(entry.path(), folder).string();
        if (entry.is_regular_file() && name.rfind("cfg", 0) != 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class WrittenFiles : public testing::TestWithParam<Kind> {};

TEST_P(WrittenFiles, StayByteForByteAsTheyWere) {
    const Kind& kind = GetParam();
    DataSetFolder folder;
    writeRun(folder, kind);
    const std::string written = folder.file("");

    const std::string reference = referenceFolder(kind);
    if (std::getenv("VARNEX_WRITE_WRITTEN_FILES")) {
        std::filesystem::remove_all(reference);
        std::filesystem::create_directories(reference);
        for (const std::string& name : filesOf(written)) {
            std::filesystem::create_directories(std::filesystem::path(reference + "/" + name).parent_path());
            std::filesystem::copy_file(written + "/" + name, reference + "/" + name);
        }
    }
    ASSERT_EQ(filesOf(written), filesOf(reference));
    for (const std::string& name : filesOf(written)) {
        const std::vector<std::uint8_t> ours = withoutDates(written + "/" + name);
        const std::vector<std::uint8_t> theirs = withoutDates(reference + "/" + name);
        ASSERT_EQ(ours.size(), theirs.size()) << name;
        const auto differs = std::mismatch(ours.begin(), ours.end(), theirs.begin());
        EXPECT_TRUE(differs.first == ours.end()) << name << " differs first at byte " << (differs.first - ours.begin());
    }
}

INSTANTIATE_TEST_SUITE_P(EachKind, WrittenFiles, testing::ValuesIn(kinds),
                         [](const testing::TestParamInfo<Kind>& info) { return std::string(info.param.folder); });

}  // namespace
