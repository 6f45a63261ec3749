#pragma once
// Helpers of the index tests: a table that keeps its index files current the way the open-table
// handler does (told of every record write, index files locked around it), tables filled from
// rows, walks of a tag checked against the records, and Perl XBase's reading of an index file.

#include "dbf/index/index_file.h"
#include "dbf/table/field_layer.h"
#include "tests/dbf/table/table_test_support.h"

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace index_test {

class IndexedTable : public DZO_dBaseFld {
public:
    IndexedTable(const std::string& fileName, const std::string& password = "", bool shared = true);

    bool RecordEvent(std::uint8_t event, std::int32_t value) override;
    void AppendRecord() override;
    void WriteRecord(std::int32_t recordNumber) override;
    void StatusUpdate(std::int32_t a, std::int32_t b, std::int32_t c) override;

    // Not owned; told of every append and rewrite.
    std::vector<DZobjIndexFile*> indexes;
    std::vector<std::array<std::int32_t, 3>> reports;

private:
    void lockIndexes();
    void unlockIndexes();
};

// Appends one record per row, each row the texts of the named fields in order.
void appendRows(DZO_dBaseFld& table, const std::vector<std::string>& fields,
                const std::vector<std::vector<std::string>>& rows);
// One row per value, for a table of one field.
std::vector<std::vector<std::string>> column(const std::vector<std::string>& values);

// A table of the builder's kind at the path from "Name;C;50;0" lines, enciphered with the password
// when one is given, its records appended from the rows of the named fields.
std::unique_ptr<IndexedTable> filledTable(table_test::BuilderKind kind, const std::string& path,
                                          const std::vector<std::string>& fields, const std::vector<std::string>& names,
                                          const std::vector<std::vector<std::string>>& rows,
                                          const std::string& password);
// Such a table in a temporary folder of its own.
template <table_test::BuilderKind Kind>
struct RowsTable {
    RowsTable(const std::vector<std::string>& fields, const std::vector<std::string>& names,
              const std::vector<std::vector<std::string>>& rows, const std::string& password = "",
              const std::string& tableName = "T.DBF")
        : table(filledTable(Kind, folder.file(tableName), fields, names, rows, password)) {}

    table_test::TemporaryFolder folder;
    std::unique_ptr<IndexedTable> table;
};

// Little-endian numbers in a file's bytes.
std::uint32_t le32(const std::vector<std::uint8_t>& bytes, std::size_t at);
std::uint16_t le16(const std::vector<std::uint8_t>& bytes, std::size_t at);

struct Entry {
    std::string key;  // text keys without trailing blanks; number and date keys as "%.15g"
    std::int32_t record;
    bool operator==(const Entry&) const = default;
};
void PrintTo(const Entry& entry, std::ostream* out);

// The key at the tag's position in the walk's form.
std::string keyText(const DZobjIndexTag& tag);
// First to last (or last to first) through Position, from a freshly read root.
std::vector<Entry> walk(DZobjIndexTag& tag, bool backwards = false);
// Every entry as Perl XBase's index_dump reads the file, in its order; type "char", "num" or "date".
// A compound file is read for the named tag; a single-tag file takes any name.
std::vector<Entry> perlEntries(const std::string& indexPath, const std::string& type, const std::string& tag = "TAG");
// A number key in the entries' form.
std::string numberText(double value);

// The file's bytes with every 512-byte page deciphered on its own, positions from 0 in each.
std::vector<std::uint8_t> decipheredPages(const std::string& path, const std::string& password);

// The record numbers of a walk order file of the fixtures, one a line.
std::vector<std::int32_t> walkOrder(const std::string& path);
// The keys of a walk from the first key, each naming its record.
std::vector<std::unique_ptr<DZobjIndexKeyData>> walkedKeys(DZobjIndexTag& tag);
// The tag walks every record of the table once; with an order given, its keys come as those of the
// order's records (records under equal keys in any order).
void expectWholeWalk(DZO_dBaseFld& table, DZobjIndexTag& tag, const std::vector<std::int32_t>& order = {});
// A search for each key the tag holds, with its record, finds that record.
void expectEveryKeyFound(DZobjIndexTag& tag);
// Appends copies of records (i * 7) % 1200 + 1 for i = 1..count, each field of the list copied, so
// that the keys fall into leaves throughout the tree.
void appendCopiesOfRecords(DZO_dBaseFld& table, const std::vector<std::string>& fields, std::int32_t count);

// A search key of text, or of a number.
std::unique_ptr<DZobjIndexKeyData> textKey(const std::string& text, std::int32_t record = -1);
std::unique_ptr<DZobjIndexKeyData> numberKey(double value, std::int32_t record = -1);

}  // namespace index_test
