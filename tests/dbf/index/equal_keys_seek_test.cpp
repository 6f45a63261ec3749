// A search for a key that several records share stands on the first of them in the tag's order, so
// that reading on while the key matches sees every one: in CDX and MDX tags of either direction, for
// keys from the bulk build and keys the upkeep inserted.
#include "dbf/index/cdx_file.h"
#include "dbf/index/mdx_file.h"
#include "tests/dbf/index/index_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace index_test;
using table_test::BuilderKind;

namespace {

// Record r (from 1) holds "SHARED" when r is a multiple of 3, else a key of its own that sorts on
// either side of it; long keys, so that the run of SHARED spans several leaves.
std::string nameOf(int record) {
    if (record % 3 == 0) return "SHARED";
    return (record % 2 == 0 ? "A" : "T") + std::to_string(1000 + record) + std::string(30, 'x');
}

std::vector<std::vector<std::string>> rowsUpTo(int last, int first = 1) {
    std::vector<std::vector<std::string>> rows;
    for (int record = first; record <= last; ++record) rows.push_back({nameOf(record)});
    return rows;
}

std::unique_ptr<DZobjIndexFile> makeFile(const std::string& extension, DZO_dBaseFld* table, bool create) {
    if (extension == ".CDX") return std::make_unique<DZobjCDXFile>(table, "T", true, !create, create, false);
    return std::make_unique<DZobjMDXFile>(table, "T", true, !create, create, false);
}

// The records a search of the key and then the next entries while the key matches reach.
std::vector<std::int32_t> readWhileMatching(DZobjIndexTag& tag, const std::string& key) {
    std::vector<std::int32_t> records;
    for (std::int32_t record = tag.Find(*textKey(key)); record > 0 && keyText(tag) == key;
         record = tag.Position(positioning::next)) {
        records.push_back(record);
    }
    return records;
}

TEST(EqualKeysSeek, StandsOnTheFirstRecordOfTheKeyInTheTagsOrder) {
    struct Case {
        const char* extension;
        bool ascending;
    };
    constexpr int built = 300;
    constexpr int appended = 60;
    for (const Case& c : {Case{".CDX", true}, Case{".CDX", false}, Case{".MDX", true}, Case{".MDX", false}}) {
        SCOPED_TRACE(std::string(c.extension) + (c.ascending ? " ascending" : " descending"));
        RowsTable<BuilderKind::DBaseIV> t({"NAME;C;40;0"}, {"NAME"}, rowsUpTo(built));
        {
            const auto file = makeFile(c.extension, t.table.get(), true);
            ASSERT_TRUE(file->AddTag("NAME", "NAME", "", c.ascending, false));
        }
        const auto file = makeFile(c.extension, t.table.get(), false);
        ASSERT_TRUE(file->Opened);
        t.table->indexes = {file.get()};
        appendRows(*t.table, {"NAME"}, rowsUpTo(built + appended, built + 1));
        DZobjIndexTag& tag = *file->FindTag("NAME");

        std::set<std::int32_t> shared;
        for (int record = 3; record <= built + appended; record += 3) shared.insert(record);
        const std::vector<std::int32_t> seen = readWhileMatching(tag, "SHARED");
        EXPECT_EQ(std::set<std::int32_t>(seen.begin(), seen.end()), shared);
        EXPECT_EQ(seen.size(), shared.size());
        // The walk of the whole tag meets the run in the same order.
        std::vector<std::int32_t> walked;
        for (const Entry& entry : walk(tag)) {
            if (entry.key == "SHARED") walked.push_back(entry.record);
        }
        EXPECT_EQ(seen, walked);
        // A key of one record is found as before.
        EXPECT_EQ(readWhileMatching(tag, nameOf(100)), std::vector<std::int32_t>{100});
        t.table->indexes.clear();
    }
}

}  // namespace
