// The data set's services over the handler's index files and whole-table work: index lists and
// tags, index definitions, locating and looking up, master/detail, copies and packing.
#include "dbf/dataset/dozidor_data_set.h"
#include "platform/data/data_field.h"
#include "tests/dbf/dataset/data_set_test_support.h"
#include "tests/dbf/table/table_dump.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace data_set_test;
using table_test::BuilderKind;
using table_test::errorOf;

namespace {

// NAME, AGE and CITY of five people, in an order that no index follows.
struct People {
    DataSetFolder folder;
    std::unique_ptr<TDozidorDataSet> dataSet;

    People() {
        dataSet = folder.openNew(BuilderKind::DBaseIII, "people.dbf",
                                 {"Name;C;20;0", "Age;N;3;0", "City;C;12;0", "Note;M;10;0"});
        // The order fixes the record numbers the tests rely on: 1 Smith, 2 Андреев, 3 Brown, 4
        // Adams, 5 Smithson.
        const std::vector<std::tuple<std::string, int, std::string>> rows = {{"Smith", 40, "Oslo"},
                                                                             {ansi("Андреев"), 25, "Riga"},
                                                                             {"Brown", 33, "Oslo"},
                                                                             {"Adams", 51, "Bern"},
                                                                             {"Smithson", 19, "Riga"}};
        for (const auto& [name, age, city] : rows) dataSet->AppendRecord({name, std::int32_t(age), city, Variant()});
    }
    // Walks from the first record to the end in whatever order, range or master link is in force,
    // so the result shows both the order and the selection. It leaves the cursor at the end, and a
    // test that needs a position must set it afterwards.
    std::vector<std::string> names() {
        std::vector<std::string> result;
        for (dataSet->First(); !dataSet->Eof(); dataSet->Next())
            result.push_back(dataSet->FieldByName("Name").AsString());
        return result;
    }
    std::string current() { return dataSet->FieldByName("Name").AsString(); }
    void index(const std::string& file, const std::string& key) { dataSet->CreateIndex(file, file, key, "", 1, 0); }
};

}  // namespace

TEST(DataSetServices, IndexListsAreSplitQuotedAndGivenTheirExtension) {
    People p;
    p.index("byname.ndx", "NAME");
    p.index("by age.ndx", "AGE");
    p.index("bycity", "CITY+NAME");
    // Comma, semicolon and blank all separate names, so the file name with a blank in it needs
    // quotes. The last name has no extension and is still found.
    p.dataSet->OpenIndexFiles("byname.ndx, \"by age.ndx\";bycity", "bycity");
    EXPECT_EQ(p.dataSet->IndexFiles(), (std::vector<std::string>{"byname.ndx", "by age.ndx", "bycity"}));
    ASSERT_EQ(p.dataSet->IndexTagCount(), 3);
    // Tags count from 1 in the order of the list, and a number past the end gives an empty text,
    // not an error.
    EXPECT_EQ(p.dataSet->IndexTagKey(2), "AGE");
    EXPECT_EQ(p.dataSet->IndexTagKey(3), "CITY+NAME");
    EXPECT_EQ(p.dataSet->IndexTagName(4), "");
    // OEM letters sort after the Latin ones.
    EXPECT_EQ(p.names(), (std::vector<std::string>{"Adams", "Brown", "Smith", "Smithson", ansi("Андреев")}));

    // Tag 2 is the age index, so the names come in the order 19, 25, 33, 40, 51.
    p.dataSet->SetIndexName(p.dataSet->IndexTagName(2));
    EXPECT_EQ(p.names(), (std::vector<std::string>{"Smithson", ansi("Андреев"), "Brown", "Smith", "Adams"}));
    EXPECT_FALSE(p.dataSet->IsSequenced());

    // An empty list closes the index files and brings back the order of record numbers.
    p.dataSet->OpenIndexFiles("", "");
    EXPECT_EQ(p.dataSet->IndexTagCount(), 0);
    EXPECT_EQ(p.dataSet->CurrentTagName(), "");
    EXPECT_EQ(p.names(), (std::vector<std::string>{"Smith", ansi("Андреев"), "Brown", "Adams", "Smithson"}));

    EXPECT_EQ(errorOf([&] { p.dataSet->OpenIndexFiles("absent", ""); }),
              "Cannot find file " + p.folder.file("absent.NDX"));
}

TEST(DataSetServices, EveryOrderSeesWhatAnotherUserWroteSince) {
    People p;
    p.index("byname.ndx", "NAME");
    p.index("byage.ndx", "AGE");
    // Writes record 3 through a second handle on the same file, as another user would. The handle
    // ends with the lambda, before the data set reads again.
    const auto rewriteThird = [&](const std::string& name) {
        DZO_dBaseFld other(p.folder.file("PEOPLE.DBF"), "", true, true);
        other.ReadRecord(3);
        other.StringPut(1, name);
        other.WriteRecord(3);
    };
    // Refresh comes first, then the move to record 3, so the name has to be fetched anew and not
    // taken from an earlier read.
    const auto third = [&] {
        p.dataSet->Refresh();
        p.dataSet->SetRecNo(3);
        return p.current();
    };
    // Opened with index files but no tag, after choosing a tag, after a locate by another tag, and
    // back in physical order: every read goes to the file.
    p.dataSet->OpenIndexFiles("byname.ndx;byage.ndx", "");
    // Reads through all records before the change, which gives an outdated copy the chance to show
    // itself. Each round writes a different name, so it cannot pass on the result of the round
    // before.
    p.names();
    rewriteThird("Black");
    EXPECT_EQ(third(), "Black");
    p.dataSet->SetIndexName(p.dataSet->IndexTagName(1));
    // Choosing a tag and then the empty name returns to physical order with the index files still
    // open.
    p.dataSet->SetIndexName("");
    p.names();
    rewriteThird("Green");
    EXPECT_EQ(third(), "Green");
    // 51 is the age of Adams, so the search can use the age index while no tag is chosen.
    EXPECT_TRUE(p.dataSet->Locate("AGE", std::int32_t(51), {}));
    p.names();
    rewriteThird("White");
    EXPECT_EQ(third(), "White");
}

TEST(DataSetServices, IndexDefinitionsListTheFieldsOfEachTag) {
    People p;
    p.index("two.ndx", "CITY + NAME");
    p.index("call.ndx", "UPPER(NAME)");
    p.dataSet->OpenIndexFiles("two call", "");
    TIndexDefs& defs = p.dataSet->IndexDefs();
    ASSERT_EQ(defs.Count(), 2);
    // A key made only of joined fields is split into their names with no option set. A key with a
    // function call is kept whole and marked as an expression.
    EXPECT_EQ(defs[0].Fields, "CITY;NAME");
    EXPECT_EQ(defs[0].Options, 0u);
    EXPECT_EQ(defs[1].Fields, "UPPER(NAME)");
    EXPECT_EQ(defs[1].Options, ixExpression);
}

TEST(DataSetServices, LocateFindsWithAndWithoutATag) {
    People p;
    // The same searches run first without index files and then with one, and must find the same
    // records.
    for (bool indexed : {false, true}) {
        if (indexed) {
            p.index("byname.ndx", "NAME");
            p.dataSet->OpenIndexFiles("byname", "");
        }
        p.dataSet->First();
        EXPECT_TRUE(p.dataSet->Locate("Name", std::string("Smiths"), loPartialKey)) << indexed;
        EXPECT_EQ(p.current(), "Smithson") << indexed;
        // Both Smith and Smithson begin with "Smi", and the cursor stands on Smithson, record 5.
        // Finding Smith shows that the search starts from the beginning and not from the current
        // record.
        EXPECT_TRUE(p.dataSet->Locate("Name", std::string("Smi"), loPartialKey)) << indexed;
        EXPECT_EQ(p.current(), "Smith") << indexed;
        EXPECT_TRUE(p.dataSet->Locate("Name", ansi("Андреев"), 0)) << indexed;
        EXPECT_EQ(p.current(), ansi("Андреев")) << indexed;
        EXPECT_FALSE(p.dataSet->Locate("Name", std::string("Nobody"), 0)) << indexed;
        // A search without a hit puts the cursor back where it was.
        EXPECT_EQ(p.current(), ansi("Андреев")) << indexed;
        // A tag used for the search must not stay chosen, or the order seen by the caller would
        // change.
        EXPECT_EQ(p.dataSet->CurrentTagName(), "") << indexed;
    }
}

TEST(DataSetServices, LookupLeavesTheCursorWhereItWas) {
    People p;
    for (bool indexed : {false, true}) {
        if (indexed) {
            p.index("bycity.ndx", "CITY");
            p.dataSet->OpenIndexFiles("bycity", "");
        }
        p.dataSet->SetRecNo(3);
        // Riga is the city of records 2 and 5; the first of them answers, with or without the
        // index.
        EXPECT_EQ(VarToStr(p.dataSet->Lookup("City", std::string("Riga"), "Name")), ansi("Андреев")) << indexed;
        EXPECT_TRUE(VarIsNull(p.dataSet->Lookup("City", std::string("Paris"), "Name"))) << indexed;
        EXPECT_EQ(p.current(), "Brown") << indexed;
        // The handler's own record number is checked too, as the field's text alone would not show
        // that the handler had moved.
        EXPECT_EQ(p.dataSet->Handler()->CurrentRecNo, 3) << indexed;
    }
}

TEST(DataSetServices, EveryCheckDuringAnIndexBuildFindsTheTableBusy) {
    People p;
    std::vector<std::string> seen;
    // Runs in the middle of the index build. Only the first call records its error, so the result
    // has one entry however often progress is reported, and an empty list would mean no call came.
    p.dataSet->OnStatus = [&](std::int32_t, std::int32_t, std::int32_t) {
        if (seen.empty()) seen.push_back(errorOf([&] { p.dataSet->IndexTagCount(); }));
    };
    p.index("byname.ndx", "NAME");
    EXPECT_EQ(seen, (std::vector<std::string>{"Table is busy building an index"}));
    // The same call works again once the build is over, and the 0 shows that the new index was not
    // opened by it.
    EXPECT_EQ(p.dataSet->IndexTagCount(), 0);
    EXPECT_FALSE(p.dataSet->ControlsDisabled());
}

TEST(DataSetServices, DetailFollowsTheMasterRecord) {
    People p;
    // The master supplies only the city, the leading part of this key, so the people of one city
    // come sorted by name.
    p.index("bycity.ndx", "CITY+NAME");
    p.dataSet->OpenIndexFiles("bycity", "bycity");

    table_test::buildTable(BuilderKind::DBaseIII, p.folder.file("CITIES.DBF"), {"City;C;12;0"});
    TDozidorDataSet cities;
    cities.SetDatabaseName(p.folder.path());
    cities.SetTableName("cities");
    cities.Open();
    for (const char* city : {"Oslo", "Riga"}) cities.AppendRecord({std::string(city)});
    TDataSource source(&cities);
    p.dataSet->SetMasterFields("City");
    // From here on the data set shows only the records for the current city of the master, and
    // each move of the master changes the selection.
    p.dataSet->SetMasterSource(&source);

    cities.First();
    EXPECT_EQ(p.names(), (std::vector<std::string>{"Brown", "Smith"}));
    cities.Next();
    EXPECT_EQ(p.names(), (std::vector<std::string>{"Smithson", ansi("Андреев")}));
    // The new master record has no city yet, so no detail belongs to it.
    cities.Append();
    EXPECT_TRUE(p.names().empty());
    cities.Cancel();
    TDataSource detailSource(p.dataSet.get());
    // The people already follow the cities; letting the cities follow the people would close a
    // circle, so the link is refused.
    EXPECT_EQ(errorOf([&] { cities.SetMasterSource(&detailSource); }), "Circular datalinks are not allowed");
}

TEST(DataSetServices, RecordsAndStructuresAreCopiedWithTheirMemos) {
    People p;
    p.dataSet->Last();
    p.dataSet->Edit();
    const std::string memo = ansi("Заметка о пациенте");
    std::int32_t size = std::int32_t(memo.size());
    p.dataSet->WriteMemo("Note", memo.data(), size);
    p.dataSet->Post();

    // Copies the fields without the records, hence the count of 0 with four fields.
    p.dataSet->CopyStructure(p.folder.file("COPY.DBF"), "");
    auto copy = p.folder.dataSet("copy");
    copy->Open();
    EXPECT_EQ(copy->RecordCount(), 0);
    EXPECT_EQ(copy->FieldCount(), 4);
    p.dataSet->CopyRecordTo(*copy);
    // After reopening, the record and its memo must come from the copied files.
    copy->Close();
    copy->Open();
    ASSERT_EQ(copy->RecordCount(), 1);
    EXPECT_EQ(copy->FieldByName("Name").AsString(), "Smithson");
    size = 100;
    std::string back(100, '\0');
    copy->ReadMemo("Note", back.data(), size);
    EXPECT_EQ(back.substr(0, std::size_t(size)), memo);
    copy->Close();
    // An outside reader must see the copy just as the engine does, which also covers the link from
    // the record to its memo.
    EXPECT_EQ(table_test::toolDump("dbfread", p.folder.file("COPY.DBF")),
              table_test::engineDump(p.folder.file("COPY.DBF")));
}

TEST(DataSetServices, PackRemovesDeletedRecordsOfAnExclusiveTable) {
    People p;
    p.dataSet->SetRecNo(2);
    p.dataSet->Delete();
    // The table is not open exclusively yet, so Pack must fail. "(none)" is what errorOf gives
    // when nothing was thrown, and the wording of the error is left open.
    EXPECT_NE(errorOf([&] { p.dataSet->Pack(); }), "(none)");
    p.dataSet->Close();
    // Set while the table is closed, to take effect with the next Open.
    p.dataSet->Exclusive = true;
    p.dataSet->Open();
    p.dataSet->Pack();
    EXPECT_EQ(p.dataSet->RecordCount(), 4);
    EXPECT_EQ(p.names(), (std::vector<std::string>{"Smith", "Brown", "Adams", "Smithson"}));
}

TEST(DataSetServices, KeyRangesAndTheIndexListSurviveReopening) {
    People p;
    p.index("bycity.ndx", "CITY");
    p.dataSet->OpenIndexFiles("bycity", "bycity");
    // Both ends belong to the range: records 1 and 3 for Oslo, then 2 and 5 for Riga, with equal
    // keys in the order of record numbers.
    p.dataSet->SetKeyRange("Oslo", "Riga");
    EXPECT_EQ(p.names(), (std::vector<std::string>{"Smith", "Brown", ansi("Андреев"), "Smithson"}));
    p.dataSet->SetKeyRange("Paris", "Paris");
    EXPECT_TRUE(p.dataSet->IsEmpty());
    // Two empty keys lift the range, and all five records are back.
    p.dataSet->SetKeyRange("", "");
    EXPECT_EQ(p.names().size(), 5u);

    p.dataSet->Close();
    p.dataSet->Open();
    // The index list and the chosen tag outlive Close, so Open restores the order. Adams from Bern
    // comes first in it.
    EXPECT_EQ(p.dataSet->CurrentTagName(), "BYCITY");
    EXPECT_EQ(p.names().front(), "Adams");
    EXPECT_EQ(p.dataSet->IndexDefs().Count(), 1);
    // Appends keep the open index current.
    p.dataSet->AppendRecord({std::string("Zed"), std::int32_t(1), std::string("Aachen"), Variant()});
    // Aachen sorts before Bern, so the new record is first only if the append also updated the
    // index.
    EXPECT_EQ(p.names().front(), "Zed");
    // With and without the extension the two names mean the same file, and the second opening is
    // refused.
    EXPECT_EQ(errorOf([&] { p.dataSet->OpenIndexFiles("bycity bycity.ndx", ""); }),
              "Index file " + p.folder.file("BYCITY.NDX") + " already open");

    p.dataSet->Close();
    // The list keeps the names that failed to open.
    p.dataSet->SetTableName("people.dbf");
    EXPECT_EQ(p.dataSet->IndexFiles().size(), 2u);
    // Another table cannot use these index files, so its name empties the list, while "people.dbf"
    // above kept it.
    p.dataSet->SetTableName("other");
    EXPECT_TRUE(p.dataSet->IndexFiles().empty());
}

TEST(DataSetServices, AClosedDataSetIsOpenedForAnIndexListChangeOnly) {
    People p;
    p.index("byname.ndx", "NAME");
    p.dataSet->Close();
    p.dataSet->SetIndexFiles({"byname"});
    // The data set is closed again after the change, as it was before.
    EXPECT_FALSE(p.dataSet->Active());
    // Opening fails on the missing file itself: the change ends there, the list changed.
    EXPECT_EQ(errorOf([&] { p.dataSet->SetIndexFiles({"absent"}); }), "(none)");
    EXPECT_EQ(p.dataSet->IndexFiles(), (std::vector<std::string>{"absent"}));
    EXPECT_FALSE(p.dataSet->Active());
    // The missing file is reported only now, when the caller opens the table.
    EXPECT_EQ(errorOf([&] { p.dataSet->Open(); }), "Cannot find file " + p.folder.file("absent.NDX"));

    p.dataSet->SetTableName("missing");
    // With the table itself missing the change still raises no error: the list is taken over and
    // the data set stays closed.
    EXPECT_EQ(errorOf([&] { p.dataSet->SetIndexFiles({"byname"}); }), "(none)");
    EXPECT_EQ(p.dataSet->IndexFiles(), (std::vector<std::string>{"byname"}));
    EXPECT_FALSE(p.dataSet->Active());
}
