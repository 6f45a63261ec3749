// Programs sharing one table and its indexes, each a process of its own: writers taking turns lose
// no key, every opener finds every key at once, and edits, deletes and appends of one program reach
// the others under the lock protocol.
#include "dbf/dataset/dozidor_data_set.h"
#include "tests/dbf/dataset/data_set_test_support.h"
#include "tests/support/forked_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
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
            if (dataSet->IsEmpty()) throw std::runtime_error("empty before edit " + std::to_string(done));
            try {
                dataSet->Edit();
            } catch (const std::exception&) {
                if (dataSet->IsEmpty()) throw std::runtime_error("empty after failed edit " + std::to_string(done));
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
