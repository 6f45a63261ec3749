// The open-table handler over NDX files built through the index model: positioning in physical and
// tag order, skipping, key search, ranges, the filter bitmap, read-ahead, index upkeep and locks.
#include "dbf/handler/open_table_handler.h"
#include "dbf/index/ndx_file.h"
#include "tests/dbf/index/index_test_support.h"
#include "tests/dbf/table/table_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace index_test;
using namespace table_test;

namespace {

// Physical order DAVIS, ADAMS, SMITH, BROWN, CLARK; N is ten times the record number.
const std::vector<std::vector<std::string>> people = {
    {"DAVIS", "10"}, {"ADAMS", "20"}, {"SMITH", "30"}, {"BROWN", "40"}, {"CLARK", "50"}};

// Test table on disk with an open handler. Members are built in declared order, so folder exists
// before path asks it for a name, and they are destroyed in reverse, so table closes before folder
// goes.
struct Handler {
    explicit Handler(const std::vector<std::vector<std::string>>& rows = people, const std::string& tableName = "T.DBF",
                     const std::vector<std::string>& fields = {"NAME;C;10;0", "N;N;4;0"},
                     const std::string& password = "")
        : path(folder.file(tableName)) {
        // The password step comes between building and opening, so the rows appended below already
        // go through a handler that was given the password.
        buildTable(BuilderKind::DBaseIII, path, fields);
        if (!password.empty()) encipherTable(path, password);
        table = std::make_unique<DZO_dBHandler>(path, password, true, true);
        appendRows(*table, {"NAME", "N"}, rows);
    }

    // Builds the NDX file through the model, then opens it into the next free place.
    DZobjIndexTag* index(const std::string& name, const std::string& key) {
        {
            // The inner block ends this object's life before the same file is opened again below,
            // so the tag handed out comes from a file read back from disk, not from the one that
            // created it.
            DZobjNDXFile created(table.get(), name, true, false, true, true);
            EXPECT_TRUE(created.AddTag(name, key, "", true, false));
        }
        auto file = std::make_unique<DZobjNDXFile>(table.get(), name, true, true, false, false);
        EXPECT_TRUE(file->Opened);
        file->SetLockProtocol(table->LockProtocol);
        // The pointer is taken before the move and stays good after it: moving the unique_ptr
        // changes the owner, not the file object that the tag belongs to.
        DZobjIndexTag* tag = file->TagAt(0);
        // Places fill from the front, so a test's first call lands in IndexFiles[0] and its second
        // in IndexFiles[1]; several tests count on that. A free place must be left to take the
        // file.
        for (auto& place : table->IndexFiles) {
            if (!place) {
                place = std::move(file);
                break;
            }
        }
        return tag;
    }
    // Puts the handler in the tag's order (none: physical order), keeping its record.
    void order(DZobjIndexTag* tag) {
        // The range goes first, so limits set under one tag do not carry over to the next order.
        // Read-ahead is asked for in physical order only, and the tag is then placed on the record
        // the handler already holds.
        table->ClearRange();
        table->SetReadAhead(tag == nullptr);
        table->MasterTag = tag;
        if (tag != nullptr) tag->Reload(reload_mode::currentRecord);
    }
    // Record numbers from the first (last) record to the end.
    std::vector<std::int32_t> records(bool backwards = false) {
        // The flags are tested before each push. A move past an end leaves CurrentRecNo on the
        // last record reached, so pushing first would list that record twice. Both flags are
        // needed: a backwards walk ends with AtBOF, a forward one with AtEOF.
        std::vector<std::int32_t> seen;
        table->ReadRecord(backwards ? positioning::last : positioning::first);
        while (!table->AtEOF && !table->AtBOF) {
            seen.push_back(table->CurrentRecNo);
            table->ReadRecord(backwards ? positioning::prior : positioning::next);
        }
        return seen;
    }
    std::string name() { return table->DisplayTextByName("NAME"); }
    // Reads the record before changing one field, so the other fields are written back with their
    // stored values. The handler is left on the given record.
    void rewrite(std::int32_t record, const std::string& field, const std::string& text) {
        table->ReadRecord(record);
        table->PutTextByName(field, text);
        table->WriteRecord(record);
    }

    TemporaryFolder folder;
    std::string path;
    std::unique_ptr<DZO_dBHandler> table;
};

using Records = std::vector<std::int32_t>;

}  // namespace

// Record 3, SMITH, is deleted and hidden. Stepping from 2 must pass it in both directions, and in
// name order, where it is the last key, it must drop off the end.
TEST(OpenTableHandler, PositioningSkipsHiddenDeletedRecordsInEitherOrder) {
    Handler h;
    DZobjIndexTag* byName = h.index("NAME", "NAME");
    h.table->ReadRecord(3);
    h.table->DeleteRecord();
    h.table->DeletedVisible = false;

    h.table->ReadRecord(2);
    h.table->ReadRecord(positioning::next);
    EXPECT_EQ(h.table->CurrentRecNo, 4);
    h.table->ReadRecord(positioning::prior);
    EXPECT_EQ(h.table->CurrentRecNo, 2);
    EXPECT_EQ(h.records(), (Records{1, 2, 4, 5}));
    EXPECT_EQ(h.records(true), (Records{5, 4, 2, 1}));

    h.order(byName);
    EXPECT_EQ(h.records(), (Records{2, 4, 5, 1}));
    EXPECT_EQ(h.records(true), (Records{1, 5, 4, 2}));
    // A record asked for by number is shown even when hidden, and the tag moves on from it.
    h.table->ReadRecord(3);
    // SMITH has the highest key, so the step back from it gives DAVIS, the highest key still
    // shown.
    EXPECT_EQ(h.name(), "SMITH");
    h.table->ReadRecord(positioning::prior);
    EXPECT_EQ(h.name(), "DAVIS");

    // Only the flag changes here, yet record 3 returns at the end of the name order: hiding leaves
    // its key in the index.
    h.table->DeletedVisible = true;
    EXPECT_EQ(h.records(), (Records{2, 4, 5, 1, 3}));
}

// Every case has record 3 deleted and varies the order, its visibility, the start and the count.
// Only shown records count as steps, and a skip that runs out stays on the last one reached and
// raises the flag for that end.
TEST(OpenTableHandler, SkipMovesOverVisibleRecordsAndStopsAtTheEnds) {
    struct Case {
        const char* what;
        bool byName;
        bool deletedVisible;
        std::int32_t from, count, landed;
        bool atEof, atBof;
    };
    // Worked examples: from 1 by 2 with record 3 hidden goes 1, 2, 4, and with it shown 1, 2, 3.
    // By name the order is 2, 4, 5, 1, 3, so from 4 by 2 goes 4, 5, 1.
    const std::vector<Case> cases = {
        {"hidden deleted record", false, false, 1, 2, 4, false, false},
        {"visible deleted record", false, true, 1, 2, 3, false, false},
        {"past the end", false, true, 1, 10, 5, true, false},
        {"before the start", false, true, 4, -10, 1, false, true},
        {"again", false, false, 4, 0, 4, false, false},
        {"tag order", true, true, 2, 2, 5, false, false},
        {"tag order past the end", true, true, 2, 10, 3, true, false},
        {"tag order before the start", true, true, 5, -10, 2, false, true},
        {"tag order, hidden deleted record", true, false, 4, 2, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new table for each case keeps the deletion, flags and position of one from reaching
        // the next.
        Handler h;
        DZobjIndexTag* byName = h.index("NAME", "NAME");
        h.table->ReadRecord(3);
        h.table->DeleteRecord();
        h.table->DeletedVisible = c.deletedVisible;
        h.order(c.byName ? byName : nullptr);
        h.table->ReadRecord(c.from);
        h.table->Skip(c.count);
        EXPECT_EQ(h.table->CurrentRecNo, c.landed);
        EXPECT_EQ(h.table->AtEOF, c.atEof);
        EXPECT_EQ(h.table->AtBOF, c.atBof);
        // Record numbers start at 1 and rows at 0, hence the minus one. The check shows that the
        // landed record's data is loaded too, even when the skip ran past an end.
        EXPECT_EQ(h.name(), people[static_cast<std::size_t>(c.landed - 1)][0]);
    }
}

// The table has five records. Number 9 is well past the end and 6 is the first one past it, tried
// in physical and then in tag order. Reading 2 first shows that ADAMS does not linger in the
// record image.
TEST(OpenTableHandler, ARecordNumberBeyondTheTableGivesABlankImage) {
    Handler h;
    h.table->ReadRecord(2);
    h.table->ReadRecord(9);
    EXPECT_EQ(h.name(), "");
    EXPECT_TRUE(h.table->AtEOF);
    h.order(h.index("NAME", "NAME"));
    h.table->ReadRecord(6);
    EXPECT_EQ(h.name(), "");
    EXPECT_TRUE(h.table->AtEOF);
}

// The name order is ADAMS 2, BROWN 4, CLARK 5, DAVIS 1, SMITH 3. Without ExactMatch a leading part
// such as SM is enough; with SoftSeek a miss lands on the next higher key that is shown, but still
// reports not found.
TEST(OpenTableHandler, SeekFollowsExactMatchSoftSeekAndWhatIsShown) {
    struct Case {
        const char* key;
        bool exactMatch, softSeek;
        std::int32_t hidden;  // a record deleted and hidden, 0 for none
        bool found;
        std::int32_t landed;  // 0: at the end
    };
    // ZZ lies above every key, so even a soft seek has nowhere to land. A hidden BROWN counts as a
    // miss, and the soft seek then moves on to CLARK, record 5.
    const std::vector<Case> cases = {
        {"SMITH", true, false, 0, true, 3},
        {"SM", false, false, 0, true, 3},
        {"SM", true, false, 0, false, 0},
        {"C", true, true, 0, false, 5},
        {"C", true, false, 0, false, 0},
        {"ZZ", true, true, 0, false, 0},
        {"BROWN", true, false, 4, false, 0},
        {"BROWN", true, true, 4, false, 5},
        // The next key's record is hidden: a soft seek goes on to the one after it.
        {"C", true, true, 5, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.exactMatch ? " exact" : "") + (c.softSeek ? " soft" : ""));
        Handler h;
        h.order(h.index("NAME", "NAME"));
        if (c.hidden != 0) {
            h.table->ReadRecord(c.hidden);
            h.table->DeleteRecord();
            h.table->DeletedVisible = false;
        }
        h.table->ExactMatch = c.exactMatch;
        h.table->SoftSeek = c.softSeek;
        EXPECT_EQ(h.table->Seek(c.key), c.found);
        EXPECT_EQ(h.table->Found, c.found);
        EXPECT_EQ(h.table->AtEOF, c.landed == 0);
        // At the end the handler stands on the last record of the order.
        EXPECT_EQ(h.table->CurrentRecNo, c.landed == 0 ? 3 : c.landed);
    }
}

// With no tag the miss leaves the handler at the end of the physical order, record 5. An index
// without keys must give a plain miss as well.
TEST(OpenTableHandler, SeekWithoutATagOrRecordsFindsNothing) {
    Handler h;
    EXPECT_FALSE(h.table->Seek("SMITH"));
    EXPECT_TRUE(h.table->AtEOF);
    EXPECT_EQ(h.table->CurrentRecNo, 5);

    Handler empty(std::vector<std::vector<std::string>>{});
    empty.order(empty.index("NAME", "NAME"));
    EXPECT_FALSE(empty.table->Seek("SMITH"));
}

// The result is a record number, 0 when the key is missing and -1 when no open tag has the name.
// Tag names match in either letter case.
TEST(OpenTableHandler, FindInTagLooksUpWithoutMoving) {
    Handler h;
    DZobjIndexTag* byName = h.index("NAME", "NAME");
    h.index("N", "N");
    h.order(byName);
    h.table->ReadRecord(4);
    h.table->ExactMatch = false;

    EXPECT_EQ(h.table->FindInTag("n", "30"), 3);
    EXPECT_EQ(h.table->FindInTag("NAME", "CLARK"), 5);
    EXPECT_EQ(h.table->FindInTag("NAME", "CL"), 0);  // always exact
    EXPECT_EQ(h.table->FindInTag("NONE", "CLARK"), -1);

    // ExactMatch was off before the calls and must be off again, though the lookups compared
    // exactly.
    EXPECT_FALSE(h.table->ExactMatch);
    EXPECT_EQ(h.table->CurrentRecNo, 4);
    EXPECT_EQ(h.table->MasterTag, byName);
    // The lookup of CLARK used the master tag itself. Had it left the tag there, the next record
    // would be DAVIS; getting CLARK shows that the tag is back on BROWN.
    h.table->ReadRecord(positioning::next);
    EXPECT_EQ(h.name(), "CLARK");
}

// By name the rows run ALLEN 2, BAKER 1, BELL 5, BROWN 3, CARTER 4. The limits B to B keep the
// three keys that begin with B, and setting them moves to the first of these.
TEST(OpenTableHandler, RangeLimitsTheOrder) {
    Handler h({{"BAKER", "1"}, {"ALLEN", "2"}, {"BROWN", "3"}, {"CARTER", "4"}, {"BELL", "5"}});
    h.table->SetRange("B", "B", true, true, true);  // nothing without a master tag
    EXPECT_EQ(h.records(), (Records{1, 2, 3, 4, 5}));

    h.order(h.index("NAME", "NAME"));
    h.table->SetRange("B", "B", true, true, true);
    EXPECT_EQ(h.table->CurrentRecNo, 1);
    EXPECT_EQ(h.records(), (Records{1, 5, 3}));
    EXPECT_EQ(h.records(true), (Records{3, 5, 1}));
    // The skip must stop at BROWN, the last key inside the limits, and not go on to CARTER.
    h.table->Skip(10);
    EXPECT_EQ(h.name(), "BROWN");
    EXPECT_TRUE(h.table->AtEOF);

    // No key begins with X. An empty range shows a blank record instead of the one read before,
    // and a walk over it yields nothing.
    h.table->SetRange("X", "X", true, true, true);
    EXPECT_TRUE(h.table->AtBOF);
    EXPECT_EQ(h.name(), "");
    EXPECT_TRUE(h.records().empty());

    h.table->ClearRange();
    EXPECT_EQ(h.records(), (Records{2, 1, 5, 3, 4}));
}

// N is 10 to 50, so the condition keeps records 3, 4 and 5. The same bitmap serves both orders
// because its bits stand for record numbers, not for places in an order.
TEST(OpenTableHandler, FilterSelectsRecordsInEitherOrder) {
    Handler h;
    DZobjIndexTag* byName = h.index("NAME", "NAME");
    h.table->SwitchFilter(true);
    h.table->SetFilter("N >= 30", false, true);
    EXPECT_TRUE(h.table->FilterBitsActive);
    EXPECT_EQ(h.records(), (Records{3, 4, 5}));
    EXPECT_EQ(h.records(true), (Records{5, 4, 3}));
    // Record 1 fails the filter but can still be read by number. The skip from it passes record 2,
    // which also fails, and counts record 3 as its one step.
    h.table->ReadRecord(1);
    h.table->Skip(1);
    EXPECT_EQ(h.table->CurrentRecNo, 3);

    h.order(byName);
    EXPECT_EQ(h.records(), (Records{4, 5, 3}));
    EXPECT_EQ(h.records(true), (Records{3, 5, 4}));

    h.table->SwitchFilter(false);
    EXPECT_EQ(h.records(), (Records{2, 4, 5, 1, 3}));

    h.table->SwitchFilter(true);
    // No row has N above 100. In physical order an empty result raises both end flags at once.
    h.table->SetFilter("N > 100", false, true);
    h.order(nullptr);
    h.table->ReadRecord(positioning::first);
    EXPECT_TRUE(h.table->AtBOF);
    EXPECT_TRUE(h.table->AtEOF);
    h.order(byName);
    h.table->ReadRecord(positioning::first);
    EXPECT_TRUE(h.table->AtEOF);
}

// Record 4 drops from 40 to 5 and leaves the selection; EVANS with 60 joins as record 6, while FOX
// with 1 stays out.
TEST(OpenTableHandler, FilterFollowsThisHandlersWritesAndOthersAfterARebuild) {
    Handler h;
    h.table->SwitchFilter(true);
    h.table->SetFilter("N >= 30", false, true);
    h.rewrite(4, "N", "5");
    appendRows(*h.table, {"NAME", "N"}, {{"EVANS", "60"}, {"FOX", "1"}});
    EXPECT_EQ(h.records(), (Records{3, 5, 6}));

    // A second handler on the same file raises record 1 from 10 to 99. The first one's bitmap does
    // not notice, so record 1 stays hidden until RebuildFilter evaluates the table again.
    DZO_dBHandler other(h.path, "", true, true);
    other.ReadRecord(1);
    other.PutTextByName("N", "99");
    other.WriteRecord(1);
    EXPECT_EQ(h.records(), (Records{3, 5, 6}));
    h.table->RebuildFilter();
    EXPECT_EQ(h.records(), (Records{1, 3, 5, 6}));
}

// Inside the range only ADAMS 2 and BROWN 4 can show. Once it is cleared, 5 and 3 appear too, so
// their bits were set although they lay outside; record 1 with N at 10 stays out.
TEST(OpenTableHandler, FilterMarksRecordsOutsideTheRangeItWasSetUnder) {
    Handler h;
    h.order(h.index("NAME", "NAME"));
    h.table->SetRange("A", "B", true, true, true);
    h.table->SwitchFilter(true);
    h.table->SetFilter("N >= 20", false, true);
    EXPECT_EQ(h.records(), (Records{2, 4}));
    h.table->ClearRange();
    EXPECT_EQ(h.records(), (Records{2, 4, 5, 3}));
}

// A refused expression is kept in FilterText but leaves the bitmap off, so all five records stay
// visible.
TEST(OpenTableHandler, FilterExpressionMustBeBoolean) {
    const std::string refused = "Filter expression must return boolean result";
    Handler h;
    h.table->SwitchFilter(true);
    EXPECT_EQ(errorOf([&] { h.table->SetFilter("N + 1", false, true); }), refused);
    EXPECT_EQ(h.table->FilterText, "N + 1");
    EXPECT_FALSE(h.table->FilterBitsActive);
    // Given again, the text is refused again rather than hiding every record.
    EXPECT_EQ(errorOf([&] { h.table->SetFilter("N + 1", false, true); }), refused);
    EXPECT_FALSE(h.table->FilterBitsActive);
    EXPECT_EQ(h.records().size(), 5u);

    h.table->SetFilter("N > 30", false, true);
    EXPECT_EQ(h.records(), (Records{4, 5}));
    // A refusal must also switch off the working filter that was there before, or the records
    // would still be picked by N > 30.
    EXPECT_EQ(errorOf([&] { h.table->SetFilter("", false, true); }), refused);
    EXPECT_FALSE(h.table->FilterBitsActive);
    EXPECT_EQ(h.records().size(), 5u);

    Handler fresh;
    fresh.table->SwitchFilter(true);
    // The call refused above after N > 30 raises no error on a handler that has had no filter, and
    // it leaves the bitmap off as well.
    EXPECT_EQ(errorOf([&] { fresh.table->SetFilter("", false, true); }), "(none)");
    EXPECT_FALSE(fresh.table->FilterBitsActive);
    EXPECT_EQ(fresh.records().size(), 5u);
}

// Fields of 95 and 4 bytes plus the deletion flag make records of 100 bytes. The buffer size of
// 32700 is then exactly 327 records, so a walk over 700 has to refill it on the way. Both rounds
// do the same, without and with a password.
TEST(OpenTableHandler, ReadAheadServesWholeRecordsAndKeepsUpWithWrites) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i <= 700; ++i) rows.push_back({"R" + std::to_string(i), std::to_string(i)});
    for (const std::string password : {"", "Secret"}) {
        SCOPED_TRACE(password);
        Handler h(rows, "T.DBF", {"NAME;C;95;0", "N;N;4;0"}, password);
        ASSERT_EQ(h.table->RecordLength, 100);
        h.table->SetReadAhead(true);
        EXPECT_EQ(h.table->ReadAheadSize, 32700);

        std::int32_t count = 0;
        // The checks are gathered in one flag, so a fault shows as one failure and not as up to
        // 700.
        bool inOrder = true;
        for (h.table->ReadRecord(positioning::first); !h.table->AtEOF; h.table->ReadRecord(positioning::next)) {
            ++count;
            inOrder = inOrder && h.table->CurrentRecNo == count && h.table->NumberGetByName("N") == count &&
                      h.name() == "R" + std::to_string(count);
        }
        EXPECT_EQ(count, 700);
        EXPECT_TRUE(inOrder);

        // Reading record 2 first gets the buffer filled around it, so the last read shows whether
        // a write to its neighbour also reaches the buffered copy.
        h.table->ReadRecord(2);
        h.rewrite(3, "NAME", "CHANGED");
        h.table->ReadRecord(3);
        EXPECT_EQ(h.name(), "CHANGED");

        // Never more than asked for.
        char few[4] = {};
        // The offset is the start of record 2: the header plus one record of 100 bytes. The three
        // bytes are its blank deletion flag and the first two letters of the name. They are
        // compared only without a password, as otherwise the stored bytes differ.
        EXPECT_EQ(h.table->ReadAt(h.table->HeaderLength + 100, few, 3), 3);
        if (password.empty()) {
            EXPECT_EQ(std::string(few, 3), " R2");
        }

        // Forbidding read-ahead turns it off, empties the buffer and outranks later requests:
        // SetReadAhead(true) then has no effect.
        h.table->AllowReadAhead(false);
        EXPECT_FALSE(h.table->ReadAheadOn);
        h.table->SetReadAhead(true);
        EXPECT_FALSE(h.table->ReadAheadOn);
        EXPECT_TRUE(h.table->ReadAheadBuffer.empty());
    }
}

TEST(OpenTableHandler, WholeTableWalksReadTheTableAnewThroughAReadAheadAlreadyOn) {
    // Another user rewrites a record that the buffer still holds.
    Handler h;
    h.table->SwitchFilter(true);
    h.table->SetFilter("N >= 30", false, true);
    h.table->SetReadAhead(true);
    // This read fills the buffer before the other handler writes, so the buffer holds the old
    // ADAMS with 20.
    h.table->ReadRecord(1);
    DZO_dBHandler other(h.path, "", true, true);
    other.ReadRecord(2);
    other.PutTextByName("NAME", "ZORN");
    other.PutTextByName("N", "99");
    other.WriteRecord(2);

    // A rebuild from the stale buffer would see 20 and leave record 2 out; the fresh value 99
    // brings it in.
    h.table->RebuildFilter();
    EXPECT_EQ(h.records(), (Records{2, 3, 4, 5}));
    h.table->SwitchFilter(false);
    ASSERT_EQ(h.table->CreateIndex("NAME", "", "NAME", "", 1, 0), 0);
    ASSERT_EQ(h.table->OpenIndexList("NAME", "NAME"), 0);
    // ZORN sorts behind all other names, so the last entry tells whether the new index was built
    // from the rewritten record.
    EXPECT_EQ(walk(*h.table->MasterTag).back(), (Entry{"ZORN", 2}));
}

TEST(OpenTableHandler, OrdersSearchesAndKeepsUpAnotherSoftwaresIndex) {
    TemporaryFolder folder;
    const std::string tablePath = copyFixture(folder, "from-perl-xbase/ndx-num.dbf");
    const std::string indexPath = copyFixture(folder, "from-perl-xbase/ndx-num.ndx");
    for (const std::string& path : {tablePath, indexPath}) {
        // Adds the owner's write permission and keeps the others, since both files are opened for
        // changes further down.
        std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    }
    DZO_dBHandler table(tablePath, "", true, true);
    table.IndexFiles[0] = std::make_unique<DZobjNDXFile>(&table, indexPath, true, true, false, false);
    ASSERT_TRUE(table.IndexFiles[0]->Opened);
    table.MasterTag = table.IndexFiles[0]->TagAt(0);
    table.MasterTag->Reload(reload_mode::firstKey);

    const auto tagOrder = [&](const std::vector<Entry>& entries) {
        Records order;
        for (const Entry& e : entries) order.push_back(e.record);
        return order;
    };
    const auto handlerOrder = [&] {
        Records order;
        for (table.ReadRecord(positioning::first); !table.AtEOF; table.ReadRecord(positioning::next)) {
            order.push_back(table.CurrentRecNo);
        }
        return order;
    };
    // The expected order comes from a separate reader of the index file, so the handler is not
    // checked against its own index code.
    const std::vector<Entry> perl = perlEntries(indexPath, "num");
    ASSERT_EQ(perl.size(), 594u);
    EXPECT_EQ(handlerOrder(), tagOrder(perl));

    table.ExactMatch = true;
    EXPECT_TRUE(table.Seek("1005"));
    EXPECT_EQ(table.CurrentRecNo, 5);
    EXPECT_EQ(table.NumberGet(1), 1005);

    table.SetRange("1003", "1004", true, false, false);
    std::vector<Entry> inRange;
    // The expected entries are picked from the full list in its order, so records with equal keys
    // must also come out in the order the index file has them.
    for (const Entry& e : perl) {
        if (e.key == "1003" || e.key == "1004") inRange.push_back(e);
    }
    EXPECT_EQ(handlerOrder(), tagOrder(inRange));
    table.ClearRange();

    table.BlankRecord();
    table.NumberPut(1, 1002);
    table.AppendRecord();
    table.MasterTag->Reload(reload_mode::firstKey);  // writes the changed pages for the other reader
    const std::vector<Entry> after = perlEntries(indexPath, "num");
    ASSERT_EQ(after.size(), 595u);
    EXPECT_EQ(handlerOrder(), tagOrder(after));
    // Counting from 0, the six older 1002 keys fill places 6 to 11, so the new one at 12 shows
    // that a duplicate goes behind its equals.
    EXPECT_EQ(after[12], (Entry{"1002", 595}));  // behind the six equal keys before it
}

// Only NAME is the master tag, yet N must follow every write too. Each changed record must lose
// its old key as well as gain the new one.
TEST(OpenTableHandler, WritesKeepEveryOpenIndexCurrent) {
    Handler h;
    DZobjIndexTag* byName = h.index("NAME", "NAME");
    DZobjIndexTag* byNumber = h.index("N", "N");
    h.order(byName);
    appendRows(*h.table, {"NAME", "N"}, {{"AARON", "5"}});
    EXPECT_TRUE(h.table->AtEOF);  // after an append under a master tag
    h.rewrite(3, "NAME", "BAKER");
    h.rewrite(1, "N", "45");
    // The separate reader below sees only what is on disk, so changed index pages have to be
    // written out first.
    h.table->FlushFile();

    const std::vector<Entry> names = {{"AARON", 6}, {"ADAMS", 2}, {"BAKER", 3},
                                      {"BROWN", 4}, {"CLARK", 5}, {"DAVIS", 1}};
    // Numeric order puts 5 first; compared as text it would come after 45. The key 10 of record 1
    // is gone, replaced by 45.
    const std::vector<Entry> numbers = {{"5", 6}, {"20", 2}, {"30", 3}, {"40", 4}, {"45", 1}, {"50", 5}};
    EXPECT_EQ(walk(*byName), names);
    EXPECT_EQ(walk(*byNumber), numbers);
    EXPECT_EQ(perlEntries(h.folder.file("NAME.NDX"), "char"), names);
    EXPECT_EQ(perlEntries(h.folder.file("N.NDX"), "num"), numbers);
    EXPECT_EQ(h.records(), (Records{6, 2, 3, 4, 5, 1}));
}

namespace {

// Notes which locks the index files hold while each record is written.
class WatchedHandler : public DZO_dBHandler {
public:
    using DZO_dBHandler::DZO_dBHandler;
    // Takes its sample at beforeWrite, when the index locks must already be held, then leaves the
    // result to the base class. Each write adds one entry per watched file, in the order of the
    // list.
    bool RecordEvent(std::uint8_t event, std::int32_t value) override {
        if (event == record_event::beforeWrite) {
            for (const std::string& path : watched) seen.push_back(locksSeen(path));
        }
        return DZO_dBHandler::RecordEvent(event, value);
    }
    std::vector<std::string> watched;
    std::vector<std::vector<SeenLock>> seen;
};

}  // namespace

TEST(OpenTableHandler, IndexFilesAreLockedAroundEachWriteOnly) {
    Handler h;
    auto watched = std::make_unique<WatchedHandler>(h.path, "", true, true);
    // h.table has the base type, so this reference is the way to watched and seen. It stays valid
    // after the move below, which passes on ownership of the same object.
    WatchedHandler& table = *watched;
    h.table = std::move(watched);
    h.index("NAME", "NAME");
    h.index("N", "N");
    table.watched = {h.folder.file("NAME.NDX"), h.folder.file("N.NDX")};
    h.order(table.IndexFiles[0]->TagAt(0));

    appendRows(table, {"NAME", "N"}, {{"EVANS", "60"}});
    h.rewrite(2, "N", "21");
    const std::vector<SeenLock> held = {{0x7FFFFFFD, 0x7FFFFFFD}};
    // Two writes times two index files give four samples. The second write changes only N, yet
    // NAME is locked for it too.
    EXPECT_EQ(table.seen, (std::vector<std::vector<SeenLock>>{held, held, held, held}));
    EXPECT_TRUE(locksSeen(table.watched[0]).empty());
    EXPECT_TRUE(locksSeen(table.watched[1]).empty());

    // Under ClipLock searches lock the indexes too; nothing stays held after them.
    table.SetLockProtocol(static_cast<std::uint8_t>(TdzLokProtocol::ClipLock));
    // EVANS was appended above and 21 was put into record 2, so both searches succeed and go
    // through their locks.
    EXPECT_TRUE(table.Seek("EVANS"));
    EXPECT_EQ(table.FindInTag("N", "21"), 2);
    EXPECT_TRUE(locksSeen(table.watched[0]).empty());
    EXPECT_TRUE(locksSeen(table.watched[1]).empty());
}

TEST(OpenTableHandler, AWriteThatCannotLockEveryIndexWritesNothingAndHoldsNoLock) {
    Handler h;
    h.index("NAME", "NAME");
    h.index("N", "N");
    const std::string second = h.table->IndexFiles[1]->Disk->FileName;
    // Another holder takes the byte that index writes lock, but in the second file only. The
    // handler thus gets its lock on NAME.NDX first and has to give it back when N.NDX fails.
    const LockHolder other(second, 0x7FFFFFFD, 1);
    const std::string message = errorOf([&] { appendRows(*h.table, {"NAME", "N"}, {{"EVANS", "60"}}); });
    EXPECT_EQ(message, "Error 33 in Lock of " + second);
    // The locks come before the record is written, so a failure leaves the table at its five
    // records.
    EXPECT_EQ(h.table->RecordCount, 5);
    EXPECT_EQ(h.table->IndexFiles[0]->Disk->LockCount, 0);
    EXPECT_TRUE(locksSeen(h.folder.file("NAME.NDX")).empty());
}

// REACT.NDX shares the table's base name and becomes OLD.NDX; N.NDX has a name of its own and
// stays.
TEST(OpenTableHandler, RenameTakesAlongTheIndexesNamedAfterTheTable) {
    Handler h(people, "REACT.DBF");
    h.index("REACT", "NAME");
    DZobjIndexTag* byNumber = h.index("N", "N");
    h.order(byNumber);
    ASSERT_TRUE(h.table->RenameFile(h.folder.file("OLD.DBF")));
    EXPECT_TRUE(std::filesystem::exists(h.folder.file("OLD.DBF")));
    EXPECT_TRUE(std::filesystem::exists(h.folder.file("OLD.NDX")));
    EXPECT_FALSE(std::filesystem::exists(h.folder.file("REACT.NDX")));
    EXPECT_TRUE(std::filesystem::exists(h.folder.file("N.NDX")));
    EXPECT_EQ(h.table->IndexFiles[0]->IndexName, "OLD.NDX");

    // Both indexes must still be open and kept up after the rename. The new record 6 has the
    // lowest name and the lowest number, so it must come first in each.
    appendRows(*h.table, {"NAME", "N"}, {{"AARON", "1"}});
    EXPECT_EQ(perlEntries(h.folder.file("OLD.NDX"), "char").front(), (Entry{"AARON", 6}));
    EXPECT_EQ(walk(*byNumber).front(), (Entry{"1", 6}));
}

// Opening an NDX file is what turns the record lock form on. The protocol is changed after both
// files are open, so it has to be passed on to each of them.
TEST(OpenTableHandler, LockProtocolAndRecordLockFormReachTheIndexFiles) {
    Handler h;
    EXPECT_FALSE(h.table->RecnoLockForm());
    h.index("NAME", "NAME");
    EXPECT_TRUE(h.table->RecnoLockForm());
    h.index("N", "N");
    h.table->SetLockProtocol(static_cast<std::uint8_t>(TdzLokProtocol::DB4Lock));
    for (std::size_t place : {0u, 1u}) {
        EXPECT_EQ(h.table->IndexFiles[place]->LockProtocol, static_cast<std::uint8_t>(TdzLokProtocol::DB4Lock));
    }
}

TEST(OpenTableHandler, ACancelledEditLeavesTheReplacedMemoInPlace) {
    TemporaryFolder folder;
    const std::string path = folder.file("MEMO.DBF");
    buildTable(BuilderKind::DBaseIV, path, {"NAME;C;10;0", "RES;M;10;0"});
    DZO_dBHandler table(path, "", true, false);
    const auto writeMemo = [&](char fill) {
        const std::vector<std::uint8_t> data(700, static_cast<std::uint8_t>(fill));
        std::int32_t size = static_cast<std::int32_t>(data.size());
        table.MemoWrite(2, data.data(), size);
    };
    const auto memo = [&] {
        std::vector<std::uint8_t> buffer(2000);
        // The size goes in as the room in the buffer and comes back as the length of the memo,
        // which then cuts the text.
        std::int32_t size = static_cast<std::int32_t>(buffer.size());
        table.MemoRead(2, buffer.data(), size);
        return std::string(buffer.begin(), buffer.begin() + size);
    };
    table.BlankRecord();
    writeMemo('A');
    table.AppendRecord();
    // The memo field of the record holds a reference to the memo's blocks, not its text, so
    // comparing this string shows whether the record points elsewhere.
    const std::string stored = table.StringGet(2);

    // The edit rewrites the memo elsewhere, then is given up.
    table.ReadRecord(1);
    writeMemo('B');
    // The rest proves something only if the second memo really went to other blocks, so the test
    // stops here otherwise.
    ASSERT_NE(table.StringGet(2), stored);
    table.CancelEdit();
    EXPECT_EQ(table.StringGet(2), stored);

    // Later writes must not free, and so reuse, the blocks record 1 still points at.
    for (char fill : {'C', 'D'}) {
        table.BlankRecord();
        writeMemo(fill);
        table.AppendRecord();
    }
    table.ReadRecord(1);
    // Had the cancelled edit given up the first memo's blocks, one of the two later memos could
    // have overwritten them, and C or D would be read here.
    EXPECT_EQ(memo(), std::string(700, 'A'));
}
