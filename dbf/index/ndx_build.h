#pragma once
// DZobjSortNdx builds a whole NDX tree from sorted keys: the keys of every record go through the key
// sorter, then fill the blocks of each tree level from the leaves up, so every block is written once.

#include "dbf/base/key_sort.h"

#include <array>
#include <cstdint>
#include <memory>

class DZO_dBaseFld;
class DZobjNDXTag;

class DZobjSortNdx : public TdzSort {
public:
    DZobjSortNdx(DZO_dBaseFld& table, DZobjNDXTag& tag);

    // Reads every record in physical order into the sorter, writes the sorted keys, then the blocks
    // still being filled, the top one as the root.
    void Build();

    DZO_dBaseFld& OwnerTable;
    DZobjNDXTag& BuildTag;
    std::array<std::uint8_t, 512> KeyBuffer{};
    std::int32_t KeysWritten = 0;
    std::uint32_t RecordCount;
    bool Finishing = false;
    std::array<std::unique_ptr<std::array<std::uint8_t, 512>>, 32> LevelNodes;

private:
    void addToLevel(int level, std::int32_t value, const std::uint8_t* key);
    void finish();
};
