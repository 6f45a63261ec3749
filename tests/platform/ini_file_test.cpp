// The settings file: case-blind lookup, integers, values that round-trip, the lines it keeps, writers
// that share a file, old 1251 files and the atomic replacement.
#include "platform/codepage.h"
#include "platform/ini_file.h"
#include "platform/io_error.h"
#include "tests/support/file_contents.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

using platform::IniFile;

namespace {

// Exact bytes go into a settings file in a temporary folder, an IniFile works on that path, and
// the tests compare both the values it returns and the bytes it leaves on disk. The byte
// comparison catches a rewrite that reorders lines, drops a comment or changes a line end.
// googletest builds a new fixture for each test, so no settings pass from one test to the next.
class IniFileTest : public ::testing::Test {
protected:
    // Binary mode keeps CR LF and lone LF as given. The stream is a temporary, closed at the end
    // of the statement, so the bytes are on disk before an IniFile looks. Opening truncates, so a
    // second put() replaces the first.
    void put(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
    std::string contents() const { return testing_support::fileContents(path_); }

    // Must stay above path_: members initialise in declaration order, and path_ calls
    // folder_.file().
    testing_support::TemporaryFolder folder_;
    std::string path_ = folder_.file("Varnex.ini");
};

TEST_F(IniFileTest, NamesWithBlanksAroundThemAreReadWhereTheyWereWritten) {
    put("[S]\nA=1\n");
    IniFile ini(path_);
    ini.writeString(" T ", " B ", "2");
    // The trimmed and the padded key are one key, so this overwrites the 2 instead of adding a
    // second line.
    ini.writeString(" T ", "B", "3");
    EXPECT_EQ(ini.readString(" S", "A ", ""), "1");
    EXPECT_EQ(ini.readString(" T ", " B ", ""), "3");
    EXPECT_EQ(contents(), "[S]\nA=1\n[T]\nB=3\n");
}

TEST_F(IniFileTest, SectionsAndKeysAreFoundWithoutRegardToCase) {
    put("[RS232]\nPort=3\n[Re]\nФамилия=Петров\n");
    IniFile ini(path_);
    EXPECT_EQ(ini.readInteger("rs232", "PORT", 0), 3);
    // Lowering ASCII letters alone would miss this key; the case folding has to cover Cyrillic.
    EXPECT_EQ(ini.readString("RE", "фамилия", ""), "Петров");
    EXPECT_EQ(ini.readString("rE", "ФАМИЛИЯ", ""), "Петров");
}

TEST_F(IniFileTest, ASectionIsListedInFileOrderWithRepeatedKeys) {
    put("[Other]\nA=0\n[Alias]\n; note\nDB=/data/db\nNone=\nDB=\" /second \"\n[Alias]\nLater=1\n");
    IniFile ini(path_);
    using Entries = std::vector<std::pair<std::string, std::string>>;
    // Both DB lines are returned, the note is skipped, and the quotes go while the blanks inside
    // them stay. The second [Alias] block is not merged in, so Later is absent.
    EXPECT_EQ(ini.readSection("alias"), (Entries{{"DB", "/data/db"}, {"None", ""}, {"DB", " /second "}}));
    EXPECT_TRUE(ini.readSection("Missing").empty());
}

TEST_F(IniFileTest, IntegerAndBooleanReads) {
    put("[S]\nDec=42\nBlanks=  -17  \nDollar=$1F\nHex=0x1f\nWord=abc\nTrailing=12a\nEmpty=\nHuge=99999999999\n"
        "Zero=0\nFive=5\nTwoSigns=--5\nPlusMinus=+-5\nDollarMinus=$-5\nHexMinus=0x-5\n");
    IniFile ini(path_);
    // The default -1 marks a refused value. $1F and 0x1f both give 1*16+15 = 31, a sign after the
    // prefix is refused, and 99999999999 does not fit an int, so it yields the default instead of
    // a truncated number.
    struct Case {
        const char* key;
        int expected;
    } cases[] = {{"Dec", 42},       {"Blanks", -17},     {"Dollar", 31},  {"Hex", 31},     {"Word", -1},
                 {"Trailing", -1},  {"Empty", -1},       {"Huge", -1},    {"Missing", -1}, {"TwoSigns", -1},
                 {"PlusMinus", -1}, {"DollarMinus", -1}, {"HexMinus", -1}};
    for (const auto& c : cases) EXPECT_EQ(ini.readInteger("S", c.key, -1), c.expected) << c.key;

    EXPECT_FALSE(ini.readBool("S", "Zero", true));
    EXPECT_TRUE(ini.readBool("S", "Five", false));
    // Text that is not an integer falls back to the default, here true.
    EXPECT_TRUE(ini.readBool("S", "Word", true));
    EXPECT_FALSE(ini.readBool("S", "Missing", false));
    EXPECT_EQ(ini.readString("Nowhere", "Key", "dflt"), "dflt");
    // A key with an empty value counts as present for strings, so the default is not used;
    // readInteger above does fall back for the same key.
    EXPECT_EQ(ini.readString("S", "Empty", "dflt"), "");
}

TEST_F(IniFileTest, ValuesRoundTripIncludingCyrillicBlanksAndQuotes) {
    // Blanks at the ends and quotes that belong to the value must survive the reader's own
    // trimming and unquoting. "a=b;c" needs the split at the first equals sign and no comment
    // starting inside a value.
    const std::string values[] = {"Иванов Иван Иванович", "  leading", "trailing  ", " both ",
                                  "\"quoted\"",           "'single'",  "",           "a=b;c",
                                  "Глаукома; катаракта"};
    {
        IniFile ini(path_);
        for (size_t i = 0; i < std::size(values); ++i) ini.writeString("Re", "K" + std::to_string(i), values[i]);
        ini.writeBool("Re", "Flag", true);
        ini.writeInteger("Re", "Num", -17);
    }
    // A second object reads the values back, so they must come from the file and not from the
    // writer's memory.
    IniFile ini(path_);
    for (size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(ini.readString("Re", "K" + std::to_string(i), "?"), values[i]) << i;
    EXPECT_EQ(ini.readString("Re", "Flag", ""), "1");
    EXPECT_EQ(ini.readInteger("Re", "Num", 0), -17);
    EXPECT_TRUE(platform::isValidUtf8(contents()));
}

TEST_F(IniFileTest, WritingKeepsUnknownSectionsKeysOrderAndComments) {
    put("; shared by three programs\n"
        "[QV]\n"
        "Speed=3\n"
        "\n"
        "[RS232]\n"
        "; chosen by the operator\n"
        "Port=1\n"
        "Extra = kept as is \n"
        "\n"
        "[Tamsel]\n"
        "Freq=20\n");
    IniFile ini(path_);
    // The lookup ignores case, but the line keeps the spelling Port already in the file.
    ini.writeInteger("rs232", "port", 2);
    // A new key goes after the section's last non-blank line, so BaudRate lands below Extra and
    // the blank line still separates the sections.
    ini.writeInteger("RS232", "BaudRate", 4800);
    ini.writeString("MainR", "State", "0");
    EXPECT_EQ(contents(),
              "; shared by three programs\n"
              "[QV]\n"
              "Speed=3\n"
              "\n"
              "[RS232]\n"
              "; chosen by the operator\n"
              "Port=2\n"
              "Extra = kept as is \n"
              "BaudRate=4800\n"
              "\n"
              "[Tamsel]\n"
              "Freq=20\n"
              "[MainR]\n"
              "State=0\n");
}

TEST_F(IniFileTest, AWriteChangesOnlyItsOwnKeysLine) {
    struct Case {
        const char* what;
        const char* before;
        const char* after;
    };
    // The changed line keeps its own ending. In the first case only Title ends in CR LF, and the
    // new C line gets a plain LF; in the second the new line gets CR LF.
    const std::vector<Case> cases = {
        {"a value ending in a stray carriage return", "[S]\nTitle=abc\r\nB=1\n", "[S]\nTitle=abc\r\nB=2\nC=3\n"},
        {"lines ending in CR LF", "[S]\r\nTitle=abc\r\nB=1\r\n", "[S]\r\nTitle=abc\r\nB=2\r\nC=3\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(c.before);
        IniFile ini(path_);
        EXPECT_EQ(ini.readString("S", "Title", ""), "abc");
        ini.writeInteger("S", "B", 2);
        ini.writeInteger("S", "C", 3);
        EXPECT_EQ(contents(), c.after);
        EXPECT_EQ(ini.readInteger("S", "B", 0), 2);
    }
}

TEST_F(IniFileTest, ObjectsDoNotLoseEachOthersWrites) {
    put("[RS232]\nPort=1\n");
    IniFile reaction(path_);
    IniFile trainer(path_);
    trainer.writeInteger("QV", "Speed", 5);
    // Both objects existed before either wrote. If this write saved a copy of the file taken
    // earlier, the Speed just written by the other object would be lost.
    reaction.writeInteger("RS232", "Port", 4);
    IniFile later(path_);
    EXPECT_EQ(later.readInteger("QV", "Speed", 0), 5);
    EXPECT_EQ(later.readInteger("RS232", "Port", 0), 4);
}

TEST_F(IniFileTest, FileInCodePage1251IsReadAndRewrittenAsUtf8) {
    put(platform::utf8ToCp1251("[Re]\r\nName=Сидорова Ёлка\r\nAge=7\r\n"));
    IniFile ini(path_);
    EXPECT_EQ(ini.readString("Re", "Name", ""), "Сидорова Ёлка");
    ini.writeInteger("Re", "Age", 8);
    // The whole file changes encoding on the first write, including the Name line that was not
    // touched, while its CR LF ends stay.
    EXPECT_EQ(contents(), "[Re]\r\nName=Сидорова Ёлка\r\nAge=8\r\n");
}

TEST_F(IniFileTest, WriteReplacesTheFileAtomically) {
    put("[Re]\nA=1\n");
    std::ifstream before(path_, std::ios::binary);  // an open reader keeps the old file whole
    IniFile ini(path_);
    ini.writeInteger("Re", "A", 2);
    // Replacing the file by name leaves the open stream on the old contents; writing in place
    // would show A=2 here.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(before), std::istreambuf_iterator<char>()), "[Re]\nA=1\n");
    EXPECT_EQ(contents(), "[Re]\nA=2\n");
    // A default-constructed directory_iterator is the end, so the distance counts the entries in
    // the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()), std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left behind";
}

TEST_F(IniFileTest, WriteThatCannotReplaceTheFileRaises) {
    IniFile ini(folder_.file("missing/Varnex.ini"));
    // The folder does not exist, yet reading just gives the default; the error comes with the
    // write.
    EXPECT_EQ(ini.readInteger("Re", "A", 5), 5);
    EXPECT_THROW(ini.writeInteger("Re", "A", 1), platform::InOutError);
}

}  // namespace
