// The open-table handler's index files and whole-table work: index lists and the master tag,
// creating and rebuilding indexes of every kind, packing, copying records and structures, changing
// the password and the sequential search. What it writes is read back by Perl XBase and dbfread.
#include "dbf/base/byte_order.h"
#include "dbf/base/engine_errors.h"
#include "dbf/handler/open_table_handler.h"
#include "dbf/index/mdx_file.h"
#include "dbf/index/ndx_file.h"
#include "dbf/index/ntx_file.h"
#include "platform/write_fault.h"
#include "tests/dbf/index/index_test_support.h"
#include "tests/dbf/table/table_dump.h"
#include "tests/dbf/table/table_test_support.h"
#include "tests/support/forked_process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace index_test;
using namespace table_test;
using ::testing::HasSubstr;
using testing_support::ForkedProcess;

namespace {

using Report = std::array<std::int32_t, 3>;
using Reports = std::vector<Report>;
using Records = std::vector<std::int32_t>;

// Keeps the three numbers of every StatusUpdate call in the order they arrive, so a test can
// compare the exact course of a long operation. The list grows over the handler's whole life,
// which is why tests clear it just before the call they measure.
class ReportingHandler : public DZO_dBHandler {
public:
    using DZO_dBHandler::DZO_dBHandler;
    void StatusUpdate(std::int32_t a, std::int32_t b, std::int32_t c) override { reports.push_back({a, b, c}); }
    Reports reports;
};

// Physical order DAVIS, ADAMS, SMITH, BROWN, CLARK.
const std::vector<std::vector<std::string>> people = {
    {"DAVIS", "10"}, {"ADAMS", "20"}, {"SMITH", "30"}, {"BROWN", "40"}, {"CLARK", "50"}};

// A table in a folder of its own with an open handler on it. The order of the members matters:
// path is computed from folder, so folder must be built first, and table comes last so that it is
// destroyed first and closes its files before the folder goes.
struct Table {
    // Tables are opened shared unless a test asks otherwise. Pack and ChangeKey raise "File access
    // denied" on a shared table, so the tests that expect them to work pass false here.
    explicit Table(const std::vector<std::vector<std::string>>& rows = people, bool shared = true,
                   BuilderKind kind = BuilderKind::DBaseIII,
                   const std::vector<std::string>& fields = {"NAME;C;10;0", "N;N;4;0"},
                   const std::vector<std::string>& names = {"NAME", "N"})
        : path(folder.file("T.DBF")), shared(shared) {
        buildTable(kind, path, fields);
        open();
        appendRows(*table, names, rows);
    }
    void open(const std::string& password = "") {
        // The old handler must be gone before the new one is built. With a plain assignment both
        // would have the table open at once, which an exclusive open cannot count on. Open
        // indexes, filter and position go with the old handler.
        table.reset();
        table = std::make_unique<ReportingHandler>(path, password, true, shared);
    }
    // Walks from the first record to the end through ReadRecord, so the result follows whatever
    // the handler has in force: the order of the master tag, the filter and the hiding of deleted
    // records. It leaves the handler at the end of the table, not where it stood before.
    std::vector<std::int32_t> records() {
        std::vector<std::int32_t> seen;
        for (table->ReadRecord(positioning::first); !table->AtEOF && !table->AtBOF;
             table->ReadRecord(positioning::next)) {
            seen.push_back(table->CurrentRecNo);
        }
        return seen;
    }
    std::string name() { return table->DisplayTextByName("NAME"); }
    // DeleteRecord works on the current record, so the record is read first, and the handler stays
    // there. The record is only marked: RecordCount remains the same until Pack takes it out.
    void remove(std::int32_t record) {
        table->ReadRecord(record);
        table->DeleteRecord();
    }

    TemporaryFolder folder;
    std::string path;
    bool shared;
    std::unique_ptr<ReportingHandler> table;
};

// A tag number that does not exist gives an empty list, so a test comparing sizes fails with a
// message instead of following a null pointer.
std::vector<Entry> tagEntries(DZO_dBHandler& table, std::int32_t number) {
    DZobjIndexTag* tag = table.TagByNumber(number);
    return tag == nullptr ? std::vector<Entry>() : walk(*tag);
}

// Builds the index entries expected for these records in the given order. Record numbers start at
// 1 and the vector at 0, so record 2 takes people[1], which is ADAMS.
std::vector<Entry> namesOf(const std::vector<std::int32_t>& records) {
    std::vector<Entry> entries;
    for (const std::int32_t record : records) {
        entries.push_back({people[static_cast<std::size_t>(record - 1)][0], record});
    }
    return entries;
}

// Physical order of the people by name: ADAMS, BROWN, CLARK, DAVIS, SMITH.
const Records byName = {2, 4, 5, 1, 3};

}  // namespace

TEST(HandlerIndexFiles, AListOpensQuotedAndPlainNamesFromTheTablesFolderThenSelectsTheTag) {
    Table t;
    t.table->CreateIndex("MY NAME.NDX", "", "NAME", "", 1, 0);
    // The last argument is the sort order, and 1 makes a descending tag in an MDX or CDX file. An
    // NDX file takes no notice of it: the walk by this tag further down gives N from 10 up to 50,
    // records 1 to 5.
    t.table->CreateIndex("DATE", "", "STR(N,4)", "", 1, 1);
    ASSERT_TRUE(std::filesystem::exists(t.folder.file("MY NAME.NDX")));
    ASSERT_TRUE(std::filesystem::exists(t.folder.file("DATE.NDX")));

    t.table->ReadRecord(3);
    // Commas, semicolons and blanks all separate names, and empty places between them are skipped.
    // A name with a blank in it needs the quotes. DATE gets the extension .NDX by default, and the
    // tag is found whatever its case.
    EXPECT_EQ(t.table->OpenIndexList("\"MY NAME.NDX\" ,DATE;,  ", "my name"), 0);
    ASSERT_NE(t.table->MasterTag, nullptr);
    EXPECT_EQ(t.table->MasterTag->TagName, "MY NAME");
    EXPECT_EQ(t.table->CurrentRecNo, 3);  // the position is kept
    EXPECT_EQ(t.records(), byName);
    // The place of an open index file counts from 1, and the name is compared without regard to
    // case. DATE.NDX was second in the list, hence 2; 0 means that the file is not open.
    EXPECT_EQ(t.table->FindIndexFile(t.folder.file("date.ndx")), 2);
    // Tags are numbered from 1 through all the open files. Two files with one tag each give
    // numbers 1 and 2, so both 3 and 0 lie outside and yield null.
    EXPECT_EQ(t.table->TagByNumber(2)->TagName, "DATE");
    EXPECT_EQ(t.table->TagByNumber(3), nullptr);
    EXPECT_EQ(t.table->TagByNumber(0), nullptr);
    // Already open: -1, and nothing else happens.
    EXPECT_EQ(t.table->OpenIndexFile("date"), -1);

    // The result is the place of the file that holds the tag, here the second one. An empty name
    // returns to physical order and gives 0.
    EXPECT_EQ(t.table->SetMasterTag("DATE", false), 2);
    EXPECT_EQ(t.records(), (Records{1, 2, 3, 4, 5}));
    EXPECT_EQ(t.table->SetMasterTag("", false), 0);
    EXPECT_EQ(t.table->MasterTag, nullptr);
    // Read-ahead goes with physical order: it is on again once no tag is the master, and it is off
    // while one is.
    EXPECT_TRUE(t.table->ReadAheadOn);
    // With the second argument true, a name that no open file holds raises an error.
    EXPECT_EQ(errorOf([&] { t.table->SetMasterTag("Nothing", true); }), "Cannot find index tag Nothing");
    // A list of nothing but separators opens no file and returns 1, yet it still closes what was
    // open before, so the first place is empty afterwards.
    EXPECT_EQ(t.table->OpenIndexList("  , ", "X"), 1);
    EXPECT_EQ(t.table->IndexFiles[0], nullptr);
}

TEST(HandlerIndexFiles, AListStopsAtAFileThatCannotBeOpened) {
    Table t;
    t.table->CreateIndex("NAME", "", "NAME", "", 1, 0);
    writeFile(t.folder.file("JUNK.NTX"), std::vector<std::uint8_t>(1024, 0xFF));
    writeFile(t.folder.file("T.TXT"), {1, 2, 3});
    struct Case {
        const char* list;
        const char* failing;
        std::string message;
    };
    // Three ways to fail: a file that does not exist, an NTX file filled with 0xFF bytes, and a
    // file that exists but whose extension belongs to no index kind, which is reported as not
    // found. All cases share one handler, so each list must first close the NAME file the previous
    // one left open; otherwise NAME would count as already open.
    for (const Case& c : std::vector<Case>{{"NAME MISSING", "MISSING.NDX", "File not found - "},
                                           {"NAME,JUNK.NTX", "JUNK.NTX", "Dozidor Error 2112.\r "},
                                           {"NAME T.TXT", "T.TXT", "File not found - "}}) {
        SCOPED_TRACE(c.list);
        const std::string message = errorOf([&] { t.table->OpenIndexList(c.list, "NAME"); });
        EXPECT_THAT(message, HasSubstr(c.message + t.folder.file(c.failing)));
        // The files named before the failing one stay open, but no master tag is chosen, so the
        // table reads in physical order after the error.
        EXPECT_NE(t.table->IndexFiles[0], nullptr);
        EXPECT_EQ(t.table->IndexFiles[1], nullptr);
        EXPECT_EQ(t.table->MasterTag, nullptr);
    }
}

// Changes one 16-bit field of a sound index file and expects error 2112 instead of a wrong walk or
// a write. The offset is a function of the file's bytes because the NTX root page lies wherever
// the header says: the number at byte 4 is the page's position, and its first item slot follows
// the 16-bit count, so 2 is added.
TEST(HandlerIndexFiles, DamagedIndexFilesAreRefusedAndLeftAsTheyAre) {
    struct Case {
        const char* what;
        const char* file;
        const char* tag;
        const char* key;
        std::function<std::size_t(const std::vector<std::uint8_t>&)> offset;  // of a 16-bit field
        std::uint16_t value;
    };
    const std::vector<Case> cases = {
        {"NTX root item slot beyond the page", "T.NTX", "T", "NAME",
         [](const std::vector<std::uint8_t>& bytes) { return le32(bytes, 4) + 2; }, 60000},
        {"MDX character tag of key length 0", "T.MDX", "BYNAME", "NAME",
         [](const std::vector<std::uint8_t>&) { return std::size_t{2048 + 12}; }, 0},
        {"NDX number tag of key length 4", "IND", "IND", "N",
         [](const std::vector<std::uint8_t>&) { return std::size_t{12}; }, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Table t;
        ASSERT_EQ(t.table->CreateIndex(c.file, c.tag, c.key, "", 1, 0), 0);
        // CreateIndex adds .NDX to a name without an extension, and IND is the one case without.
        // The test reads the file directly, so it has to add the same extension itself.
        const std::string path = t.folder.file(std::string(c.file) + (std::string(c.file) == "IND" ? ".NDX" : ""));
        std::vector<std::uint8_t> bytes = readFile(path);
        byte_order::putLe16(&bytes[c.offset(bytes)], c.value);
        writeFile(path, bytes);
        // The damage may be noticed when the file is opened, when the first key is read or when a
        // key is inserted, depending on the field. All three steps stand in one call, and
        // whichever meets the damage first raises.
        const std::string message = errorOf([&] {
            t.table->OpenIndexList(c.file, c.tag);
            t.table->ReadRecord(positioning::first);
            appendRows(*t.table, {"NAME", "N"}, {{"EVANS", "60"}});
        });
        EXPECT_THAT(message, HasSubstr("Dozidor Error 2112.")) << message;
        // The file must be byte for byte what the test wrote. A refusal that came after part of
        // the new key had been stored would show here.
        EXPECT_EQ(readFile(path), bytes);
    }
}

TEST(HandlerIndexFiles, AListNamingAFileTwiceStopsThereWithoutATag) {
    // The caller learns that the list was not opened as given; nothing after the repeat is opened.
    Table t;
    t.table->CreateIndex("NAME", "", "NAME", "", 1, 0);
    t.table->CreateIndex("NUM", "", "N", "", 1, 0);
    // NAME and name.ndx are the same file: the default extension is added and case ignored before
    // the comparison. The list then returns -1, the same result OpenIndexFile gives for a file
    // already open.
    EXPECT_EQ(t.table->OpenIndexList("NAME name.ndx NUM", "NAME"), -1);
    EXPECT_NE(t.table->IndexFiles[0], nullptr);
    EXPECT_EQ(t.table->IndexFiles[1], nullptr);
    EXPECT_EQ(t.table->MasterTag, nullptr);
}

TEST(HandlerIndexFiles, CreateIndexBuildsEveryKindFromAllRecordsAndLeavesNoneOpen) {
    // Filtered-out and hidden deleted records are indexed too: the build reads the table plainly
    // from its first record to its last.
    struct Case {
        const char* file;
        const char* tag;
        // An NDX or NTX file holds one tag, named after the file, so NAMES.NTX opens as NAMES
        // although no tag name was given. In MDX and CDX files the tag keeps the name passed to
        // CreateIndex.
        const char* openedTag;
        std::uint8_t sortOrder;
        std::vector<Entry> expected;
        bool storedAscending = false;  // a descending CDX tag walks ascending keys backwards
    };
    const std::vector<Case> cases = {
        {"IND", "", "IND", 0, namesOf(byName)},
        {"NAMES.NTX", "", "NAMES", 0, namesOf(byName)},
        {"T.MDX", "BYNAME", "BYNAME", 0, namesOf(byName)},
        {"T.MDX", "DOWN", "DOWN", 1, namesOf({3, 1, 5, 4, 2})},
        {"T.CDX", "BYNAME", "BYNAME", 0, namesOf(byName)},
        {"T.CDX", "DOWN", "DOWN", 1, namesOf({3, 1, 5, 4, 2}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + std::string(" ") + c.tag);
        Table t;
        // ADAMS is deleted and hidden, and the filter N > 25 leaves just SMITH, BROWN and CLARK in
        // view. The expected entries hold all five names all the same, so a build that read the
        // table through the handler's view would come out short.
        t.remove(2);
        t.table->DeletedVisible = false;
        t.table->SetFilter("N > 25", false, false);
        t.table->SwitchFilter(true);
        t.table->reports.clear();
        EXPECT_EQ(t.table->CreateIndex(c.file, c.tag, "NAME", "", 1, c.sortOrder), 0);
        EXPECT_EQ(t.table->TableMode, table_mode::normal);
        EXPECT_EQ(t.table->IndexFiles[0], nullptr);
        // Reading every record, then writing every key.
        ASSERT_GE(t.table->reports.size(), 14u);
        EXPECT_EQ(t.table->reports.front(), (Report{-1, 1, 5}));
        EXPECT_EQ(t.table->reports[5], (Report{1, 5, 0}));
        EXPECT_EQ(t.table->reports[7], (Report{-1, 2, 5}));

        ASSERT_EQ(t.table->OpenIndexList(c.file, c.openedTag), 0);
        EXPECT_EQ(walk(*t.table->MasterTag), c.expected);
        const std::string indexPath = t.table->IndexFiles[0]->Disk->FileName;
        // The engine's walk gives the order a user sees, the Perl reader the order in which the
        // keys are stored. They differ for the descending CDX tag, whose keys lie ascending in the
        // file, while the descending MDX tag is stored from SMITH down to ADAMS.
        EXPECT_EQ(perlEntries(indexPath, "char", c.openedTag), c.storedAscending ? namesOf(byName) : c.expected);
    }
}

TEST(HandlerIndexFiles, SortOrdersSevenAndEightGiveACompoundTagTheGeneralCollation) {
    Table t({{"adams", "1"}, {"CLARK", "2"}, {"Brown", "3"}});
    t.table->CreateIndex("T.CDX", "MACHINE", "NAME", "", 1, 0);
    t.table->CreateIndex("T.CDX", "GENERAL", "NAME", "", 1, 7);
    t.table->CreateIndex("T.CDX", "DOWN", "NAME", "", 1, 8);
    ASSERT_EQ(t.table->OpenIndexList("T.CDX", "MACHINE"), 0);
    // Sort order 0 compares bytes, so capitals come before small letters: Brown, CLARK, adams. The
    // general collation puts adams first, giving records 1, 3, 2, and sort order 8 gives the
    // reverse of that, 2, 3, 1.
    EXPECT_EQ(t.records(), (Records{3, 2, 1}));
    // The number returned is that of the file, not of the tag. GENERAL is the second of three tags
    // by name, but they all lie in the one open file, so the result is 1.
    EXPECT_EQ(t.table->SetMasterTag("general", false), 1);
    EXPECT_EQ(t.records(), (Records{1, 3, 2}));
    t.table->SetMasterTag("DOWN", false);
    EXPECT_EQ(t.records(), (Records{2, 3, 1}));
    // The file lists its tags by name.
    EXPECT_EQ(t.table->TagByNumber(1)->TagName, "DOWN");
    EXPECT_EQ(t.table->TagByNumber(3)->TagName, "MACHINE");
}

TEST(HandlerIndexFiles, ASixtyFourthIndexFileIsRefusedRatherThanLeftBehind) {
    Table t;
    t.table->CreateIndex("I1", "", "NAME", "", 1, 0);
    // I1.NDX is built once and copied under the other names, which is much quicker than 64 builds.
    // I1 to I63 are opened as they appear; I64 is made but not opened, so that the refusal below
    // cannot come from an absent file.
    for (int n = 1; n <= 64; ++n) {
        const std::string name = "I" + std::to_string(n);
        if (n > 1) std::filesystem::copy_file(t.folder.file("I1.NDX"), t.folder.file(name + ".NDX"));
        if (n < 64) {
            ASSERT_EQ(t.table->OpenIndexFile(name), 0);
        }
    }
    EXPECT_THAT(errorOf([&] { t.table->OpenIndexFile("I64"); }), HasSubstr("63 index files"));
    // The refused file must not be left half registered: it has no place in the list, while the
    // file opened last before it still holds place 63.
    EXPECT_EQ(t.table->FindIndexFile("I64.NDX"), 0);
    EXPECT_EQ(t.table->FindIndexFile("I63.NDX"), 63);
}

TEST(HandlerIndexFiles, CreateIndexKeepsTheSpellingOfTheFolderItIsGiven) {
    // A folder spelled otherwise beside the table's: only the file's own name is upper case.
    const TemporaryFolder folder;
    // Two folders whose names differ only in case, which takes a file system that tells them
    // apart. Had the whole path been put into upper case, the index would have landed in DATA,
    // where the check below looks for it.
    std::filesystem::create_directory(folder.file("Data"));
    std::filesystem::create_directory(folder.file("DATA"));
    const std::string path = folder.file("Data/T.DBF");
    buildTable(BuilderKind::DBaseIII, path, {"NAME;C;10;0"});
    DZO_dBHandler table(path, "", true, true);
    appendRows(table, {"NAME"}, {{"SMITH"}, {"ADAMS"}});
    EXPECT_EQ(table.CreateIndex(folder.file("Data/ind"), "", "NAME", "", 1, 0), 0);
    EXPECT_TRUE(std::filesystem::exists(folder.file("Data/IND.NDX")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("DATA/IND.NDX")));
    ASSERT_EQ(table.OpenIndexList(folder.file("Data/ind"), "IND"), 0);
    EXPECT_EQ(walk(*table.MasterTag), (std::vector<Entry>{{"ADAMS", 2}, {"SMITH", 1}}));
}

TEST(HandlerIndexFiles, CreateIndexRefusesCompoundKindsWithoutATagName) {
    Table t;
    for (const char* file : {"T.CDX", "T.mdx"}) {
        SCOPED_TRACE(file);
        // A CDX or MDX file holds many tags, so it cannot name one after itself as an NDX or NTX
        // file does. An empty tag name is therefore an error for these kinds, whatever the case of
        // the extension.
        const std::string message = errorOf([&] { t.table->CreateIndex(file, "", "NAME", "", 1, 0); });
        EXPECT_EQ(message, "Dozidor Error 5117, SubCode 5114.\r Tag Field is Empty>5114");
    }
    // The refusal comes before any file is created. CreateIndex writes file names in upper case,
    // so a file made for T.mdx would have appeared as T.MDX.
    EXPECT_FALSE(std::filesystem::exists(t.folder.file("T.CDX")));
    EXPECT_FALSE(std::filesystem::exists(t.folder.file("T.MDX")));
}

namespace {

// The errors that recordError receives, each as "code/subcode information". They are kept outside
// any test because the hook is a plain function and has no object to store them in.
std::vector<std::string> reportedErrors;

// An application's own hook, which records the error and comes back.
void recordError(std::int32_t code, std::int32_t subcode, const std::string& information) {
    reportedErrors.push_back(std::to_string(code) + "/" + std::to_string(subcode) + " " + information);
}

}  // namespace

// The usual hook, RaiseEngineError, throws, so nothing after an error is reached. A hook that
// comes back lets CreateIndex go on, and it must then stop by itself: it returns the error code
// instead of 0, reports the error once and puts the table back into normal mode.
TEST(HandlerIndexFiles, ARefusedIndexIsNoSuccessWhenTheErrorHookComesBack) {
    Table t;
    struct Case {
        const char* file;
        const char* tag;
        std::int32_t result;
        std::string reported;
    };
    const std::vector<Case> cases = {
        {"T.CDX", "", 5117, "5117/5114 Tag Field is Empty"},
        {"T.TXT", "", 2, "2/-7 " + t.folder.file("T.TXT")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        reportedErrors.clear();
        EngineErrorHook = recordError;
        const std::int32_t result = t.table->CreateIndex(t.folder.file(c.file), c.tag, "NAME", "", 1, 0);
        // The raising hook is put back right after the call, because errorOf and the other tests
        // depend on errors being thrown.
        EngineErrorHook = RaiseEngineError;
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(reportedErrors, (std::vector<std::string>{c.reported}));
        EXPECT_EQ(t.table->TableMode, table_mode::normal);
    }
    EXPECT_FALSE(std::filesystem::exists(t.folder.file("T.CDX")));
}

// Here the index file itself can be made, but it cannot take the tag: a name of 11 characters in a
// CDX file, one of 13 in an MDX file, or a key expression that is too long. CreateIndex must
// return the error code and not the 0 of a finished build.
TEST(HandlerIndexFiles, ATagTheFileRefusesIsNoSuccess) {
    Table t;
    // Each round adds 5 characters to the first 4. After 43 rounds the expression has 219, which
    // is still not above 220, so one more round brings it to 224.
    std::string longKey = "NAME";
    while (longKey.size() <= 220) longKey += "+NAME";
    struct Case {
        const char* file;
        const char* tag;
        std::string key;
    };
    const std::vector<Case> cases = {
        {"T.CDX", "ELEVENCHARS", "NAME"},
        {"T.MDX", "THIRTEENCHARS", "NAME"},
        {"T.MDX", "LONGKEY", longKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const std::string path = t.folder.file(c.file);
        reportedErrors.clear();
        EngineErrorHook = recordError;
        const std::int32_t result = t.table->CreateIndex(path, c.tag, c.key, "", 1, 0);
        EngineErrorHook = RaiseEngineError;
        EXPECT_EQ(result, 2112);
        EXPECT_EQ(reportedErrors, (std::vector<std::string>{"2112/-7 " + path}));
        EXPECT_EQ(t.table->TableMode, table_mode::normal);
        // The file is left behind as a valid index file without tags: it opens normally, and tag
        // number 1 does not exist.
        ASSERT_EQ(t.table->OpenIndexFile(path), 0);
        EXPECT_EQ(t.table->TagByNumber(1), nullptr);
        // Closed so that the next case starts with no index open. The last two cases use the same
        // T.MDX, so the third adds its tag to a file that already exists.
        t.table->CloseIndexes();
    }
    // The same refusal with the raising hook in place, which turns the code into an exception.
    EXPECT_THAT(errorOf([&] { t.table->CreateIndex("T.CDX", "ELEVENCHARS", "NAME", "", 1, 0); }), HasSubstr("2112"));
}

TEST(HandlerIndexFiles, ReindexRebuildsEveryOpenFileAndComesBackToTheMasterTag) {
    Table t;
    t.table->CreateIndex("NAME", "", "NAME", "", 1, 0);
    t.table->CreateIndex("NUM.NTX", "", "N", "", 1, 0);
    t.table->CreateIndex("T.CDX", "BYNAME", "NAME", "", 1, 0);
    t.table->CreateIndex("T.MDX", "BYNAME", "NAME", "", 1, 0);
    ASSERT_EQ(t.table->OpenIndexList("NAME NUM.NTX T.CDX T.MDX", "NAME"), 0);
    // Rewritten behind the indexes' back.
    {
        // A second object without indexes changes DAVIS to AARON in record 1, so all four index
        // files still hold the old key. The block closes this object before the rebuild starts.
        DZO_dBaseFld plain(t.path, "", true, true);
        plain.ReadRecord(1);
        plain.PutTextByName("NAME", "AARON");
        plain.WriteRecord(1);
    }
    // BROWN is deleted and hidden as well. The rebuild must index it nevertheless, so the entries
    // below still show record 4, while the handler's own walk at the end leaves it out and gives
    // 1, 2, 5, 3.
    t.remove(4);
    t.table->DeletedVisible = false;
    t.table->Reindex();
    EXPECT_EQ(t.table->TableMode, table_mode::normal);
    // After the rebuild the handler stands on the first record in the order of the master tag, not
    // on record 4, where the deletion had left it.
    EXPECT_EQ(t.table->CurrentRecNo, 1);
    EXPECT_EQ(t.name(), "AARON");
    const std::vector<Entry> rebuilt = {{"AARON", 1}, {"ADAMS", 2}, {"BROWN", 4}, {"CLARK", 5}, {"SMITH", 3}};
    EXPECT_EQ(walk(*t.table->TagByNumber(1)), rebuilt);
    EXPECT_EQ(tagEntries(*t.table, 2).size(), 5u);
    EXPECT_EQ(walk(*t.table->TagByNumber(3)), rebuilt);
    EXPECT_EQ(walk(*t.table->TagByNumber(4)), rebuilt);
    EXPECT_EQ(t.records(), (Records{1, 2, 5, 3}));
}

// ---- Pack

TEST(HandlerPack, RemovesDeletedRecordsEndsTheFileAndRebuildsTheIndexes) {
    Table t({{"DAVIS", "1"}, {"ADAMS", "2"}, {"SMITH", "3"}}, false);
    t.table->CreateIndex("NAME", "", "NAME", "", 1, 0);
    ASSERT_EQ(t.table->OpenIndexList("NAME", "NAME"), 0);
    t.remove(2);
    t.table->reports.clear();
    t.table->Pack();

    // Packing reports the start with the number of records, then each record read, the deleted one
    // included, and last {0, 0, 0}. The rebuild of the index adds its own reports after these
    // five, so only the beginning is compared here.
    const Reports packReports(t.table->reports.begin(), t.table->reports.begin() + 5);
    EXPECT_EQ(packReports, (Reports{{-1, 11, 3}, {11, 1, 0}, {11, 2, 0}, {11, 3, 0}, {0, 0, 0}}));
    EXPECT_GT(t.table->reports.size(), 5u);  // the rebuild's reports follow
    EXPECT_EQ(t.table->RecordCount, 2);
    const std::vector<std::uint8_t> bytes = readFile(t.path);
    // The file must end right after the two remaining records: the header, two record lengths and
    // one byte for the end mark 0x1A. A longer file would still carry the space of the deleted
    // record.
    ASSERT_EQ(static_cast<std::int32_t>(bytes.size()), t.table->HeaderLength + 2 * t.table->RecordLength + 1);
    EXPECT_EQ(bytes.back(), 0x1A);
    EXPECT_EQ(t.table->CurrentRecNo, 1);  // first in the tag's order: DAVIS
    EXPECT_EQ(t.records(), (Records{1, 2}));
    EXPECT_EQ(walk(*t.table->MasterTag), (std::vector<Entry>{{"DAVIS", 1}, {"SMITH", 2}}));
    const std::string indexPath = t.table->IndexFiles[0]->Disk->FileName;
    // The handler has the table exclusively, so it is closed before other programs read the table
    // and the index.
    t.table.reset();
    EXPECT_EQ(perlEntries(indexPath, "char"), (std::vector<Entry>{{"DAVIS", 1}, {"SMITH", 2}}));
    EXPECT_EQ(toolDump("dbfread", t.path), engineDump(t.path));
    EXPECT_THAT(toolDump("xbase", t.path), HasSubstr("count 2"));
}

TEST(HandlerPack, ATableWithoutDeletedRecordsIsLeftAsItWas) {
    Table t(people, false);
    t.table->CreateIndex("NAME", "", "NAME", "", 1, 0);
    ASSERT_EQ(t.table->OpenIndexList("NAME", "NAME"), 0);
    // Writes out what the handler still holds of the index, so that the bytes read next are those
    // a later comparison can rely on.
    t.table->IndexFiles[0]->Disk->FlushFile();
    const std::vector<std::uint8_t> table = readFile(t.path);
    const std::vector<std::uint8_t> index = readFile(t.folder.file("NAME.NDX"));
    t.table->reports.clear();
    t.table->Pack();
    // Five records and the two reports around them make seven. An eighth would mean that indexes
    // were rebuilt although no record had gone.
    EXPECT_EQ(t.table->reports.size(), 7u);  // start, five records, end: no rebuild
    EXPECT_EQ(readFile(t.path), table);
    EXPECT_EQ(readFile(t.folder.file("NAME.NDX")), index);
}

TEST(HandlerPack, KeepsTheMemosOfTheRecordsThatStay) {
    for (const BuilderKind kind : {BuilderKind::DBaseIII, BuilderKind::DBaseIV, BuilderKind::FoxPro}) {
        SCOPED_TRACE(static_cast<int>(kind));
        Table t({}, false, kind, {"NAME;C;10;0", "NOTE;M;10;0"}, {"NAME"});
        for (const std::string name : {"ONE", "TWO", "THREE", "FOUR"}) {
            t.table->BlankRecord();
            t.table->PutTextByName("NAME", name);
            // Three to five letters on either side of 520 dots give at least 526 bytes, more than
            // one 512-byte block of a dBASE III memo file. The name at both ends shows in a dump
            // whether a memo is whole.
            const std::string note = name + std::string(520, '.') + name;
            std::int32_t size = static_cast<std::int32_t>(note.size());
            t.table->MemoWriteByName("NOTE", reinterpret_cast<const std::uint8_t*>(note.data()), size);
            t.table->AppendRecord();
        }
        // ONE and THREE go, so the memos of TWO and FOUR, which must survive, each lie next to
        // released space.
        t.remove(1);
        t.remove(3);
        t.table->Pack();
        // A memo written after the pack may take the released space, never a kept memo's.
        t.table->BlankRecord();
        t.table->PutTextByName("NAME", "FIVE");
        const std::string note(530, '5');
        std::int32_t size = static_cast<std::int32_t>(note.size());
        t.table->MemoWriteByName("NOTE", reinterpret_cast<const std::uint8_t*>(note.data()), size);
        t.table->AppendRecord();
        t.table.reset();
        const std::string dump = engineDump(t.path);
        EXPECT_THAT(dump, HasSubstr("count 3"));
        EXPECT_EQ(toolDump("xbase", t.path), dump);
    }
}

TEST(HandlerPack, AnEncipheredTableStaysEnciphered) {
    Table t(people, false);
    t.table.reset();
    encipherTable(t.path, "KEY");
    t.open("KEY");
    t.remove(1);
    t.remove(4);
    t.table->Pack();
    EXPECT_EQ(t.table->RecordCount, 3);
    // Opened again so that the records come from the file and not from the state of the handler
    // that packed it. With DAVIS and BROWN gone, record 3 is CLARK.
    t.open("KEY");
    EXPECT_EQ(t.records(), (Records{1, 2, 3}));
    t.table->ReadRecord(3);
    EXPECT_EQ(t.name(), "CLARK");
    // The password is taken off because dbfread reads plain tables only.
    t.table->ChangeKey("");
    t.table.reset();
    EXPECT_EQ(toolDump("dbfread", t.path), engineDump(t.path));
    EXPECT_THAT(engineDump(t.path), HasSubstr("count 3"));
}

TEST(HandlerPack, AFilterGoesOnSelectingTheRecordsThatStay) {
    // N > 15 selects ADAMS, SMITH, BROWN and CLARK; DAVIS and SMITH go.
    Table t(people, false);
    t.table->SetFilter("N > 15", false, false);
    t.table->SwitchFilter(true);
    // Reading by number reaches a record the filter hides: DAVIS has N = 10 and is not selected,
    // yet it is deleted like any other.
    t.remove(1);
    t.remove(3);
    t.table->Pack();
    ASSERT_EQ(t.table->RecordCount, 3);  // ADAMS, BROWN, CLARK
    // Before packing, the filter selected records 2 to 5. The selection has to be made anew for
    // the new numbers, since the old one would pass over ADAMS, now record 1.
    EXPECT_EQ(t.records(), (Records{1, 2, 3}));
    t.table->ReadRecord(positioning::last);
    EXPECT_FALSE(t.table->AtEOF);
    EXPECT_EQ(t.name(), "CLARK");
    t.table->ReadRecord(positioning::next);
    EXPECT_TRUE(t.table->AtEOF);
    EXPECT_EQ(t.name(), "CLARK");  // the last record stays in the image
}

TEST(HandlerPack, AFailedWriteLeavesTheTableTheMasterTagAndReadAheadAsTheyWere) {
    Table t(people, false);
    t.table->CreateIndex("NAME", "", "NAME", "", 1, 0);
    ASSERT_EQ(t.table->OpenIndexList("NAME", "NAME"), 0);
    // The pointer itself is kept, so the check after the failure shows that the very same tag
    // object is still the master, not one opened again under the same name.
    DZobjIndexTag* const tag = t.table->MasterTag;
    t.remove(1);
    t.remove(3);
    t.table->IndexFiles[0]->Disk->FlushFile();
    const std::vector<std::uint8_t> table = readFile(t.path);
    const std::vector<std::uint8_t> index = readFile(t.folder.file("NAME.NDX"));
    // The third write puts the second kept record into the packed copy.
    armWriteFault(3, WriteFaultAction::failWrite, ENOSPC);
    EXPECT_THAT(errorOf([&] { t.table->Pack(); }), HasSubstr("Dozidor Error 112"));
    // Disarmed before anything else is done, so that the checks below work with ordinary writes.
    disarmWriteFault();
    EXPECT_EQ(t.table->MasterTag, tag);
    EXPECT_FALSE(t.table->ReadAheadOn);
    EXPECT_EQ(t.table->RecordCount, 5);
    EXPECT_EQ(readFile(t.path), table);
    EXPECT_EQ(readFile(t.folder.file("NAME.NDX")), index);
    // Just T.DBF and NAME.NDX are in the folder. The unfinished packed copy would be a third file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.folder.path()), {}), 2);  // no copy left
    EXPECT_EQ(walk(*t.table->MasterTag),
              (std::vector<Entry>{{"ADAMS", 2}, {"BROWN", 4}, {"CLARK", 5}, {"DAVIS", 1}, {"SMITH", 3}}));
}

TEST(HandlerPack, AnotherObjectOfTheProcessOnTheTableReadsThePackedFile) {
    Table t(people, false);
    DZO_dBaseFld other(t.path, "", false, false);
    t.remove(1);
    t.table->Pack();
    // The other object read its record count before the pack, so the new one is set by hand.
    // Record 4 tells the two files apart: it is BROWN in the old table and CLARK in the packed
    // one.
    other.RecordCount = 4;
    other.ReadRecord(4);
    EXPECT_EQ(other.DisplayTextByName("NAME"), "CLARK");
    t.table.reset();
    EXPECT_EQ(other.FileSize(), static_cast<std::int32_t>(readFile(t.path).size()));
}

// The packed table is moved into place, and then the folder cannot be flushed (here no file handle
// is left for the folder): the pack is in place, so it ends whole, its index rebuilt on the packed
// table, and the flush's failure is reported after it.
TEST(HandlerPack, AFolderFlushThatFailsAfterTheMoveEndsThePackAndReportsIt) {
    Table t(people, false);
    t.table->CreateIndex("NAME", "", "NAME", "", 1, 0);
    t.remove(1);
    t.remove(3);
    t.table.reset();
    // The limit on file handles holds for a whole process, so this runs in a child and the test's
    // own handles are not touched. The parent has closed its handler before, since the child opens
    // the table exclusively.
    ForkedProcess packer([&](ForkedProcess& self) {
        DZO_dBHandler table(t.path, "", true, false);
        if (table.OpenIndexList("NAME", "NAME") != 0) throw std::runtime_error("index not opened");
        const rlimit limit{64, 64};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) throw std::runtime_error("setrlimit refused");
        // Every handle taken but one, which the packed copy takes.
        std::vector<int> taken;
        // Opens the null device until no handle is left, then gives one back. The packed copy uses
        // that one, so opening the folder for the flush finds none and fails with the system's
        // message for too many open files.
        for (int fd = ::open("/dev/null", O_RDONLY); fd >= 0; fd = ::open("/dev/null", O_RDONLY)) taken.push_back(fd);
        if (taken.empty()) throw std::runtime_error("no handle left to take");
        ::close(taken.back());
        taken.pop_back();
        const std::string error = errorOf([&] { table.Pack(); });
        for (const int fd : taken) ::close(fd);
        // The child sends just one letter: y when Pack raised the expected message, n for any
        // other outcome, including a pack that raised nothing.
        self.send(error.rfind("Too many open files - ", 0) == 0 ? 'y' : 'n');
    });
    EXPECT_EQ(packer.receive(), 'y');
    EXPECT_EQ(packer.wait(), 0);
    t.open();
    ASSERT_EQ(t.table->OpenIndexList("NAME", "NAME"), 0);
    // Although Pack raised an error, the table is packed: three records, and the index numbers
    // them 1 to 3 as in the new file.
    EXPECT_EQ(t.table->RecordCount, 3);
    EXPECT_EQ(walk(*t.table->MasterTag), (std::vector<Entry>{{"ADAMS", 1}, {"BROWN", 2}, {"CLARK", 3}}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.folder.path()), {}), 2);  // no copy left
}

TEST(HandlerPack, ATableOpenedSharedIsRefused) {
    Table t;
    t.remove(1);
    EXPECT_EQ(errorOf([&] { t.table->Pack(); }), "File access denied - " + t.path);
    EXPECT_EQ(t.table->RecordCount, 5);
}

// Another program opens the table with its indexes again and again while the table is packed: the
// pack either ends whole, the table packed and both indexes rebuilt, or raises with everything as
// it was; never an index refused (2112) afterwards.
TEST(HandlerPack, AnotherProgramOpeningTheTableMeanwhileFindsItPackedWholeOrAsItWas) {
    constexpr int records = 20000;
    // Gives each id a name in an order unlike that of the ids: 1 becomes N007919, and 13 becomes
    // N002947 from 102947. As 7919 shares no factor with 100000, no name repeats among the 20000
    // ids, so sorting by key alone is enough. The largest product is 158380000, which still fits
    // an int.
    const auto nameOf = [](int id) {
        char text[12];
        std::snprintf(text, sizeof text, "N%06d", (id * 7919) % 100000);
        return std::string(text);
    };
    const std::vector<std::string> indexFiles = {"NAME.NDX", "T.CDX"};
    // The place is the position in indexFiles, so the files must be opened in that order. The NDX
    // file has a single tag, taken by position, and the tag of the CDX file is found by name.
    const auto tagOf = [](DZO_dBHandler& table, std::size_t place) {
        return place == 0 ? table.IndexFiles[0]->TagAt(0) : table.IndexFiles[1]->FindTag("NAME");
    };
    // The entries of either index of a table holding the ids in this order.
    const auto entriesOf = [&](const std::vector<int>& ids) {
        std::vector<Entry> entries;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            entries.push_back({nameOf(ids[i]), static_cast<std::int32_t>(i + 1)});
        }
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
        return entries;
    };
    // The ids expected when the pack does not happen and when it does. Every third id is deleted,
    // which leaves 13334. The position in the list gives the record number after the pack: id 4 is
    // third in kept and becomes record 3.
    std::vector<int> all;
    std::vector<int> kept;
    for (int id = 1; id <= records; ++id) {
        all.push_back(id);
        if (id % 3 != 0) kept.push_back(id);
    }
    // Where the other program happens to be when the pack begins differs from run to run, so the
    // whole scene is played four times, each time in a new folder.
    for (int run = 1; run <= 4; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        TemporaryFolder folder;
        const std::string path = folder.file("T.DBF");
        buildTable(BuilderKind::DBaseIII, path, {"NAME;C;10;0", "N;N;6;0"});
        {
            DZO_dBHandler table(path, "", true, false);
            for (int id = 1; id <= records; ++id) {
                table.BlankRecord();
                table.PutTextByName("NAME", nameOf(id));
                table.NumberPutByName("N", id);
                table.AppendRecord();
            }
            table.CreateIndex("NAME", "", "NAME", "", 1, 0);
            table.CreateIndex("T.CDX", "NAME", "NAME", "", 1, 0);
            for (int id = 3; id <= records; id += 3) {
                table.ReadRecord(id);
                table.DeleteRecord();
            }
        }
        const std::string stop = folder.file("stop");
        ForkedProcess opener([&](ForkedProcess& self) {
            bool started = false;
            while (!std::filesystem::exists(stop)) {
                try {
                    DZO_dBHandler table(path, "", true, true);
                    for (const std::string& file : indexFiles) table.OpenIndexFile(file);
                } catch (const EDozidorError&) {
                    // The packer holds the table or its indexes.
                }
                // Sent once, after the first attempt to open, whether it succeeded or not. The
                // parent waits for it, so it does not start before the opener is truly at work.
                if (!started) self.send();
                started = true;
            }
        });
        // The opener stops however this run ends.
        struct StopOpener {
            std::string file;
            ~StopOpener() { writeFile(file, {}); }
        } stopOpener{stop};
        ASSERT_EQ(opener.receive(), '.');
        std::unique_ptr<DZO_dBHandler> table;
        // The table can be opened exclusively only in a moment when the opener does not hold it,
        // so the attempt is repeated. The bound makes the test fail instead of running forever.
        for (int attempt = 0; !table && attempt < 1000000; ++attempt) {
            try {
                table = std::make_unique<DZO_dBHandler>(path, "", true, false);
            } catch (const EDozidorError&) {
                // The opener has the table open at this moment.
            }
        }
        ASSERT_TRUE(table);
        // The opener may be closing an index file still.
        for (const std::string& file : indexFiles) {
            // errorOf gives "(none)" when nothing was thrown, so the loop goes on until the file
            // has been opened. Both index files must be open before the pack, as it rebuilds the
            // open ones.
            for (int attempt = 0; errorOf([&] { table->OpenIndexFile(file); }) != "(none)"; ++attempt) {
                ASSERT_LT(attempt, 1000000) << file;
            }
        }
        // Either outcome is allowed. The message is kept, since it decides below which ids the
        // table and its indexes must hold.
        const std::string error = errorOf([&] { table->Pack(); });
        table.reset();
        writeFile(stop, {});
        EXPECT_EQ(opener.wait(), 0);

        DZO_dBHandler after(path, "", true, false);
        const std::vector<int>& ids = error == "(none)" ? kept : all;
        EXPECT_EQ(after.RecordCount, static_cast<std::int32_t>(ids.size())) << error;
        for (std::size_t place = 0; place < indexFiles.size(); ++place) {
            ASSERT_EQ(errorOf([&] { after.OpenIndexFile(indexFiles[place]); }), "(none)") << "after " << error;
            EXPECT_EQ(walk(*tagOf(after, place)), entriesOf(ids)) << indexFiles[place] << " after " << error;
        }
        // Opening an index file selects no master tag, so the last record is the physical one.
        // Both lists end with id 20000, which 3 does not divide, so it must be there after either
        // outcome.
        after.ReadRecord(positioning::last);
        EXPECT_EQ(after.NumberGetByName("N"), ids.back());
    }
}

// ---- Copies

TEST(HandlerCopies, CopyStructureMakesAnEmptyTableOfTheSameKindAndFields) {
    struct Case {
        BuilderKind kind;
        std::uint8_t version;
    };
    for (const Case& c :
         std::vector<Case>{{BuilderKind::DBaseIII, 0x83}, {BuilderKind::DBaseIV, 0x8B}, {BuilderKind::FoxPro, 0xF5}}) {
        SCOPED_TRACE(c.version);
        // A character field of 300 is longer than the single length byte of a field descriptor can
        // express, so the copy has to carry the length the way the source does.
        Table t({}, true, c.kind, {"NAME;C;300;0", "N;N;8;2", "D;D;8;0", "L;L;1;0", "NOTE;M;10;0"}, {});
        t.table->CopyStructure(t.folder.file("COPY.DBF"));
        DZO_dBaseFld copy(t.folder.file("COPY.DBF"), "", false, true);
        // The version bytes are those of tables with a memo file in the three formats, so the copy
        // must have been made as a memo table too.
        EXPECT_EQ(copy.VersionByte, c.version);
        EXPECT_EQ(copy.RecordCount, 0);
        ASSERT_EQ(copy.FieldCount, 5);
        for (std::int32_t field = 1; field <= 5; ++field) {
            EXPECT_EQ(copy.FieldName(field), t.table->FieldName(field));
            EXPECT_EQ(copy.FieldType(field), t.table->FieldType(field));
            EXPECT_EQ(copy.FieldLength(field), t.table->FieldLength(field));
            EXPECT_EQ(copy.FieldDecimals(field), t.table->FieldDecimals(field));
        }
        EXPECT_EQ(copy.RecordLength, t.table->RecordLength);
    }
}

TEST(HandlerCopies, CopyRecordToCarriesTheMemosIntoTheTargetsOwnMemoFile) {
    Table t({}, true, BuilderKind::DBaseIII, {"NAME;C;10;0", "NOTE;M;10;0"}, {"NAME"});
    for (const std::string name : {"ONE", "TWO"}) {
        t.table->BlankRecord();
        t.table->PutTextByName("NAME", name);
        const std::string note = "note of " + name + std::string(520, '-');
        std::int32_t size = static_cast<std::int32_t>(note.size());
        t.table->MemoWriteByName("NOTE", reinterpret_cast<const std::uint8_t*>(note.data()), size);
        t.table->AppendRecord();
    }
    t.table->BlankRecord();
    t.table->PutTextByName("NAME", "NONE");
    t.table->AppendRecord();
    const std::string sourceDump = engineDump(t.path);
    t.open("");
    t.table->CopyStructure(t.folder.file("COPY.DBF"));
    {
        // Enciphered, so that the memos must pass through both passwords.
        encipherTable(t.folder.file("COPY.DBF"), "KEY");
        DZO_dBHandler target(t.folder.file("COPY.DBF"), "KEY", true, false);
        // Copied in reverse, so that block numbers differ from the source's.
        for (std::int32_t record = 3; record >= 1; --record) {
            t.table->ReadRecord(record);
            t.table->CopyRecordTo(target);
        }
        // Takes the password off before the copy is compared, since dbfread reads it as a plain
        // table. ChangeKey needs the table exclusively, which is why the target was opened that
        // way.
        target.ChangeKey("");
    }
    EXPECT_EQ(engineDump(t.folder.file("COPY.DBF")), sourceDump);
    EXPECT_EQ(toolDump("dbfread", t.folder.file("COPY.DBF")), sourceDump);
}

TEST(HandlerCopies, CopyRecordToATargetWithoutMemoFileIsRefused) {
    Table t({}, true, BuilderKind::DBaseIII, {"NAME;C;10;0", "NOTE;M;10;0"}, {"NAME"});
    t.table->BlankRecord();
    const std::string note = "kept";
    std::int32_t size = 4;
    t.table->MemoWriteByName("NOTE", reinterpret_cast<const std::uint8_t*>(note.data()), size);
    t.table->AppendRecord();
    // The same record layout, without a memo file.
    buildTable(BuilderKind::DBaseIII, t.folder.file("BARE.DBF"), {"NAME;C;10;0", "NOTE;C;10;0"});
    DZO_dBHandler target(t.folder.file("BARE.DBF"), "", true, true);
    // Both records are 21 bytes long, two fields of 10 and the deletion mark, so the length is no
    // ground for a refusal. The memo has nowhere to go, and the record is refused whole rather
    // than appended without it.
    EXPECT_EQ(errorOf([&] { t.table->CopyRecordTo(target); }), "File not found - " + t.folder.file("BARE.DBF"));
    EXPECT_EQ(target.RecordCount, 0);
}

TEST(HandlerCopies, CopyRecordToATargetOfAnotherRecordLengthIsRefused) {
    Table t({}, true, BuilderKind::DBaseIII, {"NAME;C;10;0", "NOTE;M;10;0"}, {"NAME"});
    t.table->BlankRecord();
    t.table->PutTextByName("NAME", "ONE");
    t.table->AppendRecord();
    // The source record has 21 bytes. The targets have 5 and 41, one too short and one too long,
    // and neither may receive a record.
    for (const char* field : {"NAME;C;4;0", "NAME;C;40;0"}) {
        const std::string path = t.folder.file("OTHER.DBF");
        // The second round builds its table under the same name, so the first one is removed.
        std::filesystem::remove(path);
        buildTable(BuilderKind::DBaseIII, path, {field});
        DZO_dBHandler target(path, "", true, true);
        EXPECT_EQ(errorOf([&] { t.table->CopyRecordTo(target); }),
                  "Record length of " + path + " differs from " + t.path);
        EXPECT_EQ(target.RecordCount, 0);
    }
}

// ---- Password

TEST(HandlerPassword, ChangeKeyEnciphersRecordsMemosDescriptorsAndIndexesAndBack) {
    Table t({}, false, BuilderKind::DBaseIV, {"NAME;C;10;0", "NOTE;M;10;0"}, {"NAME"});
    for (const auto& row : people) {
        t.table->BlankRecord();
        t.table->PutTextByName("NAME", row[0]);
        const std::string note = row[0] + std::string(530, '~');
        std::int32_t size = static_cast<std::int32_t>(note.size());
        t.table->MemoWriteByName("NOTE", reinterpret_cast<const std::uint8_t*>(note.data()), size);
        t.table->AppendRecord();
    }
    t.remove(2);
    t.table->CreateIndex("NAME", "", "NAME", "", 1, 0);
    t.table->CreateIndex("NAME.NTX", "", "NAME", "", 1, 0);
    t.table.reset();
    const std::string plainDump = engineDump(t.path);
    const auto holds = [](const std::string& path, const std::string& text) {
        const std::vector<std::uint8_t> bytes = readFile(path);
        return std::string(bytes.begin(), bytes.end()).find(text) != std::string::npos;
    };
    // Proves that the search finds the text while the file is plain. Without this, its absence
    // after the change of password would show nothing.
    ASSERT_TRUE(holds(t.folder.file("T.DBT"), "BROWN~~~"));

    t.open();
    ASSERT_EQ(t.table->OpenIndexList("NAME.NDX NAME.NTX", "NAME"), 0);
    t.table->ReadRecord(4);
    t.table->ChangeKey("Secret");
    EXPECT_EQ(t.table->TableMode, table_mode::normal);
    // The change passes through all the records, yet the handler comes back to record 4 and still
    // reads it in clear.
    EXPECT_EQ(t.table->CurrentRecNo, 4);
    EXPECT_EQ(t.name(), "BROWN");
    t.table.reset();
    // Byte 15 of the header marks an enciphered table: 1 now, and 0 again once the password is
    // removed.
    EXPECT_EQ(readFile(t.path)[15], 1);
    for (const char* file : {"T.DBF", "T.DBT", "NAME.NDX", "NAME.NTX"}) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(holds(t.folder.file(file), "BROWN"));
    }
    // NOTE is a field name, so its absence shows that the field descriptors in the header are
    // enciphered along with the records.
    EXPECT_FALSE(holds(t.path, "NOTE"));

    t.open("Secret");
    ASSERT_EQ(t.table->OpenIndexList("NAME.NDX NAME.NTX", "NAME"), 0);
    // With the password both indexes give the same keys in the same order as before, and Seek
    // finds CLARK through them, so a search key and the stored keys still compare as they should.
    EXPECT_EQ(walk(*t.table->TagByNumber(1)), namesOf(byName));
    EXPECT_EQ(walk(*t.table->TagByNumber(2)), namesOf(byName));
    EXPECT_TRUE(t.table->Seek("CLARK"));
    EXPECT_EQ(t.table->CurrentRecNo, 5);
    t.table->ChangeKey("");
    t.table.reset();

    EXPECT_EQ(readFile(t.path)[15], 0);
    EXPECT_EQ(engineDump(t.path), plainDump);
    EXPECT_EQ(toolDump("xbase", t.path), plainDump);
    EXPECT_EQ(perlEntries(t.folder.file("NAME.NDX"), "char"), namesOf(byName));
    EXPECT_EQ(perlEntries(t.folder.file("NAME.NTX"), "char"), namesOf(byName));
}

TEST(HandlerPassword, ChangeKeyLeavesNoMemoUnderTheOldPasswordAndKeepsTheFileSize) {
    for (const BuilderKind kind : {BuilderKind::DBaseIII, BuilderKind::DBaseIV, BuilderKind::FoxPro}) {
        SCOPED_TRACE(static_cast<int>(kind));
        Table t({}, false, kind, {"NAME;C;10;0", "NOTE;M;10;0"}, {"NAME"});
        // Sizes just under a block boundary and well inside one, some records without a memo.
        for (const auto& row : people) {
            t.table->BlankRecord();
            t.table->PutTextByName("NAME", row[0]);
            if (row[0] != "SMITH") {
                // The text is 10 bytes before the filling, so the memo of ADAMS has 410 bytes and
                // the others 1110. Every memo begins with "note ", which the search below looks
                // for.
                const std::string note = "note " + row[0] + std::string(row[0] == "ADAMS" ? 400 : 1100, '~');
                std::int32_t size = static_cast<std::int32_t>(note.size());
                t.table->MemoWriteByName("NOTE", reinterpret_cast<const std::uint8_t*>(note.data()), size);
            }
            t.table->AppendRecord();
        }
        t.table.reset();
        const std::string memoPath = t.folder.file(kind == BuilderKind::FoxPro ? "T.FPT" : "T.DBT");
        const std::string plainDump = engineDump(t.path);
        const auto memoSize = readFile(memoPath).size();
        const auto holdsAnyNote = [&] {
            const std::vector<std::uint8_t> bytes = readFile(memoPath);
            return std::string(bytes.begin(), bytes.end()).find("note ") != std::string::npos;
        };
        ASSERT_TRUE(holdsAnyNote());

        t.open();
        t.table->ChangeKey("Secret");
        t.table.reset();
        // Each memo went back into its own blocks: no readable copy is left behind.
        EXPECT_FALSE(holdsAnyNote());
        // Had the memos been written to new blocks, the file would have grown, and the old text
        // would have remained in the blocks given up.
        EXPECT_EQ(readFile(memoPath).size(), memoSize);

        t.open("Secret");
        t.table->ChangeKey("");
        t.table.reset();
        EXPECT_EQ(engineDump(t.path), plainDump);
    }
}

TEST(HandlerPassword, RemovingThePasswordOfADBaseIiiTableWithAMemoTooLongForItsEndMarkChangesNothing) {
    Table t({}, false, BuilderKind::DBaseIII, {"NAME;C;10;0", "NOTE;M;10;0"}, {"NAME"});
    // The password is set while the table is empty, so the long memo below is written enciphered
    // from the start. The plain dBASE III format, where an end mark closes a memo, cannot take one
    // of 70000 bytes.
    t.table->ChangeKey("KEY");
    t.open("KEY");
    // The memo that cannot be converted stands between two that can. A conversion that wrote each
    // record as it went would have changed the first before meeting the second, and the comparison
    // of the files would show it.
    for (const std::size_t length : {std::size_t(300), std::size_t(70000), std::size_t(20)}) {
        t.table->BlankRecord();
        t.table->PutTextByName("NAME", std::to_string(length));
        const std::string note(length, 'n');
        std::int32_t size = static_cast<std::int32_t>(note.size());
        t.table->MemoWriteByName("NOTE", reinterpret_cast<const std::uint8_t*>(note.data()), size);
        t.table->AppendRecord();
    }
    t.table.reset();
    const std::vector<std::uint8_t> table = readFile(t.path);
    const std::vector<std::uint8_t> memo = readFile(t.folder.file("T.DBT"));
    t.open("KEY");
    EXPECT_EQ(errorOf([&] { t.table->ChangeKey(""); }),
              "dBase memo record has format error - " + t.folder.file("T.DBT"));
    t.table.reset();
    EXPECT_EQ(readFile(t.path), table);
    EXPECT_EQ(readFile(t.folder.file("T.DBT")), memo);
}

TEST(HandlerPassword, AVisualFoxProDoubleFieldIsNoMemoBlock) {
    // Its B field holds 2.5, which read as a block number would name memo block 2.
    const TemporaryFolder folder;
    const std::string path = folder.file("VFP.DBF");
    ASSERT_TRUE(toolWrite("vfp", path));
    // The header's memo flag, which the writer leaves clear, makes the engine open the memo file.
    std::vector<std::uint8_t> bytes = readFile(path);
    bytes[28] |= 2;
    writeFile(path, bytes);
    const std::string before = toolDump("dbfread", path);
    ASSERT_THAT(before, HasSubstr("|x6d656d6f|n2.500000"));  // "memo" and 2.5
    {
        DZO_dBHandler table(path, "", true, false);
        // Sets the password and takes it off again. The number must come back as 2.5 and the real
        // memo as "memo"; a B field taken for a memo reference would draw block 2 into the change.
        table.ChangeKey("KEY");
        table.ChangeKey("");
    }
    EXPECT_EQ(toolDump("dbfread", path), before);
}

TEST(HandlerPassword, ChangeKeyOfATableOpenedSharedIsRefused) {
    Table t;
    EXPECT_EQ(errorOf([&] { t.table->ChangeKey("KEY"); }), "File access denied - " + t.path);
    // The refusal comes before the state of the handler changes: it still regards the table as
    // plain.
    EXPECT_FALSE(t.table->Encrypted);
}

// ---- Sequential search

namespace {

// Four rows chosen so that the search options tell them apart: Smith as a whole field, at the
// start of Smithers and inside Arsmith, and 12 as text in CODE of record 2 and as a number in N of
// record 3. The base is given no rows, since these are appended here under all five field names.
struct SearchTable : Table {
    SearchTable()
        : Table({}, true, BuilderKind::DBaseIII, {"NAME;C;10;0", "CODE;C;6;0", "N;N;6;2", "D;D;8;0", "L;L;1;0"}, {}) {
        const std::vector<std::vector<std::string>> rows = {
            {"Arsmith", "x", "1", "20260101", "F"},
            {"Smith", "12", "3", "20260102", "F"},
            {"Jones", "y", "12", "20260103", "T"},
            {"Smithers", "z", "4", "20260104", "F"},
        };
        appendRows(*table, {"NAME", "CODE", "N", "D", "L"}, rows);
    }
    // The record and field found, 0 and 0 when nothing was.
    std::pair<std::int32_t, std::int32_t> search(const std::string& text, std::uint16_t options,
                                                 std::uint16_t field = 0, std::int32_t from = 0,
                                                 std::int32_t last = 0) {
        table->SearchOptions = options;
        // The record number goes both ways: on entry it is the record after which to start, so 0
        // starts at the first and 1 at the second, and on return it is the record found. The field
        // does the same, with 0 on entry for no particular field. A last record of 0 sets no
        // limit.
        std::int32_t record = from;
        if (table->SearchRecords(text, field, record, last) == 0) return {0, 0};
        EXPECT_EQ(table->CurrentRecNo, record);
        return {record, field};
    }
};

}  // namespace

TEST(HandlerSearch, TextMatchesFollowTheOptions) {
    using namespace search_options;
    struct Case {
        const char* text;
        std::uint16_t options;
        std::uint16_t field;
        std::int32_t from;
        std::pair<std::int32_t, std::int32_t> found;
    };
    const std::vector<Case> cases = {
        {"SMI", caseBlind | anchored, 0, 0, {2, 1}},     // Smith, not Arsmith
        {"SMI", wholeField | anchored, 0, 0, {0, 0}},    // neither is the whole field
        {"*MIT*", caseBlind | wildcards, 0, 0, {1, 1}},  // both; Arsmith first
        {"*MIT*", caseBlind | wildcards, 0, 1, {2, 1}},  // from the record after the first
        {"*MIT*", wildcards, 0, 0, {0, 0}},              // mixed case in the fields
        {"SMITH", caseBlind | wholeField, 0, 0, {2, 1}},
        {"SMITH", caseBlind, 0, 0, {1, 1}},               // anywhere in the field when not anchored
        {"smith", caseBlind | anchored, 0, 0, {2, 1}},    // the search text is upper-cased too
        {"SMITH*", caseBlind | wildcards, 0, 0, {2, 1}},  // Smith then Smithers, not Arsmith
        {"S?ITH", caseBlind | wildcards, 0, 0, {2, 1}},
        {"MITH", caseBlind | wildcards, 0, 0, {0, 0}},  // wildcards without a star: at the first character, to the end
        {"12", caseBlind, 0, 0, {2, 2}},                // the C field, before the N field of record 3
        {"12", caseBlind, 3, 0, {3, 3}},                // 12.00 by numeric equality
        {"12.0", caseBlind, 2, 0, {0, 0}},              // a C field only by its text
        {"20260103", caseBlind, 4, 0, {3, 4}},
        {"T", caseBlind, 5, 0, {3, 5}},
        {"T", caseBlind | wholeField, 0, 0, {0, 0}},  // logical fields only when named
        {"Smith", caseBlind, 9, 0, {0, 0}},           // no such field
        {"", caseBlind, 0, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " options " + std::to_string(c.options));
        // A new table for each case, so no position or option is carried over from the case
        // before.
        SearchTable t;
        EXPECT_EQ(t.search(c.text, c.options, c.field, c.from), c.found);
    }
}

TEST(HandlerSearch, ReportsEachRecordItPassesAndComesBackWhenNothingIsFound) {
    using namespace search_options;
    SearchTable t;
    t.table->ReadRecord(2);
    t.table->reports.clear();
    EXPECT_EQ(t.search("nobody", caseBlind), (std::pair<std::int32_t, std::int32_t>{0, 0}));
    // The start gives the four records to visit, then comes one report per record. The end report
    // carries 4 in its second place, where that of a pack has 0.
    EXPECT_EQ(t.table->reports, (Reports{{-1, 21, 4}, {21, 1, 0}, {21, 2, 0}, {21, 3, 0}, {21, 4, 0}, {0, 4, 0}}));
    // A search without a result puts the handler back on the record where it stood before.
    EXPECT_EQ(t.table->CurrentRecNo, 2);
    EXPECT_EQ(t.table->TableMode, table_mode::normal);
    // Not past the last record asked for.
    EXPECT_EQ(t.search("SMITHERS", caseBlind, 1, 0, 3), (std::pair<std::int32_t, std::int32_t>{0, 0}));
    // The limit is inclusive: Smithers is in record 4, so it is found with a limit of 4 and not
    // with 3.
    EXPECT_EQ(t.search("SMITHERS", caseBlind, 1, 0, 4), (std::pair<std::int32_t, std::int32_t>{4, 1}));
}

TEST(HandlerSearch, VisitsRecordsPlainlyOrTheHandlersWayInPhysicalOrTagOrder) {
    using namespace search_options;
    // Physical order DAVIS, ADAMS, SMITH, BROWN, CLARK; names holding an S: DAVIS, ADAMS, SMITH.
    // The filter leaves SMITH, BROWN and CLARK.
    struct Case {
        const char* what;
        std::uint16_t options;
        bool filtered;
        bool hideDeleted;
        std::int32_t found;
        std::int32_t next;  // the handler's next record in tag order, 0: the end
    };
    const std::vector<Case> cases = {
        {"plain, past the filter", caseBlind | wildcards, true, false, 1, 3},
        {"the handler's way, inside the filter", caseBlind | wildcards | usualVisit, true, false, 3, 0},
        {"hidden deleted records stay hidden", caseBlind | wildcards, false, true, 2, 4},
        {"tag order", caseBlind | wildcards | keepOrder, false, false, 2, 4},
        {"tag order, plainly past the filter", caseBlind | wildcards | keepOrder, true, false, 2, 4},
        {"tag order inside the filter", caseBlind | wildcards | usualVisit | keepOrder, true, false, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Table t;
        t.table->CreateIndex("NAME", "", "NAME", "", 1, 0);
        ASSERT_EQ(t.table->OpenIndexList("NAME", "NAME"), 0);
        if (c.filtered) {
            t.table->SetFilter("N > 25", false, false);
            t.table->SwitchFilter(true);
        }
        // DAVIS, the first match in physical order, is hidden. Even the plain visit leaves it out
        // and finds ADAMS, whereas a plain visit does pass over the filter, as the first case
        // shows.
        if (c.hideDeleted) {
            t.remove(1);
            t.table->DeletedVisible = false;
        }
        // Starts away from any expected result. The search begins where its record argument says,
        // here before the first record, not at the handler's position.
        t.table->ReadRecord(5);
        t.table->SearchOptions = c.options;
        std::uint16_t field = 1;
        std::int32_t record = 0;
        EXPECT_EQ(t.table->SearchRecords("*S*", field, record, 0), 1);
        EXPECT_EQ(record, c.found);
        EXPECT_EQ(t.table->CurrentRecNo, c.found);
        // A search in physical order must not cost the handler its tag: the same tag is the master
        // afterwards.
        EXPECT_EQ(t.table->MasterTag, t.table->TagByNumber(1));
        EXPECT_EQ(t.table->TableMode, table_mode::normal);
        // Whatever the walk, the handler goes on in its own order from the record found.
        t.table->ReadRecord(positioning::next);
        if (c.next == 0) {
            EXPECT_TRUE(t.table->AtEOF);
        } else {
            EXPECT_EQ(t.table->CurrentRecNo, c.next);
        }
    }
}
