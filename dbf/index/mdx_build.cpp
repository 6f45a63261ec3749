// The bulk build of an MDX tag (mdx_build.h); the block layout is stated in mdx_format.h.
#include "dbf/index/mdx_build.h"

#include "dbf/base/byte_order.h"
#include "dbf/index/mdx_file.h"
#include "dbf/index/mdx_format.h"
#include "dbf/table/field_layer.h"

#include <cstring>

using namespace mdx_format;

namespace {

// Dates and numbers sort at fixed widths, a character tag at its own KeyLength, so KeyType and
// KeyLength must be set before a sorter is made for the tag.
std::int32_t sortKeyLength(const DZobjMDXTag& tag) {
    switch (tag.KeyType) {
        case 'D': return dateKeyLength;
        case 'N': return numberKeyLength;
        default: return tag.KeyLength;
    }
}

}  // namespace

DZobjSortMDX::DZobjSortMDX(DZO_dBaseFld& table, DZobjMDXTag& tag)
    : TdzSort(sortKeyLength(tag), tag.Unique, tag.Ascending,
              reinterpret_cast<const CollationTable*>(table.CollationTable)),
      OwnerTable(table),
      BuildTag(tag),
      RecordCount(table.RecordCount),
      BlockBytes(tag.BlockBytes) {}

// Place only appends, so the order in which NextKey hands out the keys is the order of the tree.
// After the loop the last page of each level is still in memory, and Finish must follow to write
// it.
void DZobjSortMDX::Drain() {
    TdzVariant key;
    std::int32_t recordNumber = 0;
    while (NextKey(key, recordNumber)) {
        ++KeysWritten;
        OwnerTable.StatusUpdate(build_status::writingKeys, KeysWritten, 0);
        KeyBuffer.fill(0);
        BuildTag.StoredKey(key, KeyBuffer.data());
        Place(0, recordNumber, KeyBuffer.data());
    }
}

// The count stored above the leaves is one less than the entries held: a page of 5 entries says 4,
// and the fifth is read as the link behind the last key. Its key bytes stay in the buffer, where
// placeAbove still needs them.
std::int32_t DZobjSortMDX::writeNode(int level, std::int32_t count) {
    std::uint8_t* page = LevelNodes.at(static_cast<std::size_t>(level))->data();
    // Above the leaves the last entry is the keyless link.
    if (level > 0) byte_order::putLe32(page + pCount, static_cast<std::uint32_t>(count - 1));
    const std::int32_t written = BuildTag.AllocChainPage(page);
    BuildTag.IndexFile->WritePage(written, page, BlockBytes);
    return written;
}

void DZobjSortMDX::placeAbove(int level, std::int32_t count, std::int32_t written) {
    const std::uint8_t* page = LevelNodes.at(static_cast<std::size_t>(level))->data();
    std::array<std::uint8_t, 256> lastKey{};
    std::memcpy(lastKey.data(), page + pEntries + (count - 1) * BuildTag.EntrySize + linkBytes,
                static_cast<std::size_t>(BuildTag.KeyLength));
    Place(level + 1, written, lastKey.data());
}

void DZobjSortMDX::Place(int level, std::int32_t link, const std::uint8_t* key) {
    auto& node = LevelNodes.at(static_cast<std::size_t>(level));
    if (!node) node = std::make_unique<std::vector<std::uint8_t>>(static_cast<std::size_t>(BlockBytes), 0);
    auto count = static_cast<std::int32_t>(byte_order::getLe32(node->data() + pCount));
    if (count >= BuildTag.MaxKeys) {
        // As an argument, writeNode runs before placeAbove, and both need the page before it is
        // cleared. With MaxKeys 3 the fourth key writes keys 1 to 3 and sends key 3 up; seven keys
        // end as leaves of 3, 3 and 1 under a root of three links.
        placeAbove(level, count, writeNode(level, count));
        std::fill(node->begin(), node->end(), 0);
        count = 0;
    }
    std::uint8_t* slot = node->data() + pEntries + count * BuildTag.EntrySize;
    byte_order::putLe32(slot, static_cast<std::uint32_t>(link));
    std::memcpy(slot + linkBytes, key, static_cast<std::size_t>(BuildTag.KeyLength));
    byte_order::putLe32(node->data() + pCount, static_cast<std::uint32_t>(count + 1));
}

void DZobjSortMDX::Finish() {
    Finishing = true;
    // placeAbove can fill the next level and so open one above it, which the condition sees on the
    // next round. Without any key no level exists, and RootPage stays as it was.
    for (std::size_t level = 0; level < LevelNodes.size() && LevelNodes[level]; ++level) {
        const auto count = static_cast<std::int32_t>(byte_order::getLe32(LevelNodes[level]->data() + pCount));
        const bool higher = level + 1 < LevelNodes.size() && LevelNodes[level + 1];
        const std::int32_t written = writeNode(static_cast<int>(level), count);
        if (higher) {
            placeAbove(static_cast<int>(level), count, written);
        } else {
            BuildTag.RootPage = written;
        }
        LevelNodes[level].reset();
    }
}
