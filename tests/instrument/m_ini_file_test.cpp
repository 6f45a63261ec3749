// TMIniFile creating, keeping and failing to create the settings file in the current folder.

#include "instrument/m_ini_file.h"
#include "platform/io_error.h"
#include "tests/support/file_contents.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Runs TMIniFile against a real folder and compares the bytes left on disk with the values read
// back. The fixture makes a fresh temporary folder the current one, so the bare names given to
// TMIniFile land there, and contents() reads the same file by its full path.
class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
    }
    // Leaves the folder before temporary_ is destroyed, since members go after TearDown().
    void TearDown() override { std::filesystem::current_path(previous_); }
    std::string contents(const std::string& name) const { return testing_support::fileContents(folder_ / name); }

    testing_support::TemporaryFolder temporary_;
    // folder_ is built from temporary_, so it must stay declared after it.
    std::filesystem::path previous_, folder_ = temporary_.path();
};

TEST_F(SettingsFileTest, FirstStartCreatesAFileOfOneBlankLineAndReadsDefaults) {
    TMIniFile ini("Varnex.ini");
    EXPECT_EQ(ini.fileName(), (folder_ / "Varnex.ini").string());
    EXPECT_EQ(contents("Varnex.ini"), " \n");
    EXPECT_EQ(ini.readInteger("RS232", "BaudRate", 9600), 9600);
    EXPECT_EQ(ini.readString("Re", "Name", "none"), "none");
    EXPECT_TRUE(ini.readBool("ReF", "Bold", true));
}

TEST_F(SettingsFileTest, ExistingFileIsNotTouchedAndOneBlankLineSurvivesAWrite) {
    std::ofstream(folder_ / "Varnex.ini") << "[QV]\nSpeed=4\n";
    // This TMIniFile ends with the statement, so the next check sees whatever it left on disk.
    EXPECT_EQ(TMIniFile("Varnex.ini").readInteger("QV", "Speed", 0), 4);
    EXPECT_EQ(contents("Varnex.ini"), "[QV]\nSpeed=4\n");

    TMIniFile("Fresh.ini").writeInteger("RS232", "Port", 2);
    EXPECT_EQ(contents("Fresh.ini"), " \n[RS232]\nPort=2\n");
}

TEST_F(SettingsFileTest, FileThatCannotBeCreatedRaises) {
    EXPECT_THROW(TMIniFile("missing/Varnex.ini"), platform::InOutError);
}

}  // namespace
