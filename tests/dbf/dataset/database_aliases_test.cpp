// DatabaseName: folder names, "Default Directory" and the aliases of "dozidor.cfg", resolved to the
// folders that exist whatever their letter case.
#include "dbf/dataset/database_aliases.h"
#include "dbf/dataset/dozidor_data_set.h"
#include "platform/folders.h"
#include "tests/dbf/dataset/data_set_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace data_set_test;
using table_test::BuilderKind;

namespace {

// Makes the folder current for the life of the object.
class CurrentFolder {
public:
    // The old folder is saved before the change. The current folder belongs to the whole process,
    // so leaving it changed would affect the tests that run later.
    explicit CurrentFolder(const std::string& folder) : saved_(platform::currentFolder()) {
        platform::changeCurrentFolder(folder);
    }
    ~CurrentFolder() { platform::changeCurrentFolder(saved_); }

private:
    std::string saved_;
};

// Uses the same capitals as the alias code, so that expected paths agree with it for whatever
// letters the temporary folder's name has.
std::string upper(std::string text) { return database_aliases::Capitals(std::move(text)); }

}  // namespace

TEST(DatabaseName, FolderNamesAreHeldInCapitalsWithOneTrailingSeparator) {
    DataSetFolder folder;
    TDozidorDataSet dataSet;
    struct Case {
        std::string written;
        std::string stored;
        std::string folder;
    };
    // The stored name drops its trailing separator but keeps its backslashes; the folder turns
    // them into slashes and ends in exactly one. "default directory" keeps its small letters and
    // means the program's folder. An empty name stays empty in both.
    const std::vector<Case> cases = {
        {"DBase", "DBASE", "DBASE/"},
        {folder.path() + "/sub/", upper(folder.path()) + "/SUB", upper(folder.path()) + "/SUB/"},
        {"c:\\data\\", "C:\\DATA", "C:/DATA/"},
        {"default directory", "default directory", platform::programFolder() + "/"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        dataSet.SetDatabaseName(c.written);
        EXPECT_EQ(dataSet.DatabaseName(), c.stored) << c.written;
        EXPECT_EQ(dataSet.DatabaseFolder(), c.folder) << c.written;
    }
    const auto& list = database_aliases::AliasList();
    EXPECT_EQ(list.front(), "Default Directory");
    // Using a plain folder name has entered it in the list as an alias of itself.
    EXPECT_NE(std::find(list.begin(), list.end(), "DBASE=DBASE"), list.end());
}

TEST(DatabaseName, ARelativeFolderOpensBelowTheCurrentFolderWhateverItsCase) {
    DataSetFolder folder;
    std::filesystem::create_directory(folder.file("DBase"));
    table_test::buildTable(BuilderKind::DBaseIII, folder.file("DBase/React.DBF"), {"Name;C;10;0"});
    // The relative name is resolved against this folder. The data set is declared later, so it is
    // destroyed before the old folder is restored.
    CurrentFolder current(folder.path());
    TDozidorDataSet dataSet;
    dataSet.SetDatabaseName("DBase");
    dataSet.SetTableName("react");
    dataSet.Open();
    EXPECT_EQ(dataSet.FieldCount(), 1);
    // The name is held as DBASE, yet the file name carries the folder as it is spelled on disk,
    // DBase; the table's own name is in capitals.
    EXPECT_EQ(dataSet.Handler()->FileName, folder.file("DBase/REACT.DBF"));
}

TEST(DatabaseName, AnAliasOfTheConfigurationFileNamesAFolder) {
    DataSetFolder folder;
    std::filesystem::create_directory(folder.file("Exams"));
    // Four traps for the reader: an exam outside the Alias section does not count, the later of
    // two equal names wins over /first, a name without a value is left out, and the name and
    // folder are put in capitals.
    std::ofstream(folder.configFolder() + "/dozidor.cfg")
        << "[Other]\nexam=/nowhere\n[Alias]\nexam=/first\nEmpty=\nexam=" << folder.file("Exams") << "\n";
    // The folder object loaded the aliases before this file existed, so they are loaded again.
    database_aliases::LoadAliases();
    const auto& list = database_aliases::AliasList();
    EXPECT_EQ(list, (std::vector<std::string>{"Default Directory", "EXAM=" + upper(folder.file("Exams"))}));

    table_test::buildTable(BuilderKind::DBaseIV, folder.file("Exams/Tamsel.DBF"), {"Name;C;10;0", "Res;M;10;0"});
    TDozidorDataSet dataSet;
    dataSet.SetDatabaseName("Exam");
    EXPECT_EQ(dataSet.DatabaseName(), "EXAM");
    EXPECT_EQ(dataSet.DatabaseFolder(), upper(folder.file("Exams")) + "/");
    // The list is held by reference, so it would show a new entry; a known alias adds none.
    EXPECT_EQ(list.size(), 2u);
    dataSet.SetTableName("Tamsel");
    dataSet.Open();
    EXPECT_EQ(dataSet.FieldCount(), 2);
}

TEST(DatabaseName, ChangesOnlyWhileClosed) {
    DataSetFolder folder;
    auto dataSet = folder.openNew(BuilderKind::DBaseIII, "t.dbf", {"Name;C;10;0"});
    EXPECT_EQ(table_test::errorOf([&] { dataSet->SetDatabaseName("elsewhere"); }),
              "Cannot perform this operation on an open dataset");
    // Setting the value it already has is accepted even while open; an exception here would fail
    // the test.
    dataSet->SetDatabaseName(dataSet->DatabaseName());
}
