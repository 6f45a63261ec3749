// The bulk build of an NDX tag (ndx_build.h); the block layout is stated in ndx_format.h.
#include "dbf/index/ndx_build.h"

#include "dbf/base/byte_order.h"
#include "dbf/index/ndx_file.h"
#include "dbf/index/ndx_format.h"
#include "dbf/table/field_layer.h"

#include <cstring>

using namespace ndx_format;

// Builds the tree from the bottom up: Build hands each sorted key to addToLevel at level 0, and
// every block that fills is written and passes its last key and block number one level up.
// LevelNodes holds the block being filled at each level, and finish writes what is left there from
// the leaves upward. The tag's KeyLength, EntrySize and MaxKeys must be settled before
// construction. With no key nothing is written and RootPage stays as it was.
DZobjSortNdx::DZobjSortNdx(DZO_dBaseFld& table, DZobjNDXTag& tag)
    : TdzSort(tag.KeyLength + 1, tag.Unique, true, reinterpret_cast<const CollationTable*>(table.CollationTable)),
      OwnerTable(table),
      BuildTag(tag),
      RecordCount(static_cast<std::uint32_t>(table.RecordCount)) {}

void DZobjSortNdx::Build() {
    // Every record, deleted ones too; the FOR condition is not applied.
    BuildTag.SortTableKeys(*this, false);
    OwnerTable.StatusUpdate(status_report::start, build_status::writingKeys, static_cast<std::int32_t>(RecordCount));
    TdzVariant key;
    std::int32_t recordNumber = 0;
    while (NextKey(key, recordNumber)) {
        ++KeysWritten;
        OwnerTable.StatusUpdate(build_status::writingKeys, KeysWritten, 0);
        BuildTag.StoredKey(key, KeyBuffer.data());
        addToLevel(0, recordNumber, KeyBuffer.data());
    }
    OwnerTable.StatusUpdate(status_report::end, 0, 0);
    finish();
}

// The value is a record number at level 0 and a child block above it. A full block is written when
// the next entry arrives, so the last block of a level waits for finish and holds at least one
// entry. With MaxKeys 50 and 120 keys, two leaves of 50 go out here and the leaf of 20 in finish.
void DZobjSortNdx::addToLevel(int level, std::int32_t value, const std::uint8_t* key) {
    auto& node = LevelNodes.at(static_cast<std::size_t>(level));
    if (!node) node = std::make_unique<std::array<std::uint8_t, blockSize>>();
    std::uint8_t* block = node->data();
    const std::int32_t entrySize = BuildTag.EntrySize;
    const auto keyLength = static_cast<std::size_t>(BuildTag.KeyLength);
    std::int32_t count = byte_order::getLe16(block + pCount);
    if (count == BuildTag.MaxKeys) {
        // Above the leaves the last entry becomes the keyless last child.
        if (level > 0) byte_order::putLe32(block + pCount, static_cast<std::uint32_t>(count - 1));
        const std::int32_t written = BuildTag.IndexFile->AllocPage();
        BuildTag.IndexFile->WritePage(written, block, blockSize);
        std::array<std::uint8_t, blockSize> lastKey{};
        std::memcpy(lastKey.data(), block + pEntries + (count - 1) * entrySize + eKey, keyLength);
        addToLevel(level + 1, written, lastKey.data());
        node->fill(0);
        count = 0;
    }
    std::uint8_t* slot = block + pEntries + count * entrySize;
    // A leaf entry keeps its child link zero from the cleared block; DZobjNDXTag::ReadPage tells
    // leaf from interior by that link in the first entry.
    byte_order::putLe32(slot + (level == 0 ? eRecord : eChild), static_cast<std::uint32_t>(value));
    std::memcpy(slot + eKey, key, keyLength);
    byte_order::putLe32(block + pCount, static_cast<std::uint32_t>(count + 1));
}

void DZobjSortNdx::finish() {
    Finishing = true;
    const std::int32_t entrySize = BuildTag.EntrySize;
    const auto keyLength = static_cast<std::size_t>(BuildTag.KeyLength);
    // The condition is tested afresh on each pass, because addToLevel below can fill the next
    // level and open one above it.
    for (std::size_t level = 0; level < LevelNodes.size() && LevelNodes[level]; ++level) {
        std::uint8_t* block = LevelNodes[level]->data();
        const std::int32_t count = byte_order::getLe16(block + pCount);
        // A page of one child would hold no key, and other readers take such a page for an empty
        // one: the child takes its place.
        const bool onlyChild = level > 0 && count == 1;
        const std::int32_t written = onlyChild
                                         ? static_cast<std::int32_t>(byte_order::getLe32(block + pEntries + eChild))
                                         : BuildTag.IndexFile->AllocPage();
        const bool higher = level + 1 < LevelNodes.size() && LevelNodes[level + 1];
        if (!higher) BuildTag.RootPage = written;
        if (!onlyChild) {
            if (level > 0) byte_order::putLe32(block + pCount, static_cast<std::uint32_t>(count - 1));
            BuildTag.IndexFile->WritePage(written, block, blockSize);
        }
        if (higher) {
            std::array<std::uint8_t, blockSize> lastKey{};
            std::memcpy(lastKey.data(), block + pEntries + (count - 1) * entrySize + eKey, keyLength);
            addToLevel(static_cast<int>(level) + 1, written, lastKey.data());
        }
    }
}
