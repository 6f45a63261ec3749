#pragma once
// The input of the table fuzz targets: the table's length (2 bytes, little-endian), the table, then
// the memo file, whose kind (DBT or FPT) the table's version byte decides. Written as T.DBF and its
// memo in the target's folder; files of an earlier input are removed.

#include "fuzz/fuzz_files.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

struct TableInput {
    std::string folder;
    std::string table;
    std::string memo;
    std::size_t size = 0;  // of the whole input

    // Nothing to write for an input too short to hold a table.
    static bool Write(const std::string& folder, const std::uint8_t* data, std::size_t size, TableInput& input) {
        if (size < 3) return false;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove_all(entry.path());
        const std::size_t tableSize = std::min<std::size_t>(data[0] | (data[1] << 8), size - 2);
        const std::uint8_t* table = data + 2;
        const bool fox = table[0] == 0x30 || table[0] == 0xF5;
        input = {folder, folder + "/T.DBF", folder + (fox ? "/T.FPT" : "/T.DBT"), size};
        writeFuzzFile(input.table, table, tableSize);
        writeFuzzFile(input.memo, table + tableSize, size - 2 - tableSize);
        return true;
    }

    // A write that went astray grows a file far beyond the input.
    bool GrewTooFar() const {
        constexpr std::uintmax_t growthLimit = 1 << 20;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.is_regular_file() && entry.file_size() > size + growthLimit) return true;
        }
        return false;
    }
};
