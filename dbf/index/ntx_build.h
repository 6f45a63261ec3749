#pragma once
// DZobjSortNTX builds a whole NTX tree from sorted keys: the keys of every record that passes the FOR
// condition go through the key sorter, then fill the pages of each tree level from the leaves up,
// so every page is written once. A key that finds its level's page full moves up a level instead.

#include "dbf/base/key_sort.h"
#include "dbf/base/variant.h"

#include <array>
#include <cstdint>
#include <memory>

class DZO_dBaseFld;
class DZobjNTXTag;

class DZobjSortNTX : public TdzSort {
public:
    DZobjSortNTX(DZO_dBaseFld& table, DZobjNTXTag& tag);

    // Reads every record in physical order into the sorter, writes the sorted keys, then the pages
    // still being filled, the top one as the root.
    void Build();

    DZO_dBaseFld& OwnerTable;
    DZobjNTXTag& BuildTag;
    TdzVariant CurrentKey{256};
    std::int32_t KeysWritten = 0;
    std::uint32_t RecordCount;
    bool Finishing = false;
    std::array<std::unique_ptr<std::array<std::uint8_t, 1024>>, 32> LevelNodes;

private:
    void addToLevel(int level, std::int32_t recordNumber, const std::uint8_t* key, std::int32_t child);
    void finish();
};
