// Paths whose letter case differs from the files on disk.
#include "platform/path_resolver.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(PathResolver, FindsTheOneSpellingOnDisk) {
    const testing_support::TemporaryFolder folder;
    const fs::path root = folder.path();
    for (const char* folder : {"DBase", "Two/x", "TWO/x", "Пациенты"}) fs::create_directories(root / folder);
    for (const char* file : {"DBase/REACT.DBF", "DBase/both.ndx", "DBase/BOTH.NDX", "Пациенты/Список.dbf"}) {
        std::ofstream(root / file) << "x";
    }
    const std::string r = root.string();
    struct Case {
        std::string asked;
        std::string found;
    };
    const std::vector<Case> cases = {
        {r + "/DBASE/React.DBF", r + "/DBase/REACT.DBF"},
        {r + "/DBase/REACT.DBF", r + "/DBase/REACT.DBF"},
        {r + "/dbase/Both.ndx", r + "/DBase/Both.ndx"},  // two matches, no exact one: as given
        {r + "/dbase/both.ndx", r + "/DBase/both.ndx"},  // the exact spelling first
        {r + "/dbase/New.dbf", r + "/DBase/New.dbf"},    // a new file keeps its given name
        {r + "/two/x/f", r + "/two/x/f"},                // the folder is ambiguous
        {r + "/Missing/DBASE/react.dbf", r + "/Missing/DBASE/react.dbf"},
        {r + "/ПАЦИЕНТЫ/СПИСОК.DBF", r + "/Пациенты/Список.dbf"},
        {r + "/DBASE/", r + "/DBase/"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::resolvePath(c.asked), c.found) << c.asked;

    const fs::path before = fs::current_path();
    fs::current_path(root);
    EXPECT_EQ(platform::resolvePath("dbase/react.dbf"), "DBase/REACT.DBF");
    EXPECT_EQ(platform::resolvePath("./DBASE/../dbase/react.dbf"), "./DBase/../DBase/REACT.DBF");
    fs::current_path(before);
}

TEST(PathResolver, CaseBlindKey) {
    EXPECT_EQ(platform::caseBlindKey("React.dbf"), platform::caseBlindKey("REACT.DBF"));
    EXPECT_EQ(platform::caseBlindKey("ёлка"), platform::caseBlindKey("ЁЛКА"));
    // Characters that 1251 lacks do not all turn into one '?'.
    EXPECT_NE(platform::caseBlindKey("文.dbf"), platform::caseBlindKey("字.dbf"));
}

}  // namespace
