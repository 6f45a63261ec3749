// Opens damaged tables and memo files and reads and writes through them. The input is the table's
// length (2 bytes, little-endian), the table, then the memo file; the version byte of the table
// decides the memo's kind. Every bad file must end in an engine error: no crash, no hang, no write
// far beyond the end of a file.
#include "dbf/base/engine_errors.h"
#include "dbf/table/field_layer.h"
#include "fuzz/fuzz_files.h"
#include "platform/convert_error.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr std::int32_t maxRecords = 64;
constexpr std::uintmax_t growthLimit = 1 << 20;

const std::string& folder() { return fuzzFolder("table"); }

void exercise(DZO_dBaseFld& table) {
    for (std::int32_t record = 1; record <= std::min(table.RecordCount, maxRecords); ++record) {
        table.ReadRecord(record);
        for (std::int32_t field = 1; field <= table.FieldCount; ++field) {
            table.DisplayText(field);
            if (table.MemoObject(field) != nullptr) {
                std::int32_t size = std::min<std::int32_t>(table.MemoLength(field), 1 << 16);
                std::string buffer(static_cast<std::size_t>(size) + 1, '\0');
                table.MemoRead(field, reinterpret_cast<std::uint8_t*>(buffer.data()), size);
            }
        }
    }
    for (std::int32_t field = 1; field <= table.FieldCount; ++field) {
        if (table.MemoObject(field) != nullptr) {
            const std::string data(700, 'w');
            std::int32_t size = static_cast<std::int32_t>(data.size());
            table.MemoWrite(field, reinterpret_cast<const std::uint8_t*>(data.data()), size);
        }
    }
    table.WriteRecord(table.CurrentRecNo);
    table.BlankRecord();
    table.AppendRecord();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::size_t tableSize = std::min<std::size_t>(data[0] | (data[1] << 8), size - 2);
    const std::uint8_t* table = data + 2;
    const std::string tablePath = folder() + "/T.DBF";
    const bool fox = table[0] == 0x30 || table[0] == 0xF5;
    const std::string memoPath = folder() + (fox ? "/T.FPT" : "/T.DBT");
    std::filesystem::remove(folder() + "/T.FPT");
    std::filesystem::remove(folder() + "/T.DBT");
    writeFuzzFile(tablePath, table, tableSize);
    writeFuzzFile(memoPath, table + tableSize, size - 2 - tableSize);
    try {
        DZO_dBaseFld opened(tablePath, "", true, false);
        exercise(opened);
    } catch (const EDozidorError&) {
    } catch (const EDozidorEncryption&) {
    } catch (const platform::ConvertError&) {
    }
    if (std::filesystem::file_size(tablePath) > tableSize + growthLimit ||
        std::filesystem::file_size(memoPath) > size + growthLimit) {
        std::abort();
    }
    return 0;
}
