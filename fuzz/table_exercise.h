#pragma once
// What the table fuzz targets do with an opened table: every field of the first records read, their
// memos read and written, a record rewritten and one appended.

#include "dbf/table/field_layer.h"

#include <algorithm>
#include <cstdint>
#include <string>

inline void exerciseTable(DZO_dBaseFld& table) {
    constexpr std::int32_t maxRecords = 64;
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
