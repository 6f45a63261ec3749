// The index test helpers (index_test_support.h): the table that keeps its indexes current, walks of
// a tag, and the entries Perl's index_dump reads.
#include "tests/dbf/index/index_test_support.h"

#include "dbf/base/byte_order.h"
#include "dbf/table/password_cipher.h"
#include "dbf/table/table_file.h"
#include "tests/dbf/table/table_test_support.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace index_test {

// Passes true as the third base argument for every table. The indexes list starts empty, so writes
// reach no index file until a test fills it.
IndexedTable::IndexedTable(const std::string& fileName, const std::string& password, bool shared)
    : DZO_dBaseFld(fileName, password, true, shared) {}

// The base handles the event first and its answer is returned unchanged. An error from
// RecordChanged, such as a key too large to store, leaves through the write that raised the event.
bool IndexedTable::RecordEvent(std::uint8_t event, std::int32_t value) {
    const bool answer = DZO_dBaseFld::RecordEvent(event, value);
    if (event == record_event::afterWrite) {
        for (DZobjIndexFile* file : indexes) file->RecordChanged(CurrentRecNo, value == 0);
    }
    return answer;
}

// Runs before the base write, because the keys change inside that write, through RecordEvent.
void IndexedTable::lockIndexes() {
    for (DZobjIndexFile* file : indexes) file->LockIndex();
}

void IndexedTable::unlockIndexes() {
    for (DZobjIndexFile* file : indexes) file->Disk->UnlockRegion();
}

// The index locks span the whole append. On an error they are released before it is rethrown, so a
// failed append leaves no index locked and the test still sees the original exception.
void IndexedTable::AppendRecord() {
    lockIndexes();
    try {
        DZO_dBaseFld::AppendRecord();
    } catch (...) {
        unlockIndexes();
        throw;
    }
    unlockIndexes();
}

// Holds the locks in the same way as AppendRecord, for a record that already exists.
void IndexedTable::WriteRecord(std::int32_t recordNumber) {
    lockIndexes();
    try {
        DZO_dBaseFld::WriteRecord(recordNumber);
    } catch (...) {
        unlockIndexes();
        throw;
    }
    unlockIndexes();
}

// Keeps each progress report in order, so that a test can compare the whole sequence of a build.
void IndexedTable::StatusUpdate(std::int32_t a, std::int32_t b, std::int32_t c) { reports.push_back({a, b, c}); }

// Blanking first keeps the previous record's values out of fields that a row does not give. A row
// shorter than the field list leaves the remaining fields blank.
void appendRows(DZO_dBaseFld& table, const std::vector<std::string>& fields,
                const std::vector<std::vector<std::string>>& rows) {
    for (const auto& row : rows) {
        table.BlankRecord();
        for (std::size_t i = 0; i < fields.size() && i < row.size(); ++i) table.PutTextByName(fields[i], row[i]);
        table.AppendRecord();
    }
}

std::vector<std::vector<std::string>> column(const std::vector<std::string>& values) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& v : values) rows.push_back({v});
    return rows;
}

// The table is enciphered while it is still empty and closed; the rows are then written through
// the object opened with the password. No index is listed yet, so these appends touch none.
std::unique_ptr<IndexedTable> filledTable(table_test::BuilderKind kind, const std::string& path,
                                          const std::vector<std::string>& fields, const std::vector<std::string>& names,
                                          const std::vector<std::vector<std::string>>& rows,
                                          const std::string& password) {
    table_test::buildTable(kind, path, fields);
    if (!password.empty()) table_test::encipherTable(path, password);
    auto table = std::make_unique<IndexedTable>(path, password);
    appendRows(*table, names, rows);
    return table;
}

// The four bytes from the offset must lie inside the vector; an offset at or past its end throws.
std::uint32_t le32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return byte_order::getLe32(&bytes.at(at));
}
std::uint16_t le16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return byte_order::getLe16(&bytes.at(at));
}

// Fifteen significant digits hide the last bits of a double, so 0.1 + 0.2 reads "0.3" and keys can
// be compared as text.
std::string numberText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

// GoogleTest finds this by argument lookup and prints a failing entry as, say, SMITH@1.
void PrintTo(const Entry& entry, std::ostream* out) { *out << entry.key << "@" << entry.record; }

std::string keyText(const DZobjIndexTag& tag) {
    if (tag.KeyType == 'C') {
        std::string text = tag.CurrentKey.AsString();
        // For an all-blank key the search gives npos, and npos + 1 is 0, so the whole text is
        // erased.
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }
    return numberText(tag.CurrentKey.AsFloat());
}

// Position returns 0 past either end, which stops the loop. A backward walk gives the entries last
// to first, so callers reverse it before comparing.
std::vector<Entry> walk(DZobjIndexTag& tag, bool backwards) {
    std::vector<Entry> entries;
    tag.Reload(reload_mode::noPositioning);
    for (std::int32_t record = tag.Position(backwards ? positioning::last : positioning::first); record != 0;
         record = tag.Position(backwards ? positioning::prior : positioning::next)) {
        entries.push_back({keyText(tag), record});
        // Turns a page chain that loops into a test failure instead of a hang.
        if (entries.size() > 100000) throw std::runtime_error("the walk does not end");
    }
    return entries;
}

std::vector<Entry> perlEntries(const std::string& indexPath, const std::string& type, const std::string& tag) {
    const table_test::TemporaryFolder folder;
    const std::string output = folder.file("dump.txt");
    // index_dump lists the tags of a file unless a tag name is given.
    const ProgramRun run =
        runProgram({"sh", "-c", "index_dump --type=" + type + " '" + indexPath + "' " + tag + " > '" + output + "'"});
    // A failed or absent program stops the test here, rather than passing for an index without
    // entries.
    if (run.exitStatus != 0) throw std::runtime_error("index_dump failed on " + indexPath);
    std::ifstream in(output);
    std::vector<Entry> entries;
    std::string line;
    while (std::getline(in, line)) {
        // Splits at the last blank, since a text key may hold blanks itself: "SMITH JOHN 12" gives
        // the key "SMITH JOHN" and record 12.
        const std::size_t space = line.find_last_of(' ');
        if (space == std::string::npos) continue;
        std::string key = line.substr(0, space);
        key.erase(key.find_last_not_of(' ') + 1);
        // Brings the dump's number into the form of keyText, so "12.50" becomes "12.5".
        if (type != "char") key = numberText(std::stod(key));
        entries.push_back({key, std::stoi(line.substr(space + 1))});
    }
    return entries;
}

std::vector<std::uint8_t> decipheredPages(const std::string& path, const std::string& password) {
    std::vector<std::uint8_t> bytes = table_test::readFile(path);
    // Each page is deciphered in place with a fresh call; a tail shorter than 512 bytes stays as
    // read.
    for (std::size_t at = 0; at + 512 <= bytes.size(); at += 512) {
        CryptBuffer(password, &bytes[at], &bytes[at], false, 512);
    }
    return bytes;
}

std::vector<std::int32_t> walkOrder(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::int32_t> order;
    // Stops at the end or at the first text that is not a number.
    for (std::int32_t record = 0; in >> record;) order.push_back(record);
    return order;
}

std::vector<std::unique_ptr<DZobjIndexKeyData>> walkedKeys(DZobjIndexTag& tag) {
    std::vector<std::unique_ptr<DZobjIndexKeyData>> walked;
    tag.Reload(reload_mode::noPositioning);
    for (std::int32_t record = tag.Position(positioning::first); record != 0;
         record = tag.Position(positioning::next)) {
        // Cloned because CurrentKey changes with the next Position. EntryLink then carries the
        // record, so the key can be searched for together with it.
        walked.push_back(tag.CurrentKey.Clone());
        walked.back()->EntryLink = record;
        if (walked.size() > 100000) throw std::runtime_error("the walk does not end");
    }
    return walked;
}

void expectWholeWalk(DZO_dBaseFld& table, DZobjIndexTag& tag, const std::vector<std::int32_t>& order) {
    SCOPED_TRACE(tag.TagName);
    const std::vector<std::unique_ptr<DZobjIndexKeyData>> walked = walkedKeys(tag);
    std::map<std::int32_t, const DZobjIndexKeyData*> keyOf;
    for (const auto& key : walked) keyOf[key->EntryLink] = key.get();
    // The map keeps one key per record, so it is smaller than the walk if a record came twice.
    // Distinct records, as many as the table has and with RecordCount as the largest, are the
    // records 1 to RecordCount. The table must not be empty.
    ASSERT_EQ(keyOf.size(), walked.size()) << "a record under two keys";
    ASSERT_EQ(walked.size(), static_cast<std::size_t>(table.RecordCount));
    ASSERT_EQ(keyOf.rbegin()->first, table.RecordCount);
    if (order.empty()) return;
    ASSERT_EQ(order.size(), walked.size());
    for (std::size_t i = 0; i < walked.size(); ++i) {
        ASSERT_TRUE(keyOf.count(order[i])) << order[i];
        // Compares keys and not record numbers, so records under equal keys may change places.
        ASSERT_EQ(tag.CompareKeys(*walked[i], *keyOf[order[i]], -1), 0) << "position " << i;
    }
}

void expectEveryKeyFound(DZobjIndexTag& tag) {
    SCOPED_TRACE(tag.TagName);
    for (const auto& key : walkedKeys(tag)) {
        // With duplicate keys, the record in EntryLink decides which entry has to be found.
        ASSERT_EQ(tag.Find(*key), key->EntryLink);
    }
}

void appendCopiesOfRecords(DZO_dBaseFld& table, const std::vector<std::string>& fields, std::int32_t count) {
    for (std::int32_t i = 1; i <= count; ++i) {
        // Needs at least 1200 records. For i = 1 it reads record 8, for i = 172 record 5; 7 shares
        // no factor with 1200, so no record repeats within 1200 copies.
        table.ReadRecord((i * 7) % 1200 + 1);
        std::vector<std::string> values;
        // The values are saved before BlankRecord clears the buffer they are read from.
        for (const std::string& field : fields) values.push_back(table.StringGetByName(field));
        table.BlankRecord();
        for (std::size_t f = 0; f < fields.size(); ++f) table.PutTextByName(fields[f], values[f]);
        table.AppendRecord();
    }
}

// EntryLink names the record the key belongs to, as an insert needs; the default of -1 names none.
std::unique_ptr<DZobjIndexKeyData> textKey(const std::string& text, std::int32_t record) {
    auto key = std::make_unique<DZobjIndexKeyData>(256);
    key->SetString(text);
    key->EntryLink = record;
    return key;
}

std::unique_ptr<DZobjIndexKeyData> numberKey(double value, std::int32_t record) {
    auto key = std::make_unique<DZobjIndexKeyData>(256);
    key->SetFloat(value);
    key->EntryLink = record;
    return key;
}

}  // namespace index_test
