#pragma once
// A table as text, so that the engine's reading can be compared with independent readers'
// (tools/read_table.py and tools/read_table.pl print the same form): "count N" from the header, then
// one sorted line per record of the deletion mark and each field. Texts and memos are hex of their
// bytes (C fields without trailing blanks and zero bytes), numbers have six decimals, dates are
// yyyymmdd, date-times yyyymmddhhmmss, logicals T or F, an empty value "-" (an empty memo "x").

#include <string>

namespace table_test {

std::string engineDump(const std::string& tablePath);

// The dump of one independent reader: "dbfread" or "dbf" (python3), or "xbase" (Perl).
std::string toolDump(const std::string& reader, const std::string& tablePath);

// Runs tools/write_table.py (python3-dbf: db3, clp, fp, vfp) or tools/write_table.pl (Perl XBase:
// db4, fox) to write the table; false when the tool failed.
bool toolWrite(const std::string& kind, const std::string& tablePath);

}  // namespace table_test
