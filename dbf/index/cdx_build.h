#pragma once
// DZobjSortCDX fills a new CDX tag in one pass: the key of every record goes through the key sorter,
// then the sorted keys are laid into finished nodes level by level, level 0 the leaves, each node
// written once from one 512-byte buffer per level. While a node is open its right-link field holds
// the offset it will be written at; the highest level left at the end holds the root.

#include "dbf/base/key_sort.h"
#include "dbf/index/cdx_format.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class DZO_dBaseFld;
class DZobjCDXTag;

class DZobjSortCDX : public TdzSort {
public:
    DZobjSortCDX(DZO_dBaseFld& table, DZobjCDXTag& tag);

    // Reads every record into the sorter, places the sorted keys, then writes the nodes still open
    // and sets the tag's root (the status reports of operations 1 and 2).
    void Build();
    // Takes every key from the sorter and places it on the leaf level.
    void Drain();
    // Adds one entry to the open node of the level; a full node is written and its last key goes up.
    void Place(int level, std::int32_t link, const std::string& key, std::int32_t record);
    // Writes the open nodes from the leaves up; the top one becomes the root.
    void Finish();

    DZO_dBaseFld& OwnerTable;
    DZobjCDXTag& BuildTag;
    std::int32_t KeysWritten = 0;
    std::int32_t RecordCount;
    std::string PreviousKey;  // the key placed last
    std::int32_t LastRecord = 0;
    bool Finishing = false;
    std::array<std::unique_ptr<std::array<std::uint8_t, cdx_format::pageSize>>, 32> LevelNodes;

private:
    std::optional<cdx_format::LeafPacker> leaf_;
    // Whether a key follows the one being placed: the last node of a level links to no next one.
    bool moreKeys_ = false;
};
