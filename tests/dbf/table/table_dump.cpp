// A table as text (table_dump.h), from the engine and from the independent readers.
#include "tests/dbf/table/table_dump.h"

#include "dbf/base/byte_order.h"
#include "dbf/base/dbf_date.h"
#include "dbf/base/variant.h"
#include "dbf/table/field_layer.h"
#include "tests/dbf/table/table_test_support.h"
#include "tests/support/run_program.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

namespace table_test {

namespace {

// The leading x keeps an empty text ("x") apart from a missing value ("-"). The loop variable must
// be unsigned: as a signed char, 0xE0 would be negative and index in front of the digits.
std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text = "x";
    for (const unsigned char b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

std::string number(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "n%.6f", value);
    return buffer;
}

// Trailing blanks and zero bytes go, but at the front just blanks. For an empty text the search
// answers npos, which min turns into a length of 0 to erase.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    text.erase(0, std::min(text.size(), text.find_first_not_of(' ')));
    return text;
}

std::string dateTime(double milliseconds) {
    if (milliseconds < 0) return "-";  // day 0: no date
    const auto total = static_cast<std::int64_t>(milliseconds);
    // The value counts milliseconds in whole days plus the time of day; adding 1721425 turns the
    // day count into the Julian day that JulianToDTOS takes. A remainder of 3723000 is 3723
    // seconds and prints as 010203; fractions of a second are dropped.
    const auto day = static_cast<std::int32_t>(total / 86400000 + 1721425);
    const std::int64_t seconds = (total % 86400000) / 1000;
    char time[16];
    std::snprintf(time, sizeof time, "%02d%02d%02d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return "t" + GlobalDBFDate.JulianToDTOS(day) + time;
}

// The Visual FoxPro types must be sorted out before the switch: there a B field is a number, while
// in the other kinds the switch reads B as a memo.
std::string fieldValue(DZO_dBaseFld& table, std::int32_t field) {
    const char type = table.FieldType(field);
    const std::string text = table.StringGet(field);
    const bool visualFox = table.VersionByte == table_format::versionVisualFox;
    if (visualFox && type == 'T') return dateTime(table.NumberGet(field));
    if (visualFox && (type == 'I' || type == 'Y' || type == 'B')) return number(table.NumberGet(field));
    switch (type) {
        case 'C': {
            // Leading blanks are part of the value and stay, so trimmed() would be wrong here.
            std::string raw = text;
            while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\0')) raw.pop_back();
            return hex(raw);
        }
        case 'N':
        // A blank number is kept apart from a stored zero, which prints as n0.000000.
        case 'F': return trimmed(text).empty() ? "-" : number(table.NumberGet(field));
        case 'D': return trimmed(text).empty() ? "-" : "d" + text;
        case 'L':
            // The size test must come first: searching for an empty text finds it at position 0,
            // which would turn an empty value into T.
            if (text.size() == 1 && TrueChars.find(text) != std::string::npos) return "T";
            if (text.size() == 1 && FalseChars.find(text) != std::string::npos) return "F";
            return "-";
        case 'M':
        case 'G':
        case 'B':
        case 'P': {
            std::int32_t size = table.MemoLength(field);
            // The spare byte gives the read a buffer even when the memo is empty; the resize below
            // takes it off again, so it does not reach the dump.
            std::string data(static_cast<std::size_t>(size) + 1, '\0');
            table.MemoRead(field, reinterpret_cast<std::uint8_t*>(data.data()), size);
            data.resize(static_cast<std::size_t>(size));
            return hex(data);
        }
        default: return hex(text);
    }
}

std::string scriptPath(const std::string& name) {
    // Without the variable the scripts are looked for from the current directory, which then has
    // to be the source root.
    const char* source = std::getenv("VARNEX_TEST_SOURCE_DIR");
    return std::string(source == nullptr ? "." : source) + "/tests/dbf/tools/" + name;
}

}  // namespace

std::string engineDump(const std::string& tablePath) {
    DZO_dBaseFld table(tablePath, "", false, false);
    // The multiset sorts the lines and keeps equal ones; a set would merge records with the same
    // content and hide a lost duplicate.
    std::multiset<std::string> lines;
    for (std::int32_t record = 1; record <= table.RecordCount; ++record) {
        table.ReadRecord(record);
        // Deleted records are dumped too, with T in front, so a reader that skips them shows up as
        // a difference.
        std::string line = table.IsDeleted() ? "T" : "F";
        for (std::int32_t field = 1; field <= table.FieldCount; ++field) line += "|" + fieldValue(table, field);
        lines.insert(line);
    }
    std::string dump =
        "count " + std::to_string(byte_order::getLe32(&table.HeaderImage[table_format::hRecordCount])) + "\n";
    for (const std::string& line : lines) dump += line + "\n";
    return dump;
}

std::string toolDump(const std::string& reader, const std::string& tablePath) {
    // The reader's name is part of the output file's name, so dumps of one table by several
    // readers do not overwrite each other.
    const std::string output = tablePath + "." + reader + ".txt";
    const ProgramRun run =
        reader == "xbase" ? runProgram({"/usr/bin/perl", scriptPath("read_table.pl"), tablePath, output})
                          : runProgram({"/usr/bin/python3", scriptPath("read_table.py"), reader, tablePath, output});
    // The failure is answered as text in place of a dump, so the caller's comparison fails and
    // shows which reader and table it was.
    if (run.exitStatus != 0) return reader + " failed on " + tablePath;
    const std::vector<std::uint8_t> bytes = readFile(output);
    return std::string(bytes.begin(), bytes.end());
}

bool toolWrite(const std::string& kind, const std::string& tablePath) {
    const bool perl = kind == "db4" || kind == "fox";
    const ProgramRun run = perl ? runProgram({"/usr/bin/perl", scriptPath("write_table.pl"), kind, tablePath})
                                : runProgram({"/usr/bin/python3", scriptPath("write_table.py"), kind, tablePath});
    return run.exitStatus == 0;
}

}  // namespace table_test
