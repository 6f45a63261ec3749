// What the cursor of a data set can reach: key ranges, the master link and the search options
// stay as they were through Locate and Lookup, Locate answers records of the view only, an index
// list without the current tag falls back to natural order, an empty view reports both ends, and
// case-blind searches and filters fold the text in the table's code page.
#include "dbf/dataset/dozidor_data_set.h"
#include "platform/codepage.h"
#include "platform/data/data_field.h"
#include "tests/dbf/dataset/data_set_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace data_set_test;
using table_test::BuilderKind;
using table_test::errorOf;

namespace {

// Nine people with their cities and numbers, and an index on each field; names and cities in
// UTF-8 here, stored in 866.
struct People {
    // Declared before the data set, so the data set is destroyed first, while its folder object
    // still exists.
    DataSetFolder folder;
    std::unique_ptr<TDozidorDataSet> dataSet;

    People() {
        dataSet = folder.openNew(BuilderKind::DBaseIII, "people.dbf", {"Name;C;20;0", "City;C;12;0", "Id;N;5;0"});
        // The rows are in alphabetical order, so record number, Id and name order agree: Медведев
        // is fifth in all three. City order differs, with Минск first and Тула last.
        const std::vector<std::pair<std::string, std::string>> rows = {
            {"Андреев", "Рига"}, {"Иванов 1043", "Минск"}, {"Иванова", "Рига"},
            {"Лебедев", "Омск"}, {"Медведев", "Тверь"},    {"Морозов", "Рига"},
            {"Новиков", "Омск"}, {"Петров", "Пенза"},      {"Смирнов", "Тула"}};
        std::int32_t id = 0;
        // Ids count from 1, so Морозов gets 6 and Новиков 7, the two numbers searched for below.
        for (const auto& [name, city] : rows) dataSet->AppendRecord({ansi(name), ansi(city), ++id});
        for (const auto& [file, key] : std::vector<std::pair<std::string, std::string>>{
                 {"byname.ndx", "NAME"}, {"bycity.ndx", "CITY"}, {"byid.ndx", "ID"}}) {
            dataSet->CreateIndex(file, "", key, "", 1, 0);
        }
        // A tag is named after its file, in capitals and without the extension. BYNAME becomes the
        // current order, which the name range set by limitToL needs.
        dataSet->OpenIndexFiles("byname bycity byid", "BYNAME");
    }
    // The names from the first record of the view to its end, in UTF-8.
    std::vector<std::string> names() const { return namesOf(*dataSet); }
    // The walk moves the cursor and leaves it at the end of the view. A test that also checks the
    // current record has to do so before it calls this.
    static std::vector<std::string> namesOf(TDozidorDataSet& table) {
        std::vector<std::string> result;
        for (table.First(); !table.Eof(); table.Next())
            result.push_back(platform::cp1251ToUtf8(table.FieldByName("Name").AsString()));
        return result;
    }
    std::string current() const { return platform::cp1251ToUtf8(dataSet->FieldByName("Name").AsString()); }
    // The names from Л up to Н, without Н's own names.
    void limitToL() const { dataSet->SetKeyRange(ansi("Л"), ansi("Н")); }
};

// What the range gives, in key order. Новиков starts with the upper bound Н but is longer, so he
// sorts after it and stays out.
const std::vector<std::string> fromL = {"Лебедев", "Медведев", "Морозов"};

// Cities as a master table, standing on Рига; the people follow it through the city index.
struct CityDetail {
    // The source takes the address of cities, which is declared first and so is already
    // constructed here; it is also destroyed after the source.
    explicit CityDetail(People& people) : source(&cities) {
        table_test::buildTable(BuilderKind::DBaseIII, people.folder.file("CITIES.DBF"), {"City;C;12;0"});
        cities.SetDatabaseName(people.folder.path());
        cities.SetTableName("cities");
        cities.Open();
        for (const char* city : {"Рига", "Омск"}) cities.AppendRecord({ansi(city)});
        // The link looks up the master's City value in the detail's current order, so the city tag
        // is chosen before the master is attached.
        people.dataSet->SetIndexName("BYCITY");
        people.dataSet->SetMasterFields("City");
        people.dataSet->SetMasterSource(&source);
        // Appending leaves the cities on the last one, Омск. Going back to the first puts the
        // master on Рига, and the people follow.
        cities.First();
    }
    TDozidorDataSet cities;
    TDataSource source;
};

}  // namespace

TEST(DataSetViews, LocateLookupAndChoosingTheSameOrderKeepTheRangeAndSearchOptions) {
    // Лебедев, Медведев and Морозов are in the range, so the Рига search can end on Морозов.
    // Смирнов of Тула is outside it, and Lookup still answers him: unlike Locate, it is not held
    // to the range.
    const std::vector<std::pair<std::string, std::function<void(People&)>>> actions = {
        {"Locate by the range's own tag",
         [](People& p) { EXPECT_TRUE(p.dataSet->Locate("NAME", ansi("Медведев"), {})); }},
        {"Locate by another tag", [](People& p) { EXPECT_TRUE(p.dataSet->Locate("CITY", ansi("Рига"), {})); }},
        {"Locate without a tag",
         [](People& p) { EXPECT_TRUE(p.dataSet->Locate("NAME", ansi("медведев"), loCaseInsensitive)); }},
        {"Lookup by another tag",
         [](People& p) { EXPECT_EQ(VarToStr(p.dataSet->Lookup("CITY", ansi("Тула"), "NAME")), ansi("Смирнов")); }},
        {"the same order chosen again", [](People& p) { p.dataSet->SetIndexName("BYNAME"); }},
    };
    for (const auto& [what, action] : actions) {
        SCOPED_TRACE(what);
        // A fresh table for each action, so that what one of them leaves behind cannot help or
        // hurt the next.
        People p;
        p.limitToL();
        p.dataSet->Handler()->SearchOptions = search_options::caseBlind;
        action(p);
        EXPECT_EQ(p.dataSet->Handler()->SearchOptions, search_options::caseBlind);
        // Walking the view again checks the order and both bounds at once; a search that left
        // another tag current or dropped the range would give other names.
        EXPECT_EQ(p.names(), fromL);
    }
}

TEST(DataSetViews, LookupOnADetailLeavesItOnItsMastersRecords) {
    People p;
    CityDetail detail(p);
    // Records 1, 3 and 6 live in Рига. Their city keys are equal, and they come in record order.
    ASSERT_EQ(p.names(), (std::vector<std::string>{"Андреев", "Иванова", "Морозов"}));
    // Петров lives in Пенза, outside the records of the current master. Lookup finds him there,
    // and the detail must afterwards show the same three people as before.
    EXPECT_EQ(VarToStr(p.dataSet->Lookup("NAME", ansi("Петров"), "CITY")), ansi("Пенза"));
    EXPECT_EQ(p.names(), (std::vector<std::string>{"Андреев", "Иванова", "Морозов"}));
}

TEST(DataSetViews, LocateUnderARangeAnswersOnlyRecordsOfTheRange) {
    // standsOn is the record expected after the search: the one found, or the starting record when
    // the search fails.
    struct Case {
        std::string field, value;
        bool found;
        std::string standsOn;
    };
    // Омск is Лебедев's inside the range and Новиков's outside; Пенза only Петров's, outside.
    for (const Case& c : std::vector<Case>{{"CITY", "Омск", true, "Лебедев"},
                                           {"CITY", "Пенза", false, "Медведев"},
                                           {"NAME", "Петров", false, "Медведев"},
                                           {"Id", "7", false, "Медведев"}}) {
        SCOPED_TRACE(c.field + " " + c.value);
        People p;
        p.limitToL();
        // The range starts on Лебедев, so one step leads to Медведев. Starting in the middle tells
        // a cursor that was left alone from one that was sent back to the start of the range.
        p.dataSet->Next();
        ASSERT_EQ(p.current(), "Медведев");
        EXPECT_EQ(p.dataSet->Locate(c.field, ansi(c.value), {}), c.found);
        // Read before names(), which moves the cursor.
        EXPECT_EQ(p.current(), c.standsOn);
        EXPECT_EQ(p.names(), fromL);
    }
}

TEST(DataSetViews, LocateOnADetailByAnotherTagKeepsTheLinkTagAndRange) {
    People p;
    CityDetail detail(p);
    // Id 6 is Морозов of Рига, within the master's records. Id 7 is Новиков of Омск, who exists in
    // the table but not in this view, so the second search must fail.
    EXPECT_TRUE(p.dataSet->Locate("Id", std::int32_t(6), {}));
    EXPECT_EQ(p.current(), "Морозов");
    EXPECT_FALSE(p.dataSet->Locate("Id", std::int32_t(7), {}));
    EXPECT_EQ(p.dataSet->CurrentTagName(), "BYCITY");
    EXPECT_EQ(p.names(), (std::vector<std::string>{"Андреев", "Иванова", "Морозов"}));
    // The link has to work after the searches too. Moving the master to Омск must select records 4
    // and 7 through the city tag, which would fail if a search had left the Id tag current.
    EXPECT_EQ(errorOf([&] { detail.cities.Next(); }), "(none)");
    EXPECT_EQ(p.names(), (std::vector<std::string>{"Лебедев", "Новиков"}));
}

TEST(DataSetViews, AnIndexListWithoutTheCurrentTagFallsBackToNaturalOrder) {
    People p;
    ASSERT_EQ(p.dataSet->IndexName(), "BYNAME");
    // The new list leaves out byname, whose tag is the current one. This must not be an error; the
    // data set goes on without an order.
    EXPECT_EQ(errorOf([&] { p.dataSet->OpenIndexFiles("bycity byid", ""); }), "(none)");
    EXPECT_EQ(p.dataSet->IndexName(), "");
    // In city order the first name would be Иванов 1043 of Минск, so this check tells natural
    // order from BYCITY.
    EXPECT_EQ(p.names().front(), "Андреев");
    EXPECT_EQ(p.names().back(), "Смирнов");
    p.dataSet->Close();
    // Opening again must not ask for the tag that went with its file.
    EXPECT_EQ(errorOf([&] { p.dataSet->Open(); }), "(none)");
    EXPECT_EQ(p.names().size(), 9u);

    // The same with the data set closed while the list changes.
    p.dataSet->OpenIndexFiles("byname", "BYNAME");
    p.dataSet->Close();
    // The list is changed while nothing is open, so the lost tag can show up no sooner than the
    // next Open, which has to drop it without an error.
    EXPECT_EQ(errorOf([&] { p.dataSet->SetIndexFiles({"bycity.ndx"}); }), "(none)");
    EXPECT_EQ(errorOf([&] { p.dataSet->Open(); }), "(none)");
    EXPECT_EQ(p.dataSet->IndexName(), "");
    EXPECT_EQ(p.names().size(), 9u);
}

TEST(DataSetViews, AnEmptyViewReportsBothEndsAndABlankRecord) {
    // Three ways to an empty view: nothing was ever selected, the one visible record (Id 9) is
    // edited to 10 and so leaves its filter, or the records are deleted one by one until none is
    // visible.
    const std::vector<std::pair<std::string, std::function<void(People&)>>> views = {
        {"a filter that selects none",
         [](People& p) {
             p.dataSet->SetFilterText("NAME = 'Nobody'");
             p.dataSet->SetFiltered(true);
         }},
        {"a filter whose records were changed out of it",
         [](People& p) {
             p.dataSet->SetFilterText("ID = 9");
             p.dataSet->SetFiltered(true);
             p.dataSet->First();
             p.dataSet->Edit();
             p.dataSet->FieldByName("Id").SetAsInteger(10);
             p.dataSet->Post();
         }},
        {"every record deleted and hidden",
         [](People& p) {
             while (!p.dataSet->IsEmpty()) p.dataSet->Delete();
         }},
    };
    for (const auto& [what, makeEmpty] : views) {
        // An empty name is natural order. Both orders are tried, since reading by record number
        // and reading through an index find the ends differently.
        for (const std::string order : {"", "BYNAME"}) {
            SCOPED_TRACE(what + " in order " + order);
            People p;
            p.dataSet->SetIndexName(order);
            makeEmpty(p);
            DZO_dBHandler& handler = *p.dataSet->Handler();
            // The handler is read directly, without the data set in between. From either end both
            // flags must be set, and the field must show blank text instead of the record read
            // before.
            for (const std::int32_t code : {positioning::first, positioning::last}) {
                handler.ReadRecord(code);
                EXPECT_TRUE(handler.AtBOF) << code;
                EXPECT_TRUE(handler.AtEOF) << code;
                EXPECT_EQ(handler.DisplayTextByName("NAME"), "") << code;
            }
            p.dataSet->First();
            EXPECT_TRUE(p.dataSet->IsEmpty());
        }
    }
}

TEST(DataSetViews, CaseBlindSearchesAndFiltersFoldTheTablesCodePage) {
    People p;
    p.dataSet->SetIndexName("");
    // In 866 the letters б and в are the bytes A1 and A2, where 1251 has the capital and small
    // letter of one pair, Ў and ў. Folding the stored bytes by 1251 would turn в into б, and
    // Ибанов would wrongly find Иванов.
    struct Search {
        std::string field, value;
        bool found;
    };
    // Б and В are neighbours in 1251's capitals where 866 has other letters.
    for (const Search& s : std::vector<Search>{{"NAME", "Ибанов 1043", false},
                                               {"NAME", "иванов 1043", true},
                                               {"CITY", "рига", true},
                                               {"CITY", "РИГА", true},
                                               {"CITY", "тверь", true}}) {
        SCOPED_TRACE(s.value);
        // Back to the first record, so that no search depends on where the one before it stopped.
        p.dataSet->First();
        EXPECT_EQ(p.dataSet->Locate(s.field, ansi(s.value), loCaseInsensitive), s.found);
    }
    p.dataSet->SetFilterOptions(foCaseInsensitive);
    // The same fold is checked in filters. The star stands for the rest of the text, so ИВАН*
    // selects both Иванов 1043 and Иванова, while Ибан* must select nobody.
    const std::vector<std::pair<std::string, std::vector<std::string>>> filters = {
        {"NAME = \"Ибан*\"", {}},
        {"NAME = \"ИВАН*\"", {"Иванов 1043", "Иванова"}},
        {"CITY = \"омск\"", {"Лебедев", "Новиков"}}};
    for (const auto& [filter, expected] : filters) {
        SCOPED_TRACE(filter);
        p.dataSet->SetFilterText(ansi(filter));
        p.dataSet->SetFiltered(true);
        EXPECT_EQ(p.names(), expected);
        // Switched off again, so that the next text is set on the unfiltered table.
        p.dataSet->SetFiltered(false);
    }
}
