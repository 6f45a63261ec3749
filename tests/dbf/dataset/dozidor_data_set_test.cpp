// The data set over real tables: layout and bookmarks, the field map, positioning, editing,
// deleting, memos through the memo methods, filters, and what independent readers see of it.
#include "dbf/dataset/dozidor_data_set.h"
#include "platform/codepage.h"
#include "platform/convert_error.h"
#include "platform/data/data_field.h"
#include "platform/data/data_source.h"
#include "tests/dbf/dataset/data_set_test_support.h"
#include "tests/dbf/table/table_dump.h"

#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <cstring>

using namespace data_set_test;
using table_test::BuilderKind;
using table_test::errorOf;

namespace {

// The tests rely on these widths: Name comes first in the record, right after the delete mark;
// four digits make Age a small integer; and Count is six characters wide, as the raw writes below
// assume.
const std::vector<std::string> peopleFields = {"Name;C;20;0", "Age;N;4;0", "Count;N;6;0", "Rate;N;6;2",
                                               "Born;D;8;0",  "Sex;L;1;0", "Note;M;10;0"};

// A table of n people: NAME "P1".."Pn", AGE 20 + i, COUNT 100 * i.
std::unique_ptr<TDozidorDataSet> people(const DataSetFolder& folder, int n, BuilderKind kind = BuilderKind::DBaseIV) {
    auto dataSet = folder.openNew(kind, "people.dbf", peopleFields);
    for (int i = 1; i <= n; ++i)
        dataSet->AppendRecord({std::string("P") + std::to_string(i), std::int32_t(20 + i), std::int32_t(100 * i),
                               Variant(), Variant(), Variant(), Variant()});
    // The last appended record stays current, so a test that needs another one moves there first.
    return dataSet;
}

// Lists what the view shows, in its order, and leaves the cursor at the end.
std::vector<std::string> names(TDozidorDataSet& dataSet) {
    std::vector<std::string> result;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) result.push_back(dataSet.FieldByName("Name").AsString());
    return result;
}

// Keeps the whole bookmark, its closing zero byte included.
std::string bookmarkText(const TBookmark& bookmark) { return std::string(bookmark.begin(), bookmark.end()); }

}  // namespace

TEST(DozidorDataSet, BookmarksAreRecordNumbersInTenBlankPaddedCharacters) {
    DataSetFolder folder;
    auto dataSet = people(folder, 40);
    dataSet->SetRecNo(37);
    // Eight blanks, the two digits and a zero byte make eleven. The explicit length keeps that
    // zero, where a plain literal would stop before it.
    EXPECT_EQ(bookmarkText(dataSet->GetBookmark()), std::string("        37\0", 11));
    EXPECT_EQ(dataSet->RecNo(), 37);

    dataSet->SetRecNo(9);
    // Nine and ten show why the numbers are padded on the left: a blank sorts before the digit 1,
    // so record 9 compares below record 10, while unpadded text would put "10" before "9".
    const TBookmark nine = dataSet->GetBookmark();
    dataSet->Next();
    const TBookmark ten = dataSet->GetBookmark();
    EXPECT_EQ(dataSet->CompareBookmarks(nine, ten), -1);
    EXPECT_EQ(dataSet->CompareBookmarks(ten, nine), 1);
    EXPECT_EQ(dataSet->CompareBookmarks(ten, ten), 0);
    // An empty bookmark sorts before a real one.
    EXPECT_EQ(dataSet->CompareBookmarks({}, ten), -1);

    dataSet->GotoBookmark(nine);
    EXPECT_EQ(dataSet->FieldByName("Name").AsString(), "P9");
    // Eleven blanks have the right length but hold no record number.
    EXPECT_EQ(errorOf([&] { dataSet->GotoBookmark(TBookmark(11, ' ')); }), "Bookmark is invalid for table people.dbf");
}

TEST(DozidorDataSet, OpeningNamesTheTableFileAndRefusesAMissingOne) {
    DataSetFolder folder;
    table_test::buildTable(BuilderKind::DBaseIII, folder.file("React.DBF"), {"Name;C;10;0"});
    auto dataSet = folder.dataSet("React");
    dataSet->Open();
    // Opening completes the name with its extension.
    EXPECT_EQ(dataSet->TableName(), "React.DBF");
    dataSet->Close();

    dataSet->SetTableName("Absent");
    // The message names the full path that was tried, with the extension added. The failed open
    // must leave the data set closed.
    EXPECT_EQ(errorOf([&] { dataSet->Open(); }), "Cannot find file " + folder.path() + "/Absent.DBF");
    EXPECT_FALSE(dataSet->Active());
    dataSet->SetTableName("");
    EXPECT_EQ(errorOf([&] { dataSet->Open(); }), "Table name missing");
}

TEST(DozidorDataSet, MapsTableFieldsToFrameworkTypes) {
    DataSetFolder folder;
    auto dataSet = folder.openNew(BuilderKind::FoxPro, "types.dbf",
                                  {"Text;C;12;0", "Small;N;4;0", "Whole;N;5;0", "Real;N;6;2", "Flt;F;8;0", "Day;D;8;0",
                                   "Flag;L;1;0", "Memo;M;10;0", "Pic;G;10;0"});
    // The width decides the integer type: four digits reach 9999 and fit 16 bits, five reach 99999
    // and do not. Decimals make a float, and an F field without decimals is an integer like an N
    // field. The second number is the expected Size, compared for the text field alone.
    const std::vector<std::pair<TFieldType, int>> expected = {{ftString, 12}, {ftSmallint, 0}, {ftInteger, 0},
                                                              {ftFloat, 0},   {ftInteger, 0},  {ftDate, 0},
                                                              {ftBoolean, 0}, {ftMemo, 0},     {ftBlob, 0}};
    ASSERT_EQ(dataSet->FieldDefs().Count(), int(expected.size()));
    for (int i = 0; i < int(expected.size()); ++i) {
        EXPECT_EQ(dataSet->FieldDefs()[i].DataType, expected[std::size_t(i)].first) << i;
        EXPECT_FALSE(dataSet->FieldDefs()[i].Required);
        if (expected[std::size_t(i)].first == ftString) {
            EXPECT_EQ(dataSet->FieldDefs()[i].Size, 12);
        }
    }
    EXPECT_EQ(dataSet->Fields(1).DataSize(), 2);
    EXPECT_EQ(dataSet->Fields(2).DataSize(), 4);
}

TEST(DozidorDataSet, ReadsAFixtureAsAnIndependentReaderDoes) {
    DataSetFolder folder;
    const std::string path = table_test::copyFixture(folder, "from-ruby-dbf/dbase_8b.dbf");
    // The memo file has to lie beside the table, or the MEMO field could not be read.
    table_test::copyFixture(folder, "from-ruby-dbf/dbase_8b.dbt");
    auto dataSet = folder.dataSet("dbase_8b");
    dataSet->Open();
    EXPECT_EQ(dataSet->RecordCount(), 10);
    dataSet->First();
    EXPECT_EQ(dataSet->FieldByName("CHARACTER").AsString(), "One");
    EXPECT_DOUBLE_EQ(dataSet->FieldByName("NUMERICAL").AsFloat(), 1.0);
    int year = 0, month = 0, day = 0;
    DecodeDate(dataSet->FieldByName("DATE").AsDateTime(), year, month, day);
    EXPECT_EQ((std::vector<int>{year, month, day}), (std::vector<int>{1970, 1, 1}));
    EXPECT_TRUE(dataSet->FieldByName("LOGICAL").AsBoolean());
    EXPECT_EQ(dataSet->FieldByName("MEMO").AsString(), "First memo\r\n");
    // This record has no date, and the field must say so instead of giving some day.
    dataSet->SetRecNo(9);
    EXPECT_TRUE(dataSet->FieldByName("DATE").IsNull());
    dataSet->Last();
    EXPECT_EQ(dataSet->FieldByName("CHARACTER").AsString(), "Ten records stored in this database");
    EXPECT_TRUE(dataSet->FieldByName("MEMO").IsNull());
}

TEST(DozidorDataSet, DatesOfBlanksOrZerosHaveNoValueAndNoValueStoresBlanks) {
    DataSetFolder folder;
    auto dataSet = people(folder, 1);
    // A blank date, one of zeros, a real one, and 30 February, which has the right form but is no
    // day. The last must read as no value, not as an error.
    struct Case {
        const char* stored;
        bool hasValue;
    };
    for (const Case& c :
         {Case{"        ", false}, Case{"00000000", false}, Case{"20261226", true}, Case{"20260230", false}}) {
        DBFObject& handler = *dataSet->Handler();
        // Goes past the field objects and puts the bytes into record 1 directly, because a date
        // field would not produce such text: read the record, change the buffer, write it back.
        // The data set holds its own copy of the record, so it needs the Refresh to see the
        // change.
        handler.ReadRecord(1);
        handler.StringPut(dataSet->FieldByName("Born").FieldNo(), c.stored);
        handler.WriteRecord(1);
        dataSet->Refresh();
        EXPECT_EQ(!dataSet->FieldByName("Born").IsNull(), c.hasValue) << c.stored;
    }
    dataSet->Edit();
    dataSet->FieldByName("Born").Clear();
    dataSet->Post();
    // Read from the file again, so that the check sees what Post stored.
    dataSet->Handler()->ReadRecord(1);
    EXPECT_EQ(dataSet->Handler()->StringGetByName("Born"), "        ");

    TDateTime date = 0;
    ASSERT_TRUE(TryEncodeDate(2026, 12, 26, date));
    dataSet->Edit();
    dataSet->FieldByName("Born").SetAsDateTime(date);
    dataSet->Post();
    dataSet->Handler()->ReadRecord(1);
    EXPECT_EQ(dataSet->Handler()->StringGetByName("Born"), "20261226");
}

TEST(DozidorDataSet, FirstAndLastArePendingUntilTheNextRead) {
    DataSetFolder folder;
    auto dataSet = people(folder, 3);
    // The using declarations make the three methods public, so that the test can call them one at
    // a time, without the data set's own buffering.
    struct Probe : TDozidorDataSet {
        using TDozidorDataSet::GetRecord;
        using TDozidorDataSet::InternalFirst;
        using TDozidorDataSet::InternalLast;
    };
    auto& probe = static_cast<Probe&>(*dataSet);
    std::vector<std::uint8_t> buffer(4096);
    // Skips the delete mark in the first byte and takes the two characters of a name such as P1.
    const auto name = [&] { return std::string(reinterpret_cast<const char*>(buffer.data()) + 1, 2); };

    probe.InternalFirst();
    // After InternalFirst the cursor stands before the first record, so there is no current one.
    // With the last argument false this comes back as a result; with true it is raised as an
    // error.
    EXPECT_EQ(probe.GetRecord(buffer.data(), gmCurrent, false), grError);
    EXPECT_EQ(errorOf([&] { probe.GetRecord(buffer.data(), gmCurrent, true); }),
              "Record request beyond range of table");
    EXPECT_EQ(probe.GetRecord(buffer.data(), gmNext, false), grOK);
    EXPECT_EQ(name(), "P1");

    probe.InternalLast();
    EXPECT_EQ(probe.GetRecord(buffer.data(), gmCurrent, false), grError);
    // The end works in mirror image: the cursor stands behind the last record, so the step back
    // reads P3 and the step forward from there meets the end.
    EXPECT_EQ(probe.GetRecord(buffer.data(), gmPrior, false), grOK);
    EXPECT_EQ(name(), "P3");
    EXPECT_EQ(probe.GetRecord(buffer.data(), gmNext, false), grEOF);
}

TEST(DozidorDataSet, ExactCountCountsOnlyVisibleRecordsAndKeepsThePlace) {
    DataSetFolder folder;
    auto dataSet = people(folder, 5);
    dataSet->SetRecNo(2);
    dataSet->Delete();
    // With P2 deleted and P5 refused here, three of the five records remain visible: P1, P3 and
    // P4.
    dataSet->OnFilterRecord = [](TDataSet& set, bool& accept) { accept = set.FieldByName("Name").AsString() != "P5"; };
    dataSet->SetFiltered(true);
    dataSet->SetRecNo(4);

    // Without ExactCount the answer is the number of records in the file, the hidden ones
    // included.
    EXPECT_EQ(dataSet->RecordCount(), 5);
    dataSet->ExactCount = true;
    EXPECT_EQ(dataSet->RecordCount(), 3);
    // Counting has to go through the records, so it must come back to the one it started from. P4
    // is the last visible record, and the next step must therefore reach the end.
    EXPECT_EQ(dataSet->RecNo(), 4);
    dataSet->Next();
    EXPECT_TRUE(dataSet->Eof());
    EXPECT_EQ(names(*dataSet), (std::vector<std::string>{"P1", "P3", "P4"}));
}

TEST(DozidorDataSet, ExactCountLeavesTheRowsAGridFetchesNextInOrder) {
    DataSetFolder folder;
    auto dataSet = people(folder, 12);
    dataSet->ExactCount = true;
    TDataSource source(dataSet.get());
    TDataLink grid;
    // A link with five rows makes the data set read ahead: while P1 is the current record, the
    // table's cursor is already further on. The count must restore that cursor too, or the rows
    // fetched afterwards would repeat or skip some.
    grid.SetBufferCount(5);
    grid.SetDataSource(&source);
    dataSet->First();
    // A grid asks for the count while its window holds rows the cursor has gone past.
    EXPECT_EQ(dataSet->RecordCount(), 12);
    std::vector<std::string> seen;
    for (; !dataSet->Eof(); dataSet->Next()) seen.push_back(dataSet->FieldByName("Name").AsString());
    EXPECT_EQ(seen,
              (std::vector<std::string>{"P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9", "P10", "P11", "P12"}));
}

TEST(DozidorDataSet, EditingARecordLockedElsewhereFailsAndStaysInBrowse) {
    DataSetFolder folder;
    auto dataSet = people(folder, 3);
    dataSet->SetLockProtocol(TdzLokProtocol::DB4Lock);
    dataSet->SetRecNo(2);
    {
        // Holds the one byte that Edit needs for record 2 under this protocol: the base offset
        // less the record number. The lock lasts to the end of the block, so the second Edit below
        // succeeds.
        table_test::LockHolder other(folder.file("PEOPLE.DBF"), 0xEFFFFFFEu - 2, 1);
        EXPECT_EQ(errorOf([&] { dataSet->Edit(); }), "Record is locked by another user");
        EXPECT_EQ(dataSet->State(), dsBrowse);
    }
    dataSet->Edit();
    // One lock is held during the edit, and Post gives it up.
    EXPECT_EQ(table_test::locksSeen(folder.file("PEOPLE.DBF")).size(), 1u);
    dataSet->FieldByName("Name").SetAsString("Two");
    dataSet->Post();
    EXPECT_TRUE(table_test::locksSeen(folder.file("PEOPLE.DBF")).empty());
    EXPECT_EQ(names(*dataSet), (std::vector<std::string>{"P1", "Two", "P3"}));
}

TEST(DozidorDataSet, DeletingARecordInEditReleasesItsLock) {
    DataSetFolder folder;
    auto dataSet = people(folder, 3);
    dataSet->SetRecNo(2);
    dataSet->Edit();
    ASSERT_EQ(table_test::locksSeen(folder.file("PEOPLE.DBF")).size(), 1u);
    // Here neither Post nor Cancel ends the edit, so Delete has to release the lock itself.
    dataSet->Delete();
    EXPECT_EQ(dataSet->State(), dsBrowse);
    EXPECT_TRUE(table_test::locksSeen(folder.file("PEOPLE.DBF")).empty());
    EXPECT_EQ(names(*dataSet), (std::vector<std::string>{"P1", "P3"}));
}

TEST(DozidorDataSet, DeletingLeavesTheNextVisibleRecordOrThePriorAtTheEnd) {
    DataSetFolder folder;
    auto dataSet = people(folder, 3);
    dataSet->SetRecNo(2);
    dataSet->Delete();
    // The cursor moves on to the next visible record. When the last one, P3, is deleted below
    // there is none, so it goes back, past the deleted P2, to P1.
    EXPECT_EQ(dataSet->FieldByName("Name").AsString(), "P3");
    dataSet->Last();
    dataSet->Delete();
    EXPECT_EQ(dataSet->FieldByName("Name").AsString(), "P1");
    EXPECT_EQ(names(*dataSet), (std::vector<std::string>{"P1"}));

    // Deleted records are marked and stay in the file, so they can be shown and restored. Only P2
    // gets its mark removed; P3 is hidden again once UseDeleted is off.
    dataSet->SetUseDeleted(true);
    EXPECT_EQ(names(*dataSet), (std::vector<std::string>{"P1", "P2", "P3"}));
    dataSet->SetRecNo(2);
    dataSet->UndeleteRecord();
    dataSet->SetUseDeleted(false);
    EXPECT_EQ(names(*dataSet), (std::vector<std::string>{"P1", "P2"}));
}

TEST(DozidorDataSet, NumbersTravelAsTheirNativeTypes) {
    DataSetFolder folder;
    auto dataSet = people(folder, 1);
    dataSet->Edit();
    // This value fills the four characters of its field, sign included, and 123456 fills the six
    // of Count.
    dataSet->FieldByName("Age").SetAsInteger(-999);
    dataSet->FieldByName("Count").SetAsInteger(123456);
    dataSet->FieldByName("Rate").SetAsFloat(12.5);
    dataSet->FieldByName("Sex").SetAsBoolean(true);
    dataSet->Post();
    // Closed and opened again, so that the values are read from the file and not from a buffer.
    dataSet->Close();
    dataSet->Open();
    EXPECT_EQ(dataSet->FieldByName("Age").AsInteger(), -999);
    EXPECT_EQ(dataSet->FieldByName("Count").AsInteger(), 123456);
    EXPECT_DOUBLE_EQ(dataSet->FieldByName("Rate").AsFloat(), 12.5);
    EXPECT_TRUE(dataSet->FieldByName("Sex").AsBoolean());
    // Half a unit rounds to the even neighbour.
    DBFObject& handler = *dataSet->Handler();
    handler.ReadRecord(1);
    // Writes exactly the six characters of Count, decimals included, which the field itself has no
    // room for in its definition. 2.5 then reads as 2, the even neighbour, and not as 3.
    std::memcpy(handler.RecordBuffer + handler.FieldOffset(handler.FieldNumber("Count")), "   2.5", 6);
    handler.WriteRecord(1);
    dataSet->Refresh();
    EXPECT_EQ(dataSet->FieldByName("Count").AsInteger(), 2);
}

TEST(DozidorDataSet, IntegersBeyondTheirFieldTypeAreAConversionError) {
    DataSetFolder folder;
    auto dataSet = people(folder, 1);
    DBFObject& handler = *dataSet->Handler();
    struct Case {
        const char* field;
        const char* text;
        std::int32_t value;  // 0: beyond the type
    };
    // Exponents let a narrow field hold a large number. 4e04 is 40000: too much for the small
    // integer Age, whose limit is 32767, but fine for Count. 9e9 is beyond 32 bits as well.
    for (const Case& c : {Case{"Age", "4e04", 0}, Case{"Age", "-4e4", 0}, Case{"Age", "9999", 9999},
                          Case{"Count", "-32768", -32768}, Case{"Count", "9e9", 0}, Case{"Count", "4e04", 40000}}) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text);
        handler.ReadRecord(1);
        handler.StringPutByName(c.field, c.text);
        handler.WriteRecord(1);
        dataSet->Refresh();
        if (c.value == 0) {
            // Refresh accepts the record; the error comes when the value is asked for.
            EXPECT_THROW(dataSet->FieldByName(c.field).AsInteger(), platform::ConvertError);
        } else {
            EXPECT_EQ(dataSet->FieldByName(c.field).AsInteger(), c.value);
        }
    }
}

TEST(DozidorDataSet, CancelGivesUpTheEditAndItsMemo) {
    DataSetFolder folder;
    auto dataSet = people(folder, 2);
    const std::string memo(700, 'm');
    dataSet->First();
    dataSet->Edit();
    std::int32_t size = std::int32_t(memo.size());
    dataSet->WriteMemo("Note", memo.data(), size);
    dataSet->Post();
    const auto memoBytes = table_test::readFile(folder.file("PEOPLE.DBT")).size();

    dataSet->Edit();
    dataSet->FieldByName("Name").SetAsString("changed");
    const std::string other(700, 'o');
    size = std::int32_t(other.size());
    dataSet->WriteMemo("Note", other.data(), size);
    dataSet->Cancel();
    EXPECT_EQ(dataSet->FieldByName("Name").AsString(), "P1");
    // The cancelled edit had already written its memo, so this shows that the write did not touch
    // the bytes of the posted one.
    EXPECT_EQ(dataSet->FieldByName("Note").AsString(), memo);
    EXPECT_TRUE(table_test::locksSeen(folder.file("PEOPLE.DBF")).empty());

    // The cancelled memo's blocks do not replace the ones the record still points at.
    dataSet->Edit();
    size = std::int32_t(other.size());
    dataSet->WriteMemo("Note", other.data(), size);
    dataSet->Post();
    // Opened again, so that the memo is found through the reference stored in the record.
    dataSet->Close();
    dataSet->Open();
    EXPECT_EQ(dataSet->FieldByName("Note").AsString(), other);
    EXPECT_GE(table_test::readFile(folder.file("PEOPLE.DBT")).size(), memoBytes);
}

TEST(DozidorDataSet, MemoMethodsCopyBytesAsStored) {
    DataSetFolder folder;
    auto dataSet = people(folder, 2);
    dataSet->First();
    std::vector<std::uint8_t> bytes(990);
    // Steps of 7 run through all 256 byte values within 990 bytes, zero included. A copy that
    // stopped at a terminator or translated the text would be noticed.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::uint8_t(i * 7 + 0x80);
    std::int32_t size = 990;
    EXPECT_EQ(errorOf([&] { dataSet->WriteMemo("Note", bytes.data(), size); }), "Dataset not in edit or insert mode");
    EXPECT_EQ(dataSet->MemoSize("Note"), 0);
    // The filler shows which bytes a read has touched.
    std::vector<std::uint8_t> back(1000, 0xEE);
    size = 1000;
    dataSet->ReadMemo("Note", back.data(), size);
    EXPECT_EQ(size, 0);
    // A read of an empty memo gives size 0, but with room in the buffer it puts a zero byte at the
    // start.
    EXPECT_EQ(back[0], 0);

    dataSet->Edit();
    size = 990;
    EXPECT_GT(dataSet->WriteMemo("Note", bytes.data(), size), 0);
    dataSet->Post();
    EXPECT_EQ(dataSet->MemoSize("Note"), 990);
    // With no room at all, nothing may be written, not even that zero byte.
    size = 0;
    back.assign(1000, 0xEE);
    dataSet->ReadMemo("Note", back.data(), size);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(back[0], 0xEE);
    // The buffer is declared exactly as long as the memo. The byte after it must keep its filler,
    // so no closing zero is written past the given size.
    size = 990;
    dataSet->ReadMemo("Note", back.data(), size);
    EXPECT_EQ(size, 990);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), back.begin()));
    EXPECT_EQ(back[990], 0xEE);
    // A smaller size cuts the copy short and comes back unchanged.
    size = 100;
    dataSet->ReadMemo("Note", back.data(), size);
    EXPECT_EQ(size, 100);
}

TEST(DozidorDataSet, TranslatedTextIsStoredInTheOemCodePage) {
    DataSetFolder folder;
    auto dataSet = folder.openNew(BuilderKind::DBaseIII, "text.dbf", {"Name;C;20;0"});
    dataSet->AppendRecord({ansi("Иванов Пётр")});
    // With translation off the bytes go to the file as given, so the test supplies OEM text
    // itself. Switched on again, both records read back in 1251, which shows that they are stored
    // alike.
    dataSet->TranslateASCII = false;
    dataSet->AppendRecord({oem("Сидоров")});
    dataSet->TranslateASCII = true;
    EXPECT_EQ(names(*dataSet), (std::vector<std::string>{ansi("Иванов Пётр"), ansi("Сидоров")}));
    dataSet->Close();
    const std::string dump = table_test::toolDump("dbf", folder.file("TEXT.DBF"));
    std::string hex;
    // The unsigned type keeps bytes from 80 up from being widened to negative numbers, which would
    // print more than two digits.
    for (unsigned char c : oem("Иванов Пётр")) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", c);
        hex += two;
    }
    EXPECT_NE(dump.find(hex), std::string::npos) << dump;
    EXPECT_EQ(table_test::engineDump(folder.file("TEXT.DBF")), dump);
}

TEST(DozidorDataSet, FilterExpressionAndFilterEventHideRecords) {
    DataSetFolder folder;
    auto dataSet = people(folder, 6);
    dataSet->SetFilterText("AGE > 22");
    // The text alone hides nothing until Filtered is set.
    EXPECT_EQ(names(*dataSet).size(), 6u);
    dataSet->SetFiltered(true);
    EXPECT_EQ(names(*dataSet), (std::vector<std::string>{"P3", "P4", "P5", "P6"}));
    // The event works together with the expression: P4 passes the age test but has the count 400
    // and drops out.
    dataSet->OnFilterRecord = [](TDataSet& set, bool& accept) { accept = set.FieldByName("Count").AsInteger() != 400; };
    EXPECT_EQ(names(*dataSet), (std::vector<std::string>{"P3", "P5", "P6"}));
    // A new text takes effect at once while the filter is on. Ages 21 and 22 pass, and neither
    // record has the count the event refuses.
    dataSet->SetFilterText("AGE < 23");
    EXPECT_EQ(names(*dataSet), (std::vector<std::string>{"P1", "P2"}));
    EXPECT_FALSE(dataSet->IsSequenced());
    // A number is no answer to whether a record is visible, so such a text is refused when it is
    // set.
    EXPECT_EQ(errorOf([&] { dataSet->SetFilterText("AGE + 1"); }), "Filter expression must return boolean result");
    dataSet->SetFiltered(false);
    EXPECT_TRUE(dataSet->IsSequenced());
    EXPECT_EQ(names(*dataSet).size(), 6u);
}

TEST(DozidorDataSet, PropertiesReachAnOpenHandler) {
    DataSetFolder folder;
    auto dataSet = people(folder, 1);
    dataSet->SetUserID(77);
    EXPECT_EQ(dataSet->Handler()->UserID, 77u);
    dataSet->SetLockProtocol(TdzLokProtocol::ClipLock);
    // The handler holds the protocol as a number.
    EXPECT_EQ(dataSet->Handler()->LockProtocol, 2);
    // The table name and the key are needed to open the file, so they are refused while it is
    // open.
    EXPECT_EQ(errorOf([&] { dataSet->SetTableName("other"); }), "Cannot perform this operation on an open dataset");
    EXPECT_EQ(errorOf([&] { dataSet->SetEncryptionKey("k"); }), "Cannot perform this operation on an open dataset");
    dataSet->Close();

    // Set while closed, since the handler is opened for reading alone and Edit then refuses.
    dataSet->SetReadOnly(true);
    dataSet->Open();
    EXPECT_FALSE(dataSet->Handler()->ReadWrite);
    EXPECT_FALSE(dataSet->CanModify());
    EXPECT_EQ(errorOf([&] { dataSet->Edit(); }), "Cannot modify a read-only dataset");
}

TEST(DozidorDataSet, StatusReportsReachOnStatus) {
    DataSetFolder folder;
    auto dataSet = people(folder, 1);
    std::vector<std::int32_t> seen;
    dataSet->OnStatus = [&](std::int32_t a, std::int32_t b, std::int32_t c) { seen = {a, b, c}; };
    dataSet->Handler()->StatusUpdate(status_report::start, 21, 5);
    EXPECT_EQ(seen, (std::vector<std::int32_t>{-1, 21, 5}));
}

TEST(DozidorDataSet, FormulaEventAnswersFunctionsOfAFilterAndReadsTheRecordUnderTest) {
    DataSetFolder folder;
    auto dataSet = people(folder, 5);
    std::vector<TDataSetState> states;
    // Answers one function, whatever its letter case. Setting tf says that the function is known;
    // the value is wanted only when who is "PARSE", and then it goes into rsl as the bytes of a
    // double, with the type N. The name is copied because strcasecmp needs a closing zero, which a
    // string_view does not promise.
    dataSet->OnFormula = [&](std::string_view who, std::string_view st, char* rsl, char& Typ, bool&, bool& tf) {
        states.push_back(dataSet->State());
        if (strcasecmp(std::string(st).c_str(), "COUNTOF") != 0) return;
        tf = true;
        if (who != "PARSE") return;
        const double count = dataSet->FieldByName("Count").AsInteger();
        std::memcpy(rsl, &count, sizeof count);
        Typ = 'N';
    };
    // The first half holds for a record only if the event reads the record under test and not the
    // current one. The second half then keeps the counts 300, 400 and 500.
    dataSet->SetFilterText("COUNTOF() = COUNT .AND. COUNTOF() > 250");
    dataSet->SetFiltered(true);
    EXPECT_EQ(names(*dataSet), (std::vector<std::string>{"P3", "P4", "P5"}));
    // Checked first, because all_of is true for an empty list.
    ASSERT_FALSE(states.empty());
    EXPECT_TRUE(std::all_of(states.begin(), states.end(), [](TDataSetState s) { return s == dsFilter; }));
    EXPECT_EQ(dataSet->State(), dsBrowse);
    // The event leaves tf alone for a name it does not know, so the text is refused as soon as it
    // is set.
    EXPECT_NE(table_test::errorOf([&] { dataSet->SetFilterText("NOSUCH() = 1"); }), "(none)");
}

TEST(DozidorDataSet, ClosedDataSetDescribesItsFieldsFromTheFile) {
    DataSetFolder folder;
    table_test::buildTable(BuilderKind::DBaseIII, folder.file("DEFS.DBF"), {"Name;C;8;0", "Age;N;3;0"});
    auto dataSet = folder.dataSet("defs");
    // Reads the definitions without leaving the table open: there is no handler afterwards, and
    // RecordCount still needs an open data set.
    dataSet->FieldDefs().Update();
    ASSERT_EQ(dataSet->FieldDefs().Count(), 2);
    EXPECT_EQ(dataSet->FieldDefs()[0].Name, "NAME");
    EXPECT_EQ(dataSet->FieldDefs()[1].DataType, ftSmallint);
    EXPECT_EQ(dataSet->Handler(), nullptr);
    EXPECT_EQ(table_test::errorOf([&] { dataSet->RecordCount(); }),
              "Cannot perform this operation on a closed dataset");
}

TEST(DozidorDataSet, PostedInsertsAreAppendedAndCancelledOnesLeaveNoTrace) {
    DataSetFolder folder;
    auto dataSet = people(folder, 2);
    dataSet->First();
    dataSet->Insert();
    EXPECT_TRUE(dataSet->FieldByName("Name").IsNull());
    // Index 0 is the empty variant: a new record has no earlier value.
    EXPECT_TRUE(dataSet->FieldByName("Name").OldValue().index() == 0);
    dataSet->FieldByName("Name").SetAsString("new");
    dataSet->Post();
    EXPECT_EQ(dataSet->FieldByName("Name").AsString(), "new");
    // The insert was started on the first record, but Post adds it at the end of the file as
    // record 3.
    EXPECT_EQ(dataSet->RecNo(), 3);
    EXPECT_EQ(names(*dataSet), (std::vector<std::string>{"P1", "P2", "new"}));

    dataSet->Append();
    dataSet->FieldByName("Name").SetAsString("dropped");
    // Nothing was written yet, so the count stays 3, and the lock is gone too.
    dataSet->Cancel();
    EXPECT_EQ(dataSet->RecordCount(), 3);
    EXPECT_TRUE(table_test::locksSeen(folder.file("PEOPLE.DBF")).empty());

    dataSet->SetRecNo(2);
    dataSet->Edit();
    dataSet->FieldByName("Name").SetAsString("edited");
    // During the edit the old value is still the stored one.
    EXPECT_EQ(VarToStr(dataSet->FieldByName("Name").OldValue()), "P2");
    dataSet->Post();
    dataSet->Close();
    // The first eight characters of the dump are its count line, line break included.
    EXPECT_EQ(table_test::toolDump("dbfread", folder.file("PEOPLE.DBF")).substr(0, 8), "count 3\n");
}

TEST(DozidorDataSet, APostShowsTheRecordAsStoredInAnEncryptedTableToo) {
    DataSetFolder folder;
    // Closed before it is enciphered, since that works on the file itself. The key is then set
    // before Open, as an open data set refuses it.
    folder.openNew(BuilderKind::DBaseIV, "secret.dbf", peopleFields)->Close();
    table_test::encipherTable(folder.file("SECRET.DBF"), "Key");
    auto dataSet = folder.dataSet("secret.dbf");
    dataSet->SetEncryptionKey("Key");
    dataSet->Open();
    dataSet->AppendRecord({std::string("P1"), std::int32_t(21), Variant(), Variant(), Variant(), Variant(), Variant()});
    // Post shows the record again from the handler's side, so it must come back as plain text and
    // not as the enciphered bytes written to the file.
    EXPECT_EQ(dataSet->FieldByName("Name").AsString(), "P1");
    EXPECT_EQ(dataSet->FieldByName("Age").AsInteger(), 21);
    dataSet->Edit();
    dataSet->FieldByName("Name").SetAsString("edited");
    dataSet->Post();
    EXPECT_EQ(dataSet->FieldByName("Name").AsString(), "edited");
    dataSet->Close();
    dataSet->Open();
    EXPECT_EQ(names(*dataSet), (std::vector<std::string>{"edited"}));
}

TEST(DozidorDataSet, FilterTextIsComparedInTheCodePageOfTheFile) {
    DataSetFolder folder;
    auto dataSet = folder.openNew(BuilderKind::DBaseIII, "text.dbf", {"Name;C;20;0"});
    dataSet->AppendRecord({ansi("Иванов")});
    dataSet->AppendRecord({ansi("Сидоров")});
    // The text comes in 1251 while the file holds 866, so it has to be translated before the
    // comparison; otherwise no Cyrillic name would match.
    dataSet->SetFilterText(ansi("NAME = 'Сидоров'"));
    dataSet->SetFiltered(true);
    EXPECT_EQ(names(*dataSet), (std::vector<std::string>{ansi("Сидоров")}));
    dataSet->SetFiltered(false);
    // Without translation the filter text is taken as OEM bytes, and the names come back as OEM
    // bytes as well.
    dataSet->TranslateASCII = false;
    dataSet->SetFilterText(oem("NAME = 'Иванов'"));
    dataSet->SetFiltered(true);
    EXPECT_EQ(names(*dataSet), (std::vector<std::string>{oem("Иванов")}));
}
