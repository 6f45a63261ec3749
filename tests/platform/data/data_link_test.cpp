// Data sources and data links: the window each link sees, the events it hears, disabled controls,
// buffer counts, the master link of a detail data set, circular links, index definitions.
#include "platform/data/data_source.h"
#include "platform/data/index_defs.h"
#include "tests/platform/data/memory_data_set.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// The data set is filled but left closed, so a test can create its links first and have them hear
// the opening. The source is declared after the data set it points to, so it is destroyed before
// it.
struct Linked : ::testing::Test {
    MemoryDataSet people{peopleSchema()};
    TDataSource source{&people};
    void SetUp() override { addPeople(people, 20); }
    std::string currentName() { return people.FieldByName("NAME").AsString(); }
};

// A detail data set that follows a master source.
class DetailDataSet : public MemoryDataSet {
public:
    DetailDataSet() : MemoryDataSet(peopleSchema()) {}
    // Null means that this data set follows no master. GetDataSource hands the pointer out, and
    // that is how link checks and master handling learn of the dependency.
    TDataSource* master = nullptr;
    TDataSource* GetDataSource() override { return master; }
};

}  // namespace

// The window moves only as far as it must to show the active record. From P01, MoveBy(6) reaches
// P07, two rows below a window that ends at P05, so the window shifts by two and P07 stands on row
// 4. MoveBy(-5) then reaches P02, one row above the top, so the window shifts back by one.
TEST_F(Linked, WindowFollowsTheActiveRecord) {
    RecordingLink grid{source, 5};
    people.Open();
    EXPECT_THAT(grid.window(), ElementsAre("P01", "P02", "P03", "P04", "P05"));
    EXPECT_EQ(grid.ActiveRecord(), 0);
    people.MoveBy(6);
    EXPECT_THAT(grid.window(), ElementsAre("P03", "P04", "P05", "P06", "P07"));
    EXPECT_EQ(grid.ActiveRecord(), 4);
    people.MoveBy(-5);
    EXPECT_THAT(grid.window(), ElementsAre("P02", "P03", "P04", "P05", "P06"));
    EXPECT_EQ(grid.ActiveRecord(), 0);
    people.Last();
    EXPECT_THAT(grid.window(), ElementsAre("P16", "P17", "P18", "P19", "P20"));
    EXPECT_EQ(grid.ActiveRecord(), 4);
    EXPECT_EQ(currentName(), "P20");  // reading the window puts the active record back
}

TEST_F(Linked, SmallerLinkSeesTheActiveRowOfALargerWindow) {
    RecordingLink grid{source, 6};
    RecordingLink single{source, 1};
    people.Open();
    // The steps visit P04, P08, P06, P15 and P07, so the active record moves about inside the
    // six-row window and also drags it both ways. The one-row link must follow in either case,
    // although the wide window need not move.
    for (int step : {3, 4, -2, 9, -8}) {
        people.MoveBy(step);
        EXPECT_THAT(single.window(), ElementsAre(currentName()));
        EXPECT_EQ(single.ActiveRecord(), 0);
        EXPECT_EQ(grid.window().at(std::size_t(grid.ActiveRecord())), currentName());
    }
}

TEST_F(Linked, LinkHearsStateRecordAndScrollEvents) {
    RecordingLink grid{source, 3};
    people.Open();
    people.MoveBy(2);
    people.Next();
    people.Edit();
    people.FieldByName("AGE").SetAsInteger(1);
    people.Post();
    people.Close();
    // The number after "scrolled" is how far the window shifted. MoveBy(2) reaches P03, still
    // inside three rows, so it gives 0; Next reaches P04 and gives 1. "record " without a name
    // means the whole record, and "record AGE" a single field. "update data" comes first in the
    // post, while a control can still hand over its pending text.
    EXPECT_THAT(grid.heard, ElementsAre("active", "scrolled 0", "scrolled 1", "editing", "record ", "record AGE",
                                        "update data", "not editing", "changed", "inactive"));
}

TEST_F(Linked, DisabledControlsHearOneChangeWhenEnabled) {
    RecordingLink grid{source, 3};
    people.Open();
    grid.heard.clear();
    people.DisableControls();
    // The calls nest. After two disables the first EnableControls leaves controls disabled and the
    // link hears nothing; the second one reports. What happened in between is not replayed, and
    // since Edit and Post ended in browse state again, no "editing" is heard either.
    people.DisableControls();
    people.Next();
    people.Last();
    people.Edit();
    people.Post();
    people.EnableControls();
    EXPECT_THAT(grid.heard, IsEmpty());
    EXPECT_TRUE(people.ControlsDisabled());
    people.EnableControls();
    EXPECT_FALSE(people.ControlsDisabled());
    EXPECT_THAT(grid.heard, ElementsAre("changed"));
    EXPECT_THAT(grid.window(), ElementsAre("P18", "P19", "P20"));

    // A state left different while disabled is told too.
    grid.heard.clear();
    people.DisableControls();
    people.Edit();
    people.EnableControls();
    EXPECT_THAT(grid.heard, ElementsAre("editing", "changed"));
}

TEST_F(Linked, SourceTellsItsOwnEventsAndGatesEditing) {
    std::vector<std::string> heard;
    // State 1 is browse, reached by Open, and state 2 is edit, reached by the one Edit that is let
    // through. The two refused calls add nothing to the list. A null field means that the whole
    // record may have changed.
    source.OnStateChange = [&](TDataSource& s) { heard.push_back("state " + std::to_string(s.State())); };
    source.OnDataChange = [&](TDataSource&, TField* f) { heard.push_back("data " + (f ? f->FieldName() : "")); };
    RecordingLink control{source};
    people.Open();
    source.AutoEdit = false;
    EXPECT_FALSE(control.Edit());
    source.AutoEdit = true;
    control.ReadOnly = true;
    EXPECT_FALSE(control.Edit());
    control.ReadOnly = false;
    EXPECT_TRUE(control.Edit());
    people.FieldByName("NAME").SetAsString("x");
    EXPECT_THAT(heard, ElementsAre("state 1", "state 2", "data ", "data NAME"));

    // A disabled source cuts its links off from a data set that stays open and in edit state. That
    // is why the link is editing again as soon as the source is enabled.
    source.SetEnabled(false);
    EXPECT_FALSE(control.Active());
    EXPECT_EQ(control.RecordCount(), 0);
    source.SetEnabled(true);
    EXPECT_TRUE(control.Active());
    EXPECT_TRUE(control.Editing());
    // The source belongs to the fixture and outlives the local list that the handlers write to, so
    // the handlers are taken off before the list goes.
    source.OnStateChange = nullptr;
    source.OnDataChange = nullptr;
}

TEST_F(Linked, BufferCountGrowsTheWindowAndShrinkingKeepsTheActiveRecord) {
    RecordingLink grid{source, 2};
    people.Open();
    grid.SetBufferCount(6);
    EXPECT_THAT(grid.window(), ElementsAre("P01", "P02", "P03", "P04", "P05", "P06"));
    people.MoveBy(4);
    EXPECT_EQ(grid.ActiveRecord(), 4);
    // P05 stands on row 4 of six, a row that a two-row window does not have, so the window has to
    // move to keep it. The steps that follow go P06, P05, P04, which shows that the cursor still
    // agrees with the rows kept.
    grid.SetBufferCount(2);
    EXPECT_EQ(currentName(), "P05");
    EXPECT_EQ(grid.RecordCount(), 2);
    EXPECT_EQ(grid.window().at(std::size_t(grid.ActiveRecord())), "P05");
    people.Next();
    EXPECT_EQ(currentName(), "P06");
    people.Prior();
    people.Prior();
    EXPECT_EQ(currentName(), "P04");

    // A link that goes lets the data set keep fewer buffers; the largest link decides.
    {
        RecordingLink wide{source, 8};
        EXPECT_EQ(wide.RecordCount(), 8);
    }
    EXPECT_EQ(grid.RecordCount(), 2);
    EXPECT_EQ(currentName(), "P04");
}

TEST(CircularLinks, AreRefused) {
    DetailDataSet detail;
    MemoryDataSet master{peopleSchema()};
    TDataSource masterSource{&master};
    detail.master = &masterSource;
    TDataSource detailSource{&detail};
    // The question has a direction. Starting from detailSource the chain meets detail at once;
    // starting from masterSource it meets only master, which follows nobody. Giving detail to
    // masterSource would make detail its own master.
    EXPECT_TRUE(detail.IsLinkedTo(&detailSource));
    EXPECT_FALSE(detail.IsLinkedTo(&masterSource));
    EXPECT_TRUE(masterSource.IsLinkedTo(&detail));
    try {
        masterSource.SetDataSet(&detail);
        ADD_FAILURE();
    } catch (const EDatabaseError& error) {
        EXPECT_STREQ(error.what(), "Circular datalinks are not allowed");
    }
    // The refusal comes before anything is changed, so the source keeps its old data set.
    EXPECT_EQ(masterSource.DataSet(), &master);
}

TEST_F(Linked, MasterLinkFollowsTheMastersRecordAndFields) {
    DetailDataSet detail;
    TMasterDataLink link{detail};
    std::vector<std::string> heard;
    // The handler reads the first master field, so the field names are set before the master
    // opens. at() would throw on an empty list.
    link.OnMasterChange = [&] { heard.push_back("change " + link.Fields().at(0)->AsString()); };
    link.OnMasterDisable = [&] { heard.push_back("disable"); };
    link.SetFieldNames("NAME");
    link.SetDataSource(&source);
    detail.master = &source;
    detail.Open();
    people.Open();
    people.Next();
    people.Edit();
    people.FieldByName("AGE").SetAsInteger(5);  // not a master field
    people.FieldByName("NAME").SetAsString("M");
    detail.Edit();
    detail.FieldByName("NAME").SetAsString("pending");
    // The detail still has an unposted edit here. Browse state alone would also follow from a
    // cancel, so the value "pending" is checked as well to show that the edit was posted.
    people.Post();
    people.Next();  // the detail's edit is posted before the master moves
    EXPECT_EQ(detail.State(), dsBrowse);
    EXPECT_EQ(detail.FieldByName("NAME").AsString(), "pending");
    EXPECT_THROW(link.SetFieldNames("NOPE"), EDatabaseError);
    people.Close();
    // Starting an edit tells the record again.
    EXPECT_THAT(heard,
                ElementsAre("change P01", "change P02", "change P02", "change M", "change M", "change P03", "disable"));
}

TEST(IndexDefinitions, UpdateAskTheDataSetOnceAndFindByName) {
    class Indexed : public MemoryDataSet {
    public:
        Indexed() : MemoryDataSet(peopleSchema()) {}
        TIndexDefs defs{*this};
        int updates = 0;
        void UpdateIndexDefs() override {
            ++updates;
            // Clearing first keeps a repeated update from adding the same definitions again.
            defs.Clear();
            defs.Add("BYNAME", "NAME", 0);
            defs.Add("EXPR", "UPPER(NAME)+AGE", ixExpression);
        }
    } table;
    table.defs.Update();
    table.defs.Update();
    EXPECT_EQ(table.updates, 1);
    EXPECT_EQ(table.defs.Count(), 2);
    EXPECT_EQ(table.defs.Find("byname").Fields, "NAME");
    EXPECT_EQ(table.defs.Find("Expr").Options, ixExpression);
    EXPECT_EQ(table.defs.IndexOf("none"), -1);
    EXPECT_THROW(table.defs.Find("none"), EDatabaseError);
    TIndexDefs copy{table};
    // The copy takes the definitions from the other list without asking the data set: the update
    // count rises only from 1 to 2 by the end, through the Update that follows the reset flag.
    copy.Assign(table.defs);
    EXPECT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy[1].Name, "EXPR");
    table.defs.Updated = false;
    table.defs.Update();
    EXPECT_EQ(table.updates, 2);
}

TEST(FieldDefinitions, FollowTheDataSetAndRefuseDuplicates) {
    MemoryDataSet people{peopleSchema()};
    EXPECT_EQ(people.FieldDefs().Count(), 0);
    people.FieldDefs().Update();
    EXPECT_EQ(people.FieldDefs().Count(), 7);
    // Names are found whatever their case, and field numbers start at 1. An unknown name gives
    // null here, whereas Find on index definitions throws.
    EXPECT_EQ(people.FieldDefs().Find("born")->FieldNo, 6);
    EXPECT_EQ(people.FieldDefs().Find("none"), nullptr);
    EXPECT_THROW(people.FieldDefs().Add("NAME", ftString, 5), EDatabaseError);
    EXPECT_THROW(people.FieldDefs().Add("", ftString, 5), EDatabaseError);
}

TEST(DataSources, OutliveTheirDataSet) {
    TDataSource source;
    // Source and link are declared outside the block so that they are still there when the data
    // set is destroyed. The data set must detach itself from the source, or both would be left
    // with a dangling pointer. The link has room for four rows but counts only the two that exist.
    RecordingLink link{source, 4};
    {
        MemoryDataSet people{peopleSchema()};
        addPeople(people, 2);
        source.SetDataSet(&people);
        people.Open();
        EXPECT_TRUE(link.Active());
        EXPECT_EQ(link.RecordCount(), 2);
    }
    EXPECT_EQ(source.DataSet(), nullptr);
    EXPECT_FALSE(link.Active());
    EXPECT_EQ(source.State(), dsInactive);
}
