#pragma once
// DZobjSortMDX builds a whole MDX tree from sorted keys: the tag puts the keys of the table's
// records into the key sorter, then the sorted keys fill the pages of each tree level from the
// leaves up, every page completely before it is written, and every page once.

#include "dbf/base/key_sort.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class DZO_dBaseFld;
class DZobjMDXTag;

class DZobjSortMDX : public TdzSort {
public:
    DZobjSortMDX(DZO_dBaseFld& table, DZobjMDXTag& tag);

    // Every sorted key into the leaves (status operation 2 per key).
    void Drain();
    // Adds an entry to the page being filled on the level, writing the page first when it is full.
    void Place(int level, std::int32_t link, const std::uint8_t* key);
    // Writes the pages still being filled, from the leaves up; the top one becomes the root.
    void Finish();

    DZO_dBaseFld& OwnerTable;
    DZobjMDXTag& BuildTag;
    std::array<std::uint8_t, 256> KeyBuffer{};
    std::int32_t KeysWritten = 0;
    std::int32_t RecordCount;
    bool Finishing = false;
    std::int32_t BlockBytes;
    std::array<std::unique_ptr<std::vector<std::uint8_t>>, 32> LevelNodes;

private:
    // Writes the level's page as it stands to a new page of the tag; its number.
    std::int32_t writeNode(int level, std::int32_t count);
    // The last key of the level's page goes one level up, linking to the page written.
    void placeAbove(int level, std::int32_t count, std::int32_t written);
};
