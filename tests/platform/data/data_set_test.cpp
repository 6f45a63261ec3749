// The data-set framework's states, record-buffer window, navigation, bookmarks, editing and events,
// through the in-memory data set.
#include "platform/abort.h"
#include "platform/data/data_source.h"
#include "tests/platform/data/memory_data_set.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

namespace {

// Unlike a fixture that fills its table, this one starts empty and closed. Each test adds the
// records it needs, and links are created before Open where the window matters.
struct People : ::testing::Test {
    MemoryDataSet people{peopleSchema()};
    TDataSource source{&people};

    std::string currentName() { return people.FieldByName("NAME").AsString(); }
    std::vector<std::string> personNames(int from, int to) {
        std::vector<std::string> names;
        for (int i = from; i <= to; ++i) names.push_back(personName(i));
        return names;
    }
    // The call log runs on from the start of the test and the match is on the whole text. A test
    // that wants to show that something was not called clears the log first if an earlier step may
    // have made the same call.
    bool called(const std::string& call) const {
        return std::find(people.calls.begin(), people.calls.end(), call) != people.calls.end();
    }
};

// The message must match exactly, not only the type. An exception that is not an EDatabaseError is
// not caught here and fails the test by itself.
void expectDatabaseError(const std::function<void()>& action, const std::string& message) {
    try {
        action();
        ADD_FAILURE() << "no error, expected: " << message;
    } catch (const EDatabaseError& error) {
        EXPECT_EQ(error.what(), message);
    }
}

}  // namespace

TEST_F(People, OpenMakesDefaultFieldsAndStandsOnTheFirstRecord) {
    addPeople(people, 3);
    people.Open();
    EXPECT_EQ(people.State(), dsBrowse);
    ASSERT_EQ(people.FieldCount(), 7);
    // The types stand in schema order, so the loop also ties each position to its field number,
    // which is one higher than the index.
    const TFieldType types[] = {ftString, ftSmallint, ftInteger, ftBoolean, ftFloat, ftDate, ftMemo};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(people.Fields(i).DataType(), types[i]);
        EXPECT_EQ(people.Fields(i).FieldNo(), i + 1);
    }
    EXPECT_EQ(people.FieldByName("name").Size(), 20);
    EXPECT_TRUE(people.Bof());
    // Opening sets Bof at once, but Eof stays false even though no one has tried to move yet; on
    // an empty table both would be true.
    EXPECT_FALSE(people.Eof());
    EXPECT_EQ(currentName(), "P01");
    EXPECT_EQ(people.RecNo(), 1);
    EXPECT_EQ(people.RecordSize(), people.imageSize());

    people.Close();
    EXPECT_EQ(people.State(), dsInactive);
    EXPECT_EQ(people.FieldCount(), 0);  // default fields go with the cursor
    EXPECT_EQ(people.ActiveBuffer(), nullptr);
}

TEST_F(People, ClosedDataSetRefusesCursorWork) {
    for (const auto& action : std::vector<std::function<void()>>{
             [&] { people.First(); }, [&] { people.Next(); }, [&] { people.Edit(); }, [&] { people.Delete(); },
             [&] { people.RecordCount(); }, [&] { people.CheckBrowseMode(); }})
        expectDatabaseError(action, "Cannot perform this operation on a closed dataset");
    people.Open();
    // Fields can be added only while the data set is closed, because opening fixes the set of
    // fields and their place in the record.
    expectDatabaseError([&] { people.AddField<TStringField>("EXTRA", 5); },
                        "Cannot perform this operation on an open dataset");
}

TEST_F(People, EmptyDataSetIsAtBothEnds) {
    people.Open();
    EXPECT_TRUE(people.IsEmpty());
    EXPECT_TRUE(people.Bof());
    EXPECT_TRUE(people.Eof());
    EXPECT_EQ(people.MoveBy(1), 0);
    EXPECT_EQ(people.MoveBy(-1), 0);
    EXPECT_EQ(people.ActiveBuffer(), nullptr);
    // The fields exist even without a record, so reading one is allowed and gives null or an empty
    // string. Delete needs a record and raises an error of its own, different from the one for a
    // closed data set.
    EXPECT_TRUE(people.FieldByName("NAME").IsNull());
    EXPECT_EQ(currentName(), "");
    EXPECT_TRUE(people.GetBookmark().empty());
    expectDatabaseError([&] { people.Delete(); }, "Cannot perform this operation on an empty dataset");
}

// Every record is seen once, in order, forwards and backwards, whatever the window size.
TEST_F(People, WalksEveryRecordWithAnyWindowSize) {
    // The sizes cover tables smaller than the window, exactly as large, and larger, down to a
    // one-row window where each step has to fetch a record.
    for (int records : {1, 2, 7, 25}) {
        for (int window : {1, 2, 5, 10}) {
            MemoryDataSet table{peopleSchema()};
            addPeople(table, records);
            TDataSource tableSource{&table};
            RecordingLink link{tableSource, window};
            table.Open();
            SCOPED_TRACE(std::to_string(records) + " records, window " + std::to_string(window));

            std::vector<std::string> forward, backward;
            // Standing on the last record does not set Eof; only a Next that finds nothing more
            // does. With 7 records the seventh Next sets it, so the body has run for P07 too.
            // Prior and Bof work the same way in the loop below.
            for (table.First(); !table.Eof(); table.Next()) {
                forward.push_back(table.FieldByName("NAME").AsString());
                EXPECT_EQ(table.RecNo(), int(forward.size()));
                const std::vector<std::string> rows = link.window();
                EXPECT_EQ(int(rows.size()), std::min(records, window));
                EXPECT_EQ(rows.at(std::size_t(link.ActiveRecord())), forward.back());
                // Comparing the names as text gives record order because the numbers are padded
                // with a zero, P02 before P10.
                for (std::size_t r = 1; r < rows.size(); ++r) EXPECT_LT(rows[r - 1], rows[r]);
            }
            for (table.Last(); !table.Bof(); table.Prior()) backward.push_back(table.FieldByName("NAME").AsString());
            EXPECT_EQ(forward, personNames(1, records));
            std::reverse(backward.begin(), backward.end());
            EXPECT_EQ(backward, personNames(1, records));
        }
    }
}

TEST_F(People, MoveByReportsHowFarItWent) {
    addPeople(people, 10);
    RecordingLink link{source, 3};
    people.Open();
    EXPECT_EQ(people.MoveBy(4), 4);
    EXPECT_EQ(people.RecNo(), 5);
    // From record 5 only five more records exist, so the result is 5 and Eof is set. The way back
    // asks for 100 and gets -9, from record 10 to record 1. The sign of the result follows the
    // direction.
    EXPECT_EQ(people.MoveBy(100), 5);
    EXPECT_TRUE(people.Eof());
    EXPECT_EQ(currentName(), "P10");
    EXPECT_EQ(people.MoveBy(1), 0);
    EXPECT_EQ(people.MoveBy(-100), -9);
    EXPECT_TRUE(people.Bof());
    EXPECT_EQ(currentName(), "P01");
    people.Last();
    // Last sets Eof right away, without a failed step beyond the end, unlike walking there with
    // Next.
    EXPECT_TRUE(people.Eof());
    EXPECT_FALSE(people.Bof());
    EXPECT_THAT(link.window(), ElementsAre("P08", "P09", "P10"));
    people.SetRecNo(4);
    EXPECT_EQ(currentName(), "P04");
}

TEST_F(People, BookmarksReturnToTheirRecordInTheMiddleOfTheWindow) {
    addPeople(people, 20);
    RecordingLink link{source, 5};
    people.Open();
    people.MoveBy(6);
    const TBookmark seventh = people.GetBookmark();
    ASSERT_EQ(seventh.size(), 4u);
    people.First();
    const TBookmark first = people.GetBookmark();
    // A bookmark jump puts the record in the middle, row 2 of five, with two rows on either side.
    // Scrolling would have left it at an edge of the window.
    people.GotoBookmark(seventh);
    EXPECT_EQ(currentName(), "P07");
    EXPECT_EQ(link.ActiveRecord(), 2);
    EXPECT_THAT(link.window(), ElementsAre("P05", "P06", "P07", "P08", "P09"));

    EXPECT_EQ(people.CompareBookmarks(first, seventh), -1);
    EXPECT_EQ(people.CompareBookmarks(seventh, first), 1);
    EXPECT_EQ(people.CompareBookmarks(seventh, seventh), 0);
    // Empty bookmarks equal each other and sort before any real one, so a comparison needs no
    // check for an empty table.
    EXPECT_EQ(people.CompareBookmarks({}, {}), 0);
    EXPECT_EQ(people.CompareBookmarks({}, first), -1);
    EXPECT_EQ(people.CompareBookmarks(first, {}), 1);

    // A bookmark outlives the deletion of other records.
    people.First();
    people.Delete();
    people.GotoBookmark(seventh);
    EXPECT_EQ(currentName(), "P07");
    // With P01 gone, P07 is the sixth record, yet its bookmark still finds it: the bookmark names
    // the record, not its position.
    EXPECT_EQ(people.RecNo(), 6);
    // Two bytes are the wrong length and are refused before any search. The bookmark of the
    // deleted P01 has the right length, so it fails only when no record matches, with the other
    // message.
    expectDatabaseError([&] { people.GotoBookmark(TBookmark{1, 2}); }, "Bookmark is invalid");
    expectDatabaseError([&] { people.GotoBookmark(first); }, "Bookmark is invalid for table");
}

// A bookmark of a record that another user has removed is refused; the rows fetched afterwards still
// follow on from the window.
TEST_F(People, RefusedBookmarkLeavesTheFollowingRowsInOrder) {
    addPeople(people, 6);
    RecordingLink link{source, 3};
    people.Open();
    people.MoveBy(4);
    const TBookmark fifth = people.GetBookmark();
    people.First();
    // The record is taken straight out of the store, behind the data set's back, as another user
    // would do. The window still holds P01 to P03, and the failed jump must not leave the cursor
    // where the search ended: MoveBy(3) has to fetch P04 right after P03.
    people.records.erase(people.records.begin() + 4);
    expectDatabaseError([&] { people.GotoBookmark(fifth); }, "Bookmark is invalid for table");
    people.MoveBy(3);
    EXPECT_EQ(currentName(), "P04");
    EXPECT_THAT(link.window(), ElementsAre("P02", "P03", "P04"));

    // The same when the cursor cannot return to the active row's record.
    people.First();
    // P01 leaves the store but its row is still in the window and active. Delete cannot put the
    // cursor on it and fails, and the three steps are then counted from that stale row: P02, P03,
    // P04.
    people.records.erase(people.records.begin());
    expectDatabaseError([&] { people.Delete(); }, "Bookmark is invalid for table");
    people.MoveBy(3);
    EXPECT_EQ(currentName(), "P04");
    EXPECT_THAT(link.window(), ElementsAre("P02", "P03", "P04"));
}

TEST_F(People, EditAndPostWriteTheRecordCancelKeepsIt) {
    addPeople(people, 5);
    people.Open();
    people.Next();
    people.Edit();
    EXPECT_EQ(people.State(), dsEdit);
    // Edit by itself changes nothing; Modified turns true with the first value set. That flag
    // decides whether leaving the record posts or cancels the edit.
    EXPECT_FALSE(people.Modified());
    people.FieldByName("NAME").SetAsString("Changed");
    EXPECT_TRUE(people.Modified());
    people.Post();
    EXPECT_EQ(people.State(), dsBrowse);
    EXPECT_TRUE(called("InternalPost edit"));
    // Strings are stored at the full field size, padded with spaces: 7 characters and 13 spaces
    // make the 20 of NAME. The index counts from 0, so 1 is the second record.
    EXPECT_EQ(people.storedBytes(1, "NAME"), std::string("Changed") + std::string(13, ' '));
    EXPECT_EQ(currentName(), "Changed");

    people.Edit();
    people.FieldByName("NAME").SetAsString("Dropped");
    people.Cancel();
    EXPECT_EQ(currentName(), "Changed");
    EXPECT_TRUE(called("InternalCancel"));
    expectDatabaseError([&] { people.Post(); }, "Dataset not in edit or insert mode");
    // Setting a field does not start an edit by itself. After Cancel the data set is browsing
    // again, and both Post and a new value are refused.
    expectDatabaseError([&] { people.FieldByName("NAME").SetAsString("x"); }, "Dataset not in edit or insert mode");
}

// Moving away from an edit posts it when something changed and cancels it when nothing did.
TEST_F(People, ScrollingEndsAnEdit) {
    addPeople(people, 5);
    people.Open();
    people.Edit();
    people.FieldByName("AGE").SetAsInteger(99);
    people.Next();
    EXPECT_EQ(people.State(), dsBrowse);
    EXPECT_EQ(currentName(), "P02");
    people.Prior();
    EXPECT_EQ(people.FieldByName("AGE").AsInteger(), 99);

    // The first half has already logged an "InternalPost edit", which would make the last check
    // fail.
    people.calls.clear();
    people.Edit();
    people.Next();
    EXPECT_TRUE(called("InternalCancel"));
    EXPECT_FALSE(called("InternalPost edit"));
}

TEST_F(People, InsertStandsBeforeTheActiveRecordAndCancelReturnsToIt) {
    addPeople(people, 8);
    RecordingLink link{source, 5};
    people.Open();
    people.MoveBy(2);
    // P03 stands on row 2. The blank row takes its place and P03 and P04 move down one, so P05 no
    // longer fits into five rows. Nothing reaches the store until Post, which is why the count is
    // still 8 after Cancel.
    people.Insert();
    EXPECT_EQ(people.State(), dsInsert);
    EXPECT_TRUE(people.FieldByName("NAME").IsNull());
    EXPECT_THAT(link.window(), ElementsAre("P01", "P02", "", "P03", "P04"));
    EXPECT_EQ(link.ActiveRecord(), 2);
    people.Cancel();
    EXPECT_EQ(currentName(), "P03");
    EXPECT_EQ(people.records.size(), 8u);
}

// In a full window the row after the new one drops out, and comes back when the insert ends.
TEST_F(People, InsertIntoAFullWindowAndPost) {
    addPeople(people, 8);
    RecordingLink link{source, 3};
    people.Open();
    people.MoveBy(4);
    EXPECT_THAT(link.window(), ElementsAre("P03", "P04", "P05"));
    people.Insert();
    EXPECT_THAT(link.window(), ElementsAre("P03", "P04", ""));
    people.FieldByName("NAME").SetAsString("New");
    people.Post();
    EXPECT_EQ(currentName(), "New");
    // The table adds the record at its end, whatever row it was inserted at, so it is number 9
    // after the 8 old ones. Post has to fetch the window anew around it, and Prior then finds P08
    // and not P04.
    EXPECT_EQ(people.RecNo(), 9);
    EXPECT_EQ(link.ActiveRecord(), 2);
    people.Prior();
    EXPECT_EQ(currentName(), "P08");
}

// records another user added appear on Refresh; the data set stays on its record.
TEST_F(People, RefreshShowsRecordsAddedMeanwhile) {
    addPeople(people, 2);
    RecordingLink link{source, 5};
    people.Open();
    people.Next();
    // This adds to the store only, so the link still counts two rows although its window has room
    // for five.
    people.addStored({"Later"});
    EXPECT_EQ(link.RecordCount(), 2);
    people.Refresh();
    EXPECT_EQ(currentName(), "P02");
    EXPECT_THAT(link.window(), ElementsAre("P01", "P02", "Later"));
}

TEST_F(People, AppendShowsTheNewRowAfterTheLastAndPostAddsIt) {
    addPeople(people, 10);
    RecordingLink link{source, 4};
    people.Open();
    // The blank row needs one of the four places, so three old records remain above it. Once
    // posted, the new record fills the same row and the window does not move.
    people.Append();
    EXPECT_THAT(link.window(), ElementsAre("P08", "P09", "P10", ""));
    EXPECT_EQ(link.ActiveRecord(), 3);
    people.FieldByName("NAME").SetAsString("New");
    people.Post();
    EXPECT_TRUE(called("InternalPost insert"));
    EXPECT_EQ(people.records.size(), 11u);
    EXPECT_EQ(currentName(), "New");
    EXPECT_EQ(people.RecNo(), 11);
    EXPECT_THAT(link.window(), ElementsAre("P08", "P09", "P10", "New"));

    people.Append();
    people.Cancel();
    EXPECT_EQ(currentName(), "New");
    EXPECT_EQ(people.records.size(), 11u);
}

TEST_F(People, AppendRecordAddsValuesInOneStepAndNullLeavesAField) {
    addPeople(people, 2);
    people.Open();
    people.calls.clear();
    // Values go to the fields in order: NAME, AGE, COUNT, SEX. The empty Variant holds the place
    // of COUNT, so that true reaches SEX. Fields beyond the end of the list are left alone too, as
    // in the shorter InsertRecord below.
    people.AppendRecord({std::string("Z"), 5, Variant{}, true});
    EXPECT_TRUE(called("InternalAddRecord append"));
    EXPECT_FALSE(called("InternalPost insert"));
    EXPECT_EQ(people.State(), dsBrowse);
    EXPECT_EQ(currentName(), "Z");
    EXPECT_EQ(people.FieldByName("AGE").AsInteger(), 5);
    EXPECT_TRUE(people.FieldByName("COUNT").IsNull());
    EXPECT_TRUE(people.FieldByName("SEX").AsBoolean());
    people.InsertRecord({std::string("Y")});
    EXPECT_TRUE(called("InternalAddRecord insert"));
    EXPECT_EQ(people.records.size(), 4u);
}

// A value that a field refuses, or an add that fails, leaves no half-filled record behind that the
// next scroll would post.
TEST_F(People, FailedAppendRecordLeavesTheDataSetAsItWas) {
    addPeople(people, 3);
    people.Open();
    people.Next();
    // The handler throws after the new row has been set up and filled, so InsertRecord has to
    // cancel the insert itself before it passes the error on. It ends on P02, where it began.
    people.BeforePost = [](TDataSet&) { DatabaseError("refused"); };
    expectDatabaseError([&] { people.InsertRecord({std::string("Y")}); }, "refused");
    EXPECT_EQ(people.State(), dsBrowse);
    EXPECT_EQ(currentName(), "P02");
    // Without this the next failure could come from the handler, and not from AGE refusing the
    // text.
    people.BeforePost = nullptr;
    expectDatabaseError(
        [&] {
            people.AppendRecord({std::string("Z"), std::string("abc")});
        },
        "'abc' is not a valid integer value");
    EXPECT_EQ(people.State(), dsBrowse);
    EXPECT_EQ(currentName(), "P03");  // where a cancelled append leaves it
    // A new row left over in insert state would be posted by this scrolling. Three records
    // afterwards show that there was none.
    people.First();
    people.Last();
    EXPECT_EQ(currentName(), "P03");
    EXPECT_EQ(people.records.size(), 3u);
}

TEST_F(People, EditOfAnEmptyDataSetInserts) {
    people.Open();
    // There is no record to edit, so Edit falls over into an insert. Callers that need to know
    // which one they got must look at State.
    people.Edit();
    EXPECT_EQ(people.State(), dsInsert);
    people.FieldByName("NAME").SetAsString("Only");
    people.Post();
    EXPECT_EQ(currentName(), "Only");
    EXPECT_FALSE(people.IsEmpty());
}

TEST_F(People, DeleteMovesToTheNextRecordOrTheOneBeforeTheLast) {
    addPeople(people, 3);
    people.Open();
    people.Next();
    people.Delete();
    EXPECT_EQ(currentName(), "P03");
    // P03 is the last record, so nothing follows and the data set steps back to P01. Deleting that
    // one too leaves the table empty, with Eof set.
    people.Delete();
    EXPECT_EQ(currentName(), "P01");
    people.Delete();
    EXPECT_TRUE(people.IsEmpty());
    EXPECT_TRUE(people.Eof());
    // Deleting while inserting drops the new record instead.
    people.Append();
    // The table is empty, but in insert state Delete acts as a cancel and does not raise the error
    // for an empty data set.
    people.Delete();
    EXPECT_EQ(people.State(), dsBrowse);
    EXPECT_TRUE(people.records.empty());
}

TEST_F(People, ReadOnlyDataSetRefusesEveryChange) {
    addPeople(people, 2);
    people.readOnly = true;
    people.Open();
    // Each call is refused before the state changes, so no edit or blank row has to be undone.
    for (const auto& action : std::vector<std::function<void()>>{[&] { people.Edit(); }, [&] { people.Insert(); },
                                                                 [&] { people.Append(); }, [&] { people.Delete(); }})
        expectDatabaseError(action, "Cannot modify a read-only dataset");
    EXPECT_EQ(people.State(), dsBrowse);
    EXPECT_EQ(people.records.size(), 2u);
}

TEST_F(People, EventsComeInTheirOrder) {
    addPeople(people, 3);
    std::vector<std::string> log;
    // The name is captured by value because the parameter is gone when the handler runs; only the
    // log is held by reference.
    const auto note = [&](const char* name) { return [&log, name](TDataSet&) { log.push_back(name); }; };
    people.BeforeOpen = note("BeforeOpen");
    people.AfterOpen = note("AfterOpen");
    people.BeforeClose = note("BeforeClose");
    people.AfterClose = note("AfterClose");
    people.BeforeScroll = note("BeforeScroll");
    people.AfterScroll = note("AfterScroll");
    people.BeforeEdit = note("BeforeEdit");
    people.AfterEdit = note("AfterEdit");
    people.BeforePost = note("BeforePost");
    people.AfterPost = note("AfterPost");
    people.BeforeInsert = note("BeforeInsert");
    people.AfterInsert = note("AfterInsert");
    people.OnNewRecord = note("OnNewRecord");
    people.BeforeCancel = note("BeforeCancel");
    people.AfterCancel = note("AfterCancel");
    people.BeforeDelete = note("BeforeDelete");
    people.AfterDelete = note("AfterDelete");
    people.BeforeRefresh = note("BeforeRefresh");
    people.AfterRefresh = note("AfterRefresh");

    people.Open();
    people.Next();
    people.Edit();
    people.FieldByName("NAME").SetAsString("E");
    people.Post();
    people.Append();
    people.Cancel();
    people.Delete();
    people.Refresh();
    people.Close();
    // Scroll events do not simply come in pairs. Open fires AfterScroll alone, as there was no
    // record to leave. Append and Delete put theirs inside their own events: BeforeInsert,
    // BeforeScroll, OnNewRecord, AfterInsert, AfterScroll. Cancel and Refresh fire none, although
    // Cancel leaves the blank row.
    EXPECT_THAT(log, ElementsAreArray({"BeforeOpen",    "AfterOpen",    "AfterScroll",  "BeforeScroll", "AfterScroll",
                                       "BeforeEdit",    "AfterEdit",    "BeforePost",   "AfterPost",    "BeforeInsert",
                                       "BeforeScroll",  "OnNewRecord",  "AfterInsert",  "AfterScroll",  "BeforeCancel",
                                       "AfterCancel",   "BeforeDelete", "BeforeScroll", "AfterDelete",  "AfterScroll",
                                       "BeforeRefresh", "AfterRefresh", "BeforeClose",  "AfterClose"}));
}

TEST_F(People, BeforeDeleteCanAbortSilently) {
    addPeople(people, 2);
    // Abort throws EAbort, which stops Delete before the record is touched and then goes on to the
    // caller. Code that calls Delete must expect it.
    people.BeforeDelete = [](TDataSet&) { Abort(); };
    people.Open();
    EXPECT_THROW(people.Delete(), EAbort);
    EXPECT_EQ(people.records.size(), 2u);
    EXPECT_EQ(people.State(), dsBrowse);
    EXPECT_EQ(currentName(), "P01");
}

TEST_F(People, NewRecordDefaultsDoNotCountAsChanges) {
    // Values set in OnNewRecord are kept, but Modified is false once Append returns, so defaults
    // alone do not pass for user input.
    people.OnNewRecord = [](TDataSet& d) { d.FieldByName("AGE").SetAsInteger(30); };
    people.Open();
    people.Append();
    EXPECT_EQ(people.FieldByName("AGE").AsInteger(), 30);
    EXPECT_FALSE(people.Modified());
}

// A record another user holds: the error handler may fail, abort or retry the edit.
TEST_F(People, EditErrorHandlerDecides) {
    addPeople(people, 1);
    people.Open();
    people.locked.insert(people.records[0].id);

    // With no handler the error goes straight to the caller and the data set stays in browse
    // state. daAbort below ends in the same state but replaces the error with EAbort.
    expectDatabaseError([&] { people.Edit(); }, "Record is locked by another user");
    EXPECT_EQ(people.State(), dsBrowse);

    people.OnEditError = [](TDataSet&, EDatabaseError&, TDataAction& action) { action = daAbort; };
    EXPECT_THROW(people.Edit(), EAbort);
    EXPECT_EQ(people.State(), dsBrowse);

    int tries = 0;
    people.OnEditError = [&](TDataSet&, EDatabaseError& error, TDataAction& action) {
        ++tries;
        EXPECT_THAT(error.what(), HasSubstr("locked"));
        // The lock must go before the retry is asked for. Otherwise the edit would fail again and
        // call the handler once more, without end.
        people.locked.clear();
        action = daRetry;
    };
    people.Edit();
    EXPECT_EQ(tries, 1);
    EXPECT_EQ(people.State(), dsEdit);
}

// A refused edit has had the table read the record again; the rows fetched afterwards still follow on
// from the window, not from where the refusal left the cursor.
TEST_F(People, RefusedEditLeavesTheFollowingRowsInOrder) {
    addPeople(people, 6);
    RecordingLink grid{source, 3};
    people.Open();
    people.locked.insert(people.records[0].id);
    expectDatabaseError([&] { people.Edit(); }, "Record is locked by another user");
    EXPECT_EQ(people.State(), dsBrowse);
    // P01 is active in a window of P01 to P03, so the third step has to fetch a record. It must be
    // the one after P03; going on from the locked P01 would bring P02 again.
    people.MoveBy(3);
    EXPECT_EQ(currentName(), "P04");
    EXPECT_THAT(grid.window(), ElementsAre("P02", "P03", "P04"));
}

// A filter event reads the record under test in the filter state; the edit in progress keeps its
// changes across such a temporary state.
TEST_F(People, FilterSeesTheCandidateRecord) {
    addPeople(people, 6);
    std::vector<TDataSetState> states;
    people.OnFilterRecord = [&](TDataSet& d, bool& accept) {
        // The handler reads the candidate through the same data set, whose state is dsFilter for
        // the length of the call. The ages rise with the names (P03 is 23), so the even ones are
        // P02, P04 and P06.
        states.push_back(d.State());
        accept = d.FieldByName("AGE").AsInteger() % 2 == 0;
    };
    people.SetFiltered(true);
    people.Open();
    std::vector<std::string> seen;
    for (; !people.Eof(); people.Next()) seen.push_back(currentName());
    EXPECT_THAT(seen, ElementsAre("P02", "P04", "P06"));
    EXPECT_TRUE(std::all_of(states.begin(), states.end(), [](TDataSetState s) { return s == dsFilter; }));
    EXPECT_EQ(people.State(), dsBrowse);

    people.First();
    people.Edit();
    people.FieldByName("NAME").SetAsString("Kept");
    // OldValue reads the record as it was before the edit. Doing so must neither lose "Kept" nor
    // reset Modified, since the Next below posts only a changed record.
    EXPECT_EQ(VarToStr(people.FieldByName("NAME").OldValue()), "P02");
    EXPECT_TRUE(people.Modified());
    people.Next();
    // AGE was not touched, so the renamed record still passes the filter and is the first one
    // found.
    people.First();
    EXPECT_EQ(currentName(), "Kept");
}

TEST_F(People, LocateAndLookupThroughTheDerivedSearch) {
    addPeople(people, 9);
    people.Open();
    EXPECT_TRUE(people.Locate("NAME", std::string("p07"), loCaseInsensitive));
    EXPECT_EQ(people.RecNo(), 7);
    // A search without a match leaves the current record where it was. Lookup never moves it: it
    // brings back the value of another record, or null when there is none, and the record number
    // stays 7 to the end.
    EXPECT_FALSE(people.Locate("NAME", std::string("Q"), 0));
    EXPECT_EQ(people.RecNo(), 7);
    EXPECT_EQ(VarToStr(people.Lookup("NAME", std::string("P03"), "AGE")), "23");
    EXPECT_TRUE(VarIsNull(people.Lookup("NAME", std::string("none"), "AGE")));
    EXPECT_EQ(people.RecNo(), 7);
}
