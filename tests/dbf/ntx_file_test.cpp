// NTX files: the bytes the engine writes, the three key forms, the build, the change counter, the
// tree kept current through record writes, and files read both ways with Perl XBase.
#include "dbf/byte_order.h"
#include "dbf/exp_registry.h"
#include "dbf/ntx_file.h"
#include "dbf/password_cipher.h"
#include "dbf/table_file.h"
#include "tests/dbf/index_test_support.h"
#include "tests/dbf/table_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace index_test;
using namespace table_test;

namespace {

std::uint32_t le32(const std::vector<std::uint8_t>& bytes, std::size_t at) { return byte_order::getLe32(&bytes.at(at)); }
std::uint16_t le16(const std::vector<std::uint8_t>& bytes, std::size_t at) { return byte_order::getLe16(&bytes.at(at)); }
std::string text(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t n) {
    return std::string(reinterpret_cast<const char*>(&bytes.at(at)), n);
}

struct Table {
    Table(const std::vector<std::string>& fields, const std::vector<std::string>& names,
          const std::vector<std::vector<std::string>>& rows, const std::string& password = "") {
        const std::string path = folder.file("T.DBF");
        buildTable(BuilderKind::DBaseIII, path, fields);
        if (!password.empty()) encipherTable(path, password);
        table = std::make_unique<IndexedTable>(path, password);
        appendRows(*table, names, rows);
    }
    std::string index() const { return folder.file("IND.NTX"); }

    // Creates IND.NTX over the table, the way the handler does, and leaves it closed.
    void create(const std::string& key, bool unique = false, const std::string& forText = "", bool ascending = true) {
        // Write access and creation are requested, sharing is not. AddTag builds the tree, so the
        // file is finished when this local object closes.
        DZobjNTXFile file(table.get(), "IND", true, false, true, true);
        ASSERT_TRUE(file.Opened);
        ASSERT_TRUE(file.AddTag("IND", key, forText, ascending, unique));
    }
    // Opens IND.NTX shared and tells it of the table's writes.
    DZobjNTXFile& open() {
        file = std::make_unique<DZobjNTXFile>(table.get(), "IND", true, true, false, false);
        EXPECT_TRUE(file->Opened);
        // The table gets a plain pointer while the member keeps ownership. From here on, appends
        // and record writes on the table also update the tree.
        table->Indexes = {file.get()};
        return *file;
    }
    DZobjNTXTag& tag() { return *file->Tag(); }
    void rewrite(std::int32_t record, const std::string& field, const std::string& value) {
        // The record is read first, so that the fields not named here are written back with their
        // own values.
        table->ReadRecord(record);
        table->PutTextByName(field, value);
        table->WriteRecord(record);
    }

    TempFolder folder;
    std::unique_ptr<IndexedTable> table;
    std::unique_ptr<DZobjNTXFile> file;
};

std::vector<std::vector<std::string>> column(const std::vector<std::string>& values) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& v : values) rows.push_back({v});
    return rows;
}

// Every key as the file stores it (trailing blanks cut) with its record, from the first to the last.
std::vector<Entry> storedWalk(DZobjIndexTag& tag, bool backwards = false) {
    // Reads the key bytes straight from the current entry, so number and date keys appear in their
    // stored text form and can be compared with what the outside reader returns.
    std::vector<Entry> entries;
    tag.Reload(2);
    // Position returns the record number of the entry it reaches and 0 when there is none left,
    // which ends the loop in both directions.
    for (std::int32_t record = tag.Position(backwards ? positioning::last : positioning::first); record != 0;
         record = tag.Position(backwards ? positioning::prior : positioning::next)) {
        std::string key(reinterpret_cast<const char*>(tag.CurrentKey.ValueBytes()),
                        static_cast<std::size_t>(tag.CurrentKey.DataLength()));
        // For a key of blanks alone the search returns npos, and npos + 1 wraps to 0, so the whole
        // key is erased as intended.
        key.erase(key.find_last_not_of(' ') + 1);
        entries.push_back({key, record});
        // Ends the walk if damaged links lead round in a circle; the test then fails on the
        // comparison and doesn't hang.
        if (entries.size() > 100000) break;
    }
    return entries;
}

// Counting from 1000 keeps the numbers four digits wide up to 9000 names, so text order equals
// creation order: record n holds K followed by 999 + n, for example K1050 in record 51.
std::vector<std::string> names(int count, const std::string& prefix = "K") {
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i) result.push_back(prefix + std::to_string(1000 + i));
    return result;
}

}  // namespace

// Reading doesn't depend on the key expression: the tree is walked both ways and searched by its
// stored keys, even though the expression can't be evaluated here.
TEST(NtxFile, OpensAndSearchesAFileOfOtherSoftware) {
    TempFolder folder;
    const std::string tablePath = copyFixture(folder, "from-perl-xbase/ntx-char.dbf");
    const std::string indexPath = copyFixture(folder, "from-perl-xbase/ntx-char.ntx");
    DZO_dBaseFld table(tablePath, "", false, true);
    DZobjNTXFile file(&table, indexPath, false, true, false, false);
    ASSERT_TRUE(file.Opened);
    DZobjNTXTag& tag = *file.Tag();
    EXPECT_EQ(tag.KeyType, 'C');
    EXPECT_EQ(tag.KeyLength, 78);
    EXPECT_EQ(tag.MaxKeys, 10);
    const std::vector<Entry> expected = perlEntries(indexPath, "char");
    ASSERT_EQ(expected.size(), 68u);
    EXPECT_EQ(storedWalk(tag), expected);
    std::vector<Entry> backwards = expected;
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(storedWalk(tag, true), backwards);
    for (const Entry& e : expected) {
        // The record number is part of the search key, so equal keys have to lead to their own
        // records.
        ASSERT_EQ(tag.Find(*textKey(e.key, e.record)), e.record) << e.key;
        // The key names the field with another program's alias prefix, which the engine does not
        // evaluate: the stored keys still lead to the records that hold them.
        table.ReadRecord(e.record);
        std::string field = table.StringGetByName("V1");
        field.erase(field.find_last_not_of(' ') + 1);
        EXPECT_EQ(field, e.key);
    }
    // No handler was set up for the expression, which the searches above managed without. Opening
    // the same index for writing is refused in a later test.
    EXPECT_FALSE(tag.KeyHandler);
    // The search text lies above every key, so nothing is found and the tag is left at its bottom
    // end.
    EXPECT_EQ(tag.Find(*textKey("zzz")), 0);
    EXPECT_TRUE(tag.AtBottom);
}
