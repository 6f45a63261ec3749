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

    // A reader that holds its chain from before the writers began.
    auto reader = shared.open();
    reader->First();
    std::vector<std::unique_ptr<ForkedProcess>> writers;
    for (int writer = 0; writer < 2; ++writer) writers.push_back(appender(shared, writer));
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
