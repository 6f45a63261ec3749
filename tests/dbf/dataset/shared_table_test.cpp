// Programs sharing one table and its indexes, each a process of its own: writers taking turns lose
// no key, every opener finds every key at once, and edits, deletes and appends of one program reach
// the others under the lock protocol; several writers and a reader at once leave every record, memo
// and index entry once, as the engine and Perl XBase read them, also while another program tries to
// rebuild the indexes and pack the table under them, which is refused.
#include "dbf/dataset/dozidor_data_set.h"
#include "dbf/handler/open_table_handler.h"
#include "tests/dbf/dataset/data_set_test_support.h"
#include "tests/dbf/index/index_test_support.h"
#include "tests/dbf/table/table_dump.h"
#include "tests/support/forked_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace data_set_test;
using table_test::BuilderKind;
using table_test::errorOf;
using testing_support::ForkedProcess;

namespace {

// Names spread over the whole key range, so that writers insert all over the tree.
std::string spreadName(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%06d", (n * 7919) % 100003);
    return text;
}

// A dBASE IV table of names with one index file whose tag NAMES orders them.
struct SharedNames {
    explicit SharedNames(const std::string& extension) : indexFile("names" + extension) {
        auto table = folder.openNew(BuilderKind::DBaseIV, "shared.dbf", {"Name;C;12;0"});
        table->CreateIndex(indexFile, "NAMES", "NAME", "", 1, 0);
    }
    std::unique_ptr<TDozidorDataSet> open(bool exclusive = false) const {
        auto dataSet = folder.dataSet("shared.dbf");
        dataSet->Exclusive = exclusive;
        dataSet->SetIndexFiles({indexFile});
        dataSet->SetIndexName("NAMES");
        dataSet->Open();
        return dataSet;
    }
    // The names from the data set's record on to the end.
    static std::vector<std::string> namesOnward(TDozidorDataSet& dataSet) {
        std::vector<std::string> names;
        for (; !dataSet.Eof(); dataSet.Next()) names.push_back(dataSet.FieldByName("Name").AsString());
        return names;
    }

    DataSetFolder folder;
    std::string indexFile;
};

// Appends the names it is told to, one per 'a', until told anything else.
std::unique_ptr<ForkedProcess> appender(const SharedNames& shared, int writer) {
    return std::make_unique<ForkedProcess>([&shared, writer](ForkedProcess& self) {
        auto dataSet = shared.open();
        for (int turn = 0; self.receive() == 'a'; ++turn) {
            dataSet->AppendRecord({spreadName(2 * turn + writer)});
            self.send();
        }
    });
}

class SharedIndexFile : public testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(SharedIndexFile, WritersTakingTurnsLoseNoKeyAndOthersSeeEachAtOnce) {
    SharedNames shared(GetParam());
    constexpr int turns = 150;
    std::vector<std::string> expected;
    {
        auto first = shared.open();
        // Before every spread name, so that a reader standing on the first record sees them all.
        for (const std::string name : {"!1", "!2", "!3", "!4", "!5"}) {
            first->AppendRecord({name});
            expected.push_back(name);
        }
    }
    for (int n = 0; n < 2 * turns; ++n) expected.push_back(spreadName(n));
    std::sort(expected.begin(), expected.end());

    // Forked before this process opens anything, so that no process shares another's open files.
    std::vector<std::unique_ptr<ForkedProcess>> writers;
    for (int writer = 0; writer < 2; ++writer) writers.push_back(appender(shared, writer));
    // A reader that holds its chain from before the writers began.
    auto reader = shared.open();
    reader->First();
    for (int turn = 0; turn < turns; ++turn) {
        for (auto& writer : writers) {
            writer->send('a');
            ASSERT_EQ(writer->receive(), '.');
        }
    }
    // The writers are still open: what they wrote must be in the file already.
    auto third = shared.open();
    int missing = 0;
    for (const std::string& name : expected) missing += third->Handler()->FindInTag("NAMES", name) > 0 ? 0 : 1;
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(SharedNames::namesOnward(*reader), expected);
    for (auto& writer : writers) {
        writer->send('q');
        EXPECT_EQ(writer->wait(), 0);
    }

    auto after = shared.open();
    EXPECT_EQ(after->RecordCount(), int(expected.size()));
    after->First();
    EXPECT_EQ(SharedNames::namesOnward(*after), expected);
}

TEST_P(SharedIndexFile, OwnAppendIsFoundAtOnceSharedOrExclusive) {
    SharedNames shared(GetParam());
    for (const bool exclusive : {false, true}) {
        auto dataSet = shared.open(exclusive);
        for (int n = 0; n < 40; ++n) {
            const std::string name = spreadName(n + (exclusive ? 100 : 0));
            dataSet->AppendRecord({name});
            EXPECT_EQ(dataSet->Handler()->FindInTag("NAMES", name), dataSet->RecordCount())
                << name << (exclusive ? " exclusive" : " shared");
        }
    }
}

// Another program renames a record and leaves the table's header as it was, as other software that
// stamps no header does, or a writer in the same millisecond as the last: a reader that holds pages
// read before sees the new key at once, in a walk and in a seek.
TEST_P(SharedIndexFile, ARewriteThatLeavesTheTableHeaderAsItWasIsSeenByTheOthers) {
    SharedNames shared(GetParam());
    constexpr int records = 200;
    std::vector<std::string> names;
    for (int n = 0; n < records; ++n) names.push_back(spreadName(n));
    {
        auto first = shared.open();
        for (const std::string& name : names) first->AppendRecord({name});
    }
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    // The second name in the order lies in the leaf of the first, which a reader on it holds.
    const int renamed = static_cast<int>(std::find(names.begin(), names.end(), sorted[1]) - names.begin()) + 1;
    const std::string tablePath = shared.folder.file("SHARED.DBF");
    ForkedProcess renamer([&](ForkedProcess& self) {
        auto dataSet = shared.open();
        for (char name = self.receive(); name != 'q'; name = self.receive()) {
            std::array<char, 32> header{};
            std::ifstream(tablePath, std::ios::binary).read(header.data(), header.size());
            dataSet->SetRecNo(renamed);
            dataSet->Edit();
            dataSet->FieldByName("Name").SetAsString(std::string("~RENAMED") + name);
            dataSet->Post();
            std::fstream(tablePath, std::ios::binary | std::ios::in | std::ios::out)
                .write(header.data(), header.size());
            self.send();
        }
    });
    auto reader = shared.open();
    reader->First();
    ASSERT_EQ(reader->FieldByName("Name").AsString(), sorted[0]);
    renamer.send('1');
    ASSERT_EQ(renamer.receive(), '.');
    std::vector<std::string> expected(sorted.begin() + 2, sorted.end());
    expected.push_back("~RENAMED1");
    reader->Next();
    EXPECT_EQ(SharedNames::namesOnward(*reader), expected);

    // The walk ended in the last leaf, where the renamed key is; it is renamed again.
    DZO_dBHandler& handler = *reader->Handler();
    ASSERT_TRUE(handler.Seek("~RENAMED1"));
    renamer.send('2');
    ASSERT_EQ(renamer.receive(), '.');
    EXPECT_FALSE(handler.Seek("~RENAMED1")) << "record " << handler.CurrentRecNo;
    EXPECT_TRUE(handler.Seek("~RENAMED2"));
    EXPECT_EQ(handler.CurrentRecNo, renamed);
    renamer.send('q');
    EXPECT_EQ(renamer.wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(EachFormat, SharedIndexFile, testing::Values(".NDX", ".NTX", ".CDX", ".MDX"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param.substr(1); });

namespace {

// Whether record n of the table is marked deleted, and its name, as the file holds them now.
struct StoredRecord {
    bool deleted;
    std::string name;
    bool operator==(const StoredRecord&) const = default;
};
void PrintTo(const StoredRecord& record, std::ostream* out) {
    *out << (record.deleted ? "deleted " : "live ") << record.name;
}
StoredRecord storedRecord(const SharedNames& shared, std::int32_t n) {
    DZO_dBaseFld table(shared.folder.file("shared.dbf"), "", false, true);
    table.ReadRecord(n);
    return {table.IsDeleted(), table.DisplayTextByName("NAME")};
}

// Another user who, when told to, renames record n (deleted records visible) and posts at once,
// or, with hold, keeps the edit open until told to post. Forked while this process has nothing open.
std::unique_ptr<ForkedProcess> renamer(const SharedNames& shared, std::int32_t n, const std::string& name, bool hold) {
    return std::make_unique<ForkedProcess>([&shared, n, name, hold](ForkedProcess& self) {
        auto dataSet = shared.open();
        dataSet->SetUseDeleted(true);
        self.receive();
        dataSet->SetRecNo(n);
        dataSet->Edit();
        dataSet->FieldByName("Name").SetAsString(name);
        if (hold) {
            self.send();
            self.receive();
        }
        dataSet->Post();
        self.send();
    });
}

// Appends the names; with deleted, the last one is marked deleted.
void prepare(const SharedNames& shared, const std::vector<std::string>& names, bool deleted) {
    auto table = shared.open();
    for (const std::string& name : names) table->AppendRecord({name});
    if (deleted) table->Delete();
}

}  // namespace

TEST(SharedTable, DeleteAndRecallKeepWhatAnotherUserPostedMeanwhile) {
    for (const bool recall : {false, true}) {
        SCOPED_TRACE(recall ? "recall" : "delete");
        SharedNames shared(".NDX");
        prepare(shared, {"OLD"}, recall);
        auto other = renamer(shared, 1, "NEW", false);
        auto user = shared.open();
        user->SetUseDeleted(true);
        user->First();
        ASSERT_EQ(user->FieldByName("Name").AsString(), "OLD");
        other->send();
        ASSERT_EQ(other->receive(), '.');
        EXPECT_EQ(other->wait(), 0);
        // This user's buffer still shows OLD.
        if (recall)
            user->UndeleteRecord();
        else
            user->Delete();

        EXPECT_EQ(storedRecord(shared, 1), (StoredRecord{!recall, "NEW"}));
        EXPECT_EQ(user->Handler()->FindInTag("NAMES", "NEW"), 1);
        EXPECT_EQ(user->Handler()->FindInTag("NAMES", "OLD"), 0);
    }
}

TEST(SharedTable, DeleteAndRecallOfARecordAnotherUserEditsAreRefused) {
    for (const bool recall : {false, true}) {
        SCOPED_TRACE(recall ? "recall" : "delete");
        SharedNames shared(".NDX");
        prepare(shared, {"FIRST", "SECOND"}, recall);
        auto other = renamer(shared, 2, "EDITED", true);
        other->send();
        ASSERT_EQ(other->receive(), '.');
        auto user = shared.open();
        user->SetUseDeleted(true);
        user->SetRecNo(2);
        const auto change = [&] {
            if (recall)
                user->UndeleteRecord();
            else
                user->Delete();
        };
        EXPECT_EQ(errorOf(change), "Record is locked by another user");
        other->send();
        ASSERT_EQ(other->receive(), '.');
        EXPECT_EQ(other->wait(), 0);
        EXPECT_EQ(storedRecord(shared, 2), (StoredRecord{recall, "EDITED"}));
    }
}

TEST(SharedTable, AnEditReadsTheRecordOnlyUnderItsLock) {
    DataSetFolder folder;
    folder.openNew(BuilderKind::DBaseIV, "plain.dbf", {"Name;C;12;0"})->AppendRecord({"OLD"});
    auto user = folder.dataSet("plain.dbf");
    user->Open();
    user->First();
    const DZO_dBHandler& handler = *user->Handler();
    // Another program changes the record under its lock and holds the lock still.
    {
        std::fstream file(handler.FileName, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(handler.HeaderLength + 1);
        file.write("MID", 3);
    }
    const table_test::LockHolder other(handler.FileName, 0x40000000u + std::uint32_t(handler.HeaderLength), 1);
    EXPECT_EQ(errorOf([&] { user->Edit(); }), "Record is locked by another user");
    EXPECT_EQ(user->FieldByName("Name").AsString(), "OLD");
}

TEST(SharedTable, EditsOfTwoUsersOnOneRecordAllCount) {
    SharedNames shared(".NDX");
    {
        auto table = shared.open();
        table->AppendRecord({"COUNTER"});
    }
    constexpr int increments = 1000;
    // Each user adds 1 to the counter in the name, as often as asked; refused edits are tried again.
    const auto count = [&shared](ForkedProcess* self) {
        auto dataSet = shared.open();
        dataSet->First();
        for (int done = 0; done < increments;) {
            // Another user's write, half done, never shows this one an empty table.
            if (dataSet->IsEmpty()) throw std::runtime_error("the table looked empty");
            try {
                dataSet->Edit();
            } catch (const std::exception&) {
                continue;
            }
            const std::string name = dataSet->FieldByName("Name").AsString();
            const int value = name == "COUNTER" ? 0 : std::stoi(name);
            dataSet->FieldByName("Name").SetAsString(std::to_string(value + 1));
            dataSet->Post();
            ++done;
        }
        if (self) self->send();
    };
    ForkedProcess other([&](ForkedProcess& self) { count(&self); });
    count(nullptr);
    ASSERT_EQ(other.receive(), '.');
    EXPECT_EQ(other.wait(), 0);
    EXPECT_EQ(storedRecord(shared, 1).name, std::to_string(2 * increments));
}

TEST(SharedTable, RefreshAndLastSeeAnotherUsersAppends) {
    DataSetFolder folder;
    {
        auto table = folder.openNew(BuilderKind::DBaseIV, "plain.dbf", {"Name;C;12;0"});
        for (const std::string name : {"A", "B", "C"}) table->AppendRecord({name});
    }
    ForkedProcess other([&folder](ForkedProcess& self) {
        auto table = folder.dataSet("plain.dbf");
        table->Open();
        self.receive();
        for (const std::string name : {"D", "E", "F", "G", "H"}) table->AppendRecord({name});
    });
    auto user = folder.dataSet("plain.dbf");
    user->Open();
    ASSERT_EQ(user->RecordCount(), 3);
    other.send();
    ASSERT_EQ(other.wait(), 0);

    user->Refresh();
    EXPECT_EQ(user->RecordCount(), 8);
    user->First();
    user->Last();
    EXPECT_EQ(user->RecNo(), 8);
    EXPECT_EQ(user->FieldByName("Name").AsString(), "H");
}

namespace {

// The stress table: a dBASE IV table with a memo, a production index ordered by name and an NDX
// file ordered by writer and sequence number.
constexpr int stressWriters = 3;
constexpr auto stressTime = std::chrono::seconds(5);
constexpr int stressAppends = 2000;
// Between two appends of a writer, so that the reader walks many times while they write.
constexpr auto stressPause = std::chrono::microseconds(700);

// Every name given once: appended ones, then renamed ones, each writer in a range of its own.
std::string stressName(int writer, int sequence, bool renamed) {
    return spreadName((renamed ? 50000 : 0) + writer * stressAppends + sequence);
}

std::string stressMemo(const std::string& name) {
    return "memo of " + name + " " + std::string(static_cast<std::size_t>(std::stoi(name) % 900), 'x');
}

std::string sequenceKey(int writer, int sequence) {
    char text[16];
    std::snprintf(text, sizeof text, "W%d%5d", writer, sequence);
    return text;
}

struct StressTable {
    StressTable() {
        auto table = folder.openNew(BuilderKind::DBaseIV, "stress.dbf",
                                    {"Name;C;12;0", "Writer;C;2;0", "Seq;N;5;0", "Note;M;10;0"});
        table->CreateIndex("stress.mdx", "NAMES", "NAME", "", 1, 0);
        table->CreateIndex("bywriter.ndx", "", "WRITER+STR(SEQ,5)", "", 1, 0);
    }
    std::unique_ptr<TDozidorDataSet> open(const std::string& tag) const {
        auto dataSet = folder.dataSet("stress.dbf");
        dataSet->SetIndexFiles({"stress.mdx", "bywriter.ndx"});
        dataSet->SetIndexName(tag);
        dataSet->Open();
        return dataSet;
    }

    DataSetFolder folder;
};

void writeNote(TDozidorDataSet& dataSet, const std::string& name) {
    const std::string memo = stressMemo(name);
    std::int32_t size = static_cast<std::int32_t>(memo.size());
    dataSet.WriteMemo("Note", memo.data(), size);
}

// For the stress time, or up to its number of appends, appends records numbered from 0, each with its memo, and after
// every third renames one of its earlier records with a new memo; edits another user holds are tried again.
void stressWriter(const StressTable& stress, int writer) {
    auto dataSet = stress.open("NAMES");
    std::vector<int> records;
    const auto end = std::chrono::steady_clock::now() + stressTime;
    for (int sequence = 0; sequence < stressAppends && std::chrono::steady_clock::now() < end; ++sequence) {
        const std::string name = stressName(writer, sequence, false);
        dataSet->Append();
        dataSet->FieldByName("Name").SetAsString(name);
        dataSet->FieldByName("Writer").SetAsString("W" + std::to_string(writer));
        dataSet->FieldByName("Seq").SetAsInteger(sequence);
        writeNote(*dataSet, name);
        dataSet->Post();
        records.push_back(dataSet->RecNo());
        std::this_thread::sleep_for(stressPause);
        if (sequence % 3 != 2) continue;
        const int earlier = sequence / 2;
        for (bool editing = false; !editing;) {
            dataSet->SetRecNo(records[static_cast<std::size_t>(earlier)]);
            try {
                dataSet->Edit();
                editing = true;
            } catch (const std::exception&) {
            }
        }
        const std::string renamed = stressName(writer, earlier, true);
        dataSet->FieldByName("Name").SetAsString(renamed);
        writeNote(*dataSet, renamed);
        dataSet->Post();
    }
}

// The stress writers, each in a process of its own, waiting for a signal to start.
std::vector<std::unique_ptr<ForkedProcess>> stressWriterProcesses(const StressTable& stress) {
    std::vector<std::unique_ptr<ForkedProcess>> writers;
    for (int writer = 1; writer <= stressWriters; ++writer) {
        writers.push_back(std::make_unique<ForkedProcess>([&stress, writer](ForkedProcess& self) {
            self.receive();
            stressWriter(stress, writer);
        }));
    }
    return writers;
}

// The walk of the data set's order from the first record; throws when the names are not in strict
// order.
int orderedWalk(TDozidorDataSet& dataSet) {
    std::string last;
    int count = 0;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next(), ++count) {
        const std::string name = dataSet.FieldByName("Name").AsString();
        if (count > 0 && !(last < name)) throw std::runtime_error(name + " after " + last);
        last = name;
    }
    return count;
}

// Each writer's records numbered from 0 once each, each with the name it was given last and that
// name's memo; both index orders hold every record once, as the engine and Perl XBase read them.
void expectStressTableWhole(const StressTable& stress) {
    auto table = stress.open("BYWRITER");
    std::vector<index_test::Entry> bySequence;
    std::vector<index_test::Entry> byName;
    std::vector<int> written(stressWriters + 1, 0);
    for (table->First(); !table->Eof(); table->Next()) {
        const int writer = std::stoi(table->FieldByName("Writer").AsString().substr(1));
        const int sequence = table->FieldByName("Seq").AsInteger();
        const std::string name = table->FieldByName("Name").AsString();
        ASSERT_EQ(sequence, written[static_cast<std::size_t>(writer)]++) << "writer " << writer;
        EXPECT_TRUE(name == stressName(writer, sequence, false) || name == stressName(writer, sequence, true)) << name;
        std::string memo(1000, '\0');
        std::int32_t size = 1000;
        table->ReadMemo("Note", memo.data(), size);
        EXPECT_EQ(memo.substr(0, std::size_t(size)), stressMemo(name));
        bySequence.push_back({sequenceKey(writer, sequence), table->RecNo()});
        byName.push_back({name, table->RecNo()});
    }
    EXPECT_EQ(table->RecordCount(), int(bySequence.size()));
    std::set<int> records;
    for (const index_test::Entry& entry : bySequence) records.insert(entry.record);
    EXPECT_EQ(records.size(), bySequence.size());
    // The name order holds every record once too.
    std::sort(byName.begin(), byName.end(),
              [](const index_test::Entry& a, const index_test::Entry& b) { return a.key < b.key; });
    table->SetIndexName("NAMES");
    std::vector<index_test::Entry> walkedNames;
    for (table->First(); !table->Eof(); table->Next())
        walkedNames.push_back({table->FieldByName("Name").AsString(), table->RecNo()});
    EXPECT_EQ(walkedNames, byName);
    table->Close();

    // Perl XBase reads the same table, memos and index orders.
    EXPECT_EQ(index_test::perlEntries(stress.folder.file("STRESS.MDX"), "char", "NAMES"), byName);
    EXPECT_EQ(index_test::perlEntries(stress.folder.file("BYWRITER.NDX"), "char"), bySequence);
    const std::string tablePath = stress.folder.file("STRESS.DBF");
    EXPECT_EQ(table_test::toolDump("xbase", tablePath), table_test::engineDump(tablePath));
}

}  // namespace

TEST(SharedTable, WritersAndAReaderAtOnceLeaveEveryRecordMemoAndIndexEntryOnce) {
    StressTable stress;
    const std::string stop = stress.folder.file("stop");
    std::vector<std::unique_ptr<ForkedProcess>> writers = stressWriterProcesses(stress);
    // Walks the name order until the writers are done; every walk sees the names in order.
    ForkedProcess reader([&stress, &stop](ForkedProcess& self) {
        auto dataSet = stress.open("NAMES");
        self.receive();
        int walks = 0;
        for (; !std::filesystem::exists(stop); ++walks) orderedWalk(*dataSet);
        if (walks < 2) throw std::runtime_error("the reader walked " + std::to_string(walks) + " times");
    });
    reader.send();
    for (auto& writer : writers) writer->send();
    for (auto& writer : writers) EXPECT_EQ(writer->wait(), 0);
    std::ofstream(stop).put('.');
    EXPECT_EQ(reader.wait(), 0);

    expectStressTableWhole(stress);
}

namespace {

// What one attempt of a rebuild or a pack in another program answered.
struct MaintenanceTally {
    int refused = 0;
    int done = 0;
};

void tally(MaintenanceTally& counts, const std::function<void()>& attempt) {
    const std::string error = table_test::errorOf(attempt);
    if (error == "(none)") {
        ++counts.done;
    } else if (error.find("File access denied") != std::string::npos) {
        ++counts.refused;
    } else {
        throw std::runtime_error("a maintenance attempt answered: " + error);
    }
}

}  // namespace

TEST(SharedTable, RebuildsAndPacksOfAnotherProgramMeanwhileAreRefusedAndLoseNothing) {
    StressTable stress;
    const std::string stop = stress.folder.file("stop");
    const std::string tablePath = stress.folder.file("STRESS.DBF");
    std::vector<std::unique_ptr<ForkedProcess>> writers = stressWriterProcesses(stress);
    // Has the table open from before the first attempt of the maintainer to the end.
    ForkedProcess reader([&stress, &stop](ForkedProcess& self) {
        auto dataSet = stress.open("NAMES");
        self.send();
        self.receive();
        while (!std::filesystem::exists(stop)) orderedWalk(*dataSet);
    });
    // While the others have the table open: a reindex of both files, a new tag in the production
    // index, and a pack, each attempted again and again.
    ForkedProcess maintainer([&stop, &tablePath](ForkedProcess& self) {
        self.receive();
        MaintenanceTally reindexes;
        MaintenanceTally newTags;
        MaintenanceTally packs;
        while (!std::filesystem::exists(stop)) {
            tally(reindexes, [&] {
                DZO_dBHandler table(tablePath, "", true, true);
                table.OpenIndexList("stress.mdx bywriter.ndx", "");
                table.Reindex();
            });
            tally(newTags, [&] {
                DZO_dBHandler table(tablePath, "", true, true);
                table.CreateIndex("stress.mdx", "BYSEQ", "STR(SEQ,5)", "", 1, 0);
            });
            tally(packs, [&] {
                DZO_dBHandler table(tablePath, "", true, false);
                table.Pack();
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (reindexes.done + newTags.done + packs.done > 0 || reindexes.refused == 0)
            throw std::runtime_error("the others' files were rebuilt or packed under them, or nothing was tried");
    });
    ASSERT_EQ(reader.receive(), '.');
    reader.send();
    maintainer.send();
    for (auto& writer : writers) writer->send();
    for (auto& writer : writers) EXPECT_EQ(writer->wait(), 0);
    std::ofstream(stop).put('.');
    EXPECT_EQ(maintainer.wait(), 0);
    EXPECT_EQ(reader.wait(), 0);
    expectStressTableWhole(stress);

    // Alone with the files, the same rebuild and pack run, and leave them as whole.
    {
        DZO_dBHandler table(tablePath, "", true, true);
        table.OpenIndexList("stress.mdx bywriter.ndx", "");
        table.Reindex();
    }
    {
        DZO_dBHandler table(tablePath, "", true, false);
        table.OpenIndexList("stress.mdx bywriter.ndx", "");
        table.Pack();
    }
    expectStressTableWhole(stress);
}
